/*
 * Turns a classic colon path into a native one by splitting it at the colons, finding a root for
 * the first name and joining the rest with slashes. The volume and the folder names pass through
 * one name converter, whose empty result ends the whole conversion with empty text. The conversion
 * itself does not check the disk, so a returned path need not exist.
 */
#include "platform/framework/ClassicPath.h"

#include <QFileInfo>
#include <QStringList>

namespace fw::ClassicPath {

namespace {

// One classic name as a native one, or empty text when it cannot be one.
QString nativeName(const QString& classicName) {
  QString name = classicName;
  // Splitting has already removed the colons, so this swap cannot clash with one: "AC/DC" becomes
  // "AC:DC".
  name.replace(QLatin1Char('/'), QLatin1Char(':'));
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name.contains(QChar(0))) {
    return QString();
  }
  return name;
}

}  // namespace

QString toNative(const QString& classicPath, const VolumeLookup& volumeRoot) {
  if (!classicPath.contains(QLatin1Char(':')) || classicPath.startsWith(QLatin1Char(':'))) {
    return QString();
  }
  QStringList names = classicPath.split(QLatin1Char(':'));
  if (names.size() > 2 && names.last().isEmpty()) {
    names.removeLast();  // "Disk:Folder:" names the folder
  }
  const QString volume = nativeName(names.takeFirst());
  if (volume.isEmpty()) {
    return QString();
  }
  QString path = volumeRoot ? volumeRoot(volume) : QString();
  // With no root found, "Disk:Music:a.mp3" becomes "/Music/a.mp3"; the volume name is dropped.
  if (path.isEmpty()) {
    path = QStringLiteral("/");
  }
  for (const QString& classicName : names) {
    if (names.size() == 1 && classicName.isEmpty()) {
      break;  // "Disk:" is the volume itself
    }
    const QString name = nativeName(classicName);
    if (name.isEmpty()) {
      return QString();
    }
    if (!path.endsWith(QLatin1Char('/'))) {
      path += QLatin1Char('/');
    }
    path += name;
  }
  return path;
}

QString mountedVolumeRoot(const QString& volumeName) {
  QStringList candidates{QStringLiteral("/Volumes/") + volumeName};
  const QString user = qEnvironmentVariable("USER");
  // A slash in the user name would add a folder level to the paths built below.
  if (!user.isEmpty() && !user.contains(QLatin1Char('/'))) {
    candidates << QStringLiteral("/media/%1/%2").arg(user, volumeName)
               << QStringLiteral("/run/media/%1/%2").arg(user, volumeName);
  }
  for (const QString& candidate : candidates) {
    if (QFileInfo(candidate).isDir()) {
      return candidate;
    }
  }
  return QString();
}

}  // namespace fw::ClassicPath
