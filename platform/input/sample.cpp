/*
 * Compares two Remotes field by field, for the Sample comparison to build on.
 */
#include "input/sample.h"

namespace vantrel {

bool operator==(const RemoteState& a, const RemoteState& b) {
    if (a.connected != b.connected || a.buttons != b.buttons) return false;
    if (a.accel.x != b.accel.x || a.accel.y != b.accel.y || a.accel.z != b.accel.z) return false;
    // Dots that differ only in `visible` count as equal.
    for (int i = 0; i < 4; i++)
        if (a.dots[i].x != b.dots[i].x || a.dots[i].y != b.dots[i].y) return false;
    return true;
}

}  // namespace vantrel
