// The PNG writer read back with zlib: the file's chunks and checksums, and rows that inflate and
// unfilter to exactly the pixels given.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/png_image.h"

namespace {

// Generates pictures, encodes them with png_file and decodes the result independently of the
// writer. The data goes through read_chunks, which splits the file and checks each CRC, then
// inflate_rows, which lets zlib unpack the joined IDAT data, then unfilter, which rebuilds the
// pixels for comparison. These helpers return void and fill an output parameter because gtest's
// ASSERT macros need a void function; callers wrap them in ASSERT_NO_FATAL_FAILURE, since a fatal
// failure otherwise leaves only the helper. Further tests bound the file size and check which
// dimensions are refused.
struct Picture {
    std::string what;
    int width = 0;
    int height = 0;
    std::vector<u32> pixels;
};

// The same bytes on every run and host.
class Lcg {
public:
    explicit Lcg(u32 seed) : state(seed) {}
    u8 next_byte() {
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of a generator with a power-of-two modulus
        // repeat after short periods.
        return static_cast<u8>(state >> 24);
    }
    u32 next_pixel() { return 0xFF000000u | u32{next_byte()} << 16 | u32{next_byte()} << 8 | next_byte(); }

private:
    u32 state = 0;
};

Picture filled(std::string what, int width, int height, u32 colour) {
    return {std::move(what), width, height, std::vector<u32>(static_cast<std::size_t>(width * height), colour)};
}

// A game screen's kind of picture: bands of flat colour, a panel with a border, a column of
// stripes, and, if asked, a block of noise.
Picture scene(std::string what, bool with_noise) {
    Picture p = filled(std::move(what), 640, 400, 0);
    Lcg noise(12345);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // Eight bands of 50 rows. Even the last, with 7 steps added, is FF489078h, so no
            // colour channel carries into the next.
            u32 colour = 0xFF102040u + static_cast<u32>(y / 50) * 0x00081008u;
            if (x >= 100 && x < 400 && y >= 250 && y < 370)
                colour = (x == 100 || x == 399 || y == 250 || y == 369) ? 0xFFD8B060u : 0xFF5A0F0Cu;
            if (x >= 560 && x < 600)
                colour = (x / 4) % 2 ? 0xFFF0E6D8u : 0xFF200A06u;
            // The noise is 100 by 80 pixels, 24000 bytes that hardly compress, so the size test
            // asks for the scene without it.
            if (with_noise && x >= 420 && x < 520 && y >= 40 && y < 120)
                colour = noise.next_pixel();
            p.pixels[static_cast<std::size_t>(y * p.width + x)] = colour;
        }
    }
    return p;
}

// One row of noise whose bytes (as the file holds them) repeat every `period` bytes, three times over.
Picture repeating_bytes(std::string what, int period) {
    // Three bytes a pixel make a row of `period` pixels exactly 3 * period bytes long. In a single
    // row the filters None and Up give the same bytes, as the row above counts as zero, so the
    // repeats reach the compressor intact.
    Picture p = filled(std::move(what), period, 1, 0);
    Lcg noise(777);
    std::vector<u8> once(static_cast<std::size_t>(period));
    for (u8& b : once)
        b = noise.next_byte();
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        // Byte k of pixel i is byte 3 * i + k of the row, taken modulo the period. With period
        // 32768, pixel 10923 starts at byte 32769 and so at once[1]: the repeats need not line up
        // with pixels.
        const auto at = [&](std::size_t k) { return u32{once[(3 * i + k) % once.size()]}; };
        p.pixels[i] = 0xFF000000u | at(0) << 16 | at(1) << 8 | at(2);
    }
    return p;
}

// Deflate can refer back at most 32768 bytes, so of the last two pictures the first repeats just
// within reach and the second just out of it.
std::vector<Picture> pictures() {
    return {
        {"one pixel", 1, 1, {0x80123456u}},
        {"odd width, alpha ignored", 3, 2,
         {0xFF000000u, 0x00FFFFFFu, 0x12345678u, 0xFFFF0000u, 0x7F00FF00u, 0x010000FFu}},
        scene("flat areas and noise", true),
        filled("one colour, 257 wide", 257, 40, 0xFF3366CCu),
        repeating_bytes("repeats exactly a window back", 32768),
        repeating_bytes("repeats one byte beyond the window", 32769),
    };
}

u32 be32(std::string_view bytes) {
    u32 value = 0;
    // The cast to u8 matters where char is signed: a byte of 80h or more would otherwise be
    // sign-extended and overwrite the bytes already gathered.
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<u8>(bytes[i]);
    return value;
}

u32 zlib_crc(std::string_view bytes) {
    return static_cast<u32>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

struct Chunk {
    std::string type;
    std::string data;
};

// The chunks after the signature, each one's length and CRC checked on the way.
void read_chunks(const std::string& file, std::vector<Chunk>& chunks) {
    ASSERT_GE(file.size(), 8u);
    ASSERT_EQ(file.substr(0, 8), "\x89PNG\r\n\x1A\n");
    for (std::size_t at = 8; at < file.size();) {
        // A chunk has 12 bytes besides its data: length, type and CRC, four each. This check comes
        // first so that the length can be read at all.
        ASSERT_LE(at + 12, file.size()) << "a chunk cut short at " << at;
        const std::string_view rest = std::string_view(file).substr(at);
        const std::size_t length = be32(rest);
        ASSERT_LE(12 + length, rest.size()) << "a chunk longer than the file at " << at;
        const std::string_view type_and_data = rest.substr(4, 4 + length);
        // The CRC covers the type and the data but not the length field.
        EXPECT_EQ(be32(rest.substr(8 + length)), zlib_crc(type_and_data)) << "CRC of the chunk at " << at;
        chunks.push_back({std::string(type_and_data.substr(0, 4)), std::string(type_and_data.substr(4))});
        // An IHDR with 13 bytes of data at offset 8 puts the next chunk at 8 + 25 = 33.
        at += 12 + length;
    }
}

// The rows inflated: exactly `expected_size` bytes from exactly the bytes given, Adler-32 checked.
void inflate_rows(const std::string& stream, std::size_t expected_size, std::string& rows) {
    // The spare byte exposes a stream that is too long: one extra byte changes rows_size, and more
    // than that makes zlib report an error.
    rows.assign(expected_size + 1, '\0');
    uLongf rows_size = static_cast<uLongf>(rows.size());
    uLong stream_size = static_cast<uLong>(stream.size());
    ASSERT_EQ(uncompress2(reinterpret_cast<Bytef*>(rows.data()), &rows_size,
                          reinterpret_cast<const Bytef*>(stream.data()), &stream_size),
              Z_OK);
    // uncompress2 sets stream_size to the number of bytes it consumed, so leftover input shows as
    // a difference.
    EXPECT_EQ(stream_size, stream.size()) << "bytes after the end of the stream";
    ASSERT_EQ(rows_size, expected_size);
    rows.resize(expected_size);
}

// A row in the file: its filter byte, then three bytes a pixel.
std::size_t stored_row_bytes(int width) { return 1 + 3 * static_cast<std::size_t>(width); }

// The pixels the rows hold, opaque; this writer uses no filter but None and Up.
void unfilter(const std::string& rows, int width, int height, std::vector<u32>& pixels) {
    const std::size_t row_bytes = stored_row_bytes(width) - 1;
    // PNG takes the row above the first one as zeros, so Up is valid on row 0 too.
    std::vector<u8> above(row_bytes, 0);
    std::vector<u8> row(row_bytes);
    for (int y = 0; y < height; ++y) {
        const std::string_view line =
            std::string_view(rows).substr(static_cast<std::size_t>(y) * (1 + row_bytes), 1 + row_bytes);
        const int filter = line[0];
        ASSERT_TRUE(filter == 0 || filter == 2) << "filter " << filter << " on row " << y;
        // Up adds the byte above modulo 256: a stored F0h over 20h gives 110h, kept as 10h.
        for (std::size_t i = 0; i < row_bytes; ++i)
            row[i] = static_cast<u8>(static_cast<u8>(line[1 + i]) + (filter == 2 ? above[i] : 0));
        for (std::size_t i = 0; i < row_bytes; i += 3)
            pixels.push_back(0xFF000000u | u32{row[i]} << 16 | u32{row[i + 1]} << 8 | row[i + 2]);
        // The finished row becomes the one above; the other buffer is overwritten in full on the
        // next pass.
        std::swap(row, above);
    }
}

TEST(PngFile, ChunksAndHeader) {
    for (const Picture& p : pictures()) {
        SCOPED_TRACE(p.what);
        std::vector<Chunk> chunks;
        ASSERT_NO_FATAL_FAILURE(read_chunks(png_file(p.pixels, p.width, p.height), chunks));
        ASSERT_GE(chunks.size(), 3u);

        EXPECT_EQ(chunks.front().type, "IHDR");
        const std::string& header = chunks.front().data;
        ASSERT_EQ(header.size(), 13u);
        EXPECT_EQ(be32(header), static_cast<u32>(p.width));
        EXPECT_EQ(be32(header.substr(4)), static_cast<u32>(p.height));
        // The explicit length of 5 is needed because the text holds zero bytes, where a plain C
        // string would end.
        EXPECT_EQ(header.substr(8), std::string("\x08\x02\x00\x00\x00", 5)) << "8-bit RGB, deflate, not interlaced";

        for (std::size_t i = 1; i + 1 < chunks.size(); ++i)
            EXPECT_EQ(chunks[i].type, "IDAT") << "chunk " << i;
        EXPECT_EQ(chunks.back().type, "IEND");
        EXPECT_EQ(chunks.back().data, "");
    }
}

TEST(PngFile, RowsInflateAndUnfilterToThePixels) {
    for (const Picture& p : pictures()) {
        SCOPED_TRACE(p.what);
        std::vector<Chunk> chunks;
        ASSERT_NO_FATAL_FAILURE(read_chunks(png_file(p.pixels, p.width, p.height), chunks));
        std::string stream;
        for (const Chunk& c : chunks) {
            // The IDAT chunks are pieces of one zlib stream, so they must be joined in file order
            // before inflating.
            if (c.type == "IDAT")
                stream += c.data;
        }
        std::string rows;
        ASSERT_NO_FATAL_FAILURE(inflate_rows(stream, static_cast<std::size_t>(p.height) * stored_row_bytes(p.width), rows));
        std::vector<u32> pixels;
        ASSERT_NO_FATAL_FAILURE(unfilter(rows, p.width, p.height, pixels));
        ASSERT_EQ(pixels.size(), p.pixels.size());
        const auto width = static_cast<std::size_t>(p.width);
        // Alpha is not stored, so the expected pixel is made opaque: 80123456h comes back as
        // FF123456h.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            ASSERT_EQ(pixels[i], p.pixels[i] | 0xFF000000u) << "pixel " << i % width << "," << i / width;
    }
}

// Repeats come out as matches: flat colour at any length, and noise seen once within the window.
TEST(PngFile, RepeatsCompressSmall) {
    // Each limit is far below the raw row data: 768400 bytes for the scene, 30880 for the single
    // colour and 98305 for the noise. The noise needs about 32768 bytes once, so staying under
    // 40000 means both repeats were found.
    const struct {
        Picture picture;
        std::size_t most_bytes;
    } cases[] = {
        {scene("flat areas", false), 20000},
        {filled("one colour, 257 wide", 257, 40, 0xFF3366CCu), 600},
        {repeating_bytes("noise repeated exactly a window back", 32768), 40000},
    };
    for (const auto& c : cases) {
        const Picture& p = c.picture;
        const std::size_t size = png_file(p.pixels, p.width, p.height).size();
        // png_file returns nothing for a refused picture, which would otherwise pass the upper
        // limit.
        EXPECT_GT(size, 0u) << p.what;
        EXPECT_LT(size, c.most_bytes) << p.what;
    }
}

// Multiplying the sides is not enough to judge a size: -1 by -1 gives 1, which matches the one
// pixel supplied, yet must be refused. Surplus pixels are accepted, as with 2 by 2 out of six.
TEST(PngFile, RefusesSizesThePixelsDoNotFill) {
    const std::vector<u32> six(6, 0xFF000000u);
    const struct {
        const char* what;
        std::size_t pixels;
        int width;
        int height;
        bool written;
    } cases[] = {
        {"no width", 0, 0, 1, false},
        {"no height", 0, 1, 0, false},
        {"negative width", 1, -1, -1, false},
        {"one pixel short", 5, 3, 2, false},
        {"exactly filled", 6, 3, 2, true},
        {"more pixels than needed", 6, 2, 2, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(png_file(std::span(six).first(c.pixels), c.width, c.height).empty(), !c.written) << c.what;
}

}  // namespace
