/*
 * Tests how fw::ClassicPath and fw::FolderItem decide where a path leads and when to refuse it.
 * Colon-separated paths are turned into native ones by rules on their text and a volume lookup;
 * the link tests build real folders and symbolic links to see which target a path reaches and
 * whether it lies inside a given folder. The tables of cases put each input in a SCOPED_TRACE, so
 * a failure names its case.
 */
#include "platform/framework/ClassicPath.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(ClassicPath, ColonPathsMapToNativePathsByTheVolumeAndNameRules) {
  // "Backup" is mounted at /mnt/backup; every other volume is the start-up volume.
  const fw::ClassicPath::VolumeLookup volumes = [](const QString& volume) {
    // A null string means the volume is not mounted elsewhere, so its name is dropped and the path
    // starts at the root: "Disk:Music:" becomes "/Music".
    return volume == QLatin1String("Backup") ? QStringLiteral("/mnt/backup") : QString();
  };
  struct Case {
    const char* classic;
    const char* native;  // "" = refused
  };
  const Case cases[] = {
      {"Macintosh HD:Users:me:Music:song.mp3", "/Users/me/Music/song.mp3"},
      {"Backup:Music:Song.mp3", "/mnt/backup/Music/Song.mp3"},
      {"Disk:Music:", "/Music"},  // a folder
      {"Disk:", "/"},             // the volume itself
      {"Backup:", "/mnt/backup"},
      {"Disk:AC/DC:Back in Black.mp3", "/AC:DC/Back in Black.mp3"},  // "/" is part of the name
      {"Disk:a.b:..c:...", "/a.b/..c/..."},
      {"Disk:Music::Song.mp3", ""},  // "::" steps to the parent
      {"Disk:Music:Song.mp3::", ""},
      {":Music:Song.mp3", ""},  // relative
      {"Song.mp3", ""},
      {"", ""},
      {"Disk:..:etc:passwd", ""},
      {"Disk:.:x", ""},
      {"..:etc", ""},
      {"Disk:/:x", "/:/x"},  // one "/" is the name ":", not a way up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classic);
    EXPECT_EQ(fw::ClassicPath::toNative(QString::fromUtf8(c.classic), volumes),
              QString::fromUtf8(c.native));
  }
  // Kept out of the table because a NUL would end the const char* there; QStringLiteral carries
  // the full length, and the path is refused rather than cut to "a".
  EXPECT_EQ(fw::ClassicPath::toNative(QStringLiteral("Disk:a\u0000b"), volumes), QString());
}

TEST(ClassicPath, FolderItemFromAClassicPathFindsTheFileOrIsInvalid) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile f(dir.filePath("song.mp3"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // The temporary folder on the start-up volume, written the classic way.
  QString classic = QStringLiteral("Macintosh HD") + dir.path() + QStringLiteral("/song.mp3");
  // Turns, say, /tmp/x/song.mp3 behind the volume name into Macintosh HD:tmp:x:song.mp3, which
  // holds as long as the temporary path has no colon of its own.
  classic.replace(QLatin1Char('/'), QLatin1Char(':'));
  const fw::FolderItem item = fw::FolderItem::FromClassicPath(classic);
  EXPECT_TRUE(item.Exists());
  EXPECT_EQ(item.NativePath(), dir.filePath("song.mp3"));

  // A refused path throws nothing: it gives an invalid item that can still be asked for its
  // reason.
  const fw::FolderItem refused = fw::FolderItem::FromClassicPath(QStringLiteral("Disk:Music::x"));
  EXPECT_FALSE(refused.IsValid());
  EXPECT_FALSE(refused.Exists());
  EXPECT_EQ(refused.LastErrorCode(), fw::FolderItem::InvalidName);
}

TEST(FolderItemLinks, ResolutionNeverLeadsOutOfThePackage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pkg = dir.filePath("list.cvpp");
  ASSERT_TRUE(QDir().mkpath(pkg + "/Media"));
  ASSERT_TRUE(QDir().mkpath(dir.filePath("outside")));
  for (const QString& name : {pkg + "/Media/a.mp3", dir.filePath("outside/secret.mp3")}) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // A failed ASSERT_TRUE returns from the lambda alone, so the test is marked failed but goes on.
  // Relative targets are read from the link's own folder: ../../outside from Media climbs to the
  // temporary folder, beside the package.
  const auto link = [](const QString& target, const QString& at) {
    ASSERT_TRUE(QFile::link(target, at));
  };
  link("a.mp3", pkg + "/Media/inside.mp3");                     // relative, stays in
  link(pkg + "/Media", pkg + "/MediaLink");                     // a folder link inside
  link("../../outside/secret.mp3", pkg + "/Media/escape.mp3");  // relative, leads out
  link(dir.filePath("outside"), pkg + "/Media/out");            // folder link out
  link("nowhere.mp3", pkg + "/Media/broken.mp3");
  link(pkg, dir.filePath("pkglink"));  // the package reached by a link

  struct Case {
    QString item;
    QString resolved;  // "" = refused
    int code;
  };
  // The verdict rests on where the links end, not on how the path is spelled: Media/out/secret.mp3
  // looks inside but ends in outside. A file that exists outside gets InvalidName, one that does
  // not exist gets NotFound.
  const Case cases[] = {
      {pkg + "/Media/a.mp3", pkg + "/Media/a.mp3", 0},
      {pkg + "/Media/inside.mp3", pkg + "/Media/a.mp3", 0},
      {pkg + "/MediaLink/a.mp3", pkg + "/Media/a.mp3", 0},
      {pkg, pkg, 0},
      {pkg + "/Media/escape.mp3", "", fw::FolderItem::InvalidName},
      {pkg + "/Media/out/secret.mp3", "", fw::FolderItem::InvalidName},
      {pkg + "/Media/broken.mp3", "", fw::FolderItem::NotFound},
      {pkg + "/Media/missing.mp3", "", fw::FolderItem::NotFound},
      {dir.filePath("outside/secret.mp3"), "", fw::FolderItem::InvalidName},
  };
  const fw::FolderItem package(pkg);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.toStdString());
    const fw::FolderItem r = fw::FolderItem(c.item).ResolvedWithin(package);
    EXPECT_EQ(r.IsValid() ? r.NativePath() : QString(), c.resolved);
    EXPECT_EQ(r.LastErrorCode(), c.code);
  }
  // A package named through a link of its own still holds its files.
  EXPECT_EQ(fw::FolderItem(pkg + "/Media/a.mp3")
                .ResolvedWithin(fw::FolderItem(dir.filePath("pkglink")))
                .NativePath(),
            pkg + "/Media/a.mp3");
  EXPECT_TRUE(fw::FolderItem(pkg + "/Media/inside.mp3").IsAlias());
  EXPECT_FALSE(fw::FolderItem(pkg + "/Media/a.mp3").IsAlias());
}

TEST(FolderItemLinks, SameOrInsideFollowsLinksAndTakesMissingPartsAsWritten) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString lib = dir.filePath("lib");
  ASSERT_TRUE(QDir().mkpath(lib + "/a.cvpp"));
  ASSERT_TRUE(QFile::link(lib, dir.filePath("liblink")));
  // Points back at the parent of lib, so lib/up/other is really other beside lib, although its
  // text begins with lib.
  ASSERT_TRUE(QFile::link(dir.path(), lib + "/up"));
  // Links count on both sides, and ".." is worked out before comparing. Whole names are compared:
  // "lib2" begins with "lib" but is another folder. The relation runs one way, so lib is not
  // inside its own a.cvpp.
  const struct {
    QString path, folder;
    bool inside;
  } cases[] = {
      {lib, lib, true},
      {lib + "/a.cvpp", lib, true},
      {lib + "/", lib, true},
      {lib + "/a.cvpp/../a.cvpp", lib, true},
      {lib + "/new/deeper", lib, true},  // not there yet
      {dir.filePath("liblink/a.cvpp"), lib, true},
      {lib + "/a.cvpp", dir.filePath("liblink"), true},
      {lib, lib + "/a.cvpp", false},
      {lib + "2", lib, false},  // a name that merely begins alike
      {lib + "/../other", lib, false},
      {lib + "/up/other", lib, false},  // a link out of the folder
      {dir.filePath("missing/x"), dir.filePath("missing/y"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.path + " in " + c.folder).toStdString());
    EXPECT_EQ(fw::FolderItem(c.path).IsSameOrInside(fw::FolderItem(c.folder)), c.inside);
  }
  // An item made without a path gives false on either side.
  EXPECT_FALSE(fw::FolderItem().IsSameOrInside(fw::FolderItem(lib)));
  EXPECT_FALSE(fw::FolderItem(lib).IsSameOrInside(fw::FolderItem()));
}
