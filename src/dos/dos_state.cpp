#include "dos/dos_state.h"

#include <utility>

#include "dos/dos_machine.h"
#include "state_io.h"

// The section's fields in their order since the first state format; the services' pieces
// interleave where their fields do.
void DosMachine::serialize(StateIo& io) {
    // Open files: saved by name and position, opened again once the rest is read.
    SavedFiles saved = files.serialize(io, data_folder);
    arena.serialize(io);
    search.serialize_dta(io);
    // Checked only once the DTA is read: a state cut short there is damaged, whatever its arena.
    arena.require_reachable(io);
    search.serialize(io);
    ems.serialize(io);
    mouse.serialize(io);
    keyboard.serialize(io);
    bios_keys.serialize(io);
    sound_card.serialize(io);

    std::vector<std::pair<std::string, std::string>> remaps(remap.begin(), remap.end());
    io.sequence(remaps, most_names, [](StateIo& io, std::pair<std::string, std::string>& r) {
        io.text(r.first, longest_name);
        io.text(r.second, longest_name);
    });

    // Fields added since, each at the end: present when it or a later one has something to say,
    // so a state that needs none reads as before, in older runtimes too, and an older state
    // lacks them. First the length of each file standing past its end, then the keys the guest
    // holds (unknown in an older state: none).
    files.serialize_past_end(io, saved, keyboard.holds_keys());
    keyboard.serialize_held(io);

    if (io.loading()) {
        // The names are the host's own, after any remap: looked up with none.
        remap.clear();
        files.reopen(io, saved, [this](const std::string& name) { return resolve_path(name); });
        remap = std::map<std::string, std::string>(remaps.begin(), remaps.end());
    }
}
