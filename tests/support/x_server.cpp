/*
 * Decides once per process whether window tests have a display and remembers the answer. A server
 * that answers at DISPLAY is used as it is; otherwise Xvfb is forked, its display number is read
 * back through a pipe and DISPLAY is pointed at it. The child's process id is kept so that it can
 * be stopped at exit or after a failed start.
 */
#include "x_server.hpp"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace hummerlin::editor::testing {
namespace {

pid_t xvfb_pid = -1;

void stop_xvfb() {
    // kill with -1 would signal every process it may, so a call after the child is reaped must do
    // nothing.
    if (xvfb_pid > 0) {
        kill(xvfb_pid, SIGTERM);
        waitpid(xvfb_pid, nullptr, 0);
        xvfb_pid = -1;
    }
}

bool server_answers() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return false;
    }
    XCloseDisplay(d);
    return true;
}

// Xvfb picks a free display number itself and writes it to the descriptor given.
bool start_xvfb(std::string& why) {
    int fds[2];
    if (pipe(fds) != 0) {
        why = "pipe failed";
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        why = "fork failed";
        return false;
    }
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1400x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        // Reached only when execlp fails; _exit skips the atexit handlers and stdio buffers
        // inherited from the parent.
        _exit(127);
    }
    // While the parent held the write end, the read loop would never see end of file if Xvfb
    // exited without writing a number.
    close(fds[1]);
    xvfb_pid = pid;
    std::atexit(stop_xvfb);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        why = "Xvfb did not start (is the xvfb package installed?)";
        stop_xvfb();
        return false;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    for (int i = 0; i < 100; ++i) {
        if (server_answers()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "Xvfb started but does not answer";
    return false;
}

} // namespace

bool ensure_x_server(std::string& why) {
    static int state = 0; // 0 unknown, 1 up, -1 unavailable
    static std::string reason;
    if (state == 0) {
        // The final 0 keeps a value the caller has already set.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0' && server_answers()) {
            state = 1;
        } else {
            state = start_xvfb(reason) ? 1 : -1;
        }
    }
    why = reason;
    return state == 1;
}

} // namespace hummerlin::editor::testing
