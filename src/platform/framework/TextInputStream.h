#pragma once

#include "platform/framework/FolderItem.h"

#include <QString>

namespace fw {

// Reads a UTF-8 text file. The whole file is read at Open; lines may end in
// CR, LF or CRLF (files written on older systems end lines with CR).
class TextInputStream {
 public:
  // Raises IOException (with the file's error code) when the file cannot be read.
  static TextInputStream Open(const FolderItem& file);

  QString ReadAll();   // the rest of the text, unchanged
  QString ReadLine();  // the next line without its line ending
  // True when nothing is left to read (EOF is a C macro, hence the name).
  bool EndOfFile() const { return mPos >= mText.size(); }
  void Close() {}

 private:
  QString mText;
  qsizetype mPos = 0;
};

}  // namespace fw
