/*
 * Judges a stretched WAV by its length alone: wavSeconds works out both files' durations from
 * their chunks, and problem compares the output's with the one the tempo change predicts.
 */
#include "export/stretchCheck.h"

#include <QFile>
#include <QtEndian>

#include <cmath>

namespace stretchCheck {

double wavSeconds(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const qint64 size = file.size();
  const QByteArray head = file.read(12);
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return -1;
  qint64 at = 12;
  quint32 rate = 0;
  quint16 blockAlign = 0;
  // The chunks in order: the format's, then the data's.
  while (at + 8 <= size) {
    file.seek(at);
    const QByteArray chunk = file.read(8);
    if (chunk.size() < 8) return -1;
    const quint32 length = qFromLittleEndian<quint32>(chunk.constData() + 4);
    const QByteArray id = chunk.left(4);
    if (id == "fmt ") {
      const QByteArray format = file.read(16);
      if (format.size() < 16) return -1;
      rate = qFromLittleEndian<quint32>(format.constData() + 4);
      blockAlign = qFromLittleEndian<quint16>(format.constData() + 12);
    } else if (id == "data") {
      if (rate == 0 || blockAlign == 0) return -1;
      // Counts only bytes present after the 8-byte chunk header; the whole-number division below
      // then drops a partial frame: 176402 bytes at 4 a frame give 44100 frames.
      const qint64 held = std::min<qint64>(length, size - at - 8);
      return static_cast<double>(held / blockAlign) / rate;
    }
    // Chunks are padded to an even length: one of 5 bytes moves on by 8 + 5 + 1 = 14.
    at += 8 + static_cast<qint64>(length) + (length & 1);
  }
  return -1;
}

QString problem(const QString& input, const QString& output, double tempoChange) {
  const double in = wavSeconds(input);
  const double out = wavSeconds(output);
  if (in < 0) return QStringLiteral("the extracted audio is no WAV file");
  if (out < 0) return QStringLiteral("soundstretch wrote no WAV file");
  const double expected = in / (1.0 + tempoChange / 100.0);
  // For 100 s at +25 per cent, 80 s are expected, give or take 3.3 (80 * 0.04 + 0.1). A change of
  // -100 divides by zero, and the comparison alone would let the infinite or NaN result pass.
  if (!std::isfinite(expected) ||
      std::abs(out - expected) > expected * kTolerance + kSlackSeconds) {
    return QStringLiteral("soundstretch wrote %1 s of audio where %2 s were expected")
        .arg(out, 0, 'f', 3)
        .arg(expected, 0, 'f', 3);
  }
  return {};
}

}  // namespace stretchCheck
