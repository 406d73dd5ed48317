; Quorvex II, demo release: "Starfall". A title with music, a scene with a spoken line, a menu
; for the keyboard and the mouse, and a round of catching falling stars with the paddle, every
; frame drawn on the vertical retrace. The texts live in A.CHA, read into an EMS page at start;
; progress (stars caught, best round) goes to SAVE1.QRX and the settings (visits, last choice)
; to DATA.ATR, through DOS files, and both are read back on the next start.
; Assembled twice: as the original release, and with ENGLISH defined as the English patch
; makes it (the menu's hot keys follow the translated words).
%include "mz.inc"

VGA_GC      equ 0x3CE
VGA_SEQ     equ 0x3C4
FONT        equ 0xFA6E          ; the BIOS 8x8 font at F000:FA6E

; Text numbers in A.CHA.
T_SUBTITLE  equ 0
T_PROMPT    equ 1
T_WELCOME   equ 2
T_STORY     equ 3               ; three lines
T_MENU      equ 6
T_ITEMS     equ 7               ; four items
T_STARS     equ 11
T_BEST      equ 12
T_VISITS    equ 13
T_SAVED     equ 14
T_LOADED    equ 15
T_NO_SAVE   equ 16
T_ROUND     equ 17
T_CAUGHT    equ 18
T_HELP      equ 19
T_FAILED    equ 20

ITEM_COUNT  equ 4
MENU_TOP    equ 160             ; the first item's line
MENU_PITCH  equ 32
ROUND_STARS equ 10
PADDLE_Y    equ 368
PADDLE_W    equ 8               ; bytes
STAR_H      equ 8

; Input commands from poll_input.
IN_NONE     equ 0
IN_UP       equ 1
IN_DOWN     equ 2
IN_LEFT     equ 3
IN_RIGHT    equ 4
IN_CHOOSE   equ 5

start:
    push cs
    pop ds
    mov ax, 0xF000
    mov fs, ax
    mov ax, 0x0012
    int 0x10
    mov ax, 0xA000
    mov es, ax
    cld
    call clear_screen
    call load_texts
    call load_progress
    call load_settings
    inc word [visits]
    call save_settings
    xor ax, ax                  ; the mouse driver, for the menu and the paddle
    int 0x33
    mov ax, 0x000C              ; told of every left press, however short the click
    mov cx, 0x0002
    push cs
    pop es
    mov dx, mouse_pressed
    int 0x33
    mov ax, 0xA000
    mov es, ax
    mov ah, 0                   ; the tick word seeds the stars

    int 0x1A
    mov [seed], dx

    mov ax, 0x0501              ; the title music, FM01.FMU
    int 0xB8
    call title_screen
    call story_screen
.menu:
    call menu_screen
    mov [last_choice], ax
    push ax
    call save_settings
    pop ax
    cmp ax, 0
    je .play
    cmp ax, 1
    je .save
    cmp ax, 2
    je .load
    jmp quit
.play:
    call play_round
    jmp .menu
.save:
    call save_progress
    jmp .menu
.load:
    call load_progress
    mov bx, T_LOADED
    jnc .loaded
    mov bx, T_NO_SAVE
.loaded:
    mov [menu_note], bx
    jmp .menu

quit:
    mov ax, 0x0600              ; the music stops
    int 0xB8
    mov ah, 0x45                ; the EMS page goes back
    mov dx, [ems_handle]
    int 0x67
    mov ax, 0x4C00
    int 0x21

; ---------------------------------------------------------------------------------------------
; Screens

title_screen:
    call clear_screen
    mov si, title
    mov bx, 0x0203              ; twice as wide, three times as tall
    mov al, 14
    mov di, 72
    call draw_centred
    mov bx, T_SUBTITLE
    mov al, 11
    mov di, 120
    call draw_text_centred
    mov bx, T_PROMPT
    mov al, 15
    mov di, 300
    call draw_text_centred
    cmp word [rounds], 0
    je .frames
    mov bx, T_WELCOME
    mov al, 10
    mov di, 250
    call draw_text_centred
.frames:
    ; A comet crosses under the title once per frame until the player goes on.
    xor bp, bp
.frame:
    call wait_retrace
    mov ax, bp
    call draw_comet
    inc bp
    mov ax, bp
    call draw_comet
    call poll_input
    cmp al, IN_CHOOSE
    je .done
    test byte [clicked], 1
    jz .frame
.done:
    ret

; The music rests while the pilot speaks, and starts again for the menu.
story_screen:
    call clear_screen
    mov ax, 0x0600
    int 0xB8
    mov ax, 0                   ; the pilot's briefing, B_01.VOC
    int 0x8B
    mov bx, T_STORY
    mov di, 140
.line:
    push bx
    push di
    mov al, 15
    call draw_text_centred
    pop di
    pop bx
    add di, 32
    inc bx
    cmp bx, T_STORY + 3
    jb .line
    mov bx, T_PROMPT
    mov al, 7
    mov di, 330
    call draw_text_centred
    mov cx, 600                 ; about eight seconds, or until the player goes on
    jmp wait_to_go_on

; Waits CX frames, or until the player goes on (Return, Space or a click); then the menu's music,
; FM01.FMU, starts again.
wait_to_go_on:
    call wait_retrace
    call poll_input
    cmp al, IN_CHOOSE
    je .done
    test byte [clicked], 1
    jnz .done
    loop wait_to_go_on
.done:
    mov ax, 0x0501
    int 0xB8
    ret

; The menu until an item is chosen; AX = the item.
menu_screen:
    call clear_screen
    mov bx, T_MENU
    mov al, 14
    mov di, 96
    call draw_text_centred
    call draw_progress
    mov bx, [menu_note]
    or bx, bx
    jz .no_note
    mov al, 10
    mov di, 320
    call draw_text_centred
    mov word [menu_note], 0
.no_note:
    mov bx, T_HELP
    mov al, 7
    mov di, 380
    call draw_text_centred
    mov ax, [last_choice]
    cmp ax, ITEM_COUNT
    jb .selected
    xor ax, ax
.selected:
    mov [selected], ax
    call draw_items
    call pointer_on
.frame:
    call wait_retrace
    call poll_input
    call pointer_moved
    mov bx, [selected]
    cmp al, IN_UP
    jne .not_up
    dec bx
    jns .select
    mov bx, ITEM_COUNT - 1
    jmp .select
.not_up:
    cmp al, IN_DOWN
    jne .not_down
    inc bx
    cmp bx, ITEM_COUNT
    jb .select
    xor bx, bx
    jmp .select
.not_down:
    cmp al, IN_CHOOSE
    je .chosen
    cmp al, 0x80                ; a hot key: 80h + the item
    jae .hot_key
    ; The pointer moved over an item selects it; a click there chooses it.
    mov ah, [mouse_moved]
    or ah, [clicked]
    jz .frame
    mov ax, [mouse_y]
    sub ax, MENU_TOP - 4
    jb .frame
    xor dx, dx
    mov cx, MENU_PITCH
    div cx
    cmp ax, ITEM_COUNT
    jae .frame
    mov bx, ax
    test byte [clicked], 1
    jz .select
    mov [selected], bx
    call pointer_off
    call draw_items
    jmp .done
.hot_key:
    movzx ax, al
    and al, 0x7F
    mov [selected], ax
    call pointer_off
    call draw_items
    jmp .done
.select:
    cmp bx, [selected]
    je .frame
    mov [selected], bx
    call pointer_off
    call draw_items
    call pointer_on
    jmp .frame
.chosen:
    call pointer_off
.done:
    mov ax, [selected]
    ret

; A round: ROUND_STARS stars fall one after another; the paddle follows the arrow keys or the
; mouse. Each catch is announced by a clip; the round's count is added to the progress.
play_round:
    mov ax, 0x0502              ; the round's music, FM02.FMU
    int 0xB8
    call clear_screen
    mov al, 8                   ; the ground
    mov di, (PADDLE_Y + 16) * 80
    mov cx, 80
    mov bx, 4
    call fill_rect
    mov word [score], 0
    mov word [stars_left], ROUND_STARS
    mov word [paddle_x], 36
    call draw_paddle
    call draw_score
    call new_star
.frame:
    call wait_retrace
    call poll_input
    mov bx, [paddle_x]
    cmp al, IN_LEFT
    jne .not_left
    sub bx, 3
    jmp .move
.not_left:
    cmp al, IN_RIGHT
    jne .not_right
    add bx, 3
    jmp .move
.not_right:
    test byte [mouse_moved], 1
    jz .fall
    mov bx, [mouse_x]
    shr bx, 3
    sub bx, PADDLE_W / 2
.move:
    ; Kept on the screen: 0 to 80 - PADDLE_W bytes.
    cmp bx, 0x8000
    jb .not_negative
    xor bx, bx
.not_negative:
    cmp bx, 80 - PADDLE_W
    jbe .placed
    mov bx, 80 - PADDLE_W
.placed:
    push bx
    mov al, 0
    call paint_paddle
    pop bx
    mov [paddle_x], bx
    call draw_paddle
.fall:
    mov al, 0                   ; the star moves down by its speed
    call paint_star
    mov ax, [star_speed]
    add [star_y], ax
    mov ax, [star_y]
    cmp ax, PADDLE_Y - STAR_H
    jb .falling
    ; At the paddle's line: caught when it lies over the paddle.
    mov ax, [star_x]
    sub ax, [paddle_x]
    cmp ax, PADDLE_W
    jae .missed
    inc word [score]
    mov ax, 1                   ; "Got it!", B_02.VOC
    int 0x8B
    call draw_score
.missed:
    dec word [stars_left]
    jz .over
    call new_star
    jmp .frame
.falling:
    mov al, 14
    call paint_star
    jmp .frame
.over:
    mov ax, [score]
    add [stars_total], ax
    inc word [rounds]
    cmp ax, [best]
    jbe .shown
    mov [best], ax
.shown:
    mov ax, 2                   ; "Round over", B_03.VOC
    int 0x8B
    mov bx, T_ROUND
    mov al, 14
    mov di, 180
    call draw_text_centred
    mov cx, 180
    jmp wait_to_go_on

; ---------------------------------------------------------------------------------------------
; The round's pieces

new_star:
    call random
    xor dx, dx
    mov cx, 80
    div cx
    mov [star_x], dx
    mov word [star_y], 24
    call random
    and ax, 3
    add ax, 3
    mov [star_speed], ax
    ret

; The star in colour AL at its place.
paint_star:
    mov di, [star_y]
    imul di, di, 80
    add di, [star_x]
    mov cx, 1
    mov bx, STAR_H
    jmp fill_rect

draw_paddle:
    mov al, 12
; The paddle in colour AL at its place.
paint_paddle:
    mov di, PADDLE_Y * 80
    add di, [paddle_x]
    mov cx, PADDLE_W
    mov bx, 8
    jmp fill_rect

draw_score:
    mov al, 0
    mov di, 0
    mov cx, 80
    mov bx, 16
    call fill_rect
    mov bx, T_CAUGHT
    call text_address
    mov di, 2
    mov al, 15
    mov bx, 0x0102
    call draw_string
    inc di
    mov ax, [score]
    jmp draw_number

; ---------------------------------------------------------------------------------------------
; Progress and settings, through DOS files

; Reads SAVE1.QRX: CF set when there is none (or it is not ours), the progress unchanged.
load_progress:
    mov dx, save_name
    mov cx, save_record_end - save_record
    mov di, save_record
    jmp read_record

save_progress:
    mov dx, save_name
    mov cx, save_record_end - save_record
    mov si, save_record
    call write_record
    mov bx, T_SAVED
    jnc .told
    mov bx, T_FAILED
.told:
    mov [menu_note], bx
    mov ax, 3                   ; "Progress saved", B_04.VOC
    int 0x8B
    ret

load_settings:
    mov dx, settings_name
    mov cx, settings_record_end - settings_record
    mov di, settings_record
    jmp read_record

save_settings:
    mov dx, settings_name
    mov cx, settings_record_end - settings_record
    mov si, settings_record
    jmp write_record

; Reads CX bytes of the file named at DX over the record at DI, whose first four bytes are its
; tag; CF set and the record as it was when the file is missing, short or has another tag.
read_record:
    push di
    push cx
    mov ax, 0x3D00
    int 0x21
    pop cx
    jc .failed
    mov bx, ax
    mov dx, record_buffer
    mov ah, 0x3F
    int 0x21
    call close_file
    pop di
    jc .no
    cmp ax, cx
    jne .no
    mov si, record_buffer
    mov eax, [si]
    cmp eax, [di]
    jne .no
    push es
    push ds
    pop es
    rep movsb
    pop es
    clc
    ret
.failed:
    pop di
.no:
    stc
    ret

; Writes CX bytes at SI to the file named at DX, replacing it; CF set when that fails.
write_record:
    push cx
    push si
    xor cx, cx
    mov ah, 0x3C
    int 0x21
    pop dx
    pop cx
    jc .done
    mov bx, ax
    mov ah, 0x40
    int 0x21
    call close_file
    jc .done
    cmp ax, cx
    je .done
    stc
.done:
    ret

; Closes the file BX, keeping AX and the flags of the read or write before it.
close_file:
    pushf
    push ax
    mov ah, 0x3E
    int 0x21
    pop ax
    popf
    ret

; ---------------------------------------------------------------------------------------------
; The texts, in an EMS page

; A.CHA into a page of expanded memory mapped at the page frame; the program stops with a line
; on standard output when there is no EMS or no A.CHA.
load_texts:
    mov ah, 0x41
    int 0x67
    or ah, ah
    jnz .no_ems
    mov [text_segment], bx
    mov ah, 0x43
    mov bx, 1
    int 0x67
    or ah, ah
    jnz .no_ems
    mov [ems_handle], dx
    mov ax, 0x4400
    xor bx, bx
    int 0x67
    or ah, ah
    jnz .no_ems
    mov dx, texts_name
    mov ax, 0x3D00
    int 0x21
    jc .no_texts
    mov bx, ax
    push ds
    mov ds, [text_segment]
    xor dx, dx
    mov cx, 0x4000
    mov ah, 0x3F
    int 0x21
    pop ds
    mov ah, 0x3E
    int 0x21
    push es
    mov es, [text_segment]
    cmp dword [es:0], 'CHA1'
    pop es
    jne .no_texts
    ret
.no_ems:
    mov dx, no_ems_text
    jmp .stop
.no_texts:
    mov dx, no_texts_text
.stop:
    mov ah, 0x09
    int 0x21
    mov ax, 0x4C01
    int 0x21

; GS:SI = text BX of A.CHA.
text_address:
    mov gs, [text_segment]
    shl bx, 1
    mov si, [gs:bx + 6]         ; after the tag and the count
    ret

; ---------------------------------------------------------------------------------------------
; Drawing

clear_screen:
    mov al, 0
    xor di, di
    mov cx, 80
    mov bx, 480
; Fills CX bytes by BX lines from DI in colour AL, every plane at once through set/reset.
fill_rect:
    push ax
    mov dx, VGA_GC
    mov ah, al
    mov al, 0                   ; set/reset colour
    out dx, ax
    mov ax, 0x0F01              ; on every plane
    out dx, ax
    mov ax, 0xFF08              ; every pixel of the byte
    out dx, ax
    pop ax
.line:
    push cx
    push di
    rep stosb
    pop di
    pop cx
    add di, 80
    dec bx
    jnz .line
    ret

; Text BX of A.CHA in colour AL, centred on line DI, at the size of body text (8x16).
draw_text_centred:
    push ax
    push di
    call text_address
    pop di
    pop ax
    mov bx, 0x0102
    jmp centre_string

; The zero-ended string at DS:SI, as draw_text_centred does with BX = its size.
draw_centred:
    push ds
    pop gs
; The string at GS:SI in colour AL, centred on line DI, each glyph BH times as wide and BL times
; as tall.
centre_string:
    push ax
    push di
    xor cx, cx
.count:
    cmp byte [gs:si], 0
    je .counted
    inc si
    inc cx
    jmp .count
.counted:
    sub si, cx
    mov al, bh
    mul cl                      ; bytes across
    mov dx, 80
    sub dx, ax
    shr dx, 1
    pop di
    imul di, di, 80
    add di, dx
    pop ax
; The string at GS:SI from the byte at DI in colour AL, each glyph BH times as wide and BL times
; as tall.
draw_string:
    push ax
    mov dx, VGA_GC
    mov ah, al
    mov al, 0
    out dx, ax
    mov ax, 0x0F01
    out dx, ax
    pop ax
.glyph:
    mov al, [gs:si]
    or al, al
    jz .done
    inc si
    push si
    push di
    movzx si, al
    shl si, 3
    add si, FONT
    mov ch, 8                   ; glyph rows
.row:
    mov al, [fs:si]
    inc si
    mov cl, bl                  ; each row BL times
.repeat:
    cmp bh, 2
    je .wide
    call glyph_byte
    jmp .next_line
.wide:
    push ax
    call widen
    push ax
    mov al, ah
    call glyph_byte
    pop ax
    inc di
    call glyph_byte
    dec di
    pop ax
.next_line:
    add di, 80
    dec cl
    jnz .repeat
    dec ch
    jnz .row
    pop di
    pop si
    movzx ax, bh
    add di, ax
    jmp .glyph
.done:
    mov dx, VGA_GC
    mov ax, 0xFF08
    out dx, ax
    mov ax, 0x0001
    out dx, ax
    ret

; The pixels set in AL take the set/reset colour at ES:DI; the others keep theirs (the read
; loads the latches).
glyph_byte:
    push ax
    mov ah, al
    mov al, 8
    out dx, ax
    mov al, [es:di]
    mov [es:di], al
    pop ax
    ret

; AL's bits each twice, in AX (AL's bit 7 becomes AX's bits 15 and 14).
widen:
    push cx
    mov cl, al
    xor ax, ax
    mov ch, 8
.bit:
    shl ax, 2
    shl cl, 1
    jnc .clear
    or ax, 3
.clear:
    dec ch
    jnz .bit
    pop cx
    ret

; AX in decimal at DI in white (8x16), DI ending after it.
draw_number:
    mov si, number_text + 5
    mov byte [si], 0
    mov cx, 10
.digit:
    xor dx, dx
    div cx
    add dl, '0'
    dec si
    mov [si], dl
    or ax, ax
    jnz .digit
    push ds
    pop gs
    mov al, 15
    mov bx, 0x0102
    jmp draw_string

; Stars caught, the best round and visits, on the menu's line 56.
draw_progress:
    mov di, 56 * 80 + 8
    mov bx, T_STARS
    mov ax, [stars_total]
    call draw_figure
    mov di, 56 * 80 + 32
    mov bx, T_BEST
    mov ax, [best]
    call draw_figure
    mov di, 56 * 80 + 56
    mov bx, T_VISITS
    mov ax, [visits]
; Text BX of A.CHA, then the number AX, from DI.
draw_figure:
    push ax
    push di
    call text_address
    pop di
    mov al, 11
    mov bx, 0x0102
    call draw_string
    inc di
    pop ax
    jmp draw_number

; The four items, the selected one on a blue bar.
draw_items:
    xor bp, bp
.item:
    mov di, bp
    imul di, di, MENU_PITCH
    add di, MENU_TOP - 4
    imul di, di, 80
    add di, 24
    mov al, 0
    cmp bp, [selected]
    jne .bar
    mov al, 1
.bar:
    mov cx, 32
    mov bx, 24
    call fill_rect
    mov bx, bp
    add bx, T_ITEMS
    mov di, bp
    imul di, di, MENU_PITCH
    add di, MENU_TOP
    mov al, 15
    call draw_text_centred
    inc bp
    cmp bp, ITEM_COUNT
    jb .item
    ret

; A comet: a one-byte bar on lines 200-207 at column (AX mod 80), drawn by XOR so that drawing
; it again erases it; AX = 0 draws none.
draw_comet:
    or ax, ax
    jz .done
    xor dx, dx
    mov cx, 80
    div cx
    mov di, 200 * 80
    add di, dx
    mov dx, VGA_GC
    mov ax, 0x1803              ; XOR with the latches
    out dx, ax
    mov ax, 0x0E00              ; colour 14
    out dx, ax
    mov ax, 0x0F01
    out dx, ax
    mov cx, 8
.line:
    mov al, [es:di]
    mov [es:di], al
    add di, 80
    loop .line
    mov ax, 0x0003
    out dx, ax
    mov ax, 0x0001
    out dx, ax
.done:
    ret

; The pointer: an arrow XORed at the mouse position, so that drawing it again takes it away.
pointer_on:
    mov ax, [mouse_x]
    mov [pointer_x], ax
    mov ax, [mouse_y]
    mov [pointer_y], ax
    mov byte [pointer_shown], 1
    jmp xor_pointer
pointer_off:
    cmp byte [pointer_shown], 0
    je pointer_done
    mov byte [pointer_shown], 0
    jmp xor_pointer
; Moves the pointer when the mouse moved; keeps AL.
pointer_moved:
    test byte [mouse_moved], 1
    jz pointer_done
    push ax
    call pointer_off
    call pointer_on
    pop ax
pointer_done:
    ret

xor_pointer:
    mov dx, VGA_GC
    mov ax, 0x1803
    out dx, ax
    mov ax, 0x0F00
    out dx, ax
    mov ax, 0x0F01
    out dx, ax
    mov di, [pointer_y]
    imul di, di, 80
    mov ax, [pointer_x]
    mov cx, ax
    shr ax, 3
    add di, ax
    and cl, 7
    mov si, arrow
    mov bx, 8
.row:
    cmp di, 400 * 80
    jae .done
    mov ah, [si]
    xor al, al
    shr ax, cl                  ; the row across two bytes
    push ax
    mov al, 8
    out dx, ax                  ; mask: the left byte's part
    mov al, [es:di]
    mov [es:di], al
    pop ax
    mov ah, al
    mov al, 8
    out dx, ax
    mov al, [es:di + 1]
    mov [es:di + 1], al
    inc si
    add di, 80
    dec bx
    jnz .row
.done:
    mov ax, 0xFF08
    out dx, ax
    mov ax, 0x0003
    out dx, ax
    mov ax, 0x0001
    out dx, ax
    ret

; ---------------------------------------------------------------------------------------------
; Input and timing

%include "retrace.inc"

; One key from INT 16h as an IN_ command in AL (a hot key as 80h + its item), and the mouse:
; mouse_x, mouse_y, mouse_moved, and clicked when the left button went down since the last poll.
poll_input:
    push bx
    push cx
    push dx
    mov ax, 3
    int 0x33
    xor al, al
    xchg al, [pressed]
    mov [clicked], al
    mov byte [mouse_moved], 0
    cmp cx, [mouse_x]
    jne .moved
    cmp dx, [mouse_y]
    je .keys
.moved:
    mov byte [mouse_moved], 1
    mov [mouse_x], cx
    mov [mouse_y], dx
.keys:
    mov ah, 0x01
    int 0x16
    mov al, IN_NONE
    jz .done
    mov ah, 0x00
    int 0x16
    mov bx, key_commands
.find:
    cmp byte [bx], 0
    je .hot_key
    cmp ah, [bx]
    je .found
    add bx, 2
    jmp .find
.found:
    mov al, [bx + 1]
    jmp .done
.hot_key:
    and al, 0xDF                ; upper case
    mov bx, hot_keys
    mov cx, ITEM_COUNT
.hot:
    cmp al, [bx]
    je .hot_found
    inc bx
    loop .hot
    mov al, IN_NONE
    jmp .done
.hot_found:
    mov al, ITEM_COUNT + 0x80
    sub al, cl
.done:
    pop dx
    pop cx
    pop bx
    ret

; The mouse driver's callback, on a left press: a click that comes and goes between two frames
; still counts.
mouse_pressed:
    mov byte [cs:pressed], 1
    retf

; A 16-bit linear congruential step; AX = the new value's high bits.
random:
    mov ax, [seed]
    imul ax, ax, 25173
    add ax, 13849
    mov [seed], ax
    shr ax, 4
    ret

; ---------------------------------------------------------------------------------------------
; Data

title:          db "QUORVEX II", 0
save_name:      db "SAVE1.QRX", 0
settings_name:  db "DATA.ATR", 0
texts_name:     db "A.CHA", 0
no_ems_text:    db "Quorvex II needs expanded memory (EMS).$"
no_texts_text:  db "A.CHA is missing or damaged.$"

; Scan code, command.
key_commands:
    db 0x48, IN_UP
    db 0x50, IN_DOWN
    db 0x4B, IN_LEFT
    db 0x4D, IN_RIGHT
    db 0x1C, IN_CHOOSE
    db 0x39, IN_CHOOSE
    db 0
; The menu items' hot keys, the first letters of their words.
%ifdef ENGLISH
hot_keys:       db "PSLQ"
%else
hot_keys:       db "KBDL"
%endif

arrow:          db 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xE0, 0xB0, 0x18

align 4
save_record:
                db "QRXP"
stars_total:    dw 0
best:           dw 0
rounds:         dw 0
save_record_end:
settings_record:
                db "QRXA"
visits:         dw 0
last_choice:    dw 0
settings_record_end:

text_segment:   dw 0
ems_handle:     dw 0
seed:           dw 0
menu_note:      dw 0
selected:       dw 0
score:          dw 0
stars_left:     dw 0
star_x:         dw 0
star_y:         dw 0
star_speed:     dw 0
paddle_x:       dw 0
mouse_x:        dw 320
mouse_y:        dw 200
pointer_x:      dw 0
pointer_y:      dw 0
pressed:        db 0
clicked:        db 0
mouse_moved:    db 0
pointer_shown:  db 0
number_text:    times 6 db 0
record_buffer:  times 16 db 0
