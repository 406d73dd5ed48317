#pragma once

// The guest's keys as the host's devices hold them. A key goes down for the guest when its first
// holder presses it, and up once: when its last holder lets go, or when the keyboard goes
// elsewhere (another window, a box, a pad pulled out). A release whose break was already sent is
// swallowed, and so is a repeat of a key the guest does not hold (one pressed for another window);
// the release of a key no holder pressed (the Escape that closed the box) reaches the guest.

#include <functional>
#include <optional>
#include <vector>

#include "fixed_width.h"
#include "shell/key_map.h"

struct FrameInput;

// The keyboard (device 0) with a key's scan code as control, or a pad by its id with a button or
// a stick's side.
struct KeyHolder {
    u32 device = 0;
    i64 control = 0;
    bool operator==(const KeyHolder&) const = default;
};

class GuestKeys {
public:
    // input: the guest's next frame, which the keys' makes and breaks are added to.
    explicit GuestKeys(FrameInput& input) : input(input) {}

    // A repeat of a key the holder holds is the keyboard's typematic make; of one it does not, nothing.
    void press(const KeyHolder& holder, PcKey key, bool repeat);
    // The key the holder pressed comes up. Of a key it did not press, the break of the key the
    // table gives (none: nothing) reaches the guest.
    void release(const KeyHolder& holder, std::optional<PcKey> key);
    // Every key the device holds, for each that no other device holds too.
    void release_device(u32 device);
    // Break codes, in the order they went down, for every key the guest holds.
    void release_all();
    // The keys held went with a game that was replaced (a load): the new one's are its own, and
    // the devices' releases of them go nowhere.
    void forget();

private:
    struct Held {
        KeyHolder holder;
        PcKey key;
    };
    bool held_by_another(u8 scan_code, const KeyHolder& holder) const;
    // The breaks of the keys let go of that no other holder keeps down, once a key.
    void let_go_of(const std::vector<Held>& keys);
    std::vector<Held> take(const std::function<bool(const Held&)>& which);

    FrameInput& input;
    std::vector<Held> held;              // in the order they went down
    std::vector<KeyHolder> let_go_early;  // released for the guest before the device let go
};
