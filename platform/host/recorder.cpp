// Records the session as a script: only the changes between samples are written, and runs of
// identical frames become one `frame N`, so an idle minute costs one line.
#include "recorder.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "input/buttons.h"
#include "program_end.h"

namespace vantrel {

namespace {

constexpr uint64_t kMaxFramesPerLine = 1000000000;

// Keeps only what a script can say, so that samples differing elsewhere count as the same.
Sample expressible(const Sample& sample) {
    Sample out;
    for (int c = 0; c < kRemotes; c++) {
        const RemoteState& in = sample.remotes[c];
        RemoteState& remote = out.remotes[c];
        if (!in.connected) continue;
        remote.connected = true;
        remote.buttons = in.buttons & kRemoteButtons;
        remote.accel = in.accel;
        for (int i = 0; i < 4; i++) {
            remote.dots[i].x = in.dots[i].x;
            remote.dots[i].y = in.dots[i].y;
        }
    }
    out.padButtons = sample.padButtons & PAD_BUTTON_START;
    return out;
}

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

struct Recorder::Impl {
    std::string path;
    std::FILE* file = nullptr;
    Sample last;                 // as expressible, the state the script has set so far
    uint64_t pendingFrames = 0;  // frames of `last` not yet written
    bool failed = false;

    [[noreturn]] void fail(int error) {
        failed = true;
        if (file != nullptr) std::fclose(file);
        file = nullptr;
        throw ProgramEnd{kExitFailure, "cannot write " + path + ": " + std::strerror(error)};
    }

    void write(const std::string& line) {
        if (file == nullptr) return;
        if (std::fputs(line.c_str(), file) == EOF || std::fputc('\n', file) == EOF)
            fail(errno != 0 ? errno : EIO);
    }

    void flushFrames() {
        while (pendingFrames > 0) {
            const uint64_t n =
                pendingFrames < kMaxFramesPerLine ? pendingFrames : kMaxFramesPerLine;
            write(n == 1 ? "frame" : "frame " + std::to_string(n));
            pendingFrames -= n;
        }
    }

    // The commands that take the script's state from `from` to `to`.
    void writeChanges(const Sample& from, const Sample& to) {
        for (int c = 0; c < kRemotes; c++) {
            const std::string channel = std::to_string(c);
            RemoteState before = from.remotes[c];
            const RemoteState& after = to.remotes[c];
            if (!after.connected) {
                if (before.connected) write("remote " + channel + " off");
                continue;
            }
            if (!before.connected) {
                write("remote " + channel + " on");
                before = RemoteState{};
                before.connected = true;
                before.accel = kAccelAtRest;
            }
            if (before.accel.x != after.accel.x || before.accel.y != after.accel.y ||
                before.accel.z != after.accel.z)
                write("accel " + channel + " " + std::to_string(after.accel.x) + " " +
                      std::to_string(after.accel.y) + " " + std::to_string(after.accel.z));
            if (!sameDots(before, after)) {
                int used = 4;
                while (used > 0 && after.dots[used - 1].x == 0 && after.dots[used - 1].y == 0)
                    used--;
                std::string line = "dots " + channel;
                for (int i = 0; i < used; i++) {
                    const ir_dot_t& dot = after.dots[i];
                    if (dot.x == 0 && dot.y == 0)
                        line += " -";
                    else {
                        char slot[32];
                        std::snprintf(slot, sizeof slot, " %ld,%ld",
                                      static_cast<long>(static_cast<s32>(dot.x)),
                                      static_cast<long>(static_cast<s32>(dot.y)));
                        line += slot;
                    }
                }
                write(line);
            }
            if (const u32 up = before.buttons & ~after.buttons)
                write("release " + channel + buttonList(up));
            if (const u32 down = after.buttons & ~before.buttons)
                write("hold " + channel + buttonList(down));
        }
        if (from.padButtons != to.padButtons)
            write(to.padButtons ? "pad hold START" : "pad release START");
    }
};

Recorder::Recorder(const std::string& path) : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    impl_->file = std::fopen(path.c_str(), "w");
    if (impl_->file == nullptr) impl_->fail(errno);
    impl_->write("# Vantrel session");
}

Recorder::~Recorder() {
    if (impl_->file != nullptr) std::fclose(impl_->file);
}

void Recorder::tap(const Sample& sample, bool atStartup) {
    Impl& r = *impl_;
    const Sample now = expressible(sample);
    if (atStartup) {
        // What start-up reads is stated before the first frame, against "nothing connected".
        r.flushFrames();
        r.writeChanges(r.last, now);
        r.last = now;
        return;
    }
    if (r.pendingFrames > 0 && now == r.last) {
        r.pendingFrames++;
        return;
    }
    r.flushFrames();
    r.writeChanges(r.last, now);
    r.last = now;
    r.pendingFrames = 1;
}

void Recorder::finish() {
    Impl& r = *impl_;
    if (r.file == nullptr) return;  // finished already, or failed and said so
    r.flushFrames();
    errno = 0;
    const bool flushed = std::fflush(r.file) == 0 && std::ferror(r.file) == 0;
    const int error = errno != 0 ? errno : EIO;
    if (!flushed) r.fail(error);
    std::FILE* file = r.file;
    r.file = nullptr;
    if (std::fclose(file) != 0) r.fail(errno != 0 ? errno : EIO);
}

}  // namespace vantrel
