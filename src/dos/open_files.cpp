#include "dos/open_files.h"

#include "host_path.h"

namespace {

constexpr std::size_t handles_available = 0x10000 - OpenFiles::first_handle;

}  // namespace

void OpenFiles::hold(u16 handle, std::FILE* stream, const std::string& host_path, bool writable) {
    std::setvbuf(stream, nullptr, _IONBF, 0);
    by_handle.insert_or_assign(handle,
                               OpenFile{std::unique_ptr<std::FILE, OpenFile::Closer>(stream), host_path, writable});
}

std::optional<u16> OpenFiles::keep(std::FILE* stream, const std::string& host_path, bool writable) {
    if (!stream)
        return std::nullopt;
    if (by_handle.size() >= handles_available) {
        std::fclose(stream);
        return std::nullopt;
    }
    // After 65531 opens the counter wraps; it then steps over the standard handles and every
    // handle still open, so a number never names two files.
    while (next_handle < first_handle || by_handle.contains(next_handle))
        ++next_handle;
    const u16 handle = next_handle++;
    hold(handle, stream, host_path, writable);
    return handle;
}

std::optional<std::size_t> OpenFiles::read(u16 handle, std::span<u8> buffer) {
    const auto file = by_handle.find(handle);
    if (file == by_handle.end())
        return std::nullopt;
    std::FILE* stream = file->second.stream.get();
    // An earlier read's end of file must not hide what another handle has written since: a
    // positioning call clears it, and on Windows also the run-time's own notion of the end.
    host_seek(stream, 0, SEEK_CUR);
    return std::fread(buffer.data(), 1, buffer.size(), stream);
}

std::optional<std::size_t> OpenFiles::write(u16 handle, std::span<const u8> data) {
    const auto file = by_handle.find(handle);
    if (file == by_handle.end())
        return std::nullopt;
    if (data.empty())
        return 0;
    std::FILE* stream = file->second.stream.get();
    host_seek(stream, 0, SEEK_CUR);  // C asks for a positioning call between a read and a write
    const std::size_t written = std::fwrite(data.data(), 1, data.size(), stream);
    std::fflush(stream);
    std::clearerr(stream);  // a refused write to a read-only stream must not poison later reads
    return written;
}

std::optional<u32> OpenFiles::seek(u16 handle, i32 offset, u8 origin) {
    const auto file = by_handle.find(handle);
    if (file == by_handle.end())
        return std::nullopt;
    std::FILE* stream = file->second.stream.get();
    // A position is 32 bits to the guest: a seek that would leave 0-FFFFFFFFh is refused like one
    // before the start, keeping the position, which is reported. The host's then never differs
    // from the one the guest was told.
    const std::int64_t current = host_tell(stream);
    std::int64_t base = origin == 0 ? 0 : current;
    if (origin != 0 && origin != 1 && host_seek(stream, 0, SEEK_END)) {
        base = host_tell(stream);
        host_seek(stream, current, SEEK_SET);
    }
    const std::int64_t target = base + offset;
    if (target >= 0 && target <= std::int64_t{0xFFFFFFFF})
        host_seek(stream, target, SEEK_SET);
    return static_cast<u32>(host_tell(stream));
}
