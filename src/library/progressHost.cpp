#include "library/progressHost.h"

#include <QCoreApplication>

#include "app/installedView.h"
#include "platform/framework/Thread.h"

ProgressHost::~ProgressHost() = default;

namespace {

InstalledView<ProgressHost> gHost;

}  // namespace

namespace progressHost {

void install(ProgressHost* host) { gHost.install(host); }

void uninstall(ProgressHost* host) { gHost.uninstall(host); }

fw::Window* mainWindow() {
  ProgressHost* host = gHost.get();
  return host != nullptr ? &host->sheetParent() : nullptr;
}

void yieldOnce() {
  QCoreApplication::processEvents();
  fw::Thread::YieldToNext();
}

}  // namespace progressHost
