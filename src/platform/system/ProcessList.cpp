/*
 * Walks the numeric folders of /proc and compares the name with each process's short name, then
 * with the file name of its first command-line argument, stopping at the first match.
 */
#include "platform/system/ProcessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sys {

namespace {

QByteArray readSmall(const QString& path) {
  QFile f(path);
  // A process may end after it was listed; its files then read as empty, which matches no name.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(4096);
}

}  // namespace

bool processRunning(const QString& name) {
  if (name.isEmpty()) return false;
  const QDir proc(QStringLiteral("/proc"));
  const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : entries) {
    bool numeric = false;
    pid.toLongLong(&numeric);
    if (!numeric) continue;
    const QString base = proc.filePath(pid);
    const QString comm = QString::fromUtf8(readSmall(base + QStringLiteral("/comm"))).trimmed();
    if (comm == name) return true;
    const QByteArray cmdline = readSmall(base + QStringLiteral("/cmdline"));
    const QString program = QString::fromUtf8(cmdline.left(cmdline.indexOf('\0')));
    if (!program.isEmpty() && QFileInfo(program).fileName() == name) return true;
  }
  return false;
}

}  // namespace sys
