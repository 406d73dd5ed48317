/*
 * Exercises the DOS services from the guest's side: a test loads registers, raises INT 21h through
 * the fixture, then compares AX, carry, guest memory, the log and the real files in a temporary
 * folder. Names sit at offset 0 of the data segment, file data at 1000h and search results at
 * 2000h. A call replaces AX, BX, CX and DX, so a result must be read before the next call is made.
 * Open handles, file positions and the running search live in the machine between calls, and many
 * checks depend on that order.
 */
#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "dos_fixture.h"
#include "host_case.h"

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Clear of the name at offset 0 and of the buffer at 1000h as long as a transfer stays within 4096
// bytes; a longer read runs over it.
constexpr u16 dta_offset = 0x2000;

class DosFilesTest : public DosTest {
protected:
    // Takes a linear address, low byte first, and reads RAM directly, so it does not wrap at the
    // end of a segment.
    u16 word_at(u32 linear) const { return static_cast<u16>(cpu.memory[linear] | cpu.memory[linear + 1] << 8); }

    // Every name FindFirst/FindNext put into the DTA, in the order they came.
    std::vector<std::string> search(const std::string& pattern, u16 attributes = 0) {
        int21(0x1A00, 0, 0, dta_offset);
        put_string(name_offset, pattern);
        std::vector<std::string> names;
        // Carry ends the search. The FindNext call passes zeros in BX, CX and DX, so it can go on
        // only from what the machine kept since FindFirst.
        for (int21(0x4E00, 0, attributes, name_offset); !carry(); int21(0x4F00))
            names.push_back(dta_name());
        // AX still holds the answer of the call that failed: 12h, no more files, also when
        // FindFirst itself matched nothing.
        EXPECT_EQ(ax(), 0x12);
        return names;
    }

    std::string dta_name() const {
        std::string name;
        // The name starts at byte 1Eh of the DTA. Nothing but its terminating zero stops this
        // loop.
        for (u32 at = lin(data_segment, dta_offset + 0x1E); cpu.memory[at] != 0; ++at)
            name.push_back(static_cast<char>(cpu.memory[at]));
        return name;
    }

    // The host lists a folder in no fixed order, so names are sorted before they are compared with
    // a list.
    static std::vector<std::string> sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The file is created under a lower-case name, yet the existing upper-case one must be emptied,
// not joined by a second file.
TEST_F(DosFilesTest, CreateWritesThroughAndTruncatesAnExistingFile) {
    write_host_file("OLD.DAT", "previous contents");
    const u16 handle = create("old.dat");
    EXPECT_EQ(host_file("OLD.DAT"), "");
    EXPECT_EQ(write(handle, "new"), 3);
    EXPECT_EQ(host_file("OLD.DAT"), "new");  // flushed at once, before any close

    // AX=4200h seeks to CX:DX from the start. The read then leaves the position at 3, so "er"
    // lands behind "new": the same handle switches from writing to reading and back.
    int21(0x4200, handle, 0, 0);
    EXPECT_EQ(read(handle, 10), "new");
    EXPECT_EQ(write(handle, "er"), 2);
    EXPECT_EQ(host_file("OLD.DAT"), "newer");
}

TEST_F(DosFilesTest, OpenModesDecideWhetherWritesReachTheFile) {
    struct Case {
        u8 mode;
        u16 written;
    };
    // Bits above 0-1 are sharing and inheritance flags, ignored.
    for (const Case c : {Case{0x00, 0}, Case{0x40, 0}, Case{0x01, 2}, Case{0x02, 2}, Case{0x03, 2}, Case{0x42, 2}}) {
        // Written afresh for each mode, or the "XY" of one case would still be there in the next.
        write_host_file("MODE.DAT", "abcd");
        const u16 handle = open("MODE.DAT", c.mode);
        // The fixture's write() also expects carry clear, so a refused write counts as a success
        // that wrote 0 bytes. Mode 40h has low bits 0 and is refused; 42h has low bits 2 and
        // writes.
        EXPECT_EQ(write(handle, "XY"), c.written) << int{c.mode};
        EXPECT_EQ(host_file("MODE.DAT"), c.written ? "XYcd" : "abcd") << int{c.mode};
        // After a write the position is 2; the read below needs it at 0 to see all four bytes. It
        // also shows that mode 1, write-only by its number, can read here.
        int21(0x4200, handle, 0, 0);
        EXPECT_EQ(read(handle, 4), host_file("MODE.DAT"));  // a refused write leaves the stream usable
        int21(0x3E00, handle);
    }
}

TEST_F(DosFilesTest, ReadWriteModeFallsBackToReadOnlyForAProtectedFile) {
    write_host_file("LOCKED.DAT", "keep");
    fs::permissions(folder / "LOCKED.DAT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Calls the machine directly and returns one bool, which a child process can hand back as its
    // exit code. The refused write must not move the position: the read asks for 10 bytes and has
    // to get all 4 from the start.
    const auto falls_back = [this] {
        const auto handle = machine.open_file("LOCKED.DAT", 2);
        const u8 lost[] = {'l', 'o', 's', 't'};
        u8 kept[10] = {};
        return handle && machine.write_file(*handle, lost) == 0u && machine.read_file(*handle, kept) == 4u &&
               std::string(kept, kept + 4) == "keep" && host_file("LOCKED.DAT") == "keep";
    };
#ifdef _WIN32
    // Windows removes no read-only file, not even with its folder.
    struct Unlock {
        // Destroyed when the test body ends, also through the skip below, and so before the
        // fixture removes the folder.
        fs::path file;
        ~Unlock() { fs::permissions(file, fs::perms::owner_write, fs::perm_options::add); }
    } unlock{folder / "LOCKED.DAT"};
    // Tries the protection itself instead of asking who the user is; "r+b" opens for writing
    // without emptying the file.
    if (std::FILE* writable = open_host_file(utf8_text(folder / "LOCKED.DAT"), "r+b")) {
        std::fclose(writable);
        GTEST_SKIP() << "this host lets the user write read-only files (wine run as root)";
    }
    EXPECT_TRUE(falls_back());
#else
    if (geteuid() != 0) {
        EXPECT_TRUE(falls_back());
        return;
    }
    // Root writes to read-only files; the check runs in a child that has given up root.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The group goes first, since a process that has given up root may no longer change it. _exit
    // leaves without running destructors, so the child does not delete the folder its parent is
    // still using.
    if (child == 0)
        _exit(setgid(65534) == 0 && setuid(65534) == 0 && falls_back() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so a normal exit is checked before the code.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
#endif
}

// Open answers 02h for a missing name, a directory and a path that leaves the folder; create
// answers 05h where it may not make the file.
TEST_F(DosFilesTest, FailedCreateAndOpenReportTheirDosErrors) {
    fs::create_directory(folder / "SAVE");
    // Built from the folder's own random name, so the file looked for in the shared parent
    // directory is not one that something else put there.
    const std::string outside = folder.filename().string() + ".out";
    struct Case {
        u16 ax;
        std::string name;
        u16 error;
    };
    const Case cases[] = {
        {0x3D00, "MISSING.DAT", 0x02}, {0x3D02, "MISSING.DAT", 0x02}, {0x3D00, "SAVE", 0x02},
        {0x3D00, "..\\" + outside, 0x02}, {0x3C00, "..\\" + outside, 0x05}, {0x3C00, "SAVE", 0x05},
        {0x3C00, "NO\\SUCH\\DIR", 0x05},
    };
    for (const Case& c : cases) {
        put_string(name_offset, c.name);
        int21(c.ax, 0, 0, name_offset);
        EXPECT_TRUE(carry()) << c.name;
        EXPECT_EQ(ax(), c.error) << c.name;
    }
    EXPECT_FALSE(fs::exists(folder.parent_path() / outside));
    // A failed call must not leave an entry in the handle table.
    EXPECT_TRUE(machine.files.by_handle.empty());
}

// A zero-byte write at position 0 must not cut the file there, and neither call may move the
// position: the last read still gets all five bytes.
TEST_F(DosFilesTest, ZeroCountsReadAndWriteNothing) {
    write_host_file("SOME.DAT", "12345");
    const u16 handle = open("SOME.DAT", 2);
    EXPECT_EQ(read(handle, 0), "");
    EXPECT_EQ(write(handle, ""), 0);
    EXPECT_EQ(host_file("SOME.DAT"), "12345");
    EXPECT_EQ(read(handle, 5), "12345");
}

TEST_F(DosFilesTest, StandardOutputAndErrorHandlesWriteToTheLog) {
    for (const u16 handle : {1, 2}) {
        CaptureStderr();
        // The length is given because the text holds a zero byte, at which a plain literal would
        // end.
        EXPECT_EQ(write(handle, std::string("bytes\0\n\x80", 8)), 8);
        EXPECT_EQ(GetCapturedStderr(), std::string("bytes\0\n\x80", 8));
    }
}

// Handles 0, 3 and 4 count as invalid for read, write and seek, just like a closed or unknown one.
TEST_F(DosFilesTest, HandlesThatNameNoOpenFileAreInvalid) {
    write_host_file("GONE.DAT", "x");
    const u16 closed = open("GONE.DAT");
    int21(0x3E00, closed);
    EXPECT_FALSE(carry());
    for (const u16 handle : {u16{0}, u16{3}, u16{4}, closed, u16{0x1234}}) {
        for (const u16 function : {0x3F00, 0x4000, 0x4202}) {
            // Cleared first so that the carry seen below comes from this call; before the close it
            // is set for the same reason.
            cpu.set_flag(Cpu386::CF, false);
            int21(function, handle, 1, buffer_offset);
            EXPECT_TRUE(carry()) << handle << ' ' << function;
            EXPECT_EQ(ax(), 0x06) << handle << ' ' << function;
        }
        cpu.set_flag(Cpu386::CF, true);
        // Closing is the exception: a handle that names no file closes without an error.
        int21(0x3E00, handle);
        EXPECT_FALSE(carry()) << handle;
    }
}

TEST_F(DosFilesTest, SeekOriginsAndResults) {
    write_host_file("SEEK.DAT", std::string(100, 'x'));
    const u16 handle = open("SEEK.DAT", 2);
    struct Case {
        u8 origin;
        i32 offset;
        u32 position;
    };
    // The cases share one handle, so each starts where the last one ended: 10, then 10+5=15, then
    // 15-15=0. Origins above 2 count from the end: FFh with -10 gives 90. A target before the
    // start, such as 90-91, is no error but leaves the position at 90.
    const Case cases[] = {
        {0, 10, 10},  {1, 5, 15},   {1, -15, 0},         {2, 0, 100},  {7, 0, 100}, {0xFF, -10, 90},
        {0, -1, 90},  {1, -91, 90}, {0, 0x12345, 0x12345}, {1, 0, 0x12345},
    };
    for (const Case& c : cases) {
        const u32 offset = static_cast<u32>(c.offset);
        // The offset travels as two halves of a signed 32-bit number: -15 is CX=FFFFh, DX=FFF1h.
        // The position comes back the same way, 12345h as DX=1, AX=2345h.
        int21(static_cast<u16>(0x4200 | c.origin), handle, static_cast<u16>(offset >> 16), static_cast<u16>(offset));
        EXPECT_FALSE(carry());
        EXPECT_EQ(u32{dx()} << 16 | ax(), c.position) << int{c.origin} << ' ' << c.offset;
    }
    // Past the end a read finds nothing and a write fills the gap with zeros.
    EXPECT_EQ(read(handle, 16), "");
    // Follows a read that hit the end of the file, a state that must not block the write.
    EXPECT_EQ(write(handle, "end"), 3);
    const std::string contents = host_file("SEEK.DAT");
    ASSERT_EQ(contents.size(), 0x12345u + 3);
    EXPECT_EQ(contents.substr(0, 100), std::string(100, 'x'));
    EXPECT_EQ(contents.substr(100, 0x12345 - 100), std::string(0x12345 - 100, '\0'));
    EXPECT_EQ(contents.substr(0x12345), "end");
}

TEST_F(DosFilesTest, ReadsStoreThroughTheBusWithTheOffsetWrapping) {
    write_host_file("WRAP.DAT", "ABCD");
    const u16 handle = open("WRAP.DAT");
    int21(0x3F00, handle, 4, 0xFFFE);
    EXPECT_EQ(ax(), 4);
    EXPECT_EQ(cpu.memory[lin(data_segment, 0xFFFE)], 'A');
    EXPECT_EQ(cpu.memory[lin(data_segment, 0xFFFF)], 'B');
    EXPECT_EQ(cpu.memory[lin(data_segment, 0x0000)], 'C');
    EXPECT_EQ(cpu.memory[lin(data_segment, 0x0001)], 'D');
    // Linear 40000h, where the third byte would land if the offset ran on past FFFFh instead of
    // wrapping to 0.
    EXPECT_EQ(cpu.memory[lin(data_segment + 0x1000, 0x0000)], 0);

    // Into the video window the bytes land in the planes, not in RAM.
    int21(0x4200, handle, 0, 0);
    cpu.sreg[Cpu386::DS] = 0xA000;
    int21(0x3F00, handle, 4, 0x0010);
    // The four bytes go to 10h-13h, so offset 12h gets the third, 'C', here in all four planes.
    for (int plane = 0; plane < 4; ++plane)
        EXPECT_EQ(vga.plane_byte(plane, 0x12), 'C');
    EXPECT_EQ(cpu.memory[0xA0012], 0);
}

TEST_F(DosFilesTest, WritesFetchThroughTheBusWithTheOffsetWrapping) {
    const u16 handle = create("OUT.DAT");
    // Must come after create(), which puts the file name at offset 0, where "yz" goes.
    put_string(0xFFFE, "wx", false);
    put_string(0x0000, "yz", false);
    int21(0x4000, handle, 4, 0xFFFE);
    EXPECT_EQ(ax(), 4);
    EXPECT_EQ(host_file("OUT.DAT"), "wxyz");
}

TEST_F(DosFilesTest, LargeReadsAndManyOpensLoseNothing) {
    std::string contents(70000, '\0');
    // The i / 256 term makes each 256-byte stretch differ from the one before: byte 0 is 0, byte
    // 256 is 1. A block read twice or left out therefore shows.
    for (std::size_t i = 0; i < contents.size(); ++i)
        contents[i] = static_cast<char>(i * 7 + i / 256);
    write_host_file("BIG.DAT", contents);

    std::set<u16> handles;
    for (int i = 0; i < 3000; ++i) {
        const u16 handle = open("BIG.DAT", 2);
        // Numbers of closed handles must not come back either: 3000 opens give 3000 different
        // handles, of which every tenth stays open, 300 in all.
        EXPECT_TRUE(handles.insert(handle).second) << "handle " << handle << " handed out twice";
        if (i % 10 != 0)
            int21(0x3E00, handle);
    }
    EXPECT_EQ(machine.files.by_handle.size(), 300u);

    const u16 handle = open("BIG.DAT");
    EXPECT_EQ(read(handle, 0xFFFF), contents.substr(0, 0xFFFF));
    // 70000 - 65535 leaves 4465 bytes for the second read, which returns short without an error.
    EXPECT_EQ(read(handle, 0xFFFF), contents.substr(0xFFFF));
    EXPECT_EQ(read(handle, 0xFFFF), "");
}

// A read returns what the file holds at that moment, whatever another handle wrote since this
// handle last read: past its old end, and over bytes it has read before.
TEST_F(DosFilesTest, ReadsSeeWhatOtherHandlesWroteSince) {
    write_host_file("LOG.DAT", "0123456789");
    const u16 reader = open("LOG.DAT");
    const u16 writer = open("LOG.DAT", 2);
    EXPECT_EQ(read(reader, 4), "0123");
    EXPECT_EQ(read(reader, 100), "456789");
    EXPECT_EQ(read(reader, 100), "");  // at the end

    int21(0x4202, writer, 0, 0);
    EXPECT_EQ(write(writer, "abc"), 3);
    // The reader had already met the end at 10; the three bytes added there must still reach it.
    EXPECT_EQ(read(reader, 100), "abc");

    int21(0x4200, reader, 0, 2);
    // Leaves the reader at 4, just before the bytes the other handle now replaces. Anything read
    // ahead here and kept would give "456789" below.
    EXPECT_EQ(read(reader, 2), "23");
    int21(0x4200, writer, 0, 4);
    EXPECT_EQ(write(writer, "WXYZ"), 4);
    EXPECT_EQ(read(reader, 6), "WXYZ89");
}

TEST_F(DosFilesTest, HandlesStayUniqueWhenTheCounterWraps) {
    write_host_file("H.DAT", "h");
    EXPECT_EQ(open("H.DAT"), 5);
    machine.files.next_handle = 0xFFFE;
    EXPECT_EQ(open("H.DAT"), 0xFFFE);
    EXPECT_EQ(open("H.DAT"), 0xFFFF);
    EXPECT_EQ(open("H.DAT"), 6);  // 0-4 are the standard handles, 5 is still open
    int21(0x3E00, 5);
    // Starts the hunt on a number in use, so it has to step over it and wrap past the standard
    // handles to 5.
    machine.files.next_handle = 0xFFFF;
    EXPECT_EQ(open("H.DAT"), 5);  // 0xFFFF is taken, 5 is free again
    EXPECT_EQ(machine.files.by_handle.size(), 4u);
}

TEST_F(DosFilesTest, FindFirstAndFindNextMatchWholeNamesInAnyCase) {
    for (const char* name : {"a.sav", "B.SAV", "c.txt", "noext", "longfilename.dat"})
        write_host_file(name, "");
    // Its name fits *.SAV, but directories are not listed, and a pattern that leads into one finds
    // nothing although d.sav is there.
    fs::create_directories(folder / "dir.sav");
    write_host_file("dir.sav/d.sav", "");

    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    };
    // Patterns are matched against the whole host name, dot included: *.* passes over NOEXT, and
    // the ? in a?sav stands for the dot. Only the reported name is cut, to twelve characters.
    const Case cases[] = {
        {"*.SAV", {"A.SAV", "B.SAV"}},
        {"c:\\*.sav", {"A.SAV", "B.SAV"}},
        {"\\?.Sav", {"A.SAV", "B.SAV"}},
        {"*.*", {"A.SAV", "B.SAV", "C.TXT", "LONGFILENAME"}},
        {"*", {"A.SAV", "B.SAV", "C.TXT", "LONGFILENAME", "NOEXT"}},
        {"*e*", {"LONGFILENAME", "NOEXT"}},
        {"NOEXT", {"NOEXT"}},
        {"a?sav", {"A.SAV"}},
        {"a.sav?", {}},
        {"DIR.SAV/*.SAV", {}},
        {"SUB/*.SAV", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sorted(search(c.pattern)), c.names) << c.pattern;
}

TEST_F(DosFilesTest, TheDtaHoldsAttributeSizeAndATwelveCharacterName) {
    write_host_file("longfilename.dat", std::string(0x12345, 'z'));
    // A filler that is neither zero nor a field's value shows which bytes the search wrote and
    // where it stopped.
    for (u32 i = 0; i < 0x30; ++i)
        cpu.memory[lin(data_segment, dta_offset) + i] = 0xEE;
    // search() ends on a FindNext that fails, which has to leave the last match in the DTA for the
    // checks below.
    ASSERT_EQ(search("LONG*"), std::vector<std::string>{"LONGFILENAME"});

    const u32 dta = lin(data_segment, dta_offset);
    for (u32 i = 0; i < 0x2B; ++i) {
        // Attribute, size and name. Byte 1Dh is left out because the top byte of size 00012345h is
        // zero, and 2Ah because it ends the twelve-character name; the loop checks both as zeros.
        const bool field = i == 0x15 || (i >= 0x1A && i < 0x1D) || (i >= 0x1E && i < 0x2A);
        if (!field) {
            EXPECT_EQ(cpu.memory[dta + i], 0) << "byte " << i;
        }
    }
    EXPECT_EQ(cpu.memory[dta + 0x15], 0x20);
    EXPECT_EQ(word_at(dta + 0x1A), 0x2345);
    EXPECT_EQ(word_at(dta + 0x1C), 0x0001);
    EXPECT_EQ(cpu.memory[dta + 0x2B], 0xEE);  // the DTA is 43 bytes long
    EXPECT_EQ(machine.search.dta_segment, data_segment);
    EXPECT_EQ(machine.search.dta_offset, dta_offset);
}

// Attribute 08h asks for a volume label. It is refused only together with drive F: the same
// attribute on C:, or another on F:, runs a normal file search.
TEST_F(DosFilesTest, VolumeLabelRequestsForDriveFFindNothingAndKeepTheSearch) {
    write_host_file("ONE.SAV", "");
    write_host_file("TWO.SAV", "");
    int21(0x1A00, 0, 0, dta_offset);
    put_string(name_offset, "*.SAV");
    int21(0x4E00, 0, 0, name_offset);
    ASSERT_FALSE(carry());
    const std::string first = dta_name();

    for (const char* label : {"F:\\*.*", "f:"}) {
        put_string(name_offset, label);
        int21(0x4E00, 0, 0x08, name_offset);
        EXPECT_TRUE(carry()) << label;
        EXPECT_EQ(ax(), 0x12) << label;
    }
    // Goes on with the *.SAV search begun before the two label requests. Either file may come
    // first, so the pair is compared as a set.
    int21(0x4F00);
    EXPECT_FALSE(carry());
    EXPECT_EQ(std::set<std::string>({first, dta_name()}), std::set<std::string>({"ONE.SAV", "TWO.SAV"}));

    EXPECT_EQ(search("C:*.SAV", 0x08).size(), 2u);
    EXPECT_EQ(search("F:*.SAV", 0x10).size(), 2u);
}

// Sizes are in paragraphs: from 8000h to 9F00h there are 1F00h, which a failed request reports in
// BX. With all of it taken, a request for 0 still succeeds and returns the end, 9F00h.
TEST_F(DosFilesTest, TheArenaGrowsUpToSegment9F00) {
    int21(0x4800, 0xFFFF);
    EXPECT_TRUE(carry());
    EXPECT_EQ(ax(), 0x08);
    EXPECT_EQ(bx(), 0x1F00);

    int21(0x4800, 0x1F00);
    EXPECT_FALSE(carry());
    EXPECT_EQ(ax(), 0x8000);
    int21(0x4800, 1);
    EXPECT_TRUE(carry());
    EXPECT_EQ(ax(), 0x08);
    EXPECT_EQ(bx(), 0x0000);
    int21(0x4800, 0);
    EXPECT_FALSE(carry());
    EXPECT_EQ(ax(), 0x9F00);
}

TEST_F(DosFilesTest, InterruptVectorsAreSetAndReadThroughTheTable) {
    cpu.sreg[Cpu386::DS] = 0x1234;
    // Neither call may touch carry, so it is set here and must still be set at the end.
    cpu.set_flag(Cpu386::CF, true);
    int21(0x2560, 0, 0, 0x5678);
    // Vector 60h lies at linear 180h, offset word first, then the segment.
    EXPECT_EQ(word_at(0x60 * 4), 0x5678);
    EXPECT_EQ(word_at(0x60 * 4 + 2), 0x1234);
    int21(0x3560);
    EXPECT_EQ(bx(), 0x5678);
    EXPECT_EQ(cpu.sreg[Cpu386::ES], 0x1234);
    EXPECT_TRUE(carry());
}

TEST_F(DosFilesTest, SimpleQueriesAnswerLikeDos5OnDriveC) {
    cpu.set_flag(Cpu386::CF, true);
    int21(0x1900);
    // Only AL is replaced, with 2 for drive C; AH keeps the function number.
    EXPECT_EQ(ax(), 0x1902);
    int21(0x3000, 0x1111, 0x2222);
    EXPECT_EQ(ax(), 0x0005);
    EXPECT_EQ(bx(), 0);
    EXPECT_EQ(cpu.r16(Cpu386::ECX), 0);
    EXPECT_TRUE(carry());

    struct Ioctl {
        u16 ax;
        u16 bx;
        u16 dx;
    };
    for (const Ioctl c : {Ioctl{0x4400, 0, 0x80D3}, Ioctl{0x4400, 2, 0x80D3}, Ioctl{0x4400, 3, 0}, Ioctl{0x4401, 1, 0xBEEF}}) {
        cpu.set_flag(Cpu386::CF, true);
        // DX goes in as BEEFh, so the 0 for handle 3 is seen to be written, while function 4401h
        // leaves DX as it was.
        int21(c.ax, c.bx, 0, 0xBEEF);
        EXPECT_EQ(dx(), c.dx) << c.ax << ' ' << c.bx;
        EXPECT_FALSE(carry());
    }
}

TEST_F(DosFilesTest, UnlistedFunctionsSucceedWithoutEffect) {
    for (const u16 function : {0x0000, 0x0200, 0x0A00, 0x3B00, 0x4100, 0x4900, 0x4A00, 0x4D00, 0x5000, 0xFF00}) {
        cpu.set_flag(Cpu386::CF, true);
        CaptureStderr();
        // The 42h in AL and the values in the other registers show that nothing but carry changes.
        int21(static_cast<u16>(function | 0x42), 0x1111, 0x2222, 0x3333);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_FALSE(carry()) << function;
        EXPECT_EQ(ax(), function | 0x42);
        EXPECT_EQ(bx(), 0x1111);
        EXPECT_EQ(dx(), 0x3333);
        EXPECT_FALSE(cpu.halted);
    }
}

TEST_F(DosFilesTest, DisplayStringLogsUpToTheDollarOrFiveHundredTwelveBytes) {
    struct Case {
        std::string text;
        std::string logged;
    };
    // A zero byte ends the text as well as a dollar does, and text with neither is cut at 512
    // bytes.
    const Case cases[] = {
        {"Hello$World", "Hello"},
        {"$", ""},
        {std::string("Hi\0there$", 9), "Hi"},
        {std::string(600, 'x'), std::string(512, 'x')},
    };
    for (const Case& c : cases) {
        put_string(buffer_offset, c.text, false);
        CaptureStderr();
        int21(0x0900, 0, 0, buffer_offset);
        EXPECT_EQ(GetCapturedStderr(), "[DOS stdout] " + c.logged + "\n");
    }
}

TEST_F(DosFilesTest, TerminateLogsOnceAndStopsBeforeTheNextInstruction) {
    machine.bind();
    cpu.sreg[Cpu386::CS] = 0x1000;
    cpu.ip = 0;
    const u8 code[] = {0xB8, 0x07, 0x4C,  // MOV AX, 4C07h
                       0xCD, 0x21,        // INT 21h
                       0xBB, 0x34, 0x12,  // MOV BX, 1234h
                       0xF4};
    std::copy(std::begin(code), std::end(code), cpu.memory.begin() + lin(0x1000, 0));
    write_host_file("KEEP.DAT", "k");
    // Passes BX as 0, which the check at the end relies on: a BX of 1234h would mean the
    // instruction after the INT had run.
    const u16 handle = open("KEEP.DAT");

    CaptureStderr();
    while (cpu.step()) {
    }
    EXPECT_EQ(GetCapturedStderr(), "[DOS] Program terminated with code 7\n");
    EXPECT_TRUE(cpu.halted);
    // Three bytes of MOV and two of INT: the CPU stops just behind the INT.
    EXPECT_EQ(cpu.ip, 5);
    EXPECT_EQ(bx(), 0);
    // Ending the program does not close its files.
    EXPECT_TRUE(machine.files.by_handle.contains(handle));
}

TEST_F(DosFilesTest, Int20HaltsSilently) {
    CaptureStderr();
    EXPECT_TRUE(machine.on_interrupt(0x20));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_TRUE(cpu.halted);
}

TEST_F(DosFilesTest, TraceLinesFollowCreateOpenAndFindFirst) {
    const auto logged = [&](u16 function, const std::string& name, u16 cx) {
        put_string(name_offset, name);
        CaptureStderr();
        int21(function, 0, cx, name_offset);
        return GetCapturedStderr();
    };
    // Besides showing that nothing is logged without tracing, this creates the file that the open
    // below finds.
    EXPECT_EQ(logged(0x3C00, "NEW.DAT", 0), "");
    machine.trace = true;
    EXPECT_EQ(as_host_compares(logged(0x3C00, "c:\\New.dat", 0)),
              as_host_compares("[DOS] CREATE c:\\New.dat -> " + machine.data_folder + "NEW.DAT\n"));
    // Mode C2h is logged as 2, its low two bits.
    EXPECT_EQ(as_host_compares(logged(0x3DC2, "new.dat", 0)),
              as_host_compares("[DOS] OPEN(2) new.dat -> " + machine.data_folder + "NEW.DAT (OK)\n"));
    EXPECT_EQ(logged(0x3D00, "NONE", 0), "[DOS] OPEN(0) NONE -> " + machine.data_folder + "NONE (FAIL)\n");
    EXPECT_EQ(logged(0x4E00, "*.X", 0x16), "[DOS] FindFirst *.X attr=0x0016\n");
    // A path that leaves the folder has no host name, hence the two spaces before (FAIL); a file
    // that is merely missing is still logged with the path that was tried.
    EXPECT_EQ(logged(0x3D01, "..\\UP", 0), "[DOS] OPEN(1) ..\\UP ->  (FAIL)\n");
}

}  // namespace
