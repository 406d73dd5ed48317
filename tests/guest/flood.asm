; Floods the file services: 3,000 opens without a close (the host may run out of streams; the
; failures must be reported as DOS errors), closes them all, then reads 64 KiB at a time, seeks
; 1 MiB out and writes there. BIG.DAT holds 100,000 bytes beforehand.
%include "mz.inc"
start:
    push cs
    pop ds
    xor si, si                  ; successful opens
    xor di, di                  ; failures with a code other than 2
    mov cx, 3000
.open:
    mov ax, 0x3D00
    mov dx, name
    int 0x21
    jc .failed
    inc si
    mov [last], ax
    jmp .next
.failed:
    cmp ax, 2
    je .next
    inc di
.next:
    loop .open
    mov ax, di
    call print_hex16            ; 0000
    mov ax, si
    or ax, ax
    setnz al
    xor ah, ah
    call print_hex16            ; 0001: some opens succeeded

    mov bx, 5                   ; close every handle handed out
.close:
    mov ah, 0x3E
    int 0x21
    inc bx
    cmp bx, [last]
    jbe .close

    mov ax, 0x3D02              ; the file still opens, for writing too
    mov dx, name
    int 0x21
    jc .broken
    mov bx, ax
    push ds
    mov ax, 0x5000
    mov ds, ax
    xor dx, dx
    mov cx, 0xFFFF              ; 65,535, then the remaining 34,465, then nothing
    mov ah, 0x3F
    int 0x21
    call print_hex16
    mov ah, 0x3F
    int 0x21
    call print_hex16
    mov ah, 0x3F
    int 0x21
    call print_hex16
    pop ds

    mov ax, 0x4200              ; 1 MiB from the start, past the end
    mov cx, 0x0010
    xor dx, dx
    int 0x21
    xchg ax, dx
    call print_hex16            ; 0010
    mov cx, 4
    mov dx, tail
    mov ah, 0x40
    int 0x21
    call print_hex16            ; 0004
    mov ah, 0x3E
    int 0x21
    mov ax, 0x4C00
    int 0x21
.broken:
    mov ax, 0x4C01
    int 0x21

name:   db "BIG.DAT", 0
tail:   db "TAIL"
last:   dw 4
%include "print.inc"
