#include "host_path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

fs::path host_path(const std::string& utf8) {
    try {
        return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
    } catch (const std::exception&) {
        // Only Windows converts, and it refuses "?" in any name: nothing is found or made there.
        return fs::path("?");
    }
}

std::string utf8_text(const fs::path& path) {
    try {
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    } catch (const std::exception&) {
        return {};
    }
}

std::string lower_case(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

fs::path find_entry(const fs::path& folder, const std::string& name) {
    const fs::path exact = folder / host_path(name);
    std::error_code error;
    // symlink_status does not follow a link, so a link whose target is gone still counts as the
    // exact entry.
    if (fs::exists(fs::symlink_status(exact, error)))
        return exact;
    const std::string wanted = lower_case(name);
    // Only the folder's own entries are compared, so a name with a separator in it can match by
    // the exact test alone.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (lower_case(utf8_text(it->path().filename())) == wanted)
            return it->path();
    }
    return {};
}

std::FILE* open_host_file(const std::string& utf8_path, const char* mode) {
    if (utf8_path.empty())
        return nullptr;
    const fs::path path = host_path(utf8_path);
#ifdef _WIN32
    // No FIFOs here; a folder or a device fails the check after the open.
    const std::wstring wide_mode(mode, mode + std::strlen(mode));
    std::FILE* file = _wfopen(path.c_str(), wide_mode.c_str());
    struct _stat64 status;
    if (file && (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
#else
    // Opened without waiting, so a FIFO cannot hold the program; checked on the open descriptor,
    // so the file cannot change between the check and the open.
    const bool update = std::strchr(mode, '+') != nullptr;
    // "r+b" gives O_RDWR without O_CREAT, so the file must exist; "w+b" gives O_RDWR with O_CREAT
    // and O_TRUNC.
    int flags = update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (mode[0] == 'w')
        flags |= O_CREAT | O_TRUNC;
    const int descriptor = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    std::FILE* file = nullptr;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) == 0)
        file = ::fdopen(descriptor, mode);
    // A successful fdopen takes over the descriptor and fclose then closes it; without a stream it
    // would leak unless closed here.
    if (!file)
        ::close(descriptor);
    return file;
#endif
}

bool host_seek(std::FILE* file, std::int64_t offset, int origin) {
#ifdef _WIN32
    return _fseeki64(file, offset, origin) == 0;
#else
    return ::fseeko(file, static_cast<off_t>(offset), origin) == 0;
#endif
}

std::int64_t host_tell(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<std::int64_t>(::ftello(file));
#endif
}

std::error_code read_whole_file(const std::string& path, std::string& bytes, std::uintmax_t limit) {
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_host_file(path, "rb"), std::fclose);
    if (!file)  // no errno: something other than a regular file is there
        return std::error_code(errno ? errno : EINVAL, std::generic_category());
    // The size of what was opened, before anything is read: a file past the limit is not read at
    // all, and a plausible one gets room for the whole at once (growing would briefly hold two
    // copies). A size past any game file is not trusted that far.
    const bool sized = host_seek(file.get(), 0, SEEK_END);
    const std::int64_t size = host_tell(file.get());
    if (!sized || size < 0 || !host_seek(file.get(), 0, SEEK_SET))
        return std::error_code(errno ? errno : EIO, std::generic_category());
    if (static_cast<std::uintmax_t>(size) > limit)
        return std::make_error_code(std::errc::file_too_large);
    constexpr std::uintmax_t reserve_limit = std::uintmax_t{256} << 20;
    std::string content;
    content.reserve(static_cast<std::size_t>(std::min(static_cast<std::uintmax_t>(size), reserve_limit)));
    char chunk[65536];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
        if (n > limit - content.size())
            return std::make_error_code(std::errc::file_too_large);
        content.append(chunk, n);
    }
    if (std::ferror(file.get()))
        return std::error_code(errno ? errno : EIO, std::generic_category());
    bytes = std::move(content);
    return {};
}
