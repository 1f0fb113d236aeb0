/*
 * Tests the binary file streams by writing a temporary file, closing it, and checking it both as
 * raw bytes and through an input stream. The raw check pins the layout on disk, which a round trip
 * alone would miss if reading and writing shared a mistake. Further tests cover the end of the
 * file and the error numbers raised by opening.
 */
#include "platform/framework/BinaryInputStream.h"
#include "platform/framework/BinaryOutputStream.h"
#include "platform/framework/IOException.h"
#include "platform/framework/OutOfBoundsException.h"

#include <QFile>
#include <QTemporaryDir>
#include "platform/framework/TextInputStream.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using fixtures::readFile;

}  // namespace

// Both streams start out little-endian and the order can change midway: 0x1234 comes out as 34 12,
// while after the switch -300, which is 0xFED4 in 16 bits, comes out as fe d4.
TEST(BinaryStream, IntegersAreWrittenAndReadInTheChosenByteOrder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fw::FolderItem file(dir.filePath("numbers.bin"));
  fw::BinaryOutputStream out = fw::BinaryOutputStream::Create(file);
  out.WriteUInt16(0x1234);
  out.WriteInt32(-2);
  out.setLittleEndian(false);
  out.WriteUInt32(0x01020304);
  out.WriteInt16(-300);
  out.WriteUInt64(0x0102030405060708ull);
  out.WriteUInt8(0xAB);
  out.Write("ID3");
  // 2 + 4 + 4 + 2 + 8 + 1 bytes of numbers and 3 of text: text is written without a length or a
  // terminator.
  EXPECT_EQ(out.Position(), 24);
  out.Close();

  // The bytes themselves, as a reader of the format expects them.
  EXPECT_EQ(readFile(file.NativePath()), QByteArray("\x34\x12"
                                                    "\xfe\xff\xff\xff"
                                                    "\x01\x02\x03\x04"
                                                    "\xfe\xd4"
                                                    "\x01\x02\x03\x04\x05\x06\x07\x08"
                                                    "\xab"
                                                    "ID3",
                                                    24));

  fw::BinaryInputStream in = fw::BinaryInputStream::Open(file);
  EXPECT_EQ(in.Length(), 24);
  EXPECT_EQ(in.ReadUInt16(), 0x1234);
  EXPECT_EQ(in.ReadInt32(), -2);
  // The order is not recorded in the file, so the reader has to switch at the same place as the
  // writer did.
  in.setLittleEndian(false);
  EXPECT_EQ(in.ReadUInt32(), 0x01020304u);
  EXPECT_EQ(in.ReadInt16(), -300);
  EXPECT_EQ(in.ReadUInt64(), 0x0102030405060708ull);
  EXPECT_EQ(in.ReadInt8(), static_cast<int8_t>(0xAB));
  EXPECT_FALSE(in.EndOfFile());
  EXPECT_EQ(in.Read(3), QByteArray("ID3"));
  EXPECT_TRUE(in.EndOfFile());
}

TEST(BinaryStream, ReadingNeverGoesPastTheEnd) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fw::FolderItem file(dir.filePath("short.bin"));
  fw::BinaryOutputStream out = fw::BinaryOutputStream::Create(file);
  out.Write(QByteArray("\x01\x02\x03", 3));
  EXPECT_EQ(out.Length(), 3);
  out.setPosition(5);  // writing past the end extends the file
  out.WriteUInt8(9);
  out.Close();
  EXPECT_EQ(readFile(file.NativePath()), QByteArray("\x01\x02\x03\x00\x00\x09", 6));

  fw::BinaryInputStream in = fw::BinaryInputStream::Open(file);
  in.setPosition(4);
  // A number is read whole or not at all, yet the failed read still moves the position to the end.
  EXPECT_THROW(in.ReadUInt32(), fw::IOException);  // two bytes left
  EXPECT_TRUE(in.EndOfFile());
  in.setPosition(1);
  // Raw reads come back short instead of raising: from position 1 of 6 five bytes are left, and at
  // the end the result is empty.
  EXPECT_EQ(in.Read(1000000000), QByteArray("\x02\x03\x00\x00\x09", 5));  // a damaged size field
  EXPECT_EQ(in.Read(4), QByteArray());
  // Past the end the position is held at the length, 6, while a negative one raises.
  in.setPosition(100);
  EXPECT_EQ(in.Position(), 6);
  EXPECT_THROW(in.setPosition(-1), fw::OutOfBoundsException);
  in.Close();
  EXPECT_THROW(in.Read(1), fw::IOException);
}

TEST(BinaryStream, FilesThatCannotBeOpenedRaiseWithTheirErrorCode) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const fw::FolderItem folder(dir.path());
  const auto openCode = [](const auto& open) {
    try {
      open();
    } catch (const fw::IOException& e) {
      return e.ErrorNumber();
    }
    return 0;
  };
  EXPECT_EQ(openCode([&] { fw::BinaryInputStream::Open(folder.Child("missing")); }), 101);
  // The parent folder does exist, so 105 marks the refused name "..", apart from the 101 of a
  // missing file.
  EXPECT_EQ(openCode([&] { fw::BinaryInputStream::Open(folder.Child("..")); }), 105);
  EXPECT_EQ(openCode([&] { fw::BinaryInputStream::Open(folder); }), 102);
  // A FIFO or a device is refused at once instead of waiting for a writer or never ending.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.path() + "/fifo").constData(), 0600), 0);
  EXPECT_EQ(openCode([&] { fw::BinaryInputStream::Open(folder.Child("fifo")); }), 102);
  EXPECT_EQ(openCode([&] { fw::TextInputStream::Open(folder.Child("fifo")); }), 102);
  EXPECT_EQ(
      openCode([&] { fw::TextInputStream::Open(fw::FolderItem(QStringLiteral("/dev/zero"))); }),
      102);
  EXPECT_EQ(openCode([&] { fw::BinaryOutputStream::Create(folder.Child("no").Child("x")); }), 101);
  EXPECT_EQ(openCode([&] { fw::BinaryOutputStream::Create(folder); }), 102);
}
