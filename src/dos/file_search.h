#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "fixed_width.h"

class Cpu386;
class StateIo;

// FindFirst and FindNext (AH=4Eh, 4Fh): the files of the data folder whose names match a
// pattern, handed out one a call into the disk transfer area the guest names with AH=1Ah.
class FileSearch {
public:
    void set_dta(u16 segment, u16 offset);
    // Lists the matches and hands out the first; false when there is none. The DTA is written
    // through the bus.
    bool find_first(const std::string& folder, const std::string& pattern, u16 attributes, Cpu386& cpu);
    bool find_next(const std::string& folder, Cpu386& cpu);

    // The state's pieces, in the DOS section's order (dos_state.cpp): the DTA's address, then the
    // search.
    void serialize_dta(StateIo& io);
    void serialize(StateIo& io);

    u16 dta_segment = 0x0800;
    u16 dta_offset = 0x0080;
    std::vector<std::string> matches;  // names of the data folder's entries, as the host spells them

private:
    std::size_t next_match = 0;
};
