; QRX.EXE of the demo release: the game's front program, which only says how to start it.
%include "mz.inc"
start:
    push cs
    pop ds
    mov dx, text
    mov ah, 0x09
    int 0x21
    mov ax, 0x4C00
    int 0x21
text: db "Quorvex II demo release: start QRXSYS.EXE to play.$"
