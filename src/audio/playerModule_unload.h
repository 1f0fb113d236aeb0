#pragma once

// The player module's unload, for the playlist storage's callers.
#include "audio/core/playerModule.h"
