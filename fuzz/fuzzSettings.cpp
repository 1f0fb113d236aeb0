// Fuzz target of the older settings file's importer: settings.txt as a user's
// older version left it, its "[key]" and value lines read for the keys the
// upgrade takes over (also in other letter cases, and one key asked twice),
// and each value read as the number the preferences keep.
#include "app/generalPrefs.h"
#include "app/modReusableMethodsFiles.h"
#include "platform/framework/FolderItem.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("settings.txt"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      return 0;
    }
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  static const QList<std::pair<QString, QString>> keys = {
      {QStringLiteral("quality"), QStringLiteral("4")},
      {QStringLiteral("remote"), QStringLiteral("1")},
      {QStringLiteral("ConfirmLibrary"), QStringLiteral("1")},
      {QStringLiteral("jump"), QStringLiteral("5")},
      {QStringLiteral("keyPlay"), QStringLiteral("32")},
      {QStringLiteral("KEYPLAY"), QStringLiteral("32")},
      {QStringLiteral("library"), QString()},
      {QStringLiteral("EQPresets"), QString()},
      {QStringLiteral("jump"), QStringLiteral("5")},
  };
  const QStringList values = modReusableMethods::loadFromIniDefaults(fw::FolderItem(path), keys);
  for (const QString& value : values) {
    general::prefsNumber(value);
  }
  return 0;
}
