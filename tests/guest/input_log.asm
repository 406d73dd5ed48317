; Logs what a game would receive from the keyboard and the mouse, one line per frame:
;   "F nnnn"            every frame, its number (the frame waits for the retrace, then ends)
;   "K ss"              each byte the keyboard controller delivered (make, or break with bit 7)
;   "M bbbb xxxx yyyy"  the mouse's buttons and position (INT 33h AX=3) whenever they change
; Never terminates: the host ends the run.
%include "mz.inc"
start:
    push cs
    pop ds
    mov ax, 0x2509              ; INT 9 to our handler, which reads port 60h
    mov dx, key_handler
    int 0x21
    xor ax, ax                  ; reset the mouse driver
    int 0x33
    sti
.frame:
    mov dx, 0x3DA
.wait_for_retrace:
    in al, dx
    test al, 8
    jz .wait_for_retrace

    inc word [frames]
    mov ax, [frames]
    mov di, frame_text + 2
    call hex_word
    mov dx, frame_text
    call print_line

.keys:
    mov bx, [key_head]
    cmp bx, [key_tail]
    je .mouse
    mov al, [key_ring + bx]
    inc bx
    and bx, 63
    mov [key_head], bx
    mov di, key_text + 2
    call hex_byte
    mov dx, key_text
    call print_line
    jmp .keys

.mouse:
    mov ax, 3
    int 0x33
    cmp bx, [mouse_b]
    jne .mouse_changed
    cmp cx, [mouse_x]
    jne .mouse_changed
    cmp dx, [mouse_y]
    je .end_frame
.mouse_changed:
    mov [mouse_b], bx
    mov [mouse_x], cx
    mov [mouse_y], dx
    mov di, mouse_text + 2
    mov ax, bx
    call hex_word
    inc di
    mov ax, cx
    call hex_word
    inc di
    mov ax, dx
    call hex_word
    mov dx, mouse_text
    call print_line

.end_frame:
    mov dx, 0x3DA               ; polls 6 to 8 end the frame
    in al, dx
    in al, dx
    in al, dx
    jmp .frame

; Prints the '$'-terminated line at DS:DX.
print_line:
    mov ah, 0x09
    int 0x21
    ret

; AX as four hexadecimal digits at DI; DI ends after them.
hex_word:
    push ax
    mov al, ah
    call hex_byte
    pop ax
; AL as two digits at DI; DI ends after them.
hex_byte:
    push ax
    shr al, 4
    call hex_digit
    pop ax
hex_digit:
    push ax
    and al, 15
    add al, '0'
    cmp al, '9'
    jbe .store
    add al, 'A' - '9' - 1
.store:
    mov [di], al
    inc di
    pop ax
    ret

key_handler:
    push ax
    push bx
    in al, 0x60
    mov bx, [cs:key_tail]
    mov [cs:key_ring + bx], al
    inc bx
    and bx, 63
    mov [cs:key_tail], bx
    mov al, 0x20
    out 0x20, al
    pop bx
    pop ax
    iret

frames: dw 0
key_head: dw 0
key_tail: dw 0
mouse_b: dw 0xFFFF              ; no real state matches: the first frame logs the mouse
mouse_x: dw 0
mouse_y: dw 0
frame_text: db "F 0000$"
key_text: db "K 00$"
mouse_text: db "M 0000 0000 0000$"
key_ring: times 64 db 0
