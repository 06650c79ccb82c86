/*
 * Offers two windowless presenters that discard the canvas and differ in how a frame ends. Each
 * create function reads the context and returns a presenter or the reason it declines. The plain
 * row takes any --headless run, so the paced row must be tried first or live Remotes would run
 * unpaced.
 */
#include "video/headless.h"

#include <thread>

#include "video/pacing.h"

namespace vantrel {

namespace {

// Shows nothing and never waits: the program runs as fast as it can.
class HeadlessPresenter : public Presenter {
   public:
    void open(const TvMode&) override {}
    void present(const u16*) override {}
    void waitVSync() override {}
};

// Shows nothing but keeps the TV's pace on a steady clock, sleeping between frames.
class PacedHeadlessPresenter : public Presenter {
   public:
    void open(const TvMode& mode) override {
        // The true turns pacing on: with false, frameEnd would return the current time and nothing
        // would sleep.
        pacing_.start(mode.rate, 0, true, Pacing::Clock::now());
    }
    void present(const u16*) override {}
    void waitVSync() override {
        // False because nothing was presented, so frameEnd hands out the steady clock's tick
        // although the mode stays at probing.
        std::this_thread::sleep_until(pacing_.frameEnd(Pacing::Clock::now(), false));
        pacing_.frameEnded(Pacing::Clock::now());
    }

   private:
    Pacing pacing_;
};

PresenterChoice createHeadless(const PresenterContext& context) {
    if (!context.commandLine.headless) return {nullptr, nullptr, "not --headless"};
    return {std::make_unique<HeadlessPresenter>(), nullptr, {}};
}

PresenterChoice createPacedHeadless(const PresenterContext& context) {
    if (!context.commandLine.headless || !context.liveInput)
        return {nullptr, nullptr, "only for live Remotes with --headless"};
    return {std::make_unique<PacedHeadlessPresenter>(), nullptr, {}};
}

}  // namespace

const PresenterBackend kHeadlessPresenter = {
    .name = "headless",
    .description = "no window; a script runs as fast as it can",
    .create = createHeadless,
};

const PresenterBackend kPacedHeadlessPresenter = {
    .name = "paced-headless",
    .description = "no window; live Remotes keep the TV's pace",
    .create = createPacedHeadless,
};

}  // namespace vantrel
