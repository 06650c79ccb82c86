/*
 * Creates a virtual absolute pointing device through uinput and sends pointer events to it.
 * createUinput opens the kernel's node, describes the device with libevdev and has it made; any
 * failure on the way comes back as a reason instead of a pointer, so the next backend can be
 * tried. On success a UinputPointer owns all three handles and writes each event as a separate
 * report, shifted from the screen's pixels to the desktop's.
 */
#include "pointer/uinput.h"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vantrel {

const char* const kUinputDeviceName = "Vantrel pen";

namespace {

constexpr char kUinputPath[] = "/dev/uinput";

class UinputPointer : public Pointer {
   public:
    UinputPointer(int fd, libevdev* device, libevdev_uinput* uinput, const ScreenPlace& place)
        : fd_(fd), device_(device), uinput_(uinput), place_(place) {}
    // Destroying the device releases whatever it holds down, as unplugging a mouse does.
    ~UinputPointer() override {
        // The device goes first, while the descriptor it was made on is still open; the descriptor
        // is closed last.
        libevdev_uinput_destroy(uinput_);
        libevdev_free(device_);
        ::close(fd_);
    }

    void send(const std::vector<PointerEvent>& events, long) override {
        for (const PointerEvent& e : events) {
            // Each event a report of its own, so that a press lands where the move before it
            // went, whatever order a receiver reads one report's events in.
            write(EV_ABS, ABS_X, place_.x + e.x);
            // Adds the screen's corner, because the axes cover the whole desktop: with the screen
            // at y = 1080, an event at y = 20 is sent as 1100.
            write(EV_ABS, ABS_Y, place_.y + e.y);
            // Button values are 1 for down and 0 for up. A plain move skips this, as its button
            // field means nothing.
            if (e.action != PointerAction::kMove)
                write(EV_KEY, e.button == PointerButton::kLeft ? BTN_LEFT : BTN_RIGHT,
                      e.action == PointerAction::kPress ? 1 : 0);
            // Closes the report; receivers act on the values before it only once it arrives.
            write(EV_SYN, SYN_REPORT, 0);
        }
    }

   private:
    void write(unsigned int type, unsigned int code, int value) {
        libevdev_uinput_write_event(uinput_, type, code, value);
    }

    // These three are owned and released in the destructor, so a copy of this object would release
    // them twice.
    int fd_;
    libevdev* device_;
    libevdev_uinput* uinput_;
    ScreenPlace place_;
};

// Takes the errno of the failed open. A missing node or device points to the kernel module, a
// refusal to access rights, and anything else gets the system's message alone.
std::string whyNoAccess(int error) {
    if (error == ENOENT || error == ENODEV)
        return std::string("there is no ") + kUinputPath + " (" + std::strerror(error) +
               "): load the kernel's uinput module, sudo modprobe uinput";
    if (error == EACCES || error == EPERM)
        return std::string("cannot open ") + kUinputPath + " (" + std::strerror(error) +
               "): the package's udev rule gives it to the user at the screen (log out and in "
               "again after installing it) and, for a board, to the input group: sudo usermod "
               "-aG input $USER";
    return std::string("cannot open ") + kUinputPath + ": " + std::strerror(error);
}

void enableAxis(libevdev* device, unsigned int code, int size) {
    input_absinfo axis{};
    axis.minimum = 0;
    // The maximum is the last pixel, not the size: 1920 pixels give 0 to 1919. A size of 0 or 1
    // gives 0 to 1, so the axis never has an empty range.
    axis.maximum = size > 1 ? size - 1 : 1;
    libevdev_enable_event_code(device, EV_ABS, code, &axis);
}

PointerChoice createUinput(const PointerContext& context) {
    const int fd = ::open(kUinputPath, O_RDWR | O_CLOEXEC);
    // errno is read at once, before another call can change it.
    if (fd < 0) return {nullptr, whyNoAccess(errno), {}};
    libevdev* device = libevdev_new();
    libevdev_set_name(device, kUinputDeviceName);
    libevdev_set_id_bustype(device, BUS_VIRTUAL);
    libevdev_enable_event_type(device, EV_ABS);
    // The range is the desktop's size, not the calibrated screen's, to match the shifted positions
    // that send writes.
    enableAxis(device, ABS_X, context.place.desktopWidth);
    enableAxis(device, ABS_Y, context.place.desktopHeight);
    libevdev_enable_event_type(device, EV_KEY);
    libevdev_enable_event_code(device, EV_KEY, BTN_LEFT, nullptr);
    libevdev_enable_event_code(device, EV_KEY, BTN_RIGHT, nullptr);
    libevdev_enable_event_type(device, EV_SYN);
    libevdev_uinput* uinput = nullptr;
    // Returns a negative errno on failure rather than setting errno, hence the strerror(-made)
    // below.
    const int made = libevdev_uinput_create_from_device(device, fd, &uinput);
    if (made < 0) {
        // No UinputPointer exists yet to clean up, so the device description and the descriptor
        // are released by hand.
        libevdev_free(device);
        ::close(fd);
        return {nullptr,
                std::string("cannot make the pointer device in ") + kUinputPath + ": " +
                    std::strerror(-made),
                {}};
    }
    // The node's path may be unknown, and the note then leaves it out.
    const char* node = libevdev_uinput_get_devnode(uinput);
    // From here the pointer owns the descriptor and both libevdev handles, and keeps its own copy
    // of the place.
    return {std::make_unique<UinputPointer>(fd, device, uinput, context.place),
            {},
            std::string("the pen moves the pointer through uinput (\"") + kUinputDeviceName + "\"" +
                (node != nullptr ? std::string(", ") + node : std::string()) + ")"};
}

}  // namespace

const PointerBackend kUinputPointer = {
    .name = "uinput",
    .description = "a virtual pointing device (X11, Wayland, the console)",
    .kind = PointerBackend::Kind::kPointer,
    .create = createUinput,
};

}  // namespace vantrel
