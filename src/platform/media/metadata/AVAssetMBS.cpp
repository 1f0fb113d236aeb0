#include "platform/media/metadata/AVAssetMBS.h"

#include "platform/libraries/mediaLibraries.h"
#include "platform/media/FfmpegOwners.h"

#include <QFile>
#include <QFileInfo>

#include <cstdarg>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace media {

namespace {

// FFmpeg's generic tag names (already mapped from ID3 frames, MP4 items and
// Vorbis comments by its demuxers) to the common key space.
QString commonKeyFor(const char* ffmpegKey) {
  const QByteArray key = QByteArray(ffmpegKey).toLower();
  if (key == "title") {
    return QStringLiteral("title");
  }
  if (key == "artist") {
    return QStringLiteral("artist");
  }
  if (key == "album") {
    return QStringLiteral("albumName");
  }
  return {};
}

void appendItems(const AVDictionary* tags, QList<AVMetadataItemMBS>& items) {
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(tags, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
    const QString key = commonKeyFor(entry->key);
    if (!key.isEmpty()) {
      items.append(AVMetadataItemMBS(key, QString::fromUtf8(entry->value)));
    }
  }
}

// FFmpeg logs through one callback for the whole process. Ours passes every
// message on to FFmpeg's own output (which applies the log level that the
// audio decoder sets), except those raised on a thread while it reads a tag:
// probing damaged or foreign files is the normal case there, and the tag
// reader reports nothing. Other threads decoding meanwhile keep their output.
thread_local int tagReadsOnThisThread = 0;

void logUnlessReadingTags(void* context, int level, const char* format, va_list arguments) {
  if (tagReadsOnThisThread > 0) {
    return;
  }
  av_log_default_callback(context, level, format, arguments);
}

// Installed as FFmpeg is opened, before any of its functions is called: setting the
// callback is not synchronised with other threads' logging. Registered while the program
// starts, which therefore does not load FFmpeg.
const bool kLogCallbackInstalled = [] {
  platform::ffmpegLibraries().whenOpened([](const platform::LazyLibrary::Lookup& lookup) {
    if (auto* set =
            reinterpret_cast<decltype(&av_log_set_callback)>(lookup("av_log_set_callback"))) {
      set(logUnlessReadingTags);
    }
  });
  return true;
}();

class QuietTagRead {
 public:
  QuietTagRead() { ++tagReadsOnThisThread; }
  ~QuietTagRead() { --tagReadsOnThisThread; }
  QuietTagRead(const QuietTagRead&) = delete;
  QuietTagRead& operator=(const QuietTagRead&) = delete;
};

}  // namespace

std::shared_ptr<AVAssetMBS> AVAssetMBS::assetWithFile(const QString& path) {
  Q_UNUSED(kLogCallbackInstalled);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    return nullptr;
  }
  const QuietTagRead quiet;  // up to the closing of the file
  const media::InputPtr context =
      media::openLocalInput(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
  if (!context) {
    return nullptr;
  }
  return assetWithFormat(*context);
}

std::shared_ptr<AVAssetMBS> AVAssetMBS::assetWithFormat(const AVFormatContext& context) {
  std::shared_ptr<AVAssetMBS> asset(new AVAssetMBS());
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    appendItems(context.streams[i]->metadata, asset->mcommonMetadata);
  }
  appendItems(context.metadata, asset->mcommonMetadata);
  return asset;
}

}  // namespace media
