#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/framework/RuntimeException.h"
#include "platform/framework/XmlReader.h"

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace fw {

// A document that could not be read: not well-formed, truncated, unreadable.
class XmlException : public RuntimeException {
 public:
  using RuntimeException::RuntimeException;
  QString className() const override { return QStringLiteral("XmlException"); }
};

// Handle to an element of an XmlDocument. Cheap to copy; valid while the
// document that owns the element lives. A default-constructed node is null.
class XmlNode {
 public:
  XmlNode() = default;

  bool isNull() const { return mNode == nullptr; }
  QString Name() const;

  // Attributes keep the order in which they were first set.
  int AttributeCount() const;
  QString AttributeName(int index) const;
  bool HasAttribute(const QString& name) const;
  // The attribute's text, or "" when the element has no such attribute.
  QString GetAttribute(const QString& name) const;
  // The attribute's text; raises XmlException naming the attribute when it is missing.
  QString RequiredAttribute(const QString& name) const;
  // Sets (or adds at the end) an attribute. Characters that XML 1.0 cannot
  // hold (control characters other than tab, line feed and carriage return,
  // U+FFFE, U+FFFF, unpaired surrogates) are dropped so that the written
  // document always reads back.
  void SetAttribute(const QString& name, const QString& value);
  void SetAttribute(const char* name, const QString& value);
  // Adds an attribute at the end without looking for an existing one of the
  // same name: for writers that set each attribute of a new element once.
  void AppendAttribute(const char* name, const QString& value);

  // Child elements in document order (text and other nodes are skipped).
  int ChildCount() const;
  XmlNode FirstChild() const;
  XmlNode NextSibling() const;
  XmlNode AppendChild(const QString& name);

  // Fast path for callers that read many attributes: the attribute's raw
  // UTF-8 value, or nullptr when missing.
  const char* rawAttribute(const char* name) const;
  // Many attributes in one pass: values[i] = rawAttribute(names[i]) for i in
  // 0 … count-1. Fastest when names come in the element's attribute order.
  void rawAttributes(const char* const* names, int count, const char** values) const;

 private:
  friend class XmlDocument;
  explicit XmlNode(pugi::xml_node_struct* node) : mNode(node) {}
  pugi::xml_node_struct* mNode = nullptr;
};

// An XML 1.0 document in UTF-8. Reading never processes document type
// declarations or external entities; text made only of white space between
// elements is dropped.
class XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Replace the content with the document in the file or text. Raise
  // XmlException (with the file and the reason) when it cannot be read or is
  // not a well-formed document with one root element; the previous content is
  // lost in that case. A path that is not a regular file (a FIFO, a device,
  // a folder) is refused without being opened.
  void LoadFile(const QString& path);
  void LoadXml(const QString& text);
  void LoadXml(const QByteArray& utf8);

  // The same without building the document's tree: every element's start tag goes to
  // handler as it is read (XmlReader), and the document then holds what KeepRootOnly
  // leaves (IsLoadedFromUnchanged answers as after LoadFile). Raises as LoadFile and
  // LoadXml do; when the text reads but the handler raised, its exception (the
  // document is then empty). A file is read within `bounds` (XmlReader::ReadFile).
  void LoadFile(const QString& path, XmlReader::Handler& handler,
                const XmlReader::Bounds& bounds = {});
  void LoadXml(const QByteArray& utf8, XmlReader::Handler& handler);

  // Whether the content was read by LoadFile from the file now at path, and
  // that file has not been written, replaced or renamed since (same file,
  // size, modification and change times). A file changed less than two
  // seconds before it was read never counts as unchanged: a second write in
  // the same timestamp step would not show. Lets a reader that only needs
  // what this document already holds skip parsing the file again. Changes
  // made through the nodes afterwards are not tracked.
  bool IsLoadedFromUnchanged(const QString& path) const;

  // The root element, or a null node for an empty document.
  XmlNode DocumentElement() const;
  // Appends the root element; the document must not have one yet.
  XmlNode CreateRoot(const QString& name);

  // Drops everything but the root element's name and attributes, keeping where the
  // document was read from (IsLoadedFromUnchanged answers as before): for a document
  // whose contents now live elsewhere, which need not keep the whole text and tree.
  void KeepRootOnly();

  // The document as text: the declaration <?xml version="1.0" encoding="UTF-8"?>,
  // then the elements, one per line, indented. Always well-formed XML 1.0: only the
  // root element is written (not a CDATA section read beside it), and what XML cannot
  // hold inside it is dropped; raises XmlException when the root element's name
  // (taken over from a document read elsewhere) is not one XML allows.
  QByteArray ToUtf8() const;
  QString ToString() const;

 private:
  // What LoadFile saw of its file; all zero when the content came otherwise.
  struct FileStamp {
    unsigned long long device = 0, inode = 0;
    long long size = 0, modifiedNs = 0, changedNs = 0;
    bool operator==(const FileStamp&) const = default;
  };
  void load(QByteArray data, const QString& origin);
  // Reads through read(handler) with the root element kept as it goes by.
  template <class ReadWith>
  void stream(XmlReader::Handler& handler, ReadWith&& read);
  // The file's text, with what stampOf saw of it before it was read.
  QByteArray readFile(const QString& path, FileStamp* stamp);
  // Takes stamp as the loaded file's, unless the file changed too recently to tell.
  void settle(const FileStamp& stamp);
  // The text of the loaded document: it is parsed in place, so the texts of
  // mDoc's nodes and attributes point into it while it lives.
  QByteArray mBuffer;
  std::unique_ptr<pugi::xml_document> mDoc;
  static bool stampOf(const QString& path, FileStamp* stamp);
  FileStamp mStamp;
};

// Whether an XML 1.0 document can carry the character (or UTF-16 unit) c: tab, line
// feed, carriage return, and from U+0020 on everything but the surrogates, U+FFFE and
// U+FFFF. Every writer of XML text drops what this refuses.
constexpr bool IsXmlCharacter(char32_t c) {
  return c >= 0x20 ? c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF)
                   : c == 0x09 || c == 0x0A || c == 0x0D;
}

// Makes UTF-8 text fit for an XML 1.0 document: drops each character XML
// cannot carry (IsXmlCharacter) and each byte that starts no valid UTF-8
// sequence. True when the text was clean: it is then left as it was, after one
// pass over its bytes.
bool MakeXmlSafe(QByteArray& utf8);

}  // namespace fw
