#include "input/wiimote_opener.h"

#include <pthread.h>

#include <exception>
#include <utility>

namespace vantrel {

RemoteOpener::RemoteOpener(const WiimoteBackend& backend)
    : backend_(backend), worker_([this] { run(); }) {}

RemoteOpener::~RemoteOpener() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        asked_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void RemoteOpener::ask(const RemoteInfo& info) {
    {
        std::lock_guard lock(mutex_);
        asked_.push_back(info);
    }
    wake_.notify_one();
}

std::vector<RemoteOpener::Done> RemoteOpener::takeDone() {
    std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
}

bool RemoteOpener::waitIdle(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return idle_.wait_until(lock, deadline, [this] { return asked_.empty() && !busy_; });
}

void RemoteOpener::run() {
    // Named for ps, top and debuggers; a name that cannot be set leaves the program's.
    (void)pthread_setname_np(pthread_self(), "remote opener");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !asked_.empty(); });
        if (stopping_) return;
        RemoteInfo info = std::move(asked_.front());
        asked_.pop_front();
        busy_ = true;
        lock.unlock();
        OpenResult result = openCatching(info);
        lock.lock();
        busy_ = false;
        done_.push_back({std::move(info), std::move(result)});
        idle_.notify_all();
    }
}

// An exception must not end the thread, and with it the program: it becomes the reason the
// device could not be opened.
OpenResult RemoteOpener::openCatching(const RemoteInfo& info) const {
    try {
        return backend_.open(info);
    } catch (const std::exception& e) {
        OpenResult failed;
        failed.error = OpenError::kOther;
        failed.detail = e.what();
        return failed;
    }
}

}  // namespace vantrel
