#pragma once

#include "platform/framework/FolderItem.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <memory>

namespace fw {

// Reads a file as bytes and as integers of either byte order, from a position
// that the caller may move. Integers are read in the order LittleEndian says
// (on by default; ID3 and MP4 fields are big-endian). The file is read as it
// is needed, not held whole. One owner; any single thread.
class BinaryInputStream {
 public:
  // Raises IOException (with the framework's error code) when the file cannot
  // be opened for reading.
  static BinaryInputStream Open(const FolderItem& file);

  bool LittleEndian() const { return mLittleEndian; }
  void setLittleEndian(bool on) { mLittleEndian = on; }

  // Up to `count` bytes from the position; fewer (down to none) at the end of
  // the file. A negative count reads nothing.
  QByteArray Read(qint64 count);
  // Each raises IOException when the file ends before the whole value; the
  // position is then at the end of the file.
  int8_t ReadInt8();
  uint16_t ReadUInt16();
  int16_t ReadInt16();
  uint32_t ReadUInt32();
  int32_t ReadInt32();
  uint64_t ReadUInt64();

  qint64 Position() const;
  // Positions past the end are taken as the end; a negative one raises
  // OutOfBoundsException.
  void setPosition(qint64 position);
  qint64 Length() const;
  // True when the position is at the end of the file.
  bool EndOfFile() const;
  void Close();

 private:
  template <class T>
  T readInteger();

  std::unique_ptr<QFile> mFile;
  bool mLittleEndian = true;
};

}  // namespace fw
