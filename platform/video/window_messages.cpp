/*
 * Messages and key-table lines are held apart and joined only when lines() is called, while the
 * version number tells a caller when to fetch them again. The time comes from the caller, so a
 * message past its end stays in lines() and newest() until expire() runs.
 */
#include "video/window_messages.h"

#include <algorithm>

namespace vantrel {

void WindowMessages::show(const std::string& text, int seconds, Clock::time_point now) {
    const size_t before = messages_.size();
    if (text.empty()) {
        std::erase_if(messages_, [](const Message& m) { return !m.until; });
        if (messages_.size() != before) version_++;
        return;
    }
    // Dropping the same text before the count check keeps a repeat from pushing out another
    // message: with A, B, C held, showing A again leaves B, C, A.
    std::erase_if(messages_, [&text](const Message& m) { return m.text == text; });
    if (messages_.size() == kMostMessages) messages_.erase(messages_.begin());
    messages_.push_back(
        {text, seconds > 0 ? std::optional(now + std::chrono::seconds(seconds)) : std::nullopt});
    version_++;
}

void WindowMessages::showKeys(std::vector<std::string> lines) {
    keys_ = std::move(lines);
    version_++;
}

void WindowMessages::expire(Clock::time_point now) {
    const size_t before = messages_.size();
    // The end time itself is already too late: 5 seconds from 10 is gone at 15.
    std::erase_if(messages_, [now](const Message& m) { return m.until && now >= *m.until; });
    if (messages_.size() != before) version_++;
}

std::vector<std::string> WindowMessages::lines() const {
    std::vector<std::string> all = keys_;
    if (!keys_.empty() && !messages_.empty()) all.emplace_back();
    for (const Message& m : messages_) all.push_back(m.text);
    return all;
}

std::string WindowMessages::newest() const {
    return messages_.empty() ? std::string() : messages_.back().text;
}

}  // namespace vantrel
