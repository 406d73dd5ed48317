#include "shell/png_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "launcher/crc32.h"

namespace {

// Keeps every position of the filtered rows (at most 4 bytes a pixel) inside an int.
constexpr u64 max_pixels = u64{1} << 28;

// Deflate's limits: matches of 3 to 258 bytes, found at most 32 KiB back.
constexpr int min_match = 3;
constexpr int max_match = 258;
constexpr int window_size = 1 << 15;
constexpr int hash_bits = 15;
// Candidates tried per position: plenty for repeated rows and tiles, and a bound on the time noise costs.
constexpr int max_chain = 32;

// The deflated rows go in chunks of 64 KiB, as other encoders write them, so no reader needs a huge one.
constexpr std::size_t idat_bytes = 1 << 16;

struct Code {
    u16 bits = 0;
    u8 length = 0;
};

// Huffman codes go out most significant bit first into a stream that fills bytes from the least
// significant bit, so each one is kept reversed.
constexpr Code reversed(u32 code, int length) {
    u32 bits = 0;
    for (int i = 0; i < length; ++i)
        bits |= ((code >> i) & 1u) << (length - 1 - i);
    return {static_cast<u16>(bits), static_cast<u8>(length)};
}

// The fixed literal/length code: 0-143 are 8 bits from 0x30, 144-255 9 bits from 0x190,
// 256-279 7 bits from 0, 280-287 8 bits from 0xC0.
constexpr std::array<Code, 288> literal_codes = [] {
    std::array<Code, 288> codes{};
    for (u32 symbol = 0; symbol < codes.size(); ++symbol) {
        if (symbol < 144)
            codes[symbol] = reversed(0x30 + symbol, 8);
        else if (symbol < 256)
            codes[symbol] = reversed(0x190 + symbol - 144, 9);
        else if (symbol < 280)
            codes[symbol] = reversed(symbol - 256, 7);
        else
            codes[symbol] = reversed(0xC0 + symbol - 280, 8);
    }
    return codes;
}();

// The fixed distance code: symbol n is n in 5 bits.
constexpr std::array<Code, 30> distance_codes = [] {
    std::array<Code, 30> codes{};
    for (u32 symbol = 0; symbol < codes.size(); ++symbol)
        codes[symbol] = reversed(symbol, 5);
    return codes;
}();

class BitWriter {
public:
    explicit BitWriter(std::string& destination) : out(destination) {}

    // count is at most 18 (a code or its extra bits), so 32 pending bits plus one more field fit in 64.
    void put(u32 bits, int count) {
        pending |= u64{bits} << pending_count;
        pending_count += count;
        if (pending_count >= 32) {
            for (int i = 0; i < 4; ++i, pending >>= 8)
                out += static_cast<char>(pending & 0xFF);
            pending_count -= 32;
        }
    }
    void put(Code code) { put(code.bits, code.length); }

    // The last byte padded with zero bits.
    void flush() {
        for (; pending_count > 0; pending_count -= 8, pending >>= 8)
            out += static_cast<char>(pending & 0xFF);
        pending_count = 0;
    }

private:
    std::string& out;
    u64 pending = 0;
    int pending_count = 0;
};

constexpr u32 low_bits(u32 value, int count) { return value & ((1u << count) - 1); }

// Lengths past 10 come four symbols per doubling, each followed by its offset in extra bits;
// 258 has a symbol of its own.
void put_length(BitWriter& bits, int length) {
    const u32 above_min = static_cast<u32>(length - min_match);
    if (length == max_match) {
        bits.put(literal_codes[285]);
    } else if (above_min < 8) {
        bits.put(literal_codes[257 + above_min]);
    } else {
        const int extra = static_cast<int>(std::bit_width(above_min)) - 3;
        bits.put(literal_codes[257 + 4 * static_cast<u32>(extra + 1) + ((above_min >> extra) & 3)]);
        bits.put(low_bits(above_min, extra), extra);
    }
}

// Distances past 4 come two symbols per doubling, each followed by its offset in extra bits.
void put_distance(BitWriter& bits, int distance) {
    const u32 above_one = static_cast<u32>(distance - 1);
    if (above_one < 4) {
        bits.put(distance_codes[above_one]);
    } else {
        const int extra = static_cast<int>(std::bit_width(above_one)) - 2;
        bits.put(distance_codes[2 * static_cast<u32>(extra + 1) + ((above_one >> extra) & 1)]);
        bits.put(low_bits(above_one, extra), extra);
    }
}

// The data as one block of fixed codes with greedy LZ77 matching. head holds the latest position
// whose next three bytes have each hash, previous links every position in the window to the one
// before it with the same hash; every position is entered, those inside a match too.
void deflate_fixed(std::string_view data, std::string& out) {
    BitWriter bits(out);
    bits.put(1, 1);  // the final block
    bits.put(1, 2);  // of fixed codes
    const int size = static_cast<int>(data.size());
    const auto byte = [&](int at) { return static_cast<u32>(static_cast<u8>(data[static_cast<std::size_t>(at)])); };
    const auto hash = [&](int at) {
        const u32 three = byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
        return (three * 2654435761u) >> (32 - hash_bits);
    };
    std::vector<int> head(1 << hash_bits, -1);
    std::vector<int> previous(window_size, -1);
    const auto enter = [&](int at) {
        if (at + min_match > size)
            return;
        int& latest = head[hash(at)];
        previous[static_cast<std::size_t>(at & (window_size - 1))] = latest;
        latest = at;
    };

    for (int at = 0; at < size;) {
        const int limit = std::min(max_match, size - at);
        int best_length = min_match - 1;
        int best_distance = 0;
        if (limit >= min_match) {
            int candidate = head[hash(at)];
            // Links of positions still in the window are their own, and point further back.
            for (int tries = 0; candidate >= 0 && at - candidate <= window_size && tries < max_chain; ++tries) {
                if (byte(candidate + best_length) == byte(at + best_length)) {
                    int length = 0;
                    while (length < limit && byte(candidate + length) == byte(at + length))
                        ++length;
                    if (length > best_length) {
                        best_length = length;
                        best_distance = at - candidate;
                        if (length == limit)
                            break;
                    }
                }
                candidate = previous[static_cast<std::size_t>(candidate & (window_size - 1))];
            }
        }
        if (best_distance == 0) {
            bits.put(literal_codes[byte(at)]);
            enter(at++);
            continue;
        }
        put_length(bits, best_length);
        put_distance(bits, best_distance);
        for (const int end = at + best_length; at < end; ++at)
            enter(at);
    }
    bits.put(literal_codes[256]);
    bits.flush();
}

u32 adler32(std::string_view data) {
    constexpr u32 modulus = 65521;
    // The most bytes that can be summed before the second sum could pass 32 bits.
    constexpr std::size_t run = 5552;
    u32 a = 1;
    u32 b = 0;
    for (std::size_t start = 0; start < data.size(); start += run) {
        for (const char c : data.substr(start, run)) {
            a += static_cast<u8>(c);
            b += a;
        }
        a %= modulus;
        b %= modulus;
    }
    return b << 16 | a;
}

void append_be32(std::string& out, u32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// Length, type, data, then the CRC of type and data.
void append_chunk(std::string& file, std::string_view type, std::string_view data) {
    append_be32(file, static_cast<u32>(data.size()));
    const std::size_t start = file.size();
    file += type;
    file += data;
    append_be32(file, crc32(std::string_view(file).substr(start)));
}

// A filter byte before each row: Up (each byte less the one above) when that leaves the smaller
// values, as signed bytes, and None otherwise; the usual guess at which deflates smaller.
std::string filtered_rows(std::span<const u32> pixels, int width, int height) {
    const std::size_t row_bytes = 3 * static_cast<std::size_t>(width);
    std::string rows;
    rows.reserve(static_cast<std::size_t>(height) * (1 + row_bytes));
    std::vector<u8> row(row_bytes);
    std::vector<u8> above(row_bytes, 0);
    std::vector<u8> up(row_bytes);
    const auto size_of = [](u8 b) { return b < 128 ? b : 256 - b; };
    for (int y = 0; y < height; ++y) {
        const auto line = pixels.subspan(static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                                         static_cast<std::size_t>(width));
        for (std::size_t x = 0; x < line.size(); ++x) {
            row[3 * x] = static_cast<u8>(line[x] >> 16);
            row[3 * x + 1] = static_cast<u8>(line[x] >> 8);
            row[3 * x + 2] = static_cast<u8>(line[x]);
        }
        int none_total = 0;
        int up_total = 0;
        for (std::size_t i = 0; i < row_bytes; ++i) {
            up[i] = static_cast<u8>(row[i] - above[i]);
            none_total += size_of(row[i]);
            up_total += size_of(up[i]);
        }
        const bool use_up = up_total < none_total;
        rows += static_cast<char>(use_up ? 2 : 0);
        const std::vector<u8>& chosen = use_up ? up : row;
        rows.append(reinterpret_cast<const char*>(chosen.data()), row_bytes);
        std::swap(row, above);
    }
    return rows;
}

}  // namespace

std::string png_file(std::span<const u32> pixels, int width, int height) {
    const u64 pixel_count = static_cast<u64>(width) * static_cast<u64>(height);
    if (width < 1 || height < 1 || pixel_count > max_pixels || pixels.size() < pixel_count)
        return {};
    const std::string rows = filtered_rows(pixels, width, height);
    std::string stream = "\x78\x01";  // deflate, 32 KiB window, no dictionary
    deflate_fixed(rows, stream);
    append_be32(stream, adler32(rows));

    std::string header;
    append_be32(header, static_cast<u32>(width));
    append_be32(header, static_cast<u32>(height));
    header += '\x08';  // bits per channel
    header += '\x02';  // RGB
    header.append(3, '\0');  // deflate, row filters, not interlaced

    std::string file = "\x89PNG\r\n\x1A\n";
    append_chunk(file, "IHDR", header);
    for (std::size_t start = 0; start < stream.size(); start += idat_bytes)
        append_chunk(file, "IDAT", std::string_view(stream).substr(start, idat_bytes));
    append_chunk(file, "IEND", {});
    return file;
}
