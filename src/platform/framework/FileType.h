#pragma once

#include <QString>

namespace fw {

// The framework's file-type description. Extensions are joined by ";" without
// dots. The name "special/any" stands for every file.
struct FileType {
  QString Name;
  QString Extensions;
  QString MacType;
  QString MacCreator;
  QString MIMEType;
  bool Imported = false;
  QString ConformsTo;
  QString UTI;

  // Whether a file of this name is of this type (extensions compared
  // ignoring case).
  bool Matches(const QString& fileName) const;
};

}  // namespace fw
