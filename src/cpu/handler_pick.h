#pragma once

// Choosing a decoded handler among the instances of a template by values known only when
// decoding: each pick calls f with the value as a std::integral_constant.

#include <array>
#include <type_traits>
#include <utility>

#include "cpu/decoded_ops.h"

namespace handler_pick {
// The handler f returns for value; any value not among Values is left to the opcode map.
template <int... Values, typename F>
DecodedHandler pick(int value, F f) {
    DecodedHandler h = &DecodedOps::interpret;
    ((value == Values ? (h = f(std::integral_constant<int, Values>{}), 0) : 0), ...);
    return h;
}

template <typename F>
DecodedHandler pick_size(int size, F f) { return pick<1, 2, 4>(size, f); }

template <typename F>
DecodedHandler pick_word(int size, F f) { return pick<2, 4>(size, f); }

template <typename F>
DecodedHandler pick_bool(bool value, F f) { return pick<0, 1>(value, f); }

template <typename F>
DecodedHandler pick_alu(int op, F f) {
    return pick<ALU_ADD, ALU_OR, ALU_ADC, ALU_SBB, ALU_AND, ALU_SUB, ALU_XOR, ALU_CMP, ALU_TEST>(op, f);
}

template <typename F>
DecodedHandler pick_jump(int cc, bool likely, F f) {
    return pick<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>(
        cc, [&](auto c) { return pick_bool(likely, [&](auto l) { return f(c, l); }); });
}
}  // namespace handler_pick
