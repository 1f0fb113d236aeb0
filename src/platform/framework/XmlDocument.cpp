#include "platform/framework/XmlDocument.h"

#include <QFile>

#include <pugixml.hpp>

#include <sys/stat.h>
#include <algorithm>
#include <cstring>
#include <ctime>

namespace fw {

namespace {

constexpr long long kSettledNs = 2000000000LL;

pugi::xml_node wrap(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

// Drops the characters that an XML 1.0 document cannot carry, so that every
// document we write can be read again.
QByteArray xmlSafeUtf8(const QString& text) {
  bool clean = true;
  for (const QChar c : text) {
    if (!IsXmlCharacter(c.unicode())) {
      clean = false;
      break;
    }
  }
  if (clean) {
    return text.toUtf8();
  }
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      out.append(c);
      out.append(text.at(i + 1));
      ++i;
      continue;
    }
    if (!IsXmlCharacter(c.unicode())) {
      continue;  // an unpaired surrogate half too
    }
    out.append(c);
  }
  return out.toUtf8();
}

// The length of the character at p when XML 1.0 may hold it, else 0 (a
// byte, or a whole sequence, to drop; dropLength says how many bytes).
int xmlCharLength(const unsigned char* p, const unsigned char* end, int* dropLength) {
  const unsigned b = p[0];
  *dropLength = 1;
  if (b < 0x80) {
    return IsXmlCharacter(b) ? 1 : 0;
  }
  const auto more = [&](int i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
  if (b >= 0xC2 && b <= 0xDF) {
    return more(1) ? 2 : 0;
  }
  if (b >= 0xE0 && b <= 0xEF) {
    if (!more(1) || !more(2)) return 0;
    const unsigned c = ((b & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    if (c < 0x800) return 0;  // overlong
    if (!IsXmlCharacter(c)) {
      *dropLength = 3;
      return 0;
    }
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (!more(1) || !more(2) || !more(3)) return 0;
    const unsigned c =
        ((b & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    return c >= 0x10000 && IsXmlCharacter(c) ? 4 : 0;
  }
  return 0;
}

}  // namespace

namespace {
// Where the first byte XML 1.0 cannot carry lies (end when none).
const unsigned char* firstUnsafe(const unsigned char* p, const unsigned char* end) {
  int drop = 0;
  while (p < end) {
    // Printable ASCII, the common case, without a call.
    if (*p >= 0x20 && *p < 0x80) {
      ++p;
      continue;
    }
    const int n = xmlCharLength(p, end, &drop);
    if (n == 0) break;
    p += n;
  }
  return p;
}
}  // namespace

bool MakeXmlSafe(QByteArray& utf8) {
  const auto* begin = reinterpret_cast<const unsigned char*>(utf8.constData());
  const unsigned char* end = begin + utf8.size();
  const unsigned char* p = firstUnsafe(begin, end);
  if (p == end) {
    return true;
  }
  QByteArray out;
  out.reserve(utf8.size());
  out.append(reinterpret_cast<const char*>(begin), p - begin);
  int drop = 0;
  while (p < end) {
    const int n = xmlCharLength(p, end, &drop);
    if (n == 0) {
      p += drop;
      continue;
    }
    out.append(reinterpret_cast<const char*>(p), n);
    p += n;
  }
  utf8 = std::move(out);
  return false;
}

namespace {
// A value of the tree as XML can hold it, left alone when it is already.
template <class Item>
void makeValueSafe(Item item) {
  const char* v = item.value();
  const size_t n = std::strlen(v);
  const auto* begin = reinterpret_cast<const unsigned char*>(v);
  if (firstUnsafe(begin, begin + n) != begin + n) {
    QByteArray safe(v, static_cast<qsizetype>(n));
    MakeXmlSafe(safe);
    item.set_value(safe.constData());
  }
}

// One character of a name as XML 1.0 allows it (first: where a name begins).
bool nameChar(char32_t c, bool first) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':') return true;
  if (!first && ((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
                 (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040)) {
    return true;
  }
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || c == 0x200C || c == 0x200D ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) ||
         (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// True when name is a name XML 1.0 allows (a document read elsewhere may
// hold others: our reader, like pugixml, does not check them).
bool xmlName(const char* name) {
  const auto* p = reinterpret_cast<const unsigned char*>(name);
  const unsigned char* end = p + std::strlen(name);
  bool first = true;
  int drop = 0;
  while (p < end) {
    const int n = xmlCharLength(p, end, &drop);
    if (n == 0) return false;
    char32_t c = p[0];
    if (n == 2) c = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    if (n == 3) c = ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    if (n == 4) {
      c = ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    }
    if (!nameChar(c, first)) return false;
    first = false;
    p += n;
  }
  return !first;
}

// Every value in the tree under node made safe (the writer would turn a
// control character into a reference XML 1.0 does not allow); an attribute
// named again in its element dropped (the first of a name is the one read,
// XmlNode::GetAttribute), and so is an attribute or element whose name XML
// does not allow.
void makeTreeSafe(pugi::xml_node node) {
  for (pugi::xml_node c = node.first_child(), next; c; c = next) {
    next = c.next_sibling();
    if (c.type() == pugi::node_element && !xmlName(c.name())) {
      node.remove_child(c);  // with what it holds
      continue;
    }
    if (c.type() == pugi::node_element) {
      for (pugi::xml_attribute a = c.first_attribute(); a;) {
        const pugi::xml_attribute following = a.next_attribute();
        bool unwritable = !xmlName(a.name());
        for (pugi::xml_attribute b = c.first_attribute(); b != a && !unwritable;
             b = b.next_attribute()) {
          unwritable = std::strcmp(a.name(), b.name()) == 0;
        }
        if (unwritable) {
          c.remove_attribute(a);
        } else {
          makeValueSafe(a);
        }
        a = following;
      }
      makeTreeSafe(c);
    } else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      makeValueSafe(c);
    }
  }
}

// The document as XML 1.0 can hold it. Outside the root element XML allows
// only comments, processing instructions and white space, but pugixml keeps a
// CDATA section it finds there (a document read elsewhere, with text before or
// after its root): only the root element is written. The root is kept whatever
// its name, which must then be one XML allows.
void makeDocumentSafe(pugi::xml_document& doc) {
  for (pugi::xml_node c = doc.first_child(), next; c; c = next) {
    next = c.next_sibling();
    if (c.type() != pugi::node_element) {
      doc.remove_child(c);
    } else if (!xmlName(c.name())) {
      throw XmlException(QStringLiteral("The root element's name %1 is not one XML allows")
                             .arg(QString::fromUtf8(c.name())));
    }
  }
  makeTreeSafe(doc);
}
}  // namespace

QString XmlNode::Name() const { return mNode ? QString::fromUtf8(wrap(mNode).name()) : QString(); }

int XmlNode::AttributeCount() const {
  int n = 0;
  for (pugi::xml_attribute a = wrap(mNode).first_attribute(); a; a = a.next_attribute()) {
    ++n;
  }
  return n;
}

QString XmlNode::AttributeName(int index) const {
  int n = 0;
  for (pugi::xml_attribute a = wrap(mNode).first_attribute(); a; a = a.next_attribute(), ++n) {
    if (n == index) {
      return QString::fromUtf8(a.name());
    }
  }
  throw RuntimeException(QStringLiteral("Attribute index out of bounds"));
}

const char* XmlNode::rawAttribute(const char* name) const {
  const pugi::xml_attribute a = wrap(mNode).attribute(name);
  return a ? a.value() : nullptr;
}

namespace {
// strcmp(a, b) == 0 in line: attribute names are short and mostly match.
bool sameName(const char* a, const char* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}
}  // namespace

void XmlNode::rawAttributes(const char* const* names, int count, const char** values) const {
  std::fill(values, values + count, nullptr);
  int next = 0;  // where the name of the following attribute is expected
  for (pugi::xml_attribute a = wrap(mNode).first_attribute(); a; a = a.next_attribute()) {
    const char* name = a.name();
    for (int k = 0; k < count; ++k) {
      const int j = next + k < count ? next + k : next + k - count;
      // The first attribute of a name wins, as for rawAttribute.
      if (!values[j] && sameName(names[j], name)) {
        values[j] = a.value();
        next = j + 1 < count ? j + 1 : 0;
        break;
      }
    }
  }
}

bool XmlNode::HasAttribute(const QString& name) const {
  return rawAttribute(name.toUtf8().constData()) != nullptr;
}

QString XmlNode::GetAttribute(const QString& name) const {
  const char* v = rawAttribute(name.toUtf8().constData());
  return v ? QString::fromUtf8(v) : QString();
}

QString XmlNode::RequiredAttribute(const QString& name) const {
  const char* v = rawAttribute(name.toUtf8().constData());
  if (!v) {
    throw XmlException(QStringLiteral("Element %1 has no attribute %2").arg(Name(), name));
  }
  return QString::fromUtf8(v);
}

void XmlNode::SetAttribute(const char* name, const QString& value) {
  pugi::xml_node node = wrap(mNode);
  pugi::xml_attribute a = node.attribute(name);
  if (!a) {
    a = node.append_attribute(name);
  }
  a.set_value(xmlSafeUtf8(value).constData());
}

void XmlNode::AppendAttribute(const char* name, const QString& value) {
  wrap(mNode).append_attribute(name).set_value(xmlSafeUtf8(value).constData());
}

void XmlNode::SetAttribute(const QString& name, const QString& value) {
  SetAttribute(name.toUtf8().constData(), value);
}

int XmlNode::ChildCount() const {
  int n = 0;
  for (XmlNode c = FirstChild(); !c.isNull(); c = c.NextSibling()) {
    ++n;
  }
  return n;
}

XmlNode XmlNode::FirstChild() const {
  for (pugi::xml_node c = wrap(mNode).first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) {
      return XmlNode(c.internal_object());
    }
  }
  return XmlNode();
}

XmlNode XmlNode::NextSibling() const {
  for (pugi::xml_node c = wrap(mNode).next_sibling(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) {
      return XmlNode(c.internal_object());
    }
  }
  return XmlNode();
}

XmlNode XmlNode::AppendChild(const QString& name) {
  return XmlNode(wrap(mNode).append_child(name.toUtf8().constData()).internal_object());
}

XmlDocument::XmlDocument() : mDoc(std::make_unique<pugi::xml_document>()) {}
XmlDocument::~XmlDocument() = default;

void XmlDocument::load(QByteArray data, const QString& origin) {
  mStamp = FileStamp();
  mDoc->reset();  // nothing points into the old text any more
  mBuffer = std::move(data);
  const size_t size = static_cast<size_t>(mBuffer.size());
  // No parse_doctype: a document type declaration is skipped, never
  // interpreted, and pugixml has no external entities to resolve.
  const pugi::xml_parse_result r =
      size == 0 ? mDoc->load_buffer("", 0, pugi::parse_default, pugi::encoding_utf8)
                : mDoc->load_buffer_inplace(mBuffer.data(), size, pugi::parse_default,
                                            pugi::encoding_utf8);
  if (!r) {
    mDoc->reset();
    mBuffer.clear();
    throw XmlException(QStringLiteral("%1: %2 at offset %3")
                           .arg(origin, QString::fromUtf8(r.description()))
                           .arg(r.offset));
  }
  int roots = 0;
  for (pugi::xml_node c = mDoc->first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element || c.type() == pugi::node_pcdata) {
      ++roots;
    }
  }
  if (roots != 1 || DocumentElement().isNull()) {
    mDoc->reset();
    mBuffer.clear();
    throw XmlException(QStringLiteral("%1: not one root element").arg(origin));
  }
}

QByteArray XmlDocument::readFile(const QString& path, FileStamp* stamp) {
  mStamp = FileStamp();
  QFile f(path);
  // Only a regular file is read: opening a FIFO would wait for a writer
  // forever, a device would never end.
  if (!stampOf(path, stamp)) {
    mDoc->reset();
    mBuffer.clear();
    throw XmlException(QStringLiteral("%1: not a regular file").arg(path));
  }
  if (!f.open(QIODevice::ReadOnly)) {
    mDoc->reset();
    mBuffer.clear();
    throw XmlException(QStringLiteral("%1: %2").arg(path, f.errorString()));
  }
  QByteArray data = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    mDoc->reset();
    mBuffer.clear();
    throw XmlException(QStringLiteral("%1: %2").arg(path, f.errorString()));
  }
  return data;
}

void XmlDocument::settle(const FileStamp& stamp) {
  // Taken before the read, a write since then makes the file differ from it,
  // except a write of the same size within the file system's timestamp step
  // (up to 2 s): a file changed that recently is never taken as unchanged.
  timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const long long nowNs = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  if (stamp.modifiedNs < nowNs - kSettledNs) {
    mStamp = stamp;
  }
}

void XmlDocument::LoadFile(const QString& path) {
  FileStamp stamp;
  QByteArray data = readFile(path, &stamp);
  load(std::move(data), path);
  settle(stamp);
}

void XmlDocument::LoadFile(const QString& path, XmlReader::Handler& handler,
                           const XmlReader::Bounds& bounds) {
  mStamp = FileStamp();
  FileStamp stamp;
  if (!stampOf(path, &stamp)) {
    mDoc->reset();
    mBuffer.clear();
    throw XmlException(QStringLiteral("%1: not a regular file").arg(path));
  }
  // Read a window at a time: the text of a large playlist is never held whole.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    mDoc->reset();
    mBuffer.clear();
    throw XmlException(QStringLiteral("%1: %2").arg(path, f.errorString()));
  }
  stream(handler, [&](XmlReader::Handler& h) {
    XmlReader::ReadFile(f.handle(), static_cast<size_t>(stamp.size), path, h, XmlReader::kWindow,
                        bounds);
  });
  settle(stamp);
}

void XmlDocument::LoadXml(const QByteArray& utf8, XmlReader::Handler& handler) {
  QByteArray data = utf8;
  stream(handler, [&](XmlReader::Handler& h) {
    XmlReader::Read(data.data(), static_cast<size_t>(data.size()), QStringLiteral("XML text"), h);
  });
}

template <class ReadWith>
void XmlDocument::stream(XmlReader::Handler& handler, ReadWith&& read) {
  mStamp = FileStamp();
  mDoc->reset();
  mBuffer = QByteArray();
  // The root element is copied as it is read (as KeepRootOnly keeps it), before the
  // handler sees it; the text goes with the read.
  struct KeepRoot : XmlReader::Handler {
    KeepRoot(pugi::xml_document& into, XmlReader::Handler& then) : doc(into), next(then) {}
    void begin(size_t size) override { next.begin(size); }
    void end() override { next.end(); }
    void moving() override { next.moving(); }
    void startElement(const XmlReader::Element& e) override {
      if (e.depth == 1) {
        pugi::xml_node root = doc.append_child(e.name);
        for (int i = 0; i < e.count; ++i) {
          root.append_attribute(e.attributes[i].name).set_value(e.attributes[i].value);
        }
      }
      next.startElement(e);
    }
    pugi::xml_document& doc;
    XmlReader::Handler& next;
  } keep(*mDoc, handler);
  try {
    read(keep);
  } catch (...) {
    mDoc->reset();
    throw;
  }
}

bool XmlDocument::stampOf(const QString& path, FileStamp* stamp) {
  struct stat info = {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  stamp->device = static_cast<unsigned long long>(info.st_dev);
  stamp->inode = static_cast<unsigned long long>(info.st_ino);
  stamp->size = static_cast<long long>(info.st_size);
  stamp->modifiedNs =
      static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  stamp->changedNs =
      static_cast<long long>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
  return true;
}

bool XmlDocument::IsLoadedFromUnchanged(const QString& path) const {
  if (mStamp == FileStamp()) {
    return false;
  }
  FileStamp now;
  return stampOf(path, &now) && now == mStamp;
}

void XmlDocument::LoadXml(const QByteArray& utf8) { load(utf8, QStringLiteral("XML text")); }

void XmlDocument::LoadXml(const QString& text) { LoadXml(text.toUtf8()); }

XmlNode XmlDocument::DocumentElement() const {
  const pugi::xml_node root = mDoc->document_element();
  return root ? XmlNode(root.internal_object()) : XmlNode();
}

void XmlDocument::KeepRootOnly() {
  const pugi::xml_node root = mDoc->document_element();
  auto kept = std::make_unique<pugi::xml_document>();
  if (root) {
    // Copied, not pointing into the text: the text goes.
    pugi::xml_node copy = kept->append_child(root.name());
    for (const pugi::xml_attribute a : root.attributes()) {
      copy.append_attribute(a.name()).set_value(a.value());
    }
  }
  mDoc = std::move(kept);
  mBuffer = QByteArray();
}

XmlNode XmlDocument::CreateRoot(const QString& name) {
  if (!DocumentElement().isNull()) {
    throw RuntimeException(QStringLiteral("The document already has a root element"));
  }
  return XmlNode(mDoc->append_child(name.toUtf8().constData()).internal_object());
}

namespace {
struct ByteWriter : pugi::xml_writer {
  QByteArray out;
  void write(const void* data, size_t size) override {
    out.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
  }
};
}  // namespace

QByteArray XmlDocument::ToUtf8() const {
  ByteWriter w;
  w.out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  // Values taken over from a document read elsewhere were never checked.
  makeDocumentSafe(*mDoc);
  mDoc->save(w, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return w.out;
}

QString XmlDocument::ToString() const { return QString::fromUtf8(ToUtf8()); }

}  // namespace fw
