/*
 * Asks each source for a sample and folds the answers into one in merge(), which also rewrites the
 * record that playedBy() reads.
 */
#include "input/pool.h"

namespace vantrel {

InputPool::InputPool(std::vector<std::unique_ptr<InputSource>> sources)
    : sources_(std::move(sources)) {}

// `samples` holds one entry per source, in pool order, so i names the member: with channel 1 off
// in source 0 and on in source 1, playedBy_[1] becomes 1.
Sample InputPool::merge(const std::vector<Sample>& samples) {
    Sample merged;
    for (int c = 0; c < kRemotes; c++) {
        playedBy_[c] = -1;
        for (size_t i = 0; i < samples.size(); i++) {
            if (!samples[i].remotes[c].connected) continue;
            merged.remotes[c] = samples[i].remotes[c];
            playedBy_[c] = static_cast<int>(i);
            break;
        }
    }
    for (const Sample& s : samples)
        merged.padButtons = static_cast<u16>(merged.padButtons | s.padButtons);
    return merged;
}

Sample InputPool::startup() {
    std::vector<Sample> samples;
    for (auto& source : sources_) samples.push_back(source->startup());
    return merge(samples);
}

std::optional<Sample> InputPool::next() {
    std::vector<Sample> samples;
    // Every member is asked each frame, in order, so each keeps its own frame count.
    bool ended = false;
    for (auto& source : sources_) {
        std::optional<Sample> s = source->next();
        if (!s) ended = true;
        samples.push_back(s.value_or(Sample{}));
    }
    // Leaves before merge(), so playedBy() still describes the last sample delivered.
    if (ended) return std::nullopt;
    return merge(samples);
}

bool InputPool::live() const {
    for (const auto& source : sources_)
        if (!source->live()) return false;
    // An empty pool is not live, though its next() yields blank samples without end.
    return !sources_.empty();
}

}  // namespace vantrel
