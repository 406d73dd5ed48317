; Sixteen horizontal bands of 25 lines, colours 0 to 15 from the top, every line one colour across
; the whole width, drawn through set/reset; then waits for the retrace, frame after frame, for ever.
%include "mz.inc"
start:
    mov ax, 0xA000
    mov es, ax
    cld
    mov dx, 0x3CE
    mov ax, 0x0F01              ; enable set/reset on all four planes
    out dx, ax
    xor di, di
    xor bl, bl                  ; the band's colour
.band:
    mov al, 0                   ; set/reset: the colour
    mov ah, bl
    out dx, ax
    mov cx, 80 * 25             ; 25 lines of 80 bytes
    rep stosb
    inc bl
    cmp bl, 16
    jb .band

    mov dx, 0x3DA
.frame:
    in al, dx
    test al, 8
    jz .frame
    jmp .frame
