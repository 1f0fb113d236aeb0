#pragma once

#include "platform/framework/FolderItem.h"

#include <QByteArray>
#include <QFile>

#include <cstdint>
#include <memory>

namespace fw {

// Writes bytes and integers of either byte order to a file, at a position the
// caller may move (writing past the end extends the file). Integers are
// written in the order LittleEndian says (on by default). One owner; any
// single thread.
class BinaryOutputStream {
 public:
  // Makes a new file or empties an existing one. Raises IOException (with the
  // framework's error code) when it cannot.
  static BinaryOutputStream Create(const FolderItem& file);

  bool LittleEndian() const { return mLittleEndian; }
  void setLittleEndian(bool on) { mLittleEndian = on; }

  // Each raises IOException when the write fails (disk full, closed stream).
  void Write(const QByteArray& bytes);
  void WriteUInt8(uint8_t value);
  void WriteUInt16(uint16_t value);
  void WriteInt16(int16_t value);
  void WriteUInt32(uint32_t value);
  void WriteInt32(int32_t value);
  void WriteUInt64(uint64_t value);

  qint64 Position() const;
  // A negative position raises OutOfBoundsException.
  void setPosition(qint64 position);
  qint64 Length() const;
  // Raises IOException when what was written cannot be flushed.
  void Close();

 private:
  template <class T>
  void writeInteger(T value);

  std::unique_ptr<QFile> mFile;
  bool mLittleEndian = true;
};

}  // namespace fw
