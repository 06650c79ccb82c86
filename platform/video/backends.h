// The presenters, in the order they are tried.
#pragma once

#include <span>

#include "video/presenter.h"

namespace vantrel {

std::span<const PresenterBackend* const> presenterBackends();

}  // namespace vantrel
