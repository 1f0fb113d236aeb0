#include "platform/media/AudioProbe.h"
#include "platform/media/FfmpegOwners.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

namespace media {

namespace {

// Packets read at most while looking for the first decoded frame: a decoder
// that needs a few packets to start (AAC priming, Vorbis headers) gets them,
// a stream of garbage ends soon.
constexpr int kPacketsToFirstFrame = 64;

bool isCoverArt(const AVStream* stream) {
  return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

// The widest video stream that is not cover art; -1 when one has no width yet.
int videoWidthOf(const AVFormatContext* format) {
  int width = 0;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || isCoverArt(stream)) continue;
    if (stream->codecpar->width <= 0) return -1;
    width = std::max(width, stream->codecpar->width);
  }
  return width;
}

double durationOf(const AVFormatContext* format, const AVStream* stream) {
  if (format->duration != AV_NOPTS_VALUE && format->duration >= 0) {
    return static_cast<double>(format->duration) / AV_TIME_BASE;
  }
  if (stream->duration != AV_NOPTS_VALUE && stream->duration >= 0) {
    return static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  }
  return std::numeric_limits<double>::quiet_NaN();
}

bool decodesOneFrame(AVFormatContext* format, int streamIndex, const AVCodec* codec) {
  const AVStream* stream = format->streams[streamIndex];
  std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
    return false;
  }
  decoder->thread_count = 1;
  decoder->pkt_timebase = stream->time_base;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return false;
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
  if (!packet || !frame) return false;
  for (int read = 0; read < kPacketsToFirstFrame;) {
    if (av_read_frame(format, packet.get()) < 0) {
      // The end: what the decoder still holds.
      avcodec_send_packet(decoder.get(), nullptr);
      return avcodec_receive_frame(decoder.get(), frame.get()) == 0 && frame->nb_samples > 0;
    }
    if (packet->stream_index != streamIndex) {
      av_packet_unref(packet.get());
      continue;
    }
    ++read;
    const int sent = avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    if (sent < 0 && sent != AVERROR(EAGAIN)) continue;  // a damaged packet: try the next
    if (avcodec_receive_frame(decoder.get(), frame.get()) == 0 && frame->nb_samples > 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

AudioProbe probeAudioFile(const QString& path) {
  AudioProbe out;
  // FFmpeg's warnings about odd files would fill the terminal; the caller
  // reports what fails.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_ERROR);
    return true;
  }();
  Q_UNUSED(quiet);
  const QByteArray local = QFile::encodeName(QFileInfo(path).absoluteFilePath());
  struct stat info {};
  if (path.isEmpty() || ::stat(local.constData(), &info) != 0) {
    out.error = QStringLiteral("no such file");
    return out;
  }
  if (!S_ISREG(info.st_mode)) {
    out.error = QStringLiteral("not a regular file");
    return out;
  }
  if (info.st_size == 0) {
    out.error = QStringLiteral("empty file");
    return out;
  }
  // "file:" keeps a name with a colon from being taken as another protocol;
  // the whitelist keeps playlist-like containers from opening anything else.
  const QByteArray url = "file:" + local;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw = nullptr;
  const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0 || raw == nullptr) {
    out.error = QStringLiteral("not a media file FFmpeg reads");
    return out;
  }
  std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
  out.asset = AVAssetMBS::assetWithFormat(*format);
  const AVCodec* codec = nullptr;
  int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  // The header alone leaves some lengths, stream kinds and picture sizes open:
  // only then are the first packets read for them (most files tell all up front).
  if (streamIndex < 0 || std::isnan(durationOf(format.get(), format->streams[streamIndex])) ||
      videoWidthOf(format.get()) < 0) {
    // Half a second of packets tells the stream's parameters; the length comes
    // from the header, the bit rate or the end of the file, not from these.
    format->max_analyze_duration = AV_TIME_BASE / 2;
    if (avformat_find_stream_info(format.get(), nullptr) < 0) {
      out.error = QStringLiteral("streams not readable");
      return out;
    }
    streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  }
  // A video stream whose size stays unknown still counts as a picture.
  const int width = videoWidthOf(format.get());
  out.videoWidth = width < 0 ? 1 : width;
  if (streamIndex < 0 || codec == nullptr) {
    out.error = QStringLiteral("no audio stream that can be decoded");
    return out;
  }
  out.opened = true;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != streamIndex) format->streams[i]->discard = AVDISCARD_ALL;
  }
  out.duration = durationOf(format.get(), format->streams[streamIndex]);
  out.playable = decodesOneFrame(format.get(), streamIndex, codec);
  if (!out.playable) out.error = QStringLiteral("no audio frame decodes");
  return out;
}

}  // namespace media
