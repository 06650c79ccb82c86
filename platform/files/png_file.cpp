#include "files/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "dimensions.h"
#include "files/output_file.h"
#include "video/rgb565.h"

namespace vantrel {

namespace {

bool encode(std::FILE* file, const u16* canvas, std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *error = "out of memory";
        return false;
    }
    std::vector<u8> rows(static_cast<size_t>(kCanvasWidth) * kCanvasHeight * 3);
    for (int i = 0; i < kCanvasWidth * kCanvasHeight; i++) rgb565ToRgb8(canvas[i], &rows[i * 3]);
    std::vector<png_bytep> rowPointers(kCanvasHeight);
    for (int y = 0; y < kCanvasHeight; y++)
        rowPointers[y] = &rows[static_cast<size_t>(y) * kCanvasWidth * 3];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = "cannot encode the picture";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kCanvasWidth, kCanvasHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);  // fast: --frames-dir writes one a frame
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const u16* canvas, std::string* error, bool synced) {
    return writeWholeFile(
        path, [canvas](std::FILE* file, std::string* why) { return encode(file, canvas, why); },
        error, synced ? OutputFile::Durability::kSynced : OutputFile::Durability::kFlushed);
}

}  // namespace vantrel
