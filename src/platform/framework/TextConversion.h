#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace fw {

// The framework's conversions between numbers and text. Two number-to-text
// conversions exist and their digits may differ; callers that store numbers
// as text pick the one their file format was written with.

// Text to number: the decimal number at the start of the text (leading blanks
// skipped; sign, fraction and exponent taken; "&h", "&o" and "&b" prefixes
// read hexadecimal, octal and binary); 0 when the text starts with none.
double Val(const QString& text);

// Number to text, the framework's default: at most seven significant digits,
// "." as the separator, no thousands separators, no trailing zeros, whole
// numbers without a point (12.5 -> "12.5", 73.253712 -> "73.25371",
// 3.0 -> "3"); exponent form outside that range.
QString Str(double value);
QString Str(int64_t value);
inline QString Str(int value) { return Str(static_cast<int64_t>(value)); }

// A value's own text conversion (the variant's), used where a value of the
// playlist dictionary is turned into text directly: numbers in their shortest
// exact form (73.253712 -> "73.253712"), booleans "True" / "False".
QString VariantText(const QVariant& value);

// "YYYY-MM-DD hh:mm:ss" and "YYYY-MM-DD" of a local date and time.
QString SQLDateTime(const QDateTime& when);
QString SQLDate(const QDateTime& when);

}  // namespace fw
