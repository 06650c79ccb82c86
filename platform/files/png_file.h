// Writes a 640 x 480 RGB565 canvas, or a picture of another size, as an 8-bit RGB PNG, in the
// colours of video/rgb565.h.
#pragma once

#include <string>

#include "gctypes.h"

namespace vantrel {

// False with a reason in *error when the file cannot be written. `synced`: on the disk before
// it takes its name (see files/output_file.h); off for --frames-dir's stream of frames.
bool writePng(const std::string& path, const u16* canvas, std::string* error, bool synced = true);
// The same for `width` x `height` colour words, row by row from the top.
bool writePng(const std::string& path, const u16* pixels, int width, int height, std::string* error,
              bool synced = true);

}  // namespace vantrel
