; The DOS file services as a program uses them. Every result is printed as one hex line; the
; test compares the sequence. The game folder holds OLD.DAT ("0123456789") beforehand.
%include "mz.inc"
%include "show.inc"

start:
    push cs
    pop ds

    mov dx, new_name            ; create NEW.DAT -> handle 5
    xor cx, cx
    mov ah, 0x3C
    int 0x21
    SHOW
    mov [handle], ax

    mov bx, [handle]            ; write "HELLO" -> 5
    mov cx, 5
    mov dx, hello
    mov ah, 0x40
    int 0x21
    SHOW

    mov cx, 0                   ; write nothing -> 0, the file keeps its length
    mov ah, 0x40
    int 0x21
    SHOW

    mov ax, 0x4200              ; seek to 2 from the start -> 2
    xor cx, cx
    mov dx, 2
    int 0x21
    SHOW

    mov cx, 16                  ; read up to 16 -> 3 ("LLO")
    mov dx, buffer
    mov ah, 0x3F
    int 0x21
    SHOW
    mov ax, [buffer]
    call print_hex16            ; 4C4C

    mov ax, 0x4201              ; seek -4 from the current position (5) -> 1
    mov cx, 0xFFFF
    mov dx, 0xFFFC
    int 0x21
    SHOW

    mov ax, 0x4207              ; origin 7 behaves as the end -> 5
    xor cx, cx
    xor dx, dx
    int 0x21
    SHOW

    mov ah, 0x3E                ; close -> CF clear; closing again is also fine
    int 0x21
    mov ax, 0
    SHOW
    mov ah, 0x3E
    int 0x21
    mov ax, 0
    SHOW

    mov ah, 0x3F                ; read from the closed handle -> 0006, carry
    mov cx, 1
    mov dx, buffer
    int 0x21
    SHOW

    mov ax, 0x3D00              ; open a missing file -> 0002, carry
    mov dx, missing_name
    int 0x21
    SHOW

    mov ax, 0x3D02              ; open OLD.DAT read/write -> handle 6
    mov dx, old_lower           ; in lower case, with a drive and a backslash
    int 0x21
    SHOW
    mov bx, ax
    mov ah, 0x3F                ; read 4 -> "0123"
    mov cx, 4
    mov dx, buffer
    int 0x21
    SHOW
    mov ax, [buffer + 2]
    call print_hex16            ; 3332

    mov dx, dta                 ; FindFirst *.dat into our own DTA -> a name with a dot
    mov ah, 0x1A
    int 0x21
    mov dx, pattern
    mov cx, 0
    mov ah, 0x4E
    int 0x21
    mov ax, 0
    SHOW
    mov ax, [dta + 0x1A]        ; size: 5 or 10, in the order the host lists the folder
    call print_hex16
    mov ah, 0x4F                ; the other one
    int 0x21
    mov ax, 0
    SHOW
    mov ax, [dta + 0x1A]
    call print_hex16
    mov ah, 0x4F                ; no more files -> 0012, carry
    int 0x21
    SHOW

    mov ah, 0x48                ; the arena: 1F00h paragraphs -> 8000
    mov bx, 0x1F00
    int 0x21
    SHOW
    mov ah, 0x48                ; one more -> 0008, carry, BX = 0
    mov bx, 1
    int 0x21
    SHOW
    mov ax, bx
    call print_hex16

    mov ax, 0x2560              ; vector 60h := CS:1234, read back
    mov dx, 0x1234
    int 0x21
    mov ax, 0x3560
    int 0x21
    mov ax, bx
    call print_hex16            ; 1234
    mov ax, es
    mov bx, cs
    sub ax, bx
    call print_hex16            ; 0000: the segment is ours

    mov ax, 0x4C00
    int 0x21
    mov ax, 0xDEAD              ; never runs
    call print_hex16

new_name:       db "NEW.DAT", 0
missing_name:   db "NOPE.DAT", 0
old_lower:      db "c:\old.dat", 0
pattern:        db "*.DAT", 0
hello:          db "HELLO"
handle:         dw 0
buffer:         times 16 db 0
dta:            times 43 db 0
%include "print.inc"
