// The last calibration as a small text file, so that a camera Remote fixed to the wall need
// not be calibrated again at every start.
//
// Serves:      coming back to the last calibration (lesson/resume.h).
// Gives:       the file's one format, written through files/output_file (a temporary in the
//              folder, synced, renamed into place), and read strictly: a file that is not
//              exactly this format, of another version, or with a number out of range is
//              refused whole, with the reason.
// Limits:      one calibration a file; at most 4 KiB.
// Depends on:  files/output_file, files/file_claims.
//
// The format, version 1, one item a line:
//   vantrel-calibration 1
//   camera C                  the camera Remote's channel, 0..3
//   point X Y U V             four times, in the order of the targets: where the camera saw
//                             the pen (whole camera pixels, 0..1023 across, 0..767 down) and
//                             the target it touched (the screen's width and height as 0..1)
//   light X Y                 0 to 4 times: the lights the camera saw, in camera pixels
// Version 2, the desktop mode's, is version 1 with one more line after the camera's:
//   screen W H X Y            the calibrated screen: its size and its place in the desktop,
//                             in the desktop's pixels
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/file_claims.h"

namespace vantrel {

struct CameraPixel {
    int x = 0;
    int y = 0;
    bool operator==(const CameraPixel&) const = default;
};

struct ScreenPoint {
    double u = 0;
    double v = 0;
    bool operator==(const ScreenPoint&) const = default;
};

// The screen a desktop mode's calibration was made on.
struct StoredScreen {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    bool operator==(const StoredScreen&) const = default;
};

struct StoredCalibration {
    int cameraChannel = 1;
    std::optional<StoredScreen> screen;  // the desktop mode's; none for the board's
    CameraPixel captures[4];
    ScreenPoint targets[4];
    std::vector<CameraPixel> lights;
    bool operator==(const StoredCalibration&) const = default;
};

constexpr int kCalibrationVersion = 1;
constexpr int kScreenCalibrationVersion = 2;  // with a screen

std::string formatCalibration(const StoredCalibration& calibration);
// Nothing, with what is wrong in *problem, unless `text` is a whole calibration.
std::optional<StoredCalibration> parseCalibration(const std::string& text, std::string* problem);

bool writeCalibration(const std::string& path, const StoredCalibration& calibration,
                      std::string* error);

// Claims `path` as the run's --calibration among its outputs: empty when it can keep one (a
// file, one not made yet, whose folders are made when it is written, or the null device, which
// keeps none) and no other output names it; otherwise the usage error.
std::string claimCalibrationFile(const std::string& path, FileClaims* files);

struct CalibrationRead {
    std::optional<StoredCalibration> calibration;
    bool missing = false;  // there is no file: nothing was stored yet
    std::string problem;   // why a file there is not taken
};
CalibrationRead readCalibration(const std::string& path);

}  // namespace vantrel
