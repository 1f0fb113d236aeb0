// Fuzz target of the playlist document reader: index.xml as it comes from a
// package made elsewhere, parsed and read into a playlist dictionary with
// every track's record handed out as the track list takes it.
#include "library/playlistDocument.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/XmlDocument.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    fw::XmlDocument doc;
    doc.LoadXml(input);
    qsizetype seen = 0;
    const auto dic = playlistDocument::read(
        doc, QStringLiteral("/fuzz/list.cvpp/index.xml"), nullptr,
        [&seen](const trackFields::Track& track) { seen += track.text[0].size(); });
    // Every key the reader made can be looked up again.
    for (const QString& key : dic->Keys()) {
      dic->Value(key);
    }
  } catch (const fw::RuntimeException&) {
    // A damaged document is refused: that is the expected outcome.
  }
  return 0;
}
