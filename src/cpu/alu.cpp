// The decimal adjustments; the flag arithmetic itself is inline in alu.h.

#include "cpu/alu.h"
#include "cpu/operands.h"

// Decimal adjustments work on AL and AH; the upper half of EAX never changes.
void Cpu386::daa() {
    const u8 old_al = r8(0);
    const bool old_cf = flag(CF);
    u8 al = old_al;
    // With AL 0x9A and both flags clear, this step gives 0xA0 and the next wraps to 0x00 with CF
    // set.
    if ((al & 0x0F) > 9 || flag(AF)) {
        set_flag(CF, old_cf || al + 6 > 0xFF);
        al = static_cast<u8>(al + 6);
        set_flag(AF, true);
    } else {
        set_flag(CF, false);
        set_flag(AF, false);
    }
    // This tests the AL from before the first step: 0x94 with AF set becomes 0x9A and must not
    // gain 0x60 too.
    if (old_al > 0x99 || old_cf) {
        al = static_cast<u8>(al + 0x60);
        set_flag(CF, true);
    }
    set_r8(0, al);
    set_szp<1>(al);
}

void Cpu386::das() {
    const u8 old_al = r8(0);
    const bool old_cf = flag(CF);
    u8 al = old_al;
    if ((al & 0x0F) > 9 || flag(AF)) {
        // A borrow here sets CF even when the second step is skipped: AL 3 with AF set becomes
        // 0xFD.
        set_flag(CF, old_cf || al < 6);
        al = static_cast<u8>(al - 6);
        set_flag(AF, true);
    } else {
        set_flag(CF, false);
        set_flag(AF, false);
    }
    if (old_al > 0x99 || old_cf) {
        al = static_cast<u8>(al - 0x60);
        set_flag(CF, true);
    }
    set_r8(0, al);
    set_szp<1>(al);
}

void Cpu386::aaa() {
    const bool adjust = (r8(0) & 0x0F) > 9 || flag(AF);
    // One 16-bit add, so a carry out of AL reaches AH as well: AX 0x00FF becomes 0x0205.
    if (adjust)
        set_r16(EAX, static_cast<u16>(r16(EAX) + 0x0106));
    set_flag(CF, adjust);
    set_flag(AF, adjust);
    set_r8(0, r8(0) & 0x0F);
}

void Cpu386::aas() {
    const bool adjust = (r8(0) & 0x0F) > 9 || flag(AF);
    if (adjust) {
        set_r16(EAX, static_cast<u16>(r16(EAX) - 6));
        // Comes on top of any borrow the 16-bit subtraction took from AH.
        set_r8(4, static_cast<u8>(r8(4) - 1));
    }
    set_flag(CF, adjust);
    set_flag(AF, adjust);
    set_r8(0, r8(0) & 0x0F);
}

void Cpu386::aam() {
    const u8 base = fetch<1>();
    // Divide error, raised before AL, AH or the flags change.
    if (base == 0) {
        deliver_interrupt(0);
        return;
    }
    const u8 al = r8(0);
    set_r8(4, static_cast<u8>(al / base));
    set_r8(0, static_cast<u8>(al % base));
    set_szp<1>(r8(0));
}

void Cpu386::aad() {
    const u8 base = fetch<1>();
    const u8 al = static_cast<u8>(r8(0) + r8(4) * base);
    // The zero-extended write also clears AH.
    set_r16(EAX, al);
    set_szp<1>(al);
}
