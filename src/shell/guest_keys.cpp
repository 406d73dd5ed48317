/*
 * Turns the presses and releases of several devices into makes and breaks in the next frame's
 * input. Presses join held; a release takes its entry out first, and let_go_of then sends a break
 * if no other holder left in held has the key. Holders in let_go_early have a release still to be
 * swallowed.
 */
#include "shell/guest_keys.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "machine/frame_input.h"

bool GuestKeys::held_by_another(u8 scan_code, const KeyHolder& holder) const {
    return std::any_of(held.begin(), held.end(),
                       [&](const Held& h) { return h.key.scan_code == scan_code && !(h.holder == holder); });
}

void GuestKeys::press(const KeyHolder& holder, PcKey key, bool repeat) {
    const bool mine = std::any_of(held.begin(), held.end(), [&](const Held& h) { return h.holder == holder; });
    if (mine) {
        if (repeat)
            input.events.push_back(GuestKey{key.scan_code, key.bios_word, true});
        return;
    }
    if (repeat)
        return;
    // A new press means the earlier hold is over. A mark left here would swallow this press's
    // release and leave the key down for the guest.
    std::erase(let_go_early, holder);
    if (!held_by_another(key.scan_code, holder))
        input.events.push_back(GuestKey{key.scan_code, key.bios_word, true});
    held.push_back({holder, key});
}

void GuestKeys::release(const KeyHolder& holder, std::optional<PcKey> key) {
    if (std::erase(let_go_early, holder) > 0)
        return;
    const auto found = std::find_if(held.begin(), held.end(), [&](const Held& h) { return h.holder == holder; });
    if (found != held.end()) {
        // The key recorded at the press is used, so the break matches the make whatever key was
        // passed in.
        key = found->key;
        held.erase(found);
    }
    if (key)
        let_go_of({{holder, *key}});
}

// The breaks of the let-go keys no one else holds, once for a key held twice.
void GuestKeys::let_go_of(const std::vector<Held>& keys) {
    // When release_all takes two holders of Return, neither is in held any more, so this list is
    // what keeps the second break back.
    std::vector<u8> sent;
    for (const Held& h : keys)
        if (std::find(sent.begin(), sent.end(), h.key.scan_code) == sent.end() &&
            !held_by_another(h.key.scan_code, h.holder)) {
            input.events.push_back(GuestKey{h.key.scan_code, h.key.bios_word, false});
            sent.push_back(h.key.scan_code);
        }
}

std::vector<GuestKeys::Held> GuestKeys::take(const std::function<bool(const Held&)>& which) {
    std::vector<Held> taken;
    std::copy_if(held.begin(), held.end(), std::back_inserter(taken), which);
    std::erase_if(held, which);
    return taken;
}

// A pad pulled out never sends its releases.
void GuestKeys::release_device(u32 device) {
    let_go_of(take([&](const Held& h) { return h.holder.device == device; }));
}

void GuestKeys::release_all() {
    const std::vector<Held> taken = take([](const Held&) { return true; });
    for (const Held& h : taken)
        let_go_early.push_back(h.holder);
    let_go_of(taken);
}

void GuestKeys::forget() {
    for (const Held& h : std::exchange(held, {}))
        let_go_early.push_back(h.holder);
}
