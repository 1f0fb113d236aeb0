// The keyboard's way through every window: real Tab and Shift+Tab presses on
// the X server walk the focus through the controls in the order of their
// TabIndex among the controls of one host, a host's controls in the host's
// place. The main window's toolbar is checked against its design as well:
// Rewind, Play, Forward, Repeat, Shuffle, then the search box.
#include "Desktop.h"
#include "Fixtures.h"

#include "app/FileTypes.h"
#include "app/general.h"
#include "app/securityScopedBookmarks.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Application.h"
#include "platform/framework/Control.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/Window.h"
#include "windows/frmAbout.h"
#include "windows/frmIntro.h"
#include "windows/frmLibUpdate.h"
#include "windows/frmPrefs.h"
#include "windows/frmUpdateComplete.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

bool takesTab(const fw::Control* c) {
  const QWidget* w = c->widget();
  return w && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled();
}

// The controls Tab should stop at, in order: the host's controls by TabIndex (equal ones
// in creation order), each followed by its own controls the same way.
std::vector<fw::Control*> tabStops(const fw::Window& window) {
  std::vector<fw::Control*> stops;
  const std::function<void(const std::vector<fw::Control*>&)> walk =
      [&](const std::vector<fw::Control*>& level) {
        std::vector<fw::Control*> order(level);
        std::stable_sort(order.begin(), order.end(),
                         [](const fw::Control* a, const fw::Control* b) {
                           return a->TabIndex() < b->TabIndex();
                         });
        for (fw::Control* c : order) {
          if (takesTab(c)) stops.push_back(c);
          walk(c->Children());
        }
      };
  walk(window.Controls());
  return stops;
}

fw::Control* focused() { return fw::Control::fromWidget(QApplication::focusWidget()); }

// From the focus on stops[0], `keys` pressed stops.size() times: the control each press
// reached, in order.
std::vector<fw::Control*> walk(const std::vector<fw::Control*>& stops, const QString& keys) {
  std::vector<fw::Control*> reached;
  for (size_t press = 0; press < stops.size(); ++press) {
    fw::Control* before = focused();
    desktop::key(keys);
    // Focus leaves the control (with one stop, Tab comes back to it: nothing to wait for).
    if (stops.size() > 1) {
      desktop::waitUntil([&] { return focused() != before; }, 20000);
    }
    reached.push_back(focused());
  }
  return reached;
}

// Walks the window forward with Tab and back with Shift+Tab from its first stop, and
// checks both against its TabIndex order; returns the stops.
std::vector<fw::Control*> checkWalk(fw::Window& window, const QString& name) {
  SCOPED_TRACE(name.toStdString());
  EXPECT_TRUE(desktop::showActive(window.widget()));
  const std::vector<fw::Control*> stops = tabStops(window);
  if (stops.empty()) return stops;
  stops.front()->SetFocus();
  EXPECT_TRUE(desktop::waitUntil([&] { return focused() == stops.front(); }, 20000));
  std::vector<fw::Control*> forward(stops.begin() + 1, stops.end());
  forward.push_back(stops.front());
  EXPECT_EQ(walk(stops, "Tab"), forward);
  std::vector<fw::Control*> back(stops.rbegin(), stops.rend());
  EXPECT_EQ(walk(stops, "shift+Tab"), back);
  std::printf("%s: %zu Tab stops, walked both ways\n", qPrintable(name), stops.size());
  desktop::screenshot(window.widget(), "tab-order-" + name);
  return stops;
}

}  // namespace

TEST(TabOrderDesktop, TabAndShiftTabFollowTheTabIndexInEveryWindow) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  fw::Window::setModalResponder([](fw::Window&) {});
  QTemporaryDir dir;
  if (!FileTypes::Any()) FileTypes::Initialize();
  const QString lib = dir.path() + "/Library";
  ASSERT_TRUE(fixtures::writeFile(lib + "/playlist.cvpp/index.xml",
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<playlist id=\"p\" name=\"Working\" columns=\"\">\n"
                                  "</playlist>\n"));
  ASSERT_TRUE(fixtures::writeFile(lib + "/index", "playlist.cvpp\n"));
  general::fileLibrary = fw::FolderItem(lib);
  general::strLibraryBookmark = securityScopedBookmarks::createBookmarkData(fw::FolderItem(lib));
  general::boolFirstRun = true;

  frmNewMain& main = frmNewMain::instance();
  main.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  main.setBounds(main.Left(), main.Top(), 1016, 570);
  const std::vector<fw::Control*> stops = checkWalk(main, "main");
  // The toolbar, as its design numbers it (a button takes the focus on its focus surface).
  const std::vector<fw::Control*> toolbar{&main.butRW.canFocus(),      &main.butPlay.canFocus(),
                                          &main.butFF.canFocus(),      &main.butLoop.canFocus(),
                                          &main.butShuffle.canFocus(), &main.txtSearch};
  const auto first = std::find(stops.begin(), stops.end(), toolbar.front());
  ASSERT_LE(toolbar.size(), static_cast<size_t>(stops.end() - first));
  EXPECT_EQ(std::vector<fw::Control*>(first, first + static_cast<long>(toolbar.size())), toolbar);
  // And with real presses from the search box backwards, as a user goes.
  main.txtSearch.SetFocus();
  ASSERT_TRUE(desktop::waitUntil([&] { return focused() == &main.txtSearch; }, 20000));
  for (auto it = toolbar.rbegin() + 1; it != toolbar.rend(); ++it) {
    fw::Control* before = focused();
    desktop::key("shift+Tab");
    desktop::waitUntil([&] { return focused() != before; }, 20000);
    EXPECT_EQ(focused(), *it) << "Shift+Tab from the search box";
  }

  // With the settings sidebar shown, its controls take their place in the walk.
  main.enableSettings();
  main.doResized();
  const size_t without = stops.size();
  EXPECT_GT(checkWalk(main, "main-with-sidebar").size(), without + 10);

  frmPrefs& prefs = frmPrefs::instance();
  for (int tab = 0; tab < 3; ++tab) {
    prefs.TabPanel1.setValue(tab);
    checkWalk(prefs, QString("prefs-tab%1").arg(tab + 1));
  }
  prefs.Close();

  frmAbout& about = frmAbout::instance();
  checkWalk(about, "about");
  about.Close();

  general::boolManualShow = true;
  frmIntro& intro = frmIntro::instance();
  checkWalk(intro, "welcome");
  intro.Close();

  frmLibUpdate& wizard = frmLibUpdate::instance();
  checkWalk(wizard, "libupdate");
  wizard.Close();

  frmUpdateComplete& notice = frmUpdateComplete::instance();
  checkWalk(notice, "libupdate-notice");
  notice.Close();

  main.Close();
}
