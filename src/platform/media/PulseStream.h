#pragma once

#include <QString>

#include <atomic>
#include <memory>

struct pa_context;
struct pa_io_event;
struct pa_stream;
struct pa_threaded_mainloop;

namespace media {

// One playback stream on a PulseAudio server (or one that speaks its protocol, as
// PipeWire's does), through the server's own client library, opened on first use.
//
// Unlike a stream through ALSA's pulse plugin, it stays connected while it rests: it is
// corked, and a wake uncorks it and drops what it held queued (silence), so that the sound
// comes as soon as the server asks for it. A new stream, as a restarted ALSA stream is on the
// server, waits behind whatever the sink has rendered ahead at its own latency, up to two
// seconds on a sink that cannot rewind; a corked one keeps the sink at this stream's latency.
// Corked, nothing of it wakes in this process. A wake is a write to a descriptor the
// stream's thread polls: it never waits for the server, which may be stalled, and the sound
// comes when the server goes on.
class PulseStream {
 public:
  // The shared stream's side, called on this stream's thread.
  class Client {
   public:
    virtual ~Client() = default;
    // Renders `frames` frames (at most a slice) into `out`; `ahead` is how long until the
    // first of them is heard (seconds, NaN when not known). True when the stream is to rest.
    virtual bool render(float* out, int frames, double ahead, bool underflow) = 0;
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
  void fill(size_t bytes);
  void stop();

  pa_threaded_mainloop* mloop = nullptr;
  pa_context* mcontext = nullptr;
  pa_stream* mstream = nullptr;
  pa_io_event* mwakeEvent = nullptr;
  int mwakeFd = -1;
  Client* mclient = nullptr;
  int mslice = 0;
  bool mcorked = false;   // this stream's thread only
  bool mclosing = false;  // under the loop's lock
  std::atomic<bool> munderflow{false};
  QString mdescription;
};

}  // namespace media
