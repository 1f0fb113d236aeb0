/*
 * Turns a carriage-return separated playlist file into a package folder holding copied audio and
 * an index.xml, then swaps it in for the working package. convert drives the work: parse cuts the
 * bytes into records of plain text, convertedValues turns a record's text into attribute values,
 * and trackLine writes them as one XML element. A track that can't be used is noted in
 * Result.errors and the rest go on, while a problem with the file or the package itself refuses
 * the whole conversion. The package grows in a folder set aside, so a build that fails or is
 * stopped doesn't reach the working one.
 */
#include "transfer/oldPlaylist.h"

#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "app/timecode.h"
#include "app/trackFields.h"
#include "library/listsView.h"
#include "library/packageCopy.h"
#include "library/playlistKeys.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "library/workingFolders.h"
#include "platform/framework/BusyCommand.h"
#include "platform/media/AudioProbe.h"
#include "transfer/audioImport.h"

namespace oldPlaylist {

namespace {

// Mac Roman, bytes 0x80 to 0xFF.
constexpr char16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

// Extensions a track's copy in Media may carry.
const QSet<QString> kAudioExtensions = {
    QStringLiteral("mp3"), QStringLiteral("m4a"),  QStringLiteral("m4b"),  QStringLiteral("m4p"),
    QStringLiteral("aac"), QStringLiteral("aif"),  QStringLiteral("aiff"), QStringLiteral("aifc"),
    QStringLiteral("wav"), QStringLiteral("wave"), QStringLiteral("flac"), QStringLiteral("ogg"),
    QStringLiteral("oga"), QStringLiteral("opus"), QStringLiteral("caf"),  QStringLiteral("mp2"),
    QStringLiteral("mpa"), QStringLiteral("ac3"),  QStringLiteral("wma"),  QStringLiteral("amr"),
    QStringLiteral("snd"), QStringLiteral("au")};

// A version-1 playlist is a few kilobytes; anything far larger is no playlist.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

// A whole number in decimal; a number that is not finite counts as 0.
QString whole(double x) {
  if (!std::isfinite(x)) x = 0;
  return QString::number(std::floor(x) + 0.0, 'f', 0);  // + 0.0: no "-0"
}

double finiteOrZero(double x) { return std::isfinite(x) ? x : 0.0; }

// Spreads one 0 to 100 setting over five bands, fading towards the middle value 1200 away from the
// affected end. A setting of 50 gives 1200 in all five; 100 for bass gives
// 2400,2400,2400,2000,1600 and 0 gives 0,0,0,400,800. Treble is the same list in reverse order.
QString bands(double n, bool bass) {
  const QString a = whole(24 * n), mid = whole(16 * n + 400), outer = whole(8 * n + 800);
  return bass ? QStringList{a, a, a, mid, outer}.join(QLatin1Char(','))
              : QStringList{outer, mid, a, a, a}.join(QLatin1Char(','));
}

// A value held within a field's range (NaN reads as 0 first).
double clampTo(double x, trackFields::Field f) {
  // NaN has to go first: it compares false with both bounds, so std::clamp would hand it back. An
  // infinity needs no such care and ends at the nearer bound.
  const trackFields::Range range = trackFields::rangeOf(f);
  return std::clamp(std::isnan(x) ? 0.0 : x, range.low, range.high);
}

// A loop edge as stored: -1 when it is unset, no finite number or negative;
// an edge past the longest time a track can have is put there. (The length a
// version-1 file claims is not checked against its audio, so an edge past it
// is kept: the player holds edges within what it decodes.)
QString loopEdge(const QString& text) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v) || v < 0) return QStringLiteral("-1");
  return v <= trackFields::kLongestTime ? text : QString::number(trackFields::kLongestTime, 'f', 3);
}

// Makes a value fit for a double-quoted XML attribute. Track names come from the file unchecked,
// and one stray quote or control character would make the whole index unreadable. Tabs and line
// breaks become spaces, and half a surrogate pair is dropped.
QString escaped(const QString& value) {
  QString out;
  out.reserve(value.size());
  const qsizetype n = value.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = value.at(i);
    switch (c.unicode()) {
      case '&':
        out += QLatin1String("&amp;");
        break;
      case '<':
        out += QLatin1String("&lt;");
        break;
      case '>':
        out += QLatin1String("&gt;");
        break;
      case '"':
        out += QLatin1String("&quot;");
        break;
      case 0xFFFE:
      case 0xFFFF:
        break;  // no character of XML 1.0
      default:
        if (c.isHighSurrogate() && i + 1 < n && value.at(i + 1).isLowSurrogate()) {
          out += c;
          // The low half is taken here together with its high half, and the index moves past it;
          // otherwise the next turn would see it alone and drop it.
          out += value.at(++i);
        } else if (c.isSurrogate()) {
          // half a pair: no character of XML 1.0
        } else {
          // Control characters have no place in an XML 1.0 document.
          out += c.unicode() < 0x20 ? QChar(u' ') : c;
        }
    }
  }
  return out;
}

// Starts from a fresh Result, so track errors gathered before a refusal are not passed on; the
// caller gets the message alone.
Result refusedWith(const QString& message) {
  Result r;
  r.kind = Result::Refused;
  r.message = message;
  return r;
}

void leftOut(Result& result, const Record& r, const QString& why) {
  // Adds to the text already there, so the tracks left out stay in the order of the file.
  result.errors +=
      QStringLiteral("Could not import: ") + r.name + QLatin1Char('\n') + why + QLatin1Char('\n');
}

}  // namespace

QString decodeLine(const QByteArray& line) {
  // Stateless makes a multi-byte sequence cut off at the end of the line count as an error; a
  // decoder that keeps state would wait for more bytes and report none.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(line);
  if (!utf8.hasError()) {
    return text;
  }
  // The failed attempt may hold replacement characters, so the line is decoded again from its
  // first byte. Each byte gives exactly one character here, and the choice is made per line: one
  // file can mix both encodings.
  text.clear();
  text.reserve(line.size());
  for (const char ch : line) {
    const auto b = static_cast<unsigned char>(ch);
    text += b < 0x80 ? QChar(b) : QChar(kMacRoman[b - 0x80]);
  }
  return text;
}

Parsed parse(const QByteArray& bytes) {
  Parsed p;
  const QList<QByteArray> raw = bytes.split('\r');
  // split gives one more piece than there are separators, so a file that ends in a carriage return
  // has an empty last line. Empty input still gives one empty piece, which then fails the header
  // check.
  p.lastLine = static_cast<int>(raw.size()) - 1;
  if (raw.isEmpty() ||
      decodeLine(raw[0]).compare(QLatin1String("playlist"), Qt::CaseInsensitive) != 0) {
    p.message = kNotAPlaylist;
    return p;
  }
  // Trimming also removes the line feed that CR LF line ends would leave at the start of each
  // line. The header above is compared untrimmed.
  auto line = [&](int n) { return decodeLine(raw[n]).trimmed(); };
  for (int r = 1; r <= p.lastLine - 1; r += 14) {
    // The last line a record uses is r + 12.
    if (r + 12 > p.lastLine) {
      // Lines count from 0 here, hence the + 1 for the number shown to the user. The 14th line of
      // a record is not read, so the last record may lack it.
      p.message = QStringLiteral(
                      "This playlist file is incomplete: the track that starts on line %1 lacks "
                      "some of its lines. Nothing was changed.")
                      .arg(r + 1);
      p.records.clear();
      return p;
    }
    Record rec;
    rec.firstLine = r;
    rec.name = line(r);
    rec.path = line(r + 1);
    rec.volume = line(r + 3);
    rec.treble = line(r + 4);
    rec.bass = line(r + 5);
    rec.pitch = line(r + 7);
    rec.tempo = line(r + 8);
    rec.loopIn = line(r + 9);
    rec.loopOut = line(r + 10);
    rec.length = line(r + 11);
    rec.loopSwitch = line(r + 12);
    p.records.push_back(rec);
  }
  return p;
}

double leadingNumber(const QString& line) {
  int i = 0;
  const int n = static_cast<int>(line.size());
  auto digits = [&] {
    const int from = i;
    while (i < n && line[i].isDigit() && line[i].unicode() < 0x80) ++i;
    return i - from;
  };
  if (i < n && (line[i] == u'-' || line[i] == u'+')) ++i;
  int count = digits();
  if (i < n && line[i] == u'.') {
    ++i;
    count += digits();
  }
  if (count == 0) return 0;
  // The end moves past the exponent only when digits follow it, so "3e" and "3e+" both read as 3.
  int end = i;
  if (i < n && (line[i] == u'e' || line[i] == u'E')) {
    ++i;
    if (i < n && (line[i] == u'-' || line[i] == u'+')) ++i;
    if (digits() > 0) end = i;
  }
  return line.left(end).toDouble();
}

QString typeOf(const QString& name) {
  const QString extension = modReusableMethods::returnExtension(name);
  return kAudioExtensions.contains(extension) ? extension : QStringLiteral("Audio");
}

// Used for the length, where "nan" or "inf" must be told apart from a plain 0, which is what
// leadingNumber makes of them. The words are matched as prefixes after an optional sign, so "inf"
// and "-Infinity" are both recognised.
double numberOf(const QString& line) {
  QStringView rest(line);
  double sign = 1;
  if (rest.startsWith(u'-') || rest.startsWith(u'+')) {
    sign = rest.startsWith(u'-') ? -1 : 1;
    rest = rest.mid(1);
  }
  if (rest.startsWith(QLatin1String("nan"), Qt::CaseInsensitive)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  if (rest.startsWith(QLatin1String("inf"), Qt::CaseInsensitive)) {
    return sign * std::numeric_limits<double>::infinity();
  }
  return leadingNumber(line);
}

bool convertedValues(const Record& r, QList<std::pair<QString, QString>>* values) {
  using trackFields::Field;
  // The record is judged before *values is written, so on false the caller's list is as it was. An
  // empty length line reads as 0 and is accepted.
  const double claimed = numberOf(r.length);
  if (!std::isfinite(claimed) || claimed < 0) {
    return false;
  }
  const double length = std::min(claimed, trackFields::kLongestTime);
  const double pitch = finiteOrZero(leadingNumber(r.pitch));
  // Rounds down, not towards zero, so that the cents left over are not negative: a pitch of -150
  // gives -2 semitones and 50 cents, which add up to -150 again.
  const double semi = std::floor(pitch / 100);
  // Any text but exactly "0" turns the loop on, an empty line included.
  const bool loopOn = r.loopSwitch != QLatin1String("0");
  // Each band group from the version-1 setting -255 to 255 as 0 to 100.
  const auto eq = [](const QString& line) {
    // A setting of 0 gives floor(255 / 510 * 100) = 50, the value for which bands writes 1200
    // throughout. The clamp catches settings outside -255 to 255.
    return std::clamp(std::floor((finiteOrZero(leadingNumber(line)) + 255) / 510 * 100), 0.0,
                      100.0);
  };
  *values = {
      {QStringLiteral("name"), r.name},
      {QStringLiteral("time"), general::getTimecode(length)},
      {QStringLiteral("artist"), QString()},
      {QStringLiteral("album"), QString()},
      {QStringLiteral("type"), typeOf(r.name)},
      {QStringLiteral("volume"),
       whole(clampTo(leadingNumber(r.volume) / 256 * 100, Field::volume)) + QLatin1Char('%')},
      {QStringLiteral("tempo"),
       whole(clampTo(leadingNumber(r.tempo) * 100, Field::tempo)) + QLatin1Char('%')},
      {QStringLiteral("semi"), whole(clampTo(semi, Field::semi))},
      {QStringLiteral("cent"), whole(clampTo((pitch / 100 - semi) * 100, Field::cent))},
      {QStringLiteral("balance"), QStringLiteral("50%")},
      {QStringLiteral("bass"), bands(eq(r.bass), true)},
      {QStringLiteral("treble"), bands(eq(r.treble), false)},
  };
  // The old format holds one loop, the new one five. Loops 2 to 5 are still written, named and
  // with both edges at -1, as is loop 1 when its switch is off.
  for (int loop = 1; loop <= 5; ++loop) {
    const bool set = loop == 1 && loopOn;
    const QString prefix = QStringLiteral("loop%1").arg(loop);
    values->push_back({prefix + QStringLiteral("name"), QStringLiteral("Loop %1").arg(loop)});
    values->push_back(
        {prefix + QStringLiteral("in"), set ? loopEdge(r.loopIn) : QStringLiteral("-1")});
    values->push_back(
        {prefix + QStringLiteral("out"), set ? loopEdge(r.loopOut) : QStringLiteral("-1")});
  }
  values->push_back({QStringLiteral("bookmark"), QString()});
  values->push_back({QStringLiteral("markerlabels"), QString()});
  values->push_back({QStringLiteral("markerlocs"), QString()});
  return true;
}

QString documentStart(const QString& id) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"") +
         escaped(id) +
         QStringLiteral(
             "\" name=\"Imported Playlist\" columns=\"18, 200, 100, 200, 200, 0, 60, "
             "60, 80, 60, 80\">\n");
}

// The path attribute has to equal the name convert gives the copy in Media, id + "." + type;
// change the two together.
QString trackLine(const QString& id, const QString& type, const Record& r) {
  QList<std::pair<QString, QString>> values;
  if (!convertedValues(r, &values)) return {};
  QString line = QStringLiteral("<track id=\"") + escaped(id) + QStringLiteral("\" path=\"") +
                 escaped(id + QLatin1Char('.') + type) + QLatin1Char('"');
  for (const auto& [key, value] : values) {
    line += QLatin1Char(' ') + key + QStringLiteral("=\"") + escaped(value) + QLatin1Char('"');
  }
  return line + QStringLiteral("/>");
}

Result convert(const fw::FolderItem& file, const Progress& progress) {
  modReusableMethods::debug(QStringLiteral("Importer started"));
  // The default Result has the kind Missing, so a file that isn't there ends without a message.
  if (!file.IsValid() || !file.Exists()) {
    return {};
  }
  // Read and check the whole file before anything changes.
  QString reason;
  const fw::FolderItem source = audioImport::sourceOf(file, &reason);
  if (!source.IsValid()) {
    return refusedWith(kNotAPlaylist);
  }
  QFile in(source.NativePath());
  // The size is tested before the file is opened, so an oversized file is never read into memory.
  if (in.size() > kMaxFileSize || !in.open(QIODevice::ReadOnly)) {
    return refusedWith(kNotAPlaylist);
  }
  const Parsed parsed = parse(in.readAll());
  in.close();
  if (!parsed.message.isEmpty()) {
    return refusedWith(parsed.message);
  }
  if (progress.started) progress.started(parsed.lastLine);

  // Comes after the file has passed its checks, so a refused playlist doesn't cause a save, and
  // before the swap, which replaces the working package the edits belong to.
  if (general::boolDirty) {
    general::clearSearch();
    general::savePlaylist();
  }
  general::checkCreateFolders();
  // Noted in the program's record before it is made, so that a kill leaves nothing the
  // next start does not remove.
  workingFolders::WorkingFolder building(playlistPackages::asideFolder(QStringLiteral("convert")));
  const fw::FolderItem& aside = building.folder();
  fw::FolderItem media = aside.Child(QStringLiteral("Media"));
  // A quit stops the conversion after the track in hand, and the package built so far
  // goes. When the display has gone the conversion never comes back from its turn: the
  // package goes from the hook.
  bool stopped = false;
  fw::BusyCommand command;
  command.setStop([&stopped] { stopped = true; }, [&building] { building.remove(); });
  Result result;
  try {
    if (!building.make() || !media.CreateAsFolder()) {
      building.remove();
      return refusedWith(QStringLiteral("Could not create the playlist package."));
    }
    playlistPackages::markAsPackage(aside);
    const QString name = playlistStorage::kWorkingPackage;
    // The playlist's id is the working package's name without its last five characters, so this
    // depends on the length of that name's suffix.
    QString text = documentStart(name.left(name.size() - 5));
    QSet<QString> used;
    for (const Record& r : parsed.records) {
      if (progress.track) progress.track(r.name);
      const fw::FolderItem track =
          audioImport::sourceOf(fw::FolderItem::FromClassicPath(r.path), &reason);
      QList<std::pair<QString, QString>> values;
      // The checks run from cheap to costly: the path, the length, the probe, then the copy. Each
      // failure leaves out this one track only.
      if (!track.IsValid()) {
        leftOut(result, r, QStringLiteral("Could not find file: ") + r.path);
      } else if (!convertedValues(r, &values)) {
        leftOut(result, r, QStringLiteral("No usable length: ") + r.length);
      } else {
        const media::AudioProbe probe = media::probeAudioFile(track.NativePath());
        const QString type = typeOf(r.name);
        modReusableMethods::debug(QStringLiteral("Type from extension: ") +
                                  modReusableMethods::returnExtension(r.name));
        QString id = general::getRandomKey();
        // Both tests are needed: the file test sees a clash only under the same type, while used
        // also catches an id already given to a track of another type.
        while (used.contains(id) || media.Child(id + QLatin1Char('.') + type).Exists()) {
          id = general::getRandomKey();
        }
        const QString copyName = id + QLatin1Char('.') + type;
        const QString destination = media.NativePath() + QLatin1Char('/') + copyName;
        // A file with a picture size is turned away even when its sound could be played.
        if (!probe.opened || !probe.playable || probe.videoWidth > 0) {
          leftOut(result, r, QStringLiteral("Not an audio file: ") + r.path);
        } else if (!playlistKeys::isPlainFileName(copyName) ||
                   packageCopy::copyFile(track.NativePath(), destination) != 0) {
          // A failed copy may leave part of a file behind, which would otherwise travel with the
          // package.
          QFile::remove(destination);
          leftOut(result, r, QStringLiteral("Could not copy file from: ") + r.path);
        } else {
          modReusableMethods::debug(QStringLiteral("Copying audio file to: ") + destination);
          used.insert(id);
          // Written only once the copy is in place, so the index doesn't name a file that failed
          // to arrive. trackLine can't come back empty here, as the length was accepted above.
          text += trackLine(id, type, r) + QLatin1Char('\n');
          ++result.converted;
        }
      }
      // Called for tracks left out as well, so the progress bar moves on by every record. The
      // caller's function may let events run, and that is when a quit can set stopped; hence the
      // test right after it.
      if (progress.stepped) progress.stepped();
      if (stopped) {
        building.remove();
        modReusableMethods::debug(QStringLiteral("Conversion stopped; its package removed"));
        result.kind = Result::Stopped;
        return result;
      }
    }
    text += QStringLiteral("</playlist>");
    if (!modReusableMethods::stringToFile(aside.Child(QStringLiteral("index.xml")), text)) {
      building.remove();
      return refusedWith(QStringLiteral("Could not save playlist index file"));
    }
    // The last check before the swap: an index that can't be read back must not take the place of
    // a working package that can.
    if (!playlistStorage::packageReadable(aside)) {
      building.remove();
      return refusedWith(QStringLiteral("The converted playlist could not be read back."));
    }
  } catch (const std::exception& e) {
    // Only std::exception becomes a refusal; anything else thrown goes on to the caller.
    modReusableMethods::debug(QStringLiteral("Conversion failed: ") + QString::fromUtf8(e.what()));
    building.remove();
    return refusedWith(QStringLiteral("The playlist could not be converted."));
  }
  switch (playlistPackages::replaceWorking(aside)) {
    case playlistPackages::Replaced::done:
      // Tells the guard where the folder now lives, which is only true once the swap has fully
      // succeeded.
      building.placed(general::fileLibrary.Child(playlistStorage::kWorkingPackage));
      break;
    case playlistPackages::Replaced::oldNotRemoved:
      return refusedWith(QStringLiteral("Error removing existing playlist file."));
    case playlistPackages::Replaced::newNotMoved:
      return refusedWith(QStringLiteral("There was an error importing the playlist."));
  }
  // Reached even if every track was left out; the playlist is then empty, and errors tells why.
  result.kind = Result::Converted;
  return result;
}

}  // namespace oldPlaylist
