#include "PlaylistFixture.h"

#include "library/progressHost.h"

#include <stdexcept>

class ProgressSheet : public PlaylistFixture {};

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

TEST_F(ProgressSheet, WithoutAHostNoSheetIsShown) {
  frmNewMain& main = frmNewMain::instance();
  progressHost::uninstall(&main);
  {
    ProgressSheetGuard sheet("Saving playlist...");
    sheet.setMaximum(3);
    sheet.step(1);
    EXPECT_EQ(frmProgress::existing(), nullptr);
    EXPECT_TRUE(general::menusEnabled());
  }
  progressHost::install(&main);
}
