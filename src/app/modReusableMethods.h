#pragma once

// The module `modReusableMethods`: the debug log with its switch, and small
// value helpers. GUI thread (and its cooperative threads).

#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>

namespace modReusableMethods {

// The debug switch: lines are written only while it equals exactly 1.
extern int64_t doDebug;

// One entry to the system log, unchanged, while doDebug is 1; otherwise
// nothing (one comparison).
void debug(const QString& message);

int64_t boolToInt(bool flag);
// False for 0 only: the whole integer is compared.
bool intToBool(int64_t value);
// By characters: a letter made of several code points stays whole.
QString reverseString(const QString& text);
// The text after the last "." of the name, lower-cased; empty when the name
// ends in "." or holds no "." at all.
QString returnExtension(const QString& fileName);
// Index of the first screen whose whole rectangle holds the point, right and
// bottom edges included; -1 when none does.
int64_t ScreenFromXY(int64_t x, int64_t y);
int64_t ScreenFromXY(int64_t x, int64_t y, const QList<QRect>& screens);

}  // namespace modReusableMethods
