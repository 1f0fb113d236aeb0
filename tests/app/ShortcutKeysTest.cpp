/*
 * Checks the table that names a key code, and the check that zeroes a shortcut code used twice.
 * The second is run first on a plain array, where the returned result tells which problem was
 * found, and then on the stored global keys, where the result shows up as a warning dialog. The
 * last test works on process-wide state, the key variables and the dialog responder, so it sets
 * the keys before each run and takes its responder out at the end.
 */
#include <gtest/gtest.h>

#include "app/general.h"
#include "app/shortcutKeys.h"
#include "platform/framework/DialogGateway.h"

namespace {

using general::KeyCheckResult;

TEST(ShortcutKeys, NameTable) {
  const auto names = general::keyNameTable();
  // An empty expected name means the table holds an empty string at that code: 53 has none while
  // 54 gives 6.
  const std::pair<int, const char*> cases[] = {
      {0, "Undefined"}, {8, "Backspace"}, {9, ""},       {10, "Enter"}, {13, "Return"},
      {27, ""},         {28, "Left"},     {29, "Right"}, {30, ""},      {31, ""},
      {32, "Space"},    {33, "!"},        {49, ""},      {50, ""},      {53, ""},
      {54, "6"},        {65, "A"},        {91, "["},     {97, "a"},
  };
  for (const auto& [code, name] : cases) {
    EXPECT_EQ(names[static_cast<size_t>(code)], QString::fromLatin1(name)) << code;
  }
  EXPECT_EQ(names[233], QString(QChar(0xE9))) << "Latin-1 above 127";
}

std::array<qint64, 18> distinct() {
  std::array<qint64, 18> a{};
  // Gives the codes 100 to 117, none equal and none 0, so a case sees only the clash or gap it
  // adds itself.
  for (size_t i = 0; i < a.size(); ++i) a[i] = 100 + static_cast<qint64>(i);
  return a;
}

TEST(ShortcutKeys, DuplicateCheck) {
  auto a = distinct();
  EXPECT_EQ(general::blankDuplicateKeys(a), KeyCheckResult::Ok);
  EXPECT_EQ(a, distinct());

  // Three positions share a code: all but the last are blanked.
  a = distinct();
  a[0] = a[5] = a[14] = 82;
  EXPECT_EQ(general::blankDuplicateKeys(a), KeyCheckResult::Duplicates);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[5], 0);
  EXPECT_EQ(a[14], 82);

  // A duplicate and an undefined key: only the duplicate is reported.
  a = distinct();
  a[1] = a[2] = 70;
  a[9] = 0;
  EXPECT_EQ(general::blankDuplicateKeys(a), KeyCheckResult::Duplicates);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[2], 70);

  // Two zeros are no duplicate.
  a = distinct();
  a[3] = a[4] = 0;
  EXPECT_EQ(general::blankDuplicateKeys(a), KeyCheckResult::Undefined);
}

TEST(ShortcutKeys, CheckDupeKeysBlanksTheStoredKeysAndWarnsOnce) {
  QStringList shown;
  // Collects each dialog's text and answers at once with a default answer, so the test can compare
  // the whole list and thereby the number of dialogs.
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    shown << r.text;
    return fw::DialogAnswer{};
  });
  int64_t* const checked[] = {
      &general::keyPlay,          &general::keyForward,      &general::keyBackward,
      &general::keyPrev,          &general::keyNext,         &general::keySemiPlus,
      &general::keySemiMin,       &general::keyCentPlus,     &general::keyCentMin,
      &general::keyTempoPlus,     &general::keyTempoMin,     &general::keyPlayStart,
      &general::keyNudgeBackward, &general::keyNudgeForward, &general::keyRepeat,
      &general::keyShuffle,       &general::keyZoomIn,       &general::keyZoomOut};
  auto reset = [&] {
    // The same 100 to 117 run as in distinct, now written through the pointers into the global
    // keys.
    int64_t code = 100;
    for (int64_t* k : checked) *k = code++;
  };
  const QString duplicates = QStringLiteral(
      "Some of your shortcut keys were duplicates. These keys have been blanked.\n\nPlease edit "
      "your shortcut keys "
      "in the preferences.");
  const QString undefined = QStringLiteral(
      "Some of your shortcut keys are undefined.\n\nPlease edit your shortcut keys in the "
      "preferences.");

  reset();
  // Equals the 100 that reset gives keyPlay, so comparing it would bring up the duplicates text.
  general::keyMarker = 100;  // a hidden key is never compared
  general::checkDupeKeys();
  EXPECT_TRUE(shown.isEmpty());

  reset();
  general::keyPlay = general::keyRepeat = 82;
  // An undefined key beside a duplicate: the list must still hold one text, the one about
  // duplicates.
  general::keyZoomOut = 0;
  general::checkDupeKeys();
  EXPECT_EQ(shown, QStringList{duplicates});
  EXPECT_EQ(general::keyPlay, 0);
  EXPECT_EQ(general::keyRepeat, 82);

  shown.clear();
  // keyPlay, blanked by the run before, and keyZoomOut are both 0 now.
  general::checkDupeKeys();  // the next start: no duplicate left, but undefined keys
  EXPECT_EQ(shown, QStringList{undefined});

  // The responder holds a reference to the local list, so it must be gone before the test returns.
  fw::DialogGateway::setResponder({});
  general::keyMarker = 0;
}

}  // namespace
