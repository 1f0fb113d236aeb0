#include "platform/framework/Memory.h"

#include <malloc.h>

namespace fw {

void ReleaseFreeMemory() { malloc_trim(0); }

}  // namespace fw
