/*
 * Writes bytes and integers to a file through a QFile that the stream owns. Each integer is first
 * laid out in a small buffer in the chosen order and then passed to Write, so everything written
 * goes through StreamFile::write.
 */
#include "platform/framework/BinaryOutputStream.h"

#include "platform/framework/IOException.h"
#include "platform/framework/OutOfBoundsException.h"
#include "platform/framework/StreamFile.h"

#include <QtEndian>

namespace fw {

BinaryOutputStream BinaryOutputStream::Create(const FolderItem& file) {
  BinaryOutputStream stream;
  // Truncate empties an existing file as it is opened, before anything is written.
  stream.mFile = StreamFile::openForWriting(file, QIODevice::WriteOnly | QIODevice::Truncate);
  return stream;
}

void BinaryOutputStream::Write(const QByteArray& bytes) { StreamFile::write(mFile, bytes); }

template <class T>
void BinaryOutputStream::writeInteger(T value) {
  // The uint16_t value 0x0102 becomes 02 01 in little-endian order and 01 02 in big-endian order.
  QByteArray bytes(sizeof(T), '\0');
  if (mLittleEndian) {
    qToLittleEndian<T>(value, bytes.data());
  } else {
    qToBigEndian<T>(value, bytes.data());
  }
  Write(bytes);
}

// T is deduced from the parameter, so its type alone fixes how many bytes are written.
void BinaryOutputStream::WriteUInt8(uint8_t value) { writeInteger(value); }
void BinaryOutputStream::WriteUInt16(uint16_t value) { writeInteger(value); }
void BinaryOutputStream::WriteInt16(int16_t value) { writeInteger(value); }
void BinaryOutputStream::WriteUInt32(uint32_t value) { writeInteger(value); }
void BinaryOutputStream::WriteInt32(int32_t value) { writeInteger(value); }
void BinaryOutputStream::WriteUInt64(uint64_t value) { writeInteger(value); }

qint64 BinaryOutputStream::Position() const { return mFile ? mFile->pos() : 0; }

void BinaryOutputStream::setPosition(qint64 position) {
  if (position < 0) {
    throw OutOfBoundsException(QStringLiteral("Negative stream position"));
  }
  // Unlike the input stream, the position is not limited to the length.
  if (!StreamFile::openFile(mFile).seek(position)) {
    throw IOException(QStringLiteral("Cannot move the stream position"), FolderItem::AccessDenied);
  }
}

qint64 BinaryOutputStream::Length() const { return mFile ? mFile->size() : 0; }

void BinaryOutputStream::Close() { StreamFile::close(mFile); }

}  // namespace fw
