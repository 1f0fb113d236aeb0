// The preferences window on a real display. Its three tabs and the capture
// dialog leave screenshots, light and dark. With real X input over the main
// window and a playlist of three tones: the window opens from the File menu's
// "Preferences...", Play and Previous get new keys by pressing them in the capture
// dialog (a key another shortcut holds is refused on the way), "OK" stores
// them, and the main window answers the new keys.
#include "Desktop.h"
#include "Fixtures.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/modPrefs.h"
#include "app/shortcutTable.h"
#include "audio/core/playerModule.h"
#include "mainwindow/TransportWindow.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Application.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/MenuBar.h"
#include "platform/framework/SystemColors.h"
#include "windows/frmKey.h"
#include "windows/frmPrefs.h"

#include <gtest/gtest.h>
#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <functional>
#include <vector>

namespace {

int lightness(QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) / 3; }

QImage shoot(fw::Window& w, const QString& name) {
  desktop::showActive(w.widget());
  w.Refresh();
  desktop::waitForPaint(w.widget());  // the tab shown, in the active palette
  return desktop::screenshot(w.widget(), name);
}

QString stored(const QString& tag) {
  const QString v = modPrefs::prefsRead(tag, general::prefsFile(), "missing", {});
  modPrefs::closePrefsDB();
  return v;
}

bool activeAndShown(fw::Window* w) {
  return w != nullptr && w->Visible() && w->widget()->isActiveWindow();
}

// One xdotool click (press and release together): a press that switches the
// tab under the pointer, then a release sent on its own, lost the release.
void clickAt(QPoint global) { desktop::tap(global); }

void focus(fw::Window& w) {
  desktop::xdo({"windowfocus", "--sync", QString::number(w.widget()->winId())});
}

}  // namespace

TEST(PreferencesLooks, ThreeTabsAndTheCaptureDialogLightAndDark) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  fw::Window::setModalResponder([](fw::Window&) {});
  general::resetState();
  general::loadPrefs();
  const char* tabs[] = {"general", "keys", "advanced"};
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    fw::followAppearance(dark);
    general::boolIsDarkMode = dark;
    const QString look = dark ? "dark" : "light";
    frmPrefs& w = frmPrefs::instance();
    for (int tab = 0; tab < 3; ++tab) {
      w.TabPanel1.setValue(tab);
      const QImage shot = shoot(w, QString("prefs-%1-%2").arg(tabs[tab], look));
      // The window's own background at the bottom left, beside the OK button.
      EXPECT_EQ(lightness(shot.pixel(6, shot.height() - 6)) < 128, dark);
      ASSERT_GT(shot.width(), 400);
    }
    frmKey& key = frmKey::instance();
    key.centreOver(w);
    shoot(key, "prefs-capture-" + look);
    key.labkey.setText("Key already in use... Try again...");
    shoot(key, "prefs-capture-refused-" + look);
    key.Close();
    w.PushButton1_Action();
  }
  fw::followAppearance(false);
  general::boolIsDarkMode = false;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(PreferencesDesktop, CaptureSpaceAndLeftByPressingThemSaveAndTheMainWindowAnswers) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  fw::Window::setModalResponder({});  // real modal loops
  general::resetState();
  general::loadPrefs();
  TransportWindow tracks;
  ASSERT_TRUE(tracks.made().isEmpty()) << qPrintable(tracks.made());
  frmNewMain& main = TransportWindow::window();
  ASSERT_TRUE(desktop::showActive(main.widget()));
  ASSERT_TRUE(tracks.loadRow(1, false));
  ASSERT_EQ(general::keyPlay, 32);
  ASSERT_EQ(general::keyPrev, 28);

  // The steps a user takes, each once what it needs shows: a timer looks at
  // every turn of whichever event loop runs (the dialogs' modal loops included).
  // The next step is looked for only once the one before has acted.
  const QString refused = QStringLiteral("Key already in use... Try again...");
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  const auto prefs = [] { return frmPrefs::existing(); };
  const auto dialog = [] { return frmKey::existing(); };
  const auto clickButton = [&](fw::PushButton frmPrefs::*button) {
    clickAt(desktop::centreOf((prefs()->*button).widget()));
  };
  // Without a window manager the new dialog is given the focus as a window
  // manager would; the key is pressed once the dialog is active.
  const auto shownDialog = [&] {
    return dialog() && dialog()->Visible() && dialog()->widget()->windowHandle() &&
           dialog()->widget()->windowHandle()->isExposed();
  };
  const auto capturing = [&] { return activeAndShown(dialog()); };
  const auto focusDialog = [&] { focus(*dialog()); };
  const auto backInPrefs = [&] { return dialog() == nullptr && activeAndShown(prefs()); };
  QStringList labels;
  // The File menu of the main window's bar, then its "Preferences..." item. A
  // window without its bar (a build before the menu bar) runs the item's
  // handler, as the menu would.
  QMenuBar* menuBar = main.MenuBar() ? main.MenuBar()->qtMenuBar() : nullptr;
  QAction* fileMenu = nullptr;
  for (QAction* a : menuBar ? menuBar->actions() : QList<QAction*>()) {
    if (a->text() == "File") fileMenu = a;
  }
  const auto preferencesItem = []() -> QAction* {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return nullptr;
    for (QAction* a : menu->actions()) {
      if (a->text() == "Preferences...") return a;
    }
    return nullptr;
  };
  std::vector<Step> steps = {
      {[&] { return main.widget()->isActiveWindow(); },
       [&] {
         if (fileMenu == nullptr) {
           main._FilePreferences_Action();
           return;
         }
         clickAt(menuBar->mapToGlobal(menuBar->actionGeometry(fileMenu).center()));
       }},
      {[&] { return fileMenu == nullptr || preferencesItem() != nullptr; },
       [&] {
         auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
         if (menu == nullptr) return;
         desktop::screenshot(menu, "prefs-file-menu");
         clickAt(menu->mapToGlobal(menu->actionGeometry(preferencesItem()).center()));
       }},
      {[&] { return activeAndShown(prefs()); },
       [&] {
         auto* tabWidget = qobject_cast<QTabWidget*>(prefs()->TabPanel1.widget());
         QTabBar* bar = tabWidget->tabBar();
         clickAt(desktop::globalPos(bar, bar->tabRect(1).center()));
       }},
      {[&] { return prefs()->TabPanel1.Value() == 1 && prefs()->buttonPlay.widget()->isVisible(); },
       [&] {
         desktop::waitForPaint(prefs()->buttonPlay.widget());  // the page shown under its tab
         desktop::screenshot(prefs()->widget(), "prefs-keys-before-capture");
         clickButton(&frmPrefs::buttonPlay);
       }},
      {shownDialog, focusDialog},
      {capturing, [&] { desktop::key("p"); }},
      {[&] { return backInPrefs() && general::keyPlay == 'P'; },
       [&] { clickButton(&frmPrefs::buttonPrev); }},
      {shownDialog, focusDialog},
      {capturing, [&] { desktop::key("Right"); }},  // Next's key: refused
      {[&] { return dialog() && dialog()->labkey.Text() == refused; },
       [&] {
         labels << dialog()->labkey.Text();
         desktop::screenshot(dialog()->widget(), "prefs-capture-refused-by-hand");
         desktop::key("space");
       }},
      {[&] { return backInPrefs() && general::keyPrev == 32; },
       [&] { clickButton(&frmPrefs::buttonPlay); }},
      {shownDialog, focusDialog},
      {capturing, [&] { desktop::key("Left"); }},
      {[&] { return backInPrefs() && general::keyPlay == 28; },
       [&] {
         labels << prefs()->buttonPlay.Caption() << prefs()->buttonPrev.Caption();
         desktop::screenshot(prefs()->widget(), "prefs-keys-captured");
         clickButton(&frmPrefs::PushButton1);
       }},
  };
  size_t next = 0;
  bool posted = false;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    // Each act runs from a timer of its own: an act whose input opens a modal
    // dialog stays inside it, and a timer is not run again while it runs.
    if (posted || next >= steps.size() || !steps[next].ready()) return;
    posted = true;
    QTimer::singleShot(0, [&, act = steps[next++].act] {
      posted = false;
      act();
    });
  });
  driver.start(50);

  // A step that never comes must fail the test, not hang it inside the dialogs' loops.
  QTimer::singleShot(60000, [&] {
    if (frmKey* k = dialog()) k->Close();
    if (frmPrefs* p = prefs()) p->PushButton1_Action();
  });
  const bool finished = desktop::waitUntil(
      [&] { return next == steps.size() && !posted && frmPrefs::existing() == nullptr; }, 70000);
  driver.stop();
  ASSERT_TRUE(finished) << "stopped before step " << next;
  EXPECT_EQ(labels, (QStringList{refused, "Left", "Space"}));
  EXPECT_EQ(frmPrefs::existing(), nullptr);
  EXPECT_EQ(stored("keyPlay"), "28");
  EXPECT_EQ(stored("keyPrev"), "32");
  EXPECT_EQ(stored("keyNext"), "29");

  // The main window answers the new keys: Left plays and pauses, Space goes back a track.
  ASSERT_TRUE(desktop::showActive(main.widget()));
  main.lstNewPlaylist.SetFocus();
  ASSERT_TRUE(desktop::waitUntil([&] { return main.lstNewPlaylist.widget()->hasFocus(); }));
  ASSERT_EQ(general::strCurrentPlayID, "t1");
  ASSERT_FALSE(general::boolPlaying);
  desktop::key("Left");
  EXPECT_TRUE(desktop::waitUntil([] { return general::boolPlaying; }));
  EXPECT_EQ(general::strCurrentPlayID, "t1");
  desktop::key("space");
  EXPECT_TRUE(desktop::waitUntil([] { return general::strCurrentPlayID == "t0"; }));
  desktop::key("Left");
  EXPECT_TRUE(desktop::waitUntil([] { return !general::boolPlaying; }));
  desktop::screenshot(main.widget(), "prefs-main-after-new-keys");

  for (const auto& row : shortcuts::rows()) *row.code = row.defaultCode;
  fw::Window::setModalResponder([](fw::Window&) {});
}

namespace {

// Calls `onMap` (once) from the handling of the X event that maps the window
// `window()` names, before the program has seen the event: a key sent from there
// is pressed the moment the window is on the screen.
class OnMap : public QAbstractNativeEventFilter {
 public:
  OnMap(std::function<WId()> window, std::function<void()> onMap)
      : mWindow(std::move(window)), mOnMap(std::move(onMap)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~OnMap() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  void arm() { mArmed = true; }
  bool armed() const { return mArmed; }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (!mArmed || type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_MAP_NOTIFY) return false;
    const WId window = mWindow();
    if (window == 0 || reinterpret_cast<const xcb_map_notify_event_t*>(event)->window != window)
      return false;
    mArmed = false;
    mOnMap();
    return false;
  }

 private:
  std::function<WId()> mWindow;
  std::function<void()> mOnMap;
  bool mArmed = false;
};

}  // namespace

// Each of the eighteen offered shortcuts captured with its key pressed the moment the
// capture dialog is mapped, before the dialog has the keyboard focus (the preferences
// window still has it, and no window manager gives it on): every key reaches the
// dialog, none is lost or lands on another row. The first capture is pressed F1 and
// F12 first, keys that cannot be shortcuts: each reaches the dialog and is refused with
// words that say so.
// "OK" stores the eighteen new keys.
TEST(PreferencesDesktop, EachShortcutTakesTheKeyPressedAsTheCaptureDialogIsMapped) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  fw::Window::setModalResponder({});  // real modal loops
  general::resetState();
  general::loadPrefs();
  const QString refused = QStringLiteral("Cannot be a shortcut... Try again...");
  struct Capture {
    const shortcuts::Row* row;
    fw::PushButton frmPrefs::*button;
    const char* key;  // X key name, upper-case letters as their codes
  };
  const char* letters[] = {"a", "b", "c", "d", "e", "f", "g", "h", "j",
                           "m", "n", "p", "q", "t", "u", "v", "w", "x"};
  std::vector<Capture> captures;
  for (const shortcuts::Row& row : shortcuts::rows()) {
    if (!row.offered) continue;
    for (const frmPrefs::ShortcutButton& b : frmPrefs::shortcutButtons()) {
      if (b.key == row.code) captures.push_back({&row, b.button, letters[captures.size()]});
    }
  }
  ASSERT_EQ(captures.size(), 18u);

  const auto prefs = [] { return frmPrefs::existing(); };
  const auto dialog = [] { return frmKey::existing(); };
  // What the dialog is pressed as it is mapped: the next of these key names.
  QStringList pressAtMap;
  bool sent = true;
  OnMap onMap([&] { return dialog() ? dialog()->widget()->internalWinId() : WId(0); },
              [&] { sent = desktop::keyNow(pressAtMap.takeFirst()); });
  QStringList labels;
  bool f12Sent = false;
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
  };
  std::vector<Step> steps = {
      {[&] { return activeAndShown(prefs()); },
       [&] {
         auto* tabWidget = qobject_cast<QTabWidget*>(prefs()->TabPanel1.widget());
         QTabBar* bar = tabWidget->tabBar();
         clickAt(desktop::globalPos(bar, bar->tabRect(1).center()));
       }},
  };
  for (size_t i = 0; i < captures.size(); ++i) {
    const Capture c = captures[i];
    steps.push_back({[&, c] {
                       return prefs()->TabPanel1.Value() == 1 && dialog() == nullptr &&
                              (prefs()->*c.button).widget()->isVisible() && !onMap.armed();
                     },
                     [&, c, i] {
                       pressAtMap = i == 0 ? QStringList{"F1"} : QStringList{c.key};
                       onMap.arm();
                       clickAt(desktop::centreOf((prefs()->*c.button).widget()));
                     }});
    if (i == 0) {
      // Refused: the dialog stays and says so; then F12, then the letter. The screenshot
      // turns the event loop, where the next step is looked for while F1's refusal still
      // shows: that step waits for F12's own.
      steps.push_back({[&] { return dialog() && dialog()->labkey.Text() == refused; },
                       [&] {
                         labels << dialog()->labkey.Text();
                         desktop::screenshot(dialog()->widget(), "prefs-capture-f1-refused");
                         dialog()->labkey.setText(QString());
                         f12Sent = true;
                         desktop::keyNow("F12");
                       }});
      steps.push_back({[&] { return f12Sent && dialog() && dialog()->labkey.Text() == refused; },
                       [&, c] {
                         labels << dialog()->labkey.Text();
                         desktop::keyNow(c.key);
                       }});
    }
    const int64_t code = QChar(QLatin1Char(c.key[0])).toUpper().unicode();
    steps.push_back({[&, c, code] { return dialog() == nullptr && *c.row->code == code; }, [] {}});
  }
  steps.push_back({[&] { return dialog() == nullptr; },
                   [&] {
                     desktop::screenshot(prefs()->widget(), "prefs-keys-eighteen-captured");
                     clickAt(desktop::centreOf(prefs()->PushButton1.widget()));
                   }});

  size_t next = 0;
  bool posted = false;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (posted || next >= steps.size() || !steps[next].ready()) return;
    posted = true;
    QTimer::singleShot(0, [&, act = steps[next++].act] {
      posted = false;
      act();
    });
  });
  driver.start(20);
  QTimer::singleShot(120000, [&] {
    if (frmKey* k = dialog()) k->Close();
    if (frmPrefs* p = prefs()) p->PushButton1_Action();
  });
  QTimer::singleShot(0, [] { frmPrefs::instance().ShowModal(); });
  const bool finished = desktop::waitUntil(
      [&] { return next == steps.size() && !posted && frmPrefs::existing() == nullptr; }, 130000);
  driver.stop();
  ASSERT_TRUE(finished) << "stopped before step " << next;
  EXPECT_TRUE(sent);
  EXPECT_EQ(labels, (QStringList{refused, refused}));
  for (const Capture& c : captures) {
    SCOPED_TRACE(c.row->tag);
    EXPECT_EQ(stored(c.row->tag),
              QString::number(QChar(QLatin1Char(c.key[0])).toUpper().unicode()));
  }
  for (const auto& row : shortcuts::rows()) *row.code = row.defaultCode;
  fw::Window::setModalResponder([](fw::Window&) {});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Last in this program: it closes the main window. A changed library folder
// (its controls are hidden: chosen here by their handlers) and "OK" pressed
// with the pointer: the question is answered OK, the folder is stored, and the
// program ends the way the main window's close ends it: the dirty playlist
// saved, Temp emptied, the event loop left with 0.
TEST(PreferencesDesktop, ARestartAfterALibraryChangeEndsThroughTheMainWindowsClose) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  fw::Window::setModalResponder({});
  general::resetState();
  general::loadPrefs();
  fw::Application application;
  application.Register();
  frmNewMain& main = frmNewMain::instance();
  main.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  ASSERT_TRUE(desktop::showActive(main.widget()));
  // An empty playlist with unsaved changes.
  QTemporaryDir package;
  general::currentPlaylistFile = fw::FolderItem(package.filePath("index.xml"));
  general::currentPlaylistDic = std::make_shared<fw::Dictionary>();
  for (const char* key : {"id", "name", "columns"}) general::currentPlaylistDic->setValue(key, "1");
  main.lstNewPlaylist.DeleteAllRows();
  general::boolDirty = true;
  const QString temp = general::tempFolder().NativePath() + "/work.wav";
  ASSERT_TRUE(fixtures::writeFile(temp, "x"));
  QTemporaryDir chosen;
  QStringList asked;
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    asked << r.text;
    return fw::DialogAnswer{
        0, r.kind == fw::DialogRequest::Kind::SelectFolder ? chosen.path() : QString(), {}};
  });

  bool clicked = false;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    frmPrefs* prefs = frmPrefs::existing();
    if (clicked || !activeAndShown(prefs)) return;
    clicked = true;
    prefs->RadioButton1(1).setValue(true);
    prefs->butBrowse1_Action();
    QTimer::singleShot(0, [prefs] { clickAt(desktop::centreOf(prefs->PushButton1.widget())); });
  });
  driver.start(50);
  QTimer::singleShot(0, [&] { main._FilePreferences_Action(); });
  QTimer::singleShot(60000, [] { QCoreApplication::exit(3); });  // a failing test, never a hang
  EXPECT_EQ(QCoreApplication::exec(), 0);
  driver.stop();
  EXPECT_TRUE(clicked);
  ASSERT_EQ(asked.size(), 2);
  EXPECT_TRUE(asked[1].startsWith("You have changed your library location."));
  EXPECT_EQ(stored("librarypath"), chosen.path());
  EXPECT_TRUE(QFile::exists(general::currentPlaylistFile.NativePath()));  // saved on the way out
  EXPECT_FALSE(QFile::exists(temp));
  fw::DialogGateway::setResponder({});
  fw::Window::setModalResponder([](fw::Window&) {});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
