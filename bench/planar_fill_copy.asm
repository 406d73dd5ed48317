; The VGA write path as a game's screen updates use it, forever; the benchmark runs it for a fixed
; number of frames. Each pass fills 16 rectangles of 40 lines by 16 words with REP STOSW in write
; mode 0 through a different map mask each, then copies 40 lines (3,200 bytes) with write mode 1
; latched REP MOVSB from A000h to A000h. After every 400 passes it prints a checksum of each of
; the four planes, read back through read mode 0.
%include "mz.inc"

PASSES equ 400

start:
    mov ax, 0xA000
    mov es, ax
    mov ds, ax
    cld
    xor bp, bp                      ; pass
.round:
    mov word [cs:left], PASSES
.pass:
    mov dx, 0x3CE
    mov ax, 0x0005                  ; write mode 0
    out dx, ax
    mov ax, 0xFF08                  ; bit mask: every bit
    out dx, ax
    mov bx, 15                      ; rectangle, and its map mask
.rectangle:
    mov dx, 0x3C4
    mov ah, bl
    mov al, 2
    out dx, ax                      ; map mask
    mov ax, bx
    imul di, ax, 32                 ; 16 rectangles side by side, 32 bytes apart
    mov ax, bp
    mov ah, al
    add ax, bx
    mov si, 40                      ; lines
.line:
    mov cx, 16
    rep stosw
    add di, 80 - 32
    dec si
    jnz .line
    dec bx
    jns .rectangle

    mov dx, 0x3C4
    mov ax, 0x0F02                  ; map mask: all planes
    out dx, ax
    mov dx, 0x3CE
    mov ax, 0x0105                  ; write mode 1: latched copy below the rectangles
    out dx, ax
    xor si, si
    mov di, 80 * 80
    mov cx, 40 * 80
    rep movsb

    inc bp
    dec word [cs:left]
    jnz .pass

%include "plane_checksums.inc"

left: dw 0

%include "print.inc"
