// What the tests of the calibration's watchers share: the targets, the system as a calibration
// leaves it, and a presenter that keeps what it is asked to show.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "video/presenter.h"
#include "watch/system_watch.h"

namespace vantrel {

inline const NormPoint kTargets[4] = {{0.1, 0.1}, {0.9, 0.1}, {0.1, 0.9}, {0.9, 0.9}};

// A camera position, normalized.
inline NormPoint camera(double x, double y) {
    return {x / 1024, y / 768};
}

// The system in `mode` with the four `captures` made.
inline SystemView calibrated(const NormPoint captures[4], SystemView::Mode mode) {
    SystemView view;
    view.mode = mode;
    view.capturesDone = 4;
    for (int i = 0; i < 4; i++) {
        view.captures[i] = captures[i];
        view.targets[i] = kTargets[i];
    }
    return view;
}

class SeenStatus : public Presenter {
   public:
    std::vector<std::pair<std::string, int>> shown;  // the texts and their seconds
    void open(const TvMode&) override {}
    void present(const u16*) override {}
    void waitVSync() override {}
    void showStatus(const std::string& text, int seconds) override {
        shown.emplace_back(text, seconds);
    }
};

}  // namespace vantrel
