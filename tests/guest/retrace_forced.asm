; Never polls 03DAh until exactly 115,000 instructions have run in the first frame, then reads
; the status twice: the read by instruction 115,000 comes before the forced retrace, the next
; one sees it. Then spins, so every frame runs its whole budget.
%include "mz.inc"
start:
    mov dx, 0x3DA               ; instruction 0
    mov ecx, 57499              ; 1
.spin:
    dec ecx                     ; 2 .. 115,001 in pairs
    jnz .spin
    in al, dx                   ; 115,000
    mov bl, al
    in al, dx                   ; 115,001
    mov bh, al
    mov ax, bx
    call print_hex16
.forever:
    jmp .forever
%include "print.inc"
