/*
 * Decides whether a file name fits a type by its last extension alone.
 */
#include "platform/framework/FileType.h"

#include <QStringList>

#include <algorithm>

namespace fw {

bool FileType::Matches(const QString& fileName) const {
  if (Name == QLatin1String("special/any")) {
    return true;
  }
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) {
    return false;
  }
  // Of "a.tar.gz" only "gz" counts; "a." gives an empty extension, which matches no listed one.
  const QString extension = fileName.mid(dot + 1);
  const QStringList listed = Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  return std::any_of(listed.begin(), listed.end(), [&](const QString& e) {
    return e.compare(extension, Qt::CaseInsensitive) == 0;
  });
}

}  // namespace fw
