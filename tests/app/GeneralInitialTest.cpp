// The shared state as it is before the application object exists (this test
// program never starts the application).
#include "app/FileTypes.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "platform/framework/Dictionary.h"

#include <gtest/gtest.h>

namespace {

void expectInitialValues() {
  using namespace general;
  const QColor black(0, 0, 0);
  EXPECT_EQ(strProgressMessage, "Saving playlist...");
  EXPECT_EQ(intCurrentPlay, 0);  // not -1 until the main window opens
  EXPECT_EQ(intCurrentTime, 0.0);
  EXPECT_EQ(intBuffer, 1500);
  EXPECT_EQ(intMaxCountdown, 3);
  EXPECT_EQ(intQualityList, (std::array<int64_t, 5>{0, 0, 0, 0, 0}));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(loopFill[static_cast<size_t>(i)], black);
    EXPECT_EQ(loopBorder[static_cast<size_t>(i)], black);
  }
  EXPECT_TRUE(boolLibCopy);
  EXPECT_EQ(intLastClickedLib, -1);
  EXPECT_EQ(intFocus, 1);
  EXPECT_EQ(libListboxColor, QColor(0xE4, 0xE8, 0xED));
  EXPECT_TRUE(boolShowIntro);
  EXPECT_TRUE(boolConfirmLibDel);
  EXPECT_FALSE(boolConfirmListDel);
  EXPECT_FALSE(boolUseRemote);
  EXPECT_TRUE(boolMediaKeys);
  ASSERT_EQ(arrayKeys.size(), 256);
  EXPECT_TRUE(std::all_of(arrayKeys.begin(), arrayKeys.end(),
                          [](const QString& s) { return s.isEmpty(); }));
  EXPECT_TRUE(arrayEQPresets.empty());
  EXPECT_EQ(keyPlay, 0);
  EXPECT_EQ(keyPlayStart, 0);
  EXPECT_EQ(keyCountdownPlay, 0);
  // The zero values.
  EXPECT_FALSE(boolDirty || intQuietSave || boolPlaying || boolInit || boolHasFocus ||
               boolThemeSet || boolIntroWindow || boolManualShow || boolFirstRun ||
               boolIsDarkMode || boolAppStore || boolCancelling);
  EXPECT_TRUE(strVersion.isEmpty());
  EXPECT_TRUE(currentPlaylistDic == nullptr && currentPlaylist == nullptr &&
              picCurrentWave == nullptr);
  EXPECT_TRUE(fileLibrary.IsNull());
  EXPECT_EQ(intActiveTheme, 0);
  EXPECT_EQ(modReusableMethods::doDebug, 0);
}

}  // namespace

TEST(GeneralInitialValues, AreInPlaceBeforeStartUp) {
  expectInitialValues();
  EXPECT_TRUE(FileTypes::pAllFileTypes.empty());
  EXPECT_EQ(FileTypes::Any(), nullptr);
}

// Fixtures start from a fresh process's state through resetState.
TEST(GeneralInitialValues, ResetStateBringsThemBack) {
  using namespace general;
  strProgressMessage = "Exporting";
  intCurrentPlay = 4;
  intQualityList = {0, 32, 64, 96, 127};
  loopFill[2] = QColor(0x3A, 0xA2, 0x24);
  boolConfirmListDel = boolDirty = boolIsDarkMode = boolThemeSet = true;
  boolLibCopy = boolShowIntro = boolMediaKeys = false;
  intFocus = 0;
  intActiveTheme = 1;
  arrayKeys.clear();
  keyPlay = 32;
  arrayEQPresets.push_back({"Flat", "1200"});
  currentPlaylistDic = std::make_shared<fw::Dictionary>();
  fileLibrary = fw::FolderItem(QStringLiteral("/tmp"));
  resetState();
  expectInitialValues();
}
