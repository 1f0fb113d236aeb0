/*
 * Checks the tag readers of metareader against files built byte by byte and against files written
 * by ffmpeg. The builders nest: text goes into a frame, item or ID3v1 field, those go into a tag
 * or atom tree, and the result becomes the file of a Case. runCases feeds each case to both
 * overloads of a reader, by file and by stream, and compares the four texts of the TagRecord
 * through show. The MetareaderChain tests then run readTag, which tries the readers in turn and
 * falls back to the file's name as title.
 */
#include "audio/metareader/metareader.h"

#include "platform/framework/FolderItem.h"
#include "platform/framework/NilObjectException.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include "Fixtures.h"

#include <sys/stat.h>

#include <initializer_list>
#include <set>
#include <vector>

using metareader::TagRecord;

namespace {

// ---- byte builders ----------------------------------------------------------

QByteArray bytes(std::initializer_list<int> values) {
  QByteArray out;
  for (const int value : values) {
    // The values arrive as int so that callers can write 0xE9 or 0xFF in braces; a list of signed
    // char would reject them as narrowing.
    out.append(static_cast<char>(value));
  }
  return out;
}

QByteArray be32(quint32 value) {
  // The mask comes after the conversion to int, so a value with its top bit set, such as
  // 0xFFFFFFF0, still gives FF FF FF F0.
  return bytes({int(value >> 24) & 0xFF, int(value >> 16) & 0xFF, int(value >> 8) & 0xFF,
                int(value) & 0xFF});
}

QByteArray be24(quint32 value) {
  // Three bytes hold sizes up to 0xFFFFFF; higher bits are dropped without notice.
  return bytes({int(value >> 16) & 0xFF, int(value >> 8) & 0xFF, int(value) & 0xFF});
}

QByteArray synchsafe(quint32 value) {
  // Seven bits go into each byte and the top bit stays clear: 257 becomes 00 00 02 01, while be32
  // gives 00 00 01 01. Below 128 the two forms are identical, so a test that must tell them apart
  // needs a larger size. Bits from 2^28 upwards are lost.
  return bytes({int(value >> 21) & 0x7F, int(value >> 14) & 0x7F, int(value >> 7) & 0x7F,
                int(value) & 0x7F});
}

QByteArray id3Header(int major, int flags, quint32 bodySize) {
  // The size counts what follows these ten bytes, not the header itself. It is a parameter of its
  // own so that a case can declare a size that disagrees with the real body.
  return "ID3" + bytes({major, 0, flags}) + synchsafe(bodySize);
}

QByteArray id3Tag(int major, const QByteArray& body, int flags = 0) {
  // Takes the size from the body, so header and content agree. Cases that need a wrong size call
  // id3Header directly.
  return id3Header(major, flags, quint32(body.size())) + body;
}

QByteArray frame23(const char* id, const QByteArray& data) {
  // The size is a plain 32-bit number that covers the data, including its leading encoding byte,
  // but not the ten header bytes. The id must have four letters for the layout to hold.
  return QByteArray(id) + be32(quint32(data.size())) + bytes({0, 0}) + data;
}

QByteArray frame24(const char* id, const QByteArray& data, int formatFlags = 0) {
  // Differs from frame23 in the synchsafe size and in the second flag byte, where the
  // unsynchronisation and data length bits sit.
  return QByteArray(id) + synchsafe(quint32(data.size())) + bytes({0, formatFlags}) + data;
}

QByteArray frame22(const char* id, const QByteArray& data) {
  // Version 2.2 has three-letter ids, a three-byte size and no flags, so the header is six bytes
  // long.
  return QByteArray(id) + be24(quint32(data.size())) + data;
}

// The leading 0 is the encoding code for Latin-1. The text ends at its first zero byte, so a
// terminator has to be appended by the caller.
QByteArray latin1(const char* text) { return bytes({0}) + QByteArray(text); }

QByteArray atom(const char* type, const QByteArray& payload) {
  // Unlike an ID3 frame size, an atom's size includes its own eight header bytes. Exactly four
  // characters of the type are read, so it must not be shorter.
  return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

// An ilst item: name, then a data atom of type indicator, locale and value.
QByteArray item(const char* name, const QByteArray& value, quint32 type = 1) {
  // For "Song" the data atom is 8 + 4 + 4 + 4 = 20 bytes and the item around it 28.
  return atom(name, atom("data", be32(type) + be32(0) + value));
}

QByteArray moovWith(const QByteArray& items) {
  // The be32(0) is the version and flags word that meta carries before its children; a reader that
  // expects a child atom right after the header would lose its place. The hdlr atom makes the
  // reader step over a sibling before it reaches ilst.
  const QByteArray meta =
      atom("meta", be32(0) + atom("hdlr", QByteArray(25, '\0')) + atom("ilst", items));
  // mvhd and trak come before udta, so the walk has to skip by size inside moov as well.
  return atom("moov", atom("mvhd", QByteArray(100, '\0')) + atom("trak", QByteArray(40, '\0')) +
                          atom("udta", meta));
}

const QByteArray kFtyp = atom("ftyp", "M4A " + be32(0) + "M4A isom");
const QByteArray kMdat = atom("mdat", QByteArray(64, '\x55'));
// The literals for ART and alb are split after the escape because A and a are hexadecimal digits
// and would be read as part of it. The n of nam is not one, so that name can stay whole.
const QByteArray kItems = item("\xA9nam", "Song") +
                          item(
                              "\xA9"
                              "ART",
                              "Artist") +
                          item(
                              "\xA9"
                              "alb",
                              "Album");

QByteArray id3v1Block(const QByteArray& title, const QByteArray& artist, const QByteArray& album) {
  const auto field = [](QByteArray text) {
    // Pads a short text with zero bytes and cuts a long one at 30, so the block is always 3 + 3 *
    // 30 + 35 = 128 bytes.
    text.resize(30, '\0');
    return text;
  };
  return "TAG" + field(title) + field(artist) + field(album) + QByteArray(35, '\0');
}

TagRecord record(const QString& title, const QString& artist, const QString& album,
                 const QString& source) {
  return TagRecord{title, artist, album, source};
}

std::string show(const TagRecord& r) {
  // Comparing one string covers all four fields and makes a failure readable, such as
  // [Song|Artist||ID3V1]. A null and an empty QString look the same here, so the tests do not tell
  // them apart.
  return ("[" + r[0] + "|" + r[1] + "|" + r[2] + "|" + r[3] + "]").toStdString();
}

// One expectation serves both the file and the stream reader, so it must not depend on the file's
// name.
struct Case {
  const char* name;
  QByteArray file;
  TagRecord expected;
};

TagRecord overBuffer(TagRecord (*reader)(QIODevice&), const QByteArray& data) {
  // QBuffer needs a non-const array and keeps a pointer to it. The copy is declared first so that
  // it outlives the buffer.
  QByteArray copy = data;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return reader(buffer);
}

// Every case runs twice: from a file on disk and from a memory buffer.
void runCases(TagRecord (*fileReader)(const fw::FolderItem&), TagRecord (*streamReader)(QIODevice&),
              const std::vector<Case>& cases) {
  QTemporaryDir dir;
  // A fatal failure leaves runCases but not the calling test, so callers should not rely on it
  // having run to the end.
  ASSERT_TRUE(dir.isValid());
  for (const Case& c : cases) {
    // The checks sit on the same two lines for every case, so without this name a failure would
    // not say which case broke.
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath("fixture.bin");
    fixtures::writeFile(path, c.file);
    // Every case reuses the path fixture.bin, so the file has to be read before the next turn of
    // the loop writes it again.
    EXPECT_EQ(show(fileReader(fw::FolderItem(path))), show(c.expected));
    EXPECT_EQ(show(overBuffer(streamReader, c.file)), show(c.expected));
  }
}

// ---- text routines ----------------------------------------------------------

TEST(MetareaderText, RemoveUnprintableWorksOnBytes) {
  // The tab and the zero byte go. The next check sets the limits: 0x1F goes, 0x20 and 0x7F stay,
  // and bytes from 0x80 up stay because they may belong to a UTF-8 sequence such as C3 A9.
  EXPECT_EQ(metareader::removeUnprintable(bytes({0x41, 0x09, 0x42, 0x00})), QByteArray("AB"));
  EXPECT_EQ(metareader::removeUnprintable(bytes({0xC3, 0xA9, 0x7F, 0x1F, 0x20})),
            bytes({0xC3, 0xA9, 0x7F, 0x20}));
}

TEST(MetareaderText, ConvertTextEncodingByCode) {
  // The codes are 0 for Latin-1, 1 for UTF-16 with an optional mark, 2 for UTF-16 big-endian, 3
  // for UTF-8 and 4 for Mac Roman. With code 1 and no mark the byte order has to be found from the
  // text: 'S' 0 is little-endian, 0 'S' big-endian.
  const struct {
    QByteArray raw;
    int code;
    QString expected;
  } cases[] = {
      {bytes({0xE9}), 0, QString::fromUtf8("é")},
      {bytes({0xFF, 0xFE, 'S', 0, 'o', 0}), 1, "So"},
      {bytes({0xFE, 0xFF, 0, 'S', 0, 'o'}), 1, "So"},
      {bytes({'S', 0, 'o', 0, 0xE9, 0}), 1, QString::fromUtf8("Soé")},  // no mark, little-endian
      {bytes({0, 'S', 0, 'o', 0, 0xE9}), 1, QString::fromUtf8("Soé")},  // no mark, big-endian
      {bytes({0x00, 0xE9, 0x20, 0xAC}), 2, QString::fromUtf8("é€")},
      // Several values, each with its own mark: every mark goes, each sets
      // the byte order of its value, and a value without one keeps the order.
      {bytes({0xFF, 0xFE, 'A', 0, 0, 0, 0xFF, 0xFE, 'B', 0, 0, 0}), 1,
       QString("A") + QChar(0) + "B" + QChar(0)},
      {bytes({0xFF, 0xFE, 'A', 0, 0, 0, 0xFE, 0xFF, 0, 'B', 0, 0, 0, 'C'}), 1,
       QString("A") + QChar(0) + "B" + QChar(0) + "C"},
      {bytes({0xFE, 0xFF, 0, 'A', 0, 0, 0, 0xE9}), 1,
       QString("A") + QChar(0) + QString::fromUtf8("é")},
      {bytes({0xFF, 0xFE, 'A', 0, 0xFF, 0xFE, 'B', 0, 0xFE, 0xFF}), 1,
       "AB"},  // marks inside a value
      {bytes({0, 'A', 0xFE, 0xFF, 0, 'B'}), 2, "AB"},
      {QByteArray("Caf\xC3\xA9"), 3, QString::fromUtf8("Café")},
      {bytes({'C', 'a', 'f', 0x8E, 0xDB, 0xC9, 0xCA}), 4, QString::fromUtf8("Café€…\u00A0")},
  };
  for (const auto& c : cases) {
    // The converter returns UTF-8 bytes whatever the input encoding was, hence the decoding before
    // the comparison.
    EXPECT_EQ(QString::fromUtf8(metareader::convertTextEncoding(c.raw, c.code)), c.expected)
        << "code " << c.code;
  }
  // Unknown codes hand the bytes back unchanged. The result is compared as bytes because E9 00 FF
  // is not valid UTF-8 and decoding it would hide differences.
  const QByteArray raw = bytes({0xE9, 0x00, 0xFF});
  EXPECT_EQ(metareader::convertTextEncoding(raw, 7), raw);
  EXPECT_EQ(metareader::convertTextEncoding(raw, 255), raw);
}

// A slip in the table shows as a duplicate or as a character below 0xA0.
TEST(MetareaderText, MacRomanUpperHalfIsOneToOne) {
  std::set<QString> seen;
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const QString decoded = QString::fromUtf8(metareader::convertTextEncoding(bytes({byte}), 4));
    // This has to be fatal: on an empty result the at(0) below would read out of range.
    ASSERT_EQ(decoded.size(), 1) << byte;
    EXPECT_GE(decoded.at(0).unicode(), 0xA0) << byte;
    seen.insert(decoded);
  }
  // 0x80 to 0xFF are 128 values, so a smaller set means that two bytes decode to the same
  // character.
  EXPECT_EQ(seen.size(), 128u);
  // 0xF0 maps to a private-use code point, which the loop accepts like any other character, so its
  // exact value is pinned here.
  EXPECT_EQ(metareader::convertTextEncoding(bytes({0xF0}), 4), QString(QChar(0xF8FF)).toUtf8());
}

// ---- ID3v2 ------------------------------------------------------------------

TEST(MetareaderID3V2, VersionsEncodingsAndLayouts) {
  // The marker repeats the major version from the tag header. A readable file without a complete
  // header still gets a marker, ID3V2.0.0, whereas a file that cannot be read gets an empty one.
  const QString v23 = "ID3V2.3.0";
  const QString v24 = "ID3V2.4.0";
  // With the encoding byte the frame holds 128 bytes, the first size at which the two notations
  // differ: synchsafe 00 00 01 00, plain 00 00 00 80. The plain form is recognisable because no
  // synchsafe byte has its top bit set.
  const QByteArray longTitle = QByteArray(127, 'x');
  // The zero after FF is inserted by unsynchronisation, so five stored bytes stand for four. The
  // 2.3 case keeps a frame header that says 4, since there the whole tag is encoded after the
  // sizes are set; the 2.4 cases count the stored bytes, and synchsafe(4) in front gives the
  // decoded length.
  const QByteArray ffText = bytes({0, 'A', 0xFF, 0x00, 'B'});  // "AÿB" unsynchronised
  const QString aYB = QString::fromUtf8("AÿB");
  // Both extended headers contain a false TIT2 that is found if the skip is wrong. In 2.3 the size
  // leaves out its own four bytes, so 6 means 10 bytes to skip; in 2.4 it counts them, so 12 means
  // 12. In the footer case the body is 15 + 14 = 29 bytes and the TPE1 frame claims 50, so the
  // artist must end at the body and not run into 3DI. In the case with size 257, a plain reading
  // gives 513 and would reach the TPE1 frame in the audio.
  const std::vector<Case> cases = {
      {"2.3 UTF-16 with byte-order mark and terminator",
       id3Tag(3, frame23("TIT2", bytes({1, 0xFF, 0xFE, 'S', 0, 'o', 0, 'n', 0, 'g', 0, 0, 0}))),
       record("Song", "", "", v23)},
      {"2.4 UTF-16 frame holding two values, each with its own mark",
       id3Tag(4, frame24("TPE1", bytes({1, 0xFF, 0xFE, 'A', 0, 'n', 0, 0, 0, 0xFF, 0xFE, '&', 0,
                                        'B', 0, 0, 0}))),
       record("", "An&B", "", "ID3V2.4.0")},
      {"2.3 Latin-1 and UTF-16 big-endian, padding after the frames",
       id3Tag(3, frame23("TPE1", bytes({0, 0x42, 0xE9, 0x62, 0xE9})) +
                     frame23("TALB", bytes({2, 0, 'A', 0, 'l', 0, 'b'})) + QByteArray(64, '\0')),
       record("", QString::fromUtf8("Bébé"), "Alb", v23)},
      {"2.3 UTF-8, Mac Roman and UTF-16 without byte-order mark",
       id3Tag(3, frame23("TIT2", QByteArray("\x03"
                                            "Caf\xC3\xA9")) +
                     frame23("TPE1", bytes({4, 'C', 'a', 'f', 0x8E})) +
                     frame23("TALB", bytes({1, 'H', 0, 'i', 0}))),
       record(QString::fromUtf8("Café"), QString::fromUtf8("Café"), "Hi", v23)},
      {"2.3 white space and control bytes go", id3Tag(3, frame23("TIT2", latin1(" \tSo\x01ng \n"))),
       record("Song", "", "", v23)},
      {"2.2 with terminator",
       id3Tag(2, frame22("TT2", latin1("Song") + bytes({0})) + frame22("TP1", latin1("Art")) +
                     frame22("TAL", latin1("Alb") + bytes({0}))),
       record("Song", "Art", "Alb", "ID3V2.2.0")},
      {"2.2 without terminator keeps its last letter", id3Tag(2, frame22("TT2", latin1("Song"))),
       record("Song", "", "", "ID3V2.2.0")},
      {"2.2 UTF-16 with two-byte terminator",
       id3Tag(2, frame22("TT2", bytes({1, 0xFF, 0xFE, 'S', 0, 'o', 0, 0, 0}))),
       record("So", "", "", "ID3V2.2.0")},
      {"frames of size 0 and 1 are empty",
       id3Tag(3,
              frame23("TIT2", {}) + frame23("TPE1", bytes({0})) + frame23("TALB", latin1("Alb"))),
       record("", "", "Alb", v23)},
      {"the tag size bounds the search",
       id3Header(3, 0, 257) + (frame23("TIT2", latin1("T")) + QByteArray(257, '\0')).left(257) +
           frame23("TPE1", latin1("In the audio")),
       record("T", "", "", v23)},
      {"a tag size beyond the end of the file reads what is there",
       id3Header(3, 0, 100000) + frame23("TIT2", latin1("Song")), record("Song", "", "", v23)},
      {"a frame size beyond the body reads what is there",
       id3Tag(3, QByteArray("TIT2") + be32(0xFFFFFFF0) + bytes({0, 0}) + latin1("Song")),
       record("Song", "", "", v23)},
      {"2.4 frame sizes are synchsafe",
       id3Tag(4, frame24("TIT2", "\x03" + longTitle) + frame24("TPE1", latin1("Artist"))),
       record(QString(longTitle), "Artist", "", v24)},
      {"2.4 frame size written plain by some writers",
       id3Tag(4, QByteArray("TIT2") + be32(128) + bytes({0, 0}) + "\x03" + longTitle +
                     frame24("TPE1", latin1("Artist"))),
       record(QString(longTitle), "Artist", "", v24)},
      {"2.3 unsynchronised tag",
       id3Tag(3, frame23("TIT2", bytes({0, 'A', 0xFF, 'B'})).left(10) + ffText, 0x80),
       record(aYB, "", "", v23)},
      {"2.4 unsynchronised frame with data length indicator",
       id3Tag(4, frame24("TIT2", synchsafe(4) + ffText, 0x03)), record(aYB, "", "", v24)},
      {"2.4 unsynchronised tag", id3Tag(4, frame24("TIT2", ffText), 0x80),
       record(aYB, "", "", v24)},
      {"2.3 extended header is skipped",
       id3Tag(3, be32(6) + bytes({0, 0}) + "TIT2" + frame23("TIT2", latin1("Song")), 0x40),
       record("Song", "", "", v23)},
      {"2.4 extended header is skipped",
       id3Tag(4,
              synchsafe(12) + bytes({1, 0x20, 5}) + "TIT2" + bytes({0}) +
                  frame24("TIT2", latin1("Song")),
              0x40),
       record("Song", "", "", v24)},
      {"2.4 footer stays outside the body",
       id3Tag(4,
              frame24("TIT2", latin1("Song")) + QByteArray("TPE1") + synchsafe(50) + bytes({0, 0}) +
                  latin1("Art"),
              0x10) +
           "3DI" + bytes({4, 0, 0x10}) + synchsafe(29),
       record("Song", "Art", "", v24)},
      {"empty file", {}, record("", "", "", "ID3V2.0.0")},
      {"ID3 shorter than a header", bytes({'I', 'D', '3', 3, 0}), record("", "", "", "ID3V2.0.0")},
      {"no ID3v2 header", bytes({0xFF, 0xFB, 0x90, 0x64}) + QByteArray(400, '\0'),
       record("", "", "", "ID3V2.0.0")},
      {"identifier without a full frame header at the end of the body",
       id3Tag(3, frame23("TPE1", latin1("Art")) + "TIT2" + bytes({0, 0})),
       record("", "Art", "", v23)},
  };
  // The same name is passed twice; the parameter types of runCases pick the FolderItem overload
  // first and the QIODevice overload second.
  runCases(&metareader::checkID3V2, &metareader::checkID3V2, cases);
}

// A FIFO would block the reader until someone writes to it.
TEST(MetareaderID3V2, UnreadableFileGivesNoMarker) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString fifo = dir.filePath("fifo.mp3");
  // mkfifo is a POSIX call and takes the path in the file system's own encoding.
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  for (const QString& path : {dir.filePath("missing.mp3"), dir.path(), fifo}) {
    SCOPED_TRACE(path.toStdString());
    const fw::FolderItem file(path);
    // All four fields must be empty, the marker included; that separates an unreadable file from a
    // readable one without a tag.
    EXPECT_EQ(show(metareader::checkID3V2(file)), show(TagRecord{}));
    EXPECT_EQ(show(metareader::checkID3V1(file)), show(TagRecord{}));
    EXPECT_EQ(show(metareader::checkAtom(file)), show(TagRecord{}));
  }
  // readTag still fills in the file name as title, but the marker stays empty.
  EXPECT_EQ(show(metareader::readTag(fw::FolderItem(fifo))),
            show(TagRecord{"fifo.mp3", "", "", ""}));
}

// ---- ID3v1 ------------------------------------------------------------------

TEST(MetareaderID3V1, Blocks) {
  // The audio moves the block away from the start of the file, so it can be found only by counting
  // back from the end.
  const QByteArray audio(300, '\x33');
  // A block with empty texts still earns the marker ID3V1, while a missing block gives an empty
  // record. With "x" appended the last 128 bytes start at "AG", one byte too late to match.
  const std::vector<Case> cases = {
      {"title, artist and album after audio",
       audio + id3v1Block("Song",
                          QByteArray("B\xE9"
                                     "b\xE9"),
                          "Album"),
       record("Song", QString::fromUtf8("Bébé"), "Album", "ID3V1")},
      {"spaces before the zero padding go too",
       id3v1Block("Song  ", QByteArray(29, ' '), QByteArray(30, ' ')),
       record("Song", "", "", "ID3V1")},
      {"block only, nothing else in the file", id3v1Block("", "", ""), record("", "", "", "ID3V1")},
      {"shorter than a block", id3v1Block("Song", "", "").left(127), TagRecord{}},
      {"last 128 bytes are no block", id3v1Block("Song", "", "") + "x", TagRecord{}},
      {"empty file", {}, TagRecord{}},
  };
  runCases(&metareader::checkID3V1, &metareader::checkID3V1, cases);
}

// ---- MPEG-4 atoms -----------------------------------------------------------

TEST(MetareaderAtom, Walks) {
  const QByteArray moov = moovWith(kItems);
  const TagRecord full = record("Song", "Artist", "Album", "Atom");
  // Two kinds of failure differ here: data that does not start with ftyp, or no data at all, gives
  // the marker Atom with empty texts, while a walk that starts at ftyp and finds no tags gives an
  // entirely empty record.
  const TagRecord none = record("", "", "", "Atom");
  QByteArray moovSizeZero = moov;
  // A size of 0 means that the atom runs to the end of the file, so this form is valid only as the
  // last atom.
  moovSizeZero.replace(0, 4, be32(0));
  const QByteArray bareMoov = atom("moov", atom("mvhd", QByteArray(100, '\0')));
  // In the last case 20 bytes are cut from the end. The album item is 8 + 16 + 5 = 29 bytes long,
  // so just its header and one more byte remain: title and artist survive and the album is empty.
  // The 64-bit atom is consistent in itself, 24 bytes long as declared, yet the walk is expected
  // to end there with an empty record.
  const std::vector<Case> cases = {
      {"ftyp, moov, mdat", kFtyp + moov + kMdat, full},
      {"free atom before moov", kFtyp + atom("free", QByteArray(16, '\0')) + moov + kMdat, full},
      {"moov running to the end of the file", kFtyp + moovSizeZero, full},
      {"mdat before moov stops the walk", kFtyp + kMdat + moov, TagRecord{}},
      {"moov without udta, then mdat", kFtyp + bareMoov + kMdat + moov, TagRecord{}},
      {"moov without udta, then the end of the file", kFtyp + bareMoov, TagRecord{}},
      {"ftyp only", kFtyp, TagRecord{}},
      {"ftyp beyond the walk limit", be32(1048584) + "ftypM4A " + moov + kMdat, TagRecord{}},
      {"atom smaller than its header", kFtyp + be32(4) + "free" + moov + kMdat, TagRecord{}},
      {"64-bit size form",
       kFtyp + be32(1) + "free" + be32(0) + be32(24) + QByteArray(8, '\0') + moov, TagRecord{}},
      {"not MPEG-4", id3Tag(3, frame23("TIT2", latin1("Song"))), none},
      {"empty file", {}, none},
      {"meta larger than the file", kFtyp + moov.left(moov.size() - 20),
       record("Song", "Artist", "", "Atom")},
  };
  runCases(&metareader::checkAtom, &metareader::checkAtom, cases);
}

TEST(MetareaderAtom, Items) {
  // moov is placed before mdat because the walk stops at mdat and would not reach the items
  // otherwise.
  const auto file = [](const QByteArray& items) { return kFtyp + moovWith(items) + kMdat; };
  // The data atom ends after its type indicator, without locale or value, so the reader has to
  // cope with a payload shorter than the fixed fields.
  const QByteArray emptyART = atom(
      "\xA9"
      "ART",
      atom("data", be32(1)));  // item of 20 bytes
  // Big-endian UTF-16. Read as bytes, it gives "Song" once the zero halves are dropped, which
  // works because every character is ASCII.
  const QByteArray utf16 = bytes({0, 'S', 0, 'o', 0, 'n', 0, 'g'});
  // In the first case art comes first in the file, so ART must win by name and not by position. In
  // the last, 5000 reaches far past meta while the inner data atom keeps its true size of 8 + 4 +
  // 4 + 4 = 20.
  const std::vector<Case> cases = {
      {"ART wins over art",
       file(item("\xA9"
                 "art",
                 "second") +
            item("\xA9"
                 "ART",
                 "first")),
       record("", "first", "", "Atom")},
      {"art when ART is empty",
       file(emptyART + item("\xA9"
                            "art",
                            "second")),
       record("", "second", "", "Atom")},
      {"UTF-8 text, white space trimmed", file(item("\xA9nam", " Caf\xC3\xA9\n")),
       record(QString::fromUtf8("Café"), "", "", "Atom")},
      {"UTF-16 value read as bytes", file(item("\xA9nam", utf16, 2)),
       record("Song", "", "", "Atom")},
      {"item size beyond the meta atom",
       file(be32(5000) + "\xA9nam" + be32(20) + "data" + be32(1) + be32(0) + "Song"),
       record("Song", "", "", "Atom")},
  };
  runCases(&metareader::checkAtom, &metareader::checkAtom, cases);
}

// ---- the chain, on files made by ffmpeg and by hand ---------------------------

class MetareaderChain : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test writes into a directory
  // that was not created.
  void SetUp() override { ASSERT_TRUE(mdir.isValid()); }

  // The name matters to the tests, because readTag uses it as the title when no reader finds one.
  fw::FolderItem write(const QString& name, const QByteArray& data) {
    const QString path = mdir.filePath(name);
    fixtures::writeFile(path, data);
    return fw::FolderItem(path);
  }

  // A tenth of a second of silence, the container chosen by the extension.
  fw::FolderItem ffmpeg(const QString& name, const QStringList& options) {
    const QString path = mdir.filePath(name);
    // An empty string from makeSilence counts as success; other text shows up in the failure
    // message. EXPECT is needed because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(fixtures::makeSilence(path, 0.1, options), QString());
    return fw::FolderItem(path);
  }

  // Each test gets a fixture object of its own, and the directory goes with its files when that
  // object is destroyed.
  QTemporaryDir mdir;
};

TEST_F(MetareaderChain, ReaderOrderAndFallback) {
  const QStringList all = {"-metadata",     "title=Song", "-metadata",
                           "artist=Artist", "-metadata",  "album=Album"};
  const QByteArray noise(600, '\x5A');
  // All files are created while this table is built, before any SCOPED_TRACE, so a failing ffmpeg
  // call is reported without a case name. The marker tells where the chain stopped: one non-empty
  // text is enough, as with the artist alone, where the title still becomes the file name. A title
  // of spaces counts as empty, so the chain runs through to Atom, its last reader.
  const struct {
    const char* name;
    fw::FolderItem file;
    TagRecord expected;
  } cases[] = {
      {"common metadata", ffmpeg("all.m4a", all),
       record("Song", "Artist", "Album", "AV Foundation Meta Reader")},
      {"only an artist ends the chain", ffmpeg("onlyArtist.mp3", {"-metadata", "artist=Artist"}),
       record("onlyArtist.mp3", "Artist", "", "AV Foundation Meta Reader")},
      {"a blank title lets every reader run", ffmpeg("blank.mp3", {"-metadata", "title=   "}),
       record("blank.mp3", "", "", "Atom")},
      {"Mac Roman text only the ID3v2 reader knows",
       write("macroman.mp3", id3Tag(3, frame23("TIT2", bytes({4, 'C', 'a', 'f', 0x8E}))) + noise),
       record(QString::fromUtf8("Café"), "", "", "ID3V2.3.0")},
      {"ID3v1 behind data no demuxer takes",
       write("v1.bin", noise + id3v1Block("Song", "Artist", "Album")),
       record("Song", "Artist", "Album", "ID3V1")},
      {"no tag at all", write("plain.bin", noise), record("plain.bin", "", "", "Atom")},
      {"no file", fw::FolderItem(mdir.filePath("missing.mp3")), record("missing.mp3", "", "", "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(show(metareader::readTag(c.file)), show(c.expected));
  }
}

// No file object means no display name: the failure is the caller's.
TEST_F(MetareaderChain, NoFileIsTheCallersFailure) {
  // A missing file still has a path and a name and yields a record, as the chain table shows; an
  // item without a file object has neither, so the exception must pass through readTag.
  EXPECT_THROW(metareader::readTag(fw::FolderItem()), fw::NilObjectException);
  EXPECT_THROW(metareader::readTag(fw::FolderItem(mdir.path()).Child("..")),
               fw::NilObjectException);
}

TEST_F(MetareaderChain, FileReadersOnFfmpegFiles) {
  // 200 characters are enough to make plain and synchsafe frame sizes differ and to overrun the 30
  // bytes of an ID3v1 field.
  const QString longTitle(200, QChar('t'));
  const QStringList tags = {"-metadata",     "title=" + longTitle, "-metadata",
                            "artist=Ärtist", "-metadata",          "album=Album"};
  const TagRecord expected = {longTitle, QString::fromUtf8("Ärtist"), "Album", ""};
  // Each reader should return the same three texts and differ in the marker alone, so the lambda
  // changes just that field in a copy.
  const auto with = [&expected](const QString& marker) {
    TagRecord r = expected;
    r[metareader::kSource] = marker;
    return r;
  };

  EXPECT_EQ(
      show(metareader::checkID3V2(ffmpeg("v24.mp3", tags + QStringList{"-id3v2_version", "4"}))),
      show(with("ID3V2.4.0")));
  // One file carries both an ID3v2.3 tag and an ID3v1 block, so the two readers are tested on the
  // same data without getting in each other's way.
  const fw::FolderItem v23 =
      ffmpeg("v23.mp3", tags + QStringList{"-id3v2_version", "3", "-write_id3v1", "1"});
  EXPECT_EQ(show(metareader::checkID3V2(v23)), show(with("ID3V2.3.0")));
  // ffmpeg writes UTF-8 bytes into the Latin-1 block; only ASCII survives as is.
  const TagRecord v1 = metareader::checkID3V1(v23);
  // The ID3v1 field holds 30 bytes, so the first 30 of the 200 characters come back.
  EXPECT_EQ(v1[metareader::kTitle], longTitle.left(30));
  EXPECT_EQ(v1[metareader::kAlbum], "Album");
  EXPECT_EQ(v1[metareader::kSource], "ID3V1");

  // The faststart option moves moov in front of mdat, which checkAtom needs in order to reach the
  // tags.
  const fw::FolderItem faststart =
      ffmpeg("fast.m4a", tags + QStringList{"-movflags", "+faststart"});
  EXPECT_EQ(show(metareader::checkAtom(faststart)), show(with("Atom")));
  // ffmpeg's default puts mdat first: the walk stops there.
  EXPECT_EQ(show(metareader::checkAtom(ffmpeg("slow.m4a", tags))), show(TagRecord{}));
}

}  // namespace
