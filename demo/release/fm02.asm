; FM02.FMU, the music of a round: two quick bars in A minor, looped. Every voice lasts 192 ticks.
%include "fmu.inc"
FMU 150
melody:
    db VOLUME, 80
    N 69, 12
    N 72, 12
    N 76, 12
    N 72, 12
    N 74, 12
    N 77, 12
    N 81, 24
    N 79, 12
    N 76, 12
    N 72, 12
    N 76, 12
    N 74, 24
    N 71, 24
    db AGAIN
bass:
    db VOLUME, 100
    N 45, 24
    N 45, 24
    N 41, 24
    N 41, 24
    N 43, 24
    N 43, 24
    N 40, 24
    N 44, 24
    db AGAIN
chords:
    db VOLUME, 30
    N 0, 96
    N 64, 48
    N 68, 48
    db AGAIN
