// The one list of presenters: a new one is a file of its own and a line here.
#include "video/backends.h"

#include "video/headless.h"
#include "video/window.h"

namespace vantrel {

namespace {
const PresenterBackend* const kPresenters[] = {
    &kWindowPresenter,
    &kPacedHeadlessPresenter,
    &kHeadlessPresenter,
};
}  // namespace

std::span<const PresenterBackend* const> presenterBackends() {
    return kPresenters;
}

}  // namespace vantrel
