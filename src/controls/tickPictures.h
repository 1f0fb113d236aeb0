#pragma once
// The application's tick pictures for the check box: `tick` at 1x, `tickX2` at double
// density. Each is made on the first call and held for the life of the process; every
// call returns the same picture, which the check box recolours in place before each use
// (only its shape, the alpha channel, is kept). GUI thread only.
#include "platform/framework/Picture.h"

#include <memory>

std::shared_ptr<fw::Picture> tick();
std::shared_ptr<fw::Picture> tickX2();
