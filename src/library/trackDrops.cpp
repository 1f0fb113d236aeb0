#include "library/trackDrops.h"

#include <QFile>
#include <QUrl>

#include <filesystem>
#include <pugixml.hpp>

#include "platform/framework/DragItem.h"

namespace trackDrops {

namespace {

bool named(const pugi::xml_node& n, const char* name) {
  return n.type() == pugi::node_element &&
         QString::fromUtf8(n.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Whether an absolute, normalised path lies in the system's own trees, whose
// "files" are processes, devices and kernel settings: /proc/self/mem reads
// as a regular file.
bool inSystemTree(const std::filesystem::path& path) {
  const auto first = ++path.begin();
  return first != path.end() && (*first == "proc" || *first == "sys" || *first == "dev");
}

}  // namespace

fw::FolderItem fileOfLocation(const QString& location, QString* reason) {
  const QUrl url(location, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) {
    *reason = QStringLiteral("not a file location");
    return {};
  }
  // This computer only: no host or "localhost", with no port and no user.
  if ((!url.host().isEmpty() &&
       url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) ||
      url.port() != -1 || !url.userInfo().isEmpty()) {
    *reason = QStringLiteral("not on this computer");
    return {};
  }
  // The path itself: toLocalFile would make "//localhost/…" of a localhost URL.
  const QString decoded = url.path(QUrl::FullyDecoded);
  if (decoded.isEmpty() || !decoded.startsWith(QLatin1Char('/')) || decoded.contains(QChar(0))) {
    *reason = QStringLiteral("not a file location");
    return {};
  }
  // Normalised as the system reads it: "." and ".." (also written as "%2e")
  // and doubled slashes resolved, so "/%2e%2e/etc/passwd" is "/etc/passwd".
  const QByteArray encoded = QFile::encodeName(decoded);
  const std::filesystem::path path =
      std::filesystem::path(std::string(encoded.constData(), static_cast<size_t>(encoded.size())))
          .lexically_normal();
  // Links are followed to what they name: that, too, must be a regular file
  // outside /proc, /sys and /dev.
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  if (error) {
    *reason = QStringLiteral("no such file");
    return {};
  }
  if (inSystemTree(path) || inSystemTree(real) ||
      std::filesystem::status(real, error).type() != std::filesystem::file_type::regular || error) {
    *reason = QStringLiteral("not a regular file");
    return {};
  }
  return fw::FolderItem(QFile::decodeName(QByteArray::fromStdString(path.native())));
}

Locations parseMusicDragData(const QByteArray& data) {
  Locations out;
  pugi::xml_document doc;
  // No DOCTYPE processing: entities declared in the data are not expanded.
  const pugi::xml_parse_result parsed = doc.load_buffer(
      data.constData(), static_cast<size_t>(data.size()), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    out.refused << QStringLiteral("music drag data: not readable XML");
    return out;
  }
  // Every <key>Location</key> in document order, with the <string> that follows it.
  std::vector<pugi::xml_node> keys;
  for (pugi::xml_node n = doc.document_element(); n;) {
    if (named(n, "key") && QString::fromUtf8(n.child_value())
                                   .compare(QLatin1String("Location"), Qt::CaseInsensitive) == 0) {
      keys.push_back(n);
    }
    // Depth-first walk without recursion: hostile nesting cannot exhaust the stack.
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling()) {
      n = n.parent();
    }
    if (n) {
      n = n.next_sibling();
    }
  }
  for (const pugi::xml_node& key : keys) {
    const pugi::xml_node value = key.next_sibling();
    if (!named(value, "string")) {
      out.refused << QStringLiteral("Location without a text");
      continue;
    }
    const QString location = QString::fromUtf8(value.child_value());
    QString reason;
    const fw::FolderItem file = fileOfLocation(location, &reason);
    if (file.IsValid()) {
      out.files.push_back(file);
    } else {
      out.refused << location + QStringLiteral(": ") + reason;
    }
  }
  return out;
}

bool queueDrop(fw::DragItem& drag, std::vector<fw::FolderItem>& queue, QStringList* refused) {
  const size_t before = queue.size();
  if (drag.FolderItemAvailable()) {
    queue.push_back(drag.FolderItem());
    for (int item = 2; drag.NextItem(); ++item) {
      if (drag.FolderItemAvailable()) {
        queue.push_back(drag.FolderItem());
      } else {
        *refused << QStringLiteral("item %1 of the drag: no file").arg(item);
      }
    }
  } else if (drag.RawDataAvailable(QStringLiteral("itun"))) {
    Locations found = parseMusicDragData(drag.RawData(QStringLiteral("itun")));
    *refused << found.refused;
    queue.insert(queue.end(), found.files.begin(), found.files.end());
  }
  return queue.size() > before;
}

}  // namespace trackDrops
