#include "platform/framework/TextOutputStream.h"

#include "platform/framework/IOException.h"

namespace fw {

TextOutputStream TextOutputStream::open(const FolderItem& file, QIODevice::OpenMode mode) {
  if (!file.IsValid()) {
    throw IOException(QStringLiteral("Invalid file"), FolderItem::InvalidName);
  }
  if (file.IsFolder()) {
    throw IOException(QStringLiteral("Cannot write to a folder"), FolderItem::AccessDenied);
  }
  if (!file.Parent().Exists()) {
    throw IOException(QStringLiteral("Folder not found"), FolderItem::NotFound);
  }
  TextOutputStream stream;
  stream.mFile = std::make_unique<QFile>(file.NativePath());
  if (!stream.mFile->open(mode)) {
    throw IOException(QStringLiteral("Cannot open file for writing"), FolderItem::AccessDenied);
  }
  return stream;
}

TextOutputStream TextOutputStream::Create(const FolderItem& file) {
  return open(file, QIODevice::WriteOnly | QIODevice::Truncate);
}

TextOutputStream TextOutputStream::Append(const FolderItem& file) {
  return open(file, QIODevice::WriteOnly | QIODevice::Append);
}

void TextOutputStream::Write(const QString& text) {
  if (!mFile || !mFile->isOpen()) {
    throw IOException(QStringLiteral("Stream is closed"), FolderItem::AccessDenied);
  }
  const QByteArray bytes = text.toUtf8();
  if (mFile->write(bytes) != bytes.size()) {
    throw IOException(QStringLiteral("Write failed"), FolderItem::OutOfMemory);
  }
}

void TextOutputStream::WriteLine(const QString& text) { Write(text + QLatin1Char('\n')); }

void TextOutputStream::Flush() {
  if (mFile && mFile->isOpen() && !mFile->flush()) {
    throw IOException(QStringLiteral("Write failed"), FolderItem::OutOfMemory);
  }
}

void TextOutputStream::Close() {
  if (mFile && mFile->isOpen()) {
    const bool ok = mFile->flush();
    mFile->close();
    if (!ok) {
      throw IOException(QStringLiteral("Write failed"), FolderItem::OutOfMemory);
    }
  }
}

}  // namespace fw
