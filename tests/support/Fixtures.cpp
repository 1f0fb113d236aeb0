#include "Fixtures.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString makeTone(const QString& path, double seconds, double frequency, int channels,
                 const QStringList& options) {
  return ffmpeg(QStringList{"-f", "lavfi", "-i",
                            QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=44100")
                                .arg(frequency)
                                .arg(seconds),
                            "-ac", QString::number(channels)} +
                options + QStringList{path});
}

QString makeSilence(const QString& path, double seconds, const QStringList& options) {
  return ffmpeg(
      QStringList{"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-t", QString::number(seconds)} +
      options + QStringList{path});
}

QString makeToneAndNoise(const QString& path, double seconds, const QStringList& options) {
  return ffmpeg(
      QStringList{
          "-f", "lavfi", "-i",
          QStringLiteral("sine=frequency=220:duration=%1:sample_rate=44100").arg(seconds), "-f",
          "lavfi", "-i",
          QStringLiteral("anoisesrc=duration=%1:sample_rate=44100:amplitude=0.1").arg(seconds),
          "-filter_complex", "[0][1]join=inputs=2:channel_layout=stereo"} +
      options + QStringList{path});
}

QString makeSequence(const QString& path, const std::vector<Piece>& pieces,
                     const QStringList& options) {
  QStringList arguments;
  QString inputs;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    arguments << "-f"
              << "lavfi"
              << "-i"
              << (p.frequency > 0
                      ? QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=44100")
                            .arg(p.frequency)
                            .arg(p.seconds)
                      : QStringLiteral("anullsrc=r=44100:cl=mono:d=%1").arg(p.seconds));
    inputs += QStringLiteral("[%1]").arg(i);
  }
  arguments << "-filter_complex"
            << inputs + QStringLiteral("concat=n=%1:v=0:a=1").arg(pieces.size()) << "-ac"
            << "2";
  return ffmpeg(arguments + options + QStringList{path});
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  const bool ok =
      f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
  EXPECT_TRUE(ok) << "cannot write " << path.toStdString();
  return ok;
}

bool processWithArgument(const QString& argument) {
  const QByteArray wanted = argument.toUtf8();
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile cmdline("/proc/" + pid + "/cmdline");
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    if (cmdline.readAll().split('\0').contains(wanted)) return true;
  }
  return false;
}

QString writeOnePlaylistLibrary(const QString& data, const QString& name,
                                const QStringList& tracks) {
  const QString library = data + "/Cantavo 2/Library";
  const QString package = library + "/playlist.cvpp";
  const QString document =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" name=\"" + name +
      "\" columns=\"18,200\">\n" + tracks.join('\n') + "\n</playlist>\n";
  const bool ok = writeFile(package + "/index.xml", document.toUtf8()) &&
                  writeFile(library + "/index", "playlist.cvpp\n") &&
                  QDir().mkpath(package + "/Media");
  return ok ? package : QString();
}

Immutable::Immutable(const QString& path) : mPath(path) {
  mOk = QProcess::execute(QStringLiteral("chattr"), {"+i", path}) == 0;
}

Immutable::~Immutable() {
  if (mOk) {
    QProcess::execute(QStringLiteral("chattr"), {"-i", mPath});
  }
}

QString trackXml(const QString& id, const QString& name, const QString& time) {
  QString s = "<track id=\"" + id + "\" path=\"" + id + ".wav\" name=\"" + name + "\" time=\"" +
              time + "\" artist=\"A\" album=\"B\" type=\"WAV\" volume=\"50%\" tempo=\"100%\" " +
              "semi=\"0\" cent=\"0\" balance=\"50%\" bass=\"1200,1200,1200,1200,1200\" " +
              "treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
  for (int l = 1; l <= 5; ++l)
    s += QString(" loop%1name=\"Loop %1\" loop%1in=\"-1\" loop%1out=\"-1\"").arg(l);
  return s + " markerlabels=\"\" markerlocs=\"\" />";
}

}  // namespace fixtures
