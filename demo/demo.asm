; A planar VGA demo: stripes drawn in write mode 2, framed boxes from set/reset in write mode 0,
; a caption in the BIOS 8x8 font, a latched copy in write mode 1, then 600 frames of palette
; cycling and an XOR bar, each frame waiting for the vertical retrace as a game does.
%include "mz.inc"

FRAMES      equ 600
VGA_SEQ     equ 0x3C4
VGA_GC      equ 0x3CE
VGA_DAC_W   equ 0x3C8

start:
    mov ax, cs
    mov ds, ax
    mov ax, 0x0012              ; 640x480x16; the picture shows its first 400 lines
    int 0x10
    mov ax, 0xA000
    mov es, ax
    cld

    ; Diagonal stripes over the top 240 lines: write mode 2 takes the colour from the data.
    mov dx, VGA_SEQ
    mov ax, 0x0F02              ; map mask: all planes
    out dx, ax
    mov dx, VGA_GC
    mov ax, 0x0205              ; write mode 2
    out dx, ax
    mov ax, 0xFF08              ; bit mask: every pixel
    out dx, ax
    xor di, di
    xor bp, bp                  ; line
.stripe_line:
    xor bx, bx                  ; byte column
.stripe_byte:
    mov ax, bx
    mov cl, 5
    div cl                      ; al = column / 5: 16 bands across
    mov cx, bp
    shr cx, 3
    add al, cl                  ; shifted by one band every 8 lines
    and al, 15
    or al, 1                    ; colour 0 stays the background
    stosb
    inc bx
    cmp bx, 80
    jb .stripe_byte
    inc bp
    cmp bp, 240
    jb .stripe_line

    ; Boxes in write mode 0 with set/reset: the colour comes from register 0, the data is ignored.
    mov dx, VGA_GC
    mov ax, 0x0005              ; write mode 0
    out dx, ax
    mov ax, 0x0F01              ; enable set/reset on all planes
    out dx, ax
    mov si, boxes
.box:
    lodsw                       ; colour in al
    or ax, ax
    jz .boxes_done
    mov ah, al
    mov al, 0                   ; set/reset register
    out dx, ax
    lodsw
    mov di, ax                  ; top-left offset
    lodsw
    mov cx, ax                  ; lines
.box_line:
    push cx
    push di
    mov cx, 12                  ; bytes per line
    rep stosb
    pop di
    add di, 80
    pop cx
    loop .box_line
    jmp .box
.boxes_done:

    ; Caption: each glyph row is the bit mask; a read loads the latches so that the pixels
    ; outside the glyph keep the colours below them.
    mov ax, 0x0F00              ; set/reset colour 15
    out dx, ax
    push ds
    mov ax, 0xF000
    mov ds, ax
    mov si, caption
    mov di, 256 * 80 + 4
.glyph:
    mov al, [cs:si]
    or al, al
    jz .caption_done
    xor ah, ah
    shl ax, 3
    mov bx, ax
    add bx, 0xFA6E              ; F000:FA6E, the BIOS 8x8 font
    mov cx, 8
    push di
.glyph_row:
    mov ah, [bx]
    mov al, 8                   ; bit mask register
    out dx, ax
    mov al, [es:di]             ; load the latches
    mov [es:di], al
    inc bx
    add di, 80
    loop .glyph_row
    pop di
    inc di
    inc si
    jmp .glyph
.caption_done:
    pop ds
    mov ax, 0xFF08              ; bit mask back to every pixel
    out dx, ax
    mov ax, 0x0001              ; set/reset off
    out dx, ax

    ; Latched copy: write mode 1 stores the four latches loaded by the read of each byte.
    mov ax, 0x0105
    out dx, ax
    push ds
    push es
    pop ds
    mov si, 16 * 80             ; 64 lines of the stripes ...
    mov di, 280 * 80 + 40       ; ... to the lower right
    mov bx, 64
.copy_line:
    mov cx, 32
    rep movsb
    add si, 80 - 32
    add di, 80 - 32
    dec bx
    jnz .copy_line
    pop ds
    mov ax, 0x0005              ; write mode 0
    out dx, ax

    ; Animation: rotate DAC entries 1-15 and move an XOR bar, once per vertical retrace.
    mov ax, 0x1803              ; function XOR
    out dx, ax
    xor bp, bp                  ; frame
.frame:
    call wait_retrace
    mov ax, bp
    call xor_bar                ; erase the bar at its old place (nothing at frame 0)
    inc bp
    mov ax, bp
    call xor_bar
    call cycle_palette
    cmp bp, FRAMES
    jb .frame

    mov ax, 0x4C00
    int 0x21

%include "retrace.inc"

; XORs a one-byte-wide bar of colour 15 into lines 320-399 at column (ax mod 80); ax = 0 draws none.
xor_bar:
    or ax, ax
    jz .done
    mov cl, 80
    div cl
    mov al, ah
    xor ah, ah
    add ax, 320 * 80
    mov di, ax
    mov dx, VGA_GC
    mov ax, 0x0F00              ; set/reset 15 on all planes, XORed with the latches
    out dx, ax
    mov ax, 0x0F01
    out dx, ax
    mov cx, 80
.line:
    mov al, [es:di]
    stosb
    add di, 79
    loop .line
    mov ax, 0x0001
    out dx, ax
.done:
    ret

; Writes DAC entries 1-15 from the colour ramp, starting (frame mod 15) entries into it.
cycle_palette:
    mov ax, bp
    xor dx, dx
    mov cx, 15
    div cx
    mov si, dx
    shl si, 1
    add si, dx                  ; 3 bytes per entry
    add si, ramp
    mov dx, VGA_DAC_W
    mov al, 1
    out dx, al
    inc dx
    mov cx, 45
.component:
    lodsb
    out dx, al
    loop .component
    ret

boxes:      ; colour, top-left offset, lines
    dw 12, 250 * 80 + 56, 40
    dw 10, 290 * 80 + 4, 60
    dw 9, 360 * 80 + 20, 30
    dw 0
caption:    db "QUORVEX II RUNTIME DEMO", 0

; Fifteen colours around the hue circle, twice, so that any rotation is one contiguous run.
%macro RAMP 0
    db 63, 0, 0,   63, 21, 0,  63, 42, 0,  63, 63, 0,  42, 63, 0
    db 21, 63, 0,  0, 63, 21,  0, 63, 42,  0, 63, 63,  0, 42, 63
    db 0, 21, 63,  21, 0, 63,  42, 0, 63,  63, 0, 63,  63, 0, 42
%endmacro
ramp:
    RAMP
    RAMP
