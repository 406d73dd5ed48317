#pragma once

#include <cstdint>
#include <type_traits>

// Width facts for an operand of S bytes (1, 2 or 4).
template <int S>
struct OperandSize {
    static_assert(S == 1 || S == 2 || S == 4);
    static constexpr int bits = 8 * S;
    static constexpr std::uint32_t mask = S == 4 ? 0xFFFFFFFFu : (1u << bits) - 1;
    static constexpr std::uint32_t sign = 1u << (bits - 1);
    static constexpr std::uint32_t signed_max = sign - 1;
};

template <int S>
constexpr std::int32_t sign_extend(std::uint32_t v) {
    if constexpr (S == 1)
        return static_cast<std::int8_t>(v);
    else if constexpr (S == 2)
        return static_cast<std::int16_t>(v);
    else
        return static_cast<std::int32_t>(v);
}

// Calls f with std::integral_constant<int, S> for a size known only at run time (1, 2, else 4).
template <typename F>
auto by_size(int size, F&& f) {
    switch (size) {
    case 1: return f(std::integral_constant<int, 1>{});
    case 2: return f(std::integral_constant<int, 2>{});
    default: return f(std::integral_constant<int, 4>{});
    }
}
