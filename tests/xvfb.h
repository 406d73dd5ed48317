/*
 * Forks and executes the server, then polls for its socket file for about five seconds at most. A
 * failed start is reported through ready(), which callers need to check before using display().
 */
#pragma once

// A private X server for tests that open a real window: Xvfb on a display of its own, stopped
// with the object.

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

class Xvfb {
public:
    Xvfb() {
        // Derived from the process id, giving 500 to 899, so that test processes running side by
        // side tend to get different displays.
        const int number = 500 + static_cast<int>(getpid() % 400);
        display_ = ":" + std::to_string(number);
        pid_ = fork();
        if (pid_ == 0) {
            execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            // Reached only if the exec fails; _exit skips the exit handlers and stream buffers
            // inherited from the test process.
            _exit(127);
        }
        const std::filesystem::path socket = "/tmp/.X11-unix/X" + std::to_string(number);
        for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ready_ = std::filesystem::exists(socket);
    }
    ~Xvfb() {
        // After a failed fork pid_ is -1, and kill(-1) would signal every process the user may
        // signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Reaps the child so that it does not remain as a zombie.
            waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would stop the same process a second time.
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ready() const { return ready_; }
    const std::string& display() const { return display_; }

private:
    std::string display_;
    pid_t pid_ = -1;
    bool ready_ = false;
};
