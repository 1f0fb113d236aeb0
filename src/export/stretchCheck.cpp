#include "export/stretchCheck.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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
      const qint64 held = std::min<qint64>(length, size - at - 8);
      return static_cast<double>(held / blockAlign) / rate;
    }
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
  if (!std::isfinite(expected) ||
      std::abs(out - expected) > expected * kTolerance + kSlackSeconds) {
    return QStringLiteral("soundstretch wrote %1 s of audio where %2 s were expected")
        .arg(out, 0, 'f', 3)
        .arg(expected, 0, 'f', 3);
  }
  return {};
}

bool isPartialExportName(const QString& name) {
  static const QLatin1String suffix(".part");
  constexpr qsizetype kDigits = 7;
  if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(suffix)) return false;
  const qsizetype end = name.size() - suffix.size();  // after the digits
  const qsizetype stop = end - kDigits - 1;           // the full stop before them
  if (stop < 2 || name[stop] != QLatin1Char('.')) return false;
  for (qsizetype i = stop + 1; i < end; ++i) {
    if (name[i] < QLatin1Char('0') || name[i] > QLatin1Char('9')) return false;
  }
  return true;
}

int removeStalePartials(const QString& folder) {
  const QDir dir(folder);
  int removed = 0;
  for (const QString& name :
       dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
    if (!isPartialExportName(name)) continue;
    const QByteArray path = QFile::encodeName(dir.filePath(name));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat held {};
    struct stat named {};
    // Removed under the lock, and only while the name still leads to the
    // file locked: an export writing it holds the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        ::lstat(path.constData(), &named) == 0 && named.st_ino == held.st_ino &&
        named.st_dev == held.st_dev && ::unlink(path.constData()) == 0) {
      ++removed;
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace stretchCheck
