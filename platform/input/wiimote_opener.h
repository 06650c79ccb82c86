// Opens real Remotes on a thread of its own, so that no frame waits for one: opening a Remote
// sets up its camera over the radio link, each register write waiting up to a second for the
// Remote's answer.
//
// Gives: the opens asked for, one at a time in the order asked, and their results when the
// frame loop next asks. The thread calls only the backend's const open(): it shares nothing
// unguarded with the frame loop, which goes on using the backend and the devices.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "input/wiimote_backend.h"

namespace vantrel {

class RemoteOpener {
   public:
    struct Done {
        RemoteInfo info;
        OpenResult result;
    };

    // `backend` must outlive the opener.
    explicit RemoteOpener(const WiimoteBackend& backend);
    // Waits for an open under way, which cannot be cut short.
    ~RemoteOpener();
    RemoteOpener(const RemoteOpener&) = delete;
    RemoteOpener& operator=(const RemoteOpener&) = delete;

    void ask(const RemoteInfo& info);
    // The opens finished since the last call, oldest first.
    std::vector<Done> takeDone();
    // Waits until nothing is asked or under way, or until `deadline`; returns whether it is so.
    bool waitIdle(std::chrono::steady_clock::time_point deadline);

   private:
    void run();
    OpenResult openCatching(const RemoteInfo& info) const;

    const WiimoteBackend& backend_;
    std::mutex mutex_;
    std::condition_variable wake_;  // the worker's: something asked, or the end
    std::condition_variable idle_;  // waitIdle's: an open finished
    std::deque<RemoteInfo> asked_;
    std::vector<Done> done_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;  // last, so that it starts once everything it uses is there
};

}  // namespace vantrel
