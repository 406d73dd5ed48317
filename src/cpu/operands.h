#pragma once

// Register views, ModR/M decoding and operand access, inline because every instruction with an
// operand goes through them.

#include "cpu/cpu386.h"
#include "cpu/hot_inline.h"
#include "cpu/operand_size.h"

template <int S>
QUORVEX_ALWAYS_INLINE inline u32 Cpu386::reg(int i) const {
    if constexpr (S == 1)
        return r8(i);
    else if constexpr (S == 2)
        return r16(i);
    else
        return slot(i);
}

// The register's low S bytes as the low bits of a word whose higher bits mean nothing, for the
// arithmetic that never lets them reach its result: no mask to apply.
template <int S>
QUORVEX_ALWAYS_INLINE inline u32 Cpu386::reg_bits(int i) const {
    if constexpr (S == 1)
        return slot(i & 3) >> ((i & 4) << 1);
    else
        return slot(i);
}

template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::set_reg(int i, u32 v) {
    if constexpr (S == 1)
        set_r8(i, static_cast<u8>(v));
    else if constexpr (S == 2)
        set_r16(i, static_cast<u16>(v));
    else
        slot(i) = v;
}

QUORVEX_ALWAYS_INLINE inline ModRm Cpu386::modrm() {
    const u8 byte = fetch<1>();
    ModRm m;
    m.mod = byte >> 6;
    m.reg = (byte >> 3) & 7;
    m.rm = byte & 7;
    if (m.mod != 3)
        effective_address(m);
    return m;
}

// The memory forms: displacement and SIB bytes follow the ModR/M byte. The form names its
// registers rather than reading them, so a decoded block can keep it.
QUORVEX_ALWAYS_INLINE inline AddressForm Cpu386::address_form(int mod, int rm) {
    AddressForm a;
    int default_segment = DS;
    if (!addrsize32) {
        constexpr u8 none = AddressForm::none;
        static constexpr u8 bases[8] = {EBX, EBX, EBP, EBP, none, none, EBP, EBX};
        static constexpr u8 indexes[8] = {ESI, EDI, ESI, EDI, ESI, EDI, none, none};
        a.base = bases[rm];
        a.index = indexes[rm];
        if (rm == 6 && mod == 0) {
            a.base = none;
            a.disp = fetch<2>();
        }
        if (a.base == EBP)
            default_segment = SS;
        if (mod == 1)
            a.disp = static_cast<u32>(static_cast<int8_t>(fetch<1>()));
        else if (mod == 2)
            a.disp = fetch<2>();
    } else {
        bool displacement_allowed = true;
        if (rm == 4) {
            const u8 sib = fetch<1>();
            const int index = (sib >> 3) & 7, base = sib & 7;
            a.scale = static_cast<u8>(sib >> 6);
            if (index != ESP)
                a.index = static_cast<u8>(index);
            if (base == EBP && mod == 0) {
                a.disp = fetch<4>();
                displacement_allowed = false;
            } else {
                a.base = static_cast<u8>(base);
            }
        } else if (rm == EBP && mod == 0) {
            a.disp = fetch<4>();
            displacement_allowed = false;
        } else {
            a.base = static_cast<u8>(rm);
        }
        if (a.base == ESP || a.base == EBP)
            default_segment = SS;
        if (displacement_allowed) {
            if (mod == 1)
                a.disp = static_cast<u32>(static_cast<int8_t>(fetch<1>()));
            else if (mod == 2)
                a.disp = fetch<4>();
        }
    }
    a.segment = static_cast<u8>(seg_override >= 0 ? seg_override : default_segment);
    return a;
}

QUORVEX_ALWAYS_INLINE inline void Cpu386::effective_address(ModRm& m) {
    const AddressForm a = address_form(m.mod, m.rm);
    const auto value = [this](u8 r) { return r == AddressForm::none ? 0u : gpr[r]; };
    m.is_memory = true;
    m.offset = a.offset(value(a.base), value(a.index));
    m.segment = sreg[a.segment];
}

// An operand found plain needs none of the bus's routing.
template <int S>
QUORVEX_ALWAYS_INLINE inline u32 Cpu386::operand(const ModRm& m) {
    if (!m.is_memory)
        return reg<S>(m.rm);
    return m.plain ? ram<S>(m.linear()) : read_mem<S>(m.linear());
}

template <int S>
QUORVEX_ALWAYS_INLINE inline u32 Cpu386::operand_bits(const ModRm& m) {
    if (!m.is_memory)
        return reg_bits<S>(m.rm);
    return m.plain ? ram<S>(m.linear()) : read_mem<S>(m.linear());
}

template <int S>
QUORVEX_ALWAYS_INLINE inline void Cpu386::set_operand(const ModRm& m, u32 v) {
    if (m.is_memory && m.plain)
        set_ram<S>(m.linear(), v);
    else if (m.is_memory)
        write_mem<S>(m.linear(), v);
    else
        set_reg<S>(m.rm, v);
}
