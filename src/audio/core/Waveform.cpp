#include "audio/core/Waveform.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "audio/core/PlayerView.h"
#include "audio/core/WaveformPictures.h"
#include "audio/core/playerModule.h"
#include "platform/framework/IOException.h"
#include "platform/framework/RuntimeException.h"
#include "platform/media/WorkerThreads.h"
#include "platform/system/ChildProcess.h"

#include <exception>

namespace Waveform {

QString filestub;
fw::FolderItem fileWave;
bool runningThread = false;
std::shared_ptr<sys::ChildProcess> helperTask;

namespace {

// setFileHash's file and hash, until a request takes them.
fw::FolderItem hashedFile;
QString hashedHash;

// The hash of `file`'s contents: the one made while loading it, or read now.
QString fileHash(const fw::FolderItem& file) {
  const bool known =
      !hashedFile.IsNull() && !file.IsNull() && hashedFile.NativePath() == file.NativePath();
  const QString hash = known ? hashedHash : QString();
  hashedFile = fw::FolderItem();
  hashedHash.clear();
  return known ? hash : modReusableMethods::getMD5FileHash(file);
}

std::shared_ptr<fw::Picture> wrap(const QImage& image) {
  return std::make_shared<fw::Picture>(image);
}

// Both cache pictures, or nothing: a pair with a damaged or wrongly sized
// member is deleted, so the caller renders it afresh and writes it again.
bool readCachedPair(fw::FolderItem& overviewFile, fw::FolderItem& detailFile) {
  if (!overviewFile.Exists() || !detailFile.Exists()) return false;
  const QImage overview =
      readCachePicture(overviewFile.NativePath(), QSize(kOverviewWidth, kOverviewHeight));
  const QImage detail =
      overview.isNull()
          ? QImage()
          : readCachePictureTwoColour(detailFile.NativePath(), QSize(kDetailWidth, kDetailHeight));
  if (overview.isNull() || detail.isNull()) {
    overviewFile.Delete();
    detailFile.Delete();
    return false;
  }
  general::picCurrentWave = wrap(overview);
  general::picCurrentDetails = fw::Picture::TwoColour(detail);
  return true;
}

void request(const fw::FolderItem& file) {
  PlayerView& window = playerView::current();
  const bool dark = general::boolIsDarkMode;
  // The peaks the decode made of the samples: used below, or let go with the cache's pair.
  std::vector<media::BlockPeak> decodedPeaks;
  if (playerModule::player) decodedPeaks = playerModule::player->TakePeaks();
  filestub = fileHash(file);
  general::checkCreateFolders();
  // Without a hash (an unreadable file) every such file would share the
  // entry of the bare suffixes: render without the cache instead.
  const bool useCache = !filestub.isEmpty();
  fw::FolderItem overviewFile;
  fw::FolderItem detailFile;
  if (useCache) {
    const fw::FolderItem cache = general::cacheFolder();
    overviewFile = cache.Child(overviewCacheName(filestub, dark));
    detailFile = cache.Child(detailCacheName(filestub, dark));
  }

  window.refreshGenerating();
  window.refreshOverview();
  fileWave = file;

  if (useCache && readCachedPair(overviewFile, detailFile)) {
    window.setGeneratingShown(false);
    window.invalidateOverview();
    window.invalidateDetails();
    modReusableMethods::debug(QStringLiteral("Waveform from cache"));
    return;
  }

  media::AUPlayerMBS* player = playerModule::player.get();
  if (!player) throw fw::RuntimeException(QStringLiteral("No player for the waveform"));
  if (!(player->DataIsFloat() && player->DataSampleWordSize() == 4)) {
    general::picCurrentWave = drawEmpty();
    general::picCurrentDetails = drawEmptyDetails();
    window.setGeneratingShown(false);
    modReusableMethods::debug(QStringLiteral("Waveform not generated - Incorrect data format"));
    return;
  }

  const media::SampleData data = player->Data();
  const qint64 sampleCount = static_cast<qint64>(data.Size() / 4);
  QImage overview;
  QImage detail;
  bool overviewWritten = true;
  bool detailWritten = true;
  {
    // The peaks the decode made, or one pass over the samples, serve both pictures.
    const media::PictureGlobalsMBS::SamplePeaks peaks(data.data, sampleCount,
                                                      std::move(decodedPeaks));
    // The detail picture is rendered and stored on a second thread while this one does the
    // overview (drawn through the GUI thread's graphics); both are done, and both files
    // complete, before the request ends. Each file appears under its name only when
    // complete; a pair missing a member is rendered again at the next load.
    std::exception_ptr detailFailed;
    media::WorkerJob detailJob(1, [&](int) {
      try {
        // Kept at one bit per pixel: 1.75 MB where full colour takes 56.
        detail = useCache ? renderDetailTwoColourStored(peaks, dark, detailFile.NativePath(),
                                                        detailWritten)
                          : renderDetailTwoColour(peaks, dark);
      } catch (...) {
        detailFailed = std::current_exception();
      }
    });
    overview = renderOverview(peaks, dark);
    if (useCache) overviewWritten = writeCachePicture(overview, overviewFile.NativePath());
    detailJob.join();
    if (detailFailed) std::rethrow_exception(detailFailed);
  }
  general::picCurrentWave = wrap(overview);
  general::picCurrentDetails = fw::Picture::TwoColour(detail);

  if (!overviewWritten || !detailWritten) {
    throw fw::IOException(QStringLiteral("The waveform cache could not be written"));
  }

  window.setGeneratingShown(false);
  modReusableMethods::debug(QStringLiteral("Waveform created"));
  window.refreshOverview();
}

}  // namespace

std::shared_ptr<fw::Picture> drawEmpty() { return wrap(drawEmptyImage()); }

std::shared_ptr<fw::Picture> drawEmptyDetails() {
  return fw::Picture::TwoColour(drawEmptyDetailsTwoColour());
}

void setFileHash(const fw::FolderItem& file, const QString& hash) {
  hashedFile = file;
  hashedHash = hash;
}

void appearanceChanged() {
  if (!playerModule::playerReady || !playerModule::player || fileWave.IsNull()) return;
  const fw::FolderItem file = fileWave;
  playerView::current().startWaveform(file);
}

void waveformHelper(const fw::FolderItem& file) {
  try {
    request(file);
  } catch (...) {
    general::picCurrentWave = drawEmpty();
    general::picCurrentDetails = drawEmptyDetails();
    PlayerView& window = playerView::current();
    window.setGeneratingShown(false);
    window.refreshOverview();
  }
  runningThread = false;
}

}  // namespace Waveform
