#include "Fixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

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

TEST(XmlDocument, DropsCharactersXmlCannotHoldSoTheDocumentReadsBack) {
  XmlDocument doc;
  XmlNode root = doc.CreateRoot("r");
  QString bad = QStringLiteral("a");
  bad.append(QChar(0x01)).append(QChar(0x1F)).append(QChar(0xFFFE)).append(QChar(0xD800));
  bad.append(QStringLiteral("b"));
  root.SetAttribute("v", bad);
  XmlDocument back;
  ASSERT_NO_THROW(back.LoadXml(doc.ToUtf8()));
  EXPECT_EQ(back.DocumentElement().GetAttribute("v"), "ab");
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
