// What every controller source provides: the state start-up reads, then one sample a frame.
// Sources live in this folder, one file each (script replay, simulated Remotes, real Remotes).
#pragma once

#include <optional>

#include "sample.h"

namespace vantrel {

class InputSource {
public:
    virtual ~InputSource() = default;
    // What the controllers show before the first frame; asked once, at start-up.
    virtual Sample startup() = 0;
    // The next frame's sample, or nothing when the input has ended (the script is over, the
    // window was closed): the program then ends like a console switched off.
    virtual std::optional<Sample> next() = 0;
};

}  // namespace vantrel
