#pragma once

#include <QString>

namespace sys {

// Whether a running process of this user or another is named `name`: the process's own name
// or the file name of the program it was started as (the kernel's short name is cut at 15
// characters, so longer names are matched through the program). Reads /proc; false where
// it cannot be read. GUI thread or any.
bool processRunning(const QString& name);

}  // namespace sys
