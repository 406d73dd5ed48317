; FM01.FMU, the title and menu music: four bars in C, looped. Every voice lasts 384 ticks.
%include "fmu.inc"
FMU 120
melody:
    db VOLUME, 90
    N 76, 12
    N 79, 12
    N 84, 24
    N 83, 12
    N 79, 12
    N 76, 24
    N 77, 12
    N 81, 12
    N 84, 24
    N 83, 12
    N 79, 12
    N 74, 24
    N 76, 12
    N 79, 12
    N 84, 24
    N 86, 12
    N 84, 12
    N 83, 24
    N 81, 12
    N 79, 12
    N 77, 12
    N 74, 12
    N 72, 48
    db AGAIN
bass:
    db VOLUME, 100
    N 48, 48
    N 43, 48
    N 41, 48
    N 43, 48
    N 48, 48
    N 52, 48
    N 41, 48
    N 43, 24
    N 48, 24
    db AGAIN
chords:
    db VOLUME, 40
%macro ARPEGGIO 3
    N %1, 12
    N %2, 12
    N %3, 12
    N %2, 12
%endmacro
    ARPEGGIO 60, 64, 67
    ARPEGGIO 59, 62, 67
    ARPEGGIO 60, 65, 69
    ARPEGGIO 59, 62, 67
    ARPEGGIO 60, 64, 67
    ARPEGGIO 59, 64, 67
    ARPEGGIO 60, 65, 69
    ARPEGGIO 59, 62, 67
    db AGAIN
