// Writes a 640 x 480 RGB565 canvas, or a picture of another size, as an 8-bit RGB PNG, in the
// colours of video/rgb565.h.
#pragma once

#include <functional>
#include <string>

#include "files/output_file.h"
#include "gctypes.h"

namespace vantrel {

// What a picture is for decides how it is written; the pixels are the same either way.
// kKept (a saved board, a screenshot): compressed harder, and on the disk before it takes its
// name (see files/output_file.h). kFrame (one of --frames-dir's stream): fast, only flushed,
// and it replaces whatever has a frame's name, a link itself rather than what it leads to.
// bench/bench_png gives the cost and size of each.
enum class PngUse { kKept, kFrame };

// False with a reason in *error when the file cannot be written.
bool writePng(const std::string& path, const u16* canvas, std::string* error, PngUse use);
// The same for `width` x `height` colour words, row by row from the top.
bool writePng(const std::string& path, const u16* pixels, int width, int height, std::string* error,
              PngUse use);
// A kept picture as a new file in `folder` under the first free name of nameFor(1..most),
// never over another file; the path taken, or the one that failed, goes to *placed, and
// *allTaken says whether every name was had already.
bool writeNewPng(const std::string& folder, const u16* canvas,
                 const std::function<std::string(int n)>& nameFor, int most, std::string* placed,
                 std::string* error, bool* allTaken);

}  // namespace vantrel
