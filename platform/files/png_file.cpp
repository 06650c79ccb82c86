#include "files/png_file.h"

#include <png.h>

#include <cerrno>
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
bool encodeWith(EncodeTrouble& trouble, const u16* canvas, int width, int height,
                std::string* error) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &trouble, onPngError, onPngWarning);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *error = "out of memory";
        return false;
    }
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<u8> rows(pixels * 3);
    for (size_t i = 0; i < pixels; i++) rgb565ToRgb8(canvas[i], &rows[i * 3]);
    std::vector<png_bytep> rowPointers(static_cast<size_t>(height));
    for (size_t y = 0; y < rowPointers.size(); y++)
        rowPointers[y] = &rows[y * static_cast<size_t>(width) * 3];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = trouble.writeError != 0 ? std::strerror(trouble.writeError)
                                         : "cannot encode the picture: " + trouble.pngError;
        return false;
    }
    png_set_write_fn(png, &trouble, writeBytes, flushBytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3);  // fast: --frames-dir writes one a frame
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool encode(std::FILE* file, const u16* canvas, int width, int height, std::string* error) {
    EncodeTrouble trouble;
    trouble.file = file;
    return encodeWith(trouble, canvas, width, height, error);
}

}  // namespace

bool writePng(const std::string& path, const u16* canvas, std::string* error, bool synced) {
    return writePng(path, canvas, kCanvasWidth, kCanvasHeight, error, synced);
}

bool writePng(const std::string& path, const u16* pixels, int width, int height, std::string* error,
              bool synced) {
    return writeWholeFile(
        path,
        [pixels, width, height](std::FILE* file, std::string* why) {
            return encode(file, pixels, width, height, why);
        },
        error, synced ? OutputFile::Durability::kSynced : OutputFile::Durability::kFlushed);
}

}  // namespace vantrel
