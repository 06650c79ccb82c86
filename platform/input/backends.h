// The input sources, in the order auto tries them.
#pragma once

#include <span>

#include "input/source.h"

namespace vantrel {

std::span<const InputBackend* const> inputBackends();

}  // namespace vantrel
