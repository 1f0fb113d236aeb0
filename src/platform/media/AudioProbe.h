#pragma once

#include <QString>

#include <limits>
#include <memory>

#include "platform/media/metadata/AVAssetMBS.h"

namespace media {

// What adding a file to a playlist needs to know of it before anything is
// copied: whether it opens as audio, its length, whether its audio decodes
// (one frame is decoded; no sound device is ever opened), and whether it
// carries a moving picture. A picture embedded as cover art (an attached
// picture in FFmpeg's terms) is no video: the file counts as sound alone.
struct AudioProbe {
  // FFmpeg opened the file and found an audio stream it has a decoder for.
  bool opened = false;
  // Why not, when !opened (for the log; the user sees only the file's name).
  QString error;
  // Seconds; NaN when the file gives no length. The header's length where the
  // file's size can hold it at the bit rate of the stream's first second (twice
  // over, for a varying rate); else the length of the stream's packets.
  double duration = std::numeric_limits<double>::quiet_NaN();
  // One frame of the audio stream decoded.
  bool playable = false;
  // Width in pixels of the widest real video stream; 0 for sound alone.
  int videoWidth = 0;
  // The container's common metadata, read while the file was open (nullptr
  // when FFmpeg could not open it), for the tag reader.
  std::shared_ptr<AVAssetMBS> asset;
};

// Probes the file at `path`. Only a regular file is opened (a FIFO would block,
// a device never end); an empty file is refused without being opened. Never
// throws for a bad file; prints nothing.
//
// Blocking (reads the file's header and its first packets); any thread, one
// call per file at a time.
AudioProbe probeAudioFile(const QString& path);

}  // namespace media
