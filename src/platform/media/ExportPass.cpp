#include "platform/media/ExportPass.h"

#include "platform/media/FfmpegOwners.h"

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
#include <cstdint>
#include <cstring>
#include <vector>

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

// One audio stream of the source: its decoder, and its audio converted to the
// output's rate and channels as interleaved floats, waiting to be mixed.
struct ExportPass::Source {
  int stream = -1;
  AVCodecContext* decoder = nullptr;
  SwrContext* resampler = nullptr;
  // What the resampler was set up for.
  AVChannelLayout inLayout{};
  int inFormat = -1;
  int inRate = 0;
  std::vector<float> waiting;  // interleaved frames not yet mixed, from `head` on
  size_t head = 0;
  bool ended = false;  // the decoder and the resampler have given all they hold

  ~Source() {
    swr_free(&resampler);
    avcodec_free_context(&decoder);
    av_channel_layout_uninit(&inLayout);
  }
  size_t frames(int channels) const { return (waiting.size() - head) / channels; }
};

struct ExportPass::Contexts {
  AVFormatContext* input = nullptr;
  std::vector<std::unique_ptr<Source>> sources;  // every audio stream that can be decoded
  AVFormatContext* output = nullptr;
  AVCodecContext* encoder = nullptr;
  AVStream* outStream = nullptr;
  SwrContext* packer = nullptr;  // the mixed floats to the encoder's sample format
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  AVFrame* pending = nullptr;  // the frame being filled for the encoder
  std::vector<float> mixed;
  int frameSize = kPcmFrameSize;
  int64_t framesOut = 0;  // frames handed to the encoder (their time stamps)
  int channels = 2;
  int sampleRate = 44100;
  AVSampleFormat outFormat = AV_SAMPLE_FMT_S16;
  bool headerWritten = false;
  int64_t* bytes = nullptr;

  ~Contexts() {
    swr_free(&packer);
    av_frame_free(&pending);
    av_frame_free(&decoded);
    av_packet_free(&packet);
    avcodec_free_context(&encoder);
    sources.clear();
    if (output) {
      avio_closep(&output->pb);
      avformat_free_context(output);
    }
    avformat_close_input(&input);
  }

  Source* sourceOf(int stream) {
    for (auto& source : sources) {
      if (source->stream == stream) return source.get();
    }
    return nullptr;
  }

  QString openSource(const QString& path) {
    struct stat info {};
    const QByteArray local = QFile::encodeName(path);
    if (::stat(local.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
      return QStringLiteral("The file \"%1\" cannot be read.").arg(path);
    }
    int opened = 0;
    input = openLocalInput(local, &opened).release();
    if (!input) {
      return QStringLiteral("The file is not in a format that can be read (%1).")
          .arg(ffmpegError(opened));
    }
    if (const int rc = avformat_find_stream_info(input, nullptr); rc < 0) {
      return QStringLiteral("The file's streams cannot be read (%1).").arg(ffmpegError(rc));
    }
    const AVCodec* codec = nullptr;
    const int best = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (best < 0 || !codec) {
      return QStringLiteral("The file has no audio that can be decoded.");
    }
    // Every audio stream is mixed into the result. The best one must open; another
    // that has no decoder here is left out.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
      const int stream = static_cast<int>(i);
      if (input->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
      const AVCodec* streamCodec = stream == best ? codec : nullptr;
      if (stream != best &&
          av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, stream, -1, &streamCodec, 0) != stream) {
        continue;
      }
      QString e = streamCodec ? openDecoder(stream, streamCodec) : QStringLiteral("No decoder.");
      if (!e.isEmpty() && stream == best) return e;
    }
    // Only the audio is read: cover art, video and the rest never leave the demuxer.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
      if (!sourceOf(static_cast<int>(i))) input->streams[i]->discard = AVDISCARD_ALL;
    }
    return {};
  }

  QString openDecoder(int stream, const AVCodec* codec) {
    auto source = std::make_unique<Source>();
    source->stream = stream;
    source->decoder = avcodec_alloc_context3(codec);
    if (!source->decoder) return QStringLiteral("Out of memory.");
    if (const int rc =
            avcodec_parameters_to_context(source->decoder, input->streams[stream]->codecpar);
        rc < 0) {
      return QStringLiteral("The audio's decoder cannot be set up (%1).").arg(ffmpegError(rc));
    }
    if (const int rc = avcodec_open2(source->decoder, codec, nullptr); rc < 0) {
      return QStringLiteral("The audio's decoder cannot be opened (%1).").arg(ffmpegError(rc));
    }
    sources.push_back(std::move(source));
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
    // The streams are mixed as floats at the output's rate and channels; the packer only
    // changes the sample format (no resampling, so it holds nothing back).
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    const int rc = swr_alloc_set_opts2(&packer, &layout, outFormat, sampleRate, &layout,
                                       AV_SAMPLE_FMT_FLT, sampleRate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (rc < 0 || !packer) {
      return QStringLiteral("The audio cannot be converted (%1).").arg(ffmpegError(rc));
    }
    if (const int init = swr_init(packer); init < 0) {
      return QStringLiteral("The audio cannot be converted (%1).").arg(ffmpegError(init));
    }
    packet = av_packet_alloc();
    decoded = av_frame_alloc();
    if (!packet || !decoded) return QStringLiteral("Out of memory.");
    return {};
  }

  // The source's resampler for this decoded frame's layout, format and rate (again when
  // they change).
  QString configure(Source& source, const AVFrame* frame) {
    if (source.resampler && av_channel_layout_compare(&source.inLayout, &frame->ch_layout) == 0 &&
        source.inFormat == frame->format && source.inRate == frame->sample_rate) {
      return {};
    }
    if (source.resampler) {
      if (QString e = resample(source, nullptr, 0); !e.isEmpty()) return e;
      swr_free(&source.resampler);
    }
    av_channel_layout_uninit(&source.inLayout);
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&source.inLayout, frame->ch_layout.nb_channels);
    } else if (av_channel_layout_copy(&source.inLayout, &frame->ch_layout) < 0) {
      return QStringLiteral("Out of memory.");
    }
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, channels);
    const int rc = swr_alloc_set_opts2(&source.resampler, &outLayout, AV_SAMPLE_FMT_FLT, sampleRate,
                                       &source.inLayout, static_cast<AVSampleFormat>(frame->format),
                                       frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || !source.resampler) {
      return QStringLiteral("The audio cannot be converted (%1).").arg(ffmpegError(rc));
    }
    // A single channel goes to every side at its own level, as the player hears it.
    if (source.inLayout.nb_channels == 1 && channels == 2) {
      static constexpr double kBothSides[2] = {1.0, 1.0};
      if (const int set = swr_set_matrix(source.resampler, kBothSides, 1); set < 0) {
        return QStringLiteral("The audio cannot be converted (%1).").arg(ffmpegError(set));
      }
    }
    if (const int init = swr_init(source.resampler); init < 0) {
      return QStringLiteral("The audio cannot be converted (%1).").arg(ffmpegError(init));
    }
    source.inFormat = frame->format;
    source.inRate = frame->sample_rate;
    return {};
  }

  // Converts `count` frames of `in` (nullptr: what the resampler still holds) to the
  // output's rate and channels, behind what the source already has waiting.
  QString resample(Source& source, const uint8_t** in, int count) {
    if (!source.resampler) return {};
    const int room = swr_get_out_samples(source.resampler, count);
    if (room < 0)
      return QStringLiteral("The audio cannot be converted (%1).").arg(ffmpegError(room));
    if (room == 0) return {};
    const size_t at = source.waiting.size();
    source.waiting.resize(at + static_cast<size_t>(room) * channels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(source.waiting.data() + at)};
    const int got = swr_convert(source.resampler, out, room, in, count);
    if (got < 0) {
      source.waiting.resize(at);
      return QStringLiteral("The audio cannot be converted (%1).").arg(ffmpegError(got));
    }
    source.waiting.resize(at + static_cast<size_t>(got) * channels);
    return {};
  }

  // Mixes what every stream has waiting, as far as all of them reach (a stream that has
  // ended adds silence from its end on), and hands it to the encoder.
  QString mix() {
    size_t frames = SIZE_MAX;
    for (const auto& source : sources) {
      if (!source->ended) frames = std::min(frames, source->frames(channels));
    }
    if (frames == SIZE_MAX) {  // every stream has ended: the rest of the longest
      frames = 0;
      for (const auto& source : sources) frames = std::max(frames, source->frames(channels));
    }
    if (frames == 0) return {};
    mixed.assign(frames * channels, 0.0f);
    for (const auto& source : sources) {
      const size_t samples = std::min(frames, source->frames(channels)) * channels;
      const float* from = source->waiting.data() + source->head;
      for (size_t i = 0; i < samples; ++i) mixed[i] += from[i];
      source->head += samples;
      // What has been mixed goes once it is most of the buffer.
      if (source->head * 2 >= source->waiting.size()) {
        source->waiting.erase(source->waiting.begin(),
                              source->waiting.begin() + static_cast<std::ptrdiff_t>(source->head));
        source->head = 0;
      }
    }
    const auto* in = reinterpret_cast<const uint8_t*>(mixed.data());
    return convert(&in, static_cast<int>(frames));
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
      const int got = swr_convert(packer, out, room, first ? in : nullptr, first ? count : 0);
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

  // Takes every frame the source's decoder has ready. `decodedAny` tells whether audio came.
  QString receiveFrames(Source& source, bool& decodedAny) {
    for (;;) {
      const int rc = avcodec_receive_frame(source.decoder, decoded);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
      if (rc == AVERROR_INVALIDDATA) continue;  // a damaged frame: skipped
      if (rc < 0) return QStringLiteral("The decoder failed (%1).").arg(ffmpegError(rc));
      if (decoded->nb_samples > 0 && decoded->ch_layout.nb_channels > 0 &&
          decoded->sample_rate > 0) {
        decodedAny = true;
        QString e = configure(source, decoded);
        if (e.isEmpty()) {
          e = resample(source, const_cast<const uint8_t**>(decoded->extended_data),
                       decoded->nb_samples);
        }
        if (!e.isEmpty()) {
          av_frame_unref(decoded);
          return e;
        }
      }
      av_frame_unref(decoded);
    }
  }

  // The end of a stream: what its decoder and resampler still hold.
  QString drain(Source& source, bool& decodedAny) {
    if (const int rc = avcodec_send_packet(source.decoder, nullptr); rc < 0 && rc != AVERROR_EOF) {
      return QStringLiteral("The decoder failed (%1).").arg(ffmpegError(rc));
    }
    if (QString e = receiveFrames(source, decodedAny); !e.isEmpty()) return e;
    if (QString e = resample(source, nullptr, 0); !e.isEmpty()) return e;
    source.ended = true;
    return {};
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
    Source* source = c.sourceOf(c.packet->stream_index);
    if (!source) {
      av_packet_unref(c.packet);
      continue;
    }
    const int sent = avcodec_send_packet(source->decoder, c.packet);
    av_packet_unref(c.packet);
    if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
      error = QStringLiteral("The decoder failed (%1).").arg(ffmpegError(sent));
      break;
    }
    if (error = c.receiveFrames(*source, decodedAny); !error.isEmpty()) break;
    if (error = c.mix(); !error.isEmpty()) break;
    if (bytes - published >= 256 * 1024) {
      published = bytes;
      publish();
    }
  }
  if (error.isEmpty() && !mStop) {
    // The end: what the decoders, the resamplers and the encoder still hold,
    // then the file's trailer.
    for (auto& source : c.sources) {
      if (error.isEmpty()) error = c.drain(*source, decodedAny);
    }
    if (error.isEmpty() && !decodedAny) error = QStringLiteral("The file holds no audio.");
    if (error.isEmpty()) error = c.mix();
    if (error.isEmpty()) error = c.convert(nullptr, 0);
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
