// Small pieces of text handling that several rooms need: one home each.
#pragma once

#include <charconv>
#include <concepts>
#include <limits>
#include <string>
#include <string_view>

namespace vantrel {

// ASCII letters in lower case, everything else as it is (the words we compare are ASCII).
inline std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

enum class WholeError { kNone, kNotANumber, kOutOfRange };

// A whole number written in decimal digits with an optional leading '-', and nothing else (no
// '+', no spaces); *out is set only when it is one and lies in [low, high].
template <std::integral Int>
WholeError parseWhole(std::string_view text, Int* out, Int low = std::numeric_limits<Int>::min(),
                      Int high = std::numeric_limits<Int>::max()) {
    Int value{};
    const char* end = text.data() + text.size();
    const auto [next, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc::result_out_of_range) {
        // Digits all the way, but past what Int holds: past [low, high] too.
        return next == end ? WholeError::kOutOfRange : WholeError::kNotANumber;
    }
    if (ec != std::errc{} || next != end) return WholeError::kNotANumber;
    if (value < low || value > high) return WholeError::kOutOfRange;
    *out = value;
    return WholeError::kNone;
}

}  // namespace vantrel
