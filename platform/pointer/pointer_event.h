// One thing the pointer does: move, or press or release a button, at a pixel of the screen.
#pragma once

namespace vantrel {

enum class PointerButton { kLeft, kRight };
enum class PointerAction { kMove, kPress, kRelease };

struct PointerEvent {
    PointerAction action = PointerAction::kMove;
    PointerButton button = PointerButton::kLeft;  // for a press or a release
    int x = 0;
    int y = 0;
    bool operator==(const PointerEvent&) const = default;
};

}  // namespace vantrel
