#include "Fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

#include "app/dataFolders.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "platform/framework/FolderItem.h"
#include "platform/system/SystemLog.h"

namespace {

QStringList gLog;
void logSink(const QString& m) { gLog << m; }

using fixtures::readFile;
using fixtures::writeFile;

TEST(FileHash, TextFormAndMissingItems) {
  QTemporaryDir dir;
  writeFile(dir.filePath("empty"), {});
  EXPECT_EQ(modReusableMethods::getMD5FileHash(fw::FolderItem(dir.filePath("empty"))),
            "D41D8CD98F00B204E9800998ECF8427E");
  // md5("a") = 0CC175B9C0F1B6A831C399E269772661: first byte 0x0C gives one digit.
  writeFile(dir.filePath("a"), "a");
  EXPECT_EQ(modReusableMethods::getMD5FileHash(fw::FolderItem(dir.filePath("a"))),
            "CC175B9C0F1B6A831C399E269772661");
  EXPECT_EQ(modReusableMethods::getMD5FileHash(fw::FolderItem()), "");
  EXPECT_EQ(modReusableMethods::getMD5FileHash(fw::FolderItem(dir.filePath("missing"))), "");
  EXPECT_EQ(modReusableMethods::getMD5FileHash(fw::FolderItem(dir.path())), "");
}

TEST(WorkFiles, TempAndUniqueNames) {
  const fw::FolderItem a = modReusableMethods::GetTempFile();
  const fw::FolderItem b = modReusableMethods::GetTempFile();
  const QRegularExpression form(QStringLiteral("^Temp0\\d{11}$"));
  EXPECT_TRUE(form.match(a.Name()).hasMatch()) << a.Name().toStdString();
  EXPECT_NE(a.Name(), b.Name()) << "two names in a row are independent";
  EXPECT_EQ(a.Parent().NativePath(), general::tempFolder().NativePath());
  EXPECT_TRUE(general::tempFolder().Exists()) << "the Temp folder is made when missing";
  EXPECT_FALSE(a.Exists()) << "no file is created";

  QTemporaryDir dir;
  const QDate d = QDate::currentDate();
  const QString stem =
      QString::number(d.year()) + QString::number(d.month()) + QString::number(d.day());
  const fw::FolderItem u = modReusableMethods::getUniqueFile(fw::FolderItem(dir.path()), "wav");
  EXPECT_TRUE(QRegularExpression("^" + stem + "\\d{7}\\.wav$").match(u.Name()).hasMatch())
      << u.Name().toStdString();
  EXPECT_TRUE(
      modReusableMethods::getUniqueFile(fw::FolderItem(dir.path()), "").Name().endsWith('.'));
}

TEST(WorkFiles, CleanTempRemovesFilesFoldersAndLinksAsLinks) {
  general::checkCreateFolders();
  const QString temp = general::tempFolder().NativePath();
  QTemporaryDir outside;
  writeFile(outside.filePath("kept.wav"), "audio");
  QDir(outside.path()).mkpath("folder/inner");
  writeFile(outside.filePath("folder/inner/deep.wav"), "deep");
  writeFile(temp + "/one", "1");
  writeFile(temp + "/.hidden", "h");
  QDir(temp).mkpath("clipboard-1/Media/inner");
  writeFile(temp + "/clipboard-1/Media/t1.wav", "RIFF");
  // Links, to a file and to a folder outside, at the top and inside a folder.
  QFile::link(outside.filePath("kept.wav"), temp + "/link-to-file");
  QFile::link(outside.path() + "/folder", temp + "/link-to-folder");
  QFile::link(outside.path() + "/folder", temp + "/clipboard-1/Media/inner/link");
  QFile::link(temp + "/missing", temp + "/dangling");
  gLog.clear();
  sys::SystemLog::setSink(&logSink);
  modReusableMethods::doDebug = 1;
  EXPECT_TRUE(modReusableMethods::cleanTemp());
  modReusableMethods::doDebug = 0;
  sys::SystemLog::setSink(nullptr);
  EXPECT_EQ(
      QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
      QStringList());
  EXPECT_EQ(gLog, QStringList{"Cleaning temp folder"});
  // What the links named is untouched.
  EXPECT_EQ(readFile(outside.filePath("kept.wav")), "audio");
  EXPECT_EQ(readFile(outside.filePath("folder/inner/deep.wav")), "deep");

  // A folder that cannot be emptied is named in the log and kept.
  QDir(temp).mkpath("locked/inner");
  writeFile(temp + "/locked/inner/f", "x");
  QFile::setPermissions(temp + "/locked/inner", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  if (::geteuid() != 0) {
    gLog.clear();
    sys::SystemLog::setSink(&logSink);
    modReusableMethods::doDebug = 1;
    EXPECT_FALSE(modReusableMethods::cleanTemp());
    modReusableMethods::doDebug = 0;
    sys::SystemLog::setSink(nullptr);
    EXPECT_EQ(gLog,
              (QStringList{"Cleaning temp folder", "Error deleting temp file: " + temp + "/locked",
                           "Error: " + QString::number(fw::FolderItem::AccessDenied),
                           "Couldn't clean all temp files, I'll try again on next launch"}));
  }
  QFile::setPermissions(temp + "/locked/inner",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(modReusableMethods::cleanTemp());

  // A missing Temp folder is made again.
  QDir(temp).removeRecursively();
  modReusableMethods::cleanTemp();
  EXPECT_TRUE(QFileInfo(temp).isDir());
}

TEST(OlderSettingsFile, KeyLookup) {
  QTemporaryDir dir;
  const fw::FolderItem file(dir.filePath("settings.txt"));
  writeFile(file.NativePath(),
            "[KEYPLAY]\r65\r\n[jump]\n3\n [remote]\n0\n[jump]\n9\n[debug]\n\n[quality]");
  struct Case {
    const char* key;
    const char* def;
    const char* want;
  };
  const Case cases[] = {
      {"keyPlay", "32", "65"},  // case does not matter; CR and CRLF end lines
      {"jump", "5", "9"},       // the last occurrence counts
      {"remote", "1", "1"},     // a leading space does not match
      {"debug", "0", "0"},      // an empty value gives the default
      {"quality", "4", "4"},    // a key on the last line has no value
      {"keyNext", "29", "29"},  // missing key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(modReusableMethods::loadFromIniDefault(file, c.key, c.def), QString(c.want)) << c.key;
  }
  EXPECT_EQ(
      modReusableMethods::loadFromIniDefault(fw::FolderItem(dir.filePath("none")), "jump", "5"),
      "5");
}

// A large older file with many lines is read in one pass for all keys, each
// key giving what it gives when read on its own.
TEST(OlderSettingsFile, ManyKeysFromALargeFileInOnePass) {
  QTemporaryDir dir;
  const fw::FolderItem file(dir.filePath("settings.txt"));
  QByteArray text =
      "[KEYPLAY]\r\n65\r\n[remote]\n[ConfirmList]\n0\n[ConfirmList]\n[ConfirmList]\n7\n";
  for (int i = 0; i < 50000; ++i) {
    text += "[filler" + QByteArray::number(i) + "]\nsome value " + QByteArray::number(i) +
            (i % 3 ? "\n" : "\r");
  }
  text += "[keyplay]\n66\n[quality]\n2\n[jump]";
  writeFile(file.NativePath(), text);

  const QList<std::pair<QString, QString>> keys = {
      {"keyPlay", "32"}, {"remote", "1"},   {"ConfirmList", "1"}, {"quality", "4"},
      {"jump", "5"},     {"keyNext", "29"}, {"filler49999", "x"}, {"KeyPlay", "0"},
  };
  gLog.clear();
  sys::SystemLog::setSink(&logSink);
  modReusableMethods::doDebug = 1;
  const QStringList all = modReusableMethods::loadFromIniDefaults(file, keys);
  modReusableMethods::doDebug = 0;
  sys::SystemLog::setSink(nullptr);
  // "[remote]" takes the key line after it as its value; for "ConfirmList"
  // that line is still a key line, whose own value line is not.
  EXPECT_EQ(all, (QStringList{"66", "[ConfirmList]", "[ConfirmList]", "2", "5", "29",
                              "some value 49999", "66"}));
  EXPECT_EQ(gLog, (QStringList{"Preference 'jump' not found - returning default: '5'",
                               "Preference 'keyNext' not found - returning default: '29'"}));
  for (qsizetype i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(modReusableMethods::loadFromIniDefault(file, keys[i].first, keys[i].second), all[i]);
  }
  EXPECT_EQ(
      modReusableMethods::loadFromIniDefaults(fw::FolderItem(dir.filePath("none")), keys).front(),
      "32");
}

}  // namespace
