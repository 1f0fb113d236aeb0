/*
 * Reads a file through a QFile that the stream owns. The integer readers all go through
 * readInteger, which takes its bytes from Read and converts them in the chosen order, so bytes and
 * integers advance the same position.
 */
#include "platform/framework/BinaryInputStream.h"

#include "platform/framework/IOException.h"
#include "platform/framework/OutOfBoundsException.h"
#include "platform/framework/StreamFile.h"

#include <QtEndian>

namespace fw {

BinaryInputStream BinaryInputStream::Open(const FolderItem& file) {
  BinaryInputStream stream;
  stream.mFile = StreamFile::openForReading(file);
  return stream;
}

QByteArray BinaryInputStream::Read(qint64 count) {
  QFile& f = StreamFile::openFile(mFile);
  if (count <= 0) return QByteArray();
  // Never more than is left, so a size field from a damaged file cannot make
  // us allocate more than the file holds.
  return f.read(std::min(count, f.size() - f.pos()));
}

template <class T>
T BinaryInputStream::readInteger() {
  const QByteArray bytes = Read(sizeof(T));
  if (bytes.size() != static_cast<qsizetype>(sizeof(T))) {
    throw IOException(QStringLiteral("Read past the end of the file"), FolderItem::NotFound);
  }
  // The bytes 00 00 01 00 read as a uint32_t give 65536 in little-endian order and 256 in
  // big-endian order.
  return mLittleEndian ? qFromLittleEndian<T>(bytes.constData())
                       : qFromBigEndian<T>(bytes.constData());
}

int8_t BinaryInputStream::ReadInt8() { return readInteger<int8_t>(); }
uint16_t BinaryInputStream::ReadUInt16() { return readInteger<uint16_t>(); }
int16_t BinaryInputStream::ReadInt16() { return readInteger<int16_t>(); }
uint32_t BinaryInputStream::ReadUInt32() { return readInteger<uint32_t>(); }
int32_t BinaryInputStream::ReadInt32() { return readInteger<int32_t>(); }
uint64_t BinaryInputStream::ReadUInt64() { return readInteger<uint64_t>(); }

// Without a file the position and the length are both 0, so EndOfFile is true.
qint64 BinaryInputStream::Position() const { return mFile ? mFile->pos() : 0; }

void BinaryInputStream::setPosition(qint64 position) {
  if (position < 0) {
    throw OutOfBoundsException(QStringLiteral("Negative stream position"));
  }
  // In a file of 100 bytes, position 250 becomes 100. Without a file the call does nothing.
  if (mFile) mFile->seek(std::min(position, Length()));
}

qint64 BinaryInputStream::Length() const { return mFile ? mFile->size() : 0; }

bool BinaryInputStream::EndOfFile() const { return Position() >= Length(); }

void BinaryInputStream::Close() {
  if (mFile) mFile->close();
}

}  // namespace fw
