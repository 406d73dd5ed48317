; REP string instructions over segment edges: 16-bit SI and DI wrap inside their segments,
; REP MOVSB copies into the video window across its end, and REP STOSW with DF set runs down
; through offset 0. Prints one checksum per case.
%include "mz.inc"
start:
    cld
    ; Source 1000:FFF8-0007 (wrapping) holds 0..15; copy to 2000:0000.
    mov ax, 0x1000
    mov ds, ax
    mov di, 0xFFF8
    mov es, ax
    mov cx, 16
    xor al, al
.fill:
    stosb                       ; DI wraps to 0000 after FFFFh
    inc al
    loop .fill
    mov si, 0xFFF8
    mov ax, 0x2000
    mov es, ax
    xor di, di
    mov cx, 16
    rep movsb
    mov ax, [es:0x000E]         ; bytes 14, 15
    call print_hex16            ; 0F0E
    mov ax, si
    call print_hex16            ; 0008

    ; Into the window: A000:FFFC onwards wraps to A000:0000; the adapter sees every byte.
    mov ax, 0xA000
    mov es, ax
    mov si, 0xFFF8
    mov di, 0xFFFC
    mov cx, 8
    rep movsb
    mov ax, [es:0x0002]         ; read mode 0, plane 0: bytes 6, 7
    call print_hex16            ; 0706

    ; Downwards: STOSW with DF set from 3000:0002 writes offsets 2, 0, FFFE.
    std
    mov ax, 0x3000
    mov es, ax
    mov di, 0x0002
    mov ax, 0xBEEF
    mov cx, 3
    rep stosw
    cld
    mov ax, [es:0xFFFE]
    call print_hex16            ; BEEF
    mov ax, di
    call print_hex16            ; FFFC
    mov ax, 0x4C00
    int 0x21
%include "print.inc"
