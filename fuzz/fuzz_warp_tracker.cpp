// The pen's way from the camera to the canvas with any calibration: the warp set from four
// corners of any doubles (NaN, infinities, huge values, coinciding points), the tracker fed
// any dots, and the drawing screen's tools drawing where they land; also the platform's own
// check of a calibration on the same corners. No undefined behaviour, no write outside the
// canvas.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "app.h"
#include "dimensions.h"
#include "fuzzed_source.h"
#include "grrlib.h"
#include "host/controllers.h"
#include "host/degenerate_warning.h"
#include "pad.h"

namespace {

using namespace vantrel;

double anyDouble(FuzzedBytes& bytes) {
    uint64_t raw = bytes.word() | static_cast<uint64_t>(bytes.word()) << 32;
    double d;
    std::memcpy(&d, &raw, sizeof d);
    return d;
}

// Corners from the bytes: raw doubles, or camera pixels as a touch would give them.
WBPoint anyCorner(FuzzedBytes& bytes) {
    if (bytes.byte() & 1) return {anyDouble(bytes), anyDouble(bytes)};
    const double x = bytes.byte() | (bytes.byte() & 3) << 8;
    const double y = (bytes.byte() | (bytes.byte() & 3) << 8) % 768;
    return wiimoteToNorm({x, y});
}

class OneSample : public InputSource {
   public:
    Sample sample;
    Sample startup() override { return sample; }
    std::optional<Sample> next() override { return sample; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedBytes bytes(data, size);
    static u16* canvas = static_cast<u16*>(std::malloc(kCanvasWords * sizeof(u16)));
    GRRLIB_buffer = canvas;

    OneSample remotes;
    remotes.sample.remotes[1].connected = true;
    remotes.sample.remotes[1].accel = kAccelAtRest;
    controllers().attach(&remotes, nullptr);
    // The lights seen now are static from here on.
    applyFuzzedStep(bytes, &remotes.sample);
    WB_Init(1);

    WBPoint source[4], target[4];
    const bool anyTargets = bytes.byte() & 1;
    for (int i = 0; i < 4; i++) source[i] = anyCorner(bytes);
    for (int i = 0; i < 4; i++) target[i] = anyTargets ? anyCorner(bytes) : calibPoints1[i];
    WB_WarpSetSource(source[0], source[1], source[2], source[3]);
    WB_WarpSetDest(target[0], target[1], target[2], target[3]);
    NormPoint captures[4], targets[4];
    for (int i = 0; i < 4; i++) {
        captures[i] = {source[i].u, source[i].v};
        targets[i] = {target[i].u, target[i].v};
    }
    calibrationCanDraw(captures, targets);

    state = STATE_DRAWING;
    needsfillscreen = 1;
    tool = bytes.byte() % 3;
    colorindex = bytes.byte() % 12;
    wbwiimotenum = 1;
    for (int frame = 0; frame < 64 && !bytes.empty(); frame++) {
        applyFuzzedStep(bytes, &remotes.sample);
        PAD_ScanPads();
        WPAD_ScanPads();
        WB_Read();
        drawingStep();
        WB_Warp({anyDouble(bytes), anyDouble(bytes)});
    }
    // The pen lifted, so that the next input starts with no stroke under way.
    remotes.sample = Sample{};
    remotes.sample.remotes[1].connected = true;
    remotes.sample.remotes[1].accel = kAccelAtRest;
    PAD_ScanPads();
    WPAD_ScanPads();
    WB_Read();
    drawingStep();
    controllers().attach(nullptr, nullptr);
    state = STATE_TITLE;
    tool = 0;
    colorindex = 0;
    return 0;
}
