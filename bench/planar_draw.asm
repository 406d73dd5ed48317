; The VGA write path under load: planar drawing through the A000h window, as a game's blitter
; does it, forever; the benchmark runs it for a fixed number of frames. Each pass fills 40 lines in write mode 2, draws a dithered pattern in
; write mode 0 with the bit mask and set/reset programmed by word OUTs (a read loads the latches
; before each write), and copies 40 lines with REP MOVSB in write mode 1. After every 400 passes
; it prints a checksum of each of the four planes, read back through read mode 0.
%include "mz.inc"

PASSES equ 400

start:
    mov ax, 0xA000
    mov es, ax
    mov ds, ax
    cld
    mov dx, 0x3C4
    mov ax, 0x0F02                  ; map mask: all planes
    out dx, ax
    mov dx, 0x3CE
    xor bp, bp                      ; pass
.round:
    mov word [cs:left], PASSES
.pass:
    ; Write mode 2: byte colour = pass + column.
    mov ax, 0x0205
    out dx, ax
    mov ax, 0xFF08
    out dx, ax
    mov di, 0
    mov cx, 40 * 80
    mov bx, bp
.fill:
    mov [di], bl
    inc di
    inc bx
    loop .fill

    ; Write mode 0, set/reset on, one bit mask per byte.
    mov ax, 0x0005
    out dx, ax
    mov ax, 0x0F01
    out dx, ax
    mov ax, bp
    mov ah, al
    mov al, 0
    out dx, ax                      ; set/reset colour = pass
    mov di, 40 * 80
    mov cx, 40 * 80
    mov ah, 0x81
.pattern:
    mov al, 8
    out dx, ax                      ; bit mask
    mov al, [di]                    ; latches
    mov [di], al
    rol ah, 1
    inc di
    loop .pattern
    mov ax, 0x0001
    out dx, ax

    ; Write mode 1: latched copy of the first 40 lines below the pattern.
    mov ax, 0x0105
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
