; REP STOSW and REP MOVSD over plain RAM, the way a game clears and copies its buffers.
; 2,000 passes of 32,768 STOSW and 16,384 MOVSD elements: 98,304,000 elements in all.
; Leaves a checksum in EAX and halts. Assembled with -DDOS it is a DOS executable for the real
; program instead: it prints the checksum and terminates.
bits 16
%ifdef DOS
%include "mz.inc"
%else
org 0x100
%endif

passes equ 2000

start:
    mov ax, 0x2000
    mov ds, ax
    mov ax, 0x3000
    mov es, ax
    cld
    mov bp, passes
.pass:
    mov ax, bp
    xor di, di
    mov cx, 32768
    rep stosw
    push ds
    push es
    pop ds
    pop es
    xor si, si
    xor di, di
    mov cx, 16384
    rep movsd
    dec bp
    jnz .pass
    mov eax, [es:0x1234]
    add eax, [0xFFFC]
%ifdef DOS
    call print_checksum
%endif
    hlt
%ifdef DOS
%include "checksum.inc"
%endif
