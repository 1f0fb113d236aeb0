#include "platform/media/ExportPass.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <QFile>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace media {

namespace {

// Frames of one PCM frame handed to the WAV encoder (any size will do there).
constexpr int kPcmFrameSize = 4096;

QString ffmpegError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) {
    return QStringLiteral("error %1").arg(code);
  }
  return QString::fromUtf8(text);
}

// "file:" keeps FFmpeg from reading a path as a URL or protocol ("http:", "pipe:").
QByteArray fileUrl(const QString& path) { return "file:" + QFile::encodeName(path); }

}  // namespace

struct ExportPass::Contexts {
  AVFormatContext* input = nullptr;
  AVCodecContext* decoder = nullptr;
  AVFormatContext* output = nullptr;
  AVCodecContext* encoder = nullptr;
  AVStream* outStream = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  AVFrame* pending = nullptr;  // the frame being filled for the encoder
  int audioStream = -1;
  int frameSize = kPcmFrameSize;
  int64_t framesOut = 0;  // frames handed to the encoder (their time stamps)
  int channels = 2;
  int sampleRate = 44100;
  AVSampleFormat outFormat = AV_SAMPLE_FMT_S16;
  // What the resampler was set up for.
  AVChannelLayout inLayout{};
  int inFormat = -1;
  int inRate = 0;
  bool headerWritten = false;
  int64_t* bytes = nullptr;

  ~Contexts() {
    swr_free(&resampler);
    av_frame_free(&pending);
    av_frame_free(&decoded);
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
    avcodec_free_context(&decoder);
    if (output) {
      avio_closep(&output->pb);
      avformat_free_context(output);
    }
    avformat_close_input(&input);
    av_channel_layout_uninit(&inLayout);
  }

  QString openSource(const QString& path) {
    struct stat info {};
    const QByteArray local = QFile::encodeName(path);
    if (::stat(local.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return QStringLiteral("The file \"%1\" cannot be read.").arg(path);
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&input, fileUrl(path).constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
      return QStringLiteral("The file is not in a format that can be read (%1).")
          .arg(ffmpegError(opened));
    }
    if (const int rc = avformat_find_stream_info(input, nullptr); rc < 0) {
      return QStringLiteral("The file's streams cannot be read (%1).").arg(ffmpegError(rc));
    }
    const AVCodec* codec = nullptr;
    audioStream = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (audioStream < 0 || !codec) {
      return QStringLiteral("The file has no audio that can be decoded.");
    }
    // Only the audio is read: cover art, video and the rest never leave the demuxer.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
      if (static_cast<int>(i) != audioStream) input->streams[i]->discard = AVDISCARD_ALL;
    }
    decoder = avcodec_alloc_context3(codec);
    if (!decoder) return QStringLiteral("Out of memory.");
    if (const int rc =
            avcodec_parameters_to_context(decoder, input->streams[audioStream]->codecpar);
        rc < 0) {
      return QStringLiteral("The audio's decoder cannot be set up (%1).").arg(ffmpegError(rc));
    }
    if (const int rc = avcodec_open2(decoder, codec, nullptr); rc < 0) {
      return QStringLiteral("The audio's decoder cannot be opened (%1).").arg(ffmpegError(rc));
    }
    return {};
  }

  QString openDestination(const QString& path, const Settings& settings) {
    const bool wave = settings.format == Format::Wave16;
    channels = settings.channels;
    sampleRate = settings.sampleRate;
    outFormat = wave ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
    const QByteArray url = fileUrl(path);
    if (const int rc =
            avformat_alloc_output_context2(&output, nullptr, wave ? "wav" : "mp4", url.constData());
        rc < 0 || !output) {
      return QStringLiteral("The output file cannot be set up (%1).").arg(ffmpegError(rc));
    }
    // No writer tag: a WAV file of nothing but its format and data.
    if (wave) output->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* codec = avcodec_find_encoder(wave ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_AAC);
    if (!codec) return QStringLiteral("No encoder for the output format.");
    encoder = avcodec_alloc_context3(codec);
    if (!encoder) return QStringLiteral("Out of memory.");
    encoder->sample_fmt = outFormat;
    encoder->sample_rate = sampleRate;
    av_channel_layout_default(&encoder->ch_layout, channels);
    encoder->time_base = AVRational{1, sampleRate};
    if (!wave) encoder->bit_rate = settings.bitRate;
    if (output->oformat->flags & AVFMT_GLOBALHEADER) {
      encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (const int rc = avcodec_open2(encoder, codec, nullptr); rc < 0) {
      return QStringLiteral("The encoder cannot be opened (%1).").arg(ffmpegError(rc));
    }
    if (encoder->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) {
      frameSize = encoder->frame_size;
    }
    outStream = avformat_new_stream(output, nullptr);
    if (!outStream) return QStringLiteral("Out of memory.");
    outStream->time_base = encoder->time_base;
    if (const int rc = avcodec_parameters_from_context(outStream->codecpar, encoder); rc < 0) {
      return QStringLiteral("The output stream cannot be set up (%1).").arg(ffmpegError(rc));
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avio_open2(&output->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
      return QStringLiteral("The output file cannot be created (%1).").arg(ffmpegError(opened));
    }
    if (const int rc = avformat_write_header(output, nullptr); rc < 0) {
      return QStringLiteral("The output file cannot be written (%1).").arg(ffmpegError(rc));
    }
    headerWritten = true;
    packet = av_packet_alloc();
    decoded = av_frame_alloc();
    if (!packet || !decoded) return QStringLiteral("Out of memory.");
    return {};
  }

  // The resampler for this decoded frame's layout, format and rate (again when they change).
  QString configure(const AVFrame* frame) {
    if (resampler && av_channel_layout_compare(&inLayout, &frame->ch_layout) == 0 &&
        inFormat == frame->format && inRate == frame->sample_rate) {
      return {};
    }
    if (resampler) {
      if (QString e = convert(nullptr, 0); !e.isEmpty()) return e;
      swr_free(&resampler);
    }
    av_channel_layout_uninit(&inLayout);
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0) {
      return QStringLiteral("Out of memory.");
    }
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, channels);
    const int rc = swr_alloc_set_opts2(&resampler, &outLayout, outFormat, sampleRate, &inLayout,
                                       static_cast<AVSampleFormat>(frame->format),
                                       frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || !resampler) {
      return QStringLiteral("The audio cannot be converted (%1).").arg(ffmpegError(rc));
    }
    if (const int init = swr_init(resampler); init < 0) {
      return QStringLiteral("The audio cannot be converted (%1).").arg(ffmpegError(init));
    }
    inFormat = frame->format;
    inRate = frame->sample_rate;
    return {};
  }

  // Converts `count` frames of `in` (nullptr: what the resampler still holds)
  // into encoder frames, encoding each one that is full.
  QString convert(const uint8_t** in, int count) {
    bool first = true;
    for (;;) {
      if (!pending) {
        pending = av_frame_alloc();
        if (!pending) return QStringLiteral("Out of memory.");
        pending->format = outFormat;
        pending->sample_rate = sampleRate;
        av_channel_layout_default(&pending->ch_layout, channels);
        pending->nb_samples = frameSize;
        if (const int rc = av_frame_get_buffer(pending, 0); rc < 0) {
          return QStringLiteral("Out of memory (%1).").arg(ffmpegError(rc));
        }
        pending->nb_samples = 0;
      }
      const int filled = pending->nb_samples;
      const int room = frameSize - filled;
      const int bytesPerSample = av_get_bytes_per_sample(outFormat);
      uint8_t* out[AV_NUM_DATA_POINTERS] = {};
      if (av_sample_fmt_is_planar(outFormat)) {
        for (int c = 0; c < channels; ++c)
          out[c] = pending->extended_data[c] + filled * bytesPerSample;
      } else {
        out[0] = pending->extended_data[0] + filled * bytesPerSample * channels;
      }
      const int got = swr_convert(resampler, out, room, first ? in : nullptr, first ? count : 0);
      first = false;
      if (got < 0) {
        return QStringLiteral("The audio cannot be converted (%1).").arg(ffmpegError(got));
      }
      pending->nb_samples = filled + got;
      *bytes += int64_t{got} * channels * 2;
      if (pending->nb_samples == frameSize) {
        if (QString e = encodePending(); !e.isEmpty()) return e;
      }
      if (got < room) return {};
    }
  }

  // Hands the pending frame (whole or, at the end, the last part) to the encoder.
  QString encodePending() {
    if (!pending || pending->nb_samples == 0) return {};
    pending->pts = framesOut;
    framesOut += pending->nb_samples;
    const int rc = avcodec_send_frame(encoder, pending);
    av_frame_free(&pending);
    if (rc < 0) return QStringLiteral("The encoder failed (%1).").arg(ffmpegError(rc));
    return writePackets();
  }

  // Writes every packet the encoder has ready.
  QString writePackets() {
    for (;;) {
      const int rc = avcodec_receive_packet(encoder, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
      if (rc < 0) return QStringLiteral("The encoder failed (%1).").arg(ffmpegError(rc));
      av_packet_rescale_ts(packet, encoder->time_base, outStream->time_base);
      packet->stream_index = outStream->index;
      const int written = av_interleaved_write_frame(output, packet);
      av_packet_unref(packet);
      if (written < 0) {
        return QStringLiteral("The output file cannot be written (%1).").arg(ffmpegError(written));
      }
    }
  }

  // Takes every frame the decoder has ready. `decodedAny` tells whether audio came.
  QString receiveFrames(bool& decodedAny) {
    for (;;) {
      const int rc = avcodec_receive_frame(decoder, decoded);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
      if (rc == AVERROR_INVALIDDATA) continue;  // a damaged frame: skipped
      if (rc < 0) return QStringLiteral("The decoder failed (%1).").arg(ffmpegError(rc));
      if (decoded->nb_samples > 0 && decoded->ch_layout.nb_channels > 0 &&
          decoded->sample_rate > 0) {
        decodedAny = true;
        QString e = configure(decoded);
        if (e.isEmpty()) {
          e = convert(const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
        }
        if (!e.isEmpty()) {
          av_frame_unref(decoded);
          return e;
        }
      }
      av_frame_unref(decoded);
    }
  }
};

ExportPass::ExportPass() = default;

ExportPass::~ExportPass() {
  cancel();
  if (mNotifier) {
    // This may run inside the notifier's own signal (Finished's handler ending the pass):
    // it goes when the event loop next turns, switched off until then.
    mNotifier->setEnabled(false);
    mNotifier->deleteLater();
  }
  if (mWakeFd >= 0) ::close(mWakeFd);
}

bool ExportPass::start(const QString& source, const QString& destination, const Settings& settings,
                       QString& error) {
  if (mContexts || mThread.joinable()) {
    error = QStringLiteral("The pass has already been started.");
    return false;
  }
  if (settings.channels < 1 || settings.channels > 8 || settings.sampleRate <= 0) {
    error = QStringLiteral("The output format is not supported.");
    return false;
  }
  // FFmpeg's notes about odd files would fill the terminal; failures are reported.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_ERROR);
    return true;
  }();
  Q_UNUSED(quiet);
  auto contexts = std::make_unique<Contexts>();
  error = contexts->openSource(source);
  if (error.isEmpty()) error = contexts->openDestination(destination, settings);
  if (!error.isEmpty()) return false;
  mWakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (mWakeFd < 0) {
    error = QStringLiteral("The export cannot be started (no event descriptor).");
    return false;
  }
  mNotifier = new QSocketNotifier(mWakeFd, QSocketNotifier::Read);
  QObject::connect(mNotifier, &QSocketNotifier::activated, mNotifier, [this] { deliver(); });
  mContexts = std::move(contexts);
  mThread = std::thread([this] { copy(); });
  return true;
}

void ExportPass::cancel() {
  mCancelled = true;
  mStop = true;
  if (mThread.joinable()) mThread.join();
  mContexts.reset();
}

void ExportPass::copy() {
  Contexts& c = *mContexts;
  int64_t bytes = 0;
  c.bytes = &bytes;
  bool decodedAny = false;
  QString error;
  const auto publish = [&] {
    mBytes.store(bytes, std::memory_order_relaxed);
    signalGui();
  };
  int64_t published = 0;
  for (;;) {
    if (mStop) return;
    const int rc = av_read_frame(c.input, c.packet);
    if (rc == AVERROR_EOF) break;
    if (rc < 0) {
      // A file damaged at its end ends the audio there, as the player plays
      // it; anything else is a failure to read.
      if (rc == AVERROR_INVALIDDATA) break;
      error = QStringLiteral("The file cannot be read (%1).").arg(ffmpegError(rc));
      break;
    }
    if (c.packet->stream_index != c.audioStream) {
      av_packet_unref(c.packet);
      continue;
    }
    const int sent = avcodec_send_packet(c.decoder, c.packet);
    av_packet_unref(c.packet);
    if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
      error = QStringLiteral("The decoder failed (%1).").arg(ffmpegError(sent));
      break;
    }
    if (error = c.receiveFrames(decodedAny); !error.isEmpty()) break;
    if (bytes - published >= 256 * 1024) {
      published = bytes;
      publish();
    }
  }
  if (error.isEmpty() && !mStop) {
    // The end: what the decoder, the resampler and the encoder still hold,
    // then the file's trailer.
    if (const int rc = avcodec_send_packet(c.decoder, nullptr); rc < 0 && rc != AVERROR_EOF) {
      error = QStringLiteral("The decoder failed (%1).").arg(ffmpegError(rc));
    }
    if (error.isEmpty()) error = c.receiveFrames(decodedAny);
    if (error.isEmpty() && !decodedAny) error = QStringLiteral("The file holds no audio.");
    if (error.isEmpty() && c.resampler) error = c.convert(nullptr, 0);
    if (error.isEmpty()) error = c.encodePending();
    if (error.isEmpty()) {
      if (const int rc = avcodec_send_frame(c.encoder, nullptr); rc < 0) {
        error = QStringLiteral("The encoder failed (%1).").arg(ffmpegError(rc));
      }
    }
    if (error.isEmpty()) error = c.writePackets();
    if (error.isEmpty()) {
      if (const int rc = av_write_trailer(c.output); rc < 0) {
        error = QStringLiteral("The output file cannot be finished (%1).").arg(ffmpegError(rc));
      }
    }
    if (error.isEmpty()) {
      if (const int rc = avio_closep(&c.output->pb); rc < 0) {
        error = QStringLiteral("The output file cannot be closed (%1).").arg(ffmpegError(rc));
      }
    }
  }
  if (mStop) return;
  mBytes.store(bytes, std::memory_order_relaxed);
  mError = error;
  mEnded.store(true, std::memory_order_release);
  signalGui();
}

void ExportPass::signalGui() {
  // Adds one to the descriptor's counter; while the GUI thread has not read it, further
  // signals only add up, so progress is coalesced to one wake.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(mWakeFd, &one, sizeof one);
}

void ExportPass::deliver() {
  uint64_t count = 0;
  if (::read(mWakeFd, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return;
  if (mCancelled || mDone) return;
  const bool ended = mEnded.load(std::memory_order_acquire);
  // The latest count first, as the copy thread published it before it ended.
  if (Progress) Progress(mBytes.load(std::memory_order_relaxed));
  if (!ended || mCancelled || mDone) return;
  // The copy thread has ended (signalling was its last act).
  if (mThread.joinable()) mThread.join();
  mDone = true;
  if (Finished) Finished(mError);
}

}  // namespace media
