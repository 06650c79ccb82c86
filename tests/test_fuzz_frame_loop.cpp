// The fuzz harness of the whole frame loop starts each run as a new process would: an input
// gives the same picture whatever ran before it, so a crash it finds is the input's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame_loop.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

std::vector<std::vector<uint8_t>> seeds() {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& entry : fs::directory_iterator(VANTREL_FRAME_LOOP_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

std::vector<u16> run(const std::vector<uint8_t>& input) {
    return runFrameLoop(input.data(), input.size());
}

TEST(FuzzFrameLoop, AnInputGivesTheSamePictureWhateverRanBefore) {
    const std::vector<std::vector<uint8_t>> inputs = seeds();
    ASSERT_GE(inputs.size(), 3u);
    std::vector<std::vector<u16>> alone;
    for (const auto& input : inputs) alone.push_back(run(input));
    // Each seed after each other one, which leave the screens in every state they reach.
    for (size_t before = 0; before < inputs.size(); before++)
        for (size_t i = 0; i < inputs.size(); i++) {
            run(inputs[before]);
            EXPECT_TRUE(run(inputs[i]) == alone[i]) << "seed " << i << " after seed " << before;
        }
}

}  // namespace
}  // namespace vantrel
