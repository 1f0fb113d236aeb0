#include "library/trackClipboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "app/trackFields.h"
#include "library/frmProgress.h"
#include "library/importJournal.h"
#include "library/packageCopy.h"
#include "library/playlistKeys.h"
#include "library/playlistPaste.h"
#include "library/trackRows.h"
#include "library/trackStore.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/Clock.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Memory.h"
#include "platform/framework/Thread.h"
#include "platform/framework/WaitUntil.h"

namespace trackClipboard {

using trackFields::Field;

const std::array<Field, 28> kRecordFields = {
    Field::artist,    Field::album,     Field::semi,      Field::cent,      Field::tempo,
    Field::volume,    Field::path,      Field::type,      Field::time,      Field::loop1name,
    Field::loop1in,   Field::loop1out,  Field::loop2name, Field::loop2in,   Field::loop2out,
    Field::loop3name, Field::loop3in,   Field::loop3out,  Field::loop4name, Field::loop4in,
    Field::loop4out,  Field::loop5name, Field::loop5in,   Field::loop5out,  Field::bass,
    Field::treble,    Field::balance,   Field::bookmark};

namespace {

QString fieldKey(const QString& id, Field f) { return trackFields::trackKey(id, f); }

// The fields shown in the list's cells 1 to 10 (the title as nullptr) and
// kept as the tag of column 1, as general::trackListRow takes them.
constexpr Field kListed[11] = {Field::name, Field::time,    Field::artist, Field::album,
                               Field::type, Field::volume,  Field::tempo,  Field::semi,
                               Field::cent, Field::balance, Field::path};

// What the record keeps of a track, after its identifier: "" (the track's own
// key, its title) and the suffixes of the 28 record fields. The dictionary reads
// and removes them track by track, its identifier looked up once.
class TrackFields {
 public:
  static constexpr int kPerTrack = 1 + static_cast<int>(kRecordFields.size());

  TrackFields() {
    mSuffixes[0] = QString();
    for (size_t i = 0; i < kRecordFields.size(); ++i) {
      mSuffixes[i + 1] = trackFields::keySuffix(kRecordFields[i]);
    }
    for (size_t i = 0; i < mSuffixes.size(); ++i) {
      mViews[i] = mSuffixes[i];
    }
  }
  const QStringView* data() const { return mViews.data(); }
  QString key(QStringView id, int field) const {
    return id.toString() + mSuffixes[static_cast<size_t>(field)];
  }

 private:
  std::array<QString, kPerTrack> mSuffixes;
  std::array<QStringView, kPerTrack> mViews;
};

// Where field f of a record is among a track's TrackFields (after its own key).
size_t fieldAt(Field f) {
  return 1 + static_cast<size_t>(std::find(kRecordFields.begin(), kRecordFields.end(), f) -
                                 kRecordFields.begin());
}

const TrackFields& trackFieldSuffixes() {
  static const TrackFields fields;
  return fields;
}

std::vector<QStringView> viewsOf(const QStringList& ids) {
  return std::vector<QStringView>(ids.begin(), ids.end());
}

// Lets cooperative threads run every few milliseconds of a long loop.
class Pace {
 public:
  void step() {
    if (fw::Microseconds() - mLast >= 2000) {
      fw::Thread::YieldToNext();
      mLast = fw::Microseconds();
    }
  }

 private:
  double mLast = fw::Microseconds();
};

// Fresh keys for a record: 14 digits of now and a number from 0 to 99999, unique in the
// record (keys under two stamps never meet), made a run at a time into a buffer of the
// run's size rather than all at once.
class FreshKeys {
 public:
  static constexpr qsizetype kLongest = 14 + 5;

  FreshKeys() : mRandom(QRandomGenerator::system()->generate()) { restamp(); }

  // The next key, written at `to` (room for kLongest characters); its length.
  qsizetype next(char16_t* to, Pace& pace) {
    uint32_t number = 0;
    for (;;) {
      number = mRandom.bounded(kNumbers);
      if (!mUsed[number]) {
        break;
      }
      // Numbers of this second running out: the next second's stamp.
      if (++mMisses % 1000 == 0) {
        const QString stamp = stampNow();
        if (stamp != QStringView(mStamp, 14)) {
          std::copy_n(stamp.utf16(), 14, mStamp);
          mUsed.assign(kNumbers, false);
        }
      }
      pace.step();
    }
    mUsed[number] = true;
    std::copy_n(mStamp, 14, to);
    char16_t digits[5];
    int n = 0;
    for (uint32_t rest = number; n == 0 || rest > 0; rest /= 10) {
      digits[n++] = static_cast<char16_t>(u'0' + rest % 10);
    }
    qsizetype length = 14;
    while (n > 0) {
      to[length++] = digits[--n];
    }
    if (++mMade % 64 == 0) {  // the clock read now and then
      pace.step();
    }
    return length;
  }

 private:
  static constexpr uint32_t kNumbers = 100000;
  static QString stampNow() { return general::getRandomKey().left(14); }
  void restamp() {
    const QString stamp = stampNow();
    std::copy_n(stamp.utf16(), 14, mStamp);
  }

  std::vector<bool> mUsed = std::vector<bool>(kNumbers);  // taken under the current stamp
  char16_t mStamp[14] = {};
  QRandomGenerator mRandom;
  int mMisses = 0;
  int mMade = 0;
};

// About what the dictionary keeps of texts for `count` tracks `stems` with their fields
// `values` (kPerTrack a track, `stride` apart) and a package folder each: a little more
// than the texts' bytes (the stems in UTF-16) with their lengths.
size_t textBytesOf(const QStringView* stems, int count, const trackStore::Stored* values,
                   int stride, const QByteArray& folder) {
  size_t bytes = 0;
  for (int t = 0; t < count; ++t) {
    bytes += static_cast<size_t>(stems[t].size()) * 2 + 2 + static_cast<size_t>(folder.size()) + 2;
    const trackStore::Stored* v = values + static_cast<ptrdiff_t>(t) * stride;
    for (int f = 0; f < TrackFields::kPerTrack; ++f) {
      qsizetype size = v[f].text.size();
      if (v[f].value) {
        size = v[f].value->typeId() == QMetaType::QString
                   ? static_cast<const QString*>(v[f].value->constData())->size()
                   : 0;
      }
      bytes += static_cast<size_t>(size) + 2;
    }
  }
  return bytes + bytes / 8;
}

// A record of the tracks `ids`, under fresh keys (FreshKeys).
std::shared_ptr<fw::Dictionary> recordTracks(const fw::Dictionary& dic,
                                             const std::vector<QStringView>& idViews,
                                             const QString& packageFolder,
                                             trackStore::StemPlaces* places = nullptr) {
  constexpr int kPerTrack = TrackFields::kPerTrack;
  const TrackFields& fields = trackFieldSuffixes();
  const int tracks = static_cast<int>(idViews.size());
  auto clip = std::make_shared<fw::Dictionary>();
  Pace pace;
  // Each track's entries: its package folder, then its own key and its fields.
  const QString folderSuffix = trackFields::playlistFolderKey(QString());
  std::array<QStringView, kPerTrack + 1> suffixes;
  suffixes[0] = folderSuffix;
  std::copy_n(fields.data(), kPerTrack, suffixes.begin() + 1);
  // In runs of tracks, between which cooperative threads may run: each run's values are
  // read as kept (a text not read yet goes into the record as text), each track's after
  // the room for its package folder, and recorded while they are at hand. A track that
  // cannot be recorded ends the record.
  constexpr int kRun = 32;
  std::vector<trackStore::Stored> v(static_cast<size_t>(kRun) * (kPerTrack + 1));
  std::array<QStringView, kRun> run;
  FreshKeys fresh;
  std::array<char16_t, static_cast<size_t>(kRun) * FreshKeys::kLongest> freshText;
  // The package folder goes in as UTF-8 text, as the dictionary keeps texts
  // (no value made for each track), unless it would not read back the same.
  const QVariant folder(packageFolder);
  const QByteArray folderText = packageFolder.toUtf8();
  const bool folderAsText =
      !packageFolder.isEmpty() && QString::fromUtf8(folderText) == packageFolder;
  for (int start = 0; start < tracks; start += kRun) {
    const int n = std::min(kRun, tracks - start);
    trackStore::peekFields(dic, idViews.data() + start, n, fields.data(), kPerTrack, v.data() + 1,
                           places, kPerTrack + 1);
    if (start == 0) {
      // Room for every entry, every track's stem and, judged by the first run's, their
      // texts: nothing grows (nor is hashed again) on the way.
      clip->reserve(tracks * (kPerTrack + 1), tracks,
                    textBytesOf(idViews.data(), n, v.data() + 1, kPerTrack + 1, folderText) /
                        static_cast<size_t>(n) * static_cast<size_t>(tracks));
    }
    for (int t = 0; t < n; ++t) {
      trackStore::Stored* to = v.data() + static_cast<ptrdiff_t>(t) * (kPerTrack + 1);
      for (int f = 0; f < kPerTrack; ++f) {
        if (!to[f + 1].found) {
          throw fw::KeyNotFoundException(QStringLiteral("Key not found: ") +
                                         fields.key(idViews[static_cast<size_t>(start + t)], f));
        }
      }
      to[0].found = true;
      to[0].value = folderAsText ? nullptr : &folder;
      to[0].text = folderAsText ? QByteArrayView(folderText) : QByteArrayView();
      char16_t* const key = freshText.data() + static_cast<ptrdiff_t>(t) * FreshKeys::kLongest;
      run[static_cast<size_t>(t)] = QStringView(key, fresh.next(key, pace));
    }
    trackStore::setStoredFields(*clip, run.data(), n, suffixes.data(), kPerTrack + 1, v.data());
    pace.step();
  }
  return clip;
}

QStringList idsOfRows(const fw::ListBox& list, const std::vector<int>& rows) {
  QStringList ids;
  ids.reserve(static_cast<qsizetype>(rows.size()));
  for (int r : rows) {
    ids << list.CellTag(r, 0).toString();
  }
  return ids;
}

// The Media folder of a package, provided it stays inside the package once
// its links are followed; an invalid item otherwise. Not created here.
fw::FolderItem mediaWithin(const fw::FolderItem& package) {
  const fw::FolderItem media = package.Child(QStringLiteral("Media"));
  return media.ResolvedWithin(package);
}

// Copies source whole onto dest; no part of a failed copy stays. *noSpace
// tells whether the copy failed for a full disk or quota.
bool copyWhole(const QString& source, const QString& dest, bool* noSpace) {
  int writeError = 0;
  if (packageCopy::copyFile(source, dest, &writeError) == 0) {
    return true;
  }
  *noSpace = writeError == ENOSPC || writeError == EDQUOT;
  QFile::remove(dest);
  return false;
}

// How long a paste's copies go on before the progress sheet shows them.
constexpr double kSheetAfterMicroseconds = 300000;
// How often the window looks at how far the copies are.
constexpr int kLookMilliseconds = 25;

// A track of a paste as the window's thread reads it from the clipboard, and what the
// paste's own thread (pasteFiles) finds for it: the copy of its file, unless a bookmark
// holds it. Its messages are logged in order on the window's thread.
struct PastedFile {
  QString path;    // its file's name in the clipboard, then in the playlist
  QString source;  // the package its file comes from
  bool bookmarked = false;
  bool good = true;      // false: left out
  bool copied = false;   // a copy was planned
  bool noSpace = false;  // the copy failed for a full disk or quota
  bool stopped = false;  // its copy was not made: the paste was asked to stop
  QString from, to, shown;
  QStringList messages;
};

// The file-system side of a paste, on the paste's own thread: the package's Media folder
// (made when missing and refused when it leads out of the package), each track's source
// (followed only as far as its package reaches) and a unique name for its copy, the names
// noted in the journal (on the disk before any copy is written), then the copies; a failed
// copy leaves nothing at its target. Logs nothing.
void planAndCopy(std::vector<PastedFile>& files, const fw::FolderItem& package,
                 importJournal::Journal& journal, std::atomic<int>& made, std::atomic<int>& toCopy,
                 const std::atomic<bool>& stop) {
  fw::FolderItem target;  // the open package's Media folder, once a file goes there
  QSet<QString> names;    // the copies' names, each once
  QStringList noted;
  for (PastedFile& t : files) {
    if (t.bookmarked) {
      continue;
    }
    if (!target.IsValid()) {
      fw::FolderItem media = package.Child(QStringLiteral("Media"));
      if (!media.Exists()) {
        media.CreateAsFolder();
      }
      target = mediaWithin(package);
    }
    const fw::FolderItem sourcePackage(t.source);
    const fw::FolderItem file = playlistKeys::isPlainFileName(t.path)
                                    ? sourcePackage.Child(QStringLiteral("Media")).Child(t.path)
                                    : fw::FolderItem();
    t.shown = file.IsValid() ? file.NativePath() : t.source + QStringLiteral("/Media/") + t.path;
    const fw::FolderItem resolved = file.ResolvedWithin(sourcePackage);
    t.good = false;
    if (!resolved.IsValid() || resolved.IsFolder()) {
      t.messages << QStringLiteral("Paste failed. File ") + t.shown +
                        QStringLiteral(" does not exist");
    } else if (target.IsValid()) {
      fw::FolderItem dest;
      for (int attempt = 0; attempt < 100 && (!dest.IsValid() || names.contains(dest.Name()));
           ++attempt) {
        dest =
            modReusableMethods::getUniqueFile(target, modReusableMethods::returnExtension(t.path));
      }
      if (dest.IsValid() && !names.contains(dest.Name())) {
        names.insert(dest.Name());
        t.good = true;
        t.copied = true;
        t.from = resolved.NativePath();
        t.to = dest.NativePath();
        t.path = dest.Name();
        noted << t.path;
        t.messages << QStringLiteral("Pasting media file to: ") + dest.NativePath();
      } else {
        t.messages << QStringLiteral("Paste failed. Could not copy ") + t.shown +
                          QStringLiteral(".");
      }
    }
  }
  toCopy.store(static_cast<int>(noted.size()), std::memory_order_release);
  if (noted.isEmpty()) {
    return;
  }
  journal.noteUnflushed(noted);
  journal.flushNoted();
  for (PastedFile& t : files) {
    if (!t.copied) {
      continue;
    }
    bool full = false;
    if (stop.load(std::memory_order_acquire)) {
      // A quit cuts the paste short after the file in hand: the names the journal
      // holds of the copies not made stand for no file.
      t.good = false;
      t.stopped = true;
    } else if (!copyWhole(t.from, t.to, &full)) {
      t.good = false;
      t.noSpace = full;
      t.messages << QStringLiteral("Paste failed. Could not copy ") + t.shown + QStringLiteral(".");
    }
    made.fetch_add(1, std::memory_order_release);
  }
}

// Runs planAndCopy on a thread of its own while the event loop runs (the progress sheet
// shows how many copies are done once they take a while). Returns when every copy has
// been tried, or, once a quit asks the paste to stop, when the copy in hand is done;
// whether it was asked to stop.
bool pasteFiles(std::vector<PastedFile>& files, const fw::FolderItem& package) {
  // The journal is read here; the paste's thread only appends to it.
  importJournal::Journal journal(package);
  // The program is not idle meanwhile: the heap keeps its pages till after.
  const fw::KeepMemoryWhileBusy busy;
  std::atomic<int> made{0};
  std::atomic<int> toCopy{-1};  // known once every track is planned
  std::atomic<bool> finished{false};
  std::atomic<bool> stop{false};
  // The window takes no command while the copies are made; a quit stops them after the
  // file in hand.
  fw::BusyCommand command;
  command.setStop(
      [&] { stop.store(true, std::memory_order_release); },
      [&] { fw::BusyCommand::waitFor([&] { return finished.load(std::memory_order_acquire); }); });
  std::thread worker([&] {
    planAndCopy(files, package, journal, made, toCopy, stop);
    finished.store(true, std::memory_order_release);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
  });
  struct Join {
    std::thread& t;
    ~Join() { t.join(); }
  } join{worker};
  // The loop looks at how far the copies are on a timer of its own, and the paste's thread
  // wakes it once, when it is done. (A wake-up posted after each copy took the lock of the
  // window's event queue each time: a loaded machine that held that thread off while it
  // had the lock held the window too, some 50 ms at a time.)
  QTimer look;
  look.setInterval(kLookMilliseconds);
  look.start();
  std::optional<ProgressSheetGuard> sheet;
  const double began = fw::Microseconds();
  int shown = -1;
  fw::waitUntil(
      [&] {
        const bool done = finished.load(std::memory_order_acquire);
        const int total = toCopy.load(std::memory_order_acquire);
        if (!sheet && !done && total > 0 && fw::Microseconds() - began > kSheetAfterMicroseconds) {
          sheet.emplace(QStringLiteral("Pasting tracks..."));
          if (sheet->active()) {
            sheet->setMaximum(total);
          }
        }
        const int now = made.load(std::memory_order_acquire);
        if (sheet && sheet->active() && now != shown) {
          sheet->step(now);
          shown = now;
        }
        return done;
      },
      QDeadlineTimer(QDeadlineTimer::Forever));
  return stop.load(std::memory_order_acquire);
}

// A long list's sort of its rows asked for just before the paste (a heading click, which
// a short list answers at once) lands before the paste adds anything: the pasted tracks
// then go after the rows in the order asked for, whatever the list's length, and the
// heading's mark goes as the first row is appended. The window takes no command meanwhile;
// a quit ends the wait, and the sort is then dropped with the mark, the rows kept in
// their order. A sort that has not landed within kSortLandMs is carried out then, at once
// (fw::ListBox::FinishSort), and the paste goes on after it. False when a quit ended it.
bool letSortLand(fw::ListBox& list) {
  if (!list.Sorting()) {
    return true;
  }
  constexpr int kSortLandMs = 4000;
  bool stop = false;
  fw::BusyCommand command;
  command.setStop([&stop] { stop = true; });
  modReusableMethods::debug(QStringLiteral("Paste waits for the sort of the rows to land"));
  if (!fw::waitUntil([&] { return stop || !list.Sorting(); }, QDeadlineTimer(kSortLandMs)) &&
      !stop) {
    modReusableMethods::debug(
        QStringLiteral("The sort did not land within %1 ms: it is made now").arg(kSortLandMs));
    list.FinishSort();
  }
  return !stop;
}

}  // namespace

int trackCount(const fw::Dictionary& clip) {
  int n = 0;
  for (int i = 0; i < clip.Count(); ++i) {
    n += trackStore::keyHasFullStop(clip, i) ? 0 : 1;
  }
  return n;
}

std::vector<int> selectedRows(const fw::ListBox& list) { return list.SelectedRows(); }

std::shared_ptr<fw::Dictionary> record(const fw::Dictionary& dic, const QStringList& ids,
                                       const QString& packageFolder) {
  return recordTracks(dic, viewsOf(ids), packageFolder);
}

std::shared_ptr<fw::Dictionary> copy(const fw::ListBox& list, const fw::Dictionary& dic,
                                     const QString& packageFolder) {
  const std::vector<int> rows = selectedRows(list);
  if (rows.empty()) {
    return nullptr;
  }
  return record(dic, idsOfRows(list, rows), packageFolder);
}

std::shared_ptr<fw::Dictionary> cut(fw::ListBox& list, const std::vector<int>& rows,
                                    fw::Dictionary& dic, const QString& packageFolder) {
  if (rows.empty()) {
    return nullptr;
  }
  // The identifiers are read in place: the rows stay until the end.
  const std::vector<QStringView> idViews = list.CellTagTexts(rows, 0);
  // Everything is recorded before anything goes: a track that cannot be
  // recorded leaves the playlist as it was. The tracks are found once, for
  // the record and the removal.
  trackStore::StemPlaces places;
  std::shared_ptr<fw::Dictionary> clip = recordTracks(dic, idViews, packageFolder, &places);
  // Their files stay for the clipboard, named in the package's journal: once
  // neither a saved document nor the clipboard takes one, it goes.
  // The save of the document without them waits for the journal to reach the disk
  // (importJournal::flushJournal): the cut does not.
  if (importJournal::Journal journal{fw::FolderItem(packageFolder)}; journal.usable()) {
    journal.noteUnflushed(packageFilesOf(*clip));
  }
  // The entries go, then the rows.
  trackStore::removeFields(dic, idViews.data(), static_cast<int>(idViews.size()),
                           trackFieldSuffixes().data(), TrackFields::kPerTrack, &places);
  list.RemoveRows(rows);
  // The record this one replaces on the clipboard leaves its arrays for the next cut's;
  // they, and the heap's free pages, go back once the program is idle.
  fw::ReleaseFreeMemoryWhenIdle();
  return clip;
}

PasteResult paste(fw::ListBox& list, fw::Dictionary& dic, const QString& packageFolder,
                  const fw::Dictionary& clipboard) {
  PasteResult result;
  if (clipboard.Count() == 0) {
    return result;
  }
  result.ran = true;
  const fw::FolderItem package(packageFolder);
  std::vector<fw::ListBox::Row> rows;
  // The rows go in once, also when a failure ends the paste: a track in the
  // dictionary always has its row, so the next save keeps it.
  struct AddRows {
    fw::ListBox& list;
    std::vector<fw::ListBox::Row>& rows;
    ~AddRows() {
      if (!rows.empty()) {
        list.setSortedColumn(-1);
        list.AddRows(std::move(rows));
      }
    }
  } addRows{list, rows};
  // Each copy is named in the package's journal before it is written: until
  // a saved document lists it, the next open removes it.
  try {
    // First what each track needs for its file, read from the clipboard here as it is
    // kept (a track looked up once for all its fields); its file's copy is found, named
    // and made off the window's thread (the window goes on painting meanwhile, the sheet
    // showing how far the copies are).
    QStringList stems;
    for (int i = 0, n = clipboard.Count(); i < n; ++i) {
      if (!trackStore::keyHasFullStop(clipboard, i)) {
        stems << clipboard.keyView(i).toString();
      }
    }
    const std::vector<QStringView> stemViews = viewsOf(stems);
    const int tracks = static_cast<int>(stemViews.size());
    const QString folderSuffix = trackFields::playlistFolderKey(QString());
    const QString pathSuffix = trackFields::keySuffix(Field::path);
    const QString bookmarkSuffix = trackFields::keySuffix(Field::bookmark);
    const std::array<QStringView, 3> planSuffixes = {pathSuffix, bookmarkSuffix, folderSuffix};
    std::vector<trackStore::Stored> plan(static_cast<size_t>(tracks) * planSuffixes.size());
    trackStore::peekFields(clipboard, stemViews.data(), tracks, planSuffixes.data(),
                           static_cast<int>(planSuffixes.size()), plan.data());
    const auto missing = [&](int t, const QString& suffix) {
      return fw::KeyNotFoundException(QStringLiteral("Key not found: ") +
                                      stems[static_cast<qsizetype>(t)] + suffix);
    };
    std::vector<PastedFile> files(static_cast<size_t>(tracks));
    for (int t = 0; t < tracks; ++t) {
      const trackStore::Stored* v = plan.data() + static_cast<ptrdiff_t>(t) * 3;
      PastedFile& f = files[static_cast<size_t>(t)];
      for (int k = 0; k < 2; ++k) {
        if (!v[k].found) {
          throw missing(t, k == 0 ? pathSuffix : bookmarkSuffix);
        }
      }
      f.path = v[0].toString();
      f.bookmarked = !v[1].toString().isEmpty();
      if (!f.bookmarked) {
        if (!v[2].found) {
          throw missing(t, folderSuffix);
        }
        f.source = v[2].toString();
      }
    }
    plan = {};
    if (std::any_of(files.begin(), files.end(),
                    [](const PastedFile& f) { return !f.bookmarked; })) {
      result.stopped = pasteFiles(files, package);
    }
    for (const PastedFile& f : files) {
      for (const QString& m : f.messages) {
        modReusableMethods::debug(m);
      }
    }
    if (!result.stopped && !letSortLand(list)) {
      result.stopped = true;
    }
    // Each track that has its file goes in under a new identifier with the clipboard's
    // fields as they are kept, its file's name as its copy's; its row is made of the same
    // values. A track missing a field ends the paste before anything of it goes in.
    constexpr int kPerTrack = TrackFields::kPerTrack;
    const QStringView* suffixes = trackFieldSuffixes().data();
    const size_t pathAt = fieldAt(Field::path);
    std::array<trackStore::Stored, kPerTrack> v;
    rows.reserve(static_cast<size_t>(tracks));
    for (int t = 0; t < tracks; ++t) {
      const PastedFile& f = files[static_cast<size_t>(t)];
      const QStringView stem = stemViews[static_cast<size_t>(t)];
      trackStore::peekFields(clipboard, &stem, 1, suffixes, kPerTrack, v.data());
      const QString title = v[0].toString();
      if (!f.good) {
        if (f.stopped) {
          continue;
        }
        result.skipped << title;
        if (f.noSpace) {
          result.noSpace << title;
        }
        continue;
      }
      for (int k = 0; k < kPerTrack; ++k) {
        if (!v[static_cast<size_t>(k)].found) {
          throw missing(t, suffixes[k].toString());
        }
      }
      QString id = general::getRandomKey();
      while (dic.HasKey(id)) {
        id = general::getRandomKey();
      }
      const QVariant path(f.path);
      v[pathAt] = trackStore::Stored{true, &path, {}};
      const QStringView idView = id;
      trackStore::setStoredFields(dic, &idView, 1, suffixes, kPerTrack, v.data());
      QString fields[11];
      fields[0] = title;
      for (size_t c = 1; c < 11; ++c) {
        fields[c] = v[fieldAt(kListed[c])].toString();
      }
      rows.push_back(general::trackListRow(id, fields));
      ++result.appended;
    }
    result.completed = true;
  } catch (const std::exception& e) {
    modReusableMethods::debug(QStringLiteral("Paste stopped: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    modReusableMethods::debug(QStringLiteral("Paste stopped"));
  }
  return result;
}

int remove(fw::ListBox& list, fw::Dictionary& dic, const QString& packageFolder,
           fw::Dictionary* clipboard, const fw::FolderItem& temp) {
  const std::vector<int> rows = selectedRows(list);
  if (rows.empty()) {
    return 0;
  }
  const QStringList ids = idsOfRows(list, rows);

  // The package's files of the deleted tracks. One that a track staying in the
  // playlist still names is noted too: the journal's settling after the save keeps
  // every file the saved document lists, so nothing here reads the other tracks.
  QSet<QString> files;
  for (const QString& id : ids) {
    if (dic.Lookup(fieldKey(id, Field::bookmark), QString()).toString().isEmpty()) {
      files.insert(dic.Lookup(fieldKey(id, Field::path), QString()).toString());
    }
  }
  files.remove(QString());
  // What the clipboard takes from this package goes on living in Temp; when
  // that fails, the file stays where it is for as long as the clipboard
  // takes it (the journal names it, and the saves keep it till then).
  QSet<QString> clipboardTakes;
  if (clipboard != nullptr && !files.isEmpty() &&
      !playlistPaste::keepMediaOf(*clipboard, fw::FolderItem(packageFolder), temp, &files)) {
    for (int i = 0, n = clipboard->Count(); i < n; ++i) {
      const QString key = clipboard->Key(i);
      if (general::isTrackKey(key) &&
          QDir::cleanPath(
              clipboard->Lookup(trackFields::playlistFolderKey(key), QString()).toString()) ==
              QDir::cleanPath(packageFolder)) {
        const QString name = clipboard->Lookup(fieldKey(key, Field::path), QString()).toString();
        if (files.remove(name)) {
          clipboardTakes.insert(name);
        }
      }
    }
  }

  const fw::FolderItem package(packageFolder);
  const fw::FolderItem media = package.Child(QStringLiteral("Media"));
  const bool mediaInside = !media.Exists() || mediaWithin(package).IsValid();
  QSet<QString> noted;
  QStringList leaving;  // the files to remove once the document without them is saved
  for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
    if (!dic.Lookup(fieldKey(*it, Field::bookmark), QString()).toString().isEmpty()) {
      continue;
    }
    const QString name = dic.Lookup(fieldKey(*it, Field::path), QString()).toString();
    if (!playlistKeys::isPlainFileName(name) || noted.contains(name)) {
      continue;
    }
    const fw::FolderItem file = media.Child(name);
    if (!files.contains(name) && !clipboardTakes.contains(name)) {
      modReusableMethods::debug(QStringLiteral("Media file still in use: ") + file.URLPath());
      continue;
    }
    modReusableMethods::debug(QStringLiteral("Deleting media file: ") + file.URLPath());
    if (!mediaInside) {
      modReusableMethods::debug(QStringLiteral("Media folder leads out of the playlist: kept ") +
                                file.NativePath());
      continue;
    }
    noted.insert(name);
    leaving << name;
  }
  // Named in the package's journal before the tracks leave: the file goes
  // once the document without them is saved, and a kill before that keeps
  // the old document with its files. The save waits for the journal to reach
  // the disk before its document replaces the old one (importJournal::flushJournal).
  if (!leaving.isEmpty()) {
    importJournal::Journal(package).noteUnflushed(leaving);
  }
  list.RemoveRows(rows);
  const std::vector<QStringView> idViews = viewsOf(ids);
  trackStore::removeFields(dic, idViews.data(), static_cast<int>(idViews.size()),
                           trackFieldSuffixes().data(), TrackFields::kPerTrack);
  return static_cast<int>(ids.size());
}

QStringList packageFilesOf(const fw::Dictionary& clip) {
  QStringList names;
  for (int i = 0, n = clip.Count(); i < n; ++i) {
    if (trackStore::keyHasFullStop(clip, i)) {
      continue;
    }
    const QString key = clip.Key(i);
    if (!clip.Lookup(fieldKey(key, Field::bookmark), QString()).toString().isEmpty()) {
      continue;
    }
    const QString name = clip.Lookup(fieldKey(key, Field::path), QString()).toString();
    if (playlistKeys::isPlainFileName(name)) {
      names << name;
    }
  }
  return names;
}

QSet<QString> mediaTakenFrom(const QString& packageFolder) {
  QSet<QString> names;
  const std::shared_ptr<fw::Dictionary> clip = general::clipboardPlaylist;
  if (!clip) {
    return names;
  }
  const QString folder = QDir::cleanPath(packageFolder);
  for (int i = 0, n = clip->Count(); i < n; ++i) {
    if (trackStore::keyHasFullStop(*clip, i)) {
      continue;
    }
    const QString key = clip->Key(i);
    if (QDir::cleanPath(clip->Lookup(trackFields::playlistFolderKey(key), QString()).toString()) ==
            folder &&
        clip->Lookup(fieldKey(key, Field::bookmark), QString()).toString().isEmpty()) {
      names.insert(clip->Lookup(fieldKey(key, Field::path), QString()).toString());
    }
  }
  return names;
}

void selectAll(fw::ListBox& list) {
  Pace pace;
  for (int r = 0; r < list.RowCount(); ++r) {
    list.setSelected(r, true);
    pace.step();
  }
}

int rowAfterRemoval(int row, const std::vector<int>& removed) {
  const auto at = std::lower_bound(removed.begin(), removed.end(), row);
  if (at != removed.end() && *at == row) {
    return -1;
  }
  return row - static_cast<int>(at - removed.begin());
}

void keepClipboardMedia(const fw::FolderItem& working) {
  // A link in the package's place leads out of the library: nothing is read through it.
  if (!general::clipboardPlaylist || general::clipboardPlaylist->Count() == 0 ||
      QFileInfo(working.NativePath()).isSymLink()) {
    return;
  }
  general::checkCreateFolders();
  if (!playlistPaste::keepMediaOf(*general::clipboardPlaylist, working, general::tempFolder())) {
    modReusableMethods::debug(QStringLiteral("The clipboard's media could not all be kept"));
  }
}

void replaceClipboard(std::shared_ptr<fw::Dictionary> clip) {
  std::shared_ptr<fw::Dictionary> before = std::move(general::clipboardPlaylist);
  general::clipboardPlaylist = std::move(clip);
  if (before && before.use_count() == 1) {
    playlistPaste::releaseKeptMedia(*before, general::clipboardPlaylist.get(),
                                    general::tempFolder());
  }
}

QString openPackageFolder() {
  return QDir::cleanPath(general::currentPlaylistFile.Parent().NativePath());
}

}  // namespace trackClipboard
