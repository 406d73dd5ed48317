#include "launcher/home_lock.h"

#include "host_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {
constexpr const char* lock_name = "install.lock";
}

#ifdef _WIN32

HomeLock::HomeLock(const std::string& home, Kind kind) {
    handle = CreateFileW(host_path(home + lock_name).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        handle = nullptr;
        open_error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
        return;
    }
    OVERLAPPED whole{};
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == Kind::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    // Only a lock that someone else holds keeps this one out: where the file system has no locks,
    // nothing can be kept out, and the program goes on as before there were any.
    holding = LockFileEx(handle, flags, 0, 1, 0, &whole) != 0 || GetLastError() != ERROR_LOCK_VIOLATION;
}

HomeLock::~HomeLock() {
    if (handle)
        CloseHandle(handle);
}

#else

HomeLock::HomeLock(const std::string& home, Kind kind) {
    // Not through a link: whoever put one there cannot make the lock open something else.
    descriptor = ::open(host_path(home + lock_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                        0644);
    if (descriptor < 0) {
        open_error = std::error_code(errno, std::generic_category());
        return;
    }
    // Only a lock that someone else holds keeps this one out: where the file system has no locks,
    // nothing can be kept out, and the program goes on as before there were any.
    holding = ::flock(descriptor, (kind == Kind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

HomeLock::~HomeLock() {
    if (descriptor >= 0)
        ::close(descriptor);
}

#endif
