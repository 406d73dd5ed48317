; Saves as a game does: creates SAVE1.QRX, writes F000h bytes in one call and closes it,
; printing AX and the carry flag after each. On a full disk the write must say how little it
; wrote, as DOS does, never the whole count.
%include "mz.inc"
%include "show.inc"

start:
    push cs
    pop ds
    mov dx, save_name
    xor cx, cx
    mov ah, 0x3C
    int 0x21
    SHOW
    mov bx, ax
    mov cx, 0xF000              ; whatever lies at DS:0 onwards
    xor dx, dx
    mov ah, 0x40
    int 0x21
    SHOW
    mov ah, 0x3E
    int 0x21
    SHOW
    mov ax, 0x4C00
    int 0x21

save_name:      db "SAVE1.QRX", 0
%include "print.inc"
