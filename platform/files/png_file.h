// Writes a 640 x 480 RGB565 canvas as an 8-bit RGB PNG, in the colours of video/rgb565.h.
#pragma once

#include <functional>
#include <string>

#include "files/output_file.h"
#include "gctypes.h"

namespace vantrel {

// False with a reason in *error when the file cannot be written; `options` as
// files/output_file.h has them (--frames-dir's stream of frames is flushed only, and replaces
// whatever has a frame's name).
bool writePng(const std::string& path, const u16* canvas, std::string* error,
              OutputFile::Options options = {});
// The same as a new file in `folder` under the first free name of nameFor(1..most), never
// over another file; the path taken, or the one that failed, goes to *placed.
bool writeNewPng(const std::string& folder, const u16* canvas,
                 const std::function<std::string(int n)>& nameFor, int most, std::string* placed,
                 std::string* error);

}  // namespace vantrel
