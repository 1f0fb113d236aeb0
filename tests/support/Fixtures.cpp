#include "Fixtures.h"

#include <QProcess>

namespace fixtures {

QString ffmpeg(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral("ffmpeg"),
                QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments);
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return QStringLiteral("ffmpeg did not finish: ") + arguments.join(' ');
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    const QString error = QString::fromUtf8(process.readAllStandardError());
    return error.isEmpty() ? QStringLiteral("ffmpeg failed: ") + arguments.join(' ') : error;
  }
  return {};
}

QString makeTone(const QString& path, double seconds, int frequency, int channels) {
  return ffmpeg({"-f", "lavfi", "-i",
                 QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=44100")
                     .arg(frequency)
                     .arg(seconds),
                 "-ac", QString::number(channels), path});
}

}  // namespace fixtures
