#include "library/progressHost.h"

#include <QCoreApplication>

#include "app/installedView.h"
#include "library/frmProgress.h"
#include "platform/framework/EventLoopGone.h"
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
  // With the display gone the event loop would end the program: the work goes on alone
  // (nor do the cooperative threads run, which wait on the loop themselves).
  if (fw::eventLoopGone()) return;
  // A progress sheet that is open but not yet on screen holds the window's
  // input as a shown one does.
  const frmProgress* sheet = frmProgress::existing();
  QCoreApplication::processEvents(sheet != nullptr && sheet->showPending()
                                      ? QEventLoop::ExcludeUserInputEvents
                                      : QEventLoop::AllEvents);
  fw::Thread::YieldToNext();
}

}  // namespace progressHost
