/*
 * Opens a file through StreamFile, truncating or appending, and passes it text encoded as UTF-8;
 * WriteLine goes through Write, and the stream is the sole owner of its QFile, so it can be moved
 * but not copied.
 */
#include "platform/framework/TextOutputStream.h"

#include "platform/framework/StreamFile.h"

namespace fw {

TextOutputStream TextOutputStream::open(const FolderItem& file, QIODevice::OpenMode mode) {
  TextOutputStream stream;
  stream.mFile = StreamFile::openForWriting(file, mode);
  return stream;
}

TextOutputStream TextOutputStream::Create(const FolderItem& file) {
  return open(file, QIODevice::WriteOnly | QIODevice::Truncate);
}

TextOutputStream TextOutputStream::Append(const FolderItem& file) {
  return open(file, QIODevice::WriteOnly | QIODevice::Append);
}

void TextOutputStream::Write(const QString& text) { StreamFile::write(mFile, text.toUtf8()); }

void TextOutputStream::WriteLine(const QString& text) { Write(text + QLatin1Char('\n')); }

void TextOutputStream::Close() { StreamFile::close(mFile); }

}  // namespace fw
