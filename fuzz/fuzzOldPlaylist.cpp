// Fuzz target of the version-1 playlist conversion's reading and writing: the
// file's bytes parsed into records, each record's track line written as the
// conversion writes it, and the whole document read by a strict XML parser
// (libxml2). Every number written must lie within its field's range.
#include "app/trackFields.h"
#include "transfer/oldPlaylist.h"

#include <QByteArray>
#include <QString>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char* what, const QByteArray& document) {
  std::fprintf(stderr, "%s:\n%s\n", what, document.constData());
  std::abort();
}

// A written number within its field's range ("%" dropped; bands one by one).
void requireInRange(const char* name, const QString& value, const QByteArray& document) {
  using trackFields::Field;
  struct Numeric {
    const char* name;
    Field field;
  };
  static const Numeric numeric[] = {{"volume", Field::volume},   {"tempo", Field::tempo},
                                    {"semi", Field::semi},       {"cent", Field::cent},
                                    {"balance", Field::balance}, {"bass", Field::bass},
                                    {"treble", Field::treble}};
  for (const Numeric& n : numeric) {
    if (qstrcmp(name, n.name) != 0) continue;
    const trackFields::Range range = trackFields::rangeOf(n.field);
    QString text = value;
    text.remove(QLatin1Char('%'));
    for (const QString& part : text.split(QLatin1Char(','))) {
      bool ok = false;
      const double v = part.toDouble(&ok);
      if (!ok || !(v >= range.low && v <= range.high)) fail("a number out of its range", document);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const oldPlaylist::Parsed parsed = oldPlaylist::parse(input);
  QString text = oldPlaylist::documentStart(QStringLiteral("playlist"));
  int n = 0;
  for (const oldPlaylist::Record& r : parsed.records) {
    const QString line =
        oldPlaylist::trackLine(QString::number(++n), oldPlaylist::typeOf(r.name), r);
    if (!line.isEmpty()) text += line + QLatin1Char('\n');
  }
  text += QStringLiteral("</playlist>");
  const QByteArray document = text.toUtf8();
  xmlDocPtr doc =
      xmlReadMemory(document.constData(), static_cast<int>(document.size()), "index.xml", "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (!doc) fail("a document a strict parser refuses", document);
  for (xmlNodePtr t = xmlDocGetRootElement(doc)->children; t; t = t->next) {
    if (t->type != XML_ELEMENT_NODE) continue;
    for (xmlAttrPtr a = t->properties; a; a = a->next) {
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
      requireInRange(reinterpret_cast<const char*>(a->name),
                     QString::fromUtf8(reinterpret_cast<const char*>(v)), document);
      xmlFree(v);
    }
  }
  xmlFreeDoc(doc);
  return 0;
}
