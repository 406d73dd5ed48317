// The game's own service interrupts: voice clips and music handed to the audio engine, and the
// overlay and file-identification interrupts traced but left to the game.

#include <gtest/gtest.h>

#include <cstdio>

#include "audio_fixtures.h"
#include "machine_fixture.h"
#include "temp_folder.h"

using namespace audio_fixtures;

namespace {

class GameServicesTest : public MachineTest {
protected:
    TempFolder game;

    GameServicesTest() { machine.data_folder = (game.path() / "").string(); }

    // B_nn.VOC holds nn samples, so a clip's length tells which file was played.
    void write_numbered_clips() const {
        for (int n = 1; n <= 15; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "B_%02d.VOC", n);
            write_file(game / name, voc_image({{1, sound_body(0x83, Bytes(static_cast<std::size_t>(n), 0x80))}}));
        }
    }
};

}  // namespace

TEST_F(GameServicesTest, VoiceSelectorPicksTheClip) {
    write_numbered_clips();
    const std::pair<u16, std::size_t> cases[] = {{0, 1}, {5, 6}, {14, 15}, {15, 15}, {0xFFFF, 15}};
    for (auto [ax, clip] : cases) {
        ASSERT_TRUE(call(0x8B, ax, 0x1111, 0x2222, 0x3333));
        ASSERT_FALSE(audio.clips.empty());
        EXPECT_EQ(audio.clips.back().samples.size(), clip) << "AX=" << ax;
        EXPECT_EQ(cpu.r16(Cpu386::EAX), ax);  // registers unchanged
        EXPECT_EQ(cpu.r16(Cpu386::EDX), 0x3333);
    }
}

TEST_F(GameServicesTest, MusicCommandsAlwaysAnswerZero) {
    write_file(game / "FM01.FMU", fmu_song(120, {69, 24, 0xFF}));
    struct Case {
        u8 vector;
        u16 ax;
        bool playing_after;
    };
    const Case cases[] = {
        {0xB8, 0x0501, true},   // play FM01
        {0xB9, 0x0100, true},   // unknown command: nothing
        {0xB9, 0x0600, false},  // stop
        {0xB9, 0x0550, true},   // "P" is FM01 as well
        {0xB8, 0x0700, false},  // stop
        {0xB8, 0x0552, false},  // "R" is no song
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(call(c.vector, c.ax));
        EXPECT_EQ(cpu.r16(Cpu386::EAX), 0x0000);
        EXPECT_EQ(audio.music_playing, c.playing_after) << std::hex << c.ax;
    }
}

TEST_F(GameServicesTest, TraceLinesOnlyWithTheSwitch) {
    struct Case {
        u8 vector;
        bool served;
        const char* line;
    };
    const Case cases[] = {
        {0x8B, true, "[AUDIO] INT 8Bh play VOC AX=4660 (0x1234)\n"},
        {0xB9, true, "[AUDIO] INT B9h AH=0x12 AL=0x34\n"},
        {0x8E, false, "[OVERLAY] INT 8Eh AX=0x1234 BX=0x5678 CX=0x9ABC DX=0xDEF0\n"},
        {0xB5, false, "[FILEID] INT B5h AX=0x1234 DX=0xDEF0 BX:CX=5678:9ABC\n"},
    };
    for (bool trace : {false, true}) {
        machine.trace = trace;
        for (const Case& c : cases) {
            testing::internal::CaptureStderr();
            EXPECT_EQ(call(c.vector, 0x1234, 0x5678, 0x9ABC, 0xDEF0), c.served);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), trace ? c.line : "");
        }
    }
}

TEST_F(GameServicesTest, UnhookedOverlayInterruptReturnsThroughItsStub) {
    machine.trace = true;
    put_bytes(lin(code_segment, 0), {0xCD, 0x8E, 0xF4});  // INT 8Eh; HLT
    cpu.ip = 0;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 10 && !cpu.halted; ++i)
        cpu.step();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(cpu.halted);
    EXPECT_EQ(cpu.ip, 3);
    EXPECT_EQ(cpu.r16(Cpu386::ESP), stack_top);
}
