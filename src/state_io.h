#pragma once

// One function per component carries its whole state in both directions: the same sequence of
// calls writes a state when the stream is saving and reads it back when it is loading, so a field
// added to the sequence can never be saved and forgotten on load. Values are little-endian with
// fixed widths, whatever the host. Reading never runs past its bytes: a stream that runs short,
// or meets a value it cannot take, fails, and every later read gives zeros.

#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fixed_width.h"

// The layout the components' serialize functions write. Format 1 held the sound engine's copies
// of the game's files (the song, the decoded clips); format 2 names the files instead.
inline constexpr u32 first_state_format = 1;
inline constexpr u32 state_format_version = 2;

class StateIo {
public:
    // A stream that saves into its own bytes, in the format given (an earlier one only to make
    // the states earlier releases wrote).
    explicit StateIo(u32 format = state_format_version) : layout(format) {}
    // A stream that loads from the bytes, which must outlive it, written in the format given.
    explicit StateIo(std::string_view bytes, u32 format = state_format_version)
        : input(bytes), layout(format), saving(false) {}

    bool loading() const { return !saving; }
    u32 format() const { return layout; }
    bool failed() const { return failure; }
    // Marks the stream failed: what it read cannot be taken (a count past its limit, say). The
    // first reason given is the one kept, for the player.
    void fail(std::string why = {}) {
        if (!failure || reason.empty())
            reason = std::move(why);
        failure = true;
    }
    const std::string& why() const { return reason; }
    // Loading: refuses, saying why, a value no run of the game reaches (what names it: "a frame
    // number"). The first failure stays the one told.
    void require(bool reachable, const char* what) {
        if (loading() && !failure && !reachable)
            fail(std::string("it holds ") + what + " no run of the game reaches");
    }
    // Saving: what was written. Loading: whether every byte was read.
    const std::string& bytes() const { return output; }
    bool at_end() const { return at == input.size(); }
    std::size_t remaining() const { return input.size() - at; }

    // Integers, enumerations, bools and doubles (by their bit pattern).
    template <typename T>
    void value(T& v) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        if constexpr (std::is_same_v<T, bool>) {
            u8 byte = v ? 1 : 0;
            raw_integer(byte);
            if (loading())
                v = byte != 0;
        } else if constexpr (std::is_floating_point_v<T>) {
            static_assert(sizeof(T) == 8);
            u64 bits = 0;
            std::memcpy(&bits, &v, 8);
            raw_integer(bits);
            if (loading())
                std::memcpy(&v, &bits, 8);
        } else if constexpr (std::is_enum_v<T>) {
            auto underlying = static_cast<std::underlying_type_t<T>>(v);
            raw_integer(underlying);
            if (loading())
                v = static_cast<T>(underlying);
        } else {
            raw_integer(v);
        }
    }

    template <typename T, std::size_t N>
    void array(std::array<T, N>& values) {
        block(values.data(), N);
    }
    template <typename T, std::size_t N>
    void array(T (&values)[N]) {
        block(values, N);
    }

    // Bytes of a fixed count, as they are. None may come from an empty container, whose data may
    // be null, which the copies must not be given.
    void bytes(void* data, std::size_t count) {
        if (count == 0)
            return;
        if (saving) {
            output.append(static_cast<const char*>(data), count);
        } else if (take(count)) {
            std::memcpy(data, input.data() + at - count, count);
        } else {
            std::memset(data, 0, count);
        }
    }

    // A count, then each element through item(io, element); a loaded count past limit fails.
    template <typename Container, typename Item>
    void sequence(Container& items, std::size_t limit, Item item) {
        u32 count = static_cast<u32>(items.size());
        value(count);
        if (loading()) {
            items.clear();
            if (count > limit) {
                fail();
                return;
            }
            for (u32 i = 0; i < count && !failure; ++i) {
                items.push_back({});
                item(*this, items.back());
            }
        } else {
            for (auto& element : items)
                item(*this, element);
        }
    }

    void text(std::string& s, std::size_t limit) { counted(s, limit); }
    template <typename T>
    void vector(std::vector<T>& values, std::size_t limit) {
        counted(values, limit);
    }

private:
    // A count, then the elements as one block; a loaded count past limit, or past the bytes left,
    // fails before anything is allocated for it.
    template <typename Container>
    void counted(Container& values, std::size_t limit) {
        u32 count = static_cast<u32>(values.size());
        value(count);
        if (loading()) {
            values.clear();
            if (failure || count > limit || std::size_t{count} * sizeof(values[0]) > remaining()) {
                fail();
                return;
            }
            values.resize(count);
        }
        block(values.data(), values.size());
    }

    // Elements of one type in a row. Integers on a little-endian host are already in the stream's
    // order, so a whole array moves as one copy, close to the cost of its bytes.
    template <typename T>
    void block(T* values, std::size_t count) {
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> && std::endian::native == std::endian::little)
            bytes(values, count * sizeof(T));
        else
            for (std::size_t i = 0; i < count; ++i)
                value(values[i]);
    }

    template <typename T>
    void raw_integer(T& v) {
        static_assert(std::is_integral_v<T>);
        using Unsigned = std::make_unsigned_t<T>;
        Unsigned u = static_cast<Unsigned>(v);
        u8 little[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i)
            little[i] = static_cast<u8>(u >> (8 * i));
        bytes(little, sizeof little);
        if (loading()) {
            u = 0;
            for (std::size_t i = 0; i < sizeof(T); ++i)
                u = static_cast<Unsigned>(u | Unsigned{little[i]} << (8 * i));
            v = static_cast<T>(u);
        }
    }

    bool take(std::size_t count) {
        if (failure || count > input.size() - at) {
            failure = true;
            return false;
        }
        at += count;
        return true;
    }

    std::string output;
    std::string reason;
    std::string_view input;
    u32 layout = state_format_version;
    std::size_t at = 0;
    bool saving = true;
    bool failure = false;
};
