#pragma once

#include <QString>

// The dictionary key of an A-B loop's entry written out as a playlist holds
// it ("T.loop1in"), apart from the program's own key builder.
inline QString loopKey(const QString& id, int index, const char* part) {
  return QStringLiteral("%1.loop%2%3").arg(id).arg(index + 1).arg(QLatin1String(part));
}
