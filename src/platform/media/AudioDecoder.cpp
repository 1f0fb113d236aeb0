#include "platform/media/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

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
    float* dst = msink.appendFrames(frames);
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
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  AVStream* stream = nullptr;
  const AVCodec* codec = nullptr;
};

bool openFile(const QByteArray& local, OpenedFile& file, QString& error) {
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
  file.format.reset(rawFormat);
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
bool decodeInOrder(OpenedFile& file, DecodedAudio& out, QString& error) {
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
  while (ok && av_read_frame(file.format.get(), packet.get()) >= 0) {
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
// The packets are read first (a small part of the work), then cut into as many runs as
// there are threads, each decoded by a decoder of its own. A decoder that starts in the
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
      return 16;  // the bit reservoir reaches back 511 bytes: many packets at low rates
    default:
      return -1;
  }
}

// A run needs enough packets that its warm-up costs little.
constexpr int kMinPacketsPerRun = 256;
// Runs a decode is cut into for each thread: threads that finish early (the machine is
// shared) take on the runs left, so that no thread waits long on another.
constexpr int kRunsPerThread = 2;
// The last run takes at least this many packets: the end of a stream may carry padding to
// drop over its last few packets, which must all fall into the last run.
constexpr size_t kLastRunPackets = 32;

using Packet = std::unique_ptr<AVPacket, PacketFreer>;

// Every packet of a stream, read while the runs decode those read before. Each packet lies
// in one mapping (in large pages where the system offers them) as a header, its bytes, and
// the zeroed padding decoders may read past the end: thousands of small allocations, each
// touching fresh memory, cost more than decoding the packets. The decoders share the mapping
// through one reference-counted buffer, so it lives while any of them holds a packet of it.
// Packets are found by their place in the mapping, in order; a run gives back the pages of
// the packets it is done with, headers included.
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
      av_buffer_unref(&mbuffer);  // unmaps once no decoder holds a packet of it
    } else if (mbase) {
      munmap(mbase, mcapacity);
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
    void* map =
        mmap(nullptr, mcapacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
      return false;
    }
#ifdef MADV_HUGEPAGE
    madvise(map, mcapacity, MADV_HUGEPAGE);
#endif
    mbase = static_cast<uint8_t*>(map);
    mbuffer = av_buffer_create(mbase, mcapacity, &PacketStore::unmap,
                               reinterpret_cast<void*>(mcapacity), 0);
    return mbuffer != nullptr;
  }

  // Copies `packet` in and returns its place, or nullopt when it does not fit or memory
  // runs out.
  std::optional<Place> add(const AVPacket& packet) {
    const size_t need = placeAfter(static_cast<size_t>(std::max(packet.size, 0)));
    if (packet.size <= 0 || need > mcapacity - mused) {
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
    mused += need;
    ++mcount;
    return at;
  }

  // Ends the reading: gives back the room not written (a large page is resident as a
  // whole). The room stays mapped until the buffer goes.
  void finish() {
    const size_t used = roundUp(mused);
    if (used < mcapacity) {
      madvise(mbase + used, mcapacity - used, MADV_DONTNEED);
    }
  }

  size_t size() const { return mcount; }
  // Where the packets added so far end.
  Place end() const { return mused; }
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

  // Gives back the whole pages that lie within [from, to), from `done` on (what an earlier
  // call gave back), and returns the place given back up to. Runs release disjoint
  // stretches of packets already added, so they may do this side by side with each other
  // and with the reading.
  Place release(Place from, Place to, Place done) const {
    const size_t begin = std::max(done, roundUp(from));
    const size_t end = to & ~(mpage - 1);
    if (end <= begin) {
      return done;
    }
    madvise(mbase + begin, end - begin, MADV_DONTNEED);
    return end;
  }

 private:
  static constexpr size_t kPadding = AV_INPUT_BUFFER_PADDING_SIZE;

  // Room a packet of `size` bytes takes, headers kept aligned.
  static size_t placeAfter(size_t size) {
    return (sizeof(Header) + size + kPadding + 7) & ~size_t{7};
  }
  size_t roundUp(size_t bytes) const { return (bytes + mpage - 1) & ~(mpage - 1); }
  static void unmap(void* opaque, uint8_t* data) { munmap(data, reinterpret_cast<size_t>(opaque)); }

  AVRational mtimeBase{1, 1};
  AVBufferRef* mbuffer = nullptr;
  uint8_t* mbase = nullptr;
  size_t mcapacity = 0;
  size_t mused = 0;
  size_t mcount = 0;
  size_t mpage = 4096;
  mutable std::mutex mwholeMutex;  // the packets with side data: added while runs send them
  std::vector<Packet> mwhole;
};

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
  float* appendFrames(int64_t frames) {
    takePeaks();
    if (frames < 0 || frames > mcapacity - mframes) {
      return nullptr;
    }
    float* at = mbase + mframes * SampleBlock::kChannels;
    mframes += frames;
    return at;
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

// Packets a run decodes between giving back the pages of those it is done with.
constexpr size_t kReleaseEvery = 256;

// One run's packets: `warmUp` packets from `warmUpFrom` whose output is thrown away, then
// `count` of its own from `from`. The run gives back the pages of its own packets up to
// `keepFrom`, where the packets the next run warms up on begin. Its samples go to
// [offset, offset + frames) of the block; the last run's may reach to the block's end.
struct RunPlan {
  PacketStore::Place warmUpFrom = 0;
  size_t warmUp = 0;
  PacketStore::Place from = 0;
  size_t count = 0;
  PacketStore::Place keepFrom = 0;
  bool last = false;
  int64_t offset = 0;
  int64_t frames = 0;  // the samples its packets hold
};

// Decodes one run into `out`; flushes at the end when it is the last. False when any
// packet of its own fails, or memory runs out.
bool decodeRun(const OpenedFile& file, const PacketStore& packets, const RunPlan& plan, Region& out,
               int& rate) {
  PacketStore::Place released = 0;  // given back up to here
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
  PacketStore::Place at = plan.warmUpFrom;
  for (size_t i = 0; ok && i < plan.warmUp + plan.count; ++i, at = packets.next(at)) {
    const bool own = i >= plan.warmUp;
    const bool sent = avcodec_send_packet(decoder.get(), packets.sendable(at, sendable.get())) >= 0;
    if (own && (i - plan.warmUp) % kReleaseEvery == kReleaseEvery - 1) {
      // The decoder may still hold the packet just sent; those before it are done with.
      released = packets.release(plan.from, std::min(at, plan.keepFrom), released);
    }
    if (!sent) {
      ok = !own;
      continue;
    }
    drain(own);
  }
  if (ok && plan.last) {
    avcodec_send_packet(decoder.get(), nullptr);
    drain(true);
  }
  decoder.reset();
  sendable.reset();
  packets.release(plan.from, plan.keepFrom, released);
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

// The runs of a decode, handed from the thread that reads the packets to the threads that
// decode them, and what each run gave.
class RunQueue {
 public:
  // A run to decode, or nullopt when there are no more (the reading ended, or a run failed).
  std::optional<std::pair<size_t, RunPlan>> take() {
    std::unique_lock<std::mutex> lock(mmutex);
    mready.wait(lock, [&] { return mnext < mplans.size() || mclosed || mfailed; });
    if (mfailed || mnext >= mplans.size()) {
      return std::nullopt;
    }
    const size_t index = mnext++;
    return std::make_pair(index, mplans[index]);
  }
  void add(const RunPlan& plan) {
    {
      const std::lock_guard<std::mutex> lock(mmutex);
      mplans.push_back(plan);
      mresults.push_back({});
    }
    mready.notify_one();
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
  void done(size_t index, int64_t frames, int rate, bool good) {
    const std::lock_guard<std::mutex> lock(mmutex);
    mresults[index] = {frames, rate, good};
    mfailed = mfailed || !good;
  }

  struct Result {
    int64_t frames = 0;
    int rate = 0;
    bool good = false;
  };
  // After every thread has stopped taking runs.
  const std::deque<RunPlan>& plans() const { return mplans; }
  const std::deque<Result>& results() const { return mresults; }
  bool failed() const { return mfailed; }

 private:
  std::mutex mmutex;
  std::condition_variable mready;
  std::deque<RunPlan> mplans;
  std::deque<Result> mresults;
  size_t mnext = 0;
  bool mclosed = false;
  bool mfailed = false;
};

// Decodes `file`, of a codec that warmUpPackets allows, in runs on up to `threads` threads
// (this one among them), running `alongside` on one of them. False when the file is not one
// for it (see above); the caller then decodes it in order, `alongside` done.
//
// This thread reads the packets and hands each run over as soon as its packets are read,
// then decodes runs itself; the others decode runs as they come. A run's place in the block
// is known from the packets before it, less the encoder delay the decoder drops at the
// start, so each run decodes straight into its own stretch of the block: the samples are
// written once and no page is touched twice. The block is reserved from the stream's
// duration (the whole file is read first where the container gives none); a file longer
// than it claims is given up. The last run may give a little more or less (padding dropped
// at the end, a last frame cut short).
bool decodeInRuns(OpenedFile& file, int64_t fileSize, int threads, Alongside& alongside,
                  DecodedAudio& out) {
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
  int64_t capacity = expectedFrames(file.format.get(), file.stream, rate);
  capacity += capacity / 4;
  size_t perRun = kMinPacketsPerRun;
  if (capacity > 0 && !out.samples.reserveFrames(capacity)) {
    return false;
  }
  float* base = capacity > 0 ? out.samples.appendFrames(capacity) : nullptr;
  std::optional<BlockPeakBuilder> peaks;
  if (capacity > 0) {
    peaks.emplace(capacity * SampleBlock::kChannels);
  }

  RunQueue queue;
  // The first thread free takes the work alongside.
  const auto work = [&] {
    alongside.run();
    while (const auto run = queue.take()) {
      const RunPlan& plan = run->second;
      const int64_t room = plan.last ? capacity - plan.offset : plan.frames;
      Region region(base, plan.offset, room, *peaks);
      int runRate = 0;
      const bool good = decodeRun(file, packets, plan, region, runRate);
      region.takePeaks();
      queue.done(run->first, region.frames(), runRate, good);
      if (!good) {
        queue.close(true);
      }
    }
  };
  std::vector<std::thread> workers;
  for (int t = 1; t < threads; ++t) {
    workers.emplace_back(work);
  }

  // The reading. A run is handed over once the packets after it show it is not the last.
  const bool elementary = isElementaryStream(file.format.get());
  std::vector<RunPlan> pending;  // read, not yet handed over (all of them while unsized)
  RunPlan current;               // the run being read
  std::vector<PacketStore::Place> recent(warmUp + 1, 0);  // the last packets' places
  int64_t frames = 0;                                     // in the packets read so far
  int64_t skip = 0;
  int64_t lastEnd = -1;  // pts and position the next packet must have
  int64_t nextPos = -1;
  bool good = true;
  const auto handOver = [&](RunPlan& plan) {
    if (plan.offset < 0 || plan.frames < 0 || plan.offset + plan.frames > capacity) {
      return false;  // longer than the container said
    }
    queue.add(plan);
    return true;
  };
  Packet packet(av_packet_alloc());
  good = packet != nullptr;
  size_t index = 0;
  while (good) {
    av_packet_unref(packet.get());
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
    const std::optional<PacketStore::Place> at = packets.add(*packet);
    if (!at) {
      good = false;
      break;
    }
    const int64_t packetFrames = av_rescale_q(packet->duration, timeBase, AVRational{1, rate});
    recent[index % recent.size()] = *at;
    if (index == 0) {
      skip = packets.startSkip(*at);
      current.from = *at;
      current.warmUpFrom = *at;
      if (capacity > 0) {
        // The packets a run takes, from the packets the stream is expected to hold.
        const int64_t estimate = capacity / std::max<int64_t>(packetFrames, 1);
        perRun =
            std::max<size_t>(perRun, static_cast<size_t>(estimate / (threads * kRunsPerThread)));
      }
    } else if (index % perRun == 0) {
      // A new run begins here; the one before it ends.
      RunPlan next;
      next.from = *at;
      next.warmUp = warmUp;
      next.warmUpFrom = recent[(index - warmUp) % recent.size()];
      next.offset = frames - skip;
      current.keepFrom = next.warmUpFrom;
      pending.push_back(current);
      current = next;
    }
    ++current.count;
    current.frames += packetFrames - (index == 0 ? skip : 0);
    frames += packetFrames;
    ++index;
    // Hand over the runs the reading has gone far enough past.
    if (capacity > 0 && !pending.empty() && current.count > kLastRunPackets) {
      for (RunPlan& plan : pending) {
        good = good && handOver(plan);
      }
      pending.clear();
    }
  }
  if (good && index > 0) {
    packets.finish();
    // The last run takes in a short stretch after it.
    if (!pending.empty() && current.count <= kLastRunPackets) {
      RunPlan& before = pending.back();
      before.count += current.count;
      before.frames += current.frames;
      current = before;
      pending.pop_back();
    }
    current.last = true;
    current.keepFrom = packets.end();
    pending.push_back(current);
    if (capacity <= 0) {
      // Sized now the whole stream is known: room for a last run a second longer than its
      // packets say.
      capacity = frames - skip + rate;
      good = out.samples.reserveFrames(capacity) && current.offset >= 0;
      base = good ? out.samples.appendFrames(capacity) : nullptr;
      good = good && base != nullptr;
      if (good) {
        peaks.emplace(capacity * SampleBlock::kChannels);
      }
    }
    for (RunPlan& plan : pending) {
      good = good && handOver(plan);
    }
  }
  queue.close(!good || index == 0);
  work();
  for (std::thread& worker : workers) {
    worker.join();
  }

  if (queue.failed() || queue.plans().empty()) {
    return false;
  }
  const std::deque<RunPlan>& plans = queue.plans();
  const std::deque<RunQueue::Result>& results = queue.results();
  for (size_t run = 0; run < plans.size(); ++run) {
    if (!results[run].good || results[run].rate != rate ||
        (!plans[run].last && results[run].frames != plans[run].frames)) {
      return false;
    }
  }
  out.sampleRate = rate;
  out.runs = static_cast<int>(plans.size());
  const int64_t written = plans.back().offset + results.back().frames;
  out.samples.dropLastFrames(capacity - written);
  for (const RunPlan& plan : plans) {
    peaks->rejoin(base, plan.offset * SampleBlock::kChannels);
  }
  out.peaks = peaks->take(written * SampleBlock::kChannels);
  return true;
}

// decodeAudioFile, but for giving the memory of the decoding back.
bool decodeWholeFile(const QString& path, DecodedAudio& out, QString& error, int threads,
                     Alongside& alongside) {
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
    decoded = decodeInRuns(file, static_cast<int64_t>(info.st_size), threads, alongside, out);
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
    std::thread beside;
    if (threads > 1) {
      beside = std::thread([&alongside] { alongside.run(); });
    }
    decoded = decodeInOrder(file, out, error);
    if (beside.joinable()) {
      beside.join();
    }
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
                     const std::function<void()>& alongside) {
  Alongside beside(alongside);
  const bool decoded = decodeWholeFile(path, out, error, threads, beside);
  beside.run();  // when the decode ended before it was taken
  // The demuxer, the decoders and the packets are gone, but many of their pages stay with
  // the process, scattered through the heap, until trimmed.
  malloc_trim(0);
  return decoded;
}

}  // namespace media
