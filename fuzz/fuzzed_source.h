// Controller samples made from a fuzzer's bytes, frame by frame: Remotes switched on and off,
// any buttons, dots anywhere in the 32-bit range or inside the camera's picture, any
// accelerometer bytes, the pad's Start. How the bytes read is in fuzzed_source.cpp; the
// seed corpora are made by make_seeds.py in the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "input/source.h"

namespace vantrel {

class FuzzedBytes {
   public:
    FuzzedBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    // Past the end every read gives 0.
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; i++) w |= static_cast<uint32_t>(byte()) << (8 * i);
        return w;
    }

   private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// One step of the byte stream applied to `sample`; answers how many frames the result lasts.
int applyFuzzedStep(FuzzedBytes& bytes, Sample* sample);

class FuzzedSource : public InputSource {
   public:
    // Ends when the bytes do, or after `maxFrames`, whichever comes first.
    FuzzedSource(const uint8_t* data, size_t size, int maxFrames);
    Sample startup() override;
    std::optional<Sample> next() override;
    bool live() const override { return false; }

   private:
    FuzzedBytes bytes_;
    int framesLeft_;
    Sample sample_;
    int repeat_ = 0;
};

}  // namespace vantrel
