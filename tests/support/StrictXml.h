#pragma once

// A strict XML 1.0 parser's view of a document we wrote (libxml2, no
// recovery, no network, no entities): an empty text when it reads the
// document as well-formed, else its first complaint. Link LibXml2::LibXml2.
#include <QByteArray>
#include <QString>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace strictXml {

inline QString complaint(const QByteArray& document) {
  xmlResetLastError();
  xmlDocPtr doc = xmlReadMemory(document.constData(), static_cast<int>(document.size()),
                                "document.xml", "UTF-8", XML_PARSE_NONET | XML_PARSE_NOWARNING);
  QString out;
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    out = e && e->message ? QString::fromUtf8(e->message).trimmed()
                          : QStringLiteral("not well-formed");
    if (e) out += QStringLiteral(" (line %1)").arg(e->line);
  }
  xmlFreeDoc(doc);
  return out;
}

}  // namespace strictXml
