// Makes an input device through /dev/uinput as a file describes it, and writes the file's
// events into it: the other half of the uinput test in the VM (vm-evdev reads what comes out).
//
//   vm-uinput DEVICE_FILE READY_FILE
//
// DEVICE_FILE has the device's description, then a line "---", then events, one a line:
//   name TEXT                       id BUS VENDOR PRODUCT VERSION
//   property INPUT_PROP_...         key KEY_... or BTN_...      rel REL_...
//   abs ABS_... MIN MAX FUZZ FLAT RESOLUTION
//   ---
//   EV_ABS ABS_X 100                EV_SYN SYN_REPORT 0       ...
// The events are written once READY_FILE exists; the device stays until SIGTERM, so that a
// reader has them all before it goes.
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/uinput.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "vm-uinput: %s\n", what.c_str());
    std::exit(1);
}

long number(const std::string& word) {
    char* end = nullptr;
    // Base 0 takes the base from the prefix: "0x10" is 16 and "010" is 8. Trailing characters, as
    // in "12x", leave `end` short of the terminator and are refused.
    const long value = std::strtol(word.c_str(), &end, 0);
    if (word.empty() || *end != '\0') fail("not a number: " + word);
    return value;
}

// Looks the name up among the codes of `type`, so a KEY_ name under EV_REL is refused.
unsigned code(unsigned type, const std::string& name) {
    const int c = libevdev_event_code_from_name(type, name.c_str());
    if (c < 0) fail("no such code: " + name);
    return static_cast<unsigned>(c);
}

// For requests whose argument is a plain number. Those that take a pointer to a struct call ioctl
// directly.
void control(int fd, unsigned long request, unsigned long value, const std::string& what) {
    if (ioctl(fd, request, value) < 0) fail("cannot " + what + ": " + std::strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: vm-uinput DEVICE_FILE READY_FILE");
    std::ifstream description(argv[1]);
    if (!description) fail(std::string("cannot read ") + argv[1]);
    const int fd = open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (fd < 0) fail(std::string("cannot open /dev/uinput: ") + std::strerror(errno));

    uinput_setup setup{};
    // Events are held here until the whole file is read, because the device can't be created
    // before its description is complete, nor should events go out before the reader is ready.
    std::vector<input_event> events;
    bool describing = true;
    for (std::string line; std::getline(description, line);) {
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string word; in >> word;) w.push_back(word);
        // Blank lines are skipped before w[0] is looked at.
        if (w.empty()) continue;
        if (w[0] == "---") {
            describing = false;
        } else if (!describing) {
            if (w.size() != 3) fail("an event is TYPE CODE VALUE: " + line);
            // The type comes first because it decides where the code's name is looked up: "EV_ABS
            // ABS_X 100" becomes type 3, code 0, value 100.
            const int type = libevdev_event_type_from_name(w[0].c_str());
            if (type < 0) fail("no such event type: " + w[0]);
            input_event ev{};
            ev.type = static_cast<uint16_t>(type);
            ev.code = static_cast<uint16_t>(code(ev.type, w[1]));
            ev.value = static_cast<int>(number(w[2]));
            events.push_back(ev);
        } else if (w[0] == "name") {
            // Taken from the line and not from the words, so that spaces inside the name survive.
            // The 5 is "name" and one separator; a name too long for the field is cut.
            std::snprintf(setup.name, sizeof setup.name, "%s", line.substr(5).c_str());
        } else if (w[0] == "id" && w.size() == 5) {
            setup.id.bustype = static_cast<uint16_t>(number(w[1]));
            setup.id.vendor = static_cast<uint16_t>(number(w[2]));
            setup.id.product = static_cast<uint16_t>(number(w[3]));
            setup.id.version = static_cast<uint16_t>(number(w[4]));
        } else if (w[0] == "property" && w.size() == 2) {
            const int p = libevdev_property_from_name(w[1].c_str());
            if (p < 0) fail("no such property: " + w[1]);
            // Properties, keys and axes have to be declared before UI_DEV_CREATE; the kernel
            // refuses them afterwards.
            control(fd, UI_SET_PROPBIT, static_cast<unsigned long>(p), "set " + w[1]);
        } else if (w[0] == "key" && w.size() == 2) {
            // Repeated for each key line, which does no harm as it sets the same bit again.
            control(fd, UI_SET_EVBIT, EV_KEY, "offer keys");
            control(fd, UI_SET_KEYBIT, code(EV_KEY, w[1]), "offer " + w[1]);
        } else if (w[0] == "rel" && w.size() == 2) {
            control(fd, UI_SET_EVBIT, EV_REL, "offer relative axes");
            control(fd, UI_SET_RELBIT, code(EV_REL, w[1]), "offer " + w[1]);
        } else if (w[0] == "abs" && w.size() == 7) {
            control(fd, UI_SET_EVBIT, EV_ABS, "offer absolute axes");
            uinput_abs_setup abs{};
            abs.code = static_cast<uint16_t>(code(EV_ABS, w[1]));
            abs.absinfo.minimum = static_cast<int>(number(w[2]));
            abs.absinfo.maximum = static_cast<int>(number(w[3]));
            abs.absinfo.fuzz = static_cast<int>(number(w[4]));
            abs.absinfo.flat = static_cast<int>(number(w[5]));
            abs.absinfo.resolution = static_cast<int>(number(w[6]));
            // This also enables the axis itself, so no UI_SET_ABSBIT is needed beside it.
            if (ioctl(fd, UI_ABS_SETUP, &abs) < 0)
                fail("cannot set up " + w[1] + ": " + std::strerror(errno));
        } else {
            // A known word with the wrong number of values ends up here too, such as "key" with
            // two names.
            fail("cannot read this line of the description: " + line);
        }
    }
    // UI_DEV_SETUP must succeed first, as it supplies the name and id that UI_DEV_CREATE uses; on
    // failure the second call is not made.
    if (ioctl(fd, UI_DEV_SETUP, &setup) < 0 || ioctl(fd, UI_DEV_CREATE) < 0)
        fail(std::string("cannot make the device: ") + std::strerror(errno));

    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    // Blocked before the wait below, so that a signal arriving early stays pending for sigwait. By
    // default it would end the process at once, perhaps with events still unwritten.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    // The device already exists at this point, so a reader can open it and then create READY_FILE;
    // events written earlier would be lost to it.
    while (!std::filesystem::exists(argv[2]))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Written in file order without pauses. No EV_SYN is added, so the file has to hold its own to
    // close each group of events.
    for (const input_event& ev : events)
        if (write(fd, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev))
            fail(std::string("cannot write an event: ") + std::strerror(errno));
    int signal = 0;
    // Returns at once if a stop signal came in during the wait or the writing.
    sigwait(&stop, &signal);
    ioctl(fd, UI_DEV_DESTROY);
    close(fd);
    return 0;
}
