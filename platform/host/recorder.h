// Writes the session as a script that replays it: the start-up state, then each change of
// the controllers followed by the number of frames it lasted.
#pragma once

#include <memory>
#include <string>

#include "input/sample.h"

namespace vantrel {

class Recorder {
   public:
    // Opens the file; throws ProgramEnd with status 1 when it cannot be written.
    explicit Recorder(const std::string& path);
    ~Recorder();
    void tap(const Sample& sample, bool atStartup);
    // Writes what is pending and closes the file; throws ProgramEnd with status 1 on failure.
    void finish();

   private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantrel
