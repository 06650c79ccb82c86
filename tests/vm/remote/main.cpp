// An emulated Wii Remote for the tests in the VM: a HID device made through /dev/uhid that
// the kernel's hid-wiimote driver takes for a Remote connected over Bluetooth. It answers the
// driver as protocol.h tells, shows what its script says, and logs what the driver asked.
//
//   vm-remote --log FILE [--script FILE] [--model gen10|gen20] [--address ADDRESS]
//
// The script (a file, or a named pipe that a test writes to as it goes) has one command a
// line, run in order; a line that waits holds up the lines after it, never the protocol:
//   press BUTTON... / release BUTTON...   A B HOME PLUS MINUS ONE TWO LEFT RIGHT UP DOWN
//   accel X Y Z          the accelerometer, in the driver's counts (1 g is about 100)
//   dot SLOT X Y         a light in camera slot 0..3, in the driver's camera pixels
//   nodot SLOT / nodots  the slot, or every slot, unlit
//   battery LEVEL        the status reports' battery byte, 0..255
//   sleep MS
//   wait leds N...|none  until the LEDs lit are exactly these
//   wait mode NN         until the host chose reporting mode 0xNN
//   wait camera          until the camera is set up and sending
//   unplug / plug        the Remote goes away (its HID device destroyed) / comes back
//   quit
// The log has a line for each output report ("< 11 leds 2", "< 16 write register b00030
// 08"), for each command run ("* press A") and for the device's life ("start", "open"); at
// the end, "asked" with how many of each output report came.
#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "protocol.h"

namespace vmremote {
namespace {

using Clock = std::chrono::steady_clock;
// A Remote reports about a hundred times a second: its accelerometer is never still enough
// for it to fall silent, whether the host asked for continuous reports or not.
constexpr auto kReportEvery = std::chrono::milliseconds(10);

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "vm-remote: %s\n", what.c_str());
    std::exit(2);
}

// A HID report descriptor naming the Remote's reports and their sizes (without the id), so
// that the HID core passes each on to the driver.
std::vector<uint8_t> reportDescriptor() {
    struct R {
        uint8_t id, size;
        bool output;
    };
    static const R reports[] = {
        {0x10, 1, true},   {0x11, 1, true},   {0x12, 2, true},   {0x13, 1, true},
        {0x14, 1, true},   {0x15, 1, true},   {0x16, 21, true},  {0x17, 6, true},
        {0x18, 21, true},  {0x19, 1, true},   {0x1a, 1, true},   {0x20, 6, false},
        {0x21, 21, false}, {0x22, 4, false},  {0x30, 2, false},  {0x31, 5, false},
        {0x32, 10, false}, {0x33, 17, false}, {0x34, 21, false}, {0x35, 21, false},
        {0x36, 21, false}, {0x37, 21, false}, {0x3d, 21, false}, {0x3e, 21, false},
        {0x3f, 21, false},
    };
    std::vector<uint8_t> d = {0x05, 0x01, 0x09, 0x05, 0xa1, 0x01};  // Generic Desktop, Game Pad
    for (const R& r : reports) {
        const uint8_t item[] = {0x85,
                                r.id,  // Report ID
                                0x06,
                                0x00,
                                0xff,
                                0x09,
                                0x01,  // vendor usage
                                0x15,
                                0x00,
                                0x26,
                                0xff,
                                0x00,  // 0..255
                                0x75,
                                0x08,
                                0x95,
                                r.size,  // r.size bytes
                                static_cast<uint8_t>(r.output ? 0x91 : 0x81),
                                0x02};
        d.insert(d.end(), std::begin(item), std::end(item));
    }
    d.push_back(0xc0);
    return d;
}

const std::map<std::string, uint16_t> kButtons = {
    {"A", kA},         {"B", kB},     {"HOME", kHome}, {"PLUS", kPlus},
    {"MINUS", kMinus}, {"ONE", kOne}, {"TWO", kTwo},   {"LEFT", kLeft},
    {"RIGHT", kRight}, {"UP", kUp},   {"DOWN", kDown},
};

int number(const std::string& word, int low, int high, int base = 10) {
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, base);
    if (word.empty() || *end != '\0' || value < low || value > high)
        fail("not a number from " + std::to_string(low) + " to " + std::to_string(high) + ": " +
             word);
    return static_cast<int>(value);
}

class Remote {
   public:
    Remote(const std::string& logPath, const std::string& model, const std::string& address)
        : start_(Clock::now()) {
        log_ = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
        if (log_ < 0) fail("cannot write " + logPath + ": " + std::strerror(errno));
        if (model != "gen10" && model != "gen20") fail("no such model: " + model);
        plus_ = model == "gen20";
        address_ = address;
        uhid_ = open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (uhid_ < 0) fail(std::string("cannot open /dev/uhid: ") + std::strerror(errno));
    }

    void script(const std::string& path) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) fail("no script " + path);
        // A pipe opened for writing too never reads as ended when a writer closes it.
        script_ =
            open(path.c_str(), (S_ISFIFO(st.st_mode) ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
        if (script_ < 0) fail("cannot read " + path + ": " + std::strerror(errno));
    }

    int run() {
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTERM);
        sigaddset(&stop, SIGINT);
        sigprocmask(SIG_BLOCK, &stop, nullptr);
        const int signals = signalfd(-1, &stop, SFD_CLOEXEC);
        note("start");
        plug();
        auto nextReport = Clock::now() + kReportEvery;
        while (!quit_) {
            runCommands();
            if (quit_) break;
            const auto now = Clock::now();
            if (now >= nextReport) {
                sendData();
                nextReport = now + kReportEvery;
            }
            auto until = nextReport;
            if (sleepUntil_ && *sleepUntil_ < until) until = *sleepUntil_;
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
            pollfd fds[] = {{uhid_, POLLIN, 0}, {signals, POLLIN, 0}, {script_, POLLIN, 0}};
            const nfds_t count = script_ >= 0 ? 3 : 2;
            if (poll(fds, count, static_cast<int>(std::max<long>(0, wait.count()) + 1)) < 0 &&
                errno != EINTR)
                fail(std::string("poll: ") + std::strerror(errno));
            if (fds[1].revents) break;
            if (fds[0].revents & POLLIN) readHost();
            if (count == 3 && fds[2].revents) readScript();
        }
        finish();
        return 0;
    }

   private:
    void note(const std::string& text) {
        const double t = std::chrono::duration<double>(Clock::now() - start_).count();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%.3f ", t);
        const std::string line = stamp + text + "\n";
        if (::write(log_, line.data(), line.size()) < 0) fail("cannot write the log");
    }

    void send(const uhid_event& ev) {
        if (::write(uhid_, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev))
            fail(std::string("cannot write to /dev/uhid: ") + std::strerror(errno));
    }

    void sendReport(const Report& report) {
        if (report.empty() || !plugged_) return;
        input_.type = UHID_INPUT2;
        input_.u.input2.size = static_cast<uint16_t>(report.size());
        std::memcpy(input_.u.input2.data, report.data(), report.size());
        send(input_);
    }

    void sendData() {
        if (opened_) sendReport(protocol_.dataReport());
    }

    void plug() {
        if (plugged_) return;
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        auto copy = [](uint8_t* to, size_t room, const std::string& from) {
            std::snprintf(reinterpret_cast<char*>(to), room, "%s", from.c_str());
        };
        copy(ev.u.create2.name, sizeof ev.u.create2.name,
             plus_ ? "Nintendo RVL-CNT-01-TR" : "Nintendo RVL-CNT-01");
        copy(ev.u.create2.phys, sizeof ev.u.create2.phys, "vm-remote");
        copy(ev.u.create2.uniq, sizeof ev.u.create2.uniq, address_);
        const std::vector<uint8_t> descriptor = reportDescriptor();
        std::memcpy(ev.u.create2.rd_data, descriptor.data(), descriptor.size());
        ev.u.create2.rd_size = static_cast<uint16_t>(descriptor.size());
        ev.u.create2.bus = 0x05;  // Bluetooth: the driver takes no other
        ev.u.create2.vendor = 0x057e;
        ev.u.create2.product = plus_ ? 0x0330 : 0x0306;
        const Shown shown = protocol_.shown;
        protocol_ = Protocol{};  // a new connection: LEDs off, no mode, camera off
        protocol_.shown = shown;
        send(ev);
        plugged_ = true;
        note("plug");
    }

    void unplug() {
        if (!plugged_) return;
        uhid_event ev{};
        ev.type = UHID_DESTROY;
        send(ev);
        plugged_ = opened_ = false;
        note("unplug");
    }

    void readHost() {
        for (;;) {
            uhid_event ev{};
            const ssize_t n = ::read(uhid_, &ev, sizeof ev);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
            if (n <= 0) fail(std::string("cannot read /dev/uhid: ") + std::strerror(errno));
            switch (ev.type) {
                case UHID_START:
                    note("start device");
                    break;
                case UHID_STOP:
                    note("stop device");
                    break;
                case UHID_OPEN:
                    opened_ = true;
                    note("open");
                    break;
                case UHID_CLOSE:
                    opened_ = false;
                    note("close");
                    break;
                case UHID_OUTPUT: {
                    std::string line;
                    const std::vector<Report> answers =
                        protocol_.receive(ev.u.output.data, ev.u.output.size, &line);
                    if (ev.u.output.size > 0) asked_[ev.u.output.data[0]]++;
                    note(line);
                    for (const Report& r : answers) sendReport(r);
                    break;
                }
                // A Remote has no feature reports; the driver asks for none.
                case UHID_GET_REPORT: {
                    uhid_event reply{};
                    reply.type = UHID_GET_REPORT_REPLY;
                    reply.u.get_report_reply = {ev.u.get_report.id, EIO, 0, {}};
                    send(reply);
                    break;
                }
                case UHID_SET_REPORT: {
                    uhid_event reply{};
                    reply.type = UHID_SET_REPORT_REPLY;
                    reply.u.set_report_reply = {ev.u.set_report.id, EIO};
                    send(reply);
                    break;
                }
                default:
                    break;
            }
        }
    }

    void readScript() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(script_, buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
            if (n <= 0) {  // a file read to its end: the Remote stays as it was left
                close(script_);
                script_ = -1;
                if (!partial_.empty()) lines_.push_back(partial_);
                return;
            }
            partial_.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
                lines_.push_back(partial_.substr(0, end));
                partial_.erase(0, end + 1);
            }
        }
    }

    bool waitingYet() {
        if (sleepUntil_) {
            if (Clock::now() < *sleepUntil_) return true;
            sleepUntil_.reset();
        }
        if (waitFor_.empty()) return false;
        const std::vector<std::string>& w = waitFor_;
        bool met = false;
        if (w[1] == "leds") {
            unsigned want = 0;
            for (size_t i = 2; i < w.size(); i++)
                if (w[i] != "none") want |= 1u << (number(w[i], 1, 4) - 1);
            met = protocol_.leds() == want;
        } else if (w[1] == "mode") {
            met = protocol_.mode() == number(w.at(2), 0x30, 0x3f, 16);
        } else if (w[1] == "camera") {
            met = protocol_.cameraOn();
        } else {
            fail("cannot wait for " + w[1]);
        }
        if (!met) return true;
        waitFor_.clear();
        return false;
    }

    void runCommands() {
        while (!quit_ && !waitingYet() && !lines_.empty()) {
            std::istringstream in(lines_.front());
            lines_.pop_front();
            std::vector<std::string> w;
            for (std::string word; in >> word && word[0] != '#';) w.push_back(word);
            if (w.empty()) continue;
            std::string line = "*";
            for (const std::string& word : w) line += " " + word;
            note(line);
            run(w);
        }
    }

    void run(const std::vector<std::string>& w) {
        Shown& s = protocol_.shown;
        const std::string& c = w[0];
        auto need = [&](size_t n) {
            if (w.size() != n) fail("wrong number of words: " + c);
        };
        if (c == "press" || c == "release") {
            for (size_t i = 1; i < w.size(); i++) {
                const auto b = kButtons.find(w[i]);
                if (b == kButtons.end()) fail("no such button: " + w[i]);
                s.buttons = static_cast<uint16_t>(c == "press" ? s.buttons | b->second
                                                               : s.buttons & ~b->second);
            }
        } else if (c == "accel") {
            need(4);
            for (int i = 0; i < 3; i++)
                s.accel[i] = number(w[static_cast<size_t>(i) + 1], -512, 511);
        } else if (c == "dot") {
            need(4);
            Dot& d = s.dots[number(w[1], 0, 3)];
            d.lit = true;
            d.x = number(w[2], 0, 1022);
            d.y = number(w[3], 0, 766);
        } else if (c == "nodot") {
            need(2);
            s.dots[number(w[1], 0, 3)].lit = false;
        } else if (c == "nodots") {
            for (Dot& d : s.dots) d.lit = false;
        } else if (c == "battery") {
            need(2);
            s.battery = static_cast<uint8_t>(number(w[1], 0, 255));
        } else if (c == "sleep") {
            need(2);
            sleepUntil_ = Clock::now() + std::chrono::milliseconds(number(w[1], 0, 3600000));
            return;
        } else if (c == "wait") {
            if (w.size() < 2) fail("wait for what?");
            waitFor_ = w;
            return;
        } else if (c == "unplug") {
            unplug();
            return;
        } else if (c == "plug") {
            plug();
            return;
        } else if (c == "quit") {
            quit_ = true;
            return;
        } else {
            fail("no such command: " + c);
        }
        sendData();  // what changed shows at once, not a report later
    }

    void finish() {
        std::string line = "asked";
        char entry[16];
        for (const auto& [id, n] : asked_) {
            std::snprintf(entry, sizeof entry, " %02x:%d", id, n);
            line += entry;
        }
        note(line);
        unplug();
    }

    Clock::time_point start_;
    int log_ = -1;
    int uhid_ = -1;
    int script_ = -1;
    bool plus_ = false;
    std::string address_;
    bool plugged_ = false;
    bool opened_ = false;
    bool quit_ = false;
    Protocol protocol_;
    uhid_event input_{};  // a hundred a second: made once
    std::map<uint8_t, int> asked_;
    std::deque<std::string> lines_;
    std::string partial_;
    std::optional<Clock::time_point> sleepUntil_;
    std::vector<std::string> waitFor_;
};

}  // namespace
}  // namespace vmremote

int main(int argc, char** argv) {
    std::string log, script, model = "gen10", address = "00:1f:32:00:00:01";
    for (int i = 1; i < argc; i++) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            vmremote::fail(
                "usage: vm-remote --log FILE [--script FILE] "
                "[--model gen10|gen20] [--address ADDRESS]");
        const std::string value = argv[++i];
        if (option == "--log")
            log = value;
        else if (option == "--script")
            script = value;
        else if (option == "--model")
            model = value;
        else if (option == "--address")
            address = value;
        else
            vmremote::fail("no such option: " + option);
    }
    if (log.empty()) vmremote::fail("--log FILE is needed");
    vmremote::Remote remote(log, model, address);
    if (!script.empty()) remote.script(script);
    return remote.run();
}
