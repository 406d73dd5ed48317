/*
 * Queues key words first in, first out: press appends at the back, peek and take read the front
 * and give nullopt when empty.
 */
#include "dos/bios_key_buffer.h"

#include "dos/dos_state.h"
#include "state_io.h"

namespace {

// The buffer at 0040:001E holds 15 key words.
constexpr std::size_t buffer_keys = 15;

}  // namespace

void BiosKeyBuffer::press(u16 key_word) {
    if (words.size() < buffer_keys)
        words.push_back(key_word);
}

std::optional<u16> BiosKeyBuffer::peek() const {
    if (words.empty())
        return std::nullopt;
    return words.front();
}

std::optional<u16> BiosKeyBuffer::take() {
    const std::optional<u16> key = peek();
    // pop_front on an empty deque is undefined behaviour, so peek's result guards it.
    if (key)
        words.pop_front();
    return key;
}

void BiosKeyBuffer::serialize(StateIo& io) {
    io.sequence(words, most_queued, [](StateIo& io, u16& key) { io.value(key); });
}
