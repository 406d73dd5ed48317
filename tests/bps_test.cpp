// The BPS applier against hand-built patches that probe each check and hostile number, and against
// real patches from an independent encoder (tests/data/bps, made by make_fixtures.js there).

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "bps_writer.h"
#include "file_bytes.h"
#include "launcher/bps.h"
#include "launcher/crc32.h"

namespace {

constexpr u64 all_ones = std::numeric_limits<u64>::max();
// The negation of this value still fits in an i64, unlike that of the smallest i64, so both signs
// can be given to the writer.
constexpr i64 furthest = std::numeric_limits<i64>::max();

// Works on its own copy and toggles only the lowest bit of one byte, so the length stays the same.
// The position must be below the string's size.
std::string flipped(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 1);
    return bytes;
}

// A patch body as given ("BPS1" included) with the checksums of this source and target, and its own.
std::string sealed(const std::string& body, const std::string& source, const std::string& target) {
    // The last checksum covers the body and the other two, so it can only be computed once they
    // are appended. The body is not checked in any way, which lets the rows below use malformed
    // headers and numbers.
    const std::string patch = body + BpsWriter::le32(crc32(source)) + BpsWriter::le32(crc32(target));
    return patch + BpsWriter::le32(crc32(patch));
}

// The patch with its own checksum made right again after an edit.
std::string resealed(std::string patch) {
    // Cuts off the old checksum, so the patch must hold at least four bytes; with fewer the
    // subtraction would wrap.
    patch.resize(patch.size() - 4);
    return patch + BpsWriter::le32(crc32(patch));
}

// A number that goes on for more than 64 bits before it ends.
const std::string beyond_64_bits = std::string(12, '\0') + '\x80';
// 2^64 + 19: 19, the length of the fox source below, if the sums wrapped around.
const std::string nineteen_wrapped = "\x13\x7F\x7E\x7E\x7E\x7E\x7E\x7E\x7E\x80";

// A source of `size` bytes whose CRC-32 begins, low byte first, with `start`: lets the checksums at
// the end of a patch double as its header or as its last distance.
std::string source_whose_checksum_starts(const std::string& start, std::size_t size) {
    // Tries 0, 1, 2 and so on, in decimal and padded with dots, until the checksum fits. One
    // wanted byte takes about 256 tries on average and two about 65,536. The loop has no limit, so
    // the wanted start must stay short and the size must leave room for the digits.
    for (u32 n = 0;; ++n) {
        std::string source = std::to_string(n);
        source.resize(size, '.');
        if (BpsWriter::le32(crc32(source)).compare(0, start.size(), start) == 0)
            return source;
    }
}

// The single zero byte is built by length, because a literal would end at that byte and give an
// empty string. It must not have the checksum 0 that empty input has.
TEST(Crc32, KnownValues) {
    const struct {
        std::string bytes;
        u32 crc;
    } cases[] = {
        {"", 0},
        {"123456789", 0xCBF43926},
        {"a", 0xE8B7BE43},
        {"abc", 0x352441C2},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
        {std::string(1, '\0'), 0xD202EF8D},
        {"\xFF\xFF\xFF\xFF", 0xFFFFFFFF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crc32(c.bytes), c.crc) << '"' << c.bytes << '"';
}

// One call of apply_bps with its exact outcome. An empty target differs from none: it means the
// patch applies and produces nothing.
struct Case {
    const char* what;
    std::string source;
    std::string patch;
    std::optional<std::string> target;  // none: the patch must be refused
};

std::vector<Case> cases() {
    const std::string fox = "The quick brown fox";
    const u64 size = fox.size();
    // This is 23 bytes: four of magic, one each for source size, target size, metadata size and
    // action, three literals and twelve of checksums. Byte 4 is therefore the source size, and its
    // last byte belongs to the patch checksum.
    const std::string abc_for_fox = BpsWriter(size, 3).target_read("abc").finish(fox, "abc");
    // A byte with its top bit set ends a number, so 88h 80h reads as 8 and then 0: this source's
    // own size and a target size of 0. The sixteen-byte patch has nothing between magic and
    // checksums, so its header can only be read from checksum bytes.
    const std::string fits_in_checksums = source_whose_checksum_starts("\x88\x80", 8);
    const std::string sixteen_bytes = sealed("BPS1", fits_in_checksums, "");
    // 80h reads as distance 0. In the row that uses it the body ends after an action for a
    // three-byte source copy, so the distance comes from the first checksum byte and the copy
    // yields the first three source bytes.
    const std::string distance_zero_in_checksum = source_whose_checksum_starts("\x80", 8);
    const std::string megabyte(1 << 20, 'z');
    // Where a patch reads outside what it may, the target checksums below are of what an unchecked
    // read would most likely produce, so only the check itself can refuse it.
    const std::string zero(1, '\0');
    using W = BpsWriter;
    // An action number is (length - 1) << 2 | kind, with 0 for source read, 1 for literals, 2 for
    // source copy and 3 for target copy. A source read starts at the current output length, while
    // a copy first moves its own position by a signed distance. In the row that moves both ways,
    // +4 copies bytes 4 to 8, "quick", and ends at 9; -9 goes back to 0 for "The " and ends at 4;
    // +6 reaches 10 for "bro".
    return {
        {"fifteen bytes", "", sealed("BPS1", "", "").substr(0, 15), std::nullopt},
        {"sixteen bytes whose checksums double as the header", fits_in_checksums, sixteen_bytes, ""},
        {"sixteen bytes, patch checksum wrong", fits_in_checksums, flipped(sixteen_bytes, 15), std::nullopt},
        {"magic BPS2 under a matching checksum", fox, resealed(flipped(abc_for_fox, 3)), std::nullopt},
        {"patch checksum wrong", fox, flipped(abc_for_fox, abc_for_fox.size() - 1), std::nullopt},
        {"a header byte changed under the patch checksum", fox, flipped(abc_for_fox, 4), std::nullopt},
        {"source checksum wrong, header garbage", "other", sealed("BPS1" + std::string(9, '\xFF'), fox, ""),
         std::nullopt},
        {"another source of the same size", "The quick brown cat", abc_for_fox, std::nullopt},
        {"header source size one more", fox, W(size + 1, 3).target_read("abc").finish(fox, "abc"), std::nullopt},
        {"header source size one less", fox, W(size - 1, 3).target_read("abc").finish(fox, "abc"), std::nullopt},
        {"literals", fox, abc_for_fox, "abc"},
        {"metadata skipped", fox, W(size, 3, "title").target_read("abc").finish(fox, "abc"), "abc"},
        {"no actions, target size 0", fox, W(size, 0).finish(fox, ""), ""},
        {"no actions, target checksum not 0", fox, W(size, 0).finish(crc32(fox), 1), std::nullopt},
        {"no actions, target size 1", fox, W(size, 1).finish(fox, ""), std::nullopt},
        {"one byte more than the target size", fox, W(size, 2).target_read("abc").finish(fox, "abc"), std::nullopt},
        {"one byte fewer than the target size", fox, W(size, 4).target_read("abc").finish(fox, "abc"), std::nullopt},
        {"target checksum wrong", fox, W(size, 3).target_read("abc").finish(fox, "abd"), std::nullopt},
        {"literal running into the checksums", fox,
         W(size, 5).raw(W::number(4 << 2 | 1) + "abc").finish(fox, "abc" + W::le32(crc32(fox)).substr(0, 2)),
         std::nullopt},
        {"source read of the whole source", fox, W(size, size).source_read(size).finish(fox, fox), fox},
        {"source read past the source", fox, W(size, size + 1).source_read(size + 1).finish(fox, fox + "?"),
         std::nullopt},
        {"source read starts at the output length", fox, W(size, 7).target_read("THE").source_read(4).finish(fox, "THE qui"),
         "THE qui"},
        {"source read after literals up to the source end", fox,
         W(size, 19).target_read("ab").source_read(17).finish(fox, "ab" + fox.substr(2)), "ab" + fox.substr(2)},
        {"source read after literals past the source end", fox,
         W(size, 20).target_read("ab").source_read(18).finish(fox, "ab" + fox.substr(2) + "?"), std::nullopt},
        {"source read with the output already past the source end", fox,
         W(size, 21).target_read(std::string(20, 'x')).source_read(1).finish(fox, std::string(20, 'x') + "?"),
         std::nullopt},
        {"source copies move both ways from where the last ended", fox,
         W(size, 12).source_copy(4, 5).source_copy(-9, 4).source_copy(6, 3).finish(fox, "quickThe bro"),
         "quickThe bro"},
        {"source copy before the start", fox, W(size, 1).source_copy(-1, 1).finish(fox, "?"), std::nullopt},
        {"source copy up to the last byte", fox, W(size, 3).source_copy(16, 3).finish(fox, "fox"), "fox"},
        {"source copy one past the last byte", fox, W(size, 3).source_copy(17, 3).finish(fox, "ox?"), std::nullopt},
        {"source copy from past the source end", fox, W(size, 1).source_copy(20, 1).finish(fox, "?"), std::nullopt},
        {"target copy repeats one byte", fox, W(size, 6).target_read("x").target_copy(0, 5).finish(fox, "xxxxxx"),
         "xxxxxx"},
        {"target copy repeats a pair", fox, W(size, 7).target_read("ab").target_copy(0, 5).finish(fox, "abababa"),
         "abababa"},
        {"target copies move from where the last ended", fox,
         W(size, 7).target_read("abcd").target_copy(1, 2).target_copy(-3, 1).finish(fox, "abcdbca"), "abcdbca"},
        {"target copy first", fox, W(size, 1).target_copy(0, 1).finish(fox, zero), std::nullopt},
        {"target copy before the start", fox, W(size, 4).target_read("abc").target_copy(-1, 1).finish(fox, "abc?"),
         std::nullopt},
        {"target copy at the output end", fox, W(size, 4).target_read("abc").target_copy(3, 1).finish(fox, "abc" + zero),
         std::nullopt},
        {"a megabyte from a few bytes of patch", fox,
         W(size, megabyte.size()).target_read("z").target_copy(0, megabyte.size() - 1).finish(fox, megabyte), megabyte},
        {"the last distance read from the checksums", distance_zero_in_checksum,
         W(8, 3).raw(W::number(2 << 2 | 2)).finish(distance_zero_in_checksum, distance_zero_in_checksum.substr(0, 3)),
         distance_zero_in_checksum.substr(0, 3)},
        {"target size running into the checksums", fox, sealed("BPS1" + W::number(size) + '\0', fox, ""), std::nullopt},
        {"source size 2^64 - 1", fox, W(all_ones, 0).finish(fox, ""), std::nullopt},
        {"source size past 64 bits", fox, sealed("BPS1" + beyond_64_bits + W::number(0) + W::number(0), fox, ""),
         std::nullopt},
        {"source size 2^64 + the source size", fox,
         sealed("BPS1" + nineteen_wrapped + W::number(3) + W::number(0) + W::number(2 << 2 | 1) + "abc", fox, "abc"),
         std::nullopt},
        {"target size 2^64 - 1, one byte made", fox, W(size, all_ones).target_read("a").finish(fox, "a"), std::nullopt},
        {"target size and copy of 2^40 bytes", fox,
         W(size, u64{1} << 40).target_read("a").target_copy(0, (u64{1} << 40) - 1).finish(fox, "a"), std::nullopt},
        {"metadata size 2^64 - 1 skips every action", fox,
         sealed("BPS1" + W::number(size) + W::number(0) + W::number(all_ones) + W::number(0 << 2 | 1) + "a", fox, ""),
         ""},
        {"metadata size past 64 bits skips every action", fox,
         sealed("BPS1" + W::number(size) + W::number(0) + beyond_64_bits + W::number(0 << 2 | 1) + "a", fox, ""), ""},
        {"action number 2^64 - 1", fox, W(size, all_ones).target_read("a").raw(W::number(all_ones)).finish(fox, "a"),
         std::nullopt},
        {"action number past 64 bits", fox, W(size, all_ones).target_read("a").raw(beyond_64_bits).finish(fox, "a"),
         std::nullopt},
        {"source distance past the largest position", fox,
         W(size, 2).source_copy(1, 1).source_copy(furthest, 1).finish(fox, "h?"), std::nullopt},
        {"source distance -(2^63 - 1)", fox, W(size, 1).source_copy(-furthest, 1).finish(fox, "?"), std::nullopt},
        {"target distance 2^63 - 1", fox, W(size, 2).target_read("a").target_copy(furthest, 1).finish(fox, "a?"),
         std::nullopt},
        {"distance past 64 bits", fox, W(size, 1).raw(W::number(0 << 2 | 2) + beyond_64_bits).finish(fox, "T"),
         std::nullopt},
    };
}

// Every case starts from an output holding something: a refused patch must leave it empty.
TEST(BpsApply, HandBuiltPatches) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        std::string output = "left from before";
        // The result and the output need separate checks, because an empty output is right both
        // for a refusal and for a patch whose target is empty. The kind of refusal is not compared
        // here.
        EXPECT_EQ(apply_bps(c.source, c.patch, output) == BpsResult::applied, c.target.has_value());
        EXPECT_EQ(output, c.target.value_or(""));
    }
}

TEST(BpsApply, TargetLimit) {
    const std::string source = "s";
    const std::string target(1 << 20, 'z');
    // A few bytes of patch grow to 1,048,576: one literal z, then a target copy from position 0
    // that keeps reading bytes it has just written. The size of a patch thus says nothing about
    // the size of its output.
    const std::string patch =
        BpsWriter(1, target.size()).target_read("z").target_copy(0, target.size() - 1).finish(source, target);
    // The limit is inclusive: 1,048,576 passes and 1,048,575 is refused. A limit of 0 does not
    // mean unlimited.
    const struct {
        u64 limit;
        bool applies;
    } cases[] = {{target.size(), true}, {target.size() - 1, false}, {0, false}};
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(apply_bps(source, patch, output, c.limit) == BpsResult::applied, c.applies) << "limit " << c.limit;
        EXPECT_EQ(output.size(), c.applies ? target.size() : 0);
    }
}

// Patches from an independent encoder: each turns its source into its target and nothing else into
// anything, and no single flipped bit of a patch gets past its checksum. A patch that is damaged
// (a flipped bit, cut short, empty) says so whatever the source; only an intact patch blames it.
TEST(BpsRealPatches, ApplyOnlyToTheirSource) {
    const std::filesystem::path folder = std::filesystem::path(QUORVEX_TEST_DATA) / "bps";
    for (const char* name : {"edited", "moved", "repeated"}) {
        SCOPED_TRACE(name);
        const std::string source = file_bytes(folder / (std::string(name) + ".source"));
        const std::string target = file_bytes(folder / (std::string(name) + ".target"));
        const std::string patch = file_bytes(folder / (std::string(name) + ".bps"));
        std::string output;
        EXPECT_EQ(apply_bps(source, patch, output), BpsResult::applied);
        EXPECT_EQ(output, target);
        // The output string still holds the target when this call starts, so the check after it
        // shows that the refusal cleared it. Using the target as the source is what happens when a
        // patch is applied twice.
        EXPECT_EQ(apply_bps(target, patch, output), BpsResult::other_source);
        EXPECT_EQ(output, "");
        // This source has the right length, so the size in the header matches and only the
        // checksum can tell it apart.
        EXPECT_EQ(apply_bps(flipped(source, source.size() / 2), patch, output), BpsResult::other_source);
        EXPECT_EQ(output, "");
        // The source is wrong here as well, so both complaints are possible and damaged has to
        // win: the patch's own checksum must be judged before the source's. A CRC-32 detects every
        // single-bit error, so the loop can expect this at each position.
        for (std::size_t at = 0; at < patch.size(); ++at)
            EXPECT_EQ(apply_bps(target, flipped(patch, at), output), BpsResult::damaged) << "bit 0 of byte " << at;
        // Now the source is the right one, so only the cut can cause the refusal. The lengths 0
        // and 3 are too short to hold even one checksum, and the last one lacks a single byte.
        for (const std::size_t kept : {std::size_t{0}, std::size_t{3}, patch.size() / 2, patch.size() - 1})
            EXPECT_EQ(apply_bps(source, patch.substr(0, kept), output), BpsResult::damaged) << kept << " bytes kept";
    }
}

}  // namespace
