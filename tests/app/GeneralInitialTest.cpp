// The shared state as it is before the application object exists (this test
// program never starts the application).
#include "app/FileTypes.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "platform/framework/Dictionary.h"

#include <gtest/gtest.h>

namespace {

// Every variable of the shared state's list holds the initial value the list
// gives it, and the framework's appearance is its own fresh one.
void expectInitialValues() {
#define CANTAVO_EXPECT_INITIAL(type, name, ...) \
  EXPECT_TRUE(general::name == general::initial::name()) << #name;
  CANTAVO_GENERAL_STATE(CANTAVO_EXPECT_INITIAL)
#undef CANTAVO_EXPECT_INITIAL
  EXPECT_FALSE(general::boolIsDarkMode || general::boolThemeSet);
  EXPECT_EQ(general::intFocus, 1);
  EXPECT_EQ(general::intActiveTheme, 0);
  EXPECT_EQ(modReusableMethods::doDebug, 0);
}

}  // namespace

// Other files' start-up code may read the state before main: the values are
// in place by then.
TEST(GeneralInitialValues, AreInPlaceBeforeStartUp) {
  expectInitialValues();
  // Values the rest of the program starts from: no playing row until the main
  // window opens, a key-name slot for every character code.
  EXPECT_EQ(general::intCurrentPlay, 0);
  EXPECT_EQ(general::arrayKeys.size(), 256);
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
