/*
 * Checks small helpers without a window or a player: the debug switch, value and string
 * conversions, the lookup of a screen by point, and the registered file types. The debug test
 * swaps in a log sink of its own and puts the switch and the sink back before it compares.
 */
#include "app/FileTypes.h"
#include "app/modReusableMethods.h"
#include "platform/system/SystemLog.h"

#include <gtest/gtest.h>

namespace {
QStringList gLog;
// Captures nothing, so it can be handed over as a plain function pointer; the lines therefore go
// to a list at file level.
void sink(const QString& m) { gLog << m; }
}  // namespace

TEST(ModReusableMethods, DebugWritesOnlyWhileTheSwitchIsExactlyOne) {
  sys::SystemLog::setSink(&sink);
  gLog.clear();
  for (int64_t value : {0, 2, -1, 1}) {
    modReusableMethods::doDebug = value;
    // Only %1 is filled in here. The 100%s has to reach the log unchanged, so the message must not
    // be used as a format string.
    modReusableMethods::debug(QStringLiteral("line %1 100%s").arg(value));
  }
  modReusableMethods::doDebug = 0;
  sys::SystemLog::setSink(nullptr);
  EXPECT_EQ(gLog, QStringList{"line 1 100%s"});
}

TEST(ModReusableMethods, ValueHelpers) {
  using namespace modReusableMethods;
  EXPECT_EQ(boolToInt(true), 1);
  EXPECT_EQ(boolToInt(false), 0);
  // 256 has an empty low byte and 1 << 40 has empty low 32 bits, so a helper that narrowed the
  // value first would call them false.
  for (int64_t v : {int64_t{-1}, int64_t{256}, int64_t{1}, int64_t{1} << 40})
    EXPECT_TRUE(intToBool(v)) << v;
  EXPECT_FALSE(intToBool(0));

  // The extension is what follows the last dot, in lower case: Song.Live.MP3 gives mp3, and a name
  // that ends in its dot gives nothing.
  const struct {
    const char* name;
    const char* extension;
  } extensions[] = {
      {"Song.Live.MP3", "mp3"}, {".wav", "wav"},       {"ends.", ""},
      {"noextension", ""},      {"Über.FLAC", "flac"},
  };
  for (const auto& c : extensions) {
    EXPECT_EQ(returnExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.extension)) << c.name;
  }
  EXPECT_EQ(reverseString(""), "");
  EXPECT_EQ(reverseString(QString::fromUtf8("Café")), QString::fromUtf8("éfaC"));
  // A letter with a combining accent and a character outside the BMP stay whole.
  EXPECT_EQ(reverseString(QString::fromUtf8("ae\u0301\U0001D11E")),
            QString::fromUtf8("\U0001D11Ee\u0301a"));
}

TEST(ModReusableMethods, ScreenLookupIncludesRightAndBottomEdges) {
  using modReusableMethods::ScreenFromXY;
  const QList<QRect> one = {QRect(0, 0, 1440, 900)};
  // QRect's own right() is 1439 here, yet 1440 still counts as inside.
  EXPECT_EQ(ScreenFromXY(1440, 900, one), 0);
  EXPECT_EQ(ScreenFromXY(1441, 0, one), -1);
  const QList<QRect> two = {QRect(0, 0, 1440, 900), QRect(1440, 0, 1920, 1080)};
  // x = 1440 lies on the right edge of the first screen and the left edge of the second; the first
  // in the list wins.
  EXPECT_EQ(ScreenFromXY(1440, 10, two), 0);
  EXPECT_EQ(ScreenFromXY(1441, 10, two), 1);
  EXPECT_EQ(ScreenFromXY(-5, 10, two), -1);
}

TEST(FileTypes, RegistersTheAnyTypeThenThePackageType) {
  FileTypes::Initialize();
  // Stops the test on a wrong size, since the next lines index the list.
  ASSERT_EQ(FileTypes::pAllFileTypes.size(), 2u);
  EXPECT_EQ(FileTypes::pAllFileTypes[0], FileTypes::Any());
  EXPECT_EQ(FileTypes::pAllFileTypes[1], FileTypes::PlaylistFolder());
  const fw::FileType& any = *FileTypes::Any();
  EXPECT_EQ(any.Name, "special/any");
  EXPECT_EQ(any.MacType, "????");
  EXPECT_EQ(any.MacCreator, "????");
  EXPECT_TRUE(any.Imported);
  const fw::FileType& package = *FileTypes::PlaylistFolder();
  EXPECT_EQ(package.Name, "Cantavo Package Playlist");
  EXPECT_EQ(package.Extensions, "cvpp");
  EXPECT_EQ(package.MacType, "CVPP");
  EXPECT_TRUE(package.MacCreator.isEmpty());
  EXPECT_FALSE(package.Imported);
  EXPECT_EQ(package.ConformsTo, "public.folder");
  EXPECT_FALSE(package.UTI.isEmpty());
  for (const char* name : {"song.xyz", "README", "a.cvpp"}) EXPECT_TRUE(any.Matches(name)) << name;
  EXPECT_TRUE(package.Matches("My.CVPP"));
  // Without a dot the name has no extension, even though its text equals one.
  EXPECT_FALSE(package.Matches("cvpp"));
  EXPECT_FALSE(package.Matches("list.cvplaylist"));
}
