#include "audio/metareader/metareader.h"

#include "platform/framework/FolderItem.h"
#include "platform/framework/NilObjectException.h"
#include "platform/media/metadata/AVAssetMBS.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <initializer_list>

namespace metareader {

namespace {

// No single read of a tag body or a meta atom takes more than this, whatever
// size the file claims. Tags with large cover pictures stay well below it, and
// the text frames and items come before the pictures in every common writer.
constexpr qint64 kMaxBlockBytes = 64 * 1024 * 1024;

// The MPEG-4 walk reads no atom header beyond this offset.
constexpr qint64 kAtomWalkLimit = 1048576;

const QString kMarkerAV = QStringLiteral("AV Foundation Meta Reader");
const QString kMarkerID3V1 = QStringLiteral("ID3V1");
const QString kMarkerAtom = QStringLiteral("Atom");

// Mac Roman 0x80 ... 0xFF; 0x00 ... 0x7F are ASCII.
constexpr char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,  // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,  // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,  // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,  // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,  // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,  // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,  // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,  // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,  // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,  // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,  // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,  // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,  // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,  // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,  // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,  // F8
};

quint32 byteAt(const QByteArray& bytes, qsizetype index) {
  return static_cast<quint8>(bytes.at(index));
}

// Big-endian integers of `count` bytes at `offset`; the caller has checked
// that the bytes are there.
quint32 bigEndian(const QByteArray& bytes, qsizetype offset, int count) {
  quint32 value = 0;
  for (int i = 0; i < count; ++i) {
    value = (value << 8) | byteAt(bytes, offset + i);
  }
  return value;
}

// Four bytes of seven bits each, most significant first.
quint32 synchsafe(const QByteArray& bytes, qsizetype offset) {
  quint32 value = 0;
  for (int i = 0; i < 4; ++i) {
    value = (value << 7) | (byteAt(bytes, offset + i) & 0x7F);
  }
  return value;
}

// Reads up to `length` bytes from `offset`, never more than the device holds
// from there and never more than kMaxBlockBytes. Short at the end of the file.
QByteArray readAt(QIODevice& stream, qint64 offset, qint64 length) {
  if (offset < 0 || length <= 0 || !stream.seek(offset)) {
    return {};
  }
  const qint64 available = stream.size() - offset;
  length = std::min({length, available, kMaxBlockBytes});
  if (length <= 0) {
    return {};
  }
  return stream.read(length);
}

// `bytes[from, from + length)`, cut where `bytes` ends.
QByteArray slice(const QByteArray& bytes, qsizetype from, qint64 length) {
  if (from < 0 || from >= bytes.size() || length <= 0) {
    return {};
  }
  return bytes.mid(from, static_cast<qsizetype>(std::min<qint64>(length, bytes.size() - from)));
}

// Undoes ID3 unsynchronisation: every FF 00 pair was written for a single FF.
QByteArray resynchronise(const QByteArray& bytes) {
  QByteArray out;
  out.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    out.append(bytes.at(i));
    if (static_cast<quint8>(bytes.at(i)) == 0xFF && i + 1 < bytes.size() && bytes.at(i + 1) == 0) {
      ++i;
    }
  }
  return out;
}

QString field(const QByteArray& utf8) { return QString::fromUtf8(utf8).trimmed(); }

bool hasAnyField(const TagRecord& record) {
  return !record[kTitle].isEmpty() || !record[kArtist].isEmpty() || !record[kAlbum].isEmpty();
}

// Opens a regular file only: opening a FIFO would block until another process
// writes to it, and a device node never ends.
bool openForReading(const fw::FolderItem& file, QFile& stream) {
  if (!QFileInfo(file.NativePath()).isFile()) {
    return false;
  }
  stream.setFileName(file.NativePath());
  return stream.open(QIODevice::ReadOnly);
}

// Byte-order marks read either way round: U+FEFF, and U+FFFE, which is no
// character and only ever a mark read in the wrong byte order.
QString withoutByteOrderMarks(QString text) {
  text.remove(QChar(0xFEFF));
  text.remove(QChar(0xFFFE));
  return text;
}

QString decodeUtf16(const QByteArray& bytes, bool bigEndianOrder) {
  QStringDecoder decoder(bigEndianOrder ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
  return decoder.decode(bytes);
}

QByteArray utf16ToUtf8(const QByteArray& bytes, bool bigEndianOrder) {
  return withoutByteOrderMarks(decodeUtf16(bytes, bigEndianOrder)).toUtf8();
}

// UTF-16 without a byte-order mark: text in the ASCII range has its zero
// bytes first in big-endian order and second in little-endian order.
bool looksBigEndian(const QByteArray& bytes) {
  qsizetype zerosFirst = 0;
  qsizetype zerosSecond = 0;
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
    zerosFirst += bytes.at(i) == 0 ? 1 : 0;
    zerosSecond += bytes.at(i + 1) == 0 ? 1 : 0;
  }
  return zerosFirst > zerosSecond;
}

// UTF-16 that may hold several values, each ending in a zero code unit and
// each starting with its own byte-order mark. Every mark sets the byte order
// of the text after it and is dropped; a value without one keeps the order of
// the value before it, and text before any mark takes `firstOrder`. The zero
// code units stay between the values.
QByteArray utf16ValuesToUtf8(const QByteArray& bytes, bool firstOrder) {
  bool bigEndianOrder = firstOrder;
  QString text;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = start;
    while (end + 1 < bytes.size() && (bytes.at(end) != 0 || bytes.at(end + 1) != 0)) {
      end += 2;
    }
    const bool terminated = end + 1 < bytes.size();
    if (!terminated) {
      end = bytes.size();
    }
    qsizetype from = start;
    if (end - start >= 2 && byteAt(bytes, start) == 0xFF && byteAt(bytes, start + 1) == 0xFE) {
      bigEndianOrder = false;
      from += 2;
    } else if (end - start >= 2 && byteAt(bytes, start) == 0xFE &&
               byteAt(bytes, start + 1) == 0xFF) {
      bigEndianOrder = true;
      from += 2;
    }
    text += decodeUtf16(bytes.mid(from, end - from), bigEndianOrder);
    if (terminated) {
      text += QChar(0);
      end += 2;
    }
    start = end;
  }
  return withoutByteOrderMarks(text).toUtf8();
}

// ---- ID3v2 ----------------------------------------------------------------
//
// Header (10 bytes): "ID3", major version, revision, flags, tag size as a
// synchsafe integer (the body after the header; a v2.4 footer is not counted).
// Header flags: 0x80 unsynchronisation, 0x40 extended header (v2.3, v2.4),
// 0x10 footer present (v2.4).
// Frames, v2.3 and v2.4: 4-byte identifier, 4-byte size (plain in v2.3,
// synchsafe in v2.4), 2 flag bytes, data. In v2.4 the second flag byte has
// 0x02 (this frame is unsynchronised) and 0x01 (a 4-byte data length
// indicator precedes the data).
// Frames, v2.2: 3-byte identifier, 3-byte size, data.
// Text frame data: an encoding byte, then the text.
//
// Frames are found by searching the body for their identifiers rather than by
// walking the frame list, so that a damaged frame earlier in the tag does not
// hide the ones after it.

struct Id3Body {
  QByteArray bytes;
  qsizetype framesStart = 0;  // after the extended header, when there is one
  int major = 0;
  bool tagUnsynchronised = false;
};

// Length of the extended header at the start of the body, or 0 when its size
// field is not believable (then the whole body is searched).
qsizetype extendedHeaderLength(const QByteArray& body, int major) {
  if (body.size() < 4) {
    return 0;
  }
  // v2.3 counts the bytes after its own size field, v2.4 the whole header.
  const qint64 length = major >= 4 ? qint64(synchsafe(body, 0)) : qint64(bigEndian(body, 0, 4)) + 4;
  return length <= body.size() ? static_cast<qsizetype>(length) : 0;
}

// Frame size of v2.4. Synchsafe by the standard; some writers put a plain
// 32-bit size there, which shows as a byte with its top bit set.
quint32 id3v24FrameSize(const QByteArray& bytes, qsizetype offset) {
  for (int i = 0; i < 4; ++i) {
    if (byteAt(bytes, offset + i) & 0x80) {
      return bigEndian(bytes, offset, 4);
    }
  }
  return synchsafe(bytes, offset);
}

// The converted text of the first frame `id` in the body, empty without one.
QByteArray id3TextFrame(const Id3Body& body, const char* id) {
  const bool threeByteIds = body.major <= 2;
  const int idLength = threeByteIds ? 3 : 4;
  const int headerLength = threeByteIds ? 6 : 10;
  const qsizetype at = body.bytes.indexOf(QByteArrayView(id, idLength), body.framesStart);
  if (at < 0 || at + headerLength > body.bytes.size()) {
    return {};
  }

  QByteArray data;
  if (threeByteIds) {
    data = slice(body.bytes, at + headerLength, bigEndian(body.bytes, at + 3, 3));
  } else if (body.major == 3) {
    data = slice(body.bytes, at + headerLength, bigEndian(body.bytes, at + 4, 4));
  } else {
    data = slice(body.bytes, at + headerLength, id3v24FrameSize(body.bytes, at + 4));
    const quint32 formatFlags = byteAt(body.bytes, at + 9);
    if ((formatFlags & 0x02) || body.tagUnsynchronised) {
      data = resynchronise(data);
    }
    if (formatFlags & 0x01) {
      data = data.size() > 4 ? data.mid(4) : QByteArray();
    }
  }
  if (data.isEmpty()) {
    return {};
  }
  // v2.2 frames usually end in a terminator; its zero bytes, like those
  // between several values, go with the control bytes later.
  return convertTextEncoding(data.mid(1), byteAt(data, 0));
}

}  // namespace

// ---- text routines --------------------------------------------------------

QByteArray convertTextEncoding(const QByteArray& text, int code) {
  switch (code) {
    case 0:
      return QString::fromLatin1(text).toUtf8();
    case 1:
      // The guess only counts for text before the first byte-order mark.
      return utf16ValuesToUtf8(text, looksBigEndian(text));
    case 2:
      return utf16ToUtf8(text, true);
    case 3:
      return text;
    case 4: {
      QString decoded;
      decoded.reserve(text.size());
      for (const char byte : text) {
        const quint8 value = static_cast<quint8>(byte);
        decoded.append(
            QChar(value < 0x80 ? static_cast<char16_t>(value) : kMacRomanHigh[value - 0x80]));
      }
      return decoded.toUtf8();
    }
    default:
      return text;
  }
}

QByteArray removeUnprintable(const QByteArray& text) {
  QByteArray out;
  out.reserve(text.size());
  for (const char byte : text) {
    if (static_cast<quint8>(byte) >= 32) {
      out.append(byte);
    }
  }
  return out;
}

// ---- the readers ----------------------------------------------------------

namespace {

// The chain after the media layer's reader.
TagRecord readRest(const fw::FolderItem& file, TagRecord record) {
  if (!hasAnyField(record)) {
    record = checkID3V2(file);
  }
  if (!hasAnyField(record)) {
    record = checkID3V1(file);
  }
  if (!hasAnyField(record)) {
    record = checkAtom(file);
  }
  if (record[kTitle].isEmpty()) {
    // The root folder alone has no name; its path stands in for it.
    record[kTitle] = file.DisplayName().isEmpty() ? file.NativePath() : file.DisplayName();
  }
  return record;
}

// Without a usable file there is no display name to fall back on: that is
// the caller's failure, not a file without tags.
void requireFile(const fw::FolderItem& file) {
  if (!file.IsValid()) {
    throw fw::NilObjectException(QStringLiteral("No file to read the tags of."));
  }
}

}  // namespace

TagRecord readTag(const fw::FolderItem& file) {
  requireFile(file);
  return readRest(file, checkAVFoundation(file));
}

TagRecord readTag(const fw::FolderItem& file, const media::AVAssetMBS* asset) {
  requireFile(file);
  return readRest(file, checkAVFoundation(asset));
}

TagRecord checkAVFoundation(const fw::FolderItem& file) {
  try {
    return checkAVFoundation(media::AVAssetMBS::assetWithFile(file.NativePath()).get());
  } catch (...) {
    return TagRecord{};
  }
}

TagRecord checkAVFoundation(const media::AVAssetMBS* asset) {
  try {
    if (!asset) {
      return TagRecord{};
    }
    QString title;
    QString artist;
    QString album;
    for (const media::AVMetadataItemMBS& item : asset->commonMetadata()) {
      const QString key = item.commonKey().toLower();
      if (key == QLatin1String("artist")) {
        artist = item.stringValue();
      } else if (key == QLatin1String("title")) {
        title = item.stringValue();
      } else if (key == QLatin1String("albumname")) {
        album = item.stringValue();
      }
    }
    return TagRecord{title.trimmed(), artist.trimmed(), album.trimmed(), kMarkerAV};
  } catch (...) {
    return TagRecord{};
  }
}

TagRecord checkID3V2(const fw::FolderItem& file) {
  QFile stream;
  if (!openForReading(file, stream)) {
    return TagRecord{};
  }
  return checkID3V2(stream);
}

TagRecord checkID3V1(const fw::FolderItem& file) {
  QFile stream;
  if (!openForReading(file, stream)) {
    return TagRecord{};
  }
  return checkID3V1(stream);
}

TagRecord checkAtom(const fw::FolderItem& file) {
  QFile stream;
  if (!openForReading(file, stream)) {
    return TagRecord{};
  }
  return checkAtom(stream);
}

TagRecord checkID3V2(QIODevice& stream) {
  try {
    int major = 0;
    int revision = 0;
    QByteArray title;
    QByteArray artist;
    QByteArray album;

    const QByteArray header = readAt(stream, 0, 10);
    if (header.size() == 10 && header.startsWith("ID3")) {
      major = static_cast<int>(byteAt(header, 3));
      revision = static_cast<int>(byteAt(header, 4));
      const quint32 flags = byteAt(header, 5);

      Id3Body body;
      body.major = major;
      body.bytes = readAt(stream, 10, synchsafe(header, 6));
      // Up to v2.3 unsynchronisation covers the whole body and frame sizes
      // count the restored bytes; in v2.4 it is undone frame by frame.
      if ((flags & 0x80) && major <= 3) {
        body.bytes = resynchronise(body.bytes);
      }
      body.tagUnsynchronised = (flags & 0x80) && major >= 4;
      if ((flags & 0x40) && major >= 3) {
        body.framesStart = extendedHeaderLength(body.bytes, major);
      }

      const bool v22 = major <= 2;
      title = id3TextFrame(body, v22 ? "TT2" : "TIT2");
      artist = id3TextFrame(body, v22 ? "TP1" : "TPE1");
      album = id3TextFrame(body, v22 ? "TAL" : "TALB");
    }

    return TagRecord{field(removeUnprintable(title)), field(removeUnprintable(artist)),
                     field(removeUnprintable(album)),
                     QStringLiteral("ID3V2.%1.%2").arg(major).arg(revision)};
  } catch (...) {
    return TagRecord{};
  }
}

// ID3v1 block, the last 128 bytes: "TAG", title (30), artist (30), album (30),
// then year, comment and genre. ISO 8859-1, padded with zero bytes or spaces.
TagRecord checkID3V1(QIODevice& stream) {
  try {
    const qint64 length = stream.size();
    const QByteArray block = length >= 128 ? readAt(stream, length - 128, 128) : QByteArray();
    if (block.size() != 128 || !block.startsWith("TAG")) {
      return TagRecord{};
    }
    const auto text = [&block](qsizetype from) {
      // Trimmed again after the zero bytes are gone: a field of spaces
      // followed by zero padding is as empty as one of zeros.
      return field(removeUnprintable(convertTextEncoding(block.mid(from, 30).trimmed(), 0)));
    };
    return TagRecord{text(3), text(33), text(63), kMarkerID3V1};
  } catch (...) {
    return TagRecord{};
  }
}

// ---- MPEG-4 ---------------------------------------------------------------
//
// Atom header: 32-bit big-endian size (header included), 4-byte type. The walk
// goes ftyp -> moov -> udta -> meta, following sizes; it reads the meta atom
// whole and finds the items by name inside it:
//   item: size (4), name (4: A9 "nam" / A9 "ART" / A9 "art" / A9 "alb"),
//         data atom size (4), "data" (4), type and flags (4), locale (4), text
// The value is taken from offset 20, locale field included; its zero bytes go
// with the control bytes.

namespace {

struct AtomHeader {
  qint64 offset = 0;
  quint32 size = 0;
  QByteArray type;
};

// A short read (end of file) gives size 0 and no type.
AtomHeader readAtomHeader(QIODevice& stream, qint64 offset) {
  AtomHeader header;
  header.offset = offset;
  const QByteArray bytes = readAt(stream, offset, 8);
  if (bytes.size() == 8) {
    header.size = bigEndian(bytes, 0, 4);
    header.type = bytes.mid(4, 4);
  }
  return header;
}

QByteArray itemValue(const QByteArray& meta, const char* name) {
  const qsizetype at = meta.indexOf(QByteArrayView(name, 4));
  if (at < 4) {
    return {};
  }
  const QByteArray item = slice(meta, at - 4, bigEndian(meta, at - 4, 4));
  return item.size() > 20 ? item.mid(20) : QByteArray();
}

}  // namespace

TagRecord checkAtom(QIODevice& stream) {
  try {
    QByteArray title;
    QByteArray artist;
    QByteArray album;

    AtomHeader current = readAtomHeader(stream, 0);
    if (current.type == "ftyp") {
      qint64 next = current.offset + current.size;
      for (const char* wanted : {"moov", "udta", "meta"}) {
        while (current.type != wanted) {
          // An atom smaller than its own header (the 64-bit size form among
          // them) cannot be followed; stepping a few bytes at a time would
          // only read garbage until the walk limit.
          const bool unfollowable = current.size > 0 && current.size < 8;
          if (current.type == "mdat" || next > kAtomWalkLimit || next == current.offset ||
              unfollowable) {
            return TagRecord{};
          }
          current = readAtomHeader(stream, next);
          next += current.size;
        }
        next = current.offset + 8;
      }

      const QByteArray meta = readAt(stream, current.offset, current.size);
      title = itemValue(meta, "\xA9nam");
      album = itemValue(meta,
                        "\xA9"
                        "alb");
      artist = itemValue(meta,
                         "\xA9"
                         "ART");
      if (artist.isEmpty()) {
        artist = itemValue(meta,
                           "\xA9"
                           "art");
      }
    }

    const auto text = [](const QByteArray& value) {
      return field(removeUnprintable(convertTextEncoding(value, 3)));
    };
    return TagRecord{text(title), text(artist), text(album), kMarkerAtom};
  } catch (...) {
    return TagRecord{};
  }
}

}  // namespace metareader
