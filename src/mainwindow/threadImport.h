#pragma once

#include "platform/framework/Thread.h"

// The main window's background import thread (`threadImport1`). The import
// runs in the foreground; nothing starts this thread.
class threadImport : public fw::Thread {};
