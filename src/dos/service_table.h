#pragma once

// What the interrupt adapters share: the guest registers they read, the DOS way of answering
// (CF and AX), and the table of an interrupt's functions keyed by number, each named for the log.

#include <algorithm>
#include <array>
#include <cstddef>

#include "dos/dos_machine.h"

inline u8 al(const DosMachine& m) { return m.cpu.r8(AL); }
inline u8 ah(const DosMachine& m) { return m.cpu.r8(AH); }
inline u16 ax(const DosMachine& m) { return m.cpu.r16(Cpu386::EAX); }
inline u16 bx(const DosMachine& m) { return m.cpu.r16(Cpu386::EBX); }
inline u16 cx(const DosMachine& m) { return m.cpu.r16(Cpu386::ECX); }
inline u16 dx(const DosMachine& m) { return m.cpu.r16(Cpu386::EDX); }
inline u16 ds(const DosMachine& m) { return m.cpu.sreg[Cpu386::DS]; }
inline u16 es(const DosMachine& m) { return m.cpu.sreg[Cpu386::ES]; }

inline void set_carry(DosMachine& m, bool carry) { m.cpu.set_flag(Cpu386::CF, carry); }

// Success: the result in AX, CF clear. Failure: the error code in AX, CF set.
inline void succeed(DosMachine& m, u16 result) {
    m.cpu.set_r16(Cpu386::EAX, result);
    set_carry(m, false);
}

inline void fail(DosMachine& m, u16 error) {
    m.cpu.set_r16(Cpu386::EAX, error);
    set_carry(m, true);
}

// Reads the guest registers, calls a typed service, writes the result back.
using Adapter = void (*)(DosMachine&);

struct Service {
    u16 function = 0;       // AH, or the whole of AX for the interrupts keyed by it
    const char* name = "";  // "open file"
    Adapter adapter = nullptr;
};

// An interrupt's functions, listed once; a dozen entries at most, so the lookup is a linear search.
template <std::size_t N>
class ServiceTable {
public:
    constexpr explicit ServiceTable(const Service (&listed)[N]) { std::copy(listed, listed + N, entries.begin()); }

    // The entry for the function, or nullptr for one the interrupt does not list.
    constexpr const Service* find(u16 function) const {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const Service& s) { return s.function == function; });
        return found == entries.end() ? nullptr : &*found;
    }

private:
    std::array<Service, N> entries{};
};
