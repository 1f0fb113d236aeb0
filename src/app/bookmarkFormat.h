#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The text form of a bookmark string, which playlists and preferences store:
//
//   <URL path> "_bookmark:" <kind, two upper-case hex digits> <Base64 data>
//
// kind 01: security-scoped bookmark data. On this platform the data is our
//          own record (see encodePathRecord); data made elsewhere (a Mac)
//          cannot be read, and restoring falls back to the URL path.
// kind 02: the framework's save data of the item: its path, UTF-8, relative
//          to the relative folder when one was given.
// A text without the marker is a plain URL path.
namespace securityScopedBookmarks {

inline constexpr char kMarker[] = "_bookmark:";

struct ParsedBookmark {
  QString urlPath;  // the text before the first marker (the whole text without one)
  bool hasMarker = false;
  int kind = 0;     // 0 when the two kind characters are no hex number
  QByteArray data;  // Base64-decoded data after the kind digits
};

ParsedBookmark parseBookmarkString(const QString& text);
QString composeBookmarkString(const QString& urlPath, int kind, const QByteArray& data);

// Kind-01 record of this platform:
//   bytes 0..3  "CVBK"
//   byte  4     version, 1
//   bytes 5..   the absolute path of the item, UTF-8
QByteArray encodePathRecord(const QString& absolutePath);
// The path held by a record; nothing (and a description in *error) when the
// bytes are not a record of ours.
std::optional<QString> decodePathRecord(const QByteArray& data, QString* error);

// The file URL text of a local path ("file:///a%20b"), and back: "file:///a%20b" and
// "file://localhost/a%20b" both give "/a b", every escape decoded. localPathOfUrl gives
// an empty text for a text that names no local file (another scheme, another host, no
// URL at all).
QString urlPathOf(const QString& localPath);
QString localPathOfUrl(const QString& urlPath);

}  // namespace securityScopedBookmarks
