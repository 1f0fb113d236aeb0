#include "platform/media/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace media {

namespace {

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

// Turns decoded frames into interleaved float stereo. Planar and packed float with one or
// two channels (what the MP3, AAC, Vorbis and Opus decoders give) are copied directly;
// every other layout or format, and any change of sample rate, goes through libswresample.
class StereoConverter {
 public:
  explicit StereoConverter(DecodedAudio& out) : mout(out) {}
  ~StereoConverter() { av_channel_layout_uninit(&minLayout); }
  StereoConverter(const StereoConverter&) = delete;
  StereoConverter& operator=(const StereoConverter&) = delete;

  // False only when memory runs out or the resampler cannot be set up.
  bool append(const AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    const int frames = frame->nb_samples;
    if (frames <= 0 || channels <= 0 || frame->sample_rate <= 0) {
      return true;
    }
    if (mout.sampleRate == 0) {
      mout.sampleRate = frame->sample_rate;
    }
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool direct = !mswr && frame->sample_rate == mout.sampleRate && channels <= 2 &&
                        (format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_FLT);
    if (!direct) {
      return convert(frame, frames);
    }
    float* dst = mout.samples.appendFrames(frames);
    if (!dst) {
      return false;
    }
    if (format == AV_SAMPLE_FMT_FLTP) {
      const float* left = reinterpret_cast<const float*>(frame->extended_data[0]);
      const float* right =
          channels > 1 ? reinterpret_cast<const float*>(frame->extended_data[1]) : left;
      for (int i = 0; i < frames; ++i) {
        dst[2 * i] = left[i];
        dst[2 * i + 1] = right[i];
      }
    } else if (channels == 2) {
      std::memcpy(dst, frame->extended_data[0], static_cast<size_t>(frames) * 2 * sizeof(float));
    } else {
      const float* mono = reinterpret_cast<const float*>(frame->extended_data[0]);
      for (int i = 0; i < frames; ++i) {
        dst[2 * i] = mono[i];
        dst[2 * i + 1] = mono[i];
      }
    }
    return true;
  }

  // Drains what the resampler still holds at the end of the stream.
  bool finish() {
    while (mswr) {
      constexpr int room = 4096;
      float* dst = mout.samples.appendFrames(room);
      if (!dst) {
        return false;
      }
      uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(dst)};
      const int got = swr_convert(mswr.get(), planes, room, nullptr, 0);
      mout.samples.dropLastFrames(room - std::max(got, 0));
      if (got <= 0) {
        break;
      }
    }
    return true;
  }

 private:
  bool convert(const AVFrame* frame, int frames) {
    if (!configure(frame)) {
      return false;
    }
    const int room = swr_get_out_samples(mswr.get(), frames);
    if (room <= 0) {
      return room == 0;
    }
    float* dst = mout.samples.appendFrames(room);
    if (!dst) {
      return false;
    }
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(dst)};
    const int got = swr_convert(mswr.get(), planes, room,
                                const_cast<const uint8_t**>(frame->extended_data), frames);
    mout.samples.dropLastFrames(room - std::max(got, 0));
    return got >= 0;
  }

  // Sets the resampler up for this frame's layout, format and rate, again when they change.
  bool configure(const AVFrame* frame) {
    if (mswr && av_channel_layout_compare(&minLayout, &frame->ch_layout) == 0 &&
        minFormat == frame->format && minRate == frame->sample_rate) {
      return true;
    }
    if (!finish()) {
      return false;
    }
    AVChannelLayout in{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&in, frame->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0) {
      return false;
    }
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* raw = nullptr;
    const int rc = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, mout.sampleRate, &in,
                                       static_cast<AVSampleFormat>(frame->format),
                                       frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    mswr.reset(raw);
    if (rc < 0 || !mswr || swr_init(mswr.get()) < 0) {
      mswr.reset();
      return false;
    }
    av_channel_layout_uninit(&minLayout);
    if (av_channel_layout_copy(&minLayout, &frame->ch_layout) < 0) {
      return false;
    }
    minFormat = frame->format;
    minRate = frame->sample_rate;
    return true;
  }

  DecodedAudio& mout;
  std::unique_ptr<SwrContext, SwrFreer> mswr;
  AVChannelLayout minLayout{};
  int minFormat = -1;
  int minRate = 0;
};

// Frames the stream is expected to hold, from the container's duration; 0 when unknown.
int64_t expectedFrames(const AVFormatContext* format, const AVStream* stream, int rate) {
  double seconds = 0.0;
  if (stream->duration > 0 && stream->time_base.den > 0) {
    seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  } else if (format->duration > 0) {
    seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
  }
  // A container may claim anything; trust it only within four hours.
  if (rate <= 0 || !(seconds > 0.0) || seconds > 4 * 3600.0) {
    return 0;
  }
  return static_cast<int64_t>(seconds * rate * 1.02) + rate;
}

// Formats without timestamps of their own: the demuxer numbers the frames it finds one
// after another, so frames lost to damage leave no gap in the numbering.
bool isElementaryStream(const AVFormatContext* format) {
  const char* name = format->iformat ? format->iformat->name : "";
  return std::strcmp(name, "mp3") == 0 || std::strcmp(name, "aac") == 0;
}

// Keeps the file's timing across damage: what cannot be decoded becomes silence of the
// same length, so that everything after it plays at its own time (loops and markers are
// stored in file time).
//
// Each decoded frame is placed by its timestamp; a gap before it is filled with silence.
// In an elementary stream (MP3, ADTS AAC) the demuxer numbers the frames it finds one after
// another: damaged bytes either vanish while it looks for the next frame header or come
// as one overlong packet the decoder refuses, and neither leaves a gap in the numbering.
// There the packets' timestamps are moved on by the frames those bytes held, counted from
// the mean size of the packets that decoded.
class GapFiller {
 public:
  GapFiller(AVRational timeBase, int64_t expected, bool elementary)
      : mtimeBase(timeBase), mexpected(expected), melementary(elementary) {}

  // Before `packet` is decoded.
  void stampPacket(AVPacket* packet) {
    if (!melementary || packet->pos < 0 || packet->size <= 0) {
      return;
    }
    if (mnextPos >= 0 && packet->pos > mnextPos) {
      mshift += framesIn(packet->pos - mnextPos) * packet->duration;
    }
    mnextPos = packet->pos + packet->size;
    if (packet->pts != AV_NOPTS_VALUE) {
      packet->pts += mshift;
    }
    if (packet->dts != AV_NOPTS_VALUE) {
      packet->dts += mshift;
    }
  }

  // After `packet` was decoded, or refused as damaged.
  void packetDone(const AVPacket* packet, bool damaged) {
    if (!melementary || packet->size <= 0) {
      return;
    }
    if (!damaged) {
      mbytes += packet->size;
      ++mpackets;
    } else if (const int64_t lost = framesIn(packet->size); lost > 1) {
      mshift += (lost - 1) * packet->duration;  // its own frame is already counted
    }
  }

  // Appends the silence that belongs before `frame`. False when memory runs out.
  bool place(const AVFrame* frame, DecodedAudio& out) {
    const int64_t stamp = frame->best_effort_timestamp;
    const int rate = out.sampleRate > 0 ? out.sampleRate : frame->sample_rate;
    if (stamp == AV_NOPTS_VALUE || rate <= 0 || frame->nb_samples <= 0) {
      return true;
    }
    const int64_t at = av_rescale_q(stamp, mtimeBase, AVRational{1, rate});
    if (mfirst == AV_NOPTS_VALUE) {
      mfirst = at;
    }
    const int64_t written = out.samples.frames();
    const int64_t gap = at - mfirst - written;
    // Timestamps rounded by the container (to milliseconds, say) are off by less than half
    // a frame; a lost frame leaves a whole one. A gap beyond the file's length, or beyond a
    // minute where the length is unknown, is a damaged timestamp and not believed.
    const int64_t limit = mexpected > 0 ? mexpected - written : int64_t{60} * rate;
    if (gap <= std::max(frame->nb_samples / 2, 64) || gap > limit) {
      return true;
    }
    float* silence = out.samples.appendFrames(gap);
    if (!silence) {
      return false;
    }
    std::memset(silence, 0, static_cast<size_t>(gap) * 2 * sizeof(float));
    return true;
  }

 private:
  // Frames that `bytes` of the stream held, from the mean size of the good packets.
  int64_t framesIn(int64_t bytes) const {
    if (mpackets == 0 || mbytes == 0) {
      return 0;
    }
    return std::llround(static_cast<double>(bytes) * static_cast<double>(mpackets) /
                        static_cast<double>(mbytes));
  }

  const AVRational mtimeBase;
  const int64_t mexpected;
  const bool melementary;
  int64_t mfirst = AV_NOPTS_VALUE;
  int64_t mnextPos = -1;
  int64_t mbytes = 0;
  int64_t mpackets = 0;
  int64_t mshift = 0;
};

}  // namespace

bool decodeAudioFile(const QString& path, DecodedAudio& out, QString& error) {
  out = DecodedAudio{};
  // FFmpeg's warnings about odd files would fill the terminal; the caller reports failures.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_ERROR);
    return true;
  }();
  Q_UNUSED(quiet);
  const QByteArray local = path.toUtf8();
  struct stat info {};
  if (local.isEmpty() || ::stat(local.constData(), &info) != 0) {
    error = QStringLiteral("The file does not exist.");
    return false;
  }
  // Only regular files: opening a FIFO blocks and a device node never ends.
  if (!S_ISREG(info.st_mode)) {
    error = QStringLiteral("The path is not a regular file.");
    return false;
  }
  if (info.st_size == 0) {
    error = QStringLiteral("The file is empty.");
    return false;
  }

  // The "file:" prefix keeps FFmpeg from reading the path as a URL or protocol
  // ("http:", "pipe:", "concat:"), and the whitelist keeps playlist formats found
  // inside the file from reaching beyond local files.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* rawFormat = nullptr;
  const QByteArray url = "file:" + local;
  const int opened = avformat_open_input(&rawFormat, url.constData(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) {
    error = QStringLiteral("The file is not in a format that can be read.");
    return false;
  }
  std::unique_ptr<AVFormatContext, FormatCloser> format(rawFormat);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) {
    error = QStringLiteral("The file's streams cannot be read.");
    return false;
  }
  const AVCodec* codec = nullptr;
  const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (streamIndex < 0 || !codec) {
    error = QStringLiteral("The file has no audio that can be decoded.");
    return false;
  }
  AVStream* stream = format->streams[streamIndex];
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != streamIndex) {
      format->streams[i]->discard = AVDISCARD_ALL;
    }
  }
  std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
    error = QStringLiteral("The audio decoder cannot be set up.");
    return false;
  }
  decoder->thread_count = 1;
  decoder->pkt_timebase = stream->time_base;
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    error = QStringLiteral("The audio decoder cannot be opened.");
    return false;
  }

  const int64_t expected = expectedFrames(format.get(), stream, decoder->sample_rate);
  if (expected > 0) {
    // Only room: pages are not touched until written.
    out.samples.reserveFrames(expected);
  }

  std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
  if (!packet || !frame) {
    error = QStringLiteral("Out of memory.");
    return false;
  }
  StereoConverter converter(out);
  GapFiller gaps(stream->time_base, expected, isElementaryStream(format.get()));
  bool ok = true;
  // Takes the decoded frames; true when the decoder refused damaged data.
  auto drainFrames = [&]() {
    while (ok) {
      const int rc = avcodec_receive_frame(decoder.get(), frame.get());
      if (rc < 0) {
        // EAGAIN, end of stream, or a damaged frame: go on with the next packet
        return rc != AVERROR(EAGAIN) && rc != AVERROR_EOF;
      }
      ok = gaps.place(frame.get(), out) && converter.append(frame.get());
      av_frame_unref(frame.get());
    }
    return false;
  };
  while (ok && av_read_frame(format.get(), packet.get()) >= 0) {
    if (packet->stream_index == streamIndex) {
      gaps.stampPacket(packet.get());
      // A damaged packet is refused and skipped; the rest of the file still plays, in its
      // own time (see GapFiller).
      const bool refused = avcodec_send_packet(decoder.get(), packet.get()) < 0;
      const bool damaged = refused || drainFrames();
      gaps.packetDone(packet.get(), damaged);
    }
    av_packet_unref(packet.get());
  }
  if (ok) {
    avcodec_send_packet(decoder.get(), nullptr);
    drainFrames();
  }
  ok = ok && converter.finish();
  if (!ok) {
    out = DecodedAudio{};
    error = QStringLiteral("Out of memory while decoding the file.");
    return false;
  }
  if (out.samples.frames() == 0 || out.sampleRate <= 0) {
    out = DecodedAudio{};
    error = QStringLiteral("The file holds no audio that can be decoded.");
    return false;
  }
  out.samples.shrinkToFit();
  return true;
}

}  // namespace media
