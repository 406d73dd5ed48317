#pragma once

// Keeps installs from overlapping each other and from replacing the game folder under a game that
// runs from it. An install (or the recovery of one) holds the home folder's "install.lock" alone;
// a game running from the game folder holds it shared, with any other such game. The lock belongs
// to the open file, so the system lets go of it when the process ends, however it ends; the file
// itself stays. Taking it never waits.

#include <string>
#include <system_error>

class HomeLock {
public:
    enum class Kind { shared, exclusive };

    HomeLock(const std::string& home, Kind kind);
    ~HomeLock();
    HomeLock(const HomeLock&) = delete;
    HomeLock& operator=(const HomeLock&) = delete;

    bool held() const { return holding; }
    // Why the lock file could not be opened; clear when it was opened but someone else holds the lock.
    std::error_code error() const { return open_error; }

private:
#ifdef _WIN32
    void* handle = nullptr;
#else
    int descriptor = -1;
#endif
    bool holding = false;
    std::error_code open_error;
};
