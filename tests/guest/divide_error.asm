; The divide error through the program's own INT 0 handler: a division by zero and a quotient
; that does not fit both reach it with the address of the next instruction on the stack, so the
; handler's IRET continues after the DIV; the registers the DIV would write keep their values.
%include "mz.inc"
start:
    push cs
    pop ds
    mov dx, handler
    mov ax, 0x2500
    int 0x21

    mov ax, 0x1234
    mov dx, 0x0000
    xor cx, cx
    div cx                      ; by zero
after_first:
    call print_hex16            ; 1234: AX unchanged

    mov eax, 0
    mov edx, 1
    mov ecx, 1
    div ecx                     ; 1_0000_0000h / 1 does not fit in 32 bits
after_second:
    mov ax, [count]
    call print_hex16            ; 0002
    mov ax, 0x4C00
    int 0x21

handler:
    push ax
    push bp
    mov bp, sp
    mov ax, [bp + 4]            ; the return IP
    call print_hex16            ; after_first, then after_second
    pop bp
    pop ax
    inc word [cs:count]
    iret
count: dw 0
%include "print.inc"
