#include "platform/framework/BinaryOutputStream.h"

#include "platform/framework/IOException.h"
#include "platform/framework/OutOfBoundsException.h"

#include <QtEndian>

namespace fw {

BinaryOutputStream BinaryOutputStream::Create(const FolderItem& file) {
  if (!file.IsValid()) {
    throw IOException(QStringLiteral("Invalid file"), FolderItem::InvalidName);
  }
  if (file.IsFolder()) {
    throw IOException(QStringLiteral("Cannot write to a folder"), FolderItem::AccessDenied);
  }
  if (!file.Parent().Exists()) {
    throw IOException(QStringLiteral("Folder not found"), FolderItem::NotFound);
  }
  BinaryOutputStream stream;
  stream.mFile = std::make_unique<QFile>(file.NativePath());
  if (!stream.mFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw IOException(QStringLiteral("Cannot open file for writing"), FolderItem::AccessDenied);
  }
  return stream;
}

QFile& BinaryOutputStream::file() {
  if (!mFile || !mFile->isOpen()) {
    throw IOException(QStringLiteral("Stream is closed"), FolderItem::AccessDenied);
  }
  return *mFile;
}

void BinaryOutputStream::Write(const QByteArray& bytes) {
  if (file().write(bytes) != bytes.size()) {
    throw IOException(QStringLiteral("Write failed"), FolderItem::OutOfMemory);
  }
}

template <class T>
void BinaryOutputStream::writeInteger(T value) {
  QByteArray bytes(sizeof(T), '\0');
  if (mLittleEndian) {
    qToLittleEndian<T>(value, bytes.data());
  } else {
    qToBigEndian<T>(value, bytes.data());
  }
  Write(bytes);
}

void BinaryOutputStream::WriteUInt8(uint8_t value) { writeInteger(value); }
void BinaryOutputStream::WriteInt8(int8_t value) { writeInteger(value); }
void BinaryOutputStream::WriteUInt16(uint16_t value) { writeInteger(value); }
void BinaryOutputStream::WriteInt16(int16_t value) { writeInteger(value); }
void BinaryOutputStream::WriteUInt32(uint32_t value) { writeInteger(value); }
void BinaryOutputStream::WriteInt32(int32_t value) { writeInteger(value); }
void BinaryOutputStream::WriteUInt64(uint64_t value) { writeInteger(value); }
void BinaryOutputStream::WriteInt64(int64_t value) { writeInteger(value); }

qint64 BinaryOutputStream::Position() const { return mFile ? mFile->pos() : 0; }

void BinaryOutputStream::setPosition(qint64 position) {
  if (position < 0) {
    throw OutOfBoundsException(QStringLiteral("Negative stream position"));
  }
  if (!file().seek(position)) {
    throw IOException(QStringLiteral("Cannot move the stream position"), FolderItem::AccessDenied);
  }
}

qint64 BinaryOutputStream::Length() const { return mFile ? mFile->size() : 0; }

void BinaryOutputStream::Flush() {
  if (!file().flush()) {
    throw IOException(QStringLiteral("Write failed"), FolderItem::OutOfMemory);
  }
}

void BinaryOutputStream::Close() {
  if (mFile && mFile->isOpen()) {
    const bool ok = mFile->flush();
    mFile->close();
    if (!ok) {
      throw IOException(QStringLiteral("Write failed"), FolderItem::OutOfMemory);
    }
  }
}

}  // namespace fw
