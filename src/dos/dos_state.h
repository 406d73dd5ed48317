#pragma once

// What the services' pieces of the DOS section share (the section itself: dos_state.cpp).

#include <algorithm>
#include <cstddef>
#include <vector>

// Far above anything the game holds; a state claiming more is refused before anything is made.
constexpr std::size_t most_names = 65536;
constexpr std::size_t longest_name = 4096;
constexpr std::size_t most_queued = 65536;

// The keys of a map in ascending order: the same machine always saves the same bytes.
template <typename Map>
std::vector<typename Map::key_type> sorted_keys(const Map& map) {
    std::vector<typename Map::key_type> keys;
    for (const auto& entry : map)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}
