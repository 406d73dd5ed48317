; Adds one white byte to the top line every frame: the picture of frame k (from 0) has k + 1
; white bytes. Each frame waits for the retrace and then polls until the frame ends.
%include "mz.inc"
start:
    mov ax, 0xA000
    mov es, ax
    xor di, di
    mov dx, 0x3DA
.frame:
    mov byte [es:di], 0xFF
    inc di
.wait_for_retrace:
    in al, dx
    test al, 8
    jz .wait_for_retrace
    in al, dx                   ; polls 6 to 8 end the frame
    in al, dx
    in al, dx
    jmp .frame
