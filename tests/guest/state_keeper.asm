; Keeps state everywhere a saved state must carry, one step a frame, paced by the retrace: DATA.BIN
; read a byte a frame (half of it by the end), OUT.DAT written a byte a frame and never closed,
; an EMS page written, a mouse callback counting clicks, a song and a voice clip started, palette
; entry 1 fading and the picture changing. Every 50 frames it prints its frame count and a
; checksum of the EMS page; after 240 frames the clicks counted, then it ends.
%include "mz.inc"
start:
    push cs
    pop ds
    mov ax, 0x3D00              ; DATA.BIN, read only
    mov dx, data_name
    int 0x21
    mov [in_handle], ax
    mov ah, 0x3C                ; OUT.DAT, created
    xor cx, cx
    mov dx, out_name
    int 0x21
    mov [out_handle], ax
    mov ah, 0x41                ; EMS: the page frame, 2 pages, logical 1 at physical 0
    int 0x67
    mov [frame_segment], bx
    mov ah, 0x43
    mov bx, 2
    int 0x67
    mov ax, 0x4400
    mov bx, 1
    int 0x67
    xor ax, ax                  ; the mouse, and a callback on any change
    int 0x33
    push cs
    pop es
    mov ax, 0x0C
    mov cx, 0x1F
    mov dx, on_mouse
    int 0x33
    mov ax, 0x0501              ; song 1, then clip 1 over it
    int 0xB8
    mov ax, 0
    int 0x8B

frame:
    mov dx, 0x3DA
.out_of_retrace:
    in al, dx
    test al, 8
    jnz .out_of_retrace
.retrace:
    in al, dx
    test al, 8
    jz .retrace
    inc word [count]
    mov dx, 0x3C8               ; palette entry 1 fades in
    mov al, 1
    out dx, al
    inc dx
    mov al, [count]
    and al, 63
    out dx, al
    out dx, al
    out dx, al
    mov ax, 0xA000              ; a byte of the picture changes
    mov es, ax
    mov bx, [count]
    mov al, bl
    mov [es:bx], al
    mov ah, 0x3F                ; a byte of DATA.BIN into OUT.DAT
    mov bx, [in_handle]
    mov cx, 1
    mov dx, byte_read
    int 0x21
    mov ah, 0x40
    mov bx, [out_handle]
    mov cx, 1
    int 0x21
    mov es, [frame_segment]     ; and into the EMS page
    mov bx, [count]
    mov al, [byte_read]
    add [es:bx], al
    mov ax, [count]
    mov bl, 50
    div bl
    test ah, ah
    jnz .next
    mov ax, [count]
    call print_hex16
    call ems_sum
.next:
    cmp word [count], 240
    jb frame
    mov ax, [clicks]
    call print_hex16
    mov ax, 0x4C00
    int 0x21

; Prints the sum of the EMS page's words.
ems_sum:
    push ds
    mov ds, [cs:frame_segment]
    xor si, si
    xor ax, ax
    mov cx, 0x2000
.add:
    add ax, [si]
    add si, 2
    loop .add
    pop ds
    call print_hex16
    ret

on_mouse:
    inc word [cs:clicks]
    retf

data_name:      db "DATA.BIN", 0
out_name:       db "OUT.DAT", 0
in_handle:      dw 0
out_handle:     dw 0
frame_segment:  dw 0
count:          dw 0
clicks:         dw 0
byte_read:      db 0
%include "print.inc"
