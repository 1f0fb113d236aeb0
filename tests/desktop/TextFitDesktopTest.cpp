// Every text of every window fits its bounds in the desktop's font: each
// one-line label's text within its width (a pixel clear on either side),
// each multi-line label's within its height, each check box's and radio
// button's caption within its width, and each value box's number within its
// field, clear of the arrows. At 1x and, in a child run with
// QT_SCALE_FACTOR=2, at 2x.
#include "Desktop.h"

#include "app/FileTypes.h"
#include "app/general.h"
#include "app/securityScopedBookmarks.h"
#include "library/playlist/PlaylistFixture.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/FolderItem.h"
#include "sidebar/frmAddPreset.h"
#include "sidebar/frmPresets.h"
#include "windows/frmAbout.h"
#include "windows/frmImporterDetails.h"
#include "windows/frmKey.h"
#include "windows/frmPrefs.h"
#include "windows/frmUpdate.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>

namespace {

// What does not fit in the window `w` (one line per text), its texts as they show now.
QStringList misfits(fw::Window& w, const QString& window) {
  QStringList out;
  const auto note = [&](const QWidget* at, const QString& text, int need, int room) {
    out << QString("%1: \"%2\" needs %3, has %4 (%5)")
               .arg(window, text)
               .arg(need)
               .arg(room)
               .arg(at->objectName());
  };
  for (const QLabel* l : w.widget()->findChildren<QLabel*>()) {
    if (l->text().isEmpty() || l->width() <= 0) continue;
    const QFontMetrics fm(l->font());
    if (l->wordWrap()) {
      const QRect r = l->contentsRect();
      const int need = fm.boundingRect(r, Qt::TextWordWrap | Qt::AlignLeft, l->text()).height();
      if (need > r.height()) note(l, l->text(), need, r.height());
    } else {
      const int need = fm.horizontalAdvance(l->text());
      const int room = l->contentsRect().width() - 2;
      if (need > room) note(l, l->text(), need, room);
    }
  }
  for (const QAbstractButton* b : w.widget()->findChildren<QAbstractButton*>()) {
    if (b->text().isEmpty() ||
        (!qobject_cast<const QCheckBox*>(b) && !qobject_cast<const QRadioButton*>(b)))
      continue;
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    const QStyle::SubElement element = qobject_cast<const QCheckBox*>(b)
                                           ? QStyle::SE_CheckBoxContents
                                           : QStyle::SE_RadioButtonContents;
    const QRect contents = b->style()->subElementRect(element, &option, b);
    const int need = QFontMetrics(b->font()).horizontalAdvance(b->text());
    if (need > contents.width()) note(b, b->text(), need, contents.width());
  }
  for (const QLineEdit* e : w.widget()->findChildren<QLineEdit*>()) {
    if (e->text().isEmpty() || e->hasFocus()) continue;
    // A field made to show a value whole: the value boxes (four characters or so).
    if (e->maxLength() > 8) continue;
    QStyleOptionFrame option;
    option.initFrom(e);
    option.lineWidth = 0;
    const QRect inside = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
    const int need = QFontMetrics(e->font()).horizontalAdvance(e->text());
    const int room = inside.width() - 4;
    if (need > room) note(e, e->text(), need, room);
  }
  return out;
}

}  // namespace

TEST(TextFit, EveryTextOfEveryWindowFitsItsBounds) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  fw::Window::setModalResponder([](fw::Window&) {});
  QTemporaryDir dir;
  LibraryFixture::openableLibrary(dir.path(), {"t1"});

  frmNewMain& main = frmNewMain::instance();
  main.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  ASSERT_TRUE(desktop::showActive(main.widget()));
  main.enableSettings();
  const int scale = desktop::scaleOf(main.widget());
  QStringList all;
  // The value boxes at their widest values.
  SettingsPane& pane = main.SettingsSidebar;
  pane.settempoValue(137);
  pane.setVolumeValue(100);
  pane.setsemiValue(-12);
  pane.setcentValue(-50);
  main.Refresh();
  desktop::screenshot(main.widget(), QString("text-fit-main-%1x").arg(scale));
  all << misfits(main, "main window");

  frmPrefs& prefs = frmPrefs::instance();
  for (int tab = 0; tab < 3; ++tab) {
    prefs.TabPanel1.setValue(tab);
    prefs.Show();
    desktop::waitForExposed(prefs.widget());
    desktop::screenshot(prefs.widget(), QString("text-fit-prefs-%1-%2x").arg(tab).arg(scale));
    all << misfits(prefs, QString("Preferences tab %1").arg(tab));
  }
  frmKey& key = frmKey::instance();
  key.Show();
  all << misfits(key, "shortcut capture");
  key.Close();
  prefs.PushButton1_Action();

  const auto check = [&](fw::Window& w, const QString& name) {
    w.Show();
    desktop::waitForExposed(w.widget());
    all << misfits(w, name);
    w.Close();
  };
  check(frmAbout::instance(), "About");
  check(frmUpdate::instance(), "Update Check");
  check(frmImporterDetails::instance(), "store notice");
  frmAddPreset& add = frmAddPreset::instance();
  add.setSidebar(pane);
  check(add, "Make Preset");
  check(frmPresets::instance(), "Edit Presets");

  EXPECT_TRUE(all.isEmpty()) << qPrintable(all.join('\n'));
  main.Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  desktop::runAgainAt2x("TextFit.EveryTextOfEveryWindowFitsItsBounds");
}
