// What one GRRLIB_Render costs in the window: the canvas handed over and compared, its changed
// rows widened and uploaded, and the picture drawn; and, for the last case, shown (the
// present, without the wait for the retrace). A short segment of pen changes a few rows; a
// whole new picture, all of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "dimensions.h"
#include "grrlib.h"
#include "host/tv_output.h"
#include "program_end.h"
#include "video.h"
#include "video/window.h"

namespace {

std::unique_ptr<vantrel::WindowPresenter> window;
std::vector<u16> canvas(kCanvasWords, 0xffff);
bool windowDraws = true;

// Unpaced: waitVSync presents and returns at once, and every picture is drawn, or, to time
// the upload alone, none is.
void open(bool draws = true) {
    if (window && windowDraws == draws) return;
    window.reset();
    GRRLIB_buffer = canvas.data();
    window = vantrel::WindowPresenter::create({false, 2, false, draws});
    windowDraws = draws;
    vantrel::tvOutput().attach(window.get(), VI_NTSC, "");
    GRRLIB_InitVideo();
    GRRLIB_Start();
}

void RenderUnchanged(benchmark::State& state) {
    open(true);
    GRRLIB_Render();
    VIDEO_WaitVSync();
    for (auto _ : state) GRRLIB_Render();
}

// The mark of a small square brush: 11 rows of 11 pixels.
void RenderShortSegment(benchmark::State& state) {
    open(state.range(0) != 0);
    u16 ink = 0;
    for (auto _ : state) {
        ink++;
        for (int y = 200; y <= 210; y++)
            for (int x = 300; x <= 310; x++)
                canvas[static_cast<size_t>(y * kCanvasWidth + x)] = ink;
        GRRLIB_Render();
    }
    VIDEO_WaitVSync();
}

// Every row differs from the one on show.
void RenderWholePicture(benchmark::State& state) {
    open(state.range(0) != 0);
    u16 ink = 0;
    for (auto _ : state) {
        ink++;
        for (int y = 0; y < kCanvasHeight; y++)
            canvas[static_cast<size_t>(y * kCanvasWidth + ink % kCanvasWidth)] = ink;
        GRRLIB_Render();
    }
    VIDEO_WaitVSync();
}

void RenderAndPresent(benchmark::State& state) {
    open(true);
    u16 ink = 0;
    for (auto _ : state) {
        canvas[1000] = ink++;
        GRRLIB_Render();
        VIDEO_WaitVSync();
    }
}

}  // namespace

BENCHMARK(RenderUnchanged)->Unit(benchmark::kMicrosecond);
// Argument 1: uploaded and drawn; 0: uploaded only.
BENCHMARK(RenderShortSegment)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderWholePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderAndPresent)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const vantrel::ProgramEnd& end) {
        std::fprintf(stderr, "bench_window: %s\n", end.message.c_str());
        return end.status;
    }
    benchmark::Shutdown();
    window.reset();
    return 0;
}
