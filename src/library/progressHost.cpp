#include "library/progressHost.h"

#include <QCoreApplication>

#include "platform/framework/Thread.h"

ProgressHost::~ProgressHost() = default;

namespace {

ProgressHost* gHost = nullptr;

}  // namespace

namespace progressHost {

void install(ProgressHost* host) { gHost = host; }

void uninstall(ProgressHost* host) {
  if (gHost == host) gHost = nullptr;
}

fw::Window* mainWindow() { return gHost != nullptr ? &gHost->sheetParent() : nullptr; }

void yieldOnce() {
  QCoreApplication::processEvents();
  fw::Thread::YieldToNext();
}

}  // namespace progressHost
