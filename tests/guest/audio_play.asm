; Sound through the game's own interrupts: song FM01 for 60 frames, then silence from the music
; and voice clip B_01 for 60 frames, each frame paced by the vertical retrace.
%include "mz.inc"
start:
    mov ax, 0x0501              ; play song 1
    int 0xB8
    mov cx, 60
    call wait_frames
    mov ax, 0x0600              ; stop the music
    int 0xB8
    mov ax, 0                   ; clip 1
    int 0x8B
    mov cx, 60
    call wait_frames
    mov ax, 0x4C00
    int 0x21

; Waits for cx vertical retraces.
wait_frames:
    mov dx, 0x3DA
.frame:
    in al, dx
    test al, 8
    jnz .frame
.retrace:
    in al, dx
    test al, 8
    jz .retrace
    loop .frame
    ret
