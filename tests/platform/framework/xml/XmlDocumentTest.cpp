#include "Fixtures.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "StrictXml.h"
#include "platform/framework/XmlDocument.h"

using fw::XmlDocument;
using fw::XmlException;
using fw::XmlNode;

TEST(XmlDocument, WritesAttributesInOrderAndReadsThemBack) {
  XmlDocument doc;
  XmlNode root = doc.CreateRoot("playlist");
  root.SetAttribute("id", "p1");
  root.SetAttribute("name", "A & B <\"quoted\"> 'x'");
  XmlNode t = root.AppendChild("track");
  t.SetAttribute("z", "1");
  t.SetAttribute("a", "line1\nline2\ttab\r");
  t.SetAttribute("m", QString::fromUtf8("Gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xb5"));
  t.SetAttribute("z", "2");  // an existing attribute keeps its place

  const QByteArray text = doc.ToUtf8();
  EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

  XmlDocument back;
  back.LoadXml(text);
  XmlNode r = back.DocumentElement();
  EXPECT_EQ(r.Name(), "playlist");
  EXPECT_EQ(r.GetAttribute("name"), "A & B <\"quoted\"> 'x'");
  ASSERT_EQ(r.ChildCount(), 1);
  XmlNode bt = r.FirstChild();
  ASSERT_EQ(bt.AttributeCount(), 3);
  EXPECT_EQ(bt.AttributeName(0), "z");
  EXPECT_EQ(bt.AttributeName(1), "a");
  EXPECT_EQ(bt.AttributeName(2), "m");
  EXPECT_EQ(bt.GetAttribute("z"), "2");
  EXPECT_EQ(bt.GetAttribute("a"), "line1\nline2\ttab\r");
  EXPECT_EQ(bt.GetAttribute("m"), QString::fromUtf8("Gr\xc3\xbc\xc3\x9f \xf0\x9f\x8e\xb5"));
  EXPECT_FALSE(bt.HasAttribute("missing"));
  EXPECT_EQ(bt.GetAttribute("missing"), "");
  EXPECT_THROW(bt.RequiredAttribute("missing"), XmlException);
}

// Characters XML 1.0 forbids, reaching a document by each way in: set by the
// program, or taken over from a document read elsewhere (our reader accepts
// references and bytes a strict parser refuses). Every written document is
// read by a strict parser, and each value keeps all it can.
TEST(XmlDocument, EveryWrittenDocumentIsWellFormedWhateverItsValuesHeld) {
  const QString kept = QString::fromUtf8("ok \xc3\xa9\xf0\x9f\x8e\xb5\t\n\r");
  struct Case {
    const char* what;
    QString value;
    QString expected;
  };
  const std::vector<Case> set = {
      {"control characters", "a" + QString(QChar(0x01)) + QChar(0x1F) + QChar(0x00) + "b", "ab"},
      {"U+FFFE and U+FFFF", "a" + QString(QChar(0xFFFE)) + QChar(0xFFFF) + "b", "ab"},
      {"lone surrogates", QString(QChar(0xD800)) + "a" + QChar(0xDC00), "a"},
      {"a high half at the end", "a" + QString(QChar(0xDBFF)), "a"},
      {"allowed characters stay", kept, kept},
  };
  for (const Case& c : set) {
    SCOPED_TRACE(c.what);
    XmlDocument doc;
    XmlNode root = doc.CreateRoot("r");
    root.SetAttribute("v", c.value);
    root.AppendChild("t").AppendAttribute("w", c.value);
    const QByteArray text = doc.ToUtf8();
    EXPECT_EQ(strictXml::complaint(text), "");
    XmlDocument back;
    ASSERT_NO_THROW(back.LoadXml(text));
    EXPECT_EQ(back.DocumentElement().GetAttribute("v"), c.expected);
    EXPECT_EQ(back.DocumentElement().FirstChild().GetAttribute("w"), c.expected);
  }
  // Documents our reader takes but a strict parser does not: written again,
  // they are well-formed.
  const std::vector<std::pair<QByteArray, QString>> read = {
      {"<r v=\"a&#1;b\"/>", "ab"},
      {"<r v=\"a\xef\xbf\xbe\xef\xbf\xbf"
       "b\"/>",
       "ab"},
      {"<r v=\"a&#xFFFE;b\"/>", "ab"},
      {"<r v=\"a&#9;b\"/>", "a\tb"},
      {"<r v=\"first\" v=\"second\"/>", "first"},    // one attribute named twice
      {"<r v=\"x\" b\xff=\"y\"><t\xff/></r>", "x"},  // names XML does not allow
      // Beside the root element: XML allows no CDATA section there.
      {"<r v=\"x\"/>\nersion=\"1.0\"?><![CDATA[ \"><!-- c --><![CD ]]>", "x"},
      {"<![CDATA[before]]><r v=\"x\"><![CDATA[in]]></r><![CDATA[after]]>", "x"},
      {"<r v=\"\xff\xff\"><t v=\"V\xf0\xf0\"/></r>\xf0<![CDATA[\xf0]]>", ""},
  };
  for (const auto& [input, expected] : read) {
    SCOPED_TRACE(input.toStdString());
    XmlDocument doc;
    try {
      doc.LoadXml(input);
    } catch (const XmlException&) {
      continue;  // refused on reading: nothing to write
    }
    const QByteArray text = doc.ToUtf8();
    EXPECT_EQ(strictXml::complaint(text), "") << text.toStdString();
    XmlDocument back;
    ASSERT_NO_THROW(back.LoadXml(text));
    EXPECT_EQ(back.DocumentElement().GetAttribute("v"), expected);
  }
  // What the root element holds is written; nothing beside it is.
  XmlDocument beside;
  beside.LoadXml(QByteArray("<![CDATA[before]]><r><![CDATA[in]]><t/></r><![CDATA[after]]>"));
  const QByteArray text = beside.ToUtf8();
  EXPECT_TRUE(text.contains("<![CDATA[in]]>")) << text.toStdString();
  EXPECT_FALSE(text.contains("before") || text.contains("after")) << text.toStdString();
  // A root element XML cannot name is refused, never left out of the text.
  XmlDocument badRoot;
  badRoot.LoadXml(QByteArray("<r\xff v=\"x\"/>"));
  EXPECT_THROW(badRoot.ToUtf8(), XmlException);
}

// The byte check every writer can run over UTF-8 text: clean text is left as
// it is, and what XML cannot hold is dropped.
TEST(XmlDocument, MakeXmlSafeDropsWhatXmlCannotHold) {
  const std::vector<std::pair<QByteArray, QByteArray>> cases = {
      {"plain \t\n\r text", "plain \t\n\r text"},
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5"},
      {QByteArray("a\x00"
                  "b\x01\x1f"
                  "c",
                  6),
       "abc"},
      {"a\xef\xbf\xbe"
       "b\xef\xbf\xbf"
       "c",
       "abc"},
      {"a\xed\xa0\x80"
       "b\xed\xbf\xbf"
       "c",
       "abc"},  // encoded surrogates
      {"a\xff\xfe"
       "b\xc0\xaf"
       "c\xe0\x80\xaf",
       "abc"},         // no UTF-8, overlong forms
      {"a\xc3", "a"},  // cut short
      {"a\xf4\x90\x80\x80"
       "b",
       "ab"},                            // past U+10FFFF
      {"\xef\xbf\xbd", "\xef\xbf\xbd"},  // U+FFFD stays
  };
  for (const auto& [input, expected] : cases) {
    QByteArray text = input;
    const bool clean = fw::MakeXmlSafe(text);
    EXPECT_EQ(text, expected) << input.toHex().toStdString();
    EXPECT_EQ(clean, input == expected) << input.toHex().toStdString();
    EXPECT_EQ(strictXml::complaint("<r v=\"" + text + "\"/>"), "") << input.toHex().toStdString();
  }
}

TEST(XmlDocument, WhitespaceBetweenElementsIsDropped) {
  XmlDocument a;
  a.LoadXml(QStringLiteral("<r>\n  <t id=\"1\"/>\n  <u id=\"2\"/>\n</r>"));
  XmlNode c = a.DocumentElement().FirstChild();
  EXPECT_EQ(c.Name(), "t");
  EXPECT_EQ(c.NextSibling().Name(), "u");
  EXPECT_TRUE(c.NextSibling().NextSibling().isNull());
}

TEST(XmlDocument, DamagedDocumentsRaise) {
  const char* cases[] = {
      "",
      "<?xml version=\"1.0\"?>",
      "<playlist id=\"1\" name=\"x\"><track id=\"2\"",
      "<playlist id=\"1\"><track></playlist>",
      "<a/><b/>",
      "<a x=\"1\" x=\"2\"",
  };
  for (const char* c : cases) {
    XmlDocument d;
    EXPECT_THROW(d.LoadXml(QByteArray(c)), XmlException) << c;
  }
  XmlDocument d;
  EXPECT_THROW(d.LoadFile("/nonexistent/index.xml"), XmlException);
}

TEST(XmlDocument, DoctypeAndEntitiesAreNotExpanded) {
  QTemporaryDir dir;
  fixtures::writeFile(dir.filePath("secret.txt"), "SECRET");
  const QByteArray text =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" +
      dir.filePath("secret.txt").toUtf8() +
      "\"><!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n"
      "<r v=\"&ext;\" w=\"&b;\"/>";
  XmlDocument d;
  ASSERT_NO_THROW(d.LoadXml(text));
  EXPECT_FALSE(d.DocumentElement().GetAttribute("v").contains("SECRET"));
  EXPECT_LT(d.DocumentElement().GetAttribute("w").size(), 20);
}

// Whether a loaded document still stands for its file: any write, replacement
// or reload must make it not, and a file written just before it was read
// (where a second write could keep its timestamp) never counts.
TEST(XmlDocument, KnowsWhetherItsFileIsUnchanged) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/index.xml";
  const QString other = dir.path() + "/other.xml";
  const QByteArray text = "<playlist name=\"Old\"/>";
  const auto writeOld = [](const QString& p, const QByteArray& t) {
    fixtures::writeFile(p, t);
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                              QFileDevice::FileModificationTime));
  };
  writeOld(path, text);
  writeOld(other, text);

  XmlDocument d;
  d.LoadFile(path);
  EXPECT_TRUE(d.IsLoadedFromUnchanged(path));
  EXPECT_FALSE(d.IsLoadedFromUnchanged(other));  // same text, another file

  fixtures::writeFile(path, "<playlist name=\"New\"/>");  // same size, in place
  EXPECT_FALSE(d.IsLoadedFromUnchanged(path));

  writeOld(path, text);
  d.LoadFile(path);
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::copy(other, path));  // replaced by a copy of the same text
  EXPECT_FALSE(d.IsLoadedFromUnchanged(path));

  writeOld(path, text);
  d.LoadFile(path);
  d.LoadXml(text);
  EXPECT_FALSE(d.IsLoadedFromUnchanged(path));

  fixtures::writeFile(path, text);  // written just now
  d.LoadFile(path);
  EXPECT_FALSE(d.IsLoadedFromUnchanged(path));
}

// A document whose contents were taken elsewhere keeps its root element's name and
// attributes (texts beyond ASCII and escapes included) and still knows its file.
TEST(XmlDocument, KeepingTheRootOnlyKeepsItsAttributesAndFile) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/index.xml";
  fixtures::writeFile(path,
                      "<playlist id=\"p1\" name=\"Caf\xC3\xA9 &amp; Bar\"><track id=\"1\"/>"
                      "<track id=\"2\"/></playlist>");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(
      f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
  f.close();
  XmlDocument d;
  d.LoadFile(path);
  d.KeepRootOnly();
  const XmlNode root = d.DocumentElement();
  EXPECT_EQ(root.Name(), "playlist");
  EXPECT_EQ(root.AttributeCount(), 2);
  EXPECT_EQ(root.GetAttribute("id"), "p1");
  EXPECT_EQ(root.GetAttribute("name"), QString::fromUtf8("Caf\xC3\xA9 & Bar"));
  EXPECT_EQ(root.ChildCount(), 0);
  EXPECT_TRUE(d.IsLoadedFromUnchanged(path));

  XmlDocument empty;
  empty.KeepRootOnly();
  EXPECT_TRUE(empty.DocumentElement().isNull());
}
