/*
 * Turns the running machine into the bytes of a state file and back, and reads a file's summary
 * without loading it. save_state builds the preamble and sections first and puts the header before
 * them, as the header needs their size and checksum. Both reading paths pass through read_framing,
 * which checks the header and checksum before anything is parsed. load_state then runs the
 * sections into a scratch machine and, if that works, into the running one. The same carry
 * functions serve writing and reading, the StateIo deciding which, so the two layouts can't drift
 * apart.
 */
#include "state/save_state.h"

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "host_path.h"
#include "launcher/crc32.h"
#include "launcher/folders.h"
#include "machine/machine.h"
#include "shell/main_loop.h"
#include "state_io.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view magic = "QRXSTATE";
// These widths fix the offsets read_framing uses: version at 8, size at 12, checksum at 20, body
// from 24.
constexpr std::size_t header_bytes = 8 + 4 + 8 + 4;  // magic, version, size, checksum
constexpr std::size_t longest_tie = 65536;
constexpr const char* damaged = "it is damaged (cut short or changed)";

// The sections in their order, each a component's own serialize.
struct Section {
    u32 tag;
    void (*carry)(const MachineParts& machine, StateIo& io);
};

// The array of five takes exactly four characters and the terminator, so a tag of another length
// doesn't compile. The first character goes in the low byte, and put_le thus writes "CPU " in
// reading order.
constexpr u32 tag_of(const char (&name)[5]) {
    return u32{static_cast<u8>(name[0])} | u32{static_cast<u8>(name[1])} << 8 | u32{static_cast<u8>(name[2])} << 16 |
           u32{static_cast<u8>(name[3])} << 24;
}

// Loading expects these tags in this order and number, so adding, removing or moving an entry
// makes existing files fail to load unless the format is handled too.
constexpr Section sections[] = {
    {tag_of("CPU "), [](const MachineParts& m, StateIo& io) { m.machine.cpu.serialize(io); }},
    {tag_of("VGA "), [](const MachineParts& m, StateIo& io) { m.machine.vga.serialize(io); }},
    {tag_of("DOS "), [](const MachineParts& m, StateIo& io) { m.machine.dos.serialize(io); }},
    {tag_of("SND "), [](const MachineParts& m, StateIo& io) { m.machine.audio.serialize(io); }},
    // The frame model, then the host's pointer.
    {tag_of("LOOP"),
     [](const MachineParts& m, StateIo& io) {
         m.machine.serialize_frame_model(io);
         m.loop.serialize(io);
     }},
};

void put_le(std::string& bytes, u64 value, int count) {
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
}

// Does no bounds check: the caller must know that at + count lies within the bytes. The cast to u8
// keeps bytes of 0x80 and above from spreading their sign into the higher ones.
u64 le_at(std::string_view bytes, std::size_t at, int count) {
    u64 value = 0;
    for (int i = 0; i < count; ++i)
        value |= u64{static_cast<u8>(bytes[at + i])} << (8 * i);
    return value;
}

// Every 4th pixel of every 4th line, as RGB.
std::string thumbnail_of(std::span<const u32> framebuffer) {
    std::string rgb;
    rgb.reserve(thumbnail_width * thumbnail_height * 3);
    for (int y = 0; y < thumbnail_height; ++y)
        for (int x = 0; x < thumbnail_width; ++x) {
            const u32 pixel = framebuffer[static_cast<std::size_t>(y * 4 * VgaAdapter::frame_width + x * 4)];
            rgb.push_back(static_cast<char>(pixel >> 16));
            rgb.push_back(static_cast<char>(pixel >> 8));
            rgb.push_back(static_cast<char>(pixel));
        }
    return rgb;
}

// What precedes the sections, read or written.
struct Preamble {
    std::string tie;
    i32 frame_index = 0;
    i64 made_at = 0;
    std::string thumbnail;
    u32 format = state_format_version;  // of the sections, as the header says
};

// The order of these calls is the file's layout, for writing and reading alike.
void carry_preamble(StateIo& io, Preamble& p) {
    io.text(p.tie, longest_tie);
    io.value(p.frame_index);
    io.value(p.made_at);
    io.text(p.thumbnail, thumbnail_width * thumbnail_height * 3);
}

// The header checked and the preamble read; empty, or why the bytes are not a whole state.
std::string read_framing(std::string_view bytes, Preamble& preamble) {
    if (bytes.size() < header_bytes || bytes.substr(0, magic.size()) != magic)
        return "it isn't a saved state of Quorvex II";
    const u64 version = le_at(bytes, 8, 4);
    // Tested before the checksum, so a file of another format is reported as such and not as
    // damaged.
    if (version < first_state_format || version > state_format_version)
        return "it was saved in state format " + std::to_string(version) + ", and this runtime reads formats " +
               std::to_string(first_state_format) + " to " + std::to_string(state_format_version);
    preamble.format = static_cast<u32>(version);
    const std::string_view body = bytes.substr(header_bytes);
    // The stored size counts the header too, while the checksum covers only the body.
    if (le_at(bytes, 12, 8) != bytes.size() || le_at(bytes, 20, 4) != crc32(body))
        return damaged;
    StateIo io(body, preamble.format);
    carry_preamble(io, preamble);
    // The exact size matters: summarize_state reads three bytes for each pixel with no check of
    // its own.
    if (io.failed() || preamble.thumbnail.size() != thumbnail_width * thumbnail_height * 3)
        return damaged;
    return {};
}

// Every section into the machine; empty, or why it could not be taken.
std::string load_sections(StateIo& io, const MachineParts& machine) {
    u32 count = 0;
    io.value(count);
    if (count != std::size(sections))
        return damaged;
    for (const Section& section : sections) {
        u32 tag = 0;
        u32 length = 0;
        io.value(tag);
        io.value(length);
        // The length is held against what remains before the payload is allocated, so a wrong
        // length can't ask for a huge string.
        if (io.failed() || tag != section.tag || length > io.remaining())
            return damaged;
        std::string payload(length, '\0');
        io.bytes(payload.data(), payload.size());
        // Each component reads from its own payload alone, so one that reads too much fails here
        // instead of eating into the next section.
        StateIo part(payload, io.format());
        section.carry(machine, part);
        if (part.failed())
            return part.why().empty() ? damaged : part.why();
        // Bytes left over mean the component and the file disagree on the layout, even though no
        // read failed.
        if (!part.at_end())
            return damaged;
    }
    return io.at_end() ? std::string{} : damaged;
}

// A whole machine of its own, for a state to be loaded into first.
struct ScratchMachine {
    // Members are built in the order they are declared, so machine and settings must stay above
    // loop, whose constructor receives both.
    explicit ScratchMachine(const MachineParts& live) : loop(machine, settings) {
        machine.dos.data_folder = live.machine.dos.data_folder;
    }
    MachineParts parts() { return {machine, loop}; }

    Machine machine;
    RunSettings settings;
    MainLoop loop;
};

}  // namespace

// The install marker is preferred; without it the program's size and CRC-32 identify the game. A
// program that is missing or can't be read gives a fixed text, not an error.
std::string game_tie(const std::string& data_folder) {
    const std::string folder = data_folder.empty() || data_folder.back() == '/' ? data_folder : data_folder + "/";
    std::string bytes;
    if (is_game_folder(folder) && read_file(folder + "install.ok", bytes))
        return "install.ok\n" + bytes;
    const auto files = list_folder_files(folder);
    const auto program = files.find("qrxsys.exe");
    if (program == files.end() || !read_file(program->second, bytes))
        return "QRXSYS.EXE missing";
    return "QRXSYS.EXE " + std::to_string(bytes.size()) + " " + std::to_string(crc32(bytes));
}

std::string save_state(const MachineParts& machine, const std::string& tie, std::span<const u32> framebuffer,
                       i64 made_at, u32 format) {
    StateIo body(format);
    // Filled by position, so the order must match the fields of Preamble.
    Preamble preamble{tie, machine.machine.frame_index, made_at, thumbnail_of(framebuffer), format};
    carry_preamble(body, preamble);
    u32 count = std::size(sections);
    body.value(count);
    std::string bytes = body.bytes();
    for (const Section& section : sections) {
        StateIo part(format);
        section.carry(machine, part);
        // load_sections reads the tag and length back through StateIo::value, so the two must
        // agree on four bytes, low byte first.
        put_le(bytes, section.tag, 4);
        put_le(bytes, part.bytes().size(), 4);
        bytes += part.bytes();
    }
    std::string file(magic);
    put_le(file, format, 4);
    put_le(file, header_bytes + bytes.size(), 8);
    put_le(file, crc32(bytes), 4);
    return file + bytes;
}

std::optional<StateSummary> summarize_state(std::string_view bytes, const std::string& tie) {
    Preamble preamble;
    if (!read_framing(bytes, preamble).empty())
        return std::nullopt;
    // A state from another game is still summarized, with the result of the tie comparison
    // recorded; only load_state refuses it.
    StateSummary summary{preamble.frame_index, preamble.made_at, {}, preamble.tie == tie};
    summary.thumbnail.resize(thumbnail_width * thumbnail_height);
    for (std::size_t i = 0; i < summary.thumbnail.size(); ++i)
        summary.thumbnail[i] = 0xFF000000u | static_cast<u32>(le_at(preamble.thumbnail, i * 3, 1)) << 16 |
                               static_cast<u32>(le_at(preamble.thumbnail, i * 3 + 1, 1)) << 8 |
                               static_cast<u32>(le_at(preamble.thumbnail, i * 3 + 2, 1));
    return summary;
}

std::string load_state(std::string_view bytes, const MachineParts& machine, const std::string& tie) {
    Preamble preamble;
    if (std::string problem = read_framing(bytes, preamble); !problem.empty())
        return problem;
    const std::string_view body = bytes.substr(header_bytes);
    if (preamble.tie != tie)
        return "it was saved from another copy of the game (another program or patch set)";

    // First into a machine of its own: the running one changes only once the whole state loads.
    {
        const auto scratch = std::make_unique<ScratchMachine>(machine);
        StateIo trial(body, preamble.format);
        // Read again only to move the stream past the preamble to the section count.
        carry_preamble(trial, preamble);
        if (std::string problem = load_sections(trial, scratch->parts()); !problem.empty())
            return problem;
    }
    // A fresh stream is needed, as the trial has been read to its end. The scratch machine is
    // already gone by now.
    StateIo live(body, preamble.format);
    carry_preamble(live, preamble);
    return load_sections(live, machine);
}

std::error_code read_state_file(const std::string& path, std::string& bytes) {
    // 64 << 20 is 67,108,864 bytes, the size limit handed to the reader.
    constexpr std::uintmax_t longest_state = std::uintmax_t{64} << 20;
    return read_whole_file(path, bytes, longest_state);
}
