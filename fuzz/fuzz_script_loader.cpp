// The script loader on any bytes: a clean error (status 2, one line naming FILE:LINE) or a
// script that replays; never a crash, a leak or a hang. A path it reads back is the one a
// recording writes for it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "input/script.h"
#include "program_end.h"

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "script loader: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrel;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> shots;
    try {
        auto script = ScriptSource::parse(
            "fuzz.vscript", text, [&shots](const std::string& path) { shots.push_back(path); });
        script->startup();
        // `frame N` may run a billion frames: a bounded look at the replay is enough.
        for (int i = 0; i < 4096 && script->next(); i++) {
        }
        for (const ScriptSource::ScreenshotLine& line : script->screenshotLines()) {
            if (line.path.empty()) broken("an empty path was taken");
            auto again =
                ScriptSource::parse("again", "screenshot " + scriptWord(line.path), nullptr);
            const auto read = again->screenshotLines();
            if (read.size() != 1 || read[0].path != line.path) broken("a path does not read back");
        }
    } catch (const ProgramEnd& end) {
        if (end.status != kExitUsage) broken("a script error with another status");
        if (end.message.rfind("fuzz.vscript:", 0) != 0) broken("a message not naming the file");
        if (end.message.find('\n') != std::string::npos) broken("a message on several lines");
    }
    return 0;
}
