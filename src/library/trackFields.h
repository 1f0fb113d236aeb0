#pragma once

#include <array>
#include <cstdint>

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
// of the saved document.
inline constexpr int kCount = 32;
extern const std::array<Field, kCount> kFields;

// The index in kFields of attribute (-1 when none).
int indexOf(const char* attribute);

}  // namespace trackFields
