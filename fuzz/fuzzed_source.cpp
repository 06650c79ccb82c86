// A step is a control byte and what its bits ask for, in this order:
//   0x01, 0x02  switch Remote 0 / Remote 1 on (at rest, no dots) or off
//   0x04        buttons held: a byte (bit 0: channel) and a 16-bit mask, low byte first, of
//               WPAD_BUTTON_* bits
//   0x08        dots: a byte (bit 7: channel, bits 0-3: the slots given, the others empty)
//               and a byte (bits 0-3: slots given wide); each slot given is then 3 bytes
//               (10 bits of x, 10 bits of y, inside the camera's picture) or, wide, two
//               32-bit words x and y
//   0x10        accelerometer: a byte (bit 0: channel) and three raw bytes
//   0x20        the pad's Start changes
//   0x40        a byte N: the sample lasts N % 16 + 1 frames
//   0x80        Remotes 2 and 3 change places with 0 and 1
#include "fuzzed_source.h"

#include <utility>

namespace vantrel {

namespace {

RemoteState switched(const RemoteState& remote) {
    RemoteState out;
    if (!remote.connected) {
        out.connected = true;
        out.accel = kAccelAtRest;
    }
    return out;
}

}  // namespace

int applyFuzzedStep(FuzzedBytes& bytes, Sample* s) {
    const uint8_t control = bytes.byte();
    if (control & 0x01) s->remotes[0] = switched(s->remotes[0]);
    if (control & 0x02) s->remotes[1] = switched(s->remotes[1]);
    if (control & 0x04) {
        const uint8_t which = bytes.byte();
        const u32 mask = bytes.byte() | static_cast<u32>(bytes.byte()) << 8;
        s->remotes[which & 1].buttons = mask;
    }
    if (control & 0x08) {
        const uint8_t which = bytes.byte();
        const uint8_t wide = bytes.byte();
        RemoteState& remote = s->remotes[(which >> 7) & 1];
        for (int slot = 0; slot < 4; slot++) {
            ir_dot_t& dot = remote.dots[slot];
            dot = ir_dot_t{};
            if (!(which & (1 << slot))) continue;
            if (wide & (1 << slot)) {
                dot.x = bytes.word();
                dot.y = bytes.word();
            } else {
                const u32 packed = bytes.byte() | static_cast<u32>(bytes.byte()) << 8 |
                                   static_cast<u32>(bytes.byte()) << 16;
                dot.x = packed & 0x3ff;
                dot.y = ((packed >> 10) & 0x3ff) % 768;
            }
            dot.visible = (dot.x != 0 || dot.y != 0) ? 1 : 0;
        }
    }
    if (control & 0x10) {
        const uint8_t which = bytes.byte();
        RemoteState& remote = s->remotes[which & 1];
        remote.accel.x = bytes.byte();
        remote.accel.y = bytes.byte();
        remote.accel.z = bytes.byte();
    }
    if (control & 0x20) s->padButtons = s->padButtons ? 0 : PAD_BUTTON_START;
    int frames = 1;
    if (control & 0x40) frames += bytes.byte() % 16;
    if (control & 0x80) {
        std::swap(s->remotes[0], s->remotes[2]);
        std::swap(s->remotes[1], s->remotes[3]);
    }
    return frames;
}

FuzzedSource::FuzzedSource(const uint8_t* data, size_t size, int maxFrames)
    : bytes_(data, size), framesLeft_(maxFrames) {}

Sample FuzzedSource::startup() {
    applyFuzzedStep(bytes_, &sample_);
    return sample_;
}

std::optional<Sample> FuzzedSource::next() {
    if (framesLeft_ <= 0) return std::nullopt;
    if (repeat_ == 0) {
        if (bytes_.empty()) return std::nullopt;
        repeat_ = applyFuzzedStep(bytes_, &sample_);
    }
    framesLeft_--;
    repeat_--;
    return sample_;
}

}  // namespace vantrel
