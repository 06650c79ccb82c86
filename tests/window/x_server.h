// What the tests under an X server of their own share: a child process that never outlives
// the test, and Xvfb started on a free display.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// A child process that is killed and reaped however the test ends.
class Child {
   public:
    // The child inherits the test's descriptors, so a pipe end can be handed over; `env` is
    // added to the test's environment, and its standard error goes to `errPath` when one is
    // given.
    Child(std::vector<std::string> argv, const std::vector<std::string>& env,
          const std::string& errPath = "");
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status, or nothing if it is still running after `timeout`.
    std::optional<int> wait(std::chrono::milliseconds timeout);

   private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Starts Xvfb with one screen of `screen` ("WxHxDEPTH") on a display it picks, into *server,
// and points DISPLAY at it (WAYLAND_DISPLAY unset). Returns the display (":N"), or empty when
// Xvfb did not say it had started within a generous time.
std::string startXServer(const std::string& screen, std::optional<Child>* server);
