/*
 * Writes a file whole or not at all: replace_file puts the bytes in a new file beside the target,
 * flushes and closes it, then renames it over the target, so a failure before the rename leaves
 * the old contents alone. It does not look at where the path lies; among_game_files answers that,
 * and write_own_file joins the two. Results are an empty string for success or the reason for the
 * player.
 */
#include "shell/own_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "host_path.h"
#include "launcher/folders.h"

namespace fs = std::filesystem;

namespace {

std::string reason(int error) { return std::generic_category().message(error); }

#ifdef _WIN32
int process_id() { return _getpid(); }
int create_new(const fs::path& path) {
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
bool write_all(int file, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        // _write takes an unsigned count but returns an int, so chunks stay at 1 GiB, which both
        // can hold.
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - at, std::size_t{1} << 30));
        const int n = _write(file, bytes.data() + at, chunk);
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}
bool flush_to_disk(int file) { return _commit(file) == 0; }
int close_file(int file) { return _close(file); }
void flush_folder(const fs::path&) {}  // NTFS keeps its directory entries in its own journal
#else
int process_id() { return static_cast<int>(::getpid()); }
// O_EXCL makes the file or fails, also when a link (even a dangling one) has the name.
int create_new(const fs::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}
bool write_all(int file, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(file, bytes.data() + at, bytes.size() - at);
        // A signal came before anything was written; the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}
bool flush_to_disk(int file) { return ::fsync(file) == 0; }
int close_file(int file) { return ::close(file); }
// The rename itself reaches the disk only with its folder.
void flush_folder(const fs::path& folder) {
    // A bare file name has an empty parent path, which stands for the current folder.
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}
#endif

// A name beside the path that this process alone uses: two programs saving to one path at the
// same moment each write their own.
std::string temporary_name(const std::string& path) {
    static std::atomic<unsigned> made{0};
    return path + ".new-" + std::to_string(process_id()) + "-" + std::to_string(made++);
}

}  // namespace

std::string replace_file(const std::string& path, const std::string& bytes) {
    const fs::path target = host_path(path);
    std::error_code error;
    // symlink_status looks at the link itself. A link passes the test below, and the rename then
    // replaces the link, not the file it points to.
    const fs::file_status status = fs::symlink_status(target, error);
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_symlink(status))
        return "something other than a file is there";

    std::string temporary;
    int file = -1;
    // Another name is tried just when the last one was taken; any other error, such as a missing
    // folder, would repeat and ends the loop.
    for (unsigned attempt = 0; attempt < 100 && file < 0; ++attempt) {
        temporary = temporary_name(path);
        errno = 0;
        file = create_new(host_path(temporary));
        if (file < 0 && errno != EEXIST)
            break;
    }
    if (file < 0)
        return reason(errno ? errno : EEXIST);
    // The bytes are flushed before the rename, or a crash could leave the target's name on a file
    // whose contents never reached the disk.
    bool written = write_all(file, bytes) && flush_to_disk(file);
    // Saved at once, because close_file may change errno. An error from closing counts only when
    // the writing had gone well.
    int write_error = written ? 0 : errno;
    if (close_file(file) != 0 && written) {
        written = false;
        write_error = errno;
    }
    std::error_code rename_error;
    if (written)
        fs::rename(host_path(temporary), target, rename_error);
    if (!written || rename_error) {
        std::error_code ignored;
        fs::remove(host_path(temporary), ignored);
        return rename_error ? rename_error.message() : reason(write_error ? write_error : EIO);
    }
    flush_folder(target.parent_path());
    return {};
}

bool among_game_files(const std::string& path, const std::string& data_folder) {
    std::error_code error;
    // Made absolute first, so that a bare name such as "a.sav" gets the current folder as its
    // parent.
    const fs::path folder = fs::absolute(host_path(path), error).parent_path();
    if (error)
        return false;
    // equivalent compares the folders on disk, so another spelling or a link to the data folder
    // matches too. If it fails it returns false, and the check below decides.
    if (!data_folder.empty() && fs::equivalent(folder, host_path(data_folder), error))
        return true;
    // Joining an empty name adds the closing separator: "/a/b" becomes "/a/b/".
    return is_game_folder(utf8_text(folder / ""));
}

std::string write_own_file(const std::string& path, const std::string& bytes, const std::string& data_folder) {
    if (among_game_files(path, data_folder))
        return "it would lie among the game's files";
    return replace_file(path, bytes);
}
