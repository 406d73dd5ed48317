; A.CHA, the demo release's texts: "CHA1", their count, each text's offset, then the texts, each
; ending in a zero byte. The original release holds them in a placeholder first language
; (romanised); with ENGLISH defined, as the English patch makes them.
%macro TEXT 3
text_%1:
%ifdef ENGLISH
    db %3, 0
%else
    db %2, 0
%endif
%endmacro

COUNT equ 21
    db "CHA1"
    dw COUNT
%assign i 0
%rep COUNT
    dw text_ %+ i
%assign i i + 1
%endrep

TEXT 0, "Yanshi ban - Liuxing yu", "Demo release - Starfall"
TEXT 1, "An Enter huo dianji shubiao jixu", "Press Enter or click to go on"
TEXT 2, "Huanying huilai, feixingyuan!", "Welcome back, pilot!"
TEXT 3, "Tiankong zhong de xingxing zai diaoluo.", "The stars are falling from the sky."
TEXT 4, "Yong ni de chuan jiezhu tamen,", "Catch them with your ship"
TEXT 5, "zai tamen pengdao dimian zhiqian.", "before they reach the ground."
TEXT 6, "Caidan", "Menu"
TEXT 7, "Kaishi", "Play"
TEXT 8, "Baocun jindu", "Save progress"
TEXT 9, "Duqu jindu", "Load progress"
TEXT 10, "Likai", "Quit"
TEXT 11, "Xing:", "Stars:"
TEXT 12, "Zuijia:", "Best:"
TEXT 13, "Fangwen:", "Visits:"
TEXT 14, "Jindu yi baocun.", "Progress saved."
TEXT 15, "Jindu yi duqu.", "Progress loaded."
TEXT 16, "Hai meiyou baocun de jindu.", "No saved progress yet."
TEXT 17, "Zhe yi lun jieshu!", "Round over!"
TEXT 18, "Jiezhu:", "Caught:"
TEXT 19, "Shang xia xuanze, Enter queren, huo yong shubiao", "Up and Down choose, Enter takes it, or use the mouse"
TEXT 20, "Wufa baocun.", "Couldn't save."
