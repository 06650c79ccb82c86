// Replays a session from a script file: the Remotes and the pad as the script sets them,
// frame by frame. The grammar is in docs/command-line.md. The whole file is checked when it is
// loaded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/source.h"

namespace vantrel {

// A script holds at most this much, and a line at most this many bytes: enough for any
// session and any path, small enough that what a script costs in memory stays bounded.
constexpr uint64_t kMaxScriptBytes = uint64_t{64} << 20;
constexpr size_t kMaxLineBytes = 16384;
// The most frames one `frame N` runs.
constexpr uint32_t kMaxFrames = 1000000000;

class ScriptSource : public InputSource {
   public:
    using Screenshot = std::function<void(const std::string& path)>;

    // Reads and checks the whole script. A bad line throws ProgramEnd with status 2 and the
    // message "FILE:LINE: what is wrong"; a file that cannot be read, a folder, a script past
    // the limits above, status 2 too, as soon as it is known.
    static std::unique_ptr<ScriptSource> load(const std::string& path, Screenshot screenshot);
    // The same from text in memory; `name` stands for the file in messages.
    static std::unique_ptr<ScriptSource> parse(const std::string& name, std::string_view text,
                                               Screenshot screenshot);
    ~ScriptSource() override;

    struct ScreenshotLine {
        size_t line;
        std::string path;
    };
    // The script's screenshot commands, in order, for the checks made before it runs.
    std::vector<ScreenshotLine> screenshotLines() const;

    Sample startup() override;
    std::optional<Sample> next() override;
    bool live() const override { return false; }

   private:
    struct Impl;
    explicit ScriptSource(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A word as a script writes it so that the loader reads back exactly `text`: as it is when it
// can be, otherwise in double quotes, with a backslash before a quote or a backslash. (No
// line end or NUL byte can be written.)
std::string scriptWord(std::string_view text);

extern const InputBackend kScriptInput;

}  // namespace vantrel
