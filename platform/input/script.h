// Replays a session from a script file: the Remotes and the pad as the script sets them,
// frame by frame. The grammar is in the README. The whole file is checked when it is loaded.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "input/source.h"

namespace vantrel {

class ScriptSource : public InputSource {
   public:
    using Screenshot = std::function<void(const std::string& path)>;

    // Reads and checks the whole script. A bad line throws ProgramEnd with status 2 and the
    // message "FILE:LINE: what is wrong"; a file that cannot be read, status 2 too.
    static std::unique_ptr<ScriptSource> load(const std::string& path, Screenshot screenshot);
    // The same from text in memory; `name` stands for the file in messages.
    static std::unique_ptr<ScriptSource> parse(const std::string& name, const std::string& text,
                                               Screenshot screenshot);
    ~ScriptSource() override;

    Sample startup() override;
    std::optional<Sample> next() override;
    bool live() const override { return false; }

   private:
    struct Impl;
    explicit ScriptSource(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

extern const InputBackend kScriptInput;

}  // namespace vantrel
