// The whole frame loop, headless, through every screen, on controller samples made from the
// fuzzer's bytes (see fuzzed_source.cpp): no crash, no undefined behaviour, no write outside
// the canvas, no leak.
#include <cstddef>
#include <cstdint>

#include "frame_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantrel::runFrameLoop(data, size);
    return 0;
}
