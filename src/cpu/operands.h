#pragma once

// Register views, ModR/M decoding and operand access, inline because every instruction with an
// operand goes through them.

#include "cpu/cpu386.h"
#include "cpu/operand_size.h"

template <int S>
[[gnu::always_inline]] inline u32 Cpu386::reg(int i) const {
    if constexpr (S == 1)
        return r8(i);
    else if constexpr (S == 2)
        return r16(i);
    else
        return gpr[i & 7];
}

template <int S>
[[gnu::always_inline]] inline void Cpu386::set_reg(int i, u32 v) {
    if constexpr (S == 1)
        set_r8(i, static_cast<u8>(v));
    else if constexpr (S == 2)
        set_r16(i, static_cast<u16>(v));
    else
        gpr[i & 7] = v;
}

[[gnu::always_inline]] inline ModRm Cpu386::modrm() {
    const u8 byte = fetch<1>();
    ModRm m;
    m.mod = byte >> 6;
    m.reg = (byte >> 3) & 7;
    m.rm = byte & 7;
    if (m.mod != 3)
        effective_address(m);
    return m;
}

// The memory forms: displacement and SIB bytes follow the ModR/M byte.
[[gnu::always_inline]] inline void Cpu386::effective_address(ModRm& m) {
    m.is_memory = true;
    int default_segment = DS;
    u32 offset = 0;
    if (!addrsize32) {
        switch (m.rm) {
        case 0: offset = r16(EBX) + r16(ESI); break;
        case 1: offset = r16(EBX) + r16(EDI); break;
        case 2: offset = r16(EBP) + r16(ESI); default_segment = SS; break;
        case 3: offset = r16(EBP) + r16(EDI); default_segment = SS; break;
        case 4: offset = r16(ESI); break;
        case 5: offset = r16(EDI); break;
        case 6:
            if (m.mod == 0) {
                offset = fetch<2>();
            } else {
                offset = r16(EBP);
                default_segment = SS;
            }
            break;
        case 7: offset = r16(EBX); break;
        }
        if (m.mod == 1)
            offset += static_cast<u32>(static_cast<int8_t>(fetch<1>()));
        else if (m.mod == 2)
            offset += fetch<2>();
    } else {
        bool displacement_allowed = true;
        if (m.rm == 4) {
            const u8 sib = fetch<1>();
            const int scale = sib >> 6, index = (sib >> 3) & 7, base = sib & 7;
            if (index != 4)
                offset = gpr[index] << scale;
            if (base == 5 && m.mod == 0) {
                offset += fetch<4>();
                displacement_allowed = false;
            } else {
                offset += gpr[base];
                if (base == ESP || base == EBP)
                    default_segment = SS;
            }
        } else if (m.rm == 5 && m.mod == 0) {
            offset = fetch<4>();
            displacement_allowed = false;
        } else {
            offset = gpr[m.rm];
            if (m.rm == EBP)
                default_segment = SS;
        }
        if (displacement_allowed) {
            if (m.mod == 1)
                offset += static_cast<u32>(static_cast<int8_t>(fetch<1>()));
            else if (m.mod == 2)
                offset += fetch<4>();
        }
    }
    // Every effective address stays inside its 64 KiB segment.
    m.offset = static_cast<u16>(offset);
    m.segment = sreg[seg_override >= 0 ? seg_override : default_segment];
}

template <int S>
[[gnu::always_inline]] inline u32 Cpu386::operand(const ModRm& m) {
    return m.is_memory ? read_mem<S>(m.linear()) : reg<S>(m.rm);
}

template <int S>
[[gnu::always_inline]] inline void Cpu386::set_operand(const ModRm& m, u32 v) {
    if (m.is_memory)
        write_mem<S>(m.linear(), v);
    else
        set_reg<S>(m.rm, v);
}
