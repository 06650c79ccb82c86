// An input device's axes as the kernel holds them now, for a reader that would otherwise hear
// of an axis only when its value changes.
//
// Serves:      the libxwiimote backend (input/xwiimote_backend.cpp). The kernel passes on an
//              axis only when it changes, and libxwiimote starts each new reader's axes at 0
//              and asks for no first reading: a light that has not moved since the last run
//              (or since udev looked at the device) would never show, nor a Remote's steady
//              tilt, and an axis that has not changed since the open would read 0.
// Gives:       the event node of an input device below a device in sysfs, found by the
//              name the driver gave it, as libxwiimote finds it; its axes' current values.
// Limits:      Linux evdev only. The node is opened after the library has opened it, with the
//              same permissions, and read-only.
// Depends on:  the standard library and the kernel's input headers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace vantrel {

// The event node (/dev/input/eventN) of the input device called `name` below the device at
// `sysPath`, or an empty string when there is none.
std::string eventNodeBelow(const std::string& sysPath, const std::string& name);

class EvdevAxes {
   public:
    // The device called `name` below `sysPath`, or nothing when it is not there or cannot be
    // opened.
    static std::optional<EvdevAxes> open(const std::string& sysPath, const std::string& name);
    ~EvdevAxes();
    EvdevAxes(EvdevAxes&& other) noexcept;
    EvdevAxes& operator=(EvdevAxes&& other) noexcept;
    EvdevAxes(const EvdevAxes&) = delete;
    EvdevAxes& operator=(const EvdevAxes&) = delete;

    // The current values of the axes `codes` (ABS_*) into `values`; false when they cannot be
    // read (the device has gone).
    bool read(const unsigned* codes, int* values, size_t count) const;

   private:
    explicit EvdevAxes(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace vantrel
