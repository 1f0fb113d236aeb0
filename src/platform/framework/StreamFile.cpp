/*
 * Opens files for the streams as QFile objects the caller owns, then writes, flushes and closes
 * them through that pointer, turning failures into IOException. Reading goes through a raw
 * descriptor so that the file's type can be checked before QFile takes it over; writing lets QFile
 * open the path itself. A null pointer counts as a closed file throughout: writing to one throws,
 * while flushing or closing one does nothing.
 */
#include "platform/framework/StreamFile.h"

#include "platform/framework/IOException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw::StreamFile {

namespace {

[[noreturn]] void writeFailed() {
  throw IOException(QStringLiteral("Write failed"), FolderItem::OutOfMemory);
}

}  // namespace

std::unique_ptr<QFile> openForReading(const FolderItem& file) {
  if (!file.IsValid()) {
    throw IOException(QStringLiteral("Invalid file"), FolderItem::InvalidName);
  }
  if (!file.Exists()) {
    throw IOException(QStringLiteral("File not found"), FolderItem::NotFound);
  }
  // Streams read regular files only: a FIFO would wait for a writer for ever,
  // a device would never end. Opened without blocking, checked on the open
  // descriptor (no race with a rename), then switched back to blocking reads.
  const int fd =
      ::open(QFile::encodeName(file.NativePath()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw IOException(QStringLiteral("Cannot open file for reading"), FolderItem::AccessDenied);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    throw IOException(QStringLiteral("Cannot open file for reading"), FolderItem::AccessDenied);
  }
  // No QFile owns the descriptor until this open succeeds, so the failure paths close it by hand;
  // afterwards AutoCloseHandle makes the QFile close it.
  auto f = std::make_unique<QFile>();
  if (!f->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    throw IOException(QStringLiteral("Cannot open file for reading"), FolderItem::AccessDenied);
  }
  return f;
}

std::unique_ptr<QFile> openForWriting(const FolderItem& file, QIODevice::OpenMode mode) {
  if (!file.IsValid()) {
    throw IOException(QStringLiteral("Invalid file"), FolderItem::InvalidName);
  }
  if (file.IsFolder()) {
    throw IOException(QStringLiteral("Cannot write to a folder"), FolderItem::AccessDenied);
  }
  // Tested before opening, since a failed open would report a missing folder as AccessDenied
  // instead of NotFound.
  if (!file.Parent().Exists()) {
    throw IOException(QStringLiteral("Folder not found"), FolderItem::NotFound);
  }
  auto f = std::make_unique<QFile>(file.NativePath());
  if (!f->open(mode)) {
    throw IOException(QStringLiteral("Cannot open file for writing"), FolderItem::AccessDenied);
  }
  return f;
}

QFile& openFile(const std::unique_ptr<QFile>& file) {
  if (!file || !file->isOpen()) {
    throw IOException(QStringLiteral("Stream is closed"), FolderItem::AccessDenied);
  }
  return *file;
}

void write(const std::unique_ptr<QFile>& file, const QByteArray& bytes) {
  // An error (-1) and a short count both differ from the size. QFile may buffer the bytes, so a
  // full count here can still be followed by a failure in flush or close.
  if (openFile(file).write(bytes) != bytes.size()) {
    writeFailed();
  }
}

void flush(const std::unique_ptr<QFile>& file) {
  if (file && file->isOpen() && !file->flush()) {
    writeFailed();
  }
}

void close(const std::unique_ptr<QFile>& file) {
  if (file && file->isOpen()) {
    // QFile::close returns no result, so the flush is what reveals a failed write. The throw waits
    // until the file is closed, so the descriptor is released even then and a second call does
    // nothing.
    const bool ok = file->flush();
    file->close();
    if (!ok) {
      writeFailed();
    }
  }
}

}  // namespace fw::StreamFile
