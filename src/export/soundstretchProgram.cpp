/*
 * Finds the soundstretch program and builds its argument list; the two are independent, and
 * neither starts anything.
 */
#include "export/soundstretchProgram.h"

#include "app/general.h"
#include "export/frmExporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace soundstretchProgram {

namespace {
const QString kName = QStringLiteral("soundstretch");
}

QStringList installedFolders() {
  return {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
}

QString path() {
  if (general::boolExternalLib) return general::strLibLocation;
  const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(kName);
  const QFileInfo besideInfo(beside);
  // A folder of that name, or a file without execute permission, falls through to the installed
  // program.
  if (besideInfo.isFile() && besideInfo.isExecutable()) return beside;
  return QStandardPaths::findExecutable(kName, installedFolders());
}

QStringList arguments(const QString& input, const QString& output, double tempoChange,
                      double pitchChange) {
  // Each entry is one whole argument, so name and number stay joined even for a negative change.
  return {input, output, QStringLiteral("-tempo=") + frmExporter::numberText(tempoChange),
          QStringLiteral("-pitch=") + frmExporter::numberText(pitchChange)};
}

}  // namespace soundstretchProgram
