#pragma once

#include "platform/framework/FolderItem.h"

#include <QFile>
#include <QString>

#include <memory>

namespace fw {

// Writes UTF-8 text to a file; WriteLine ends lines with LF.
class TextOutputStream {
 public:
  // Create makes a new file or empties an existing one; Append writes after
  // the end of an existing file (creating it when missing). Both raise
  // IOException (with the framework's error code) when the file cannot be opened.
  static TextOutputStream Create(const FolderItem& file);
  static TextOutputStream Append(const FolderItem& file);

  // Raise IOException when the write fails (disk full, closed stream).
  void Write(const QString& text);
  void WriteLine(const QString& text);
  void Close();

 private:
  static TextOutputStream open(const FolderItem& file, QIODevice::OpenMode mode);
  std::unique_ptr<QFile> mFile;
};

}  // namespace fw
