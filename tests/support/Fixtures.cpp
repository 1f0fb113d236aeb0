/*
 * Makes the tests' input by running ffmpeg on its generated sources, and reads or writes the plain
 * files and /proc entries that tests look at. The audio makers only put together an argument list
 * and hand it to ffmpeg(), so the cache, the time limit and the error text are dealt with in one
 * place. There a kept copy is tried first, then the program is run, and a good result is kept for
 * later callers. The output path has to come last in the list, because the caching code splits the
 * list at that point.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

namespace fixtures {

namespace {

// Where a fixture made from ffmpeg's own generated sources alone is kept, so that
// the next test asking for the same one copies it instead: ffmpeg loads a hundred
// libraries and takes seconds to start on a busy machine, and most tests ask for
// the same few tones. The folder is CANTAVO_FIXTURE_CACHE (./test.sh names one for
// the whole run); without it, or for arguments naming a file of the test's own
// (they hold a '/'), every fixture is made afresh. The output's extension is part
// of the key: it picks the container.
QString keptFixture(const QStringList& arguments) {
  const QString folder = qEnvironmentVariable("CANTAVO_FIXTURE_CACHE");
  // The empty list is caught here because last() below needs an element. ffmpeg() takes the empty
  // result as "do not cache".
  if (folder.isEmpty() || arguments.isEmpty()) {
    return {};
  }
  // The output path stays out of the key, so the same tone written to two places shares one kept
  // file, and the '/' in that path does not rule out caching.
  const QStringList sources = arguments.mid(0, arguments.size() - 1);
  for (const QString& a : sources) {
    if (a.contains(QLatin1Char('/'))) {
      return {};
    }
  }
  // An argument cannot hold a NUL, so joining with it keeps {"a b"} and {"a", "b"} apart.
  const QByteArray key =
      QCryptographicHash::hash(sources.join(QChar(0)).toUtf8(), QCryptographicHash::Sha256).toHex();
  return folder + QLatin1Char('/') + QString::fromLatin1(key) + QLatin1Char('.') +
         QFileInfo(arguments.last()).suffix();
}

// Copies a kept fixture to `to`, replacing what is there as ffmpeg's -y would.
bool copyFixture(const QString& from, const QString& to) {
  // QFile::copy refuses a target that exists, so it is removed first; that there was none to
  // remove does not matter.
  QFile::remove(to);
  return QFile::copy(from, to);
}

// Keeps a fixture just made. Test programs run side by side: the copy takes its
// name in one rename, so a reader never sees half of it.
void keepFixture(const QString& made, const QString& kept) {
  const QString folder = QFileInfo(kept).path();
  QDir().mkpath(folder);
  // Made in the kept folder itself, so that the rename stays within one file system.
  QTemporaryFile part(folder + QStringLiteral("/part-XXXXXX"));
  part.setAutoRemove(true);
  if (!part.open()) {
    return;
  }
  const QByteArray bytes = readFile(made);
  // The flush puts the buffered bytes in the file before it gets its final name. On any failure
  // here the part file is removed as `part` goes out of scope.
  if (bytes.isEmpty() || part.write(bytes) != bytes.size() || !part.flush()) {
    return;
  }
  // The rename does not replace an existing file: if another test program kept this fixture first,
  // its copy stays and this part is removed.
  if (QFile::rename(part.fileName(), kept)) {
    part.setAutoRemove(false);
  }
}

}  // namespace

QString ffmpeg(const QStringList& arguments) {
  const QString kept = keptFixture(arguments);
  // A failed copy is no error; the fixture is then made by ffmpeg as if none had been kept.
  if (!kept.isEmpty() && QFileInfo::exists(kept) && copyFixture(kept, arguments.last())) {
    return {};
  }
  QProcess process;
  process.start(QStringLiteral("ffmpeg"),
                QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments);
  // This is also false when ffmpeg could not be started, so a missing program is reported here
  // too. The second wait lets the killed process end before `process` is destroyed.
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return QStringLiteral("ffmpeg did not finish: ") + arguments.join(' ');
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    // A failure without any output still needs a text, since an empty result means success.
    const QString error = QString::fromUtf8(process.readAllStandardError());
    return error.isEmpty() ? QStringLiteral("ffmpeg failed: ") + arguments.join(' ') : error;
  }
  if (!kept.isEmpty()) {
    keepFixture(arguments.last(), kept);
  }
  return {};
}

// The options follow the input and so apply to the output. For 2 seconds at the default pitch the
// source reads "sine=frequency=440:duration=2:sample_rate=44100".
QString makeTone(const QString& path, double seconds, double frequency, int channels,
                 const QStringList& options) {
  return ffmpeg(QStringList{"-f", "lavfi", "-i",
                            QStringLiteral("sine=frequency=%1:duration=%2:sample_rate=44100")
                                .arg(frequency)
                                .arg(seconds),
                            "-ac", QString::number(channels)} +
                options + QStringList{path});
}

// The source has no end of its own; -t is what stops ffmpeg.
QString makeSilence(const QString& path, double seconds, const QStringList& options) {
  return ffmpeg(
      QStringList{"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-t", QString::number(seconds)} +
      options + QStringList{path});
}

// Both sources are mono, and join makes the first the left channel and the second the right.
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

// Each piece becomes an input of its own, and the concat filter strings them together. Pieces
// {440, 1} and {0, 0.5} give "[0][1]concat=n=2:v=0:a=1". All inputs are 44.1 kHz mono, as concat
// needs matching formats; -ac 2 makes the result stereo.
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

// An empty file and an unreadable one look the same to the caller.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  const bool ok =
      f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
  // EXPECT does not stop the test, so a caller that depends on the file has to look at the result.
  EXPECT_TRUE(ok) << "cannot write " << path.toStdString();
  return ok;
}

// `folder` must come without a trailing slash: for "/tmp/a" the cut turns "/tmp/a/b/c" into "b/c".
// QDir::System also lists broken links. The sort is needed because the iterator promises no order.
QStringList tree(const QString& folder) {
  QStringList all;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) all << it.next().mid(folder.size() + 1);
  all.sort();
  return all;
}

qint64 peakKiB(bool reset) {
  if (reset) {
    // Writing 5 to clear_refs sets the kernel's peak back to the present resident size.
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
  }
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& l : status.readAll().split('\n')) {
    // A line such as "VmHWM:    1234 kB" is cut down to "1234".
    if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').first().toLongLong();
  }
  return -1;
}

bool processWithArgument(const QString& argument) {
  const QByteArray wanted = argument.toUtf8();
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
    QFile cmdline("/proc/" + pid + "/cmdline");
    // Entries that are not processes, and processes that have ended since the listing, are passed
    // over.
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    // Arguments are separated by NUL bytes and compared whole, so "/tmp/a" does not match
    // "/tmp/ab".
    if (cmdline.readAll().split('\0').contains(wanted)) return true;
  }
  return false;
}

// `name` and `tracks` go into the document as they are, so special characters must already be
// escaped for XML.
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
  // A chattr that cannot be started gives a negative result, so that too leaves mOk false.
  mOk = QProcess::execute(QStringLiteral("chattr"), {"+i", path}) == 0;
}

// The flag must be gone before the test's folder is cleaned up, or the file could not be deleted.
Immutable::~Immutable() {
  if (mOk) {
    QProcess::execute(QStringLiteral("chattr"), {"-i", mPath});
  }
}

// `id` serves twice: "t1" gives id="t1" and path="t1.wav".
QString trackXml(const QString& id, const QString& name, const QString& time) {
  QString s = "<track id=\"" + id + "\" path=\"" + id + ".wav\" name=\"" + name + "\" time=\"" +
              time + "\" artist=\"A\" album=\"B\" type=\"WAV\" volume=\"50%\" tempo=\"100%\" " +
              "semi=\"0\" cent=\"0\" balance=\"50%\" bass=\"1200,1200,1200,1200,1200\" " +
              "treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
  // One arg() call fills every %1 in the text, so the first round writes loop1name="Loop 1"
  // loop1in="-1" loop1out="-1".
  for (int l = 1; l <= 5; ++l)
    s += QString(" loop%1name=\"Loop %1\" loop%1in=\"-1\" loop%1out=\"-1\"").arg(l);
  return s + " markerlabels=\"\" markerlocs=\"\" />";
}

}  // namespace fixtures
