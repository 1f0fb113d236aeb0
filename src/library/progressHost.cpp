#include "library/progressHost.h"

#include <QCoreApplication>

#include "app/installedView.h"
#include "platform/framework/Thread.h"

ProgressHost::~ProgressHost() = default;

namespace {

class NoHost : public ProgressHost {
 public:
  fw::Window* sheetParent() override { return nullptr; }
};

InstalledView<ProgressHost, NoHost> gHost;

}  // namespace

namespace progressHost {

void install(ProgressHost* host) { gHost.install(host); }

void uninstall(ProgressHost* host) { gHost.uninstall(host); }

ProgressHost& current() { return gHost.current(); }
bool installed() { return gHost.installed(); }

void yieldOnce() {
  QCoreApplication::processEvents();
  fw::Thread::YieldToNext();
}

}  // namespace progressHost
