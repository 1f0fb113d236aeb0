#pragma once

// Owning pointers for FFmpeg's objects: each frees its object the way FFmpeg asks.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <QByteArray>

#include <memory>

namespace media {

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFreer {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrFreer {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

// An opened input (avformat_open_input), closed with avformat_close_input.
using InputPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

// Opens the local file `local` (its name as the file system has it) for reading: as
// "file:" and the name, so that no part of the name is taken for a protocol ("http:",
// "pipe:", "concat:"), and with only local files allowed, so that a playlist format found
// inside the file reaches nothing beyond them. Null when FFmpeg cannot open it, with its
// error code in `error` when given.
inline InputPtr openLocalInput(const QByteArray& local, int* error = nullptr) {
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw = nullptr;
  const QByteArray url = "file:" + local;
  const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
  av_dict_free(&options);
  if (error) *error = opened;
  return InputPtr(opened < 0 ? nullptr : raw);
}

}  // namespace media
