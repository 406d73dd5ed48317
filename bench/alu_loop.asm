; Mixed 16/32-bit integer work as a game's inner loops do it: ALU, shifts, multiply and divide,
; loads and stores, PUSH/POP, CALL/RET and branches: 29 instructions per iteration (the INC
; under JNE is almost never reached) plus set-up.
; Leaves a checksum in EAX and halts. Assembled with -DDOS it is a DOS executable for the real
; program instead: it prints the checksum and terminates.
bits 16
%ifdef DOS
%include "mz.inc"
%else
org 0x100
%endif

iterations equ 4000000

start:
    mov ax, cs
    mov ds, ax
    mov ss, ax
    mov sp, 0xFFFE
    mov ecx, iterations
    xor eax, eax
    mov ebx, 0x12345679
    xor edx, edx
    mov si, buffer
.loop:
    add eax, ebx
    xor bx, ax
    shl ebx, 3
    or ebx, 1
    rol ax, 5
    mov dx, [si]
    add dx, ax
    mov [si+2], dx
    push eax
    call mix
    pop eax
    mov ebp, eax
    imul ebp, ebx
    push edx
    xor edx, edx
    mov eax, ebp
    div ebx
    pop edx
    add [si+4], eax
    mov eax, ebp
    sub eax, edx
    cmp ax, 0x1234
    jne .skip
    inc word [si+8]
.skip:
    dec ecx
    jnz .loop
    add eax, [si]
    add eax, [si+4]
    add eax, ebx
%ifdef DOS
    call print_checksum
%endif
    hlt

mix:
    inc word [si]
    sar dx, 1
    adc dx, bx
    ret

buffer: times 16 db 0
%ifdef DOS
%include "checksum.inc"
%endif
