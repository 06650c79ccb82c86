// Sources of several families playing at once: each channel is taken from the first source,
// in the pool's order, that has a Remote connected there, and the pad's buttons from all of
// them. So a real camera Remote and the keyboard as the Remote in the hand play together,
// and a real Remote connecting later takes its channel back from the keyboard.
#pragma once

#include <memory>
#include <vector>

#include "input/source.h"

namespace vantrel {

class InputPool : public InputSource {
   public:
    // In order of precedence; a source that ends ends the pool.
    explicit InputPool(std::vector<std::unique_ptr<InputSource>> sources);

    Sample startup() override;
    std::optional<Sample> next() override;
    // Not live when a member replays a file: the file sets the pace.
    bool live() const override;

    // Which member played each channel in the last sample (-1: none), for messages and tests.
    int playedBy(int channel) const { return playedBy_[channel]; }

   private:
    Sample merge(const std::vector<Sample>& samples);

    std::vector<std::unique_ptr<InputSource>> sources_;
    int playedBy_[kRemotes] = {-1, -1, -1, -1};
};

}  // namespace vantrel
