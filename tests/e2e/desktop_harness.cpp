/*
 * Works out where a calibrated pen should put the pointer, writes the script lines that move the
 * pen, and parses the pointer log so the two can be compared. TouchMap solves the perspective map
 * once, in its constructor, and land() applies it. The script builders nest: calibration() joins
 * touch() blocks, and those are made of cameraSees() lines with frame counts between them. The
 * lamp is in each dots line, so a dark camera still reports one dot.
 */
#include "desktop_harness.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace e2e {

const Touches kTouches = {{{300, 200}, {700, 210}, {290, 560}, {720, 580}}};
const Dot kDesktopLamp{960, 40};

TouchMap::TouchMap(const Touches& touches, int width, int height) : width_(width), height_(height) {
    // x' = (h0 x + h1 y + h2) / (h6 x + h7 y + 1), y' = (h3 x + h4 y + h5) / (h6 x + h7 y + 1),
    // from normalized camera positions to screen pixels: two equations a touch.
    const double targets[4][2] = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}};
    // Eight equations in h0 to h7, with the right-hand side in column 8.
    double a[8][9] = {};
    for (int i = 0; i < 4; i++) {
        const double x = touches.at[i].x / 1024.0, y = touches.at[i].y / 768.0;
        const double u = targets[i][0] * width, v = targets[i][1] * height;
        // The quotient multiplied out: h0 x + h1 y + h2 - u x h6 - u y h7 = u, and likewise for v
        // below.
        const double rowU[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double rowV[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        std::copy(rowU, rowU + 9, a[2 * i]);
        std::copy(rowV, rowV + 9, a[2 * i + 1]);
    }
    for (int c = 0; c < 8; c++) {  // Gaussian elimination with partial pivoting
        int pivot = c;
        for (int r = c + 1; r < 8; r++)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        // Clears column c above the pivot as well as below it, which leaves a diagonal matrix.
        // That is why h_ needs one division per row and no back substitution.
        for (int r = 0; r < 8; r++) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            for (int k = c; k < 9; k++) a[r][k] -= f * a[c][k];
        }
    }
    for (int i = 0; i < 8; i++) h_[i] = a[i][8] / a[i][i];
    h_[8] = 1;
}

void TouchMap::land(double cameraX, double cameraY, double* x, double* y) const {
    const double cx = cameraX / 1024.0, cy = cameraY / 768.0;
    const double w = h_[6] * cx + h_[7] * cy + h_[8];
    *x = (h_[0] * cx + h_[1] * cy + h_[2]) / w;
    *y = (h_[3] * cx + h_[4] * cy + h_[5]) / w;
}

int TouchMap::pixelX(const Dot& camera) const {
    double x = 0, y = 0;
    // The unsigned fields are read as signed, so 4294967295 lands as camera position -1.
    land(static_cast<int32_t>(camera.x), static_cast<int32_t>(camera.y), &x, &y);
    // Clamped before the floor, so on a width of 640 a pen landing at 700.5 gives 639 and one at
    // -3 gives 0.
    return static_cast<int>(std::floor(std::clamp(x, 0.0, width_ - 1.0)));
}

int TouchMap::pixelY(const Dot& camera) const {
    double x = 0, y = 0;
    land(static_cast<int32_t>(camera.x), static_cast<int32_t>(camera.y), &x, &y);
    return static_cast<int>(std::floor(std::clamp(y, 0.0, height_ - 1.0)));
}

std::string cameraSees(const std::vector<Dot>& pens) {
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on " " + a temporary string.
    std::string s = "dots 1 ";
    s.append(std::to_string(kDesktopLamp.x)).append(",").append(std::to_string(kDesktopLamp.y));
    for (const Dot& p : pens)
        s.append(" ")
            .append(std::to_string(static_cast<int32_t>(p.x)))
            .append(",")
            .append(std::to_string(static_cast<int32_t>(p.y)));
    return s + "\n";
}

std::string desktopStart() {
    return "remote 0 on\nremote 1 on\n" + cameraSees({}) + "frame 30\n";
}

// touch({300, 200}) gives "dots 1 960,40 300,200", "frame 3", "dots 1 960,40", "frame 3". It ends
// dark, so touches can be joined without the pen seeming to slide from one to the next.
std::string touch(const Dot& pen, int frames, int dark) {
    return cameraSees({pen}) + "frame " + std::to_string(frames) + "\n" + cameraSees({}) +
           "frame " + std::to_string(dark) + "\n";
}

std::string calibration(const Touches& touches) {
    std::string s;
    for (const Dot& at : touches.at) s += touch(at);
    return s;
}

std::vector<LoggedEvent> readPointerLog(const std::string& path) {
    std::vector<LoggedEvent> events;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        LoggedEvent e;
        std::string action, button;
        words >> e.frame >> action;
        // A move has two numbers after the action; a press or release names its button first.
        if (action != "move") words >> button;
        words >> e.x >> e.y;
        std::string rest;
        const bool known = action == "move" || ((action == "press" || action == "release") &&
                                                (button == "left" || button == "right"));
        // The order matters: the fields must have been read before a further word is tried, and
        // finding one rejects the line. A blank line is rejected too.
        if (!words || (words >> rest) || !known) {
            ADD_FAILURE() << path << ": not a pointer event: '" << line << "'";
            continue;
        }
        e.what = button.empty() ? action : action + " " + button;
        events.push_back(e);
    }
    return events;
}

std::string describe(const std::vector<LoggedEvent>& events) {
    std::string out;
    for (const LoggedEvent& e : events)
        out += "\n  " + std::to_string(e.frame) + " " + e.what + " " + std::to_string(e.x) + " " +
               std::to_string(e.y);
    return out.empty() ? " (none)" : out;
}

}  // namespace e2e
