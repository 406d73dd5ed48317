; Draws one white byte at the top left, then runs forever without polling anything.
%include "mz.inc"
start:
    mov ax, 0xA000
    mov es, ax
    mov byte [es:0], 0xFF
.forever:
    jmp .forever
