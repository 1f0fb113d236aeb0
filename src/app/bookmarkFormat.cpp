/*
 * Splits bookmark strings into their parts and joins them again, and converts between local paths,
 * file URLs and path records. Parsing refuses no text: whether the data is a usable record is
 * decided by decodePathRecord, and whether the URL names a local file by localPathOfUrl.
 */
#include "app/bookmarkFormat.h"

#include <QDir>
#include <QUrl>

namespace securityScopedBookmarks {

namespace {

constexpr char kRecordMagic[] = "CVBK";
constexpr char kRecordVersion = 1;

int hexDigit(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

}  // namespace

ParsedBookmark parseBookmarkString(const QString& text) {
  ParsedBookmark out;
  const QString marker = QString::fromLatin1(kMarker);
  const qsizetype at = text.indexOf(marker);
  if (at < 0) {
    out.urlPath = text;
    return out;
  }
  out.hasMarker = true;
  out.urlPath = text.left(at);
  QString rest = text.mid(at + marker.size());
  const qsizetype second = rest.indexOf(marker);
  // Text from a second marker on is dropped, so it is not decoded as data.
  if (second >= 0) {
    rest.truncate(second);
  }
  // The kind is the leading hexadecimal number of its two characters.
  int kind = 0;
  // Stops at the first character that is no digit: "1G" gives 1, "G1" gives 0. The data still
  // starts after two characters.
  for (qsizetype i = 0; i < 2 && i < rest.size(); ++i) {
    const int d = hexDigit(rest[i]);
    if (d < 0) {
      break;
    }
    kind = kind * 16 + d;
  }
  out.kind = kind;
  out.data = QByteArray::fromBase64(rest.mid(2).toLatin1());
  return out;
}

QString composeBookmarkString(const QString& urlPath, int kind, const QByteArray& data) {
  // Only the kind is upper-cased, since Base64 depends on case. The kind must lie in 0 to 255: 256
  // would be written "100" and read back as 16, its last "0" going into the data.
  return urlPath + QString::fromLatin1(kMarker) +
         QStringLiteral("%1").arg(kind, 2, 16, QLatin1Char('0')).toUpper() +
         QString::fromLatin1(data.toBase64());
}

QByteArray encodePathRecord(const QString& absolutePath) {
  QByteArray record(kRecordMagic, 4);
  record.append(kRecordVersion);
  record.append(absolutePath.toUtf8());
  return record;
}

std::optional<QString> decodePathRecord(const QByteArray& data, QString* error) {
  // Five header bytes and at least one of path; testing the size first keeps at(4) within the
  // data.
  if (data.size() < 6 || !data.startsWith(kRecordMagic) || data.at(4) != kRecordVersion) {
    if (error) {
      *error = QStringLiteral("The bookmark data is not in a format this system can read.");
    }
    return std::nullopt;
  }
  const QByteArray pathBytes = data.mid(5);
  const QString path = QString::fromUtf8(pathBytes);
  // fromUtf8 replaces malformed bytes, so encoding the path again shows whether they were valid
  // UTF-8.
  if (path.toUtf8() != pathBytes || !QDir::isAbsolutePath(path) || path.contains(QChar(0))) {
    if (error) {
      *error = QStringLiteral("The bookmark data holds no valid path.");
    }
    return std::nullopt;
  }
  return path;
}

QString urlPathOf(const QString& localPath) {
  return QString::fromUtf8(QUrl::fromLocalFile(localPath).toEncoded(QUrl::FullyEncoded));
}

QString localPathOfUrl(const QString& urlPath) {
  if (urlPath.isEmpty()) {
    return {};
  }
  const QUrl url = QUrl::fromEncoded(urlPath.toUtf8(), QUrl::StrictMode);
  if (!url.isValid() || !url.isLocalFile()) {
    return {};
  }
  // "file:///p" and "file://localhost/p" both name /p on this machine (a Mac writes the
  // second); toLocalFile would keep any host as "//localhost/p". A file on another
  // host is no local file.
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
    return {};
  }
  QString path = url.path(QUrl::FullyDecoded);
  // An empty path is refused here too, so the result is either empty or absolute.
  if (!path.startsWith(QLatin1Char('/'))) {
    return {};
  }
  // A folder's URL ends in "/"; the item is the folder itself.
  while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
    path.chop(1);
  }
  return path;
}

}  // namespace securityScopedBookmarks
