#pragma once

#include <QString>

#include <sys/time.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct pa_context;
struct pa_sink_info;
struct pa_timing_info;
struct pa_io_event;
struct pa_stream;
struct pa_time_event;
struct pa_mainloop_api;
struct pa_threaded_mainloop;

namespace media {

// One playback stream on a PulseAudio server (or one that speaks its protocol, as
// PipeWire's does), through the server's own client library, opened on first use.
//
// It keeps a deep queue (some 0.15 s) so that the server rests, and still answers a change at
// once: a wake (a pause, a play, a seek, any setting) has the client render again from a few
// milliseconds past the server's read index, and writes that over what the stream holds
// queued (a write at a negative offset from the write index; the server rewinds its sink when
// it had read that far). The first milliseconds of the new sound are crossfaded with what was
// queued there, which the stream keeps a copy of, so that no rewrite clicks. It goes to the
// server in growing pieces as it renders, so that only the first few milliseconds' render
// stands between the wake and the server; how far past the read index the listener is, is
// read from the sink's own latency, which the server is asked for. Rewrites come at most
// every kRewriteGap; one asked for sooner waits for it.
//
// Unlike a stream through ALSA's pulse plugin, it stays connected while it rests: it is
// corked, and a wake writes the sound to come over the silence it held and uncorks it. A new
// stream, as a restarted ALSA stream is on the server, waits behind whatever the sink has
// rendered ahead at its own latency, up to two seconds on a sink that cannot rewind; a corked
// one keeps the sink at this stream's latency. Corked, nothing of it wakes in this process. A
// wake is a write to a descriptor the stream's thread polls: it never waits for the server,
// which may be stalled, and the sound comes when the server goes on.
class PulseStream {
 public:
  // The shared stream's side, called on this stream's thread.
  class Client {
   public:
    virtual ~Client() = default;
    // Renders `frames` frames (at most a slice) into `out`, the stream's frames from `frame`
    // on (counted from its start); `ahead` is how long until the first of them is heard
    // (seconds, NaN when not known). `again` marks a render over frames rendered before (a
    // rewrite). True when the stream is to rest.
    virtual bool render(float* out, int frames, int64_t frame, double ahead, bool underflow,
                        bool again) = 0;
    // The stream is corked: the listener hears its frame `frame`, and goes on hearing it
    // until the next render that is not `again`.
    virtual void held(int64_t frame) = 0;
    // The stream is about to render again from its frame `from` on, over what it rendered
    // there before: the client sets its sound back to what it was at that frame. Returns the
    // frame to render from, or -1 when there is nothing to render again.
    virtual int64_t rewind(int64_t from) = 0;
    // A wake reached a resting stream: true when it rests (and plays again from now).
    virtual bool resume() = 0;
    // The stream ended by itself: its server went away, or refused it.
    virtual void ended() = 0;
  };

  enum class Connection {
    Ready,     // connected
    NoServer,  // none to connect to: another output may serve
    Failed,    // there is one, but it refused us or did not answer
  };

  PulseStream();
  ~PulseStream();
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;

  // Connects to the default server (as PULSE_SERVER or the client configuration name it),
  // never starting one. Waits for as long as the server does not answer (the library gives
  // up after half a minute): run it where waiting does no harm.
  Connection connect();
  // Opens the stream at `rate` Hz, stereo float, asked for in slices of `slice` frames, and
  // starts it; `client` renders it from then on until the stream is destroyed. Waits for the
  // server as connect does. True once the server has taken it.
  bool open(int rate, int slice, Client& client);
  // A resting stream plays again. Any thread; never waits.
  void wake();
  // What was opened, for the log.
  QString description() const { return mdescription; }

 private:
  static void contextChanged(pa_context* context, void* self);
  static void streamChanged(pa_stream* stream, void* self);
  static void writable(pa_stream* stream, size_t bytes, void* self);
  static void underflowed(pa_stream* stream, void* self);
  static void woken(void* self);
  static void uncorked(pa_stream* stream, int success, void* self);
  static void timed(pa_stream* stream, int success, void* self);
  static void rewriteDue(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void sinkAnswered(pa_context*, const pa_sink_info* info, int last, void* self);
  // Asks the server for its sink's latency, when the last answer is older than a second.
  void askSink();
  // How far ahead of the listener the sink may have taken the stream's sound (seconds), by
  // `timing`: what the server read runs ahead of what is heard by up to that.
  double sinkAhead(const pa_timing_info& timing) const;
  void fill(size_t bytes);
  // Renders again over what the stream holds queued, from a few milliseconds past what the
  // server has read; soon: now, or once kRewriteGap has passed since the last one.
  void rewrite();
  void rewriteSoon();
  // Renders and writes the next piece of the rewrite under way (writePiece), or all of it.
  void writePiece();
  void finishRewrite();
  // Keeps a copy of `frames` frames written at stream frame `frame`.
  void keep(const float* samples, int64_t frame, int frames);
  // Reads back `frames` frames of that copy from stream frame `frame`.
  void recall(float* samples, int64_t frame, int frames) const;
  void corkNow();
  void stop();

  pa_threaded_mainloop* mloop = nullptr;
  pa_context* mcontext = nullptr;
  pa_stream* mstream = nullptr;
  pa_io_event* mwakeEvent = nullptr;
  int mwakeFd = -1;
  Client* mclient = nullptr;
  int mslice = 0;
  int mrate = 0;
  bool mcorked = false;  // this stream's thread only
  // This stream's thread only: frames written (the server's write index), a copy of the
  // last ones written (a ring), a rewrite's room, and when the last rewrite was made.
  int64_t mwritten = 0;
  std::vector<float> mhistory;
  std::vector<float> mrewrite;
  pa_time_event* mrewriteEvent = nullptr;
  bool mrewriteArmed = false;
  uint64_t mlastRewrite = 0;  // the library's real-time clock (microseconds)
  // What the last ones took to write their first piece (microseconds): the last one, or
  // half the one before when that was longer; at first, what a first one may take.
  uint64_t mfirstCost = 5000;
  // The rewrite under way: `count` frames from stream frame `from`, `done` of them written
  // (none under way when `count` is 0), where the listener was, and whether it ends at rest;
  // the rest of it is written as the loop goes on (mgoOnEvent).
  int64_t mrewriteFrom = 0;
  int mrewriteCount = 0;
  int mrewriteDone = 0;
  double mrewriteHeard = 0.0;
  bool mrewriteRest = false;
  // Playing, the first frame the sink may have taken as the rewrite began, and when (the
  // library's clock): a piece rendered late joins past where the sink has got to since.
  int64_t mrewriteTaken = -1;
  uint64_t mrewriteBegan = 0;
  // Frames of it rendered, and the last piece's fade-out as rendered (before it was faded).
  int mrewriteRendered = 0;
  std::vector<float> mtail;
  int mtailFrames = 0;
  pa_time_event* mgoOnEvent = nullptr;
  // The sink's configured latency as the server last said it (microseconds, 0 when not
  // known), when it said it (the library's clock), and whether a question is out.
  uint64_t msinkLatency = 0;
  uint64_t msinkAnswered = 0;
  uint64_t msinkAsked = 0;
  bool msinkAsking = false;
  int64_t mcorkedRead = -1;  // where the server stood when it was corked
  bool mclosing = false;     // under the loop's lock
  std::atomic<bool> munderflow{false};
  QString mdescription;
};

}  // namespace media
