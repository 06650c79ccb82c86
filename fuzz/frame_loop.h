// The whole program's frame loop, in this process, on controller samples made from bytes:
// the real system from its start-up, headless, until the samples run out (or HOME or Start
// ends it). Each run starts from the state a new process would have, so that what one input
// does never depends on the inputs before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gctypes.h"

namespace vantrel {

constexpr int kFuzzedFramesPerRun = 160;

// The picture on show when the run ended.
std::vector<u16> runFrameLoop(const uint8_t* data, size_t size);

}  // namespace vantrel
