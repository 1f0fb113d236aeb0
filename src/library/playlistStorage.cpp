#include "library/playlistStorage.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "app/trackFields.h"
#include "library/frmProgress.h"
#include "library/importJournal.h"
#include "library/listsView.h"
#include "library/playlistDocument.h"
#include "library/trackClipboard.h"
#include "library/trackListContents.h"
#include "library/trackStore.h"
#include "platform/framework/Clock.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/LateWriters.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Memory.h"
#include "platform/framework/NilObjectException.h"
#include "platform/framework/ProcessorsIdle.h"
#include "platform/framework/Thread.h"
#include "platform/framework/Timer.h"
#include "platform/framework/XmlDocument.h"
#include "platform/framework/XmlReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace playlistStorage {

const QString kLoadError =
    QStringLiteral("There was an error loading the playlist. Please try again.");

bool isOwnPackage(const fw::FolderItem& package) {
  if (!package.IsValid()) {
    return false;
  }
  struct stat info = {};
  const auto is = [&info](const fw::FolderItem& f, mode_t type) {
    return ::lstat(QFile::encodeName(f.NativePath()).constData(), &info) == 0 &&
           (info.st_mode & S_IFMT) == type;
  };
  return is(package, S_IFDIR) && is(package.Child(QStringLiteral("index.xml")), S_IFREG);
}

bool packageReadable(const fw::FolderItem& package) {
  if (!isOwnPackage(package)) {
    return false;
  }
  const fw::FolderItem indexXml = package.Child(QStringLiteral("index.xml"));
  try {
    fw::XmlDocument doc;
    playlistDocument::readFile(doc, indexXml.NativePath(), nullptr);
    return true;
  } catch (const fw::RuntimeException&) {
    return false;
  }
}

QString keepAside(const fw::FolderItem& package) {
  const QString path = package.NativePath();
  QString aside = path + QStringLiteral(".damaged");
  for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n) {
    aside = path + QStringLiteral(".damaged ") + QString::number(n);
  }
  if (!QDir().rename(path, aside)) {
    return QString();
  }
  modReusableMethods::debug(QStringLiteral("Unreadable playlist package kept as ") + aside);
  return aside;
}

// What reading a playlist document whole gives the open: the dictionary, the track
// list's rows (made pending, from the tracks as they were read) and their lengths
// added up, or the first damaged track's fault.
struct ReadTracks {
  std::shared_ptr<fw::Dictionary> dic;
  std::vector<fw::ListBox::Row> rows;
  double totalSeconds = 0;
  std::exception_ptr fault;
};

namespace {

bool gQuiet = false;

ListedDocument gParsed;

// The track list's rows of a read, made from its tracks as they come: for a large
// document on a thread of its own, which makes them while the reading goes on (the rows
// are a large part of what reading takes), else at once. The tracks go over a chunk at a
// time; the chunks are used again, so that handing them over takes no fresh memory.
class RowFeed {
 public:
  // Rows go into tracks (their total length with them), made by `maker`; tracks is not
  // touched elsewhere until finish() has returned.
  RowFeed(ReadTracks& tracks, const fw::ListBox::RowMaker& maker, bool onThread)
      : mTracks(tracks), mMaker(maker) {
    if (onThread) {
      try {
        mThread = std::thread([this] { run(); });
      } catch (const std::system_error&) {
        // No thread: every row is made as its track comes.
      }
    }
  }
  ~RowFeed() { stop(true); }
  RowFeed(const RowFeed&) = delete;
  RowFeed& operator=(const RowFeed&) = delete;

  void add(const QString& id, const QString& time) {
    // The length is read here: a text that repeats from track to track is one shared
    // string, whose count of holders the two threads would otherwise both change for
    // every track.
    bool ok = false;
    const double seconds = trackListContents::lengthSeconds(time, &ok);
    if (!mThread.joinable()) {
      addRow(id, seconds);
      return;
    }
    Track& t = mFilling.emplace_back();
    // A short identifier goes over as its characters, and the row's copy of it is made
    // there: the reading thread's own then goes once its batch is in, and the next
    // track's takes its place, instead of fresh memory for every track.
    if (id.size() <= kShortId) {
      t.idSize = static_cast<int>(id.size());
      std::copy_n(id.constData(), id.size(), t.shortId);
    } else {
      t.id = id;
    }
    t.seconds = seconds;
    if (mFilling.size() == kChunk) {
      handOver();
    }
  }
  // Once every track has come: waits for the last rows; raises what making them raised.
  void finish() {
    handOver();
    stop(false);
    if (mFault) {
      std::rethrow_exception(mFault);
    }
  }

 private:
  static constexpr int kShortId = 24;
  struct Track {
    QString id;  // unless it is short
    double seconds = 0;
    int idSize = -1;  // the characters of a short one
    QChar shortId[kShortId];
  };
  static constexpr size_t kChunk = 256;

  void addRow(const QString& id, double seconds) {
    std::vector<fw::ListBox::Row>& rows = mTracks.rows;
    if (rows.size() >= mMappedRows && rows.size() < rows.capacity()) {
      // The rows' room is reserved for more tracks than most documents hold: its pages are
      // had from the system a megabyte at a time as the rows reach them, in one call each,
      // instead of one fault per page (a long playlist's room is mapped afresh each time).
      constexpr size_t kAhead = (size_t{1} << 20) / sizeof(fw::ListBox::Row);
      const size_t to = std::min(rows.capacity(), rows.size() + kAhead);
      fw::MapPagesNow(rows.data() + rows.size(), rows.data() + to);
      mMappedRows = to;
    }
    fw::ListBox::Row& row = rows.emplace_back();
    row.maker = &mMaker;
    row.tags.emplace_back(id);
    row.amount = trackListContents::lengthMicros(seconds);
    mTracks.totalSeconds += seconds;
  }
  void handOver() {
    if (mFilling.empty()) {
      return;
    }
    std::vector<Track> next;
    {
      const std::lock_guard<std::mutex> lock(mMutex);
      mFull.push_back(std::move(mFilling));
      if (!mSpare.empty()) {
        next = std::move(mSpare.back());
        mSpare.pop_back();
      }
    }
    mWake.notify_one();
    mFilling = std::move(next);
    mFilling.reserve(kChunk);
  }
  // Ends the thread once it has made the rows handed over, or (dropped) at once.
  void stop(bool dropped) {
    if (!mThread.joinable()) {
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mMutex);
      mEnded = true;
      mDropped = dropped;
    }
    mWake.notify_one();
    mThread.join();
  }
  void run() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      mWake.wait(lock, [this] { return !mFull.empty() || mEnded; });
      if (mFull.empty() || mDropped) {
        return;
      }
      std::vector<Track> chunk = std::move(mFull.front());
      mFull.pop_front();
      lock.unlock();
      try {
        for (const Track& t : chunk) {
          if (!mFault) {
            addRow(t.idSize >= 0 ? QString(t.shortId, t.idSize) : t.id, t.seconds);
          }
        }
      } catch (...) {
        mFault = std::current_exception();
      }
      chunk.clear();
      lock.lock();
      mSpare.push_back(std::move(chunk));
    }
  }

  ReadTracks& mTracks;
  size_t mMappedRows = 0;  // the rows' room up to this has been mapped (addRow)
  const fw::ListBox::RowMaker& mMaker;
  std::vector<Track> mFilling;  // the reading thread's
  std::thread mThread;
  std::exception_ptr mFault;  // the thread's, read after it ended
  std::mutex mMutex;
  std::condition_variable mWake;
  std::deque<std::vector<Track>> mFull;
  std::vector<std::vector<Track>> mSpare;
  bool mEnded = false;
  bool mDropped = false;
};

// A document from this size on (some two thousand tracks) has its rows made on a thread
// of their own.
constexpr qint64 kRowThreadBytes = qint64{1} << 20;

// Reads the document at path whole into doc (its root element) and tracks. Raises
// when the document is not well-formed, and (without trackFault) on a damaged track.
void readWhole(fw::XmlDocument& doc, const QString& path, ReadTracks& tracks,
               ProgressSheetGuard* progress, bool trackFault) {
  static const int kKey = trackFields::indexOf(trackFields::Field::id);
  static const int kTime = trackFields::indexOf(trackFields::Field::time);
  tracks.rows.clear();
  tracks.totalSeconds = 0;
  // Room for as many rows as the file could hold tracks of a few hundred bytes: what
  // is never filled is never touched. Never so much that the heap maps it on its own
  // (from 32 MiB on, as the framework sets it up: some 320,000 rows): a playlist of
  // 200,000 tracks then puts its rows into memory the last one freed, instead of having
  // 20 MB mapped afresh and faulted in on every open; a longer one grows its room.
  constexpr size_t kMostRows = (size_t{32} << 20) / sizeof(fw::ListBox::Row) - 1;
  const qint64 bytes = QFileInfo(path).size();
  tracks.rows.reserve(std::min(static_cast<size_t>(bytes / 256), kMostRows));
  // The rows' thread only where a processor is idle for it: else it would take turns with
  // the reading on one processor and make the open slower than making each row at once.
  RowFeed feed(tracks, trackListContents::playlistRowMaker(),
               bytes >= kRowThreadBytes && fw::ProcessorsIdle() > 0);
  tracks.dic = playlistDocument::readFile(
      doc, path, progress,
      [&feed](const trackFields::Track& track) { feed.add(track.text[kKey], track.text[kTime]); },
      trackFault ? &tracks.fault : nullptr,
      playlistDocument::RecordFields{1} << kKey | playlistDocument::RecordFields{1} << kTime);
  feed.finish();
  if (tracks.fault) {
    tracks.rows = {};
  }
}

void tell(const QString& message) {
  if (gQuiet) {
    modReusableMethods::debug(message);
  } else {
    fw::MessageBox(message);
  }
}

}  // namespace

QuietLoadErrors::QuietLoadErrors() : mWas(gQuiet) { gQuiet = true; }
QuietLoadErrors::~QuietLoadErrors() { gQuiet = mWas; }

namespace {

// The read started by readAhead, while it is not taken.
struct Ahead {
  QString path;
  ListedDocument listed;
  std::thread thread;
  ~Ahead() {
    if (thread.joinable()) {
      thread.join();
    }
  }
};
std::unique_ptr<Ahead> gAhead;

// The read ahead of path, when it read the file as it still is.
std::optional<ListedDocument> takeAhead(const QString& path) {
  const std::unique_ptr<Ahead> ahead = std::move(gAhead);
  if (!ahead) {
    return std::nullopt;
  }
  if (ahead->thread.joinable()) {
    ahead->thread.join();
  }
  if (ahead->path != path || !ahead->listed.doc ||
      !ahead->listed.doc->IsLoadedFromUnchanged(path)) {
    return std::nullopt;
  }
  return std::move(ahead->listed);
}

ListedDocument readNow(const QString& path, bool whole) {
  ListedDocument listed{std::make_shared<fw::XmlDocument>(), path, nullptr};
  if (whole) {
    listed.tracks = std::make_shared<ReadTracks>();
    readWhole(*listed.doc, path, *listed.tracks, nullptr, true);
  } else {
    // Only the root element is taken; the rest is read over, and must be well-formed.
    struct RootOnly : fw::XmlReader::Handler {
      void startElement(const fw::XmlReader::Element&) override {}
    } rootOnly;
    listed.doc->LoadFile(path, rootOnly, playlistDocument::readBounds());
  }
  return listed;
}

}  // namespace

void readAhead(const QString& path) {
  if (gAhead && gAhead->path == path) {
    return;  // already being read (or read, and not yet taken)
  }
  dropReadAhead();
  auto ahead = std::make_unique<Ahead>();
  ahead->path = path;
  Ahead* const into = ahead.get();
  try {
    into->thread = std::thread([into] {
      // Read at start: a quit meanwhile ends it.
      const playlistDocument::StopReadsOnQuit stoppable;
      try {
        into->listed = readNow(into->path, true);
      } catch (...) {
        into->listed = {};  // read again, where its fault is told
      }
    });
  } catch (const std::system_error&) {
    return;  // no thread: the file is read when it is listed
  }
  gAhead = std::move(ahead);
}

void dropReadAhead() { static_cast<void>(takeAhead(QString())); }

ListedDocument readListed(const QString& path, bool whole) {
  if (std::optional<ListedDocument> ahead = takeAhead(path); ahead && whole) {
    return std::move(*ahead);
  }
  return readNow(path, whole);
}

void keepParsed(ListedDocument listed) { gParsed = std::move(listed); }

namespace {

// Those of `ids` the track list has a row of.
QSet<QString> rowsOf(const QSet<QString>& ids) {
  QSet<QString> found;
  if (ids.isEmpty() || !listsView::installed()) return found;
  const ListsView& list = listsView::current();
  for (int r = 0; r < list.trackCount() && found.size() < ids.size(); ++r) {
    const QString id = list.trackID(r);
    if (ids.contains(id)) found.insert(id);
  }
  return found;
}

}  // namespace

void settleJournal(bool keepClipboardMedia, const std::function<bool()>& between,
                   const std::function<bool(const std::function<void()>&)>& away, bool fromRows) {
  if (!general::currentPlaylistDic || !general::currentPlaylistFile.IsValid()) {
    return;
  }
  const fw::FolderItem package = general::currentPlaylistFile.Parent();
  importJournal::settle(
      package, *general::currentPlaylistDic,
      keepClipboardMedia ? trackClipboard::mediaTakenFrom(QDir::cleanPath(package.NativePath()))
                         : QSet<QString>(),
      between, away, fromRows ? rowsOf : std::function<QSet<QString>(const QSet<QString>&)>());
}

bool openDocument(const fw::FolderItem& f) {
  // The read gives the window turns behind its sheet: the memory kept for it (the last
  // playlist's arrays and text blocks) is not given back meanwhile.
  const fw::KeepMemoryWhileBusy busy;
  ListedDocument parsed = std::move(gParsed);
  gParsed = {};
  // A document read whole as it was listed leaves nothing long to do: no sheet.
  const bool kept = parsed.doc && parsed.tracks && f.IsValid() && parsed.path == f.NativePath() &&
                    parsed.doc->IsLoadedFromUnchanged(f.NativePath());
  std::optional<ProgressSheetGuard> sheet;
  if (!kept) {
    sheet.emplace(QStringLiteral("Opening playlist..."));
  }
  if (!f.IsValid() || !f.Exists()) {
    general::currentPlaylist.reset();
    tell(QStringLiteral("This playlist does not exist. Please select another"));
    return false;
  }
  try {
    std::shared_ptr<fw::XmlDocument> doc;
    ReadTracks read;
    if (kept) {
      doc = std::move(parsed.doc);
      read = std::move(*parsed.tracks);
      parsed = {};
      if (read.fault) {
        std::rethrow_exception(read.fault);
      }
    } else {
      parsed = {};
      doc = std::make_shared<fw::XmlDocument>();
      readWhole(*doc, f.NativePath(), read, sheet->active() ? &*sheet : nullptr, false);
    }
    // The whole document has been read: only now does it replace the open
    // playlist, so a damaged file never leaves half a playlist behind. Its
    // tracks now live in the dictionary and the rows; the document keeps what
    // names the playlist and where it was read from.
    general::currentPlaylist = doc;
    general::currentPlaylistFile = f;
    general::currentPlaylistDic = read.dic;
    general::populateListFromRows(std::move(read.rows), read.totalSeconds);
    // The text of the document, and any playlist open before, are gone: their pages go
    // back once the program is idle, so that a save or another open right after finds
    // them still there.
    fw::ReleaseFreeMemoryWhenIdle();
    general::boolDirty = false;
    // Copies of an import or a paste that ended before its save, and files of
    // tracks the saved document no longer lists, are not left unlisted (those
    // the clipboard still takes stay while it does).
    settleJournal(true);
    // Nor the temporary file of a save that was killed.
    if (isOwnPackage(f.Parent())) {
      modReusableMethods::removeStaleTemporaries(f.Parent());
    }
  } catch (const fw::RuntimeException& e) {
    modReusableMethods::debug(QStringLiteral("Error loading playlist: ") + e.Message());
    general::currentPlaylist.reset();
    tell(kLoadError);
    return false;
  } catch (const fw::XmlReader::Stopped&) {
    // A quit during the start's read: the document is not at fault, and nothing changed.
    modReusableMethods::debug(QStringLiteral("Playlist not opened: the program is quitting"));
    return false;
  }
  return true;
}

namespace {

// Before the document's root element: rootElementOf, below.
QByteArray rootOf(const QByteArray& utf8);

}  // namespace

bool writeDocument(const fw::FolderItem& target, fw::XmlDocument& doc, ProgressSheetGuard* sheet,
                   const playlistDocument::RowHook& between, const modReusableMethods::Flush& flush,
                   const std::function<bool()>& settleBetween) {
  general::checkCreateFolders();
  // The saved tracks are the track list's rows: a list being refilled after a search is
  // made whole first; with no window showing the list there is nothing to save them from,
  // and nothing is written.
  general::finishRefill();
  if (!general::currentPlaylistDic || !listsView::installed()) {
    throw fw::NilObjectException();
  }
  // The text goes into the new file a piece at a time as it is made, and that file
  // takes the target's place only once it is whole: a failure while it is made
  // leaves the target as it was. The document object keeps the root element of what
  // was written.
  modReusableMethods::debug(QStringLiteral("Saving to playlist file: ") + target.URLPath());
  QByteArray head;
  // The journal's names (a cut's, a Delete's) are on the disk before the document that
  // no longer lists them takes the old one's place: flushed with the new file.
  const fw::FolderItem package = target.Parent();
  const modReusableMethods::Flush flushWithJournal = [&package,
                                                      &flush](const std::function<void()>& work) {
    const auto both = [&package, &work] {
      work();
      importJournal::flushJournal(package);
    };
    if (!flush) {
      both();
      return true;
    }
    return flush(both);
  };
  const bool written = modReusableMethods::streamToFile(
      target,
      [&head, sheet, &between](const modReusableMethods::ByteSink& sink) {
        playlistDocument::write(*general::currentPlaylistDic, listsView::current(), sheet, sink,
                                &head, between);
      },
      flushWithJournal);
  if (head.isEmpty()) {  // the new file could not be made
    head = playlistDocument::documentStart(*general::currentPlaylistDic,
                                           listsView::current().trackCount());
  }
  doc.LoadXml(rootOf(head));
  doc.KeepRootOnly();
  fw::ReleaseFreeMemoryWhenIdle();
  // The files the saved document no longer lists go now (the clipboard's kept).
  if (written && general::currentPlaylistFile.IsValid() &&
      target.NativePath() == general::currentPlaylistFile.NativePath()) {
    settleJournal(true, settleBetween, flush, true);
  }
  return written;
}

namespace {

// Rows written between two looks at the clock; a turn of the window comes only at
// the start of such a block, before anything of it has been read. The first block is
// written in the command's own turn whatever the clock says: a playlist of no more rows
// is saved whole before the command ends, also on a busy machine that held the program
// off for a while.
constexpr int kTurnRows = 256;
// How long a save writes before the window's next turn.
constexpr double kTurnMicroseconds = 8000;

// What the playlist's rows were when the save began: a change of any of them ends it.
uint64_t gRowsChanged = 0;

// Raised at a turn after which the playlist is no longer what the save began with.
class Superseded : public fw::RuntimeException {
 public:
  Superseded() : fw::RuntimeException(QStringLiteral("The playlist changed while it was saved")) {}
};

class TurnsSave : public fw::Thread {
 public:
  void Run() override;
  // The save started over after a change: the timer starts it again.
  bool again = false;
};

std::unique_ptr<TurnsSave> gSave;
fw::Timer* gAgain = nullptr;

struct Began {
  fw::Dictionary* dic = nullptr;
  uint64_t stamp = 0;
  uint64_t rows = 0;
  int count = 0;
  QString file;
};

Began nowState() {
  Began b;
  b.dic = general::currentPlaylistDic.get();
  b.stamp = b.dic != nullptr ? b.dic->stamp() : 0;
  b.rows = gRowsChanged;
  b.count = listsView::installed() ? listsView::current().trackCount() : -1;
  b.file = general::currentPlaylistFile.NativePath();
  return b;
}

// A save in turns writes the file, the document and the journal at its end: while a reader
// holds the late writers off (another save, an export), it waits at its turn.
void waitWhileHeld() {
  while (fw::LateWriters::held()) {
    fw::Thread::Current()->Sleep(5);
  }
}

bool same(const Began& a, const Began& b) {
  return a.dic == b.dic && a.stamp == b.stamp && a.rows == b.rows && a.count == b.count &&
         a.file == b.file;
}

// Whether the whole playlist can be saved now: an open playlist, its window, no
// search showing only some of its rows.
bool savable() {
  return general::currentPlaylistDic && general::currentPlaylistFile.IsValid() &&
         listsView::installed() && listsView::current().searchText().isEmpty() &&
         !general::refillPending();
}

void TurnsSave::Run() {
  // A list being refilled after a search shows part of the playlist: it is whole first.
  general::finishRefill();
  if (!savable()) {
    return;
  }
  // The program is not idle while it saves: the heap's pages go back a while after
  // (a trim of a large heap would hold the window up in the middle of the save).
  const fw::KeepMemoryWhileBusy busy;
  const Began began = nowState();
  const fw::FolderItem target = general::currentPlaylistFile;
  double slice = fw::Microseconds();
  const playlistDocument::RowHook between = [&](int row) {
    if (row == 0 || row % kTurnRows != 0 || fw::Microseconds() - slice < kTurnMicroseconds) {
      return;
    }
    fw::Thread::YieldToNext();
    waitWhileHeld();
    if (!savable() || !same(began, nowState())) {
      throw Superseded();
    }
    slice = fw::Microseconds();
  };

  // A flush to the disk may take long, whatever the file's size (a busy disk held a small
  // playlist's three flushes for over a second): each runs on a thread of its own while the
  // window has turns, and the save goes on only once it has ended, in the same order as
  // ever (the file and the journal flushed before the file takes the old one's place, the
  // folder after that before any file goes). Once a flush has ended, the save goes on only
  // if the playlist is still what was written.
  bool superseded = false;
  const modReusableMethods::Flush flush = [&](const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread flusher;
    try {
      flusher = std::thread([&] {
        work();
        done.store(true, std::memory_order_release);
      });
    } catch (const std::system_error&) {
      work();  // no thread to be had: flushed here
      return true;
    }
    // Also when the save is stopped meanwhile (its stack unwinds from the sleep).
    struct Join {
      std::thread& t;
      ~Join() { t.join(); }
    } join{flusher};
    while (!done.load(std::memory_order_acquire)) {
      fw::Thread::Current()->Sleep(2);
    }
    waitWhileHeld();
    superseded = !savable() || !same(began, nowState());
    return !superseded;
  };
  // The journal's settling reads every track of a large playlist: it too gives the window
  // turns, and leaves the journal for the next save when the playlist changed meanwhile.
  const std::function<bool()> settleBetween = [&] {
    if (fw::Microseconds() - slice < kTurnMicroseconds) {
      return true;
    }
    fw::Thread::YieldToNext();
    waitWhileHeld();
    slice = fw::Microseconds();
    return savable() && same(began, nowState());
  };
  auto doc = std::make_shared<fw::XmlDocument>();
  bool written = false;
  try {
    written = writeDocument(target, *doc, nullptr, between, flush, settleBetween);
    if (superseded) {
      throw Superseded();
    }
  } catch (const Superseded&) {
    // The changed playlist is saved from the start once the window has had its turn.
    modReusableMethods::debug(QStringLiteral("Playlist changed while saved: saving again"));
    again = true;
    gAgain->setRunMode(fw::Timer::RunModes::Single);
    return;
  }
  general::currentPlaylist = doc;
  if (written) {
    // What was written is the playlist as it stands: nothing is left to save.
    if (same(began, nowState())) {
      general::boolDirty = false;
    }
    modReusableMethods::debug(QStringLiteral("Playlist saved"));
    // The entries of the tracks a Delete or a cut removed are squeezed out now, in a turn
    // of their own after the save's, rather than by whatever next asks for an index: the
    // first key of a search typed after the Delete.
    fw::Thread::YieldToNext();
    if (general::currentPlaylistDic && general::currentPlaylistDic.get() == began.dic) {
      static_cast<void>(trackStore::countWithoutFullStop(*general::currentPlaylistDic));
    }
    return;
  }
  fw::Thread::RunOnMainStack(
      [] { fw::MessageBox(QStringLiteral("Failed to save playlist. Please try again.")); });
}

void startAgain() {
  if (fw::LateWriters::held()) {
    gAgain->setRunMode(fw::Timer::RunModes::Single);  // once the reader has ended
    return;
  }
  if (gSave && gSave->State() == fw::Thread::NotRunning && gSave->again) {
    saveInTurns();
  }
}

}  // namespace

void saveInTurns() {
  cancelSaveInTurns();
  general::finishRefill();
  if (!savable()) {
    return;
  }
  if (gAgain == nullptr) {
    gAgain = new fw::Timer();  // lives as long as the program
    // Edits often come in runs (keys held, a drag): the save waits for a pause.
    gAgain->setPeriod(50);
    gAgain->Action = [] { startAgain(); };
  }
  gSave = std::make_unique<TurnsSave>();
  gSave->Start();
  // The first turn runs now: a playlist that is written within it is saved when the
  // command ends.
  fw::Thread::YieldToNext();
  if (gSave && gSave->State() == fw::Thread::NotRunning && !gSave->again) {
    gSave.reset();
  }
}

bool savingInTurns() { return gSave && (gSave->State() != fw::Thread::NotRunning || gSave->again); }

void cancelSaveInTurns() {
  if (gAgain != nullptr) {
    gAgain->setRunMode(fw::Timer::RunModes::Off);
  }
  if (gSave && fw::Thread::Current() != gSave.get()) {
    gSave.reset();  // stops it: its stack unwinds, its unfinished file goes
  }
}

void rowsChanged() { ++gRowsChanged; }

}  // namespace playlistStorage

namespace {

// The document text's declaration and root element alone, closed at once: what the
// document object keeps of a saved text, read from it without reading over every track.
// The root's start tag ends at the first '>' outside an attribute value (a value holds
// no '"' but as an entity). A text that does not have that form is given back whole.
QByteArray rootElementOf(const QByteArray& utf8) {
  const qsizetype root = utf8.indexOf("<playlist");
  if (root < 0) {
    return utf8;
  }
  bool quoted = false;
  for (qsizetype i = root; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '>' && !quoted) {
      if (utf8[i - 1] == '/') {
        return utf8.left(i + 1);  // an empty root element
      }
      return utf8.left(i + 1) + "</playlist>\n";
    }
  }
  return utf8;
}

}  // namespace

namespace playlistStorage {
namespace {
QByteArray rootOf(const QByteArray& utf8) { return rootElementOf(utf8); }
}  // namespace
}  // namespace playlistStorage

namespace general {

void parseXMLtoDic() {
  if (!general::currentPlaylist) {
    throw fw::NilObjectException();
  }
  general::currentPlaylistDic = playlistDocument::read(
      *general::currentPlaylist, general::currentPlaylistFile.NativePath(), nullptr);
}

bool loadPlaylist(const QString& name) {
  if (!general::boolLibUpdate) {
    return loadPlaylistNew(name);
  }
  const fw::FolderItem old =
      general::appDataFolder().Child(QStringLiteral("Playlists")).Child(name);
  return playlistStorage::openDocument(old);
}

bool loadPlaylistNew(const QString& name) {
  modReusableMethods::debug(QStringLiteral("Opening playlist: ") + name);
  const fw::FolderItem package = general::fileLibrary.Child(name);
  const fw::FolderItem f = package.Child(QStringLiteral("index.xml"));
  modReusableMethods::debug(QStringLiteral("Using XML: ") + f.URLPath());
  // A package that is a link (or holds its document as one) would have every
  // save written through it, out of the library: it is not opened.
  if (QFileInfo(package.NativePath()).isSymLink() || QFileInfo(f.NativePath()).isSymLink()) {
    modReusableMethods::debug(QStringLiteral("Not a package of the library: ") +
                              package.NativePath());
    fw::MessageBox(playlistStorage::kLoadError);
    return false;
  }
  return playlistStorage::openDocument(f);
}

bool savePlaylist() {
  general::intQuietSave = false;
  return savePlaylistNew(general::currentPlaylistFile);
}

bool savePlaylistNew(const fw::FolderItem& target) {
  // A save on the window's turns gives way to this one, which writes everything it
  // would have.
  playlistStorage::cancelSaveInTurns();
  // The rows are read by their places while the sheet lets the event loop run: nothing
  // moves them or the dictionary until the file is written and its journal settled.
  const fw::LateWriters::Hold hold;
  auto doc = std::make_shared<fw::XmlDocument>();
  general::currentPlaylist = doc;
  ProgressSheetGuard sheet(QStringLiteral("Saving playlist..."), general::intQuietSave);
  const bool written =
      playlistStorage::writeDocument(target, *doc, sheet.active() ? &sheet : nullptr, {});
  sheet.close();
  if (!written) {
    fw::MessageBox(QStringLiteral("Failed to save playlist. Please try again."));
  }
  return written;
}

}  // namespace general
