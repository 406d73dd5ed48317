; One repeated string form, 2,000 passes (or PASSES) of 32,768 elements (65,536,000 in all),
; over plain RAM in segments 2000h (DS) and 3000h (ES), which start zeroed: the compares and scans
; run their whole count. FORM (1-14) picks the form; the MOVSW pass starts SI and DI 16 bytes
; below the end of their segments, so every pass wraps both. Leaves a checksum in EAX and halts;
; assembled with -DDOS it is a DOS executable that prints the checksum and terminates.
bits 16
%ifdef DOS
%include "mz.inc"
%else
org 0x100
%endif

%ifndef PASSES
%define PASSES 2000
%endif
passes equ PASSES
elements equ 32768

start:
    mov ax, 0x2000
    mov ds, ax
    mov ax, 0x3000
    mov es, ax
    cld
    xor dx, dx
    mov bp, passes
.pass:
    xor si, si
    xor di, di
    xor eax, eax
    mov cx, elements
%if FORM == 1
    rep stosb
%elif FORM == 2
    rep stosw
%elif FORM == 3
    mov cx, elements / 2          ; 64 KiB of dwords is 16,384 of them: two runs
    rep stosd
    mov cx, elements / 2
    rep stosd
%elif FORM == 4
    rep movsb
%elif FORM == 5
    mov si, 0xFFF0
    mov di, 0xFFF0
    rep movsw
%elif FORM == 6
    mov cx, elements / 2
    rep movsd
    mov cx, elements / 2
    rep movsd
%elif FORM == 7
    rep lodsb
%elif FORM == 8
    rep lodsw
%elif FORM == 9
    mov cx, elements / 2
    rep lodsd
    mov cx, elements / 2
    rep lodsd
%elif FORM == 10
    mov al, 1
    repne scasb
%elif FORM == 11
    repe scasb
%elif FORM == 12
    repe scasw
%elif FORM == 13
    repe cmpsb
%elif FORM == 14
    repe cmpsw
%endif
    add dx, bp
    dec bp
    jnz .pass
    movzx eax, dx
    add eax, [es:0x20]
    add eax, ecx
    add ax, si
    add ax, di
%ifdef DOS
    call print_checksum
%endif
    hlt
%ifdef DOS
%include "checksum.inc"
%endif
