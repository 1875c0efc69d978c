#pragma once
// A private JACK2 server for one test: `jackd -n NAME -d dummy -r RATE -p 256` (48 kHz unless
// the test asks for another rate) under a name of its own, so no sound card is needed and parallel
// tests never meet. JACK_DEFAULT_SERVER is set for this process (and the programs it starts); the
// server is stopped by its pid.

#include <string>
#include <sys/types.h>
#include <vector>

namespace hummerlin::tests::live {

class JackTestServer {
public:
    explicit JackTestServer(int rate = 48000);
    ~JackTestServer();
    JackTestServer(const JackTestServer&) = delete;
    JackTestServer& operator=(const JackTestServer&) = delete;

    /// True once a client could connect; `why` says otherwise.
    bool running(std::string& why) const;
    const std::string& name() const noexcept { return name_; }
    /// Stops (SIGSTOP) or resumes the server: a frozen one takes connections and never
    /// answers, as a hung server does.
    void freeze(bool frozen) const;
    /// Stops the server now (SIGTERM, then SIGKILL); true when it exited.
    bool stop();

private:
    std::string name_;
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string why_;
};

/// A program started with extra environment, its output captured in files.
class ChildProgram {
public:
    ChildProgram(const std::string& binary, const std::vector<std::string>& args,
                 const std::vector<std::string>& env, const std::string& capture_prefix);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    void signal(int sig) const;
    /// The exit code, or -1 on a timeout (the child is then killed), -2 for a signal death.
    int wait(int timeout_ms);
    bool exited() const noexcept { return pid_ < 0; }
    /// Whether the running program has a socket open: a JACK client has reached for its server.
    bool holds_a_socket() const;
    std::string err() const;
    std::string out() const;

private:
    pid_t pid_ = -1;
    std::string out_path_;
    std::string err_path_;
};

/// Waits until `predicate` holds, polling every 5 ms; false after `timeout_ms`.
template <typename F> bool wait_for(F&& predicate, int timeout_ms);

} // namespace hummerlin::tests::live

#include <chrono>
#include <thread>

template <typename F> bool hummerlin::tests::live::wait_for(F&& predicate, int timeout_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
