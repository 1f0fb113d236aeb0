#include "export/trackExport.h"

#include "app/general.h"
#include "audio/core/playerModule.h"
#include "export/frmExporter.h"
#include "export/frmGetExporter.h"
#include "platform/framework/DialogGateway.h"

#include <QFileInfo>

#include <sys/stat.h>

namespace playerModule {

namespace {

// The same file under either name: the same path once links are resolved, or
// the same file on the same device (a hard link).
bool sameFile(const QString& a, const QString& b) {
  const QString canonicalA = QFileInfo(a).canonicalFilePath();
  if (!canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath()) return true;
  struct stat infoA {};
  struct stat infoB {};
  if (::stat(QFile::encodeName(a).constData(), &infoA) != 0 ||
      ::stat(QFile::encodeName(b).constData(), &infoB) != 0) {
    return false;
  }
  return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

}  // namespace

bool checkCLI() { return true; }

QString exportTargetProblem(const fw::FolderItem& source, const fw::FolderItem& target) {
  if (sameFile(source.NativePath(), target.NativePath())) {
    return QStringLiteral(
        "Cannot export a track over its own file.\n\nPlease choose another name or location.");
  }
  const QFileInfo info(target.NativePath());
  if (info.exists() && !info.isFile()) {
    return QStringLiteral(
        "Cannot overwrite existing output file.\n\nPlease manually delete it and try again.");
  }
  return {};
}

void exportM4ATrack() {
  if (!playerReady || !player) return;
  if (!checkCLI()) {
    frmGetExporter::instance().ShowModal();
    return;
  }
  general::boolCancelling = false;
  const fw::FolderItem source(player->File());
  const QString name = QFileInfo(source.NativePath()).completeBaseName() + QStringLiteral(".m4a");
  const fw::FolderItem target = fw::showSaveFileDialog(QStringLiteral("*.m4a"), name);
  if (target.IsNull()) return;
  // The target is not touched here: a finished export is renamed over it.
  if (const QString problem = exportTargetProblem(source, target); !problem.isEmpty()) {
    fw::MessageBox(problem);
    return;
  }
  frmExporter& window = frmExporter::instance();
  window.fileOutputFile = target;
  window.ShowModal();
}

}  // namespace playerModule
