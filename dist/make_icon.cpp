// Draws the program's icon at the sizes desktops ask for: a gold "Q" from the BIOS font on a night
// sky with a falling star, every pixel placed by hand so each size is sharp.
//   make_icon DIR SIZE...   writes DIR/SIZE.png for each size
//   make_icon --ico FILE SIZE...   writes a Windows icon holding those sizes as PNG images

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "dos/bios_font.h"
#include "shell/png_image.h"

namespace {

constexpr u32 sky = 0xFF101838;
constexpr u32 rim = 0xFF3848A0;
constexpr u32 gold = 0xFFF0C040;
constexpr u32 star = 0xFFFFFFA0;

// The glyph of "Q" enlarged to fill the middle of the icon, with a rim and a star in the corner.
std::vector<u32> icon(int size) {
    std::vector<u32> pixels(static_cast<std::size_t>(size) * size, sky);
    const int cell = size / 10;  // 8 cells of glyph, one cell of margin either side
    const int border = std::max(1, size / 32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (x < border || y < border || x >= size - border || y >= size - border)
                pixels[static_cast<std::size_t>(y) * size + x] = rim;
    const int origin = (size - 8 * cell) / 2;
    const u8* glyph = &bios_font_glyphs[('Q' - bios_font_first_char) * 8];
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            if (glyph[row] & (0x80 >> column))
                for (int y = 0; y < cell; ++y)
                    for (int x = 0; x < cell; ++x)
                        pixels[static_cast<std::size_t>(origin + row * cell + y) * size + origin + column * cell + x] = gold;
    const int s = std::max(1, cell / 2);
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x)
            pixels[static_cast<std::size_t>(border + s + y) * size + size - border - 2 * s + x] = star;
    return pixels;
}

std::string png_of(int size) { return png_file(icon(size), size, size); }

void put16(std::string& out, unsigned v) { out += static_cast<char>(v & 0xFF), out += static_cast<char>(v >> 8 & 0xFF); }
void put32(std::string& out, unsigned v) { put16(out, v & 0xFFFF), put16(out, v >> 16); }

bool write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const bool ico = argc > 1 && std::string(argv[1]) == "--ico";
    const int first = ico ? 3 : 2;
    if (argc <= first) {
        std::fprintf(stderr, "usage: make_icon DIR SIZE... | make_icon --ico FILE SIZE...\n");
        return 2;
    }
    std::vector<int> sizes;
    for (int i = first; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 256) {
            std::fprintf(stderr, "make_icon: sizes run from 16 to 256\n");
            return 2;
        }
        sizes.push_back(size);
    }
    if (!ico) {
        for (int size : sizes)
            if (!write(std::string(argv[1]) + "/" + std::to_string(size) + ".png", png_of(size)))
                return 1;
        return 0;
    }
    // An icon directory: a header, one entry per image, then the images, each a whole PNG file.
    std::string head, images;
    put16(head, 0), put16(head, 1), put16(head, static_cast<unsigned>(sizes.size()));
    unsigned offset = 6 + 16 * static_cast<unsigned>(sizes.size());
    for (int size : sizes) {
        const std::string png = png_of(size);
        head += static_cast<char>(size & 0xFF), head += static_cast<char>(size & 0xFF);  // 256 is written 0
        head += '\0', head += '\0';
        put16(head, 1), put16(head, 32);
        put32(head, static_cast<unsigned>(png.size())), put32(head, offset);
        offset += static_cast<unsigned>(png.size());
        images += png;
    }
    return write(argv[2], head + images) ? 0 : 1;
}
