// Reads the 8-bit RGB PNG files the runtime writes as screenshots, for the window tests.
//
//   png_probe FILE size                      prints "W H"
//   png_probe FILE count X Y W H RRGGBB      prints how many pixels of that rectangle have the colour
//   png_probe FILE same OTHER [K]            prints "same" when OTHER is FILE with each pixel K by K
//                                            (1 unless given), else "different"
//   png_probe FILE rows                      prints each row's sum of red, green and blue, a line a row
//   png_probe FILE mixed_rows T              prints how many rows hold a pixel differing from the row's
//                                            first by more than T in a channel: a seam across a row
//
// Every filter type is undone, so a file from any writer reads back.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel
};

// PNG numbers have the high byte first: 00 00 02 80 reads as 640. Each char goes through uint8_t
// so that a byte from 80h up does not turn negative and spill ones into the higher bytes. The
// caller makes sure that four bytes are there.
std::uint32_t be32(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at]) << 24 | static_cast<std::uint8_t>(s[at + 1]) << 16 |
                                      static_cast<std::uint8_t>(s[at + 2]) << 8 | static_cast<std::uint8_t>(s[at + 3]));
}

// Status 2 means that no answer was printed. A "different" picture still ends with status 0, so a
// caller has to read the printed word.
[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "png_probe: %s\n", why);
    std::exit(2);
}

// On a tie the order is a, b, c, as the PNG standard has it, or the bytes would not match what the
// writer predicted. With a=12, b=6, c=10, p is 8 and the distances are 4, 2, 2, so b wins over c
// and 6 comes back.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

Image read_png(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (file.size() < 8 || file.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
        fail("not a PNG file");
    Image image;
    std::string compressed;
    // Twelve bytes frame each chunk's data: length, type and checksum, four each. The checksum is
    // stepped over.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = be32(file, at);
        const std::string type = file.substr(at + 4, 4);
        if (at + 12 + length > file.size())
            fail("a chunk runs past the end");
        if (type == "IHDR") {
            image.width = static_cast<int>(be32(file, at + 8));
            image.height = static_cast<int>(be32(file, at + 12));
            if (file[at + 16] != 8 || file[at + 17] != 2)
                fail("not 8-bit RGB");
        } else if (type == "IDAT") {
            // All IDAT chunks together make one zlib stream that may be cut at any byte, so they
            // are joined before inflating.
            compressed += file.substr(at + 8, length);
        }
        at += 12 + length;
    }
    const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
    // Every row has its filter byte in front: 640 pixels make 1921 bytes.
    std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(image.height));
    // Goes in as the room in raw and comes back as the bytes written, so a stream that ends early
    // is caught too.
    uLongf raw_size = raw.size();
    if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(compressed.data()), compressed.size()) != Z_OK ||
        raw_size != raw.size())
        fail("the picture data does not inflate to its size");
    image.rgb.resize(stride * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* line = &raw[y * (stride + 1) + 1];
        std::uint8_t* out = &image.rgb[y * stride];
        const std::uint8_t* up = y > 0 ? out - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // Left, above and upper left, for the same colour component, hence 3 bytes back. They
            // come from finished output, not from raw, and count as 0 outside the picture.
            const int a = i >= 3 ? out[i - 3] : 0, b = up ? up[i] : 0, c = up && i >= 3 ? up[i - 3] : 0;
            const int predictor = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : paeth(a, b, c);
            if (filter > 4)
                fail("an unknown filter");
            // The sum wraps at 256, as filtering did: 250 + 10 gives 4.
            out[i] = static_cast<std::uint8_t>(line[i] + predictor);
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        fail("usage: png_probe FILE size | count X Y W H RRGGBB | same OTHER [K] | rows | mixed_rows T");
    const Image image = read_png(argv[1]);
    const std::string command = argv[2];
    if (command == "size") {
        std::printf("%d %d\n", image.width, image.height);
    } else if (command == "count" && argc == 8) {
        const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), w = std::atoi(argv[5]), h = std::atoi(argv[6]);
        const unsigned long colour = std::strtoul(argv[7], nullptr, 16);
        long count = 0;
        for (int y = std::max(y0, 0); y < std::min(y0 + h, image.height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x0 + w, image.width); ++x) {
                const std::uint8_t* p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
                count += (static_cast<unsigned long>(p[0]) << 16 | p[1] << 8 | p[2]) == colour;
            }
        std::printf("%ld\n", count);
    } else if (command == "rows") {
        for (int y = 0; y < image.height; ++y) {
            long sum = 0;
            for (std::size_t i = 0; i < static_cast<std::size_t>(image.width) * 3; ++i)
                sum += image.rgb[static_cast<std::size_t>(y) * image.width * 3 + i];
            std::printf("%ld\n", sum);
        }
    } else if (command == "mixed_rows" && argc == 4) {
        const int tolerance = std::atoi(argv[3]);
        long mixed = 0;
        for (int y = 0; y < image.height; ++y) {
            const std::uint8_t* row = &image.rgb[static_cast<std::size_t>(y) * image.width * 3];
            bool differs = false;
            for (int i = 3; !differs && i < image.width * 3; ++i)
                differs = std::abs(row[i] - row[i % 3]) > tolerance;
            mixed += differs;
        }
        std::printf("%ld\n", mixed);
    } else if (command == "same" && (argc == 4 || argc == 5)) {
        const Image other = read_png(argv[3]);
        const int k = argc == 5 ? std::atoi(argv[4]) : 1;
        bool same = k >= 1 && other.width == image.width * k && other.height == image.height * k;
        for (int y = 0; same && y < other.height; ++y)
            for (int x = 0; same && x < other.width; ++x)
                same = std::memcmp(&other.rgb[(static_cast<std::size_t>(y) * other.width + x) * 3],
                                   &image.rgb[(static_cast<std::size_t>(y / k) * image.width + x / k) * 3], 3) == 0;
        std::printf("%s\n", same ? "same" : "different");
    } else {
        fail("unknown command");
    }
    return 0;
}
