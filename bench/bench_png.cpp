// What writing one picture costs for each use of writePng, and how big it comes out: every
// PNG in the folders given (make bench gives the demo's frames) read back into a canvas and
// written again into a temporary folder as the program writes them (a kept picture synced, a
// frame only flushed).
//
//   bench_png [benchmark options] FOLDER...
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "dimensions.h"
#include "files/png_file.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::vector<u16>> pictures;
fs::path work;

// The canvas a 640 x 480 8-bit RGB picture was written from: its colours are RGB565
// channels widened by bit replication, so the top bits are the canvas's.
bool readCanvas(const fs::path& path, std::vector<u16>* canvas) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    if (image.width != kCanvasWidth || image.height != kCanvasHeight) {
        png_image_free(&image);
        return false;
    }
    std::vector<u8> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    canvas->resize(kCanvasWords);
    for (size_t i = 0; i < canvas->size(); i++)
        (*canvas)[i] = static_cast<u16>((rgb[i * 3] >> 3) << 11 | (rgb[i * 3 + 1] >> 2) << 5 |
                                        rgb[i * 3 + 2] >> 3);
    return true;
}

// Each iteration writes every picture once, so that each counts the same.
void WritePng(benchmark::State& state, vantrel::PngUse use) {
    const std::string path = (work / "picture.png").string();
    std::string error;
    double bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const std::vector<u16>& canvas : pictures) {
            if (!vantrel::writePng(path, canvas.data(), &error, use)) {
                state.SkipWithError(("cannot write " + path + ": " + error).c_str());
                return;
            }
            state.PauseTiming();
            bytes += static_cast<double>(fs::file_size(path));
            state.ResumeTiming();
        }
    }
    const auto count = static_cast<double>(pictures.size());
    state.counters["bytes/picture"] = bytes / count;
    state.counters["time/picture"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(WritePng, kept, vantrel::PngUse::kKept)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WritePng, frame, vantrel::PngUse::kFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; i++) {
        std::error_code failed;
        std::vector<fs::path> paths;
        for (const fs::directory_entry& entry : fs::directory_iterator(argv[i], failed))
            if (entry.path().extension() == ".png") paths.push_back(entry.path());
        if (failed) {
            std::fprintf(stderr, "bench_png: cannot read the folder %s: %s\n", argv[i],
                         failed.message().c_str());
            return 1;
        }
        std::sort(paths.begin(), paths.end());
        for (const fs::path& path : paths) {
            std::vector<u16> canvas;
            if (!readCanvas(path, &canvas)) {
                std::fprintf(stderr, "bench_png: %s is not a 640 x 480 picture\n", path.c_str());
                return 1;
            }
            pictures.push_back(std::move(canvas));
        }
    }
    if (pictures.empty()) {
        std::fprintf(stderr,
                     "usage: bench_png [benchmark options] FOLDER...\n"
                     "  FOLDER holds 640 x 480 PNG pictures, such as --frames-dir writes\n");
        return 2;
    }
    std::string pattern = (fs::temp_directory_path() / "vantrel-bench-png-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "bench_png: cannot make a folder in %s: %s\n",
                     fs::temp_directory_path().c_str(), std::strerror(errno));
        return 1;
    }
    work = pattern;
    std::printf("bench_png: %zu pictures\n", pictures.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
