/*
 * Finds a named input device's event node through sysfs, opens it, and asks the kernel for axis
 * values directly instead of waiting for events. An EvdevAxes owns its descriptor and closes it
 * when destroyed.
 */
#include "input/evdev_axes.h"

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace vantrel {

namespace fs = std::filesystem;

std::string eventNodeBelow(const std::string& sysPath, const std::string& name) {
    // The driver's input devices are its children input0, input1, ...; each holds its event
    // device eventN, whose uevent names the node.
    std::error_code error;
    // Passing `error` makes a missing directory an empty loop rather than an exception.
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(fs::path(sysPath) / "input", error))
        if (entry.path().filename().string().rfind("input", 0) == 0) inputs.push_back(entry.path());
    // Makes the choice between devices of the same name independent of directory order. The order
    // is that of text: input10 comes before input2.
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
        std::ifstream nameFile(input / "name");
        std::string found;
        if (!std::getline(nameFile, found) || found != name) continue;
        for (const auto& entry : fs::directory_iterator(input, error)) {
            if (entry.path().filename().string().rfind("event", 0) != 0) continue;
            std::ifstream uevent(entry.path() / "uevent");
            const std::string key = "DEVNAME=";
            // The kernel gives the node relative to /dev: "DEVNAME=input/event5" becomes
            // "/dev/input/event5".
            for (std::string line; std::getline(uevent, line);)
                if (line.compare(0, key.size(), key) == 0) return "/dev/" + line.substr(key.size());
        }
    }
    return {};
}

std::optional<EvdevAxes> EvdevAxes::open(const std::string& sysPath, const std::string& name) {
    const std::string node = eventNodeBelow(sysPath, name);
    if (node.empty()) return std::nullopt;
    const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    return EvdevAxes(fd);
}

EvdevAxes::~EvdevAxes() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so its destructor does not close the descriptor now held here.
EvdevAxes::EvdevAxes(EvdevAxes&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

EvdevAxes& EvdevAxes::operator=(EvdevAxes&& other) noexcept {
    // The old descriptor passes to `other`, whose destructor closes it.
    std::swap(fd_, other.fd_);
    return *this;
}

// Both arrays need `count` entries. On failure, values before the axis that failed have already
// been overwritten.
bool EvdevAxes::read(const unsigned* codes, int* values, size_t count) const {
    for (size_t i = 0; i < count; i++) {
        input_absinfo info{};
        if (ioctl(fd_, EVIOCGABS(codes[i]), &info) < 0) return false;
        values[i] = info.value;
    }
    return true;
}

}  // namespace vantrel
