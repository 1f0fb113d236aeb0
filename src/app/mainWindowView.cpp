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
};

InstalledView<MainWindowView, NoMainWindow> gView;

}  // namespace

void install(MainWindowView* view) { gView.install(view); }
void uninstall(MainWindowView* view) { gView.uninstall(view); }
MainWindowView& current() { return gView.current(); }
bool installed() { return gView.installed(); }

}  // namespace mainWindowView
