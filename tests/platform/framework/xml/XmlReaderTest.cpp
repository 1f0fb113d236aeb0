#include "Fixtures.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "platform/framework/XmlDocument.h"
#include "platform/framework/XmlReader.h"

using fw::XmlDocument;
using fw::XmlException;
using fw::XmlNode;
using fw::XmlReader;

namespace {

// An element as one line: depth, name, and each attribute's name with the value of
// the first attribute of that name (what XmlNode reads).
QString line(int depth, const QString& name, const QStringList& attributes) {
  return QString::number(depth) + " " + name + " [" + attributes.join(", ") + "]";
}

struct Lines : XmlReader::Handler {
  void startElement(const XmlReader::Element& e) override {
    QStringList attributes;
    for (int i = 0; i < e.count; ++i) {
      EXPECT_EQ(e.attributes[i].nameLength, qstrlen(e.attributes[i].name));
      EXPECT_EQ(e.attributes[i].valueLength, qstrlen(e.attributes[i].value));
      const char* value = e.attributes[i].value;
      for (int j = 0; j < i; ++j) {
        if (qstrcmp(e.attributes[j].name, e.attributes[i].name) == 0) {
          value = e.attributes[j].value;
          break;
        }
      }
      attributes << QString::fromUtf8(e.attributes[i].name) + "=" + QString::fromUtf8(value);
    }
    lines << line(e.depth, QString::fromUtf8(e.name), attributes);
  }
  QStringList lines;
};

void walk(const XmlNode& node, int depth, QStringList& out) {
  for (XmlNode c = node; !c.isNull(); c = c.NextSibling()) {
    QStringList attributes;
    for (int i = 0; i < c.AttributeCount(); ++i) {
      attributes << c.AttributeName(i) + "=" + c.GetAttribute(c.AttributeName(i));
    }
    out << line(depth, c.Name(), attributes);
    walk(c.FirstChild(), depth + 1, out);
  }
}

// What each way of reading text gives: the elements, or the error.
QStringList streamed(const QByteArray& text) {
  Lines lines;
  try {
    XmlDocument d;
    d.LoadXml(text, lines);
  } catch (const XmlException& e) {
    return {"error: " + e.Message()};
  }
  return lines.lines;
}

QStringList parsed(const QByteArray& text) {
  QStringList out;
  try {
    XmlDocument d;
    d.LoadXml(text);
    walk(d.DocumentElement(), 1, out);
  } catch (const XmlException& e) {
    return {"error: " + e.Message()};
  }
  return out;
}

// Texts that read, and texts that are refused, with every kind of markup.
const std::vector<QByteArray>& texts() {
  static const std::vector<QByteArray> cases = {
      // values: entities, references, white space, unknown entities, bytes
      "<r a=\"&amp;&lt;&gt;&quot;&apos;\" b='&#65;&#x42;&#x10000;&#0;z' c=\"&foo;&#;&#x;&#12\"/>",
      "<r a=\"x\ty\nz\r\nw\rv\" b=\"&#9;&#10;&#13;\" c=\"caf\xC3\xA9 \xFF\xFE bad\"/>",
      "\xEF\xBB\xBF<r a=\"1\"/>",
      "<r a=\"1\" a=\"2\" b = '3' />",
      // structure read over
      "<?xml version=\"1.0\"?>\n<!-- note -- more -->\n<r><![CDATA[ <x> ]]>text &amp; "
      "<?pi data?><s q=\"1\"><t/></s>tail</r>\n<!-- after -->",
      "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\"><!ELEMENT r ANY>]><r v=\"&e;\"/>",
      "<!DOCTYPE r [<![IGNORE[ <!ENTITY x 'y'> ]]>]><r/>",
      "garbage before <r/> and after",
      QByteArray("<r/>\0<broken", 12),
      "<r></r \n>",
      // refused
      "",
      "   ",
      "<!-- only a comment -->",
      "<?xml version=\"1.0\"?>",
      "<r>",
      "<r/><",
      "<r/><s/>",
      "<r><s></r>",
      "<r></s>",
      "<r></rr>",
      "<rr></r>",
      "</r>",
      "<r a=\"1\"",
      "<r a=\"1\" b>",
      "<r a=1/>",
      "<r a=\"1\"b=\"2\"/>",
      "<r/ >",
      "<r><!-- open",
      "<r><![CDATA[ open",
      "<r><!DOCTYPE x></r>",
      "<!DOCTYPE r [<!ENTITY e 'x'",
      "<r><? ></r>",
      "<r><?pi never",
      "<r>< s/></r>",
      "<r>text<",
      "<r><!x></r>",
      "<playlist id=\"1\" name=\"x\"><track id=\"2\"",
      // pieces longer than a small window
      "<r a=\"" + QByteArray(70, 'v') + "&amp;" + QByteArray(70, 'w') + "\">" +
          QByteArray(90, 't') + "<!--" + QByteArray(80, '-') + "x-->" + "<s/></r>",
      "<r>\r\n\t<s a=\"1\r\n2\"/>\r\n</r>\r\n",
      "<r></r>",
      "<r/>\n\n\n<",
      QByteArray("<r><s/><t/></r>\0\0\0", 18),
      QByteArray("<r><s/>\0<t/></r>", 16),
  };
  return cases;
}

}  // namespace

// The reader that builds no tree accepts, refuses and decodes every text as the
// document does: the same elements, names and values, the same error at the same
// offset.
TEST(XmlReader, ReadsEveryTextAsTheDocumentDoes) {
  for (const QByteArray& text : texts()) {
    SCOPED_TRACE(text.toStdString());
    const QStringList expected = parsed(text);
    EXPECT_EQ(streamed(text), expected);
    // Every refusal holds the reason and where, or says the text has not one root.
    if (expected.size() == 1 && expected[0].startsWith("error")) {
      EXPECT_TRUE(expected[0].contains(" at offset ") ||
                  expected[0].endsWith("not one root element"))
          << expected[0].toStdString();
    }
  }
}

// Read from a file a window at a time, every text gives what reading it whole gives,
// wherever the windows end: the same elements, names and values, the same error at the
// same offset. What the handler was given stays as it was until it is told the text is
// moving on.
TEST(XmlReader, AFileReadAWindowAtATimeGivesWhatTheWholeTextGives) {
  // Reads names and values only when the text is about to move on, or at the end.
  struct Late : XmlReader::Handler {
    void begin(size_t size) override { total = size; }
    void startElement(const XmlReader::Element& e) override {
      held.push_back(e);
      heldAttributes.emplace_back(e.attributes, e.attributes + e.count);
    }
    void moving() override { take(); }
    void end() override { take(); }
    void take() {
      for (size_t i = 0; i < held.size(); ++i) {
        XmlReader::Element e = held[i];
        e.attributes = heldAttributes[i].data();
        lines.startElement(e);
        offsets.push_back(e.offset);
      }
      held.clear();
      heldAttributes.clear();
    }
    std::vector<XmlReader::Element> held;
    std::vector<std::vector<XmlReader::Attribute>> heldAttributes;
    Lines lines;
    std::vector<size_t> offsets;
    size_t total = 0;
  };
  QTemporaryDir dir;
  const QString path = dir.path() + "/text.xml";
  for (const QByteArray& text : texts()) {
    SCOPED_TRACE(text.toStdString());
    fixtures::writeFile(path, text);
    const QStringList whole = streamed(text);
    for (const size_t window : {1, 2, 3, 5, 8, 13, 64, 4096}) {
      SCOPED_TRACE(window);
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      Late late;
      QStringList read;
      try {
        XmlReader::ReadFile(f.handle(), static_cast<size_t>(text.size()), "XML text", late, window);
        read = late.lines.lines;
      } catch (const XmlException& e) {
        read = QStringList{"error: " + e.Message()};
      }
      EXPECT_EQ(read, whole);
      EXPECT_EQ(late.total, static_cast<size_t>(text.size()));
      for (const size_t at : late.offsets) {
        EXPECT_EQ(text.at(static_cast<qsizetype>(at)), '<');
      }
    }
  }
}

// A handler that raises gets nothing more; a fault of the text comes first, else the
// handler's exception; a text with a second root element raises that, and the
// handler never sees the second root.
TEST(XmlReader, AHandlerThatRaisesStopsWhatItIsGivenAndTheTextsFaultComesFirst) {
  struct Raising : XmlReader::Handler {
    void startElement(const XmlReader::Element& e) override {
      names << QString::fromUtf8(e.name);
      if (qstrcmp(e.name, "bad") == 0) {
        throw std::runtime_error("handler");
      }
    }
    void end() override { ended = true; }
    QStringList names;
    bool ended = false;
  };
  const struct {
    QByteArray text;
    QStringList names;
    const char* raised;  // "handler", or what the XmlException holds
  } cases[] = {
      {"<r><a/><bad/><c/></r>", {"r", "a", "bad"}, "handler"},
      {"<r><a/><bad/><c/></r><", {"r", "a", "bad"}, "Could not determine tag type"},
      {"<r><a/><bad/><c/>", {"r", "a", "bad"}, "Start-end tags mismatch"},
      {"<r><a/></r><bad/>", {"r", "a"}, "not one root element"},
      {"<r><a/><c/></r>", {"r", "a", "c"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    Raising h;
    XmlDocument d;
    QString raised;
    try {
      d.LoadXml(c.text, h);
    } catch (const XmlException& e) {
      raised = e.Message();
    } catch (const std::runtime_error& e) {
      raised = QString::fromUtf8(e.what());
    }
    EXPECT_EQ(h.names, c.names);
    EXPECT_TRUE(raised.contains(QString::fromUtf8(c.raised))) << raised.toStdString();
    EXPECT_EQ(h.ended, raised.isEmpty());
    EXPECT_EQ(d.DocumentElement().isNull(), !raised.isEmpty());
  }
}

// Loaded through a handler, the document keeps its root element (name, attributes,
// escapes decoded) and knows its file as after LoadFile and KeepRootOnly; the
// elements' offsets point at their tags.
TEST(XmlReader, ALoadThroughAHandlerKeepsTheRootAndItsFile) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/index.xml";
  const QByteArray text =
      "<playlist id=\"p1\" name=\"Caf\xC3\xA9 &amp; Bar\">\n\t<track id=\"1\"/>\n\t<track "
      "id=\"2\"/>\n</playlist>\n";
  fixtures::writeFile(path, text);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(
      f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
  f.close();
  struct Offsets : XmlReader::Handler {
    void begin(size_t size) override { total = size; }
    void startElement(const XmlReader::Element& e) override { offsets.push_back(e.offset); }
    size_t total = 0;
    std::vector<size_t> offsets;
  } h;
  XmlDocument d;
  d.LoadFile(path, h);
  EXPECT_EQ(h.total, static_cast<size_t>(text.size()));
  ASSERT_EQ(h.offsets.size(), 3u);
  for (const size_t at : h.offsets) {
    EXPECT_EQ(text.at(static_cast<qsizetype>(at)), '<');
  }
  EXPECT_EQ(h.offsets[1], static_cast<size_t>(text.indexOf("<track")));
  const XmlNode root = d.DocumentElement();
  EXPECT_EQ(root.Name(), "playlist");
  EXPECT_EQ(root.AttributeCount(), 2);
  EXPECT_EQ(root.GetAttribute("name"), QString::fromUtf8("Caf\xC3\xA9 & Bar"));
  EXPECT_EQ(root.ChildCount(), 0);
  EXPECT_TRUE(d.IsLoadedFromUnchanged(path));

  XmlDocument damaged;
  fixtures::writeFile(path, "<playlist name=\"x\">");
  EXPECT_THROW(damaged.LoadFile(path, h), XmlException);
  EXPECT_TRUE(damaged.DocumentElement().isNull());
  EXPECT_THROW(damaged.LoadFile(dir.path(), h), XmlException);  // a folder
}

namespace {

// What reading the file at path within bounds gives: the elements' names, or the error
// (or "stopped"); *grewKiB: how much the peak resident memory rose meanwhile.
QStringList readWithin(const QString& path, const fw::XmlBounds& bounds, qint64* grewKiB,
                       size_t window = XmlReader::kWindow) {
  struct Names : XmlReader::Handler {
    void begin(size_t) override { begun = true; }
    void startElement(const XmlReader::Element& e) override { names << QString::fromUtf8(e.name); }
    QStringList names;
    bool begun = false;
  } h;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {"not opened"};
  const qint64 before = fixtures::peakKiB(true);
  QStringList out;
  try {
    XmlReader::ReadFile(f.handle(), static_cast<size_t>(f.size()), "XML text", h, window, bounds);
    out = h.names;
  } catch (const XmlException& e) {
    out = QStringList{"error: " + e.Message()} + h.names;
  } catch (const XmlReader::Stopped&) {
    out = QStringList{"stopped"} + h.names;
  }
  if (!h.begun) out << "not begun";
  if (grewKiB) *grewKiB = fixtures::peakKiB(false) - before;
  return out;
}

}  // namespace

// Within its bounds a file is refused at once when it is larger than the bounds allow,
// and once a piece of markup does not fit in the bound given to a piece; pieces that fit
// read as without bounds, however long the file. The memory a damaged file costs stays
// within the bound, however large the file: a piece that never ends, or text that ends
// early with a zero byte (the rest of the file is not read). A stop ends the read before
// its next window.
TEST(XmlReader, AFileReadWithinBoundsIsRefusedAtOnceAndInBoundedMemory) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/index.xml";
  const auto write = [&](const QByteArray& text, qint64 size = -1) {
    fixtures::writeFile(path, text);
    if (size >= 0) ASSERT_TRUE(QFile::resize(path, size));  // the rest a hole, zero bytes
  };
  const QByteArray longValue = "<r a=\"" + QByteArray(300, 'v') + "\"/>";
  QByteArray manyPieces = "<r>";
  for (int i = 0; i < 50; ++i) manyPieces += "<s a=\"x\"/>";
  manyPieces += "</r>";
  const QStringList fifty = QStringList{"r"} + QStringList(50, "s");
  const struct {
    const char* what;
    QByteArray text;
    fw::XmlBounds bounds;
    QStringList read;
  } cases[] = {
      {"a file within the document bound", longValue, {310, 512, nullptr}, {"r"}},
      {"a file over the document bound",
       longValue,
       {308, 512, nullptr},
       {"error: XML text: the file is larger than 308 bytes", "not begun"}},
      {"a piece over the piece bound",
       longValue,
       {SIZE_MAX, 64, nullptr},
       {"error: XML text: a piece of markup longer than 64 bytes at offset 0"}},
      {"pieces within the piece bound, more than it in all",
       manyPieces,
       {SIZE_MAX, 32, nullptr},
       fifty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write(c.text);
    EXPECT_EQ(readWithin(path, c.bounds, nullptr, 16), c.read);
  }

  // An attribute that never ends, 48 MiB long: refused once 1 MiB of it is read.
  QByteArray open = "<playlist name=\"x\"><track id=\"1\" name=\"";
  write(open + QByteArray(48 << 20, 'v'));
  qint64 grew = 0;
  EXPECT_EQ(readWithin(path, {SIZE_MAX, size_t{1} << 20, nullptr}, &grew),
            (QStringList{"error: XML text: a piece of markup longer than 1048576 bytes at offset "
                         "19",
                         "playlist"}));
  EXPECT_LT(grew, 16 << 10);
  // A gigabyte of zero bytes after the document (a hole): read as ended at the first.
  write("<r><s/></r>", qint64{1} << 30);
  EXPECT_EQ(readWithin(path, {}, &grew), (QStringList{"r", "s"}));
  EXPECT_LT(grew, 16 << 10);
  write(open, qint64{1} << 30);
  const QStringList cut = readWithin(path, {}, &grew);
  ASSERT_EQ(cut.size(), 2);
  EXPECT_EQ(cut[0], "error: XML text: Error parsing element attribute at offset 39");
  EXPECT_LT(grew, 16 << 10);

  // A stop: set before the read, nothing is given; set meanwhile, the read ends there.
  std::atomic<bool> stop{true};
  write(manyPieces);
  EXPECT_EQ(readWithin(path, {SIZE_MAX, SIZE_MAX, &stop}, nullptr, 16),
            (QStringList{"stopped", "not begun"}));
  stop = false;
  EXPECT_EQ(readWithin(path, {SIZE_MAX, SIZE_MAX, &stop}, nullptr, 16), fifty);
  struct StopOnThird : XmlReader::Handler {
    void startElement(const XmlReader::Element&) override {
      if (++count == 3) stop->store(true);
    }
    std::atomic<bool>* stop = nullptr;
    int count = 0;
  } h;
  h.stop = &stop;
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_THROW(XmlReader::ReadFile(f.handle(), static_cast<size_t>(f.size()), "XML text", h, 16,
                                   {SIZE_MAX, SIZE_MAX, &stop}),
               XmlReader::Stopped);
  EXPECT_LT(h.count, 10);
}
