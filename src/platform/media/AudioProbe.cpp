#include "platform/media/AudioProbe.h"
#include "platform/media/FfmpegOwners.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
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
// Packets read at most, and the seconds of audio that are enough, to measure
// the stream's bit rate at its start.
constexpr int kPacketsToMeasure = 512;
constexpr double kMeasureSeconds = 1.0;
// How far the whole file's bit rate may fall below its start's before the
// length its header claims is checked against the packets: a variable rate
// varies, a header that lies claims hundreds of times more.
constexpr double kRateSlack = 2.0;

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

// What the packets of the audio stream read so far tell: their bytes and
// their length in the stream's time base.
struct PacketMeasure {
  int64_t bytes = 0;
  int64_t length = 0;       // the sum of the packets' durations
  bool allTimed = true;     // every packet came with its duration
  bool reachedEnd = false;  // the whole stream has been read
  int64_t firstPts = AV_NOPTS_VALUE;
  int64_t lastEnd = AV_NOPTS_VALUE;  // the latest pts + duration

  void add(const AVPacket& packet) {
    bytes += packet.size;
    if (packet.duration > 0) {
      length += packet.duration;
    } else {
      allTimed = false;
    }
    if (packet.pts != AV_NOPTS_VALUE) {
      if (firstPts == AV_NOPTS_VALUE || packet.pts < firstPts) firstPts = packet.pts;
      const int64_t end = packet.pts + std::max<int64_t>(0, packet.duration);
      if (lastEnd == AV_NOPTS_VALUE || end > lastEnd) lastEnd = end;
    }
  }
  // Seconds of audio the packets hold; NaN when they tell nothing.
  double seconds(AVRational timeBase) const {
    int64_t units = 0;
    if (allTimed && length > 0) {
      units = length;
    } else if (firstPts != AV_NOPTS_VALUE && lastEnd > firstPts) {
      units = lastEnd - firstPts;
    } else {
      return std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<double>(units) * av_q2d(timeBase);
  }
};

// The next packet of the audio stream (others are passed over); false at the end.
bool nextAudioPacket(AVFormatContext* format, int streamIndex, AVPacket* packet) {
  for (;;) {
    if (av_read_frame(format, packet) < 0) return false;
    if (packet->stream_index == streamIndex) return true;
    av_packet_unref(packet);
  }
}

// Reads the first packets of the audio stream: decodes until one frame comes
// out, and goes on reading (without decoding) until about kMeasureSeconds of
// packets are measured. Whether a frame decoded.
bool readStart(AVFormatContext* format, int streamIndex, const AVCodec* codec,
               PacketMeasure& measure) {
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
  bool decoded = false;
  for (int read = 0; read < kPacketsToMeasure; ++read) {
    if (!decoded && read >= kPacketsToFirstFrame) return false;
    if (decoded && measure.seconds(stream->time_base) >= kMeasureSeconds) break;
    if (!nextAudioPacket(format, streamIndex, packet.get())) {
      measure.reachedEnd = true;
      if (!decoded) {
        // The end: what the decoder still holds.
        avcodec_send_packet(decoder.get(), nullptr);
        decoded = avcodec_receive_frame(decoder.get(), frame.get()) == 0 && frame->nb_samples > 0;
      }
      break;
    }
    measure.add(*packet);
    if (!decoded) {
      const int sent = avcodec_send_packet(decoder.get(), packet.get());
      // A damaged packet (sent < 0) is passed over: the next may decode.
      if ((sent >= 0 || sent == AVERROR(EAGAIN)) &&
          avcodec_receive_frame(decoder.get(), frame.get()) == 0 && frame->nb_samples > 0) {
        decoded = true;
      }
    }
    av_packet_unref(packet.get());
  }
  return decoded;
}

// The longest the file can play at the bit rate of the packets measured,
// allowing for a rate that varies; infinite when nothing was measured.
double longestPlausible(const PacketMeasure& measure, AVRational timeBase, int64_t fileSize) {
  const double seconds = measure.seconds(timeBase);
  if (!(seconds > 0) || measure.bytes <= 0) return std::numeric_limits<double>::infinity();
  const double bytesPerSecond = static_cast<double>(measure.bytes) / seconds;
  return static_cast<double>(fileSize) / bytesPerSecond * kRateSlack + 1.0;
}

// The length of the audio from its packets: those measured and the rest of
// the stream read to its end. NaN when they tell none.
double lengthFromPackets(AVFormatContext* format, int streamIndex, PacketMeasure& measure) {
  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  if (!packet) return std::numeric_limits<double>::quiet_NaN();
  while (!measure.reachedEnd) {
    if (!nextAudioPacket(format, streamIndex, packet.get())) {
      measure.reachedEnd = true;
      break;
    }
    measure.add(*packet);
    av_packet_unref(packet.get());
  }
  return measure.seconds(format->streams[streamIndex]->time_base);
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
  const InputPtr format = openLocalInput(local);
  if (!format) {
    out.error = QStringLiteral("not a media file FFmpeg reads");
    return out;
  }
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
  const AVStream* stream = format->streams[streamIndex];
  out.duration = durationOf(format.get(), stream);
  PacketMeasure measure;
  out.playable = readStart(format.get(), streamIndex, codec, measure);
  if (!out.playable) {
    out.error = QStringLiteral("no audio frame decodes");
    return out;
  }
  // A header may claim a length the file's bytes cannot hold at the stream's
  // bit rate: then the length is the packets' own.
  const double longest = longestPlausible(measure, stream->time_base, info.st_size);
  if (std::isfinite(out.duration) && out.duration > longest) {
    const double counted = lengthFromPackets(format.get(), streamIndex, measure);
    out.duration = counted > 0 ? std::min(counted, out.duration) : longest;
  }
  return out;
}

}  // namespace media
