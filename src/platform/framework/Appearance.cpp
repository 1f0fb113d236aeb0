/*
 * Defines the one shared appearance, initialised before any dynamic initialiser runs.
 */
#include "platform/framework/Appearance.h"

namespace fw {

constinit Appearance gAppearance{};

}  // namespace fw
