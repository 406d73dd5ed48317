// The files behind the game's sound requests: found in the game folder by name, in any case,
// and read whole.

#include <gtest/gtest.h>

#include <filesystem>

#include "audio_fixtures.h"
#include "dos/game_sound.h"
#include "host_case.h"

using namespace audio_fixtures;

namespace {

struct FindCase {
    const char* name;
    std::vector<std::string> files;
    std::string asked;
    // Spelled as the file was written, not as it was asked for: asking FM01.FMU with only fm01.fmu
    // present expects fm01.fmu.
    std::string found;  // empty: nothing

    // GoogleTest finds this by argument-dependent lookup and prints the case's name in failures.
    friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
};

class AudioFindFile : public testing::TestWithParam<FindCase> {};

TEST_P(AudioFindFile, ExactThenAnyCase) {
    const FindCase& c = GetParam();
    AudioHarness h;
    // One byte is enough, since only names are compared here.
    for (const std::string& file : c.files)
        h.write(file, {0});
    const std::string path = find_file(h.data_folder, c.asked);
    if (c.found.empty())
        EXPECT_EQ(path, "");
    else
        EXPECT_EQ(as_host_compares(path), as_host_compares(utf8_text(h.folder / c.found)));
}

// Each case's name becomes part of its test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Audio, AudioFindFile,
    testing::Values(FindCase{"exact", {"FM01.FMU"}, "FM01.FMU", "FM01.FMU"},
                    FindCase{"lower_case_copy", {"fm01.fmu"}, "FM01.FMU", "fm01.fmu"},
                    FindCase{"mixed_case_copy", {"Fm01.fMu"}, "FM01.FMU", "Fm01.fMu"},
                    FindCase{"exact_wins_over_other_case", {"fm01.fmu", "FM01.FMU"}, "FM01.FMU", "FM01.FMU"},
                    FindCase{"different_name", {"FM02.FMU", "fm010.fmu"}, "FM01.FMU", ""},
                    FindCase{"empty_folder", {}, "B_01.VOC", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioFindFile, MissingFolderHasNoFiles) {
    AudioHarness h;
    // Never created, so the lookup must cope with a folder it cannot list; an escaping exception
    // would fail the test.
    h.data_folder = (h.folder / "absent").string() + "/";
    EXPECT_EQ(find_file(h.data_folder, "FM01.FMU"), "");
}

TEST(AudioFindFile, AnythingAtTheExactPathCounts) {
    AudioHarness h;
    std::filesystem::create_directory(h.folder / "FM01.FMU");
    // A lookup that skipped folders would return this song instead.
    h.write("fm01.fmu", fmu_song(0, {0x45, 0x18}));
    EXPECT_EQ(std::filesystem::path(find_file(h.data_folder, "FM01.FMU")), h.folder / "FM01.FMU");
    // Found but not readable as a file: no music, no harm.
    h.play_music(1);
    // Also shows that playback did not fall back to the lower-case song.
    EXPECT_FALSE(h.engine.music_playing);
}

TEST(GameSoundRead, MissingFileOrAFolderIsNotRead) {
    TempFolder folder;
    EXPECT_FALSE(read_sound_file((folder / "B_01.VOC").string(), AudioEngine::largest_clip_file));
    EXPECT_FALSE(read_sound_file(folder.path().string(), AudioEngine::largest_clip_file));  // a folder
}

TEST(GameSoundRead, WholeFileUpToTheLimit) {
    AudioHarness h;
    h.write("B_01.VOC", Bytes(10, 7));
    const std::string path = utf8_text(h.folder / "B_01.VOC");
    EXPECT_EQ(read_sound_file(path, 10), Bytes(10, 7));
    // The limit is inclusive: ten bytes pass at 10, while at 9 the file is refused, not cut short.
    EXPECT_FALSE(read_sound_file(path, 9));
}

}  // namespace
