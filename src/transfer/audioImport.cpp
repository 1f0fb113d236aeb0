/*
 * Takes one queued file through to a playlist entry. importFile drives the steps: resolve the path
 * to a regular file, probe it and read its tags, draw a free identifier, copy the file, then enter
 * the track. The first step that fails ends the run with a refusal, and the dictionary is written
 * only after the copy has succeeded, so no entry names a copy that failed. The message functions
 * at the end turn lists of refused names, gathered by the caller, into the texts shown to the
 * user.
 */
#include "transfer/audioImport.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/securityScopedBookmarks.h"
#include "app/timecode.h"
#include "app/trackFields.h"
#include "audio/metareader/metareader.h"
#include "library/packageCopy.h"
#include "library/playlistKeys.h"
#include "platform/framework/Dictionary.h"
#include "platform/media/AudioProbe.h"

namespace audioImport {

namespace {

// The title no tag reader gives: a file titled so is taken for no audio.
const QString kNotAudioTitle = QStringLiteral("notaudiofileerror-20002");
const QString kFlatBands = QStringLiteral("1200,1200,1200,1200,1200");

// The value a new track starts with in each field; an invalid value for the
// fields a new track does not get (its key, the markers).
QVariant newValue(trackFields::Field field, const NewTrack& t) {
  using trackFields::Field;
  switch (field) {
    case Field::name:
      return t.title;
    case Field::artist:
      return t.artist;
    case Field::album:
      return t.album;
    case Field::semi:
    case Field::cent:
      return 0;
    case Field::tempo:
      // Tempo, volume and balance are stored as text with a percent sign, unlike the numeric
      // semitones and cents.
      return QStringLiteral("100%");
    case Field::volume:
    case Field::balance:
      return QStringLiteral("50%");
    case Field::path:
      // Only a file name, without a folder. It must stay the same as the copyName that importFile
      // builds, or the entry would not match its copy.
      return t.id + QLatin1Char('.') + t.type;
    case Field::type:
      return t.type;
    case Field::time:
      return t.time;
    case Field::bass:
    case Field::treble:
      return kFlatBands;
    case Field::bookmark:
      return QString(QLatin1String(""));
    case Field::id:
    case Field::markerlabels:
    case Field::markerlocs:
      return {};
    default:
      break;
  }
  // Loop fields have no case of their own, as loopField computes them from an index of 0 to 4.
  // Index 2 gives the name "Loop 3". Whatever matches no loop name gets -1 below, and so would a
  // new field added to the table without a case here.
  for (int loop = 0; loop < 5; ++loop) {
    if (field == trackFields::loopField(loop, trackFields::LoopPart::name)) {
      return QStringLiteral("Loop %1").arg(loop + 1);
    }
  }
  return -1;  // an unset loop edge, as a number
}

// Logs the full native path but returns the display name for the user's list. The id and title
// stay empty.
Outcome refused(const fw::FolderItem& file, const QString& reason) {
  Outcome out;
  out.kind = Outcome::Refused;
  out.name = file.DisplayName();
  out.reason = reason;
  modReusableMethods::debug(QStringLiteral("Not added: ") + file.NativePath() +
                            QStringLiteral(" (") + reason + QLatin1Char(')'));
  return out;
}

}  // namespace

// Sets *reason only when it returns an invalid item, so a caller must test the item and not the
// text.
fw::FolderItem sourceOf(const fw::FolderItem& queued, QString* reason) {
  if (!queued.IsValid()) {
    *reason = QStringLiteral("no file");
    return {};
  }
  const QByteArray path = QFile::encodeName(queued.NativePath());
  struct stat link {};
  // lstat looks at the link itself, not at its target, so a link that leads nowhere still passes
  // here and is caught by the empty canonical path below.
  if (::lstat(path.constData(), &link) != 0) {
    // A name whose bytes were no UTF-8 reaches us with replacement characters
    // in their place, and names no file any more.
    *reason = queued.NativePath().contains(QChar::ReplacementCharacter)
                  ? kUnreadableName
                  : QStringLiteral("no such file");
    return {};
  }
  QString resolved = queued.NativePath();
  if (S_ISLNK(link.st_mode)) {
    // The file it leads to, every link on the way resolved: that is what is
    // read and copied (the copy refuses links themselves).
    resolved = QFileInfo(queued.NativePath()).canonicalFilePath();
    if (resolved.isEmpty()) {
      *reason = QStringLiteral("a link that leads nowhere");
      return {};
    }
  }
  // Looked up again because the first result describes the link, while the type checks below must
  // judge the file it leads to.
  struct stat info {};
  if (::lstat(QFile::encodeName(resolved).constData(), &info) != 0) {
    *reason = QStringLiteral("no such file");
    return {};
  }
  if (S_ISDIR(info.st_mode)) {
    *reason = QStringLiteral("a folder");
    return {};
  }
  // Refused before anything opens it: opening a FIFO for reading, for example, can block until
  // something writes to it.
  if (!S_ISREG(info.st_mode)) {
    *reason = QStringLiteral("not a regular file");  // FIFO, device, socket
    return {};
  }
  return fw::FolderItem(resolved);
}

QString typeOf(const QString& fileName) {
  const QString extension = modReusableMethods::returnExtension(fileName);
  return extension.isEmpty() ? QStringLiteral("Audio") : extension;
}

QString newTrackKey(const fw::Dictionary& dic, const std::function<void()>& yield) {
  QString key = general::getRandomKey();
  // The yield may let other code change dic, so each new key is looked up after it. The key
  // returned is not reserved: it counts as taken only once enterTrack has stored it.
  while (dic.HasKey(key)) {
    if (yield) yield();
    key = general::getRandomKey();
  }
  return key;
}

void enterTrack(fw::Dictionary& dic, const NewTrack& track) {
  // The order of kFields decides the order in which the entries are set.
  for (const trackFields::FieldSpec& spec : trackFields::kFields) {
    QVariant value = newValue(spec.field, track);
    if (!value.isValid()) continue;
    // The title is stored under the identifier itself.
    dic.setValue(spec.field == trackFields::Field::name
                     ? track.id
                     : trackFields::trackKey(track.id, spec.field),
                 std::move(value));
  }
}

Outcome importFile(const fw::FolderItem& queued, fw::Dictionary& dic, const fw::FolderItem& media,
                   const std::function<void()>& yield,
                   const std::function<void(const QString& copyName)>& beforeCopy) {
  // The default Outcome is Skipped, which the import sheet neither lists as refused nor counts as
  // a change.
  if (!queued.IsValid()) {
    return {};  // an entry without a file is passed over
  }
  modReusableMethods::debug(QStringLiteral("File to import: ") + queued.NativePath());
  QString reason;
  const fw::FolderItem source = sourceOf(queued, &reason);
  if (!source.IsValid()) {
    return refused(queued, reason);
  }
  // The bookmark serves the log alone, so it is made only while debugging is on.
  if (modReusableMethods::doDebug == 1) {
    modReusableMethods::debug(QStringLiteral("Getting bookmark"));
    modReusableMethods::debug(QStringLiteral("Bookmark: ") +
                              securityScopedBookmarks::createBookmarkData(source));
  }

  const media::AudioProbe probe = media::probeAudioFile(source.NativePath());
  // The tags are read with the asset the probe holds, so the probe has to come first.
  metareader::TagRecord tags = metareader::readTag(source, probe.asset.get());
  // Without a title tag the title is the name the user queued, not that of
  // the file a link leads to.
  if (source.NativePath() != queued.NativePath() &&
      tags[metareader::kTitle] == source.DisplayName()) {
    // A title equal to the target's display name is taken to mean that no title tag was found. A
    // link shown as "Intro" that leads to a file shown as "x1" is then titled "Intro".
    tags[metareader::kTitle] = queued.DisplayName();
  }
  const QString& title = tags[metareader::kTitle];
  // The probe's own error text is preferred as the reason; "not audio" stands in when it gave
  // none.
  if (title == kNotAudioTitle || !probe.opened || !probe.playable) {
    return refused(queued, probe.error.isEmpty() ? QStringLiteral("not audio") : probe.error);
  }
  modReusableMethods::debug(QStringLiteral("Meta title: ") + tags[metareader::kTitle]);
  modReusableMethods::debug(QStringLiteral("Meta artist: ") + tags[metareader::kArtist]);
  modReusableMethods::debug(QStringLiteral("Meta album: ") + tags[metareader::kAlbum]);
  modReusableMethods::debug(QStringLiteral("Meta type: ") + tags[metareader::kSource]);
  // Set before the video, length and copy checks, so it can hold the title of a file that is
  // refused further on. The import sheet shows it only after an Added outcome.
  general::strLastImport = title;

  if (probe.videoWidth > 0) {
    return refused(queued, QStringLiteral("a video"));
  }
  // A file without a usable length is never entered: its length could not
  // be shown or counted in the playlist's total.
  if (!std::isfinite(probe.duration) || probe.duration < 0) {
    return refused(queued, QStringLiteral("no usable length"));
  }
  NewTrack track;
  track.time = general::getTimecode(probe.duration);
  // Taken from the queued name, not from the link's target: a link "song.mp3" to "data.bin" gives
  // "mp3".
  track.type = typeOf(queued.Name());
  modReusableMethods::debug(QStringLiteral("File type: ") + track.type);

  track.id = newTrackKey(dic, yield);
  modReusableMethods::debug(QStringLiteral("Key: ") + track.id);
  const QString copyName = track.id + QLatin1Char('.') + track.type;
  // The type comes from the user's file name, so the joined name is checked before it becomes part
  // of a path or is handed to beforeCopy.
  if (!playlistKeys::isPlainFileName(copyName)) {
    return refused(queued, QStringLiteral("no usable file name"));
  }
  const QString destination = media.NativePath() + QLatin1Char('/') + copyName;
  modReusableMethods::debug(QStringLiteral("Copying audio file to: ") + destination);
  if (beforeCopy) beforeCopy(copyName);
  int writeError = 0;
  const int copied = packageCopy::copyFile(source.NativePath(), destination, &writeError);
  if (copied != 0) {
    // A failed copy may have left part of the file behind.
    QFile::remove(destination);
    if (writeError == ENOSPC || writeError == EDQUOT) {
      // The import sheet compares the reason with kNoSpace to choose its message, so this exact
      // constant must be returned.
      return refused(queued, kNoSpace);
    }
    return refused(queued, QStringLiteral("copy failed (%1)").arg(copied));
  }
  track.title = title;
  track.artist = tags[metareader::kArtist];
  track.album = tags[metareader::kAlbum];
  enterTrack(dic, track);
  modReusableMethods::debug(QStringLiteral("Added to dictionary"));
  Outcome out;
  out.kind = Outcome::Added;
  out.id = track.id;
  out.title = title;
  return out;
}

// Expects each name to end with a line end: "a\nb\n" plus one more gives the empty line before the
// closing sentence.
QString refusedMessage(const QString& errorList) {
  const QString eol = QStringLiteral("\n");
  return QStringLiteral("The following files can not be added to the playlist: ") + eol + eol +
         errorList + eol +
         QStringLiteral(
             "They do not appear to be audio files, or are protected with DRM and cannot be read.");
}

// An empty list would still give the heading and the closing sentence, so the caller tests for
// that first, as updateMain does.
QString noSpaceMessage(const QString& nameList) {
  const QString eol = QStringLiteral("\n");
  return QStringLiteral(
             "There is no space left on the disk that holds the playlist, so the following "
             "files were not added to the playlist: ") +
         eol + eol + nameList + eol +
         QStringLiteral("Make some space on the disk and add them again.");
}

// For the files sourceOf could not find while their names held a replacement character. Renaming
// helps because the name then encodes back to the bytes on disk.
QString unreadableNamesMessage(const QString& nameList) {
  const QString eol = QStringLiteral("\n");
  return QStringLiteral(
             "The names of the following files cannot be read, so they can not be "
             "added to the playlist: ") +
         eol + eol + nameList + eol +
         QStringLiteral("Rename them with letters of your language and add them again.");
}

}  // namespace audioImport
