// The recorder against the loader: any session of samples and screenshots (paths with
// spaces, '#', quotes, backslashes) is recorded, and the loader reads back the very samples
// a script can say and the same screenshots at the same frames, both from the whole
// recording and from what was on the disk at each flush, cut after whole frames.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzzed_source.h"
#include "host/recorder.h"
#include "input/script.h"
#include "program_end.h"

namespace {

using namespace vantrel;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "recorder: %s\n", what);
    std::abort();
}

struct Session {
    std::vector<Sample> frames;            // frames[0] is the start-up state
    std::vector<std::string> screenshots;  // "PATH@N": after N frames
};

Session replay(const std::string& text) {
    Session out;
    size_t delivered = 0;
    try {
        auto source =
            ScriptSource::parse("recorded", text, [&out, &delivered](const std::string& path) {
                out.screenshots.push_back(path + "@" + std::to_string(delivered));
            });
        out.frames.push_back(source->startup());
        while (std::optional<Sample> s = source->next()) {
            out.frames.push_back(*s);
            delivered++;
        }
    } catch (const ProgramEnd& end) {
        std::fprintf(stderr, "%s\n", end.message.c_str());
        broken("a recording does not load");
    }
    return out;
}

// Start-up reads no buttons and no pad, so a script's start-up may show them either way.
Sample withoutButtons(Sample s) {
    for (RemoteState& r : s.remotes) r.buttons = 0;
    s.padButtons = 0;
    return s;
}

// The recording up to a flush holds a prefix of the session.
void checkPrefix(const Session& whole, const Session& part) {
    if (part.frames.size() > whole.frames.size()) broken("more frames than were recorded");
    for (size_t i = 0; i < part.frames.size(); i++) {
        const bool same = i == 0 ? withoutButtons(part.frames[0]) == withoutButtons(whole.frames[0])
                                 : part.frames[i] == whole.frames[i];
        if (!same) broken("a frame differs");
    }
    if (part.screenshots.size() > whole.screenshots.size()) broken("more screenshots");
    for (size_t i = 0; i < part.screenshots.size(); i++)
        if (part.screenshots[i] != whole.screenshots[i]) broken("a screenshot differs");
}

std::string anyPath(FuzzedBytes& bytes) {
    std::string path;
    const int length = 1 + bytes.byte() % 24;
    for (int i = 0; i < length; i++) {
        const char c = static_cast<char>(bytes.byte());
        // No line end or NUL byte: nothing a script can hold, so nothing a replay can give.
        path += (c == '\n' || c == '\0') ? '_' : c;
    }
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedBytes bytes(data, size);
    RecordingScript recording;
    Session expected;
    std::string disk;
    std::vector<std::string> flushed;  // what the disk held at each flush

    Sample sample;
    applyFuzzedStep(bytes, &sample);
    recording.tap(sample, true);
    const Sample startup = sample;
    expected.frames.push_back(expressibleInScript(sample));
    for (int steps = 0; steps < 300 && !bytes.empty(); steps++) {
        const uint8_t what = bytes.byte();
        if (what % 7 == 0) {
            const std::string path = anyPath(bytes);
            recording.screenshot(path);
            expected.screenshots.push_back(path + "@" + std::to_string(expected.frames.size() - 1));
            continue;
        }
        if (what % 7 == 1) {
            disk += recording.takeWholeFrames();
            flushed.push_back(disk);
            continue;
        }
        const int frames = applyFuzzedStep(bytes, &sample);
        if (expected.frames.size() == 1) {
            // As the controllers show it, the first frame sees the Remotes as start-up read
            // them, with that frame's buttons: a script cannot tell the two apart.
            for (int c = 0; c < kRemotes; c++) {
                const u32 buttons = startup.remotes[c].connected ? sample.remotes[c].buttons : 0;
                sample.remotes[c] = startup.remotes[c];
                sample.remotes[c].buttons = buttons;
            }
        }
        for (int f = 0; f < frames; f++) {
            recording.tap(sample, false);
            expected.frames.push_back(expressibleInScript(sample));
        }
    }
    disk += recording.takeWholeFrames();

    const Session whole = replay(disk);
    if (whole.frames.size() != expected.frames.size()) broken("the number of frames differs");
    checkPrefix(whole, expected);
    for (const std::string& text : flushed) checkPrefix(whole, replay(text));
    return 0;
}
