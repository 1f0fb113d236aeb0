#pragma once

#include "platform/media/metadata/AVMetadataItemMBS.h"

#include <QList>
#include <QString>
#include <memory>

struct AVFormatContext;

namespace media {

// A media file's container as FFmpeg opens it, reduced to what the tag reader
// asks of it: the common metadata. Everything is read when the asset is made;
// the file is closed again before assetWithFile returns.
//
// Called on the GUI thread; blocks while FFmpeg probes the file's header.
// Prints nothing: what FFmpeg logs on the calling thread during the call is
// dropped, while other threads' messages pass as before.
class AVAssetMBS {
 public:
  // The asset of the file at `path`, or nullptr when FFmpeg cannot open it as
  // a media container. Never throws for a bad file.
  static std::shared_ptr<AVAssetMBS> assetWithFile(const QString& path);
  // The same from a container someone else has opened (the import's probe),
  // so that the file is not opened and probed a second time.
  static std::shared_ptr<AVAssetMBS> assetWithFormat(const AVFormatContext& context);

  // The container's and its streams' tags under common keys, in the order
  // FFmpeg gives them (stream tags first, container tags after them, so that a
  // reader that lets later items win prefers the container's). Tags without a
  // common key are left out.
  const QList<AVMetadataItemMBS>& commonMetadata() const { return mcommonMetadata; }

 private:
  AVAssetMBS() = default;

  QList<AVMetadataItemMBS> mcommonMetadata;
};

}  // namespace media
