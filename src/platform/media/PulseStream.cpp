#include "platform/media/PulseStream.h"

#include <pulse/pulseaudio.h>

#include <sys/eventfd.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace media {

namespace {
constexpr size_t kPulseFrameBytes = 2 * sizeof(float);
// The stream's queue: what keeps the sound going through a server or a machine held for a
// tenth of a second. A change is heard sooner: it is written over the queue (rewrite).
constexpr double kLatencySeconds = 0.15;
// A rewrite starts this far past what the server has read, for the time its write takes to
// reach the server; the sink rewinds when it had read further.
constexpr double kRewriteMarginSeconds = 0.002;
// What a write takes to reach the server, of that margin.
constexpr double kWriteSeconds = 0.001;
// The new sound is crossfaded with what was queued over this long.
constexpr double kCrossfadeSeconds = 0.003;
// A rewrite's first piece: what plays while the loop sends it and a held thread gets back to
// the next (that renders far faster than it plays); its render is what a change waits for.
constexpr double kFirstPieceSeconds = 0.02;
// Rewrites come no closer together than this: each renders the whole queue again (a slider
// dragged asks for one at every step).
constexpr pa_usec_t kRewriteGap = 15000;
// The sink's latency is asked for at most this often, while the stream plays.
constexpr pa_usec_t kSinkAskGap = 1000000;
// What a sink may take ahead beyond its configured latency: its resampler's share and the
// blocks it takes the stream's sound in (at 1 ms, a write now and then came after the sink
// had read its start, and the recording of the sink stepped there).
constexpr pa_usec_t kSinkSlack = 5000;
// Frames of the copy of what was written: more than any queue the server asks for.
constexpr int64_t kHistoryFrames = int64_t{1} << 18;

// The library's real-time clock (its time events'), in microseconds.
pa_usec_t monotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<pa_usec_t>(now.tv_sec) * 1000000u +
         static_cast<pa_usec_t>(now.tv_nsec) / 1000u;
}
}  // namespace

PulseStream::PulseStream() = default;

PulseStream::~PulseStream() { stop(); }

PulseStream::Connection PulseStream::connect() {
  mloop = pa_threaded_mainloop_new();
  if (!mloop) {
    return Connection::NoServer;  // the library is not installed
  }
  mcontext = pa_context_new(pa_threaded_mainloop_get_api(mloop), "Cantavo 2");
  if (!mcontext) {
    return Connection::NoServer;
  }
  pa_context_set_state_callback(mcontext, &PulseStream::contextChanged, this);
  if (pa_context_connect(mcontext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    return Connection::NoServer;
  }
  pa_threaded_mainloop_lock(mloop);
  if (pa_threaded_mainloop_start(mloop) < 0) {
    pa_threaded_mainloop_unlock(mloop);
    return Connection::NoServer;
  }
  pa_context_state_t state;
  while ((state = pa_context_get_state(mcontext)) != PA_CONTEXT_READY &&
         PA_CONTEXT_IS_GOOD(state)) {
    pa_threaded_mainloop_wait(mloop);
  }
  const int error = pa_context_errno(mcontext);
  pa_threaded_mainloop_unlock(mloop);
  if (state == PA_CONTEXT_READY) {
    return Connection::Ready;
  }
  // A server that took the connection and never answered is there, only held: another
  // output would be held by it the same way.
  return error == PA_ERR_TIMEOUT ? Connection::Failed : Connection::NoServer;
}

bool PulseStream::open(int rate, int slice, Client& client) {
  if (!mcontext || pa_context_get_state(mcontext) != PA_CONTEXT_READY) {
    return false;
  }
  mclient = &client;
  mslice = slice;
  mrate = rate;
  mwritten = 0;
  mhistory.assign(static_cast<size_t>(kHistoryFrames) * 2, 0.0f);
  mrewrite.assign(static_cast<size_t>(kHistoryFrames) * 2, 0.0f);
  mtail.assign(2 * static_cast<size_t>(std::lround(kCrossfadeSeconds * rate)), 0.0f);
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(rate), 2};
  pa_threaded_mainloop_lock(mloop);
  mstream = pa_stream_new(mcontext, "Playback", &spec, nullptr);
  if (!mstream) {
    pa_threaded_mainloop_unlock(mloop);
    return false;
  }
  // The wake's descriptor, polled by the stream's thread.
  mwakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (mwakeFd >= 0) {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mloop);
    mwakeEvent = api->io_new(
        api, mwakeFd, PA_IO_EVENT_INPUT,
        [](pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void* self) { woken(self); },
        this);
  }
  mrewriteEvent = pa_context_rttime_new(mcontext, PA_USEC_INVALID, &PulseStream::rewriteDue, this);
  // A time event rather than a deferred one: those run first as the loop goes on, and the
  // library sends what was written from one of them.
  mgoOnEvent = pa_context_rttime_new(
      mcontext, PA_USEC_INVALID,
      [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto& s = *static_cast<PulseStream*>(self);
        if (s.mrewriteCount > 0 && s.mstream) {
          s.writePiece();
        }
      },
      this);
  pa_stream_set_state_callback(mstream, &PulseStream::streamChanged, this);
  pa_stream_set_write_callback(mstream, &PulseStream::writable, this);
  pa_stream_set_underflow_callback(mstream, &PulseStream::underflowed, this);
  // The latency meant, asked for a slice at a time, the server left to split it between the
  // sink and this stream's queue (its latency adjustment), as other players ask: the sink then
  // runs at some 40-50 ms (less when another client asks for less), waking some 20 times a
  // second, and the queue beyond it outlasts a server or a machine held for a tenth of a
  // second (at 0.1 s the stream dropped out under load where mpv's did not). A queue of two
  // slices without the adjustment held the sink at its minimum, half a millisecond: the
  // server then worked through some 2,000 wakes a second, a fifth of a processor, paused
  // (corked) or not.
  const auto bytes = static_cast<uint32_t>(slice * kPulseFrameBytes);
  const auto meant = static_cast<uint32_t>(
      static_cast<size_t>(static_cast<double>(rate) * kLatencySeconds) * kPulseFrameBytes);
  pa_buffer_attr attr;
  attr.maxlength = std::numeric_limits<uint32_t>::max();
  attr.tlength = std::max(meant, 3 * bytes);
  attr.prebuf = std::numeric_limits<uint32_t>::max();
  attr.minreq = bytes;
  attr.fragsize = std::numeric_limits<uint32_t>::max();
  const auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
  if (mwakeEvent == nullptr || mrewriteEvent == nullptr || mgoOnEvent == nullptr ||
      pa_stream_connect_playback(mstream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
    pa_threaded_mainloop_unlock(mloop);
    return false;
  }
  pa_stream_state_t state;
  while ((state = pa_stream_get_state(mstream)) == PA_STREAM_CREATING) {
    pa_threaded_mainloop_wait(mloop);
  }
  if (state == PA_STREAM_READY) {
    const pa_buffer_attr* got = pa_stream_get_buffer_attr(mstream);
    const char* sink = pa_stream_get_device_name(mstream);
    mdescription = QStringLiteral(
                       "PulseAudio sink \"%1\" on %2, %3 Hz, 2 channels, 32-bit float, %4 frames "
                       "a slice, %5 frames queued")
                       .arg(sink ? QString::fromUtf8(sink) : QString(),
                            QString::fromUtf8(pa_context_get_server(mcontext)))
                       .arg(rate)
                       .arg(slice)
                       .arg(got ? got->tlength / kPulseFrameBytes : 0);
    askSink();
  }
  pa_threaded_mainloop_unlock(mloop);
  return state == PA_STREAM_READY;
}

void PulseStream::wake() {
  if (mwakeFd >= 0) {
    const uint64_t one = 1;
    // A full counter is a wake pending already.
    [[maybe_unused]] const ssize_t written = ::write(mwakeFd, &one, sizeof one);
  }
}

void PulseStream::stop() {
  if (mloop) {
    pa_threaded_mainloop_lock(mloop);
    mclosing = true;
    if (mstream) {
      pa_stream_set_state_callback(mstream, nullptr, nullptr);
      pa_stream_set_write_callback(mstream, nullptr, nullptr);
      pa_stream_set_underflow_callback(mstream, nullptr, nullptr);
      pa_stream_disconnect(mstream);
      pa_stream_unref(mstream);
      mstream = nullptr;
    }
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mloop);
    if (mwakeEvent) {
      api->io_free(mwakeEvent);
      mwakeEvent = nullptr;
    }
    if (mrewriteEvent) {
      api->time_free(mrewriteEvent);
      mrewriteEvent = nullptr;
    }
    if (mgoOnEvent) {
      api->time_free(mgoOnEvent);
      mgoOnEvent = nullptr;
    }
    mrewriteCount = 0;
    if (mcontext) {
      pa_context_set_state_callback(mcontext, nullptr, nullptr);
      pa_context_disconnect(mcontext);
    }
    pa_threaded_mainloop_unlock(mloop);
    // Its thread polls the server without waiting for it: joined at once.
    pa_threaded_mainloop_stop(mloop);
  }
  if (mcontext) {
    pa_context_unref(mcontext);
    mcontext = nullptr;
  }
  if (mloop) {
    pa_threaded_mainloop_free(mloop);
    mloop = nullptr;
  }
  if (mwakeFd >= 0) {
    ::close(mwakeFd);
    mwakeFd = -1;
  }
}

// ---- the stream's thread, the loop's lock held ----

void PulseStream::contextChanged(pa_context* context, void* self) {
  auto& s = *static_cast<PulseStream*>(self);
  const pa_context_state_t state = pa_context_get_state(context);
  if (!PA_CONTEXT_IS_GOOD(state) && s.mclient && !s.mclosing) {
    s.mclient->ended();
  }
  pa_threaded_mainloop_signal(s.mloop, 0);
}

void PulseStream::streamChanged(pa_stream* stream, void* self) {
  auto& s = *static_cast<PulseStream*>(self);
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (!PA_STREAM_IS_GOOD(state) && s.mclient && !s.mclosing) {
    s.mclient->ended();
  }
  pa_threaded_mainloop_signal(s.mloop, 0);
}

void PulseStream::underflowed(pa_stream*, void* self) {
  static_cast<PulseStream*>(self)->munderflow.store(true, std::memory_order_relaxed);
}

void PulseStream::writable(pa_stream*, size_t bytes, void* self) {
  static_cast<PulseStream*>(self)->fill(bytes);
}

void PulseStream::keep(const float* samples, int64_t frame, int frames) {
  for (int done = 0; done < frames;) {
    const auto at = static_cast<size_t>((frame + done) % kHistoryFrames);
    const int piece =
        std::min(frames - done, static_cast<int>(kHistoryFrames - static_cast<int64_t>(at)));
    std::memcpy(mhistory.data() + 2 * at, samples + 2 * done,
                static_cast<size_t>(piece) * kPulseFrameBytes);
    done += piece;
  }
}

void PulseStream::corkNow() {
  pa_usec_t latency = 0;
  int negative = 0;
  mcorkedRead = -1;
  if (pa_stream_get_latency(mstream, &latency, &negative) == 0) {
    const double queued = (negative ? -1.0 : 1.0) * static_cast<double>(latency) * mrate / 1e6;
    // Corked, the server takes back what its sink had of the stream: it stands still at the
    // frame heard.
    mcorkedRead = mwritten - static_cast<int64_t>(std::llround(std::max(queued, 0.0)));
    mclient->held(mcorkedRead);
  }
  mcorked = true;
  if (pa_operation* op = pa_stream_cork(mstream, 1, nullptr, nullptr)) {
    pa_operation_unref(op);
  }
}

void PulseStream::fill(size_t bytes) {
  // What is asked for comes after the queue: a rewrite under way is written out first.
  finishRewrite();
  // Corked, it is asked for nothing that plays: what it asks is given once it plays again
  // (woken).
  while (!mcorked && bytes >= kPulseFrameBytes) {
    size_t size = std::min(bytes, static_cast<size_t>(mslice) * kPulseFrameBytes);
    void* data = nullptr;
    if (pa_stream_begin_write(mstream, &data, &size) < 0 || !data) {
      return;
    }
    size = std::min(size, static_cast<size_t>(mslice) * kPulseFrameBytes) / kPulseFrameBytes *
           kPulseFrameBytes;
    if (size == 0) {
      pa_stream_cancel_write(mstream);
      return;
    }
    pa_usec_t latency = 0;
    int negative = 0;
    double ahead = std::numeric_limits<double>::quiet_NaN();
    if (pa_stream_get_latency(mstream, &latency, &negative) == 0) {
      ahead = (negative ? -1.0 : 1.0) * static_cast<double>(latency) / 1e6;
    }
    const int frames = static_cast<int>(size / kPulseFrameBytes);
    auto* samples = static_cast<float*>(data);
    const bool rest = mclient->render(samples, frames, mwritten, ahead,
                                      munderflow.exchange(false, std::memory_order_relaxed), false);
    keep(samples, mwritten, frames);
    pa_stream_write(mstream, data, size, nullptr, 0, PA_SEEK_RELATIVE);
    mwritten += frames;
    bytes -= size;
    if (rest) {
      corkNow();
    }
  }
  if (!mcorked) {
    askSink();
  }
}

void PulseStream::rewriteSoon() {
  const pa_usec_t now = monotonicNow();
  if (now >= mlastRewrite + kRewriteGap) {
    rewrite();
    return;
  }
  if (!mrewriteArmed) {
    mrewriteArmed = true;
    pa_context_rttime_restart(mcontext, mrewriteEvent, mlastRewrite + kRewriteGap);
  }
}

void PulseStream::rewriteDue(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto& s = *static_cast<PulseStream*>(self);
  s.mrewriteArmed = false;
  if (s.mstream && !s.mcorked) {
    s.rewrite();
  }
}

void PulseStream::askSink() {
  const pa_usec_t now = monotonicNow();
  if (msinkAsking || now < msinkAsked + kSinkAskGap) {
    return;
  }
  const uint32_t sink = pa_stream_get_device_index(mstream);
  if (sink == PA_INVALID_INDEX) {
    return;
  }
  if (pa_operation* op =
          pa_context_get_sink_info_by_index(mcontext, sink, &PulseStream::sinkAnswered, this)) {
    msinkAsking = true;
    msinkAsked = now;
    pa_operation_unref(op);
  }
}

void PulseStream::sinkAnswered(pa_context*, const pa_sink_info* info, int last, void* self) {
  auto& s = *static_cast<PulseStream*>(self);
  if (last != 0) {
    s.msinkAsking = false;
    return;
  }
  if (info) {
    s.msinkLatency = info->configured_latency;
    s.msinkAnswered = monotonicNow();
  }
}

double PulseStream::sinkAhead(const pa_timing_info& timing) const {
  // Ahead by the latency this stream configured at most, and by twice what the sink held at
  // the last timing and 10 ms at most (a sink held low by another client is configured
  // higher for this stream than it runs).
  double ahead = std::min(static_cast<double>(timing.configured_sink_usec),
                          2.0 * static_cast<double>(timing.sink_usec) + 10000.0);
  // The sink's own configured latency, as the server said it lately, bounds it closer: it
  // takes no more than that ahead, give or take its resampler. An answer below what the sink
  // held at the last timing is out of date (the sink was set higher since).
  if (msinkLatency > 0 && msinkLatency >= timing.sink_usec &&
      monotonicNow() < msinkAnswered + 2 * kSinkAskGap) {
    ahead = std::min(ahead, static_cast<double>(msinkLatency + kSinkSlack));
  }
  return ahead / 1e6;
}

void PulseStream::recall(float* samples, int64_t frame, int frames) const {
  for (int done = 0; done < frames;) {
    const auto at = static_cast<size_t>((frame + done) % kHistoryFrames);
    const int piece =
        std::min(frames - done, static_cast<int>(kHistoryFrames - static_cast<int64_t>(at)));
    std::memcpy(samples + 2 * done, mhistory.data() + 2 * at,
                static_cast<size_t>(piece) * kPulseFrameBytes);
    done += piece;
  }
}

void PulseStream::rewrite() {
  finishRewrite();
  const pa_usec_t began = monotonicNow();
  const pa_timing_info* timing = pa_stream_get_timing_info(mstream);
  const bool known = timing && !timing->read_index_corrupt && !timing->write_index_corrupt;
  if (!known && !(mcorked && mcorkedRead >= 0)) {
    return;  // not known yet (an uncork in flight): the next slices carry the change
  }
  const double rate = mrate;
  // What the server holds unread now: the indexes as of the timing's last update, the read
  // index moved on since by the time passed while it plays (as the library interpolates);
  // corked, where it stood still, when the timing has not come since.
  double queued = known ? static_cast<double>(timing->write_index - timing->read_index) /
                              static_cast<double>(kPulseFrameBytes)
                        : static_cast<double>(mwritten - mcorkedRead);
  const bool playing = known && timing->playing != 0 && !mcorked;
  if (playing) {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    const double age = static_cast<double>(now.tv_sec - timing->timestamp.tv_sec) +
                       static_cast<double>(now.tv_usec - timing->timestamp.tv_usec) / 1e6;
    queued -= (std::max(age, 0.0) + static_cast<double>(timing->transport_usec) / 1e6) * rate;
  }
  int64_t read = mwritten - static_cast<int64_t>(std::llround(std::max(queued, 0.0)));
  if (mcorked && mcorkedRead >= 0) {
    // Corked, the listener stands at the frame it was corked at: nothing before it is
    // rendered again, so that the position shown stays while the server has not gone on.
    read = std::max(read, mcorkedRead);
  }
  if (playing) {
    // The sink takes the stream's sound in blocks, up to its latency ahead of the listener,
    // so the server's read index runs ahead of that smooth estimate by up to a block: past
    // it, a write that a sink cannot rewind for would lose its crossfade.
    const double heardNow =
        static_cast<double>(read) - static_cast<double>(timing->sink_usec) * rate / 1e6;
    read = std::max<int64_t>(
        read, static_cast<int64_t>(std::llround(heardNow + sinkAhead(*timing) * rate)));
  }
  const auto crossfade = static_cast<int64_t>(std::lround(kCrossfadeSeconds * rate));
  // The margin covers the time from here until the server has the first piece: its render
  // and its write, as the last rewrite took them (far longer on a loaded machine). A write
  // that reaches the server after it has read past its start has the sink rewind, which a
  // sink may not do that far.
  const double margin =
      std::min(std::max(kRewriteMarginSeconds, 1.5 * static_cast<double>(mfirstCost) / 1e6 + 0.001),
               kLatencySeconds / 3);
  int64_t from =
      std::max<int64_t>(read + std::llround(margin * rate), mwritten - kHistoryFrames + crossfade);
  if (mwritten - from < 2 * crossfade) {
    return;  // next to nothing queued: the next slices carry the change
  }
  from = mclient->rewind(from);
  if (from < 0 || from >= mwritten) {
    return;
  }
  mlastRewrite = began;
  // Where the listener is now, in frames: what the server read less what its sink holds.
  mrewriteHeard = static_cast<double>(mwritten) - std::max(queued, 0.0) -
                  (playing ? static_cast<double>(timing->sink_usec) * rate / 1e6 : 0.0);
  mrewriteFrom = from;
  mrewriteCount = static_cast<int>(mwritten - from);
  mrewriteDone = 0;
  mrewriteRest = false;
  mrewriteRendered = 0;
  mtailFrames = 0;
  mrewriteTaken = playing ? read : -1;
  mrewriteBegan = began;
  writePiece();
  // A slow one keeps the margin wide for the next few (a loaded machine stays loaded).
  mfirstCost = std::max(monotonicNow() - began, mfirstCost / 2);
}

// The new sound goes to the server in pieces, each written as soon as it is rendered and as
// long as all before it (the first, kFirstPieceSeconds), the next rendered once the loop
// has sent it (mgoOnEvent): the first is heard after no more than its own render, and each renders
// while those before it play, however long the whole takes (it renders far faster than it plays, on
// a loaded machine too). Each write runs on with what was queued past its piece, up to the write
// index, which so stays where it was: the server neither asks for more nor finds its queue ending
// before what it has read.
//
// The first piece is crossfaded in from what was queued. Each piece but the last fades out into
// what was queued after it over a crossfade's length, which the next piece writes over; a piece
// whose render came late (a loaded machine), after the sink took sound past its start, is
// crossfaded in past where the sink can have got to, and what was queued plays until there. A
// write over sound the sink has taken would have the sink rewind, or cut the crossfade off
// where it cannot.
void PulseStream::writePiece() {
  const int count = mrewriteCount;
  const int done = mrewriteDone;
  const int64_t from = mrewriteFrom;
  const auto crossfade =
      static_cast<int>(std::min<int64_t>(std::lround(kCrossfadeSeconds * mrate), count));
  const auto first = static_cast<int64_t>(std::lround(kFirstPieceSeconds * mrate));
  int end = static_cast<int>(std::min<int64_t>(count, done + std::max<int64_t>(first, done)));
  const auto renderTo = [&](int to) {
    for (int at = mrewriteRendered; at < to;) {
      const int piece = std::min(to - at, mslice);
      const int64_t frame = from + at;
      mrewriteRest =
          mclient->render(mrewrite.data() + 2 * at, piece, frame,
                          (static_cast<double>(frame) - mrewriteHeard) / mrate, false, true) ||
          mrewriteRest;
      at += piece;
    }
    mrewriteRendered = std::max(mrewriteRendered, to);
  };
  renderTo(end);
  // The last piece's fade-out, as rendered.
  std::copy(mtail.begin(), mtail.begin() + 2 * mtailFrames, mrewrite.begin() + 2 * done);
  int join = done;
  if (mrewriteTaken >= 0) {
    const double since = static_cast<double>(monotonicNow() - mrewriteBegan) / 1e6;
    const auto taken = static_cast<int64_t>(
        std::llround(static_cast<double>(mrewriteTaken) + (since + kWriteSeconds) * mrate));
    join = static_cast<int>(
        std::clamp<int64_t>(taken - from, done, std::max(count - crossfade, done)));
  }
  const bool fadeIn = done == 0 || join > done;
  if (fadeIn && join + crossfade > end) {
    end = std::min(count, join + crossfade);
  }
  const int tail = std::min(crossfade, count - end);
  renderTo(end + tail);
  // Crossfades the new sound at `at` with what was queued there over `frames`: into it, or
  // out of it back to what was queued.
  const auto crossfadeAt = [&](int at, int frames, bool into) {
    for (int i = 0; i < frames; ++i) {
      const float ramp = static_cast<float>(i + 1) / static_cast<float>(frames + 1);
      const float in = into ? ramp : 1.0f - ramp;
      const float* was = mhistory.data() + 2 * ((from + at + i) % kHistoryFrames);
      float* now = mrewrite.data() + 2 * (at + i);
      now[0] = now[0] * in + was[0] * (1.0f - in);
      now[1] = now[1] * in + was[1] * (1.0f - in);
    }
  };
  if (fadeIn) {
    crossfadeAt(join, std::min(crossfade, end - join), true);
  }
  // And back after the piece, for as long as the next one has not come.
  mtailFrames = tail;
  std::copy(mrewrite.begin() + 2 * end, mrewrite.begin() + 2 * (end + tail), mtail.begin());
  crossfadeAt(end, tail, false);
  keep(mrewrite.data() + 2 * join, from + join, end + tail - join);
  recall(mrewrite.data() + 2 * (end + tail), from + end + tail, count - end - tail);
  // At its place of the queue: its offset from the write index.
  pa_stream_write(
      mstream, mrewrite.data() + 2 * join, static_cast<size_t>(count - join) * kPulseFrameBytes,
      nullptr, (from + join - mwritten) * static_cast<int64_t>(kPulseFrameBytes), PA_SEEK_RELATIVE);
  mrewriteDone = end;
  if (end < count) {
    pa_context_rttime_restart(mcontext, mgoOnEvent, monotonicNow());
    return;
  }
  mrewriteCount = 0;
  pa_context_rttime_restart(mcontext, mgoOnEvent, PA_USEC_INVALID);
  if (mrewriteRest && !mcorked) {
    corkNow();
  }
  askSink();
}

void PulseStream::finishRewrite() {
  while (mrewriteCount > 0) {
    writePiece();
  }
}

void PulseStream::woken(void* self) {
  auto& s = *static_cast<PulseStream*>(self);
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t read = ::read(s.mwakeFd, &count, sizeof count);
  if (!s.mstream) {
    return;
  }
  if (!s.mcorked) {
    s.rewriteSoon();  // a change: heard now rather than once the queue has played
    return;
  }
  if (!s.mclient->resume()) {
    return;
  }
  // What it held queued is the silence after the pause: the sound to come is written over it
  // from the read index on, with its fade-in, and then the stream plays.
  s.rewrite();
  s.mcorked = false;
  if (pa_operation* op = pa_stream_cork(s.mstream, 0, &PulseStream::uncorked, &s)) {
    pa_operation_unref(op);
  }
}

// The server has taken the uncork (a stalled one, once it goes on): its timing, asked for
// now, tells whether it plays.
void PulseStream::uncorked(pa_stream* stream, int, void* self) {
  auto& s = *static_cast<PulseStream*>(self);
  if (s.mstream != stream || s.mcorked || s.mclosing) {
    return;
  }
  if (pa_operation* op = pa_stream_update_timing_info(stream, &PulseStream::timed, self)) {
    pa_operation_unref(op);
  }
}

// Uncorked and not playing: its queue ran dry before the cork reached the server, which
// asked for what it lacked meanwhile and waits for it, asking for no byte twice. It is given
// now. A server that plays asks on as it goes.
void PulseStream::timed(pa_stream* stream, int success, void* self) {
  auto& s = *static_cast<PulseStream*>(self);
  if (!success || s.mstream != stream || s.mcorked || s.mclosing) {
    return;
  }
  const pa_timing_info* timing = pa_stream_get_timing_info(stream);
  if (timing == nullptr || timing->playing != 0) {
    return;
  }
  const size_t asked = pa_stream_writable_size(stream);
  if (asked != static_cast<size_t>(-1)) {
    s.fill(asked);
  }
}

}  // namespace media
