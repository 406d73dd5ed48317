; Hooks the timer vector with a handler that prints one line per tick, reads the BIOS tick word
; 32 times (two fast-timer ticks' worth), then spins with interrupts enabled.
%include "mz.inc"
start:
    push cs
    pop ds
    mov dx, tick
    mov ax, 0x2508
    int 0x21
    xor ax, ax
    mov es, ax
    mov cx, 32
.read:
    mov ax, [es:0x450]
    loop .read
.forever:
    jmp .forever

tick:
    push dx
    mov dx, tick_text
    call print_text
    pop dx
    iret
tick_text: db "tick$"
%include "print.inc"
