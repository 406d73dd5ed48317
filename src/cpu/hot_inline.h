#pragma once

// The interpreter's hot helpers are forced inline into the opcode switch and the decoded blocks.
// A sanitizer build leaves the choice to the compiler: forced there, execute.cpp alone takes
// minutes and gigabytes to compile with the checks in every inlined copy.
#ifdef QUORVEX_SANITIZE
#define QUORVEX_ALWAYS_INLINE
#else
#define QUORVEX_ALWAYS_INLINE [[gnu::always_inline]]
#endif
