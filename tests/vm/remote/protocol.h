// The Wii Remote's side of its Bluetooth HID protocol, as the kernel's hid-wiimote driver
// speaks it: what the Remote answers to each output report, and its data reports in each
// reporting mode. No I/O here: the emulated Remote (main.cpp) carries the reports over uhid.
//
// Answers: status requests (0x15) with a status report (0x20) holding the LEDs, the camera
// and the battery byte; memory reads (0x17) with data reports (0x21), "no such memory" for
// the extension and Motion Plus registers, as on a Remote with nothing plugged in; every
// other output report with an acknowledgement (0x22), a write (0x16) to the absent
// extension's registers with an error in it. Data reports: modes 0x30 to 0x37 and 0x3d, the
// camera's dots in its basic (10 bytes) or extended (12 bytes) format as the mode's layout
// needs; no full format (0x3e, 0x3f), no extension data (its bytes read 0xff).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vmremote {

using Report = std::vector<uint8_t>;  // the report's id first

// The buttons as the core reports carry them (two bytes, first byte low).
enum Button : uint16_t {
    kLeft = 0x0001,
    kRight = 0x0002,
    kDown = 0x0004,
    kUp = 0x0008,
    kPlus = 0x0010,
    kTwo = 0x0100,
    kOne = 0x0200,
    kB = 0x0400,
    kA = 0x0800,
    kMinus = 0x1000,
    kHome = 0x8000,
};

// One of the camera's four slots: a light at (x, y) in the camera's 1024 × 768 picture.
struct Dot {
    bool lit = false;
    int x = 0;
    int y = 0;
    int size = 2;
};

// What the Remote shows the world: the script sets it.
struct Shown {
    uint16_t buttons = 0;
    int accel[3] = {0, 0, 100};  // x, y, z less 512, as the driver reports them: lying face up
    Dot dots[4];
    uint8_t battery = 0xc8;  // the status report's level byte: 200 of 255 is 78 %
};

class Protocol {
   public:
    // An output report from the host. Returns the reports that answer it; `log` gets one
    // line saying what the host asked.
    std::vector<Report> receive(const uint8_t* data, size_t size, std::string* log);
    // The data report of the reporting mode the host chose, or an empty one when it chose
    // none since the connection or the last status report.
    Report dataReport() const;

    uint8_t leds() const { return leds_; }  // bit 0 is LED 1
    uint8_t mode() const { return reporting_ ? mode_ : 0; }
    // Whether the camera is set up and sending: both of its enables, and its registers told
    // to send.
    bool cameraOn() const;

    Shown shown;

   private:
    Report status() const;
    Report acknowledge(uint8_t report, uint8_t error) const;
    std::vector<Report> read(bool registers, uint32_t address, unsigned size, std::string* log);
    uint8_t write(bool registers, uint32_t address, const uint8_t* data, unsigned size);
    void coreButtons(Report& r) const;

    uint8_t leds_ = 0;
    uint8_t mode_ = 0x30;
    bool reporting_ = false;
    bool continuous_ = false;
    bool cameraClock_ = false;
    bool cameraLogic_ = false;
    std::map<uint32_t, uint8_t> memory_;  // what was written, by address (registers high bit)
};

}  // namespace vmremote
