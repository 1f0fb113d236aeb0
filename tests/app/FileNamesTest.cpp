/*
 * Checks the exact text of hex digests and generated work file names, above all where digits are
 * padded and where they are not.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegularExpression>

#include "app/fileNames.h"

namespace {

using modReusableMethods::ConvertToHex;

TEST(ConvertToHex, FirstByteKeepsNoLeadingZero) {
  struct Case {
    QByteArray bytes;
    const char* hex;
  };
  // Only the first byte drops its leading zero: 0A 05 FF gives A, 05, FF, and two zero bytes give
  // 0 and 00.
  const Case cases[] = {
      {QByteArray(), ""},
      {QByteArray("\x00\x00", 2), "000"},
      {QByteArray("\x0A\x05\xFF", 3), "A05FF"},
      {QByteArray("\xD4\x00\x1d", 3), "D4001D"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertToHex(c.bytes), QString::fromLatin1(c.hex)) << c.hex;
  }
  // The digest of the empty file: 32 characters, "00" kept inside.
  EXPECT_EQ(ConvertToHex(QCryptographicHash::hash(QByteArray(), QCryptographicHash::Md5)),
            QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST(WorkFileNames, TempAndUniqueForms) {
  EXPECT_EQ(modReusableMethods::tempFileName(0), QStringLiteral("Temp000000000000"));
  EXPECT_EQ(modReusableMethods::tempFileName(99999999999LL), QStringLiteral("Temp099999999999"));
  // Month and day go unpadded while the number fills seven digits: 2026, 12, 5 and 0000042 run
  // together. An empty extension still leaves the dot.
  EXPECT_EQ(modReusableMethods::uniqueFileName(QDate(2026, 12, 5), 42, "wav"),
            QStringLiteral("20261250000042.wav"));
  EXPECT_EQ(modReusableMethods::uniqueFileName(QDate(2026, 11, 15), 9999999, ""),
            QStringLiteral("202611159999999."));
}

}  // namespace
