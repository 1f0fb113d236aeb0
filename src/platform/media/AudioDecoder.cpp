#include "platform/media/AudioDecoder.h"
#include "platform/media/FfmpegOwners.h"

#include "platform/framework/Memory.h"
#include "platform/libraries/mediaLibraries.h"
#include "platform/media/WorkerThreads.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace media {

namespace {

class Region;

// Turns decoded frames into interleaved float stereo. Planar and packed float with one or
// two channels (what the MP3, AAC, Vorbis and Opus decoders give) are copied directly;
// every other layout or format, and any change of sample rate, goes through libswresample.
// One channel becomes two equal ones at the same level, whichever way it goes.
//
// `Sink` takes the samples: a SampleBlock, or a Region of one.
template <typename Sink>
class StereoConverter {
 public:
  // `rate` is the sink's sample rate: the first frame's when 0.
  StereoConverter(Sink& sink, int& rate) : msink(sink), mrate(rate) {}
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
    if (mrate == 0) {
      mrate = frame->sample_rate;
    }
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool direct = !mswr && frame->sample_rate == mrate && channels <= 2 &&
                        (format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_FLT);
    if (!direct) {
      return convert(frame, frames);
    }
    if (format == AV_SAMPLE_FMT_FLTP) {
      const float* left = reinterpret_cast<const float*>(frame->extended_data[0]);
      const float* right =
          channels > 1 ? reinterpret_cast<const float*>(frame->extended_data[1]) : left;
      if constexpr (std::is_same_v<Sink, Region>) {
        return msink.appendPlanar(left, right, frames);
      }
      float* dst = msink.appendFrames(frames);
      if (!dst) {
        return false;
      }
      for (int i = 0; i < frames; ++i) {
        dst[2 * i] = left[i];
        dst[2 * i + 1] = right[i];
      }
      return true;
    }
    float* dst = msink.appendFrames(frames);
    if (!dst) {
      return false;
    }
    if (channels == 2) {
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
      const int room = swr_get_out_samples(mswr.get(), 0);
      if (room <= 0) {
        break;
      }
      float* dst = msink.appendFrames(room);
      if (!dst) {
        return false;
      }
      uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(dst)};
      const int got = swr_convert(mswr.get(), planes, room, nullptr, 0);
      msink.dropLastFrames(room - std::max(got, 0));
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
    // Without a change of rate nothing is held back: exactly the frame comes out.
    const int room = frame->sample_rate == mrate ? frames : swr_get_out_samples(mswr.get(), frames);
    if (room <= 0) {
      return room == 0;
    }
    float* dst = msink.appendFrames(room);
    if (!dst) {
      return false;
    }
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(dst)};
    const int got = swr_convert(mswr.get(), planes, room,
                                const_cast<const uint8_t**>(frame->extended_data), frames);
    msink.dropLastFrames(room - std::max(got, 0));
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
    AVChannelLayout stereo{};
    av_channel_layout_default(&stereo, 2);
    SwrContext* raw = nullptr;
    const int rc = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, mrate, &in,
                                       static_cast<AVSampleFormat>(frame->format),
                                       frame->sample_rate, 0, nullptr);
    const bool mono = in.nb_channels == 1;
    av_channel_layout_uninit(&in);
    mswr.reset(raw);
    // A single channel goes to both sides at its own level, as the direct copy above does:
    // the resampler's own mix would lower it by 3 dB, so a mono WAV or FLAC would play
    // quieter than the same recording as MP3.
    static constexpr double kBothSides[2] = {1.0, 1.0};
    if (rc < 0 || !mswr || (mono && swr_set_matrix(mswr.get(), kBothSides, 1) < 0) ||
        swr_init(mswr.get()) < 0) {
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

  Sink& msink;
  int& mrate;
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

// An audio file opened for decoding: its demuxer, the audio stream chosen, its codec.
struct OpenedFile {
  InputPtr format;
  AVStream* stream = nullptr;
  const AVCodec* codec = nullptr;
};

// The caller's request to give the decode up (none: never).
class Stop {
 public:
  explicit Stop(const std::atomic<bool>* flag) : mflag(flag) {}
  bool asked() const { return mflag && mflag->load(std::memory_order_acquire); }
  static QString reason() { return QStringLiteral("The decode was stopped."); }

 private:
  const std::atomic<bool>* mflag;
};

bool openFile(const QByteArray& local, OpenedFile& file, QString& error) {
  file.format = openLocalInput(local);
  if (!file.format) {
    error = QStringLiteral("The file is not in a format that can be read.");
    return false;
  }
  // The decode reads the file once from its start to its end and never seeks: an index of
  // every packet for seeking (hundreds of kilobytes, grown as the packets are read and given
  // back at the close) would only cost. A few entries are kept.
  file.format->max_index_size = 1024;
  if (avformat_find_stream_info(file.format.get(), nullptr) < 0) {
    error = QStringLiteral("The file's streams cannot be read.");
    return false;
  }
  const int streamIndex =
      av_find_best_stream(file.format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &file.codec, 0);
  if (streamIndex < 0 || !file.codec) {
    error = QStringLiteral("The file has no audio that can be decoded.");
    return false;
  }
  file.stream = file.format->streams[streamIndex];
  for (unsigned i = 0; i < file.format->nb_streams; ++i) {
    if (static_cast<int>(i) != streamIndex) {
      file.format->streams[i]->discard = AVDISCARD_ALL;
    }
  }
  return true;
}

std::unique_ptr<AVCodecContext, CodecFreer> openDecoder(const OpenedFile& file) {
  std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(file.codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), file.stream->codecpar) < 0) {
    return nullptr;
  }
  decoder->thread_count = 1;
  decoder->pkt_timebase = file.stream->time_base;
  if (avcodec_open2(decoder.get(), file.codec, nullptr) < 0) {
    return nullptr;
  }
  return decoder;
}

// The whole file on this thread, placing every frame by its timestamp (see GapFiller).
bool decodeInOrder(OpenedFile& file, DecodedAudio& out, QString& error, const Stop& stop) {
  auto decoder = openDecoder(file);
  if (!decoder) {
    error = QStringLiteral("The audio decoder cannot be opened.");
    return false;
  }
  AVStream* stream = file.stream;
  const int64_t expected = expectedFrames(file.format.get(), stream, decoder->sample_rate);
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
  StereoConverter<SampleBlock> converter(out.samples, out.sampleRate);
  GapFiller gaps(stream->time_base, expected, isElementaryStream(file.format.get()));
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
  while (ok && !stop.asked() && av_read_frame(file.format.get(), packet.get()) >= 0) {
    if (packet->stream_index == stream->index) {
      gaps.stampPacket(packet.get());
      // A damaged packet is refused and skipped; the rest of the file still plays, in its
      // own time (see GapFiller).
      const bool refused = avcodec_send_packet(decoder.get(), packet.get()) < 0;
      const bool damaged = refused || drainFrames();
      gaps.packetDone(packet.get(), damaged);
    }
    av_packet_unref(packet.get());
  }
  if (stop.asked()) {
    out = DecodedAudio{};
    error = stop.reason();
    return false;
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
  return true;
}

// ---- decoding in segments on several threads ----
//
// The packets are read (a small part of the work) and cut into runs, each decoded by a
// decoder of its own on whichever thread is free; a thread with nothing left to take
// takes over half of what another run has left. A decoder that starts in the
// middle of a file lacks what the packets before would have left in it (the MP3 bit
// reservoir, the overlap of the transforms), so each run but the first starts a few
// packets early and throws away what those give. The codecs allowed here forget all
// older state within those packets, so the runs join at frame boundaries to the sample
// (a test compares them with a decode in order). Anything out of the ordinary - a
// timestamp out of step, a byte gap, a packet that fails, a run that gives other than
// its packets' length - leaves the file to the decode in order, which handles damage.

// Packets a run decodes before its own and throws away; -1 where a decoder keeps state
// for longer, so that a run cannot start in the middle and match to the sample. AAC is
// one of those: its noise substitution draws from a generator that runs through the
// whole file (and HE-AAC's envelopes and AAC Main's prediction reach back further still).
int warmUpPackets(const AVCodecParameters* codec) {
  switch (codec->codec_id) {
    case AV_CODEC_ID_FLAC:
      return 0;  // every frame stands alone
    case AV_CODEC_ID_MP3:
      return 16;  // at most (see mp3WarmUp)
    default:
      return -1;
  }
}

// A run needs enough packets that its warm-up costs little.
constexpr int kMinPacketsPerRun = 256;
// Runs a decode is cut into for each thread as it reads. A thread left without a run takes
// over the second half of what another run has left (see Run), so that no thread waits
// long on another however the machine shares its cores out.
constexpr int kRunsPerThread = 2;
// The last run takes at least this many packets: the end of a stream may carry padding to
// drop over its last few packets, which must all fall into the last run.
constexpr size_t kLastRunPackets = 32;
// The fewest packets a thread takes over from another run (or leaves it), kLastRunPackets
// where the run holds the stream's end. Small, so that at the end of a decode no thread waits
// long on one the system has put aside with a stretch of packets left (a take-over's warm-up
// and decoder cost about as much as a few packets).
constexpr size_t kMinTakenOver = 16;

using Packet = std::unique_ptr<AVPacket, PacketFreer>;

// Every packet of a stream, read while the runs decode those read before. Each packet lies
// in one mapping (in large pages where the system offers them) as a header, its bytes, and
// the zeroed padding decoders may read past the end: thousands of small allocations, each
// touching fresh memory, cost more than decoding the packets. The decoders share the mapping
// through one reference-counted buffer, so it lives while any of them holds a packet of it.
// Packets are numbered in order; the store keeps each one's place in the mapping and the
// frames of the stream before it. The packets stay until the decode is over: giving pages
// back while the runs go on costs every core a flush of its address cache each time. Once
// no decoder holds a packet, the mapping is kept for the next decode, which then writes into
// pages the process has (a file's packets take megabytes), until the program is idle
// (fw::KeptUntilIdle) or a larger one is needed.
//
// One thread adds packets; others read those added before a run was handed to them (the
// hand-over orders the writes before the reads).
class PacketStore {
 public:
  // Where a packet lies in the mapping.
  using Place = size_t;

  struct Header {
    int64_t pts;
    int64_t dts;
    int64_t duration;
    int64_t pos;
    int32_t size;
    int32_t flags;
    int32_t whole;  // index into mwhole for a packet with side data, else -1
    int32_t unused;
  };

  PacketStore() = default;
  ~PacketStore() {
    if (mbuffer) {
      av_buffer_unref(&mbuffer);  // kept once no decoder holds a packet of it
    } else if (mbase) {
      keep(mbase, mcapacity);
    }
  }

  PacketStore(const PacketStore&) = delete;
  PacketStore& operator=(const PacketStore&) = delete;

  // Room for the packets of a file of `fileBytes`, down to packets of 16 bytes (a stream
  // of smaller ones does not fit, and is decoded in order), and the buffer the decoders
  // share. Pages are only reserved until written. False when the system gives no memory.
  bool open(int64_t fileBytes, AVRational timeBase) {
    mtimeBase = timeBase;
    mpage = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const auto bytes = static_cast<size_t>(std::max<int64_t>(fileBytes, 0));
    mcapacity = roundUp(bytes + (bytes / 16 + 1) * (sizeof(Header) + kPadding + 8));
    // An entry for every packet that fits; left unwritten (and so not resident) until added.
    mmaxCount = mcapacity / placeAfter(1) + 1;
    if (mmaxCount > kMaxCount) {
      return false;
    }
    const Mapping kept = keptMappings().take().value_or(Mapping{nullptr, 0});
    if (kept.first && kept.second >= mcapacity) {
      mbase = kept.first;
      mcapacity = kept.second;
      mmaxCount = mcapacity / placeAfter(1) + 1;
      if (mmaxCount > kMaxCount) {
        keep(mbase, mcapacity);
        mbase = nullptr;
        return false;
      }
      mentries.reset(new (std::nothrow) Entry[mmaxCount]);
    } else {
      if (kept.first) {
        munmap(kept.first, kept.second);
      }
      mentries.reset(new (std::nothrow) Entry[mmaxCount]);
      if (!mentries) {
        return false;
      }
      void* map =
          mmap(nullptr, mcapacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (map == MAP_FAILED) {
        return false;
      }
#ifdef MADV_HUGEPAGE
      madvise(map, mcapacity, MADV_HUGEPAGE);
#endif
      mbase = static_cast<uint8_t*>(map);
    }
    if (!mentries) {
      return false;  // the destructor keeps the mapping
    }
    mbuffer = av_buffer_create(mbase, mcapacity, &PacketStore::unmap,
                               reinterpret_cast<void*>(mcapacity), 0);
    return mbuffer != nullptr;
  }

  // Copies `packet`, which `frame` frames of the stream come before, in as the next packet
  // and returns its place, or nullopt when it does not fit or memory runs out.
  std::optional<Place> add(const AVPacket& packet, int64_t frame) {
    const size_t need = placeAfter(static_cast<size_t>(std::max(packet.size, 0)));
    if (packet.size <= 0 || need > mcapacity - mused || mcount >= mmaxCount) {
      return std::nullopt;
    }
    Header header{packet.pts, packet.dts, packet.duration, packet.pos, packet.size, packet.flags,
                  -1,         0};
    if (packet.side_data_elems > 0) {
      Packet whole(av_packet_clone(&packet));
      if (!whole) {
        return std::nullopt;
      }
      const std::lock_guard<std::mutex> lock(mwholeMutex);
      header.whole = static_cast<int32_t>(mwhole.size());
      mwhole.push_back(std::move(whole));
    }
    const Place at = mused;
    std::memcpy(mbase + at, &header, sizeof header);
    // The padding is already zero: the mapping starts so and is written once.
    std::memcpy(mbase + at + sizeof header, packet.data, static_cast<size_t>(packet.size));
    // Zero in a fresh mapping, but a kept one holds the last decode's bytes.
    std::memset(mbase + at + sizeof header + packet.size, 0, kPadding);
    mused += need;
    mentries[mcount] = Entry{at, frame};
    ++mcount;
    return at;
  }

  size_t size() const { return mcount; }
  // Where the packets added so far end.
  Place end() const { return mused; }
  // Where packet `index` (< size()) lies.
  Place placeOf(size_t index) const { return mentries[index].place; }
  // The frames of the stream before packet `index` (< size()).
  int64_t frameOf(size_t index) const { return mentries[index].frame; }
  Header header(Place at) const {
    Header header{};
    std::memcpy(&header, mbase + at, sizeof header);
    return header;
  }
  Place next(Place at) const { return at + placeAfter(static_cast<size_t>(header(at).size)); }
  // The skip the packet at `at` asks of the decoder at its start (the encoder delay), from
  // its side data; 0 for none.
  int64_t startSkip(Place at) const {
    const int32_t index = header(at).whole;
    if (index < 0) {
      return 0;
    }
    const std::lock_guard<std::mutex> lock(mwholeMutex);
    const AVPacket* whole = mwhole[static_cast<size_t>(index)].get();
    for (int i = 0; i < whole->side_data_elems; ++i) {
      const AVPacketSideData& side = whole->side_data[i];
      if (side.type == AV_PKT_DATA_SKIP_SAMPLES && side.size >= 4) {
        return AV_RL32(side.data);
      }
    }
    return 0;
  }

  // A packet for the runs to send, referring to the store's buffer. nullptr when memory
  // runs out.
  Packet makeSendable() const {
    Packet packet(av_packet_alloc());
    if (packet) {
      packet->buf = av_buffer_ref(mbuffer);
      if (!packet->buf) {
        packet.reset();
      }
    }
    return packet;
  }

  // Points `packet` (from makeSendable) at the packet at `at`; a packet with side data is
  // sent as it came from the demuxer instead.
  const AVPacket* sendable(Place at, AVPacket* packet) const {
    const Header h = header(at);
    if (h.whole >= 0) {
      const std::lock_guard<std::mutex> lock(mwholeMutex);
      return mwhole[static_cast<size_t>(h.whole)].get();
    }
    packet->data = mbase + at + sizeof(Header);
    packet->size = h.size;
    packet->pts = h.pts;
    packet->dts = h.dts;
    packet->duration = h.duration;
    packet->pos = h.pos;
    packet->flags = h.flags;
    packet->time_base = mtimeBase;
    return packet;
  }

 private:
  static constexpr size_t kPadding = AV_INPUT_BUFFER_PADDING_SIZE;
  // Packet numbers fit in 32 bits (see Run).
  static constexpr size_t kMaxCount = 0xFFFFFFF0u;

  struct Entry {
    Place place;
    int64_t frame;
  };

  // Room a packet of `size` bytes takes, headers kept aligned.
  static size_t placeAfter(size_t size) {
    return (sizeof(Header) + size + kPadding + 7) & ~size_t{7};
  }
  size_t roundUp(size_t bytes) const { return (bytes + mpage - 1) & ~(mpage - 1); }
  static void unmap(void* opaque, uint8_t* data) { keep(data, reinterpret_cast<size_t>(opaque)); }

  // The mapping kept for the next decode: the largest given.
  using Mapping = std::pair<uint8_t*, size_t>;
  static void unmapKept(Mapping& m) { munmap(m.first, m.second); }
  static size_t keptSize(const Mapping& m) { return m.second; }
  static fw::KeptUntilIdle<Mapping>& keptMappings() {
    static auto& kept = fw::KeptUntilIdle<Mapping>::make(&unmapKept, 1, &keptSize);
    return kept;
  }
  // Keeps `data` for the next decode in place of a smaller mapping kept before.
  static void keep(uint8_t* data, size_t bytes) { keptMappings().keep({data, bytes}); }

  AVRational mtimeBase{1, 1};
  AVBufferRef* mbuffer = nullptr;
  uint8_t* mbase = nullptr;
  size_t mcapacity = 0;
  size_t mused = 0;
  size_t mcount = 0;
  size_t mmaxCount = 0;
  std::unique_ptr<Entry[]> mentries;
  size_t mpage = 4096;
  mutable std::mutex mwholeMutex;  // the packets with side data: added while runs send them
  std::vector<Packet> mwhole;
};

// The packets a run of MP3 that begins at packet `from` warms up on, at most `most`. What a
// decoder gives for a frame depends on the two frames before it decoded exactly (the
// overlap of the transforms reaches back a granule, and an MPEG-2 frame holds only one),
// and each of those on its bit reservoir: up to 511 bytes of the main data of the frames
// before, which a decoder has once it has been through that much. A packet holds its
// frame's main data after a header and side information of at most 38 bytes. One packet
// more, to spare.
size_t mp3WarmUp(const PacketStore& packets, size_t from, size_t most) {
  constexpr int64_t kReservoir = 511;
  constexpr int64_t kFrameOverhead = 38;
  size_t warmUp = 2;
  int64_t bytes = 0;
  while (bytes < kReservoir && warmUp < most && warmUp < from) {
    bytes += std::max<int64_t>(
        0, packets.header(packets.placeOf(from - 1 - warmUp)).size - kFrameOverhead);
    ++warmUp;
  }
  return std::min({warmUp + 1, most, from});
}

// A stretch of frames reserved in a block, filled by one run without touching the rest.
// The peaks of what the run writes are taken while it is still in the cache: the samples
// handed out are written before the next are asked for.
class Region {
 public:
  // `capacity` frames from frame `offset` of `block`; the peaks go to `peaks`.
  Region(float* block, int64_t offset, int64_t capacity, BlockPeakBuilder& peaks)
      : mblock(block),
        mbase(block + offset * SampleBlock::kChannels),
        mfirst(offset * SampleBlock::kChannels),
        mcapacity(capacity),
        mpeaks(peaks) {}
  // Narrows or widens the room (a run that gives part of its packets to another).
  void setCapacity(int64_t capacity) { mcapacity = capacity; }
  float* appendFrames(int64_t frames) {
    takePeaks();
    if (frames < 0 || frames > mcapacity - mframes) {
      return nullptr;
    }
    float* at = mbase + mframes * SampleBlock::kChannels;
    mframes += frames;
    return at;
  }
  // Appends `frames` frames of two channels still apart, with their peaks taken from them.
  // The frames go past the cache (the block is far larger than it, and written once): no
  // line of it is read in before it is written over. False when they do not fit.
  bool appendPlanar(const float* left, const float* right, int64_t frames) {
    float* at = appendFrames(frames);
    if (!at) {
      return false;
    }
    int64_t i = 0;
#if defined(__SSE2__)
    // Streamed four values at a time from a 16-byte boundary; the frames around by hand.
    if ((reinterpret_cast<uintptr_t>(at) & 15) != 0 && i < frames) {
      at[0] = left[0];
      at[1] = right[0];
      i = 1;
    }
    if ((reinterpret_cast<uintptr_t>(at + 2 * i) & 15) == 0) {
      for (; i + 4 <= frames; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i);
        const __m128 r = _mm_loadu_ps(right + i);
        _mm_stream_ps(at + 2 * i, _mm_unpacklo_ps(l, r));
        _mm_stream_ps(at + 2 * i + 4, _mm_unpackhi_ps(l, r));
      }
      // Seen by whichever thread reads the block after this run is done.
      _mm_sfence();
    }
#endif
    for (; i < frames; ++i) {
      at[2 * i] = left[i];
      at[2 * i + 1] = right[i];
    }
    mpeaks.addFrames(left, right, mfirst, mfirst + mpeaked, frames);
    mpeaked += frames * SampleBlock::kChannels;
    return true;
  }
  void dropLastFrames(int64_t frames) { mframes -= std::clamp<int64_t>(frames, 0, mframes); }
  int64_t frames() const { return mframes; }
  // Takes the peaks of the samples written since the last call.
  void takePeaks() {
    const int64_t written = mframes * SampleBlock::kChannels;
    if (written > mpeaked) {
      mpeaks.add(mblock, mfirst, mfirst + mpeaked, mfirst + written);
      mpeaked = written;
    }
  }

 private:
  const float* mblock;
  float* mbase;
  int64_t mfirst;  // the block's value where the region begins
  int64_t mcapacity;
  BlockPeakBuilder& mpeaks;
  int64_t mframes = 0;
  int64_t mpeaked = 0;  // values whose peaks are taken
};

// One run of a decode: its own packets [from, end), after `warmUp` packets before them
// whose output is thrown away. Its samples go to the block from frame `offset` on.
//
// A run's own packets are taken one at a time by the thread decoding it, and a thread left
// without work may take the second half of the packets it has not yet taken as a run of its
// own: both through one atomic word (the next packet, the end), so that no packet is
// decoded as its own by two runs, or by none. The end only ever moves down, and never to within a
// warm-up of the next packet. The run holding the stream's last packet flushes the decoder
// at its end.
struct Run {
  // `warmUpPackets` no more than `first`.
  Run(size_t first, size_t last, size_t warmUpPackets, int64_t startOffset)
      : from(first), warmUp(warmUpPackets), offset(startOffset), state(pack(first, last)) {}

  static uint64_t pack(size_t next, size_t end) {
    return (static_cast<uint64_t>(next) << 32) | static_cast<uint64_t>(end);
  }
  static size_t nextOf(uint64_t word) { return static_cast<size_t>(word >> 32); }
  static size_t endOf(uint64_t word) { return static_cast<size_t>(word & 0xFFFFFFFFu); }

  // The next packet for the run's own thread to decode, or nullopt at its end.
  std::optional<size_t> takeNext() {
    uint64_t word = state.load();
    while (nextOf(word) < endOf(word)) {
      if (state.compare_exchange_weak(word, word + (uint64_t{1} << 32))) {
        return nextOf(word);
      }
    }
    return std::nullopt;
  }
  // The end as it stands: final once takeNext has returned nullopt.
  size_t end() const { return endOf(state.load()); }
  // Packets not yet taken.
  size_t left() const {
    const uint64_t word = state.load();
    return endOf(word) - std::min(nextOf(word), endOf(word));
  }
  // Moves the end down to the middle of the packets not yet taken, at least `least` packets
  // from either side of it, and returns the old end with the new one; nullopt when too few
  // are left, or `accept` refuses the middle.
  template <typename Accept>
  std::optional<std::pair<size_t, size_t>> halve(size_t least, Accept accept) {
    uint64_t word = state.load();
    for (;;) {
      const size_t next = nextOf(word);
      const size_t end = endOf(word);
      if (end < next || end - next < 2 * least) {
        return std::nullopt;
      }
      const size_t middle = next + (end - next) / 2;
      if (!accept(middle)) {
        return std::nullopt;
      }
      if (state.compare_exchange_weak(word, pack(next, middle))) {
        return std::make_pair(end, middle);
      }
    }
  }

  const size_t from;
  const size_t warmUp;
  const int64_t offset;
  std::atomic<uint64_t> state;
  // What the run gave, once done (RunQueue::done, under the queue's lock).
  int64_t frames = 0;
  int rate = 0;
  bool good = false;
  bool done = false;
};

// Decodes `run` into `out`, up to its end as it stands once its packets are taken; flushes
// at the end when it holds the stream's last packet (`count` packets in all, unknown while
// the reading goes on). `capacity` is the room of the block from the run's offset on. False when
// any packet of its own fails, or memory runs out.
bool decodeRun(const OpenedFile& file, const PacketStore& packets, Run& run, size_t count,
               int64_t skip, int64_t capacity, Region& out, int& rate) {
  // The run's room: to the block's end while it holds the stream's end, else to where its
  // packets end (the end moves down when another thread takes packets over).
  const auto roomUpTo = [&](size_t end) {
    return end >= count ? capacity : packets.frameOf(end) - skip - run.offset;
  };
  auto decoder = openDecoder(file);
  std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
  Packet sendable = packets.makeSendable();
  if (!decoder || !frame || !sendable) {
    return false;
  }
  StereoConverter<Region> converter(out, rate);
  bool ok = true;
  // Takes the frames decoded so far, keeping them when `keep`.
  auto drain = [&](bool keep) {
    for (;;) {
      const int rc = avcodec_receive_frame(decoder.get(), frame.get());
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
        return;
      }
      if (rc < 0) {
        ok = ok && !keep;
        return;
      }
      if (keep) {
        ok = ok && converter.append(frame.get());
      }
      av_frame_unref(frame.get());
    }
  };
  for (size_t i = run.from - run.warmUp; ok && i < run.from; ++i) {
    if (avcodec_send_packet(decoder.get(), packets.sendable(packets.placeOf(i), sendable.get())) >=
        0) {
      drain(false);
    }
  }
  while (ok) {
    const std::optional<size_t> i = run.takeNext();
    if (!i) {
      break;
    }
    const size_t end = run.end();
    out.setCapacity(roomUpTo(end));
    const PacketStore::Place at = packets.placeOf(*i);
    const bool sent = avcodec_send_packet(decoder.get(), packets.sendable(at, sendable.get())) >= 0;
    if (!sent) {
      ok = false;
      break;
    }
    drain(true);
  }
  const size_t end = run.end();
  out.setCapacity(roomUpTo(end));
  if (ok && end >= count) {
    avcodec_send_packet(decoder.get(), nullptr);
    drain(true);
  }
  decoder.reset();
  sendable.reset();
  return ok && converter.finish();
}

// Work the caller runs beside a decode, on one of its threads: once, whatever the path.
class Alongside {
 public:
  explicit Alongside(const std::function<void()>& work) : mwork(work) {}
  void run() {
    if (mwork && !mtaken.exchange(true)) {
      mwork();
    }
  }

 private:
  const std::function<void()>& mwork;
  std::atomic<bool> mtaken{false};
};

// The runs of a decode: handed from the thread that reads the packets to the threads that
// decode them, or made by a thread that takes over half of another run's packets.
class RunQueue {
 public:
  // `split(run)` makes a run of the second half of `run`'s packets left, or nullopt.
  using Split = std::function<std::optional<Run*>(Run&)>;

  // A run to decode: the next handed over, else half of the packets another run has left;
  // nullopt when there are none (the reading ended, or a run failed).
  Run* take(const Split& split) {
    std::unique_lock<std::mutex> lock(mmutex);
    for (;;) {
      if (mfailed) {
        return nullptr;
      }
      if (mnext < mruns.size()) {
        return &mruns[mnext++];
      }
      if (Run* taken = takeOver(split)) {
        return taken;
      }
      if (mclosed) {
        return nullptr;
      }
      mready.wait(lock);
    }
  }
  // Hands a run over to the threads.
  void add(size_t from, size_t end, size_t warmUp, int64_t offset) {
    {
      const std::lock_guard<std::mutex> lock(mmutex);
      mruns.emplace_back(from, end, warmUp, offset);
    }
    // Every thread waiting: those the run does not go to may take over half of it.
    mready.notify_all();
  }
  // A run made of half another's packets, taken at once: only from a Split, which take()
  // calls under the lock when every run handed over is taken.
  Run& addTaken(size_t from, size_t end, size_t warmUp, int64_t offset) {
    Run& run = mruns.emplace_back(from, end, warmUp, offset);
    mnext = mruns.size();
    return run;
  }
  // No more runs come; with `failed`, the decode is given up.
  void close(bool failed) {
    {
      const std::lock_guard<std::mutex> lock(mmutex);
      mclosed = true;
      mfailed = mfailed || failed;
    }
    mready.notify_all();
  }
  void done(Run& run, int64_t frames, int rate, bool good) {
    const std::lock_guard<std::mutex> lock(mmutex);
    run.frames = frames;
    run.rate = rate;
    run.good = good;
    run.done = true;
    mfailed = mfailed || !good;
  }

  // After every thread has stopped taking runs.
  std::deque<Run>& runs() { return mruns; }
  bool failed() const { return mfailed; }

 private:
  // Under the lock: half of what the run with the most packets left has left.
  Run* takeOver(const Split& split) {
    // Sorted by the packets left as they were when looked at: their threads take on.
    std::vector<std::pair<size_t, Run*>> candidates;
    for (size_t r = 0; r < mnext; ++r) {
      if (const size_t left = mruns[r].left(); !mruns[r].done && left >= 2 * kMinTakenOver) {
        candidates.emplace_back(left, &mruns[r]);
      }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& candidate : candidates) {
      if (const std::optional<Run*> taken = split(*candidate.second)) {
        return *taken;
      }
    }
    return nullptr;
  }

  std::mutex mmutex;
  std::condition_variable mready;
  std::deque<Run> mruns;  // in the order made; a deque, so that runs never move
  size_t mnext = 0;       // the runs before it are taken
  bool mclosed = false;
  bool mfailed = false;
};

// Decodes `file`, of a codec that warmUpPackets allows, in runs on up to `threads` threads
// (this one among them), running `alongside` on one of them. False when the file is not one
// for it (see above); the caller then decodes it in order, `alongside` done.
//
// This thread reads the packets and hands each run over as soon as its packets are read,
// then decodes runs itself; the others decode runs as they come, and take over half of
// another run's packets when none is waiting. A run's place in the block is known from the
// packets before it, less the encoder delay the decoder drops at the start, so each run
// decodes straight into its own stretch of the block: the samples are written once and no
// page is touched twice. The block is reserved from the stream's duration (the whole file
// is read first where the container gives none); a file longer than it claims is given up.
// The last run may give a little more or less (padding dropped at the end, a last frame
// cut short).
bool decodeInRuns(OpenedFile& file, int64_t fileSize, int threads, Alongside& alongside,
                  const Stop& stop, DecodedAudio& out) {
  const auto warmUp = static_cast<size_t>(warmUpPackets(file.stream->codecpar));
  const int rate = file.stream->codecpar->sample_rate;
  const AVRational timeBase = file.stream->time_base;
  PacketStore packets;
  if (rate <= 0 || !packets.open(fileSize, timeBase)) {
    return false;
  }
  // Room for the samples, and the packets a run takes, from the container's duration.
  // A quarter more than the container says, which costs nothing until written: a duration
  // estimated from the bit rate can be short.
  const int64_t expected = expectedFrames(file.format.get(), file.stream, rate);
  int64_t capacity = expected + expected / 4;
  size_t perRun = kMinPacketsPerRun;
  if (capacity > 0 && !out.samples.reserveFrames(capacity)) {
    return false;
  }
  float* base = capacity > 0 ? out.samples.appendFrames(capacity) : nullptr;
  // Made by the first thread free (room for a few hundred thousand blocks, written once
  // over), not on this one before the reading; where the stream's length is not known, only
  // once the reading has sized the block and handed runs over.
  std::optional<BlockPeakBuilder> peaks;
  std::once_flag peaksMade;
  const bool sizedFirst = capacity > 0;
  const auto makePeaks = [&] {
    std::call_once(peaksMade, [&] { peaks.emplace(capacity * SampleBlock::kChannels); });
  };

  // Set before the run holding the stream's end is handed over; until then no run holds it.
  std::atomic<size_t> count{std::numeric_limits<size_t>::max()};
  int64_t skip = 0;  // the encoder delay, dropped by the first run's decoder
  const auto offsetOf = [&](size_t index) { return packets.frameOf(index) - skip; };
  // The packets a run beginning at `from` warms up on; other runs' pages are kept for as
  // many as `warmUp`.
  const bool mp3 = file.stream->codecpar->codec_id == AV_CODEC_ID_MP3;
  const auto warmUpFor = [&](size_t from) {
    return mp3 ? mp3WarmUp(packets, from, warmUp) : std::min(from, warmUp);
  };
  RunQueue queue;
  // Takes over the second half of `run`'s packets left (under the queue's lock).
  const RunQueue::Split split = [&](Run& run) -> std::optional<Run*> {
    // The run that holds the stream's end keeps its last kLastRunPackets in one run.
    const size_t least =
        std::max({kMinTakenOver, warmUp + 1, run.end() >= count.load() ? kLastRunPackets : 0});
    const auto halves =
        run.halve(least, [&](size_t middle) { return offsetOf(middle) > run.offset; });
    if (!halves) {
      return std::nullopt;
    }
    const auto [end, middle] = *halves;
    return &queue.addTaken(middle, end, warmUpFor(middle), offsetOf(middle));
  };
  // The first thread free takes the work alongside.
  const auto work = [&] {
    if (sizedFirst) {
      makePeaks();
    }
    alongside.run();
    while (Run* run = queue.take(split)) {
      makePeaks();
      Region region(base, run->offset, 0, *peaks);
      int runRate = 0;
      const bool good = decodeRun(file, packets, *run, count.load(), skip, capacity - run->offset,
                                  region, runRate);
      region.takePeaks();
      queue.done(*run, region.frames(), runRate, good);
      if (!good) {
        queue.close(true);
      }
    }
  };
  WorkerJob helpers(threads - 1, [&](int) { work(); });

  // The reading. A run is handed over once the packets after it show it is not the last.
  const bool elementary = isElementaryStream(file.format.get());
  std::vector<size_t> pending;  // where the runs read but not handed over begin
  size_t current = 0;           // where the run being read begins
  int64_t frames = 0;           // in the packets read so far
  int64_t lastEnd = -1;         // pts and position the next packet must have
  int64_t nextPos = -1;
  bool good = true;
  // Hands the pending runs over, the last of them ending at `end`.
  const auto handOver = [&](size_t end) {
    for (size_t r = 0; good && r < pending.size(); ++r) {
      const size_t from = pending[r];
      const size_t to = r + 1 < pending.size() ? pending[r + 1] : end;
      const int64_t offset = from == 0 ? 0 : offsetOf(from);
      const int64_t until = to < packets.size() ? offsetOf(to) : frames - skip;
      if (offset < 0 || until < offset || until > capacity) {
        good = false;  // longer than the container said
      } else {
        queue.add(from, to, warmUpFor(from), offset);
      }
    }
    pending.clear();
  };
  Packet packet(av_packet_alloc());
  good = packet != nullptr;
  size_t index = 0;
  while (good) {
    av_packet_unref(packet.get());
    if (stop.asked()) {
      good = false;  // the runs handed over end, and no other is taken
      break;
    }
    if (av_read_frame(file.format.get(), packet.get()) < 0) {
      break;
    }
    if (packet->stream_index != file.stream->index) {
      continue;
    }
    if (packet->pts == AV_NOPTS_VALUE || packet->duration <= 0 || packet->size <= 0 ||
        (index > 0 && (packet->pts != lastEnd || (elementary && packet->pos != nextPos)))) {
      good = false;
      break;
    }
    lastEnd = packet->pts + packet->duration;
    nextPos = packet->pos + packet->size;
    const std::optional<PacketStore::Place> at = packets.add(*packet, frames);
    if (!at) {
      good = false;
      break;
    }
    const int64_t packetFrames = av_rescale_q(packet->duration, timeBase, AVRational{1, rate});
    if (index == 0) {
      skip = packets.startSkip(*at);
      if (capacity > 0) {
        // The packets a run takes, from the packets the stream is expected to hold.
        const int64_t estimate = expected / std::max<int64_t>(packetFrames, 1);
        perRun =
            std::max<size_t>(perRun, static_cast<size_t>(estimate / (threads * kRunsPerThread)));
      }
    } else if (index % perRun == 0) {
      // A new run begins here; the one before it ends.
      pending.push_back(current);
      current = index;
    }
    frames += packetFrames;
    ++index;
    // Hand over the runs the reading has gone far enough past.
    if (capacity > 0 && !pending.empty() && index - current > kLastRunPackets) {
      handOver(current);
    }
  }
  if (good && index > 0) {
    // The last run takes in a short stretch after it.
    if (!pending.empty() && index - current <= kLastRunPackets) {
      current = pending.back();
      pending.pop_back();
    }
    pending.push_back(current);
    if (capacity <= 0) {
      // Sized now the whole stream is known: room for a last run a second longer than its
      // packets say.
      capacity = frames - skip + rate;
      good = out.samples.reserveFrames(capacity);
      base = good ? out.samples.appendFrames(capacity) : nullptr;
      good = good && base != nullptr;
    }
    count = index;
    handOver(index);
  }
  queue.close(!good || index == 0);
  work();
  helpers.join();

  if (queue.failed() || queue.runs().empty()) {
    return false;
  }
  // The runs in the order of the stream: each must have given exactly its packets' frames,
  // but the last.
  std::deque<Run>& runs = queue.runs();
  std::vector<Run*> ordered;
  for (Run& run : runs) {
    ordered.push_back(&run);
  }
  std::sort(ordered.begin(), ordered.end(),
            [](const Run* a, const Run* b) { return a->from < b->from; });
  if (ordered.front()->from != 0) {
    return false;
  }
  for (size_t r = 0; r < ordered.size(); ++r) {
    const Run& run = *ordered[r];
    const size_t end = run.end();
    const bool joined = r + 1 < ordered.size() ? ordered[r + 1]->from == end : end == index;
    if (!run.good || run.rate != rate || !joined ||
        (end < index && run.frames != offsetOf(end) - run.offset)) {
      return false;
    }
  }
  out.sampleRate = rate;
  out.runs = static_cast<int>(ordered.size());
  const int64_t written = ordered.back()->offset + ordered.back()->frames;
  out.samples.dropLastFrames(capacity - written);
  for (const Run* run : ordered) {
    peaks->rejoin(base, run->offset * SampleBlock::kChannels);
  }
  out.peaks = peaks->take(written * SampleBlock::kChannels);
  return true;
}

// decodeAudioFile, but for giving the memory of the decoding back.
bool decodeWholeFile(const QString& path, DecodedAudio& out, QString& error, int threads,
                     Alongside& alongside, const Stop& stop) {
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

  OpenedFile file;
  if (!openFile(local, file, error)) {
    return false;
  }
  if (threads <= 0) {
    threads = static_cast<int>(std::thread::hardware_concurrency());
  }
  bool decoded = false;
  if (threads > 1 && warmUpPackets(file.stream->codecpar) >= 0) {
    decoded = decodeInRuns(file, static_cast<int64_t>(info.st_size), threads, alongside, stop, out);
    if (!decoded && stop.asked()) {
      out = DecodedAudio{};
      error = stop.reason();
      return false;
    }
    if (!decoded) {
      // The packets have been read: start again from the top, in order.
      out = DecodedAudio{};
      file = OpenedFile{};
      if (!openFile(local, file, error)) {
        return false;
      }
    }
  }
  if (!decoded) {
    // The work alongside takes a second thread where there is one.
    WorkerJob beside(threads > 1 ? 1 : 0, [&alongside](int) { alongside.run(); });
    decoded = decodeInOrder(file, out, error, stop);
    beside.join();
    if (!decoded) {
      out = DecodedAudio{};
      return false;
    }
  }
  if (out.samples.frames() == 0 || out.sampleRate <= 0) {
    out = DecodedAudio{};
    error = QStringLiteral("The file holds no audio that can be decoded.");
    return false;
  }
  out.samples.shrinkToFit();
  return true;
}

}  // namespace

bool decodeAudioFile(const QString& path, DecodedAudio& out, QString& error, int threads,
                     const std::function<void()>& alongside, const std::atomic<bool>* stop) {
  Alongside beside(alongside);
  const bool decoded = decodeWholeFile(path, out, error, threads, beside, Stop{stop});
  // When the decode ended before it was taken; not once it was stopped (a quit, a new
  // track): the work would only hold the caller up.
  if (!Stop{stop}.asked()) {
    beside.run();
  }
  // The demuxer, the decoders and the packets are gone, but many of their pages stay with
  // the process, scattered through the heap, until trimmed once the program is idle.
  releaseMemoryWhenIdle();
  return decoded;
}

void openDecoderAhead() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Once the libraries are open, the main thread's event loop is woken through a
    // descriptor and starts the wait after which their pages are given back, as after a
    // decode: the program at rest keeps no more of them than before.
    QCoreApplication* app = QCoreApplication::instance();
    const int wakeFd = app ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (wakeFd >= 0) {
      auto* wake = new QSocketNotifier(wakeFd, QSocketNotifier::Read, app);
      QObject::connect(wake, &QSocketNotifier::activated, wake, [wake, wakeFd] {
        wake->setEnabled(false);
        wake->deleteLater();
        ::close(wakeFd);
        platform::mediaClosedElsewhere();
      });
    }
    // Detached: the libraries' loader is never destroyed, so a program that ends meanwhile
    // leaves this thread to the process's end.
    std::thread([wakeFd] {
      // What every decode goes through first, each a call into the libraries (the first call
      // of each opens and binds them).
      av_log_set_level(AV_LOG_ERROR);
      std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
      std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
      AVCodecContext* context = avcodec_alloc_context3(nullptr);
      avcodec_free_context(&context);
      platform::mediaOpenedElsewhere();
      if (wakeFd >= 0) {
        ::eventfd_write(wakeFd, 1);
      }
    }).detach();
  });
}

}  // namespace media
