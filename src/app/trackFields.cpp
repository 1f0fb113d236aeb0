/*
 * Builds a track's dictionary keys from the field table and holds that table to its rules at
 * compile time. A row out of place stops the build, which is what lets spec index kFields by a
 * Field's number without a search. Only the lookup by attribute text has to walk the rows.
 */
#include "app/trackFields.h"

#include <cstring>

namespace trackFields {

namespace {
// Every position of the saved element is taken by exactly one field.
constexpr bool writtenOnce() {
  // There are as many rows as positions, so a number out of range or used twice leaves some
  // position with n = 0.
  for (int p = 0; p < kCount; ++p) {
    int n = 0;
    for (const FieldSpec& f : kFields) {
      n += f.written == p ? 1 : 0;
    }
    if (n != 1) {
      return false;
    }
  }
  return true;
}
static_assert(writtenOnce(), "trackFields::kFields: each written position once");

// Row i is field i, so a Field indexes the table.
constexpr bool rowsInFieldOrder() {
  for (int i = 0; i < kCount; ++i) {
    if (indexOf(kFields[i].field) != i) {
      return false;
    }
  }
  // Catches a table cut short at its end, which the loop alone would pass.
  return indexOf(Field::markerlocs) == kCount - 1;
}
static_assert(rowsInFieldOrder(), "trackFields::kFields: rows in the order of Field");

constexpr bool sameText(const char* a, const char* b) {
  // Running until both texts end makes "loop1" differ from "loop1in".
  for (; *a != '\0' || *b != '\0'; ++a, ++b) {
    if (*a != *b) {
      return false;
    }
  }
  return true;
}
// The loops' fields lie in threes, in loop order.
static_assert(sameText(spec(loopField(0, LoopPart::name)).attribute, "loop1name") &&
                  sameText(spec(loopField(2, LoopPart::in)).attribute, "loop3in") &&
                  sameText(spec(loopField(4, LoopPart::out)).attribute, "loop5out"),
              "trackFields: loop fields in threes");
}  // namespace

int indexOf(const char* attribute) {
  for (int i = 0; i < kCount; ++i) {
    if (std::strcmp(kFields[i].attribute, attribute) == 0) {
      return i;
    }
  }
  return -1;
}

QString keySuffix(Field f) { return QLatin1Char('.') + QLatin1String(spec(f).attribute); }

QString trackKey(const QString& id, Field f) {
  const char* attribute = spec(f).attribute;
  QString key;
  // Identifier "7" with Field::tempo gives "7.tempo": 1 + 1 + 5 characters.
  key.reserve(id.size() + 1 + static_cast<qsizetype>(std::strlen(attribute)));
  key += id;
  key += QLatin1Char('.');
  key += QLatin1String(attribute);
  return key;
}

QString playlistFolderKey(const QString& id) { return id + QStringLiteral(".playlistfolder"); }

}  // namespace trackFields
