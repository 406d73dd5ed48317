#include <cstdio>

#include "dos/dos_machine.h"
#include "dos/game_sound.h"

// The game's resident sound drivers are replaced by the audio engine: INT 8Bh plays a voice clip,
// INT B8h and B9h (identical) control the music, their files read from the game folder by
// game_sound.cpp. Requests return at once; playback runs on the audio thread. INT 8Eh (overlays)
// and B5h (file identification) stay the game's own; with --trace-overlays each call is logged
// before the game's handler runs.

namespace {

constexpr u8 music_play = 0x05;
constexpr u8 music_stop = 0x06;
constexpr u8 music_stop_too = 0x07;
constexpr u16 last_clip_selector = 15;  // every higher selector plays clip 15 as well

}  // namespace

void DosMachine::int8b() {
    const u16 selector = cpu.r16(Cpu386::EAX);
    if (trace)
        std::fprintf(stderr, "[AUDIO] INT 8Bh play VOC AX=%d (0x%04X)\n", selector, selector);
    play_voice_clip(audio, data_folder, selector < last_clip_selector ? selector + 1 : last_clip_selector);
}

void DosMachine::intb8() { music_interrupt(0xB8); }
void DosMachine::intb9() { music_interrupt(0xB9); }

void DosMachine::music_interrupt(u8 vector) {
    const u8 command = cpu.r8(AH);
    const u8 argument = cpu.r8(AL);
    if (trace)
        std::fprintf(stderr, "[AUDIO] INT %02Xh AH=0x%02X AL=0x%02X\n", vector, command, argument);
    if (command == music_play)
        play_song(audio, data_folder, argument);
    else if (command == music_stop || command == music_stop_too)
        audio.stop_music();
    cpu.set_r16(Cpu386::EAX, 0x0000);
}

void DosMachine::trace_game_interrupt(u8 vector) {
    if (!trace)
        return;
    const u16 ax = cpu.r16(Cpu386::EAX), bx = cpu.r16(Cpu386::EBX), cx = cpu.r16(Cpu386::ECX),
              dx = cpu.r16(Cpu386::EDX);
    if (vector == 0x8E)
        std::fprintf(stderr, "[OVERLAY] INT 8Eh AX=0x%04X BX=0x%04X CX=0x%04X DX=0x%04X\n", ax, bx, cx, dx);
    else if (vector == 0xB5)
        std::fprintf(stderr, "[FILEID] INT B5h AX=0x%04X DX=0x%04X BX:CX=%04X:%04X\n", ax, dx, bx, cx);
}
