// What one GRRLIB_Render costs in the window: the canvas handed over and compared, uploaded
// as a texture and drawn when it changed, and, for the last case, shown (the present, without
// the wait for the retrace).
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

void open() {
    if (window) return;
    GRRLIB_buffer = canvas.data();
    // Unpaced: waitVSync presents and returns at once, and every picture is drawn.
    window = vantrel::WindowPresenter::create({false, 2, false});
    vantrel::tvOutput().attach(window.get(), VI_NTSC, "");
    GRRLIB_InitVideo();
    GRRLIB_Start();
}

void RenderUnchanged(benchmark::State& state) {
    open();
    GRRLIB_Render();
    VIDEO_WaitVSync();
    for (auto _ : state) GRRLIB_Render();
}

void RenderChanged(benchmark::State& state) {
    open();
    u16 ink = 0;
    for (auto _ : state) {
        canvas[1000] = ink++;
        GRRLIB_Render();
    }
    VIDEO_WaitVSync();
}

void RenderAndPresent(benchmark::State& state) {
    open();
    u16 ink = 0;
    for (auto _ : state) {
        canvas[1000] = ink++;
        GRRLIB_Render();
        VIDEO_WaitVSync();
    }
}

}  // namespace

BENCHMARK(RenderUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(RenderChanged)->Unit(benchmark::kMicrosecond);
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
