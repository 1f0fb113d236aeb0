#include "library/trackFields.h"

#include <cstring>

namespace trackFields {

using C = Convert;

// clang-format off
const std::array<Field, kCount> kFields = {{
    // attribute      required default    cell tag written convert
    {"id",            true,    nullptr,   -1,  0,   0, C::Key},
    {"name",          true,    nullptr,    1, -1,   2, C::Title},
    {"artist",        true,    nullptr,    3, -1,   4, C::Text},
    {"album",         true,    nullptr,    4, -1,   5, C::Text},
    {"semi",          true,    nullptr,    8, -1,   9, C::Text},
    {"cent",          true,    nullptr,    9, -1,  10, C::Text},
    {"tempo",         true,    nullptr,    7, -1,   8, C::Text},
    {"volume",        true,    nullptr,    6, -1,   7, C::Text},
    {"path",          true,    nullptr,   -1,  1,   1, C::FileName},
    {"type",          true,    nullptr,    5, -1,   6, C::Text},
    {"time",          true,    nullptr,    2, -1,   3, C::Timecode},
    {"loop1name",     true,    "Loop 1",  -1, -1,  14, C::Text},
    {"loop1in",       true,    "-1",      -1, -1,  15, C::Text},
    {"loop1out",      true,    "-1",      -1, -1,  16, C::Text},
    {"loop2name",     true,    "Loop 2",  -1, -1,  17, C::Text},
    {"loop2in",       true,    "-1",      -1, -1,  18, C::Text},
    {"loop2out",      true,    "-1",      -1, -1,  19, C::Text},
    {"loop3name",     true,    "Loop 3",  -1, -1,  20, C::Text},
    {"loop3in",       true,    "-1",      -1, -1,  21, C::Text},
    {"loop3out",      true,    "-1",      -1, -1,  22, C::Text},
    {"loop4name",     true,    "Loop 4",  -1, -1,  23, C::Text},
    {"loop4in",       true,    "-1",      -1, -1,  24, C::OwnText},
    {"loop4out",      true,    "-1",      -1, -1,  25, C::Text},
    {"loop5name",     true,    "Loop 5",  -1, -1,  26, C::Text},
    {"loop5in",       true,    "-1",      -1, -1,  27, C::Text},
    {"loop5out",      true,    "-1",      -1, -1,  28, C::Text},
    {"bass",          true,    nullptr,   -1, -1,  12, C::BassBands},
    {"treble",        true,    nullptr,   -1, -1,  13, C::TrebleBands},
    {"balance",       true,    "50%",     10, -1,  11, C::Balance},
    {"bookmark",      false,   "",        -1, -1,  29, C::Text},
    {"markerlabels",  false,   "",        -1, -1,  30, C::Text},
    {"markerlocs",    false,   "",        -1, -1,  31, C::Text},
}};
// clang-format on

int indexOf(const char* attribute) {
  for (int i = 0; i < kCount; ++i) {
    if (std::strcmp(kFields[static_cast<size_t>(i)].attribute, attribute) == 0) {
      return i;
    }
  }
  return -1;
}

}  // namespace trackFields
