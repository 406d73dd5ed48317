; Polls 03DAh in a tight loop from the start of the first frame and stores at which poll the
; retrace bit appeared; the frame then ends at the 8th poll. The second frame prints the count.
%include "mz.inc"
start:
    mov dx, 0x3DA               ; 1 instruction
    xor cx, cx                  ; 1
.poll:
    in al, dx                   ; 4 per poll
    inc cx
    test al, 8
    jz .poll
    mov [cs:seen_at], cx        ; 1
    in al, dx                   ; poll 6
    in al, dx                   ; poll 7
    in al, dx                   ; poll 8 ends the frame
    mov ax, [cs:seen_at]
    call print_hex16
    mov ax, 0x4C00
    int 0x21
seen_at: dw 0
%include "print.inc"
