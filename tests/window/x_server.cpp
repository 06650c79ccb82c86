/*
 * Runs child processes for tests and brings up an Xvfb server as one of them. A Child forks and
 * execs in its constructor, is polled through wait, and is killed and reaped by its destructor if
 * no status was collected. startXServer places such a Child in the caller's optional, then reads
 * the display number from a pipe, so the server lives as long as that optional holds it.
 */
#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
}  // namespace

Child::Child(std::vector<std::string> argv, const std::vector<std::string>& env,
             const std::string& errPath) {
    pid_ = fork();
    if (pid_ == 0) {
        // Even if the test itself is killed (a ctest timeout), nothing outlives it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // putenv keeps the pointer rather than a copy; the strings stay alive in the forked
        // process until exec.
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        if (!errPath.empty()) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) dup2(err, 2);
        }
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp fails; wait then reports 127.
        _exit(127);
    }
}

Child::~Child() {
    // A stored status means the pid was already reaped and may belong to another process.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    while (!status_) {
        int st = 0;
        const pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            // Death by signal 9 gives 128 + 9 = 137.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
        if (Clock::now() > until) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
    return status_;
}

// Xvfb picks a free display itself and writes its number on the pipe it is given.
std::string startXServer(const std::string& screen, std::optional<Child>* server) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    server->emplace(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                 screen, "-nolisten", "tcp", "-noreset"},
        std::vector<std::string>{});
    // With the parent's write end closed, read returns 0 if Xvfb exits early, instead of the loop
    // waiting out the deadline.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Generous: a busy CI machine.
    const auto until = Clock::now() + 60s;
    while (number.find('\n') == std::string::npos && Clock::now() < until) {
        // The 200 ms limit lets the loop recheck the deadline.
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) return {};
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on ":" + a temporary string.
    std::string display;
    // "42\n" becomes ":42".
    display.assign(":").append(number, 0, number.find('\n'));
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    return display;
}
