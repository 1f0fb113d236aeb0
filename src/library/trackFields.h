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

struct Field {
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
inline constexpr Field kFields[] = {
    // attribute      required default    cell tag written convert
    {"id",            true,    nullptr,   -1,  0,   0, Convert::Key},
    {"name",          true,    nullptr,    1, -1,   2, Convert::Title},
    {"artist",        true,    nullptr,    3, -1,   4, Convert::Text},
    {"album",         true,    nullptr,    4, -1,   5, Convert::Text},
    {"semi",          true,    nullptr,    8, -1,   9, Convert::Text},
    {"cent",          true,    nullptr,    9, -1,  10, Convert::Text},
    {"tempo",         true,    nullptr,    7, -1,   8, Convert::Text},
    {"volume",        true,    nullptr,    6, -1,   7, Convert::Text},
    {"path",          true,    nullptr,   -1,  1,   1, Convert::FileName},
    {"type",          true,    nullptr,    5, -1,   6, Convert::Text},
    {"time",          true,    nullptr,    2, -1,   3, Convert::Timecode},
    {"loop1name",     true,    "Loop 1",  -1, -1,  14, Convert::Text},
    {"loop1in",       true,    "-1",      -1, -1,  15, Convert::Text},
    {"loop1out",      true,    "-1",      -1, -1,  16, Convert::Text},
    {"loop2name",     true,    "Loop 2",  -1, -1,  17, Convert::Text},
    {"loop2in",       true,    "-1",      -1, -1,  18, Convert::Text},
    {"loop2out",      true,    "-1",      -1, -1,  19, Convert::Text},
    {"loop3name",     true,    "Loop 3",  -1, -1,  20, Convert::Text},
    {"loop3in",       true,    "-1",      -1, -1,  21, Convert::Text},
    {"loop3out",      true,    "-1",      -1, -1,  22, Convert::Text},
    {"loop4name",     true,    "Loop 4",  -1, -1,  23, Convert::Text},
    {"loop4in",       true,    "-1",      -1, -1,  24, Convert::OwnText},
    {"loop4out",      true,    "-1",      -1, -1,  25, Convert::Text},
    {"loop5name",     true,    "Loop 5",  -1, -1,  26, Convert::Text},
    {"loop5in",       true,    "-1",      -1, -1,  27, Convert::Text},
    {"loop5out",      true,    "-1",      -1, -1,  28, Convert::Text},
    {"bass",          true,    nullptr,   -1, -1,  12, Convert::BassBands},
    {"treble",        true,    nullptr,   -1, -1,  13, Convert::TrebleBands},
    {"balance",       true,    "50%",     10, -1,  11, Convert::Balance},
    {"bookmark",      false,   "",        -1, -1,  29, Convert::Text},
    {"markerlabels",  false,   "",        -1, -1,  30, Convert::Text},
    {"markerlocs",    false,   "",        -1, -1,  31, Convert::Text},
};
// clang-format on

inline constexpr int kCount = static_cast<int>(std::size(kFields));

// The index in kFields of attribute (-1 when none).
int indexOf(const char* attribute);

// One track as a playlist document gives it: the text of each field, in
// table order, as it reads (an absent optional field as its default, the
// bass and treble as their five bands; empty text is a null QString).
struct Track {
  QString text[kCount];
};

}  // namespace trackFields
