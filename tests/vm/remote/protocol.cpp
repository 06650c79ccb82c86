/*
 * Decodes each report from the host in receive(), which updates the state, hands memory requests
 * to read() or write(), and returns the answers to send. dataReport() then builds the periodic
 * report from `shown` and the mode last chosen with 0x12. The two meet in the camera state: the
 * camera bytes stay 0xff until 0x13, 0x1a and a register write have together made cameraOn() true.
 * A status request turns data reports off, so the host has to send 0x12 again afterwards.
 */
#include "protocol.h"

#include <algorithm>
#include <cstdio>

namespace vmremote {
namespace {

// Addresses arrive as three bytes, so bit 24 is free to keep registers and EEPROM apart in one
// map: register 0xb00030 has the key 0x1b00030, EEPROM 0x30 stays 0x30.
constexpr uint32_t kRegisters = 1u << 24;  // the register space, in the keys of `memory_`
// The highest byte of a register address tells the peripheral.
constexpr uint32_t kSpeaker = 0xa2;
constexpr uint32_t kExtension = 0xa4;
constexpr uint32_t kMotionPlus = 0xa6;
constexpr uint32_t kCamera = 0xb0;
constexpr uint32_t kCameraControl = 0xb00030;  // 0x08: send data
constexpr uint32_t kEepromSize = 0x1700;
// Errors in acknowledgements and data reports.
constexpr uint8_t kNotConnected = 7;  // a register of a peripheral that is not there
constexpr uint8_t kNoSuchMemory = 8;

uint8_t byte(unsigned value) {
    return static_cast<uint8_t>(value & 0xffu);
}

// Moves a signed reading to the unsigned 10-bit range: 100 becomes 612, and -600 is held at 0.
// Without the clamp, the high bits would spill when the value is split over bytes.
unsigned raw10(int reading) {
    return static_cast<unsigned>(std::clamp(reading + 512, 0, 1023));
}

// Unlit slots read 0x3ff both ways, which the driver passes on as (1023, 1023).
unsigned dotX(const Dot& d) {
    return d.lit ? static_cast<unsigned>(std::clamp(d.x, 0, 1023)) : 0x3ffu;
}
unsigned dotY(const Dot& d) {
    return d.lit ? static_cast<unsigned>(std::clamp(d.y, 0, 1023)) : 0x3ffu;
}

// Basic format: two slots in five bytes, the high bits of both in the middle byte.
void appendBasicPair(Report& r, const Dot& a, const Dot& b) {
    const unsigned ax = dotX(a), ay = dotY(a), bx = dotX(b), by = dotY(b);
    r.push_back(byte(ax));
    r.push_back(byte(ay));
    // For a = (600, 300) and b = (100, 700) the high bits are ay 1, ax 2, by 2, bx 0, which gives
    // 0x68. The second slot's pair sits in the low bits.
    r.push_back(byte(((ay >> 8) << 6) | ((ax >> 8) << 4) | ((by >> 8) << 2) | (bx >> 8)));
    r.push_back(byte(bx));
    r.push_back(byte(by));
}

// Extended format: one slot in three bytes, with its size.
void appendExtended(Report& r, const Dot& d) {
    if (!d.lit) {
        // Three bytes of 0xff give x and y as 0x3ff and fill the size bits too, so `size` is not
        // consulted for an unlit slot.
        r.insert(r.end(), 3, 0xff);
        return;
    }
    const unsigned x = dotX(d), y = dotY(d);
    r.push_back(byte(x));
    r.push_back(byte(y));
    // A dot at (600, 300) of size 2 becomes 58 2c 62: two low bytes, then y's high bits, x's high
    // bits and the size in four bits.
    r.push_back(byte(((y >> 8) << 6) | ((x >> 8) << 4) | (static_cast<unsigned>(d.size) & 0x0f)));
}

std::string hex(const uint8_t* data, unsigned size) {
    std::string out;
    char two[4];
    for (unsigned i = 0; i < size; i++) {
        std::snprintf(two, sizeof two, "%02x", data[i]);
        out += two;
    }
    return out;
}

std::string ledList(uint8_t leds) {
    std::string out;
    for (int i = 0; i < 4; i++)
        if (leds & (1u << i)) out += " " + std::to_string(i + 1);
    return out.empty() ? " none" : out;
}

}  // namespace

bool Protocol::cameraOn() const {
    // find() leaves the map as it is, and a register that was never written counts as not sending.
    const auto control = memory_.find(kRegisters | kCameraControl);
    return cameraClock_ && cameraLogic_ && control != memory_.end() && control->second == 0x08;
}

// Has to follow the id directly, so that the buttons land in r[1] and r[2], where accel() in
// dataReport() adds its low bits.
void Protocol::coreButtons(Report& r) const {
    r.push_back(byte(shown.buttons));
    r.push_back(byte(shown.buttons >> 8u));
}

Report Protocol::acknowledge(uint8_t report, uint8_t error) const {
    Report r{0x22};
    coreButtons(r);
    r.push_back(report);
    r.push_back(error);
    return r;
}

Report Protocol::status() const {
    Report r{0x20};
    coreButtons(r);
    // The LEDs take the high four bits and 0x08 says the camera is on: LEDs 1 and 4 with the
    // camera running give 0x98.
    r.push_back(byte((unsigned{leds_} << 4) | (cameraOn() ? 0x08u : 0u)));
    r.push_back(0);
    r.push_back(0);
    r.push_back(shown.battery);
    return r;
}

// Checks the whole range first, so a refused read gets one error report and no data. A permitted
// read of size 0 gives no reports.
std::vector<Report> Protocol::read(bool registers, uint32_t address, unsigned size,
                                   std::string* log) {
    const uint32_t peripheral = address >> 16;
    uint8_t error = 0;
    // The end of an EEPROM read may equal kEepromSize: 16 bytes at 0x16f0 pass, 17 give error 8.
    // Among registers, the camera's are the ones that can be read.
    if (registers &&
        (peripheral == kExtension || peripheral == kMotionPlus || peripheral == kSpeaker))
        error = kNotConnected;
    else if (registers ? peripheral != kCamera : address + size > kEepromSize)
        error = kNoSuchMemory;
    auto chunk = [&](uint32_t at, unsigned n, uint8_t err) {
        Report r{0x21};
        coreButtons(r);
        // The high half holds the count less one, so 16 bytes fit in four bits: 16 gives 0xf0, 6
        // gives 0x50. With an error that half is 0.
        r.push_back(byte((err ? 0u : (n - 1) << 4) | err));
        r.push_back(byte(at >> 8));
        r.push_back(byte(at));
        // The data field is 16 bytes long whatever `n` is; bytes past `n` and addresses never
        // written are sent as 0.
        for (unsigned i = 0; i < 16; i++) {
            const auto it = memory_.find((registers ? kRegisters : 0) | (at + i));
            r.push_back(i < n && it != memory_.end() ? it->second : 0);
        }
        return r;
    };
    if (error) {
        *log += " -> error " + std::to_string(error);
        return {chunk(address, 1, error)};
    }
    std::vector<Report> out;
    // 40 bytes become chunks of 16, 16 and 8, each carrying its own address so the host can place
    // it.
    for (unsigned done = 0; done < size; done += 16)
        out.push_back(chunk(address + done, std::min(16u, size - done), 0));
    return out;
}

uint8_t Protocol::write(bool registers, uint32_t address, const uint8_t* data, unsigned size) {
    const uint32_t peripheral = address >> 16;
    if (registers && (peripheral == kExtension || peripheral == kMotionPlus)) return kNotConnected;
    // Speaker registers accept writes here, although read() answers them with an error. The test
    // precedes the loop, so a refused write stores nothing.
    if (registers ? peripheral != kCamera && peripheral != kSpeaker : address + size > kEepromSize)
        return kNoSuchMemory;
    for (unsigned i = 0; i < size; i++)
        memory_[(registers ? kRegisters : 0) | (address + i)] = data[i];
    return 0;
}

// Replaces what `log` held, except for an empty report, which leaves it alone. Empty, too short
// and unknown reports get no answer.
std::vector<Report> Protocol::receive(const uint8_t* data, size_t size, std::string* log) {
    char line[64];
    if (size == 0) return {};
    const uint8_t id = data[0];
    // A report of the id alone is taken as having all flags clear, so a lone 0x11 puts the LEDs
    // out.
    const uint8_t flags = size > 1 ? data[1] : 0;
    std::snprintf(line, sizeof line, "< %02x", id);
    *log = line;
    // `need` counts the id byte. Cases that index past data[1] must call this first.
    auto tooShort = [&](size_t need) {
        if (size >= need) return false;
        *log += " too short (" + std::to_string(size) + " bytes)";
        return true;
    };
    switch (id) {
        case 0x10:
            *log += std::string(" rumble ") + (flags & 0x01 ? "on" : "off");
            break;
        case 0x11:
            leds_ = byte(flags >> 4);
            *log += " leds" + ledList(leds_);
            break;
        case 0x12:
            if (tooShort(3)) return {};
            continuous_ = flags & 0x04;
            mode_ = data[2];
            reporting_ = true;
            std::snprintf(line, sizeof line, " mode %02x%s", mode_,
                          continuous_ ? " continuous" : "");
            *log += line;
            break;
        case 0x13:
            cameraClock_ = flags & 0x04;
            *log += std::string(" camera clock ") + (cameraClock_ ? "on" : "off");
            break;
        case 0x1a:
            cameraLogic_ = flags & 0x04;
            *log += std::string(" camera logic ") + (cameraLogic_ ? "on" : "off");
            break;
        case 0x15:
            // A status report stops the data reports until the host chooses a mode again.
            reporting_ = false;
            *log += " status request";
            // Returns here because the status report takes the place of the acknowledgement sent
            // after the switch.
            return {status()};
        case 0x16: {
            // The layout is fixed: id, flags, three address bytes, a count and 16 data bytes.
            // Asking for all 22, with the count capped at 16, keeps data + 6 + n inside the
            // report.
            if (tooShort(22)) return {};
            const bool registers = flags & 0x04;
            const uint32_t address = uint32_t{data[2]} << 16 | uint32_t{data[3]} << 8 | data[4];
            const unsigned n = std::min(16u, unsigned{data[5]});
            std::snprintf(line, sizeof line, " write %s %06x ", registers ? "register" : "eeprom",
                          address);
            *log += line + hex(data + 6, n);
            const uint8_t error = write(registers, address, data + 6, n);
            if (error) *log += " -> error " + std::to_string(error);
            return {acknowledge(id, error)};
        }
        case 0x17: {
            if (tooShort(7)) return {};
            const bool registers = flags & 0x04;
            const uint32_t address = uint32_t{data[2]} << 16 | uint32_t{data[3]} << 8 | data[4];
            // The count is high byte first, like the address: 01 00 asks for 256 bytes, which
            // read() answers in 16 reports.
            const unsigned n = unsigned{data[5]} << 8 | data[6];
            std::snprintf(line, sizeof line, " read %s %06x %u", registers ? "register" : "eeprom",
                          address, n);
            *log += line;
            return read(registers, address, n, log);
        }
        case 0x14:
        case 0x18:
        case 0x19:
            *log += " speaker";
            break;
        default:
            *log += " unknown";
            return {};
    }
    return {acknowledge(id, 0)};
}

Report Protocol::dataReport() const {
    if (!reporting_) return {};
    const bool camera = cameraOn();
    // The braces make a vector of one byte holding the mode; parentheses would make one of `mode_`
    // zero bytes.
    Report r{mode_};
    auto accel = [&] {
        const unsigned x = raw10(shown.accel[0]), y = raw10(shown.accel[1]),
                       z = raw10(shown.accel[2]);
        // The low bits ride in the button bytes: x's two, and the second of y and z.
        r[1] = byte(r[1] | ((x & 0x03u) << 5));
        // The Button values leave 0x60 clear in both bytes, which makes room for these bits. y =
        // 514 adds 0x20 and z = 614 adds 0x40; their lowest bit is dropped, so 515 is sent as 514.
        r[2] = byte(r[2] | ((y & 0x02u) << 4) | ((z & 0x02u) << 5));
        r.push_back(byte(x >> 2));
        r.push_back(byte(y >> 2));
        r.push_back(byte(z >> 2));
    };
    // A camera that is not sending fills its bytes with 0xff, as for four unlit slots.
    auto basic = [&] {
        if (!camera) {
            r.insert(r.end(), 10, 0xff);
            return;
        }
        appendBasicPair(r, shown.dots[0], shown.dots[1]);
        appendBasicPair(r, shown.dots[2], shown.dots[3]);
    };
    auto extended = [&] {
        if (!camera) {
            r.insert(r.end(), 12, 0xff);
            return;
        }
        for (const Dot& d : shown.dots) appendExtended(r, d);
    };
    auto extension = [&](size_t n) { r.insert(r.end(), n, 0xff); };
    // Mode 0x3d has no button bytes, so accel(), which writes to r[1] and r[2], must not be used
    // with it.
    if (mode_ != 0x3d) coreButtons(r);
    // The order of the calls is the order of the bytes in the report. Mode 0x37, for example, is 1
    // id + 2 buttons + 3 accelerometer + 10 camera + 6 extension = 22 bytes.
    switch (mode_) {
        case 0x30:
            break;
        case 0x31:
            accel();
            break;
        case 0x32:
            extension(8);
            break;
        case 0x33:
            accel();
            extended();
            break;
        case 0x34:
            extension(19);
            break;
        case 0x35:
            accel();
            extension(16);
            break;
        case 0x36:
            basic();
            extension(9);
            break;
        case 0x37:
            accel();
            basic();
            extension(6);
            break;
        case 0x3d:
            extension(21);
            break;
        default:
            // receive() accepts any mode byte, so a mode without a layout ends here as an empty
            // report, although mode() still returns it.
            return {};
    }
    return r;
}

}  // namespace vmremote
