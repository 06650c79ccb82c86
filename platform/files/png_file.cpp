#include "files/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dimensions.h"
#include "files/output_file.h"
#include "video/rgb565.h"

namespace vantrel {

namespace {

// What went wrong inside libpng, kept for the message instead of printed by it.
struct EncodeTrouble {
    std::FILE* file = nullptr;
    int writeError = 0;    // the system's reason a write failed
    std::string pngError;  // libpng's own words otherwise
};

extern "C" void onPngError(png_structp png, png_const_charp message) {
    auto* trouble = static_cast<EncodeTrouble*>(png_get_error_ptr(png));
    if (trouble->pngError.empty()) trouble->pngError = message != nullptr ? message : "";
    png_longjmp(png, 1);
}

extern "C" void onPngWarning(png_structp, png_const_charp) {}

extern "C" void writeBytes(png_structp png, png_bytep data, size_t length) {
    auto* trouble = static_cast<EncodeTrouble*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fwrite(data, 1, length, trouble->file) != length) {
        trouble->writeError = errno != 0 ? errno : EIO;
        png_error(png, "write");
    }
}

extern "C" void flushBytes(png_structp) {}

// `trouble` lives in the caller, outside the frame that setjmp returns to twice.
bool encodeWith(EncodeTrouble& trouble, const u16* pixels, int width, int height, PngUse use,
                std::string* error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &trouble, onPngError, onPngWarning);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *error = "out of memory";
        return false;
    }
    // One row at a time: it stays in the cache between its conversion and its compression.
    const size_t rowWords = static_cast<size_t>(width);
    std::vector<u8> row(rowWords * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = trouble.writeError != 0 ? systemReason(trouble.writeError)
                                         : "cannot encode the picture: " + trouble.pngError;
        return false;
    }
    png_set_write_fn(png, &trouble, writeBytes, flushBytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Unfiltered: adaptive filtering took most of the time and gains nothing on flat colours.
    // zlib's level 6 halves a kept picture at twice a frame's cost; 9 would save a quarter
    // more at three to six times the cost, a pause on a small board's CPU.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, use == PngUse::kFrame ? 3 : 6);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        const u16* words = pixels + static_cast<size_t>(y) * rowWords;
        for (size_t x = 0; x < rowWords; x++) rgb565ToRgb8(words[x], &row[x * 3]);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool encode(std::FILE* file, const u16* pixels, int width, int height, PngUse use,
            std::string* error) {
    EncodeTrouble trouble;
    trouble.file = file;
    return encodeWith(trouble, pixels, width, height, use, error);
}

}  // namespace

bool writePng(const std::string& path, const u16* canvas, std::string* error, PngUse use) {
    return writePng(path, canvas, kCanvasWidth, kCanvasHeight, error, use);
}

bool writePng(const std::string& path, const u16* pixels, int width, int height, std::string* error,
              PngUse use) {
    const OutputFile::Options frame{OutputFile::Durability::kFlushed, OutputFile::Links::kReplace};
    return writeWholeFile(
        path,
        [pixels, width, height, use](std::FILE* file, std::string* why) {
            return encode(file, pixels, width, height, use, why);
        },
        error, use == PngUse::kFrame ? frame : OutputFile::Options{});
}

bool writeNewPng(const std::string& folder, const u16* canvas,
                 const std::function<std::string(int n)>& nameFor, int most, std::string* placed,
                 std::string* error, bool* allTaken) {
    *allTaken = false;
    *placed = folder + "/" + nameFor(1);
    std::unique_ptr<OutputFile> file = OutputFile::create(folder, error);
    if (!file || !encode(file->stream(), canvas, kCanvasWidth, kCanvasHeight, PngUse::kKept, error))
        return false;
    return file->finishAsNew(nameFor, most, placed, error, allTaken);
}

}  // namespace vantrel
