#pragma once

#include "platform/framework/FolderItem.h"

#include <QFile>

#include <memory>

namespace fw {

// The file handling that the text and binary streams share: opening with the
// framework's error codes, and flushing and closing that report a failed write.
// Each raises IOException.
namespace StreamFile {

// 105 invalid item, 101 missing, 102 a folder or unreadable.
std::unique_ptr<QFile> openForReading(const FolderItem& file);
// 105 invalid item, 102 a folder or not writeable, 101 its folder missing.
std::unique_ptr<QFile> openForWriting(const FolderItem& file, QIODevice::OpenMode mode);
// An open file, or IOException 102 ("Stream is closed").
QFile& openFile(const std::unique_ptr<QFile>& file);
// Writes all of bytes; 103 when it cannot, 102 when the file is closed.
void write(const std::unique_ptr<QFile>& file, const QByteArray& bytes);
// 103 when what was written cannot be flushed. A closed file is left alone.
void flush(const std::unique_ptr<QFile>& file);
void close(const std::unique_ptr<QFile>& file);

}  // namespace StreamFile

}  // namespace fw
