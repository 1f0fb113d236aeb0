#include "PlaylistFixture.h"

#include "library/listsView.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "library/progressHost.h"
#include "platform/framework/NilObjectException.h"

#include <QThread>

#include <stdexcept>

class ProgressSheet : public PlaylistViewFixture {};

TEST_F(ProgressSheet, OpenTurnsTheMenuBarOffAndEveryWayOutTurnsItOn) {
  {
    ProgressSheetGuard sheet("Saving playlist...");
    ASSERT_NE(frmProgress::existing(), nullptr);
    EXPECT_EQ(frmProgress::instance().Label2()->Text(), "Saving playlist...");
    EXPECT_FALSE(general::menusEnabled());
    sheet.setMaximum(0);  // an empty list leaves the bar at 0
    EXPECT_EQ(frmProgress::instance().barValue(), 0);
    sheet.setMaximum(250);
    for (int i = 1; i <= 250; ++i) sheet.step(i);
    EXPECT_EQ(frmProgress::instance().barMaximum(), 250);
    EXPECT_EQ(frmProgress::instance().ProgressBar1()->Value(), 250);
  }
  EXPECT_EQ(frmProgress::existing(), nullptr);
  EXPECT_TRUE(general::menusEnabled());

  // A failure inside a long operation closes the sheet through the guard.
  general::intQuietSave = false;
  try {
    ProgressSheetGuard sheet("Opening playlist...");
    throw std::runtime_error("damaged");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(frmProgress::existing(), nullptr);
  EXPECT_TRUE(general::menusEnabled());

  // Quiet: no sheet at all.
  {
    ProgressSheetGuard sheet("Saving playlist...", true);
    EXPECT_EQ(frmProgress::existing(), nullptr);
    EXPECT_TRUE(general::menusEnabled());
  }
}

// The sheet opens at once (message, menu bar off) but comes on screen only
// once the work has lasted a moment, at its next step: a short open or save
// puts no window up. A hidden sheet stays hidden.
TEST_F(ProgressSheet, ComesOnScreenOnlyOnceTheWorkHasLastedAMoment) {
  const auto waitPastTheDelay = [] {
    QThread::msleep(static_cast<unsigned long>(frmProgress::kShowAfterMs) + 20);
  };
  {
    ProgressSheetGuard sheet("Opening playlist...");
    frmProgress& open = frmProgress::instance();
    EXPECT_EQ(open.Label2()->Text(), "Opening playlist...");
    EXPECT_FALSE(general::menusEnabled());
    sheet.setMaximum(3);
    EXPECT_FALSE(open.Visible());
    EXPECT_TRUE(open.showPending());
    waitPastTheDelay();
    EXPECT_FALSE(open.Visible()) << "shown by a step, not by a timer";
    sheet.step(1);
    EXPECT_TRUE(open.Visible());
    EXPECT_FALSE(open.showPending());
  }
  EXPECT_EQ(frmProgress::existing(), nullptr);
  EXPECT_TRUE(general::menusEnabled());

  {
    ProgressSheetGuard sheet("Updating library...");
    sheet.setMaximum(2);
    sheet.hideAndKeep();
    waitPastTheDelay();
    frmProgress::instance().step(1);
    frmProgress::instance().setMaximum(2);
    EXPECT_FALSE(frmProgress::instance().Visible());
    EXPECT_FALSE(general::menusEnabled());
  }
  frmProgress::instance().Close();
  EXPECT_TRUE(general::menusEnabled());
}

TEST_F(ProgressSheet, WithoutAHostNoSheetIsShown) {
  progressHost::uninstall(&host());
  {
    ProgressSheetGuard sheet("Saving playlist...");
    sheet.setMaximum(3);
    sheet.step(1);
    EXPECT_EQ(frmProgress::existing(), nullptr);
    EXPECT_TRUE(general::menusEnabled());
  }
  progressHost::install(&host());
}

// With no window installed every view is an object that shows nothing; a
// playlist is neither saved nor exported from lists that no window shows.
TEST_F(ProgressSheet, WithoutAWindowTheViewsShowNothingAndNothingIsWritten) {
  const QString xml = playlistXml("Band", {track("111")});
  const QString package = writePackage("a.cvpp", xml, {"111.mp3"});
  general::loadPlaylistNew("a.cvpp");
  ASSERT_EQ(list().RowCount(), 1);
  general::currentPlaylistItem = "a.cvpp";
  listsView::uninstall(&lists());
  progressHost::uninstall(&host());
  EXPECT_FALSE(listsView::installed());
  EXPECT_EQ(progressHost::current().sheetParent(), nullptr);
  EXPECT_EQ(listsView::current().trackCount(), 0);
  general::populateListFromDic();  // shown nowhere
  EXPECT_EQ(listsView::current().trackCount(), 0);
  EXPECT_EQ(list().RowCount(), 1);

  general::boolDirty = true;
  EXPECT_THROW(general::savePlaylist(), fw::NilObjectException);
  general::exportCurrentPlaylist(fw::FolderItem(root() + "/Exported.cvpp"));
  EXPECT_FALSE(QFile::exists(root() + "/Exported.cvpp"));
  EXPECT_EQ(readFile(package + "/index.xml"), xml.toUtf8());
  EXPECT_EQ(frmProgress::existing(), nullptr);
  general::intQuietSave = false;
  listsView::install(&lists());
  progressHost::install(&host());
  general::boolDirty = false;
}
