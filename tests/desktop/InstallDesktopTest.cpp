// The program installed as a Linux desktop expects it: `cmake --install` of
// this build into a temporary prefix, the desktop entry it puts there checked
// by desktop-file-validate, and the entry's Exec line starting the installed
// program on this display, whose main window then closes normally.
#include "Desktop.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Runs `program` with `args` to its end; returns its exit code (-1 when it
// did not end in time) and leaves what it printed in `output`.
int run(const QString& program, const QStringList& args, QString& output) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  const bool ended = p.waitForFinished(120000);
  output = QString::fromUtf8(p.readAll());
  return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The keys of a desktop entry's [Desktop Entry] group.
QMap<QString, QString> entryKeys(const QString& path) {
  QMap<QString, QString> keys;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return keys;
  bool inGroup = false;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
    if (line.startsWith('['))
      inGroup = line.trimmed() == "[Desktop Entry]";
    else if (inGroup && line.contains('=') && !line.startsWith('#'))
      keys.insert(line.section('=', 0, 0).trimmed(), line.section('=', 1).trimmed());
  }
  return keys;
}

}  // namespace

TEST(DesktopInstall, TheInstalledEntryIsValidAndItsExecLineStartsTheInstalledProgram) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir prefix;
  ASSERT_TRUE(prefix.isValid());
  QString output;
  ASSERT_EQ(
      run(QStringLiteral(CANTAVO_CMAKE),
          {"--install", QStringLiteral(CANTAVO_BUILD_DIR), "--prefix", prefix.path()}, output),
      0)
      << qPrintable(output);

  // The program, the entry and the icon in their standard places.
  const QString program = prefix.path() + "/bin/cantavo";
  EXPECT_TRUE(QFileInfo(program).isExecutable());
  const QString entry = prefix.path() + "/share/applications/cantavo.desktop";
  ASSERT_TRUE(QFileInfo::exists(entry));
  const QMap<QString, QString> keys = entryKeys(entry);
  EXPECT_EQ(keys.value("Type"), "Application");
  EXPECT_EQ(keys.value("Name"), "Cantavo 2");
  EXPECT_FALSE(keys.value("Comment").isEmpty());
  const QStringList categories = keys.value("Categories").split(';', Qt::SkipEmptyParts);
  EXPECT_TRUE(categories.contains("Audio")) << qPrintable(keys.value("Categories"));
  EXPECT_TRUE(categories.contains("Music")) << qPrintable(keys.value("Categories"));
  ASSERT_EQ(keys.value("Icon"), "cantavo");
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QImage icon(
        QString("%1/share/icons/hicolor/%2x%2/apps/cantavo.png").arg(prefix.path()).arg(size));
    EXPECT_EQ(icon.size(), QSize(size, size)) << size;
  }

  // desktop-file-validate accepts it without a word.
  EXPECT_EQ(run("desktop-file-validate", {entry}, output), 0) << qPrintable(output);
  EXPECT_TRUE(output.trimmed().isEmpty()) << qPrintable(output);

  // The Exec line, run as a launcher runs it: its words through the PATH, on
  // which the prefix's bin folder stands first.
  const QStringList exec = keys.value("Exec").split(' ', Qt::SkipEmptyParts);
  ASSERT_FALSE(exec.isEmpty());
  const QString path = prefix.path() + "/bin:" + qEnvironmentVariable("PATH");
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  desktop::Program started(home.path() + "/data", "/usr/bin/env", {"PATH=" + path});
  ASSERT_TRUE(started.start(exec));
  const qulonglong window = started.waitForWindow("^Cantavo 2$");
  ASSERT_NE(window, 0u) << qPrintable(started.output());
  // `env` gave its process to the program it found: the installed copy.
  EXPECT_EQ(
      QFileInfo(QString("/proc/%1/exe").arg(started.process().processId())).canonicalFilePath(),
      QFileInfo(program).canonicalFilePath());
  ASSERT_TRUE(desktop::waitForHandled(window));
  const QImage shot = desktop::screenshotOf(window, "installed-program");
  EXPECT_FALSE(shot.isNull());
  ASSERT_TRUE(desktop::requestClose(window));
  EXPECT_EQ(started.waitForExit(), 0) << qPrintable(started.output());
}
