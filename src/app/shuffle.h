#pragma once

#include "platform/framework/Random.h"

#include <memory>

namespace shuffle {

// The generator the shuffle draws its tracks from: made and seeded from the clock as the
// program starts (App::Event_Open); none before, nor in tests without the application.
// GUI thread only.
std::shared_ptr<fw::Random>& generator();

}  // namespace shuffle
