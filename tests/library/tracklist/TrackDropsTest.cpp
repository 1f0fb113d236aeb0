/*
 * Checks which files a drop adds to the track queue, from plain file URLs or from the XML property
 * list carried as "itun" data. The fixture fills a temporary folder with regular files, a FIFO and
 * links into /proc, and the tests build locations that point at them. The first test feeds
 * trackDrops::parseMusicDragData directly and compares the files taken and the number refused. The
 * second goes through fw::DragItem and trackDrops::queueDrop, with one queue and one refusal list
 * shared by its three drops.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

#include "app/FileTypes.h"
#include "library/trackDrops.h"
#include "platform/framework/DragItem.h"

namespace {

// Builds a track list with one entry per location, keyed from 1 in the order given. Locations go
// in as raw XML, so a caller must escape an ampersand itself or the whole text stops being well
// formed.
QByteArray plist(const QStringList& locations) {
  QByteArray xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>Tracks</key><dict>";
  int n = 1;
  for (const QString& l : locations) {
    xml += "<key>" + QByteArray::number(n) +
           "</key><dict><key>Name</key><string>t</string>"
           "<key>Location</key><string>" +
           l.toUtf8() + "</string></dict>";
    ++n;
  }
  return xml + "</dict></dict></plist>";
}

QStringList paths(const std::vector<fw::FolderItem>& files) {
  QStringList out;
  for (const fw::FolderItem& f : files) out << f.NativePath();
  return out;
}

}  // namespace

class TrackDrops : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"a b.mp3", "r&b.mp3", "c.mp3"}) {
      QFile f(dir.path() + "/" + name);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Opening a FIFO for reading blocks until something writes to it, so code that opened this one
    // to inspect it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.path() + "/fifo.mp3").constData(), 0600), 0);
    // Both link targets report themselves as regular files and both links end in .mp3, so neither
    // the file type nor the extension gives them away; only where they lead does.
    ASSERT_TRUE(QFile::link("/proc/self/mem", dir.path() + "/mem.mp3"));
    ASSERT_TRUE(QFile::link("/proc/self/status", dir.path() + "/status.mp3"));
  }
  // Full encoding turns the space in "a b.mp3" into %20 but leaves the ampersand in "r&b.mp3" as
  // it is, since a URL path may hold one.
  QString url(const QString& name) {
    return QUrl::fromLocalFile(dir.path() + "/" + name).toString(QUrl::FullyEncoded);
  }
  QTemporaryDir dir;
};

TEST_F(TrackDrops, OnlyFileLocationsOfRegularFilesAreTaken) {
  struct Case {
    const char* what;
    QByteArray data;
    QStringList taken;  // file names
    int refused;
  };
  const QString d = dir.path();
  const QString amp = url("r&b.mp3").replace("&", "&#38;");
  const QString named = url("r&b.mp3").replace("&", "&amp;");
  // Data that can't be read as a whole, such as empty or unclosed XML, counts as one refusal,
  // whereas a well-formed list without entries counts none. In the dot segment case, "/%2e%2e" at
  // the root stays at the root, so the first location is c.mp3 again, and the last one resolves to
  // /proc/self/mem and is refused.
  const Case cases[] = {
      {"two entries, in text order",
       plist({url("c.mp3"), url("a b.mp3")}),
       {"c.mp3", "a b.mp3"},
       0},
      {"character reference and named entity", plist({amp, named}), {"r&b.mp3", "r&b.mp3"}, 0},
      {"marker in capitals",
       plist({url("c.mp3")}).replace("<key>Location</key>", "<KEY>LOCATION</KEY>"),
       {"c.mp3"},
       0},
      {"no entries", plist({}), {}, 0},
      {"other schemes",
       plist({"http://example.com/c.mp3", "javascript:alert(1)", "smb://host/c.mp3"}),
       {},
       3},
      {"another host", plist({"file://server" + d + "/c.mp3"}), {}, 1},
      {"localhost",
       plist({"file://localhost" + QUrl::toPercentEncoding(d + "/c.mp3", "/")}),
       {"c.mp3"},
       0},
      {"relative and empty", plist({"file:c.mp3", "", "c.mp3"}), {}, 3},
      {"folder, FIFO, device, missing",
       plist({QUrl::fromLocalFile(d).toString(), url("fifo.mp3"), "file:///dev/null",
              url("gone.mp3")}),
       {},
       4},
      {"NUL in the path", plist({"file://" + d + "/c.mp3%00.txt"}), {}, 1},
      {"localhost with a port or a user",
       plist({"file://localhost:80" + d + "/c.mp3", "file://user@localhost" + d + "/c.mp3",
              "file://user:pw@" + d + "/c.mp3"}),
       {},
       3},
      {"the system's trees",
       plist({"file:///proc/self/mem", "file:///proc/self/status", "file:///sys/power/state",
              "file:///dev/zero", "file://" + d + "/../../proc/self/mem"}),
       {},
       5},
      {"a link into the system's trees", plist({url("mem.mp3"), url("status.mp3")}), {}, 2},
      {"dot segments, also encoded, are resolved before anything is looked at",
       plist({"file:///%2e%2e" + d + "/c.mp3", "file://" + d + "/none/%2E%2E/./c.mp3",
              "file://" + d + "//c.mp3", "file:///%2e%2e/etc/../proc/self/mem"}),
       {"c.mp3", "c.mp3", "c.mp3"},
       1},
      {"a Location without its string",
       "<plist><dict><key>Location</key><integer>1</integer></dict></plist>",
       {},
       1},
      {"not XML", "<key>Location</key><string>" + url("c.mp3").toUtf8(), {}, 1},
      {"empty", "", {}, 1},
      {"entity declared in the data is not expanded",
       "<!DOCTYPE p [<!ENTITY f \"" + url("c.mp3").toUtf8() +
           "\">]><plist><key>Location</key><string>&f;</string></plist>",
       {},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const trackDrops::Locations found = trackDrops::parseMusicDragData(c.data);
    QStringList names;
    for (const fw::FolderItem& f : found.files) names << f.Name();
    EXPECT_EQ(names, c.taken);
    EXPECT_EQ(found.refused.size(), c.refused) << found.refused.join(" | ").toStdString();
    // A file taken is named by its normalised path.
    for (const fw::FolderItem& f : found.files) {
      EXPECT_EQ(f.NativePath(), QDir::cleanPath(f.NativePath()));
      // The comparison above sees only file names; this shows that the file lies in the fixture's
      // folder.
      EXPECT_TRUE(f.NativePath().startsWith(d + "/"));
    }
  }
}

TEST_F(TrackDrops, DroppedFilesAreQueuedInOrderAndItunDataOnlyWithoutFiles) {
  FileTypes::Initialize();
  fw::DropAcceptance accept;
  accept.fileTypes.push_back(FileTypes::Any());
  accept.rawTypes << "itun";
  // The queue starts with an entry so that the test can tell appending from replacing.
  std::vector<fw::FolderItem> queue = {fw::FolderItem(dir.path() + "/earlier.mp3")};
  QStringList refused;

  QMimeData files;
  // The order is deliberately not alphabetical: a sorted queue would start with "a b.mp3" and fail
  // the comparison below.
  files.setUrls({QUrl::fromLocalFile(dir.path() + "/c.mp3"),
                 QUrl::fromLocalFile(dir.path() + "/a b.mp3"),
                 QUrl::fromLocalFile(dir.path() + "/r&b.mp3")});
  files.setData(fw::rawDataMimeType("itun"),
                plist({url("c.mp3")}));  // not read: the drag has files
  fw::DragItem drag = fw::DragItem::fromMimeData(files, accept);
  EXPECT_TRUE(trackDrops::queueDrop(drag, queue, &refused));
  EXPECT_EQ(paths(queue), QStringList({dir.path() + "/earlier.mp3", dir.path() + "/c.mp3",
                                       dir.path() + "/a b.mp3", dir.path() + "/r&b.mp3"}));

  QMimeData music;
  // One location is usable and one is not; the drop still succeeds with the usable one, and the
  // http one ends up in refused.
  music.setData(fw::rawDataMimeType("itun"), plist({url("a b.mp3"), "http://x/y.mp3"}));
  fw::DragItem itun = fw::DragItem::fromMimeData(music, accept);
  // Emptied by hand because queueDrop adds to what the queue already holds.
  queue.clear();
  EXPECT_TRUE(trackDrops::queueDrop(itun, queue, &refused));
  EXPECT_EQ(paths(queue), QStringList({dir.path() + "/a b.mp3"}));
  EXPECT_EQ(refused.size(), 1);

  QMimeData nothing;
  nothing.setData(fw::rawDataMimeType("itun"), plist({}));
  fw::DragItem empty = fw::DragItem::fromMimeData(nothing, accept);
  queue.clear();
  EXPECT_FALSE(trackDrops::queueDrop(empty, queue, &refused));  // no sheet for nothing
  EXPECT_TRUE(queue.empty());
}
