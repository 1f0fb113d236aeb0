/*
 * Holds the installed main window and the function that opens one; calls through current() reach
 * the empty overrides below while no window is installed.
 */
#include "app/mainWindowView.h"

#include "app/installedView.h"

MainWindowView::~MainWindowView() = default;

namespace mainWindowView {

namespace {

class NoMainWindow : public MainWindowView {
 public:
  void setTheme(int64_t) override {}
  void setThemeNoFocus(int64_t) override {}
  void repaintNow() override {}
  void repaintLater() override {}
  void closeWindow() override {}
  QRect frame() const override { return {}; }
};

InstalledView<MainWindowView, NoMainWindow> gView;
void (*gOpener)() = nullptr;

}  // namespace

void install(MainWindowView* view) { gView.install(view); }
void uninstall(MainWindowView* view) { gView.uninstall(view); }
MainWindowView& current() { return gView.current(); }
bool installed() { return gView.installed(); }

void setOpener(void (*open)()) { gOpener = open; }
// Does nothing until setOpener() has supplied a function, and again after it is given null.
void open() {
  if (gOpener != nullptr) gOpener();
}

}  // namespace mainWindowView
