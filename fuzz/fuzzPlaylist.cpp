// Fuzz target of the playlist document reader: index.xml as it comes from a
// package made elsewhere, parsed and read into a playlist dictionary with
// every track's record handed out as the track list takes it. The text is read
// both ways, through the document's tree and through the reader that builds none,
// and the two must agree: the same elements, names and values (against pugixml's
// own tree), the same refusal with the same message, the same dictionary and
// records; the reader gives the same again over a file read a few bytes at a time.
// What was read is written again, by the playlist's writer and by the
// document's, and a strict XML parser (libxml2) must read both.
#include "app/trackFields.h"
#include "library/listedTracks.h"
#include "library/playlistDocument.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/XmlDocument.h"
#include "platform/framework/XmlReader.h"

#include <QByteArray>

#include <pugixml.hpp>

#include <libxml/parser.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

#include <cstdio>
// Stops the run, saying which comparison failed and how.
void require(bool ok, const char* what, const QString& a = {}, const QString& b = {}) {
  if (!ok) {
    std::fprintf(stderr, "%s differ:\n  %s\n  %s\n", what, qPrintable(a), qPrintable(b));
    std::abort();
  }
}

// An element as a line of text: depth, name and attributes.
std::string line(int depth, const char* name) { return std::to_string(depth) + "<" + name; }
void addAttribute(std::string& s, const std::string& name, const std::string& value) {
  s += " " + name + "=\"" + value + "\"";
}

struct Lines : fw::XmlReader::Handler {
  void startElement(const fw::XmlReader::Element& e) override {
    std::string s = line(e.depth, e.name);
    for (int i = 0; i < e.count; ++i) {
      // Each name and value as long as the reader says.
      const fw::XmlReader::Attribute& a = e.attributes[i];
      addAttribute(s, std::string(a.name, a.nameLength), std::string(a.value, a.valueLength));
    }
    lines.push_back(s);
  }
  std::vector<std::string> lines;
};

// The elements of pugixml's tree in document order; only the first root element's.
void walk(const pugi::xml_node& node, int depth, std::vector<std::string>& out) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) {
      continue;
    }
    std::string s = line(depth, c.name());
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
      addAttribute(s, a.name(), a.value());
    }
    out.push_back(s);
    walk(c, depth + 1, out);
  }
}

// Stops the run when a strict parser refuses a document we wrote.
void requireWellFormed(const QByteArray& written, const char* writer) {
  xmlDocPtr doc =
      xmlReadMemory(written.constData(), static_cast<int>(written.size()), "written.xml", "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) {
    std::fprintf(stderr, "%s wrote a document a strict parser refuses:\n%s\n", writer,
                 written.constData());
    std::abort();
  }
  xmlFreeDoc(doc);
}

// The track list's rows of the records read, as the list would show them.
struct RecordRows : ListedTracks {
  std::vector<trackFields::Track> tracks;
  int trackCount() const override { return static_cast<int>(tracks.size()); }
  QString trackCell(int row, int column) const override {
    for (const trackFields::FieldSpec& f : trackFields::kFields) {
      if (f.listCell == column)
        return tracks[static_cast<size_t>(row)].text[trackFields::indexOf(f.field)];
    }
    return {};
  }
  QString trackTag(int row, int column) const override {
    for (const trackFields::FieldSpec& f : trackFields::kFields) {
      if (f.listTag == column)
        return tracks[static_cast<size_t>(row)].text[trackFields::indexOf(f.field)];
    }
    return {};
  }
};

struct Read {
  std::unique_ptr<fw::Dictionary> dic;
  RecordRows rows;
  bool ok = false;
  QString error;
  QStringList keys;
  QStringList values;
  std::vector<QString> records;
};

// A track whose id cannot be kept gets a new one: each read draws the same.
int gDrawn = 0;
QString drawKey() { return QStringLiteral("k%1").arg(++gDrawn); }

template <class Fn>
Read readWith(Fn&& fn) {
  Read r;
  gDrawn = 0;
  playlistDocument::setKeyMaker(drawKey);
  try {
    auto dic = fn([&r](const trackFields::Track& track) {
      r.rows.tracks.push_back(track);
      QString record;
      for (const QString& t : track.text) {
        record += t + QChar(0x1F);
      }
      r.records.push_back(record);
    });
    r.ok = true;
    r.keys = dic->Keys();
    // Every key the reader made can be looked up again.
    for (const QString& key : r.keys) {
      r.values << dic->Value(key).toString();
    }
    r.dic = std::move(dic);
  } catch (const fw::RuntimeException& e) {
    // A document lacking a required attribute is refused: an expected outcome.
    r.error = e.Message();
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString path = QStringLiteral("/fuzz/list.cvpp/index.xml");

  // The elements, against pugixml's tree of the same text.
  Lines lines;
  QString streamedError;
  try {
    fw::XmlDocument doc;
    doc.LoadXml(input, lines);
  } catch (const fw::RuntimeException& e) {
    streamedError = e.Message();
  }
  QString treeError;
  try {
    fw::XmlDocument doc;
    doc.LoadXml(input);
  } catch (const fw::RuntimeException& e) {
    treeError = e.Message();
  }
  require(streamedError == treeError, "errors", streamedError, treeError);
  // The same text read from a file a few bytes at a time.
  const int fd = ::memfd_create("index.xml", MFD_CLOEXEC);
  require(fd >= 0 && ::write(fd, data, size) == static_cast<ssize_t>(size), "a file of the text");
  Lines windowed;
  QString windowedError;
  try {
    fw::XmlReader::ReadFile(fd, size, QStringLiteral("XML text"), windowed, 1 + size % 23);
  } catch (const fw::RuntimeException& e) {
    windowedError = e.Message();
  }
  ::close(fd);
  require(windowedError == streamedError, "errors read from a file", windowedError, streamedError);
  require(!windowedError.isEmpty() || windowed.lines == lines.lines, "elements read from a file");
  if (treeError.isEmpty()) {
    QByteArray copy = input;
    pugi::xml_document tree;
    require(tree.load_buffer_inplace(copy.data(), static_cast<size_t>(copy.size()),
                                     pugi::parse_default, pugi::encoding_utf8),
            "acceptance");
    std::vector<std::string> expected;
    walk(tree, 1, expected);
    QString ours, theirs;
    for (const std::string& l : lines.lines) ours += QString::fromStdString(l) + "|";
    for (const std::string& l : expected) theirs += QString::fromStdString(l) + "|";
    require(lines.lines == expected, "elements", ours, theirs);
    // The document's own writer, whatever the names and values it took over
    // hold (a playlist: a root of another name is refused before any save).
    fw::XmlDocument doc;
    doc.LoadXml(input);
    if (doc.DocumentElement().Name() == QLatin1String("playlist")) {
      requireWellFormed(doc.ToUtf8(), "the document");
    }
  }

  // The playlist read both ways.
  const Read tree = readWith([&](const playlistDocument::TrackSink& sink) {
    fw::XmlDocument doc;
    doc.LoadXml(input);
    return playlistDocument::read(doc, path, nullptr, sink);
  });
  const Read streamed = readWith([&](const playlistDocument::TrackSink& sink) {
    fw::XmlDocument doc;
    return playlistDocument::readText(doc, input, path, nullptr, sink);
  });
  require(tree.error == streamed.error, "read errors", streamed.error, tree.error);
  require(tree.ok == streamed.ok, "read outcomes");
  require(tree.keys == streamed.keys, "keys", streamed.keys.join('|'), tree.keys.join('|'));
  require(tree.values == streamed.values, "values", streamed.values.join('|'),
          tree.values.join('|'));
  if (tree.ok) {
    require(tree.records == streamed.records, "records");
    // The playlist saved again.
    requireWellFormed(playlistDocument::text(*tree.dic, tree.rows, nullptr).utf8, "the playlist");
  }
  return 0;
}
