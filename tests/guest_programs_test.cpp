// Guest programs run end to end by the real program: DOS services, processor edge cases, and
// executables that cannot be booted.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "guest_run.h"

namespace {

void write_file(const std::filesystem::path& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(GuestProgram, FileServicesAsAProgramUsesThem) {
    const GameFolder game(guest_program("dos_files"));
    write_file(game / "OLD.DAT", "0123456789");
    const RunResult r = game.run(5);
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> lines = r.guest_lines();
    ASSERT_EQ(lines.size(), 43u) << r.output;
    // FindFirst and FindNext follow the host's listing order: the two sizes in either order.
    const std::vector<std::string> sizes = {lines[30], lines[33]};
    EXPECT_TRUE((sizes == std::vector<std::string>{"0005", "000A"} || sizes == std::vector<std::string>{"000A", "0005"}));
    lines.erase(lines.begin() + 33);
    lines.erase(lines.begin() + 30);
    const std::vector<std::string> expected = {
        "0005", "0000",  // create NEW.DAT: handle 5
        "0005", "0000",  // write 5 bytes
        "0000", "0000",  // write 0 bytes
        "0002", "0000",  // seek to 2
        "0003", "0000", "4C4C",  // read "LLO"
        "0001", "0000",  // seek -4 from the current position
        "0005", "0000",  // origin 7 is the end
        "0000", "0000", "0000", "0000",  // close twice
        "0006", "0001",  // read from a closed handle
        "0002", "0001",  // open a missing file
        "0006", "0000",  // open c:\old.dat: handle 6, never 5 again
        "0004", "0000", "3332",  // read "0123"
        "0000", "0000",  // FindFirst *.DAT
        "0000", "0000",  // FindNext
        "0012", "0001",  // no more files
        "8000", "0000",  // the whole arena
        "0008", "0001", "0000",  // nothing left
        "1234", "0000",  // vector 60h set and read back
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(read_file(game / "NEW.DAT"), "HELLO");
    EXPECT_EQ(read_file(game / "OLD.DAT"), "0123456789");
    EXPECT_EQ(r.lines_starting("[DOS] Program terminated with code 0").size(), 1u);
}

TEST(GuestProgram, DivideErrorReachesTheProgramsHandlerWithTheNextInstruction) {
    const GameFolder game(guest_program("divide_error"));
    const RunResult r = game.run(5);
    ASSERT_EQ(r.status, 0) << r.output;
    // Return addresses after_first and after_second, AX unchanged, two errors counted.
    EXPECT_EQ(r.guest_lines(), (std::vector<std::string>{"0014", "1234", "002C", "0002"}));
}

TEST(GuestProgram, RepeatedStringInstructionsOverSegmentEdges) {
    const GameFolder game(guest_program("rep_edges"));
    const RunResult r = game.run(5);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.guest_lines(), (std::vector<std::string>{"0F0E", "0008", "0706", "BEEF", "FFFC"}));
}

TEST(GuestProgram, ExecutablesThatCannotBoot) {
    struct Case {
        const char* what;
        const char* contents;  // nullptr: no QRXSYS.EXE at all
        const char* message;
    };
    const Case cases[] = {
        {"missing", nullptr, "[DOS] Failed to open "},
        {"truncated", "MZ\x01\x02", "[DOS] Invalid MZ executable: "},
        {"not MZ", "#!/bin/sh\necho this is not a DOS program\n", "[DOS] Invalid MZ executable: "},
    };
    for (const Case& c : cases) {
        const TempFolder game;
        if (c.contents)
            write_file(game / "QRXSYS.EXE", c.contents);
        const RunResult r = run_quorvex({"--data-dir", game.path().string(), "--headless-test", "5"});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.lines_starting(c.message).size(), 1u) << c.what << "\n" << r.output;
        EXPECT_EQ(r.lines_starting("[Main] Failed to boot QRXSYS.EXE from '" + game.path().string() + "'").size(), 1u)
            << c.what << "\n" << r.output;
        EXPECT_TRUE(r.lines_starting("[Headless]").empty()) << c.what;
    }
}

TEST(GuestProgram, FloodOfFileRequestsKeepsRunningAndLosesNoData) {
    const GameFolder game(guest_program("flood"));
    std::string big(100000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 251);
    write_file(game / "BIG.DAT", big);
    const RunResult r = game.run(200);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.guest_lines(), (std::vector<std::string>{"0000", "0001", "FFFF", "86A1", "0000", "0010", "0004"}));
    EXPECT_EQ(r.lines_starting("[DOS] Program terminated with code 0").size(), 1u);
    const std::string after = read_file(game / "BIG.DAT");
    ASSERT_EQ(after.size(), 0x100000u + 4);
    EXPECT_TRUE(after.compare(0, big.size(), big) == 0);
    EXPECT_EQ(after.substr(0x100000), "TAIL");
}
