/*
 * Decodes the whole file into a string at Open, then serves ReadAll and ReadLine from one shared
 * position that only moves forward.
 */
#include "platform/framework/TextInputStream.h"

#include "platform/framework/StreamFile.h"

namespace fw {

TextInputStream TextInputStream::Open(const FolderItem& file) {
  TextInputStream stream;
  stream.mText = QString::fromUtf8(StreamFile::openForReading(file)->readAll());
  return stream;
}

QString TextInputStream::ReadAll() {
  QString rest = mText.mid(mPos);
  mPos = mText.size();
  return rest;
}

QString TextInputStream::ReadLine() {
  const qsizetype start = mPos;
  qsizetype end = start;
  while (end < mText.size() && mText.at(end) != QLatin1Char('\n') &&
         mText.at(end) != QLatin1Char('\r')) {
    ++end;
  }
  QString line = mText.mid(start, end - start);
  mPos = end;
  if (mPos < mText.size()) {
    // CRLF is skipped as one ending; otherwise "a\r\nb" would give an empty line between "a" and
    // "b".
    if (mText.at(mPos) == QLatin1Char('\r') && mPos + 1 < mText.size() &&
        mText.at(mPos + 1) == QLatin1Char('\n')) {
      mPos += 2;
    } else {
      mPos += 1;
    }
  }
  return line;
}

}  // namespace fw
