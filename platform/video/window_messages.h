// What the window says besides the picture: the status messages, each for a few seconds of
// the presenter's clock or until taken back, and the key table while it is asked for. Gives
// the lines to draw (video/text_overlay.h) and the title; the window presenter shows them.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vantrel {

class WindowMessages {
   public:
    using Clock = std::chrono::steady_clock;
    // The oldest goes when a newer one would be one too many.
    static constexpr size_t kMostMessages = 3;

    // `text` for `seconds` from `now`, or until taken back when 0; the same text again is
    // shown anew. An empty text takes back the messages shown until taken back.
    void show(const std::string& text, int seconds, Clock::time_point now);
    // The key table, or none when empty.
    void showKeys(std::vector<std::string> lines);
    // Lets go of the messages whose time is up at `now`.
    void expire(Clock::time_point now);

    // The key table, then (after an empty line) the messages, oldest first.
    std::vector<std::string> lines() const;
    // The newest message, or empty.
    std::string newest() const;
    // Changes with every change of what is shown.
    unsigned long version() const { return version_; }

   private:
    struct Message {
        std::string text;
        std::optional<Clock::time_point> until;  // none: until taken back
    };
    std::vector<Message> messages_;
    std::vector<std::string> keys_;
    unsigned long version_ = 0;
};

}  // namespace vantrel
