/*
 * Runs a jackd with the dummy driver and other programs as child processes of a test. Both classes
 * start their child through spawn(), keep its pid and collect its exit status with waitpid(),
 * directly or by polling in reap(). A positive pid_ means a child not yet collected, and it goes
 * to -1 once the status is taken, so that no later signal reaches a reused pid. The server has to
 * be constructed before the programs that use it, because its constructor sets the JACK variables
 * they inherit through environ.
 */
#include "jack_test_server.hpp"

#include <jack/jack.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace hummerlin::tests::live {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void quiet(const char*) {}

// Exit status of `pid` once it is gone, within `timeout_ms`; nothing while it runs.
bool reap(pid_t pid, int timeout_ms, int& status) {
    // waitpid() returns 0 while the child runs, so polling goes on until it returns the pid
    // itself. Success also removes the zombie, so a pid can be reaped once.
    return wait_for([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout_ms);
}

// Everything is prepared before fork(): the test process has JACK threads running, and the
// child may only call what is safe between fork and exec.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& out, const std::string& err) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // The key keeps its '=', so an override "FOO=1" replaces "FOO=0" but leaves "FOOBAR=0"
        // alone.
        const std::string key = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& x : env) {
            replaced = replaced || x.starts_with(key);
        }
        if (!replaced) {
            environment.push_back(entry);
        }
    }
    environment.insert(environment.end(), env.begin(), env.end());
    // These pointers refer to the strings' own buffers, so environment must not change from here
    // until exec.
    std::vector<char*> envp;
    for (auto& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> arguments = argv;
    std::vector<char*> args;
    for (auto& a : arguments) {
        args.push_back(a.data());
    }
    args.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    // A test that crashes must not leave its server (or program) running.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    // With one path for both streams the descriptor is shared; a second open would truncate the
    // file and write from its own offset.
    const int r = out == err ? o : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(r, 2);
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
}

} // namespace

JackTestServer::JackTestServer(int rate) {
    // The pid separates test processes, and the counter separates servers within one process.
    static std::atomic<int> counter{0};
    name_ = "hummerlin-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    const std::vector<std::string> argv = {
        "jackd", "-n", name_, "-d", "dummy", "-r", std::to_string(rate), "-p", "256"};
    const std::string log = "/tmp/" + name_ + ".log";
    pid_ = spawn(argv, {}, log, log);
    jack_set_error_function(&quiet);
    jack_set_info_function(&quiet);
    // The wait ends early in two cases, a successful probe connection or a dead jackd; pid_ tells
    // them apart afterwards.
    ready_ = wait_for(
        [&] {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return true; // gone: not ready
            }
            jack_status_t s{};
            jack_client_t* c = jack_client_open("probe", JackNoStartServer, &s);
            if (c == nullptr) {
                return false;
            }
            jack_client_close(c);
            return true;
        },
        10000);
    // A jackd that exited made the wait succeed but left pid_ at -1, so it counts as not ready.
    // After a timeout pid_ stays positive and the destructor still stops the process.
    ready_ = ready_ && pid_ > 0;
    if (!ready_) {
        why_ = "jackd did not start: " + read_all(log);
    }
    ::unlink(log.c_str());
}

JackTestServer::~JackTestServer() {
    stop();
}

bool JackTestServer::running(std::string& why) const {
    why = why_;
    return ready_;
}

void JackTestServer::freeze(bool frozen) const {
    if (pid_ > 0) {
        ::kill(pid_, frozen ? SIGSTOP : SIGCONT);
    }
}

bool JackTestServer::stop() {
    if (pid_ <= 0) {
        return true;
    }
    ::kill(pid_, SIGCONT); // a frozen server would not act on the request to stop
    ::kill(pid_, SIGTERM);
    int status = 0;
    if (!reap(pid_, 5000, status)) {
        ::kill(pid_, SIGKILL);
        reap(pid_, 5000, status);
    }
    pid_ = -1;
    return true;
}

ChildProgram::ChildProgram(const std::string& binary, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, const std::string& capture_prefix)
    : out_path_(capture_prefix + ".out"), err_path_(capture_prefix + ".err") {
    std::vector<std::string> argv = {binary};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = spawn(argv, env, out_path_, err_path_);
}

ChildProgram::~ChildProgram() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

bool ChildProgram::holds_a_socket() const {
    if (pid_ <= 0) {
        return false;
    }
    std::error_code ec;
    const std::filesystem::path fds = "/proc/" + std::to_string(pid_) + "/fd";
    // If the directory cannot be opened, the error code overload yields an end iterator, and the
    // answer is false.
    for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
        std::error_code link_ec;
        const auto target = std::filesystem::read_symlink(fd.path(), link_ec);
        if (!link_ec && target.native().starts_with("socket:")) {
            return true;
        }
    }
    return false;
}

void ChildProgram::signal(int sig) const {
    if (pid_ > 0) {
        ::kill(pid_, sig);
    }
}

int ChildProgram::wait(int timeout_ms) {
    if (pid_ <= 0) {
        return -1;
    }
    int status = 0;
    // On a timeout the blocking waitpid() after SIGKILL collects the child, so no zombie stays
    // behind.
    if (!reap(pid_, timeout_ms, status)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return -1;
    }
    pid_ = -1;
    // An exit with 3 returns 3 and a death by SIGTERM returns -2; 127 can also mean that exec
    // failed in spawn().
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

std::string ChildProgram::err() const {
    return read_all(err_path_);
}

std::string ChildProgram::out() const {
    return read_all(out_path_);
}

} // namespace hummerlin::tests::live
