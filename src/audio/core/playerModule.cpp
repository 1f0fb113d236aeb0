#include "audio/core/playerModule.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "app/securityScopedBookmarks.h"
#include "app/shutdown.h"
#include "app/trackEntry.h"
#include "audio/core/PlayerView.h"
#include "audio/core/Waveform.h"
#include "audio/core/frmPlayer.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/Memory.h"
#include "platform/framework/NilObjectException.h"
#include "platform/framework/WaitUntil.h"
#include "platform/framework/Window.h"

#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>
#include <utility>

namespace playerModule {

std::unique_ptr<media::AUPlayerMBS> player;
std::unique_ptr<media::AUPlayerMBS> previous;
bool playerReady = false;
int64_t intVolume = 0;
int64_t intPan = 0;
int64_t intSemi = 0;
int64_t intCent = 0;
int64_t intTempo = 0;
QString strEQ;
int64_t intPitch = 0;
double intSpeed = 0.0;
double intLoopIn = 0.0;
double intLoopOut = 0.0;
int64_t intCurrentLoop = 0;
bool boolIsLooping = false;
bool boolCountdown = false;
int64_t intCurrentCountdown = 5;
int64_t intCountdownPlay = 3;
int64_t intCountdownTrack = 3;
int64_t intJump = 5;
int64_t intExportRate = 256000;
bool boolUseNewRender = false;

namespace {

using modReusableMethods::debug;

// The path a bookmark text names, for the "not found" message: the text in
// front of the marker, without "file://localhost", blanks for "%20". A text
// without the marker is a plain URL path and is shown whole.
QString bookmarkPathText(const QString& bookmark) {
  QString path = bookmark;
  const qsizetype marker = path.indexOf(QStringLiteral("_bookmark:"));
  if (marker >= 0) path.truncate(marker);
  const qsizetype host = path.indexOf(QStringLiteral("file://localhost"));
  if (host >= 0) path.remove(host, 16);
  path.replace(QStringLiteral("%20"), QStringLiteral(" "));
  return path;
}

// Only a regular file can be decoded: a FIFO or a device would block the
// load forever, a folder cannot be played.
bool isRegularFile(const fw::FolderItem& file) {
  const QFileInfo info(file.NativePath());
  return info.exists() && info.isFile();
}

// A track of the playlist package names its file inside the package's Media
// folder. The name is one path component (FolderItem::Child refuses "..",
// "/" and the like); a link that leads out of the folder counts as missing.
bool staysInsideFolder(const fw::FolderItem& file, const fw::FolderItem& folder) {
  const fw::FolderItem resolved = file.ResolvedWithin(folder);
  // missing: reported as not found
  return resolved.IsValid() || resolved.LastErrorCode() == fw::FolderItem::NotFound;
}

void fail(const QString& message) {
  unloadTrack();
  fw::MessageBox(message);
}

bool gLoading = false;
// The track being loaded, and its load's stop, while it waits.
QString gLoadingTrack;
std::atomic<bool>* gLoadStop = nullptr;
// The depth of waits (fw::waitDepth) the load began at.
int gLoadDepth = 0;
// The track whose load was stopped, until the next load begins.
QString gGivenWay;

// Commands that stopped a load, to run once it has returned; the depth of waits they run at
// (where the first load they stopped began), and whether they are being run.
std::deque<std::function<void()>> gAfterLoad;
int gAfterLoadDepth = 0;
bool gRunningAfterLoad = false;

// Runs the commands that stopped a load once the load, and the call that began it, have
// returned: never inside a load's wait, another wait further in, or a question or dialog
// that came up meanwhile. A quit drops them.
void runAfterLoad() {
  if (gRunningAfterLoad) return;  // the run further up the stack goes on with them
  if (shutdownRequested()) {
    gAfterLoad.clear();
    return;
  }
  if (gLoading || fw::waitDepth() > gAfterLoadDepth || fw::DialogGateway::dialogOpen() ||
      fw::Window::modalWindowOpen()) {
    QTimer::singleShot(10, [] { fw::invoke(runAfterLoad); });
    return;
  }
  gRunningAfterLoad = true;
  while (!gAfterLoad.empty() && !shutdownRequested()) {
    const std::function<void()> next = std::move(gAfterLoad.front());
    gAfterLoad.pop_front();
    fw::invoke(next);
  }
  gAfterLoad.clear();
  gRunningAfterLoad = false;
}

// The player's LoadFile, with the window live while the file decodes on other threads: the
// window takes input as always (fw::BusyCommand::Input::Live: only a quit's stop reaches the
// command), the playback clock holds its ticks (the track before sounds on, its playheads
// still), and a quit or stopLoad gives the decode, and the work beside it (which looks at
// `stop` too), up. Where no event loop runs again (the display gone) the quit waits for the
// decode's threads as long as it waits for any command (fw::BusyCommand::waitFor), no longer.
bool decodeWhileWindowPaints(media::AUPlayerMBS& next, const QString& id, const QString& path,
                             const std::function<void()>& alongside, std::atomic<bool>& stop) {
  // What the user changes meanwhile is the user's, not a load filling the sidebar: a caller's
  // general::boolPopulating is down while the file decodes.
  struct Loading {
    Loading(const QString& id, std::atomic<bool>& stop)
        : populating(std::exchange(general::boolPopulating, false)) {
      gLoading = true;
      gLoadingTrack = id;
      gLoadStop = &stop;
    }
    ~Loading() {
      gLoading = false;
      gLoadingTrack.clear();
      gLoadStop = nullptr;
      general::boolPopulating = populating;
    }
    Loading(const Loading&) = delete;
    Loading& operator=(const Loading&) = delete;
    const bool populating;
  } loading(id, stop);
  // The program is not idle meanwhile: the heap keeps its pages till after.
  const fw::KeepMemoryWhileBusy busy;
  std::function<bool()> threadsDone;
  fw::BusyCommand command(fw::BusyCommand::Input::Live);
  command.setStop([&stop] { stop.store(true, std::memory_order_release); },
                  [&threadsDone] {
                    if (threadsDone) fw::BusyCommand::waitFor(threadsDone);
                  });
  media::LoadWaiting waiting;
  waiting.stop = &stop;
  waiting.wait = [&threadsDone](const std::function<bool()>& done) {
    threadsDone = done;
    fw::waitUntil(done, QDeadlineTimer(QDeadlineTimer::Forever));
    threadsDone = nullptr;
  };
  return next.LoadFile(path, 2, 2, alongside, waiting);
}

}  // namespace

bool loadInProgress() { return gLoading; }

QString loadingTrack() { return gLoadingTrack; }

bool stopLoad(const QString& why) {
  if (!gLoading || gLoadStop == nullptr) return false;
  if (!gLoadStop->exchange(true, std::memory_order_acq_rel)) {
    debug(QStringLiteral("Track load stopped by ") + why);
  }
  return true;
}

bool stopLoadThen(const QString& why, std::function<void()> then) {
  // A command run from the queue acts, as does one given while no load is under way and
  // none waits to run.
  if (!gLoading && (gAfterLoad.empty() || !then || gRunningAfterLoad)) return false;
  if (gLoading) {
    if (gAfterLoad.empty()) gAfterLoadDepth = gLoadDepth;
    stopLoad(why);
  }
  if (then) {
    gAfterLoad.push_back(std::move(then));
    QTimer::singleShot(0, [] { fw::invoke(runAfterLoad); });
  }
  return true;
}

void stopLoadOfRemovedTrack() {
  if (gLoading &&
      (!general::currentPlaylistDic || !general::currentPlaylistDic->HasKey(gLoadingTrack))) {
    stopLoad(QStringLiteral("the removal of its track"));
  }
}

QString givenWayTrack() { return gGivenWay; }

bool loadTrack(const QString& requested, bool play) {
  PlayerView& window = playerView::current();
  // The caller's text may be state that a command changes while the file decodes.
  const QString id = requested;
  if (gLoading) {
    // Never one load inside another's wait: the commands that ask for a track while one
    // loads stop that load and ask again once it has returned (stopLoadThen).
    debug(QStringLiteral("Track load of ") + id +
          QStringLiteral(" not begun: another is under way"));
    return false;
  }
  if (!general::currentPlaylistDic)
    throw fw::NilObjectException(QStringLiteral("No playlist is open"));
  // Kept while the file decodes: a command meanwhile may replace the playlist.
  const std::shared_ptr<fw::Dictionary> playlist = general::currentPlaylistDic;
  const TrackEntry track(*playlist, id);
  gGivenWay.clear();
  gLoadDepth = fw::waitDepth();

  playerReady = false;
  general::arrayMarkerLabels.clear();
  general::arrayMarkerLocs.clear();
  window.cleanMarkers();
  general::picCurrentDetails.reset();
  window.clearQuickSelection();

  if (general::accesstoken) {
    general::accesstoken->stopAccessing();
    debug(QStringLiteral("Access to security bookmark closed"));
  }

  debug(QStringLiteral("Getting security bookmark"));
  const QString bookmark = track.value(trackFields::Field::bookmark).toString();
  debug(QStringLiteral("Bookmark obtained"));

  fw::FolderItem file;
  bool outsideMedia = false;
  if (bookmark.isEmpty()) {
    debug(
        QStringLiteral("We don't have a bookmark so playlist should be self contained with audio "
                       "in Media folder"));
    const fw::FolderItem media =
        general::currentPlaylistFile.Parent().Child(QStringLiteral("Media"));
    file = media.Child(track.value(trackFields::Field::path).toString());
    if (!file.IsValid())
      file = fw::FolderItem();
    else
      outsideMedia = !staysInsideFolder(file, media);
  } else {
    debug(QStringLiteral("We have a bookmark so use it"));
    file = securityScopedBookmarks::restoreFileFromBookmarkData(bookmark);
  }

  if (file.IsNull()) {
    fail(QStringLiteral(
             "There was an error loading the track. The file was not found or cannot be read. "
             "Expected to find the file here:\n\n") +
         bookmarkPathText(bookmark));
    return false;
  }
  if (outsideMedia || !isRegularFile(file)) {
    fail(QStringLiteral("The track could not be loaded. The file was not found. Expected to find "
                        "the file here:\n\n") +
         file.NativePath());
    return false;
  }

  general::accesstoken = securityScopedBookmarks::startAccessing(file);
  if (!general::accesstoken) {
    fail(QStringLiteral("Sorry unable to access the file \"") + file.NativePath() +
         QStringLiteral("\""));
    return false;
  }

  debug(QStringLiteral("Loading track: ") + file.NativePath());
  // The track before plays on while this one decodes: it goes once this one has started
  // (retirePrevious), and the sound output turns from one to the other after its fade.
  retirePrevious();
  auto next = std::make_unique<media::AUPlayerMBS>();
  next->setMaximumFramesPerSlice(static_cast<int>(general::intBuffer));
  // The waveform cache's key, the hash of the file's contents, is made beside the decode.
  // A file that cannot be hashed now is left to the waveform to try again.
  const fw::FolderItem hashed = file;
  QString hash;
  bool haveHash = false;
  std::atomic<bool> stop{false};  // the load given up: the hash too
  const auto hashFile = [&hashed, &hash, &haveHash, &stop] {
    try {
      hash = modReusableMethods::getMD5FileHash(hashed, &stop);
      haveHash = !hash.isEmpty();
    } catch (...) {
    }
  };
  const bool decoded = decodeWhileWindowPaints(*next, id, file.NativePath(), hashFile, stop);
  // What the window did meanwhile may have made the load pointless: the track removed, the
  // playlist replaced, a stop asked for after the decode had ended.
  const bool gone = general::currentPlaylistDic != playlist || !playlist->HasKey(id);
  if (gone) debug(QStringLiteral("Track load given up: its track left the playlist"));
  if (!decoded || gone || stop.load(std::memory_order_acquire)) {
    const bool stopped = next->Stopped() || gone || stop.load(std::memory_order_acquire);
    next.reset();
    if (stopped) {
      // The program is ending, or the user's command gave the load up: nothing to tell.
      // Noted before the unload, which clears the current track's identifier (`id` may be
      // that very string).
      gGivenWay = id;
      unloadTrack();
      return false;
    }
    fail(QStringLiteral("Cantavo is unable to play the file \"") + file.NativePath() +
         QStringLiteral("\""));
    return false;
  }
  previous = std::exchange(player, std::move(next));
  // One that was not playing has nothing to be heard: it goes now.
  if (previous && !previous->IsPlaying()) previous.reset();

  debug(QStringLiteral("Track loaded successfully"));
  // The output is opened once and kept: a track that joins it has nothing new to log.
  if (player->OutputOpened() || player->HasNullOutput()) logOutput();
  general::intCurrentTime = player->TrackLength();
  // A length its file's header claimed and its audio does not have is put right.
  window.trackDecoded(id, player->TrackLength());
  general::intLastWidth = 0;
  window.invalidateOverview();
  window.invalidateDetails();
  debug(QStringLiteral("Refreshed player"));

  window.setPlayhead(0);
  window.updatePlayheadDetails(true);
  debug(QStringLiteral("Playhead reset"));

  QString title = track.title().toString();
  const QString artist = track.value(trackFields::Field::artist).toString();
  const QString album = track.value(trackFields::Field::album).toString();
  if (!artist.isEmpty()) title += QStringLiteral(" - ") + artist;
  if (!album.isEmpty()) title += QStringLiteral(" - ") + album;
  window.setTrackTitle(title);

  playerReady = true;
  window.hideMarkerMenus();

  general::strCurrentPlaylistID = id;
  debug(QStringLiteral("Populating settings"));
  window.populateSettings(id);
  if (play) {
    // Heard now, with its settings: the pictures are made while it sounds.
    player->Play();
    retirePrevious();
  }

  debug(QStringLiteral("About to create Waveform"));
  if (haveHash) Waveform::setFileHash(file, hash);
  window.startWaveform(file);
  Waveform::setFileHash(fw::FolderItem(), QString());

  // The loaded track's loops and markers, over the previous track's views: both whole.
  window.refreshOverview();
  window.invalidateDetails();
  return true;
}

void retirePrevious() { previous.reset(); }

void releasePlayers() {
  playerReady = false;
  previous.reset();
  player.reset();
}

bool isLoaded(const QString& id) {
  return playerReady && !id.isEmpty() &&
         id.compare(general::strCurrentPlaylistID, Qt::CaseInsensitive) == 0;
}

void unloadTrack() {
  PlayerView& window = playerView::current();
  // A track being loaded would be loaded after the unload: its load gives way.
  stopLoad(QStringLiteral("an unload"));
  stopTrack();
  // The clock must stop even when no track was ready (a failed load while
  // playing): a tick without a player has nothing to follow.
  frmPlayer::instance().stopTimer();
  window.blankCurrentPlayIcon();
  general::intCurrentPlay = -1;
  general::strCurrentPlayID.clear();
  window.resetButtons();
  playerReady = false;
  window.setTrackTitle(QStringLiteral("No track"));
  general::picCurrentWave.reset();
  general::picCurrentDetails.reset();
  general::boolPlaying = false;
  boolIsLooping = false;
  previous.reset();
  player.reset();
  // The samples' pages leave the process once it is idle (a second on), unless a track
  // loaded in that time takes them over, as one loaded straight after this unload does.
  fw::ReleaseFreeMemoryWhenIdle();
  window.clearQuickSelection();
  general::arrayMarkerLabels.clear();
  general::arrayMarkerLocs.clear();
  window.cleanMarkers();
  // The playheads and the clock back at the start: no track, no time.
  window.setPlayhead(0);
  window.invalidateOverview();
  window.invalidateDetails();
  window.disableSettings();
  if (general::accesstoken) {
    general::accesstoken->stopAccessing();
    debug(QStringLiteral("Access to security bookmark closed"));
  }
  window.hideMarkerMenus();
}

}  // namespace playerModule
