// A screen as the command line gives it: WxH, or WxH+X+Y for one placed in a desktop of
// several (X11's geometry form).
#pragma once

#include <string>

namespace vantrel {

struct ScreenGeometry {
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};

// Empty with *out filled, or what is wrong with `text`.
std::string parseScreenGeometry(const std::string& text, ScreenGeometry* out);

}  // namespace vantrel
