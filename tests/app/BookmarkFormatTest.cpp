#include <gtest/gtest.h>

#include "app/bookmarkFormat.h"

namespace {

using namespace securityScopedBookmarks;

TEST(BookmarkFormat, ComposeAndParseRoundTrip) {
  const QByteArray data = encodePathRecord("/home/u/My Music/a'b.mp3");
  const QString s = composeBookmarkString("file:///home/u/My%20Music/a'b.mp3", 1, data);
  EXPECT_TRUE(s.startsWith("file:///home/u/My%20Music/a'b.mp3_bookmark:01"));
  EXPECT_FALSE(s.contains('\n'));
  const ParsedBookmark p = parseBookmarkString(s);
  EXPECT_TRUE(p.hasMarker);
  EXPECT_EQ(p.kind, 1);
  EXPECT_EQ(p.data, data);
  EXPECT_EQ(p.urlPath, "file:///home/u/My%20Music/a'b.mp3");
  QString err;
  EXPECT_EQ(decodePathRecord(p.data, &err).value_or(""), "/home/u/My Music/a'b.mp3");

  // Long data never breaks the line.
  const QString longer = composeBookmarkString("file:///x", 2, QByteArray(5000, 'z'));
  EXPECT_FALSE(longer.contains('\n'));
  EXPECT_EQ(parseBookmarkString(longer).data, QByteArray(5000, 'z'));
  EXPECT_TRUE(composeBookmarkString("u", 2, {}).endsWith("_bookmark:02"));
}

TEST(BookmarkFormat, ParseEdgeCases) {
  struct Case {
    const char* text;
    bool marker;
    int kind;
    const char* url;
  };
  const Case cases[] = {
      {"file:///a/b", false, 0, "file:///a/b"},
      {"file:///a/b_bookmark:03AAAA", true, 3, "file:///a/b"},
      {"file:///a/b_bookmark:zzAAAA", true, 0, "file:///a/b"},
      {"file:///a/b_bookmark:1z", true, 1, "file:///a/b"},
      {"file:///a/b_bookmark:", true, 0, "file:///a/b"},
      // A URL path that holds the marker itself is cut at the first one.
      {"file:///a/x_bookmark:y/b_bookmark:01QUJD", true, 0, "file:///a/x"},
  };
  for (const Case& c : cases) {
    const ParsedBookmark p = parseBookmarkString(QString::fromUtf8(c.text));
    EXPECT_EQ(p.hasMarker, c.marker) << c.text;
    EXPECT_EQ(p.kind, c.kind) << c.text;
    EXPECT_EQ(p.urlPath, QString::fromUtf8(c.url)) << c.text;
  }
}

TEST(BookmarkFormat, ForeignRecordsAreRefused) {
  QString err;
  // Mac bookmark data starts "book"; arbitrary bytes, a truncated record and
  // a relative path are not ours either.
  for (const QByteArray& bytes :
       {QByteArray("book\0\0\0\0", 8), QByteArray("\x01\x02\x03"), QByteArray("CVBK\x01", 5),
        encodePathRecord("relative/path"), QByteArray("CVBK\x02/abs", 8)}) {
    err.clear();
    EXPECT_FALSE(decodePathRecord(bytes, &err).has_value());
    EXPECT_FALSE(err.isEmpty());
  }
}

// A file URL gives its local path with every escape decoded, whether it names the host
// as a Mac writes it ("localhost") or not at all; what names no local file gives nothing.
TEST(BookmarkFormat, UrlPaths) {
  const struct {
    const char* url;
    const char* path;
  } cases[] = {
      {"file:///p", "/p"},
      {"file://localhost/p", "/p"},
      {"file://LocalHost/p", "/p"},
      {"file://localhost/srv/music/tone2.wav", "/srv/music/tone2.wav"},
      {"file://localhost/Volumes/My%20Disk/a%23b.wav", "/Volumes/My Disk/a#b.wav"},
      {"file:///Users/x/My%20Music/", "/Users/x/My Music"},
      {"file://localhost/", "/"},
      {"file://otherhost/p", ""},
      {"file://localhost", ""},
      {"http://example.com/x", ""},
      {"/p", ""},
      {"", ""},
      {"not a url at all", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(localPathOfUrl(QString::fromUtf8(c.url)), QString::fromUtf8(c.path)) << c.url;
  }
  EXPECT_EQ(localPathOfUrl(urlPathOf("/tmp/a b#c%d")), "/tmp/a b#c%d");
}

}  // namespace
