#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// Pure helpers behind the file routines of modReusableMethods: the text form
// of a digest and the names of work files. No state, any thread.
namespace modReusableMethods {

// Bytes as upper-case hexadecimal, two digits per byte except the first
// byte, which keeps no leading zero (the form waveform cache names use).
QString ConvertToHex(const QByteArray& bytes);

// "Temp" + the number as 12 digits with leading zeros.
QString tempFileName(qint64 number);

// The date stem (year, month, day without leading zeros) + the number as
// 7 digits + "." + extension.
QString uniqueFileName(const QDate& date, qint64 number, const QString& extension);

}  // namespace modReusableMethods
