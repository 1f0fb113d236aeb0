#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include <QString>

// The fields of a track: one row each in kFields, from which the playlist
// document's reader and writer, the dictionary fill and the track list's rows
// are made. A new track attribute is one row there.
namespace trackFields {

// How a field's text becomes a value and back.
enum class Convert : std::uint8_t {
  Text,         // the text as it is; a number value is written through fw::Str
  OwnText,      // the same, but a number value is written through its own
                // conversion (fw::VariantText): the digits may differ
  Key,          // the track identifier: the dictionary key of the track
  Title,        // stored under the track key itself
  FileName,     // one plain file name of the Media folder, or empty
  Timecode,     // "hh:mm:ss.mmm" text
  BassBands,    // an older single value is spread over the five bass bands
  TrebleBands,  // the same over the treble bands
  Balance,      // an empty text reads as the default
};

// One name per row of kFields, in table order (the table checks it). A
// track's dictionary entries are reached through trackKey(id, Field::tempo).
// clang-format off
enum class Field : std::uint8_t {
  id, name, artist, album, semi, cent, tempo, volume, path, type, time,
  loop1name, loop1in, loop1out, loop2name, loop2in, loop2out, loop3name, loop3in, loop3out,
  loop4name, loop4in, loop4out, loop5name, loop5in, loop5out,
  bass, treble, balance, bookmark, markerlabels, markerlocs,
};
// clang-format on

struct FieldSpec {
  Field field;              // the row's own name
  const char* attribute;    // in the track element; the dictionary key suffix
  bool required;            // a track element without it is damaged
  const char* defaultText;  // an absent optional attribute reads, and a
                            // dictionary value that is absent is written, as
                            // this (nullptr: none; the value must be there)
  int listCell;             // the track list's cell showing it, or -1
  int listTag;              // the track list's tag column holding it, or -1
  int written;              // its position in the saved track element
  Convert convert;
};

// Table order is the order of the dictionary fill; `written` gives the order
// of the saved document (0 to kCount - 1, each once).
// clang-format off
inline constexpr FieldSpec kFields[] = {
    // field             attribute        required default   cell tag written convert
    {Field::id,            "id",            true,    nullptr,   -1,  0,   0, Convert::Key},
    {Field::name,          "name",          true,    nullptr,    1, -1,   2, Convert::Title},
    {Field::artist,        "artist",        true,    nullptr,    3, -1,   4, Convert::Text},
    {Field::album,         "album",         true,    nullptr,    4, -1,   5, Convert::Text},
    {Field::semi,          "semi",          true,    nullptr,    8, -1,   9, Convert::Text},
    {Field::cent,          "cent",          true,    nullptr,    9, -1,  10, Convert::Text},
    {Field::tempo,         "tempo",         true,    nullptr,    7, -1,   8, Convert::Text},
    {Field::volume,        "volume",        true,    nullptr,    6, -1,   7, Convert::Text},
    {Field::path,          "path",          true,    nullptr,   -1,  1,   1, Convert::FileName},
    {Field::type,          "type",          true,    nullptr,    5, -1,   6, Convert::Text},
    {Field::time,          "time",          true,    nullptr,    2, -1,   3, Convert::Timecode},
    {Field::loop1name,     "loop1name",     true,    "Loop 1",  -1, -1,  14, Convert::Text},
    {Field::loop1in,       "loop1in",       true,    "-1",      -1, -1,  15, Convert::Text},
    {Field::loop1out,      "loop1out",      true,    "-1",      -1, -1,  16, Convert::Text},
    {Field::loop2name,     "loop2name",     true,    "Loop 2",  -1, -1,  17, Convert::Text},
    {Field::loop2in,       "loop2in",       true,    "-1",      -1, -1,  18, Convert::Text},
    {Field::loop2out,      "loop2out",      true,    "-1",      -1, -1,  19, Convert::Text},
    {Field::loop3name,     "loop3name",     true,    "Loop 3",  -1, -1,  20, Convert::Text},
    {Field::loop3in,       "loop3in",       true,    "-1",      -1, -1,  21, Convert::Text},
    {Field::loop3out,      "loop3out",      true,    "-1",      -1, -1,  22, Convert::Text},
    {Field::loop4name,     "loop4name",     true,    "Loop 4",  -1, -1,  23, Convert::Text},
    {Field::loop4in,       "loop4in",       true,    "-1",      -1, -1,  24, Convert::OwnText},
    {Field::loop4out,      "loop4out",      true,    "-1",      -1, -1,  25, Convert::Text},
    {Field::loop5name,     "loop5name",     true,    "Loop 5",  -1, -1,  26, Convert::Text},
    {Field::loop5in,       "loop5in",       true,    "-1",      -1, -1,  27, Convert::Text},
    {Field::loop5out,      "loop5out",      true,    "-1",      -1, -1,  28, Convert::Text},
    {Field::bass,          "bass",          true,    nullptr,   -1, -1,  12, Convert::BassBands},
    {Field::treble,        "treble",        true,    nullptr,   -1, -1,  13, Convert::TrebleBands},
    {Field::balance,       "balance",       true,    "50%",     10, -1,  11, Convert::Balance},
    {Field::bookmark,      "bookmark",      false,   "",        -1, -1,  29, Convert::Text},
    {Field::markerlabels,  "markerlabels",  false,   "",        -1, -1,  30, Convert::Text},
    {Field::markerlocs,    "markerlocs",    false,   "",        -1, -1,  31, Convert::Text},
};
// clang-format on

inline constexpr int kCount = static_cast<int>(std::size(kFields));

// The range a numeric field's value is kept in, as the settings sidebar and
// the timecode hold them: semitones -24 to +24, cents -99 to +99, tempo 25 to
// 200 and volume and balance 0 to 100 (percent), each bass and treble band 0
// to 2400, a length 0 up to 99:59:59.999 (kLongestTime). A loop edge is -1
// (unset) or a time within the track. Fields without a number have none (has
// is false).
struct Range {
  bool has = false;
  double low = 0, high = 0;
};
inline constexpr double kLongestTime = 359999.999;
constexpr Range rangeOf(Field f) {
  switch (f) {
    case Field::semi:
      return {true, -24, 24};
    case Field::cent:
      return {true, -99, 99};
    case Field::tempo:
      return {true, 25, 200};
    case Field::volume:
    case Field::balance:
      return {true, 0, 100};
    case Field::bass:
    case Field::treble:
      return {true, 0, 2400};
    case Field::time:
      return {true, 0, kLongestTime};
    default:
      return {};
  }
}

// The row of a field.
constexpr int indexOf(Field f) { return static_cast<int>(f); }
constexpr const FieldSpec& spec(Field f) { return kFields[indexOf(f)]; }
// The index in kFields of attribute (-1 when none).
int indexOf(const char* attribute);

// The one builder of a track's dictionary keys: the track's own key is its
// identifier (holding its title); each field is identifier + "." + attribute.
QString trackKey(const QString& id, Field f);
// "." + attribute: what trackKey appends to the identifier.
QString keySuffix(Field f);

// The three fields of A-B loop `loop` (0 to 4): its name, in and out edges.
enum class LoopPart : std::uint8_t { name, in, out };
constexpr Field loopField(int loop, LoopPart part) {
  return static_cast<Field>(indexOf(Field::loop1name) + 3 * loop + static_cast<int>(part));
}

// The clipboard's own entry beside a copied track's fields: the package
// folder the track's media file lies in. Not a field of the document.
QString playlistFolderKey(const QString& id);

// One track as a playlist document gives it: the text of each field, in
// table order, as it reads (an absent optional field as its default, the
// bass and treble as their five bands; empty text is a null QString).
struct Track {
  QString text[kCount];
};

}  // namespace trackFields
