/*
 * Builds text from bytes and numbers: upper-case hexadecimal and two kinds of zero-padded file
 * name, each computed from its arguments alone.
 */
#include "app/fileNames.h"

namespace modReusableMethods {

QString ConvertToHex(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size() * 2);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto value = static_cast<unsigned char>(bytes[i]);
    QString digits = QString::number(value, 16).toUpper();
    // Bytes 0A 0B give "A0B": only a later byte is padded.
    if (i > 0 && digits.size() == 1) {
      digits.prepend(QLatin1Char('0'));
    }
    out += digits;
  }
  return out;
}

QString tempFileName(qint64 number) {
  return QStringLiteral("Temp") + QStringLiteral("%1").arg(number, 12, 10, QLatin1Char('0'));
}

QString uniqueFileName(const QDate& date, qint64 number, const QString& extension) {
  // 5 March 2024, number 42 and "wav" give "2024350000042.wav".
  return QString::number(date.year()) + QString::number(date.month()) +
         QString::number(date.day()) + QStringLiteral("%1").arg(number, 7, 10, QLatin1Char('0')) +
         QLatin1Char('.') + extension;
}

}  // namespace modReusableMethods
