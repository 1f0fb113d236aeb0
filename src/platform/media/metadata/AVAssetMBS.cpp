#include "platform/media/metadata/AVAssetMBS.h"

#include <QFile>
#include <QFileInfo>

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

struct FormatContextCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

}  // namespace

std::shared_ptr<AVAssetMBS> AVAssetMBS::assetWithFile(const QString& path) {
  // Probing files that are no media (or damaged ones) is the normal case
  // here; FFmpeg's warnings about them would only fill the terminal.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_ERROR);
    return true;
  }();
  Q_UNUSED(quiet);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    return nullptr;
  }
  // "file:" keeps a name with a colon from being taken as another protocol;
  // the whitelist keeps playlist-like containers from opening anything else.
  const QByteArray url = "file:" + QFile::encodeName(QFileInfo(path).absoluteFilePath());
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw = nullptr;
  const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0 || raw == nullptr) {
    return nullptr;
  }
  std::unique_ptr<AVFormatContext, FormatContextCloser> context(raw);

  std::shared_ptr<AVAssetMBS> asset(new AVAssetMBS());
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    appendItems(context->streams[i]->metadata, asset->mcommonMetadata);
  }
  appendItems(context->metadata, asset->mcommonMetadata);
  return asset;
}

}  // namespace media
