/*
 * Turns a slot number into a path, and the file there into a kind and summary, without loading the
 * state.
 */
#include "state/state_slots.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "host_path.h"
#include "launcher/folders.h"

std::string slot_path(int slot, bool make_folder) {
    const std::string folder = states_folder();
    if (folder.empty())
        return {};
    if (make_folder) {
        // A failure here is dropped and the path is still returned.
        std::error_code ignored;
        std::filesystem::create_directories(host_path(folder), ignored);
    }
    // slot must lie in 0 to slot_count - 1.
    return folder + state_slots[slot].file;
}

std::string saved_when(i64 made_at) {
    const std::time_t t = static_cast<std::time_t>(made_at);
    const std::tm* local = std::localtime(&t);
    // Kept when localtime returns null.
    char text[32] = "time unknown";
    if (local)
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", local);
    return text;
}

SlotView view_slot(int slot, const std::string& tie) {
    const std::string path = slot_path(slot, false);
    if (path.empty() || !path_exists(path))
        return {};
    std::string bytes;
    // A file that exists but cannot be read counts as damaged, not empty.
    if (read_state_file(path, bytes))
        return {SlotKind::damaged, std::nullopt};
    auto summary = summarize_state(bytes, tie);
    if (!summary)
        return {SlotKind::damaged, std::nullopt};
    // Braces evaluate left to right, so same_game is read before summary is moved from.
    return {summary->same_game ? SlotKind::ready : SlotKind::other_game, std::move(summary)};
}
