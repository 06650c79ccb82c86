// Writes the session as a script that replays it: the start-up state, then each change of
// the controllers followed by the number of frames it lasted, and the screenshots a replayed
// script took.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "input/sample.h"

namespace vantrel {

// What of a sample a script can say; the rest is left out of the recording.
Sample expressibleInScript(const Sample& sample);

// The text of a recording as it grows, handed out a whole number of frames at a time.
class RecordingScript {
   public:
    RecordingScript();
    void tap(const Sample& sample, bool atStartup);
    void screenshot(const std::string& path);
    // The script from where the last call left off up to the last whole frame tapped (the
    // frame of the last tap is whole once the next one begins). A script cut after any of
    // these pieces replays the frames it holds.
    std::string takeWholeFrames();
    // How many frames the pieces taken so far hold.
    uint64_t framesTaken() const { return framesTaken_; }

   private:
    void flushFrames();
    void writeChanges(const Sample& from, const Sample& to);
    void write(const std::string& line);

    std::string text_;
    Sample last_;                 // as expressible, the state the script has set so far
    uint64_t pendingFrames_ = 0;  // frames of `last_` not yet in text_
    uint64_t framesInText_ = 0;
    uint64_t framesTaken_ = 0;
};

class Recorder {
   public:
    using Clock = std::chrono::steady_clock;
    // Opens the file; throws ProgramEnd with status 1 when it cannot be written. `now` is the
    // clock the flushes follow.
    explicit Recorder(const std::string& path, std::function<Clock::time_point()> now = Clock::now);
    ~Recorder();
    // The recording is put in place under its name at the first tap and is then flushed to the
    // disk at least once a second, a whole number of frames at a time, so that it replays
    // whenever the program stops. Throws ProgramEnd with status 1 when it cannot be written;
    // the file is then cut back to the last whole frame on the disk, and the message says how
    // many frames it holds.
    void tap(const Sample& sample, bool atStartup);
    void screenshot(const std::string& path);
    // Writes what is pending and closes the file; throws ProgramEnd with status 1 on failure.
    void finish();

    static constexpr Clock::duration kFlushEvery = std::chrono::seconds(1);

   private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantrel
