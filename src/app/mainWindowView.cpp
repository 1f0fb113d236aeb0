#include "app/mainWindowView.h"

#include "app/installedView.h"

MainWindowView::~MainWindowView() = default;

namespace mainWindowView {

namespace {
InstalledView<MainWindowView> gView;
}

void install(MainWindowView* view) { gView.install(view); }
void uninstall(MainWindowView* view) { gView.uninstall(view); }
MainWindowView* current() { return gView.get(); }

}  // namespace mainWindowView
