#pragma once

// Audio fixtures made at test time with the ffmpeg program. Every maker
// returns ffmpeg's complaint, empty on success; the container (and its
// default codec) follows the extension of `path`, and `options` (for
// instance {"-c:a", "aac", "-b:a", "96k"} or {"-metadata", "title=A"}) go
// to ffmpeg just before the output path.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace fixtures {

// Runs ffmpeg quietly with `arguments` (output path last) and waits for it.
// Returns an empty text on success, else what went wrong. Where
// CANTAVO_FIXTURE_CACHE names a folder, a fixture made from generated sources
// alone is kept there and copied for the next test that asks for it.
QString ffmpeg(const QStringList& arguments);

// A sine tone of `seconds` at `frequency` Hz, 44.1 kHz, `channels` channels.
QString makeTone(const QString& path, double seconds, double frequency = 440, int channels = 2,
                 const QStringList& options = {});

// Silence of `seconds`, 44.1 kHz mono.
QString makeSilence(const QString& path, double seconds, const QStringList& options = {});

// `seconds` of stereo, 44.1 kHz: a 220 Hz tone on the left and white noise
// (amplitude 0.1) on the right, so that every band and both channels carry
// something.
QString makeToneAndNoise(const QString& path, double seconds, const QStringList& options = {});

// One piece of a sequence: `seconds` of a tone at `frequency` Hz, or of
// silence where `frequency` is 0.
struct Piece {
  double frequency;
  double seconds;
};

// The pieces one after another, 44.1 kHz stereo.
QString makeSequence(const QString& path, const std::vector<Piece>& pieces,
                     const QStringList& options = {});

// The bytes of the file at `path`; empty when it cannot be read.
// One <track> element of a playlist document with every entry a read playlist
// holds: volume 50 %, tempo 100 %, no pitch change, a flat equaliser, five
// empty loops, no markers; the media file is "<id>.wav".
QString trackXml(const QString& id, const QString& name, const QString& time);

QByteArray readFile(const QString& path);

// Writes `bytes` to the file at `path`, replacing it and making its folder;
// a failure fails the running test and gives false.
bool writeFile(const QString& path, const QByteArray& bytes);

// A library of one playlist package, "playlist.cvpp", named `name` and holding the
// <track> elements `tracks`, under the program's data folder `data`, its Media folder
// made. Gives the package's path; a failure fails the running test and gives "".
QString writeOnePlaylistLibrary(const QString& data, const QString& name,
                                const QStringList& tracks);

// The folders and files below `folder`, relative to it and sorted, links as links.
QStringList tree(const QString& folder);

// The process's peak resident memory since the last reset, in KiB (a reset first: the peak
// is then what is resident now); -1 where /proc does not tell.
qint64 peakKiB(bool reset);

// Whether a running process was given `argument` (read from /proc).
bool processWithArgument(const QString& argument);

// A file or folder that nothing can change, not even root, for as long as
// the guard lives (chattr +i). ok() is false where the file system cannot do
// it; the test then skips.
class Immutable {
 public:
  explicit Immutable(const QString& path);
  ~Immutable();
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool ok() const { return mOk; }

 private:
  QString mPath;
  bool mOk = false;
};

}  // namespace fixtures
