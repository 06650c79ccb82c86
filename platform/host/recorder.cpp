// Records the session as a script: only the changes between samples are written, and runs of
// identical frames become one `frame N` (one a second at most, as the file is flushed), so an
// idle minute costs a few lines.
#include "recorder.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/output_file.h"
#include "input/buttons.h"
#include "input/script.h"
#include "program_end.h"

namespace vantrel {

namespace {

// Compares just the two fields that a `dots` line can carry.
bool sameDots(const RemoteState& a, const RemoteState& b) {
    for (int i = 0; i < 4; i++)
        if (a.dots[i].x != b.dots[i].x || a.dots[i].y != b.dots[i].y) return false;
    return true;
}

std::string buttonList(u32 mask) {
    std::string out;
    for (const ButtonName& button : kRemoteButtonNames)
        if (mask & button.mask) {
            out += ' ';
            out += button.name;
        }
    return out;
}

}  // namespace

// Keeps only what a script can say, so that samples differing elsewhere count as the same.
Sample expressibleInScript(const Sample& sample) {
    Sample out;
    for (int c = 0; c < kRemotes; c++) {
        const RemoteState& in = sample.remotes[c];
        RemoteState& remote = out.remotes[c];
        // An absent Remote keeps the default state, so leftover buttons or dots in its sample
        // cannot break a run of identical frames.
        if (!in.connected) continue;
        remote.connected = true;
        remote.buttons = in.buttons & kRemoteButtons;
        remote.accel = in.accel;
        for (int i = 0; i < 4; i++) {
            remote.dots[i].x = in.dots[i].x;
            remote.dots[i].y = in.dots[i].y;
        }
    }
    // With START as the one pad bit kept, writeChanges can treat the pad's buttons as simply on or
    // off.
    out.padButtons = sample.padButtons & PAD_BUTTON_START;
    return out;
}

RecordingScript::RecordingScript() {
    write("# Vantrel session");
}

void RecordingScript::write(const std::string& line) {
    text_ += line;
    text_ += '\n';
}

void RecordingScript::flushFrames() {
    // A run longer than kMaxFrames is split: one frame more than that gives a full `frame` line
    // and then a bare "frame". Afterwards no frame is pending, so commands may be written.
    while (pendingFrames_ > 0) {
        const uint64_t n = pendingFrames_ < kMaxFrames ? pendingFrames_ : kMaxFrames;
        write(n == 1 ? "frame" : "frame " + std::to_string(n));
        pendingFrames_ -= n;
        framesInText_ += n;
    }
}

// The commands that take the script's state from `from` to `to`.
void RecordingScript::writeChanges(const Sample& from, const Sample& to) {
    for (int c = 0; c < kRemotes; c++) {
        const std::string channel = std::to_string(c);
        RemoteState before = from.remotes[c];
        const RemoteState& after = to.remotes[c];
        if (!after.connected) {
            // Going off is all that is written. The buttons and dots held until then need no
            // release, because a later "on" starts from a fresh state.
            if (before.connected) write("remote " + channel + " off");
            continue;
        }
        if (!before.connected) {
            write("remote " + channel + " on");
            // A Remote just switched on is compared with a fresh one at rest, not with what it
            // held before, so only its departures from that state are written.
            before = RemoteState{};
            before.connected = true;
            before.accel = kAccelAtRest;
        }
        if (before.accel.x != after.accel.x || before.accel.y != after.accel.y ||
            before.accel.z != after.accel.z)
            write("accel " + channel + " " + std::to_string(after.accel.x) + " " +
                  std::to_string(after.accel.y) + " " + std::to_string(after.accel.z));
        if (!sameDots(before, after)) {
            // Trailing empty slots are dropped, while an empty one before a used one keeps its
            // place as "-". On channel 0, (0,0), (5,7), (0,0), (0,0) gives "dots 0 - 5,7", and
            // four empty slots give just "dots 0".
            int used = 4;
            while (used > 0 && after.dots[used - 1].x == 0 && after.dots[used - 1].y == 0) used--;
            std::string line = "dots " + channel;
            for (int i = 0; i < used; i++) {
                const ir_dot_t& dot = after.dots[i];
                if (dot.x == 0 && dot.y == 0) {
                    line += " -";
                } else {
                    char slot[32];
                    // Going through s32 prints a negative coordinate with its sign even from an
                    // unsigned field. Two such numbers with the space and comma need at most 24
                    // characters, which fit the slot.
                    std::snprintf(slot, sizeof slot, " %ld,%ld",
                                  static_cast<long>(static_cast<s32>(dot.x)),
                                  static_cast<long>(static_cast<s32>(dot.y)));
                    line += slot;
                }
            }
            write(line);
        }
        // Only buttons that changed are named: going from A to B on channel 0 writes "release 0
        // A", then "hold 0 B".
        if (const u32 up = before.buttons & ~after.buttons)
            write("release " + channel + buttonList(up));
        if (const u32 down = after.buttons & ~before.buttons)
            write("hold " + channel + buttonList(down));
    }
    if (from.padButtons != to.padButtons)
        write(to.padButtons ? "pad hold START" : "pad release START");
}

// Grows the current run while samples stay the same and closes it when one differs, so three equal
// frames and then a new state give "frame 3" followed by the changes. A start-up sample sets the
// state without counting as a frame.
void RecordingScript::tap(const Sample& sample, bool atStartup) {
    const Sample now = expressibleInScript(sample);
    if (atStartup) {
        // What start-up reads is stated before the first frame, against "nothing connected".
        flushFrames();
        writeChanges(last_, now);
        last_ = now;
        return;
    }
    // After a flush no frame is pending, so even an unchanged sample takes the path below, where
    // it writes no changes and starts a new run at 1.
    if (pendingFrames_ > 0 && now == last_) {
        pendingFrames_++;
        return;
    }
    flushFrames();
    writeChanges(last_, now);
    last_ = now;
    pendingFrames_ = 1;
}

void RecordingScript::screenshot(const std::string& path) {
    // Pending frames must come first, so that the replay takes its screenshot after the same frame
    // as the session did.
    flushFrames();
    write("screenshot " + scriptWord(path));
}

// Closing the run here does not alter the replay: if the state holds, the next piece simply goes
// on with another `frame` line. The frame count moves to framesTaken_ together with the text it
// belongs to.
std::string RecordingScript::takeWholeFrames() {
    flushFrames();
    framesTaken_ += framesInText_;
    framesInText_ = 0;
    std::string out;
    out.swap(text_);
    return out;
}

// Text gathers in `script` and reaches `file` only in flush. A null `file` marks a recorder that
// has finished or failed, and its public methods then do nothing.
struct Recorder::Impl {
    std::string path;
    std::function<Clock::time_point()> now;
    std::unique_ptr<OutputFile> file;
    RecordingScript script;
    bool published = false;
    uint64_t framesOnDisk = 0;
    Clock::time_point lastFlush;

    // A write failed (a full disk): what is on the disk stays, up to its last whole frame.
    [[noreturn]] void fail(const std::string& error) {
        std::string message = "cannot write " + path + ": " + error;
        std::string why;
        if (published && file->cutBackToPublished(&why))
            message += framesOnDisk == 0
                           ? "; it holds the session's start and no frame of it"
                           : "; it holds the session's first " + std::to_string(framesOnDisk) +
                                 " frames, which replay";
        else if (published)
            message += "; what was written of it may end in the middle of a line (" + why + ")";
        // Dropping the file before throwing makes later calls return at once, so a finish() during
        // the ending does not report the same failure again.
        file.reset();
        throw ProgramEnd{kExitFailure, message};
    }

    void append(const std::string& text) {
        // Cleared so that the reason given cannot be one left over from an earlier call.
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), file->stream()) != text.size())
            fail(systemReason(errno));
    }

    // Everything up to the last whole frame goes to the disk.
    void flush() {
        // framesOnDisk rises only once publish has succeeded. Until then it still counts the
        // frames of the previous flush, which is what a file cut back to its published part holds.
        append(script.takeWholeFrames());
        std::string error;
        if (!file->publish(&error)) fail(error);
        published = true;
        framesOnDisk = script.framesTaken();
        lastFlush = now();
    }
};

Recorder::Recorder(const std::string& path, std::function<Clock::time_point()> now)
    : impl_(std::make_unique<Impl>()) {
    // Set before the file is opened, as fail names the path in its message.
    impl_->path = path;
    impl_->now = std::move(now);
    std::string error;
    impl_->file = OutputFile::open(path, &error);
    if (!impl_->file) impl_->fail(error);
}

// Defined where Impl is complete, as unique_ptr needs to delete it. Text still waiting in the
// script is not written here; that takes finish().
Recorder::~Recorder() = default;

void Recorder::tap(const Sample& sample, bool atStartup) {
    // The first tap flushes before any frame exists, which puts the heading in place. Later
    // flushes happen only when a tap finds kFlushEvery elapsed, so no timer runs between taps.
    Impl& r = *impl_;
    if (!r.file) return;  // failed, and said so
    // Before this sample joins, every frame tapped so far is whole.
    if (!r.published || r.now() - r.lastFlush >= kFlushEvery) r.flush();
    r.script.tap(sample, atStartup);
}

void Recorder::screenshot(const std::string& path) {
    if (impl_->file) impl_->script.screenshot(path);
}

void Recorder::finish() {
    Impl& r = *impl_;
    if (!r.file) return;  // finished already, or failed and said so
    r.flush();
    std::string error;
    // Taken out of `r` only after the flush, which still writes through it. From here a second
    // finish() does nothing, even if closing the file fails.
    std::unique_ptr<OutputFile> file = std::move(r.file);
    if (!file->finish(&error))
        throw ProgramEnd{kExitFailure, "cannot write " + r.path + ": " + error};
}

}  // namespace vantrel
