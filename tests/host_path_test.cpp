// Host paths are UTF-8 everywhere and in the platform's own form only at the file system: folders
// named in Latin accents and CJK work for the game folder and its files, and a guest name whose
// bytes are not UTF-8 never throws: it is an ordinary name on Linux and names nothing on Windows.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "dos_fixture.h"
#include "host_case.h"
#include "host_path.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr bool names_are_bytes = false;
#else
constexpr bool names_are_bytes = true;
#endif

const char* const non_ascii_folders[] = {"Zo\xC3\xAB/Spiele", "\xE9\x81\x8A\xE6\x88\xB2/\xE5\xAD\x98\xE6\xAA\x94",
                                         "C\xC3\xA9line \xE3\x81\xB2\xE3\x82\x89"};

std::string read_all(const std::string& utf8_path) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_host_file(utf8_path, "rb"), std::fclose);
    std::string bytes;
    if (!file)
        return "(cannot open)";
    for (int c; (c = std::fgetc(file.get())) != EOF;)
        bytes += static_cast<char>(c);
    return bytes;
}

}  // namespace

TEST(HostPath, NonAsciiFoldersHoldFilesFoundInAnyCase) {
    const TempFolder root;
    const std::string base = utf8_text(root.path()) + "/";
    for (const char* folder : non_ascii_folders) {
        const std::string utf8 = base + folder + "/";
        EXPECT_EQ(utf8_text(host_path(utf8)), utf8);
        ASSERT_TRUE(fs::create_directories(host_path(utf8))) << folder;
        {
            const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_host_file(utf8 + "Data.Dat", "wb"),
                                                                       std::fclose);
            ASSERT_TRUE(file) << folder;
            std::fputs("bytes", file.get());
        }
        EXPECT_EQ(as_host_compares(utf8_text(find_entry(host_path(utf8), "DATA.DAT"))),
                  as_host_compares(utf8 + "Data.Dat"))
            << folder;
        EXPECT_EQ(read_all(utf8 + "Data.Dat"), "bytes") << folder;
        EXPECT_EQ(open_host_file(utf8, "rb"), nullptr) << "a folder opened as a file: " << folder;
    }
}

class GuestNamesOnTheHost : public DosTest {};

// A game folder under an accented and CJK path serves the guest as any other.
TEST_F(GuestNamesOnTheHost, GameFolderUnderNonAsciiFolders) {
    const std::string game = utf8_text(folder) + "/" + non_ascii_folders[1] + "/";
    fs::create_directories(host_path(game));
    machine.data_folder = game;
    put_string(name_offset, "SAVE1.QRX");
    int21(0x3C00, 0, 0, name_offset);
    ASSERT_FALSE(carry());
    const u16 handle = ax();
    put_string(buffer_offset, "kept", false);
    int21(0x4000, handle, 4, buffer_offset);
    int21(0x3E00, handle);
    EXPECT_EQ(read_all(game + "SAVE1.QRX"), "kept");
    put_string(name_offset, "save1.qrx");
    int21(0x3D00, 0, 0, name_offset);
    EXPECT_FALSE(carry());
}

// Bytes of 80h and above from a DOS code page: created as they are where names are bytes; where
// the host converts names, nothing is created or found, and nothing throws.
TEST_F(GuestNamesOnTheHost, NamesThatAreNotUtf8NeverThrow) {
    for (const char* name : {"\x82\xA0.DAT", "\xFF", "A\xC3.DAT", "\xED\xA0\x80.DAT"}) {
        put_string(name_offset, name);
        EXPECT_NO_THROW(int21(0x3C00, 0, 0, name_offset)) << name;
        EXPECT_EQ(carry(), !names_are_bytes) << name;
        if (!carry())
            int21(0x3E00, ax());
        EXPECT_NO_THROW(int21(0x3D00, 0, 0, name_offset)) << name;
        EXPECT_EQ(carry(), !names_are_bytes) << name;
        if (!carry())
            int21(0x3E00, ax());
        EXPECT_NO_THROW(EXPECT_EQ(find_entry(folder, name).empty(), !names_are_bytes)) << name;
    }
}
