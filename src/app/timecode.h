#pragma once

#include <QString>

// Timecode text "hh:mm:ss.mmm" as tracks store their durations and the
// views show times. Both run on the GUI thread and keep no state.
namespace general {

// Seconds to "hh:mm:ss.mmm": milliseconds truncated, hours keep their last
// two characters (so they wrap at 100), negative times count up from a
// negative hour.
QString getTimecode(double seconds);

// "h:m:s" back to seconds (fields read as leading numbers, later fields
// ignored). Raises fw::OutOfBoundsException when the text has fewer than
// three fields.
double timeToSeconds(const QString& text);

// The leading decimal number of a text ("." as the decimal point), 0 when the
// text does not begin with one: the framework's number reading (fw::Val).
double leadingNumber(const QString& text);

}  // namespace general
