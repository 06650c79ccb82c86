// What an input device offers and sends, as evdev gives it to any program: the checker of
// the tests in the VM.
//
//   vm-evdev NAME [EVENTS [READY_FILE]]
//
// Waits for an input device called NAME, opens its event node, and prints its name, ids,
// properties and capabilities (each event type with its codes; each axis with its range,
// fuzz, flat and resolution), one a line and in code order, so that a test can compare them
// with what it asked for. Then, when EVENTS is given, it makes READY_FILE (if given), so that
// the test knows it is listening, and prints the next EVENTS events as "TYPE CODE VALUE".
// Gives up after a minute of waiting for the device or an event (status 1).
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr auto kPatience = std::chrono::seconds(60);

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "vm-evdev: %s\n", what.c_str());
    std::exit(1);
}

// The event node of the device called `name`, once it is there and can be opened.
int openByName(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", error)) {
            const std::string node = entry.path().filename().string();
            if (node.rfind("event", 0) != 0) continue;
            std::ifstream file(entry.path() / "device" / "name");
            std::string found;
            if (!std::getline(file, found) || found != name) continue;
            const int fd = open(("/dev/input/" + node).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) return fd;
        }
        if (std::chrono::steady_clock::now() > deadline)
            fail("no input device called \"" + name + "\" appeared");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void printCapabilities(libevdev* dev) {
    std::printf("name \"%s\"\n", libevdev_get_name(dev));
    std::printf("id bus 0x%04x vendor 0x%04x product 0x%04x version 0x%04x\n",
                static_cast<unsigned>(libevdev_get_id_bustype(dev)),
                static_cast<unsigned>(libevdev_get_id_vendor(dev)),
                static_cast<unsigned>(libevdev_get_id_product(dev)),
                static_cast<unsigned>(libevdev_get_id_version(dev)));
    for (unsigned p = 0; p <= INPUT_PROP_MAX; p++)
        if (libevdev_has_property(dev, p))
            std::printf("property %s\n", libevdev_property_get_name(p));
    for (unsigned type = 1; type <= EV_MAX; type++) {
        if (!libevdev_has_event_type(dev, type)) continue;
        const char* typeName = libevdev_event_type_get_name(type);
        std::printf("type %s\n", typeName ? typeName : "?");
        const int max = libevdev_event_type_get_max(type);
        for (int code = 0; code <= max; code++) {
            const auto c = static_cast<unsigned>(code);
            if (!libevdev_has_event_code(dev, type, c)) continue;
            const char* codeName = libevdev_event_code_get_name(type, c);
            std::printf("  %s", codeName ? codeName : std::to_string(code).c_str());
            if (type == EV_ABS) {
                const input_absinfo* a = libevdev_get_abs_info(dev, c);
                std::printf(" %d..%d fuzz %d flat %d resolution %d", a->minimum, a->maximum,
                            a->fuzz, a->flat, a->resolution);
            }
            std::printf("\n");
        }
    }
    std::fflush(stdout);
}

void printEvents(libevdev* dev, int fd, long count) {
    for (long n = 0; n < count;) {
        input_event ev{};
        const int rc = libevdev_next_event(dev, LIBEVDEV_READ_FLAG_NORMAL, &ev);
        if (rc == -EAGAIN) {
            pollfd p{fd, POLLIN, 0};
            const int ready =
                poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count()));
            if (ready == 0) fail("no event came for a minute, after " + std::to_string(n));
            continue;
        }
        if (rc < 0) fail(std::string("cannot read the device: ") + std::strerror(-rc));
        const unsigned type = ev.type, code = ev.code;
        const char* typeName = libevdev_event_type_get_name(type);
        const char* codeName = libevdev_event_code_get_name(type, code);
        std::printf("%s %s %d\n", typeName ? typeName : "?",
                    codeName ? codeName : std::to_string(code).c_str(), ev.value);
        n++;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) fail("usage: vm-evdev NAME [EVENTS [READY_FILE]]");
    const int fd = openByName(argv[1]);
    libevdev* dev = nullptr;
    const int rc = libevdev_new_from_fd(fd, &dev);
    if (rc < 0) fail(std::string("cannot read the device's capabilities: ") + std::strerror(-rc));
    printCapabilities(dev);
    if (argc >= 3) {
        if (argc == 4 && !std::ofstream(argv[3])) fail(std::string("cannot make ") + argv[3]);
        printEvents(dev, fd, std::strtol(argv[2], nullptr, 10));
    }
    libevdev_free(dev);
    close(fd);
    return 0;
}
