; A picture that depends on the palette path and the display start: 16 horizontal bands of
; colours 0-15 drawn plane by plane through the map mask, the attribute palette reversed through
; INT 10h AX=1002h, DAC entries set through port 03C9h, INT 10h AX=1010h and a block through
; AX=1012h that wraps from entry 255 to 0, and a start address of FE70h so that the picture
; begins five lines before the end of the planes and wraps to their start.
%include "mz.inc"
start:
    push cs
    pop ds
    mov ax, 0xA000
    mov es, ax
    cld

    ; Bands of 25 lines: plane p is set where bit p of the band's colour is.
    mov dx, 0x3C4
    mov bl, 1                   ; plane bit
.plane:
    mov al, 2
    mov ah, bl
    out dx, ax                  ; map mask: this plane only
    xor di, di
    xor bp, bp                  ; band (colour)
.band:
    mov al, 0
    test bp, bx
    jz .fill
    mov al, 0xFF
.fill:
    mov cx, 25 * 80
    rep stosb
    inc bp
    cmp bp, 16
    jb .band
    shl bl, 1
    cmp bl, 16
    jb .plane

    ; Palette registers reversed: colour i shows DAC entry 15 - i.
    mov dx, reversed
    push ds
    pop es
    mov ax, 0x1002
    int 0x10
    mov ax, 0xA000
    mov es, ax

    ; DAC entry 15 (shown for colour 0) through the ports: dark blue.
    mov dx, 0x3C8
    mov al, 15
    out dx, al
    inc dx
    mov al, 0
    out dx, al
    out dx, al
    mov al, 32
    out dx, al
    ; Entry 14 through the BIOS: orange.
    mov bx, 14
    mov dh, 63
    mov ch, 32
    mov cl, 0
    mov ax, 0x1010
    int 0x10
    ; Entries 255, 0, 1 as a block: 0 and 1 are shown for colours 15 and 14.
    push ds
    pop es
    mov dx, block
    mov bx, 255
    mov cx, 3
    mov ax, 0x1012
    int 0x10

    ; Start address FE70h: 400 lines from there run past FFFFh.
    mov dx, 0x3D4
    mov ax, 0xFE0C
    out dx, ax
    mov ax, 0x700D
    out dx, ax

    mov ax, 0x4C00
    int 0x21

reversed:   db 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0
block:      db 63, 63, 63,  63, 0, 0,  0, 63, 0
