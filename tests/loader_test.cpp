// Boot and the MZ loader against executables built byte by byte in a temporary game folder.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "dos/bios_font.h"
#include "machine/machine.h"
#include "temp_folder.h"

namespace {

// An MZ file: a 32-byte header (2 paragraphs) and an image, with header words settable by offset.
struct MzFile {
    // The fixed header fills 32 bytes, so an image added with append() starts at file offset 20h,
    // matching the two header paragraphs the constructor declares.
    std::vector<u8> bytes = std::vector<u8>(32, 0);

    MzFile() {
        bytes[0] = 'M';
        bytes[1] = 'Z';
        word(0x08, 2);
        // The relocation table offset points just behind the 28 bytes of fixed header fields. The
        // relocation count at 06h stays 0, so no entries are read unless a test sets it.
        word(0x18, 0x1C);
    }
    // Stores a little-endian header word and returns the object, so calls chain. Writing past the
    // end grows the file with zeros, which lets a test place relocation entries beyond the initial
    // 32 bytes.
    MzFile& word(std::size_t at, u16 value) {
        if (bytes.size() < at + 2)
            bytes.resize(at + 2, 0);
        bytes[at] = static_cast<u8>(value);
        bytes[at + 1] = static_cast<u8>(value >> 8);
        return *this;
    }
    // Adds at the current end of the file, so anything that changes the header's length has to
    // come first.
    MzFile& append(std::vector<u8> more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

// A test installs an executable into the empty temporary folder, boots the machine from it and
// then inspects registers and memory. One machine serves all boots of a test, so a loop over cases
// also exercises booting over the remains of the previous run.
class LoaderTest : public ::testing::Test {
protected:
    static constexpr u16 psp = 0x0800;
    // The PSP takes 256 bytes, or 10h paragraphs, so the image follows at 0800h + 10h = 0810h,
    // linear 8100h.
    static constexpr u16 load = 0x0810;

    TempFolder game{"quorvex-loader-"};
    Machine whole;
    // These references bind to parts of whole, which therefore has to be declared before them.
    Cpu386& cpu = whole.cpu;
    DosMachine& machine = whole.dos;

    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before boot() opens it. Opening truncates, so a second install replaces the earlier
    // executable entirely, even a longer one.
    void install(const std::vector<u8>& bytes, const std::string& name = "QRXSYS.EXE") {
        std::ofstream(game / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           static_cast<std::streamsize>(bytes.size()));
    }
    // Joining with an empty name leaves a trailing separator on the folder path.
    bool boot(bool trace = false) { return machine.boot((game.path() / "").string(), trace); }
    u16 word_at(u32 linear) const { return static_cast<u16>(cpu.memory[linear] | cpu.memory[linear + 1] << 8); }
    u16 sp() const { return cpu.r16(Cpu386::ESP); }
};

}  // namespace

TEST_F(LoaderTest, StartRegisters) {
    struct Case {
        u16 ss, sp, cs, ip;
        u16 want_ss, want_sp, want_cs;
    };
    // SS and CS are the header values plus the load segment, modulo 10000h: 0010h + 0810h = 0820h,
    // while F800h + 0810h = 10010h becomes 0010h. IP is taken as it stands.
    const Case cases[] = {
        {0x0000, 0x0000, 0x0000, 0x0000, load, 0xFFFE, load},            // no stack given
        {0x0010, 0x0000, 0x0001, 0x0005, 0x0820, 0xFFFE, 0x0811},        // SP 0 becomes FFFEh
        {0x0000, 0x0200, 0x0000, 0x0000, load, 0x0200, load},            // SS 0 with an SP
        {0xF800, 0x1234, 0xF7F0, 0x0000, 0x0010, 0x1234, 0x0000},        // 16-bit wrap
    };
    for (const Case& c : cases) {
        // The one-byte image is needed because a file that is only a header does not boot.
        install(MzFile().word(0x0E, c.ss).word(0x10, c.sp).word(0x16, c.cs).word(0x14, c.ip).append({0x90}).bytes);
        cpu.gpr[Cpu386::ESP] = 0xABCD0000;
        ASSERT_TRUE(boot());
        EXPECT_EQ(cpu.sreg[Cpu386::SS], c.want_ss);
        EXPECT_EQ(sp(), c.want_sp);
        EXPECT_EQ(cpu.sreg[Cpu386::CS], c.want_cs);
        EXPECT_EQ(cpu.ip, c.ip);
        EXPECT_EQ(cpu.sreg[Cpu386::DS], psp);
        EXPECT_EQ(cpu.sreg[Cpu386::ES], psp);
        // 0202h is the interrupt flag (bit 9) plus bit 1, which always reads as 1 on x86.
        EXPECT_EQ(cpu.flags, 0x0202u);
    }
}

TEST_F(LoaderTest, RejectedFiles) {
    struct Case {
        const char* what;
        std::vector<u8> bytes;
        const char* message;  // empty: fails silently
    };
    MzFile zm;
    zm.bytes[0] = 'Z';
    zm.bytes[1] = 'M';
    zm.append({0x90});
    // One byte short of the 28-byte fixed header.
    const std::vector<u8> short_file(27, 'M');
    MzFile too_big;
    // From linear 8100h to 1 MiB there is room for F7F00h bytes. The extra byte makes this the
    // smallest image that cannot fit behind its 32-byte header.
    too_big.bytes.resize(32 + (0x100000 - 0x8100) + 1, 0x90);
    const Case cases[] = {
        {"ZM signature", zm.bytes, "[DOS] Invalid MZ executable: "},
        {"27 bytes", short_file, "[DOS] Invalid MZ executable: "},
        {"header only", MzFile().bytes, ""},
        {"image past 1 MiB", too_big.bytes, "[DOS] Invalid MZ executable: "},
    };
    for (const Case& c : cases) {
        install(c.bytes);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(boot()) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        // A non-empty message is followed by the full host path and a newline; the empty one
        // demands that nothing at all is printed.
        EXPECT_EQ(err, *c.message ? c.message + (game.path() / "QRXSYS.EXE").string() + "\n" : "") << c.what;
    }
}

TEST_F(LoaderTest, MissingExecutableIsReportedWithItsHostPath) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(boot());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[DOS] Failed to open " + (game.path() / "QRXSYS.EXE").string() + "\n");
}

TEST_F(LoaderTest, SmallestImageAndOverlayDataAreLoaded) {
    install(MzFile().append({0xAB}).bytes);
    ASSERT_TRUE(boot());
    EXPECT_EQ(cpu.memory[load * 16], 0xAB);

    // Bytes past the size the page count declares are loaded too, and the trace counts them.
    MzFile with_overlay;
    // One page with one byte in the last page declares a total size of 1 byte, less than the
    // header alone, yet all six image bytes must arrive.
    with_overlay.word(0x02, 1).word(0x04, 1).word(0x06, 0).append({1, 2, 3, 4, 5, 6});
    install(with_overlay.bytes);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(boot(true));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[DOS] Loaded QRXSYS.EXE at 0810:0000 (6 bytes, 0 relocs), entry=0810:0000 SS:SP=0810:FFFE\n");
    EXPECT_EQ(cpu.memory[load * 16 + 5], 6);
}

TEST_F(LoaderTest, RelocationsWrapTheirSegmentAndStopAtTheEndOfTheFile) {
    // Three-paragraph header; the image is the word 1234h.
    struct Case {
        // Each relocation entry is an offset and a segment; the loader adds the load segment to
        // the word found there. Entry 0 names the image's first word, which becomes 1234h + 0810h
        // = 1A44h.
        const char* what;
        u16 count, table;
        u16 want_at_500;  // entry 1 (offset 400h, segment F800h) wraps to 0010:0400 = linear 500h
    };
    const Case cases[] = {
        {"both entries apply", 2, 0x1C, load},
        {"the second entry runs past the end", 5, 0x2C, 0},
    };
    for (const Case& c : cases) {
        MzFile f;
        f.word(0x08, 3).word(0x06, c.count).word(0x18, c.table);
        f.word(c.table, 0).word(c.table + 2, 0).word(c.table + 4, 0x400).word(c.table + 6, 0xF800);
        // Pads or cuts the header to exactly 48 bytes. With the table at 2Ch, entry 0 ends at 30h
        // and entry 1 is cut off, so its place is taken by the two image bytes and then the end of
        // the file at 50 bytes.
        f.bytes.resize(48, 0);
        f.append({0x34, 0x12});
        install(f.bytes);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(boot(true)) << c.what;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(word_at(load * 16), 0x1234 + load) << c.what;
        // The first case leaves 0810h here, so the zero expected in the second also relies on the
        // next boot clearing memory.
        EXPECT_EQ(word_at(0x500), c.want_at_500) << c.what;
        // The trace names the header's count, not the number applied.
        EXPECT_NE(err.find("(2 bytes, " + std::to_string(c.count) + " relocs)"), std::string::npos) << err;
    }
}

TEST_F(LoaderTest, BootLaysOutLowMemory) {
    install(MzFile().append({0x90}).bytes);
    cpu.memory[0x46C] = 0x77;  // left alone: the tick count lives at 450h
    ASSERT_TRUE(boot());
    EXPECT_EQ(cpu.memory[0x46C], 0);  // cleared by the processor reset, never written
    // Vector v points to F000:v, where an IRET (CFh) sits. For 21h, the word at 84h is 0021h and
    // the one at 86h is F000h.
    for (u32 v : {0u, 0x21u, 0xFFu}) {
        EXPECT_EQ(word_at(v * 4), v);
        EXPECT_EQ(word_at(v * 4 + 2), 0xF000);
        EXPECT_EQ(cpu.memory[0xF0000 + v], 0xCF);
    }
    // 19Ch is 67h * 4, the expanded memory vector. It has its own segment because programs detect
    // the manager by looking for the device name at offset 0Ah of the segment this vector names.
    EXPECT_EQ(word_at(0x19C), 0x0000);
    EXPECT_EQ(word_at(0x19E), 0xE000);
    EXPECT_EQ(cpu.memory[0xE0000], 0xCF);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cpu.memory[0xE000A]), 8), "EMMXXXX0");
    // These are BIOS data area words: 280h is 640 KB of memory, 50h is 80 columns, and equal
    // keyboard head and tail pointers (1Eh) mean an empty buffer, which spans 1Eh to 3Eh.
    const std::pair<u32, u16> words[] = {{0x410, 0x0021}, {0x413, 0x0280}, {0x41A, 0x001E}, {0x41C, 0x001E},
                                         {0x44A, 0x0050}, {0x450, 0x0000}, {0x480, 0x001E}, {0x482, 0x003E}};
    for (auto [at, value] : words)
        EXPECT_EQ(word_at(at), value) << std::hex << at;
    EXPECT_EQ(cpu.memory[0x449], 0x12);
    // PSP: INT 20h, top of memory, environment segment; the command tail is empty.
    EXPECT_EQ(cpu.memory[0x8000], 0xCD);
    EXPECT_EQ(cpu.memory[0x8001], 0x20);
    EXPECT_EQ(word_at(0x8002), 0x9FFF);
    // The environment segment lies 10h paragraphs below the PSP.
    EXPECT_EQ(word_at(0x802C), 0x07F0);
    EXPECT_EQ(cpu.memory[0x8080], 0);
    // Font: 'A' is the 42nd glyph; control characters are blank.
    EXPECT_EQ(cpu.memory[bios_font_address + 8 * 'A'], 0x18);
    // A glyph takes eight bytes, one per row, so this is the second row of 'A', at offset 8 * 65 +
    // 1 = 521.
    EXPECT_EQ(cpu.memory[bios_font_address + 8 * 'A' + 1], 0x3C);
    EXPECT_EQ(cpu.memory[bios_font_address + 8 * 0x1F], 0);
    EXPECT_EQ(cpu.memory[bios_font_address + 8 * 0x7F], 0);
}

TEST_F(LoaderTest, AnUnservedInterruptReturnsThroughItsIretStub) {
    // INT 60h; HLT as the program.
    install(MzFile().append({0xCD, 0x60, 0xF4}).bytes);
    ASSERT_TRUE(boot());
    const u16 sp_before = sp();
    // INT, IRET and HLT need three steps; the limit of ten keeps a wrong return address from
    // looping forever.
    for (int i = 0; i < 10 && !cpu.halted; ++i)
        cpu.step();
    EXPECT_TRUE(cpu.halted);
    EXPECT_EQ(cpu.sreg[Cpu386::CS], load);
    // The HLT is at offset 2, and IP has already moved past it.
    EXPECT_EQ(cpu.ip, 3);
    EXPECT_EQ(sp(), sp_before);
}
