#include "platform/media/PortAudioOutput.h"

#include "platform/libraries/mediaLibraries.h"
#include "platform/media/PlayerEngine.h"
#include "platform/media/PulseStream.h"
#include "platform/media/RealtimeThread.h"

#include <portaudio.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

namespace media {

namespace {

using Clock = std::chrono::steady_clock;

int64_t ticksOf(Clock::time_point t) { return t.time_since_epoch().count(); }
Clock::time_point timeOf(int64_t ticks) { return Clock::time_point(Clock::duration(ticks)); }
Clock::duration secondsOf(double s) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// ALSA and JACK print pages of complaints while PortAudio probes for devices on a machine
// that has none or whose sound server is away. Their own handlers take them instead, in
// libraries PortAudio has loaded already: the process's stderr stays where it is.
void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}
void ignoreJack(const char*) {}

void silenceSoundLibraries() {
  if (void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD)) {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"))) {
      set(&ignoreAlsa);
    }
    ::dlclose(alsa);  // the library stays: PortAudio holds it
  }
  if (void* jack = ::dlopen("libjack.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
    using Set = void (*)(void (*)(const char*));
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
      if (auto set = reinterpret_cast<Set>(::dlsym(jack, name))) {
        set(&ignoreJack);
      }
    }
    ::dlclose(jack);
  }
}

// How a stream is started, aborted and closed: PortAudio's own, or a test's stand-in.
PortAudioStreamCalls streamCalls{&Pa_StartStream, &Pa_AbortStream, &Pa_CloseStream};

// PortAudio is started on first use and left up. It is stopped and started again only to
// look for devices afresh, while no stream is open. Everything that may wait for a sound
// server (starting PortAudio, opening, starting and closing the stream, the look) runs on
// the jobs' thread (Scanner). Every call into PortAudio but the stream's callback holds this
// lock; the GUI thread only ever tries it, so that a job going on never blocks it.
std::timed_mutex hostLock;
bool hostUp = false;

// Under hostLock.
bool hostReady() {
  if (!hostUp) {
    hostUp = Pa_Initialize() == paNoError;
    if (hostUp) {
      silenceSoundLibraries();  // for the next look: the libraries are loaded only now
    }
  }
  return hostUp;
}

// The default device's stream parameters for stereo float; false when there is none.
bool defaultParameters(PaStreamParameters& params, double& defaultRate) {
  const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
  if (device == paNoDevice) {
    return false;
  }
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  if (!info || info->maxOutputChannels < 2) {
    return false;
  }
  params = PaStreamParameters{};
  params.device = device;
  params.channelCount = 2;
  params.sampleFormat = paFloat32;
  params.suggestedLatency = info->defaultLowOutputLatency;
  defaultRate = info->defaultSampleRate;
  return true;
}

}  // namespace

// One engine's share of the stream, as the callback sees it. Its PortAudioOutput makes it and
// hands it to the stream as it goes; while the callback may still render it (its fade), the
// stream keeps it, with what the engine needs (the engine and its samples, `kept`), and frees
// it later on the GUI thread.
struct StreamShare {
  StreamShare(PlayerEngine& engine, uint64_t generation, bool joined)
      : mengine(engine), mgeneration(generation), mjoined(joined) {}
  PlayerEngine& mengine;
  const uint64_t mgeneration;  // which opening of the stream it belongs to
  const bool mjoined;
  std::shared_ptr<void> mkept;
  // Its output has gone: once its engine is silent the callback lets it go.
  std::atomic<bool> mretired{false};
};

// The one PortAudio stream and the shares of it. The jobs' thread opens, starts and closes
// it, the GUI thread hands shares in; the callback renders the current share's engine and takes up
// the waiting one.
//
// Handing over without a lock: `pending` is the share waiting to be taken up, `current`
// the one rendered, `inUse` the one the callback is inside of. The callback publishes inUse
// before it reads a share from `current` again (or takes one out of `pending`), and the GUI
// thread frees a share only once it is in neither and the callback is not inside it; every
// one of these is sequentially consistent, so one of the two always sees the other.
class SharedStream final : public PulseStream::Client {
 public:
  static SharedStream& instance() {
    // Never destroyed: shares that outlive main (a player in a static destroyed after an
    // exit()) only touch its atomics, and the stream is closed by closeAtExit first.
    static SharedStream* stream = new SharedStream;
    return *stream;
  }

  // ---- hostLock held: the GUI thread, or the jobs' thread that opens and closes ----
  bool open(double rate, int slice);
  // Opened on a PulseAudio server through `server` (connected) instead of PortAudio.
  bool open(std::unique_ptr<PulseStream> server, int rate, int slice);
  void close();
  bool isOpen() const { return mpa != nullptr || mpulse != nullptr; }
  bool failedLocked();
  int rate() const { return mrate; }
  uint64_t generation() const { return mgeneration.load(std::memory_order_acquire); }
  void offer(StreamShare* share) { mpending.store(share); }
  // A new share of this opening for `engine`, offered to the callback.
  PortAudioOutput* share(PlayerEngine& engine) {
    collect();
    auto* share = new StreamShare(engine, generation(), !std::exchange(mfresh, false));
    offer(share);
    if (mpulse) {
      mpulse->wake();  // heard at once, over what the stream holds queued of the track before
    }
    return new PortAudioOutput(*this, share);
  }
  const QString& description() const { return mdescription; }
  // The program ends: no callback thread is promoted any more.
  void finishRealtime() { mrealtime.finish(); }
  // Starts the stream again when it rests (restart, on the jobs' thread).
  void restart();
  uint64_t rests() const { return mrests.load(std::memory_order_acquire); }
  bool resting() const { return mresting.load(); }
  OutputTiming timing(bool withCalls) const;

  // ---- GUI thread ----
  // A share's engine has been told to play: a stream that rests is started again.
  void wake();
  // A share's engine has been told something to be heard at once (a pause, a seek, a
  // setting): on a PulseAudio server the stream renders again over what it holds queued.
  void changed();
  // The file time `share` is heard at at `ticks` (steady clock), from what the stream said of
  // its queue at its last render call; the target of a seek asked for and not heard yet.
  // nullopt when nothing of it has been rendered. Any thread but the callback's.
  std::optional<double> heardAt(const StreamShare* share, int64_t ticks) const;
  bool failed(uint64_t generation);
  // The share's output goes: never waits for the callback (see collect).
  void detach(StreamShare* share);
  // Frees the shares kept since their outputs went that the callback has let go.
  void collect();
  std::optional<double> heardWhenStopped(const StreamShare* share);
  std::optional<Clock::time_point> playedBy() const {
    const int64_t ticks = mplayedBy.load(std::memory_order_relaxed);
    return ticks == 0 ? std::nullopt : std::optional(timeOf(ticks));
  }

 private:
  // Enough for what a queue of a few tenths of a second holds in the smallest slices.
  static constexpr size_t kRecords = 2048;
  // Silence for this long, with nothing asked to play, and the stream rests. Each second it
  // runs on costs the callback's thread and libpulse's some 20 ms of a processor on a sound
  // server (a slice's write, its request and its timing, every slice); a wake costs a
  // restart of the stream, a few milliseconds.
  static constexpr double kRestAfterSeconds = 1.0;
  // Frames rendered at a time of a share that fades out while another waits for the stream.
  static constexpr int kHandOverPiece = 128;

  static int callback(const void*, void* output, unsigned long frames,
                      const PaStreamCallbackTimeInfo* time, unsigned long flags, void* self);
  // The callback's work, whichever library carries the stream: `told` is how long until its
  // first frame is heard (NaN when not told). True when the stream is to rest.
  // `frame` is the stream's frame the slice starts at; `again` marks a render over frames
  // rendered before (PulseStream's rewrite).
  bool renderSlice(float* out, int frames, int64_t frame, double told, bool underflow, bool again);
  // PulseStream's client, on its thread.
  bool render(float* out, int frames, int64_t frame, double ahead, bool underflow,
              bool again) override {
    return renderSlice(out, frames, frame, ahead, underflow, again);
  }
  int64_t rewind(int64_t from) override;
  void held(int64_t frame) override { note(frame, false); }
  // The listener hears the stream's frame `frame` now, and the frames after it from now on
  // when `moving`.
  void note(double frame, bool moving);
  bool resume() override;
  void ended() override;
  // PortAudio's stream on the default device at mrate, started; nullptr when it does not
  // open or start.
  PaStream* startPortAudio(const PaStreamParameters& params);
  // The state every opening starts from, before its callback can run.
  void beginOpening(double rate, int slice);
  void opened(QString description);
  void noteCall(int64_t at, double ahead, bool underflow);
  static void finished(void* self);
  StreamShare* enter();
  bool adopt(StreamShare* share);
  bool rest(int frames, bool sounding);
  void record(const StreamShare* share, int64_t frame, double position, float level, uint64_t seeks,
              int64_t engineFrame);
  // Where the records put `share` at the stream's frame `at`.
  struct Spot {
    enum { None, Within, Before } kind = None;
    uint64_t index = 0;  // the record's
    double position = 0.0;
    float level = 0.0f;
    uint64_t seeks = 0;
    int64_t frame = 0;        // where the record starts
    int64_t engineFrame = 0;  // the engine's framesRendered there
  };
  Spot locate(const StreamShare* share, double at) const;
  // An opening's shares carry its generation, which its close moves on: no read of mpa,
  // which the thread that closes a failed stream writes.
  bool running(uint64_t generation) const {
    return generation == mgeneration.load(std::memory_order_acquire) &&
           !mfinished.load(std::memory_order_acquire);
  }

  // GUI side.
  PaStream* mpa = nullptr;
  // Instead of mpa, on a PulseAudio server.
  std::unique_ptr<PulseStream> mpulse;
  bool mfresh = false;  // opened, and no share made of it yet
  int mrate = 0;
  int mslice = 0;
  QString mdescription;
  // Read without hostLock once the stream has failed (SharedStream::failed, detach).
  std::atomic<bool> mfailed{false};
  // What mpa was opened with, to open it again.
  PaStreamParameters mparams{};
  uint64_t mcallbacksSeen = 0;
  Clock::time_point mlastCallbackSeen;
  // Makes each opening's callback thread real-time, from a thread of its own: the callback
  // only notes which thread it runs on.
  RealtimeRequest mrealtime;

  // Shared with the callback.
  std::atomic<uint64_t> mgeneration{0};
  std::atomic<StreamShare*> mcurrent{nullptr};
  std::atomic<StreamShare*> mpending{nullptr};
  std::atomic<StreamShare*> minUse{nullptr};
  std::atomic<uint64_t> mcallbacks{0};
  std::atomic<bool> mfinished{false};
  std::atomic<int64_t> mfinishedAt{0};
  // The callback has ended the stream to rest (or is about to): no failure, and the stream
  // starts again at the next wake. Sequentially consistent against the engine's play state
  // (see rest).
  std::atomic<bool> mresting{false};
  // How each callback found the device's queue: counters, and a ring of the last calls
  // (about a minute and a half of slices of 1024 frames at 48 kHz).
  static constexpr size_t kCalls = 4096;
  struct Call {
    std::atomic<int64_t> at{0};
    std::atomic<double> ahead{0.0};
    std::atomic<bool> underflow{false};
  };
  std::array<Call, kCalls> mcalls;
  std::atomic<uint64_t> mcallsNoted{0};
  std::atomic<uint64_t> munderflows{0};
  std::atomic<uint64_t> mlate{0};
  static constexpr double kMostAheadNoted = 1e9;
  std::atomic<double> mleastAhead{kMostAheadNoted};
  std::atomic<uint64_t> mrests{0};
  // GUI thread: shares whose outputs have gone while the callback still rendered them.
  std::vector<StreamShare*> mretired;
  bool mcollecting = false;  // a collect is due on the event loop
  // Callback only: frames in a row in which nothing sounded or was asked to play.
  int64_t mquietFrames = 0;
  // When the device will have played the last callback's frames (steady-clock ticks).
  std::atomic<int64_t> mplayedBy{0};
  // When the last callback came.
  std::atomic<int64_t> mlastCallback{0};
  // When it will have played the last frame that carried sound.
  std::atomic<int64_t> msoundUntil{0};
  // For each piece rendered lately: the share, the stream's frame it starts at, the share's
  // file time, fade level and frame count there, and the seeks taken by its end. What the
  // listener hears is read from them; a rewrite renders again from the place they give.
  struct Record {
    std::atomic<const StreamShare*> share{nullptr};
    std::atomic<int64_t> frame{0};
    std::atomic<double> position{0.0};
    std::atomic<float> level{0.0f};
    std::atomic<uint64_t> seeks{0};
    std::atomic<int64_t> engineFrame{0};
  };
  std::array<Record, kRecords> mrecords;
  std::atomic<uint64_t> mrecorded{0};
  // The stream's frame after the last one rendered.
  std::atomic<int64_t> mrenderedTo{0};
  // The frame the listener hears at a moment (steady-clock ticks), from the last render call
  // that was told its queue: written under a sequence count (odd while it changes).
  std::atomic<uint64_t> manchorCount{0};
  std::atomic<int64_t> manchorAt{0};
  std::atomic<double> manchorFrame{0.0};
  std::atomic<bool> manchorMoving{false};
  // Callback only: the PortAudio stream's frames rendered.
  int64_t mportAudioFrames = 0;
};

namespace {

// The work on PortAudio that may wait for a sound server, on a thread of its own: starting
// PortAudio, opening the stream (PortAudioDevice::rateFor asks for it), the look for devices
// (PortAudioDevice::rescan) and the closing of a stream that has failed. A server that
// accepts a connection and never answers (a stopped one, one being started) holds this
// thread for as long as it hangs, never the window's. A job asked for while one goes on runs
// once that one is done: the device may have come in between.
class Scanner {
 public:
  enum class Job { Look, CloseFailed, Open, Wake };
  static Scanner& instance() {
    static Scanner* scanner = new Scanner;  // never destroyed: see SharedStream::instance
    return *scanner;
  }
  // An Open takes the file's rate (the first one tried after the stream's own) and the
  // slice to open the stream with.
  void request(Job job, int fileRate = 0, int slice = 0) {
    std::lock_guard lock(mlock);
    if (mstopping) {
      return;
    }
    switch (job) {
      case Job::Look:
        mlook = true;
        break;
      case Job::CloseFailed:
        mcloseFailed = true;
        break;
      case Job::Wake:
        mwake = true;
        break;
      case Job::Open:
        mopen = true;
        mopenRate = fileRate;
        mopenSlice = slice;
        mopening.store(true, std::memory_order_release);
        break;
    }
    if (mrunning) {
      return;
    }
    mrunning = true;
    // Never joined: the program's end waits for it a bounded time (finish), and a thread
    // held by a server that does not answer ends with the process.
    std::thread([this] { run(); }).detach();
  }
  uint64_t done() const { return mdone.load(std::memory_order_acquire); }
  // True from an Open's request until it is done.
  bool opening() const { return mopening.load(std::memory_order_acquire); }
  // Waits until no Open is asked for or going on, no longer than `limit`.
  void waitWhileOpening(Clock::duration limit) {
    std::unique_lock lock(mlock);
    mchanged.wait_for(lock, limit, [this] { return !mopening.load(); });
  }
  // The program ends: no job starts any more, and the one that goes on is waited for up to
  // `limit`. False when it still goes on (a sound server that does not answer holds it):
  // then it is left to end with the process.
  bool finish(Clock::duration limit) {
    std::unique_lock lock(mlock);
    mstopping = true;
    return mchanged.wait_for(lock, limit, [this] { return !mrunning; });
  }

 private:
  void run();
  bool openStream(int fileRate, int slice);

  std::mutex mlock;
  std::condition_variable mchanged;
  bool mrunning = false;  // its thread runs jobs
  bool mlook = false;
  bool mcloseFailed = false;
  bool mwake = false;
  bool mopen = false;
  int mopenRate = 0;
  int mopenSlice = 0;
  bool mstopping = false;
  // Written under mlock; read without it.
  std::atomic<bool> mopening{false};
  std::atomic<uint64_t> mdone{0};
};

// The last opening of the stream failed, and no look for devices has ended since and no Play
// has asked again (retry): asking for it again would only fail again. Written under hostLock
// (retry aside).
std::atomic<bool> openFailed{false};

// The engine of a player that waits for the stream being opened (startWhenOpen), and the
// share of it the jobs' thread made and offered once the stream opened at its rate: its
// sound starts as the stream's does, without waiting for the GUI thread (which a load keeps
// busy for a while after it). The GUI thread takes the share (start) or drops it (forget).
std::mutex waitingLock;
PlayerEngine* waitingEngine = nullptr;
PortAudioOutput* waitingShare = nullptr;  // owned

// hostLock held, the stream open and working.
void startWaiting(SharedStream& stream) {
  std::lock_guard lock(waitingLock);
  if (waitingEngine && !waitingShare && waitingEngine->outputRate() == stream.rate()) {
    waitingShare = stream.share(*waitingEngine);
  }
}

// GUI thread: the share made for `engine` (all of it when null), taken out of the waiting
// place; `engine` no longer waits.
std::unique_ptr<PortAudioOutput> takeWaiting(const PlayerEngine* engine) {
  std::lock_guard lock(waitingLock);
  if (engine && waitingEngine != engine) {
    return nullptr;
  }
  waitingEngine = nullptr;
  return std::unique_ptr<PortAudioOutput>(std::exchange(waitingShare, nullptr));
}

// Under hostLock: PortAudio up, the stream open at a rate the device takes (the rate it had,
// when it is opened again; else the file's own, the device's own, then the common ones).
bool Scanner::openStream(int fileRate, int slice) {
  SharedStream& stream = SharedStream::instance();
  // A PulseAudio server (PipeWire's included) first, talked to directly: its stream can rest
  // connected (PulseStream). It takes any rate, and converts. CANTAVO_AUDIO=portaudio has
  // PortAudio serve all the same (tests of that path).
  auto server = std::make_unique<PulseStream>();
  const auto connection = qgetenv("CANTAVO_AUDIO") == "portaudio"
                              ? PulseStream::Connection::NoServer
                              : server->connect();
  switch (connection) {
    case PulseStream::Connection::Ready: {
      int rate = stream.rate() > 0 ? stream.rate() : fileRate;
      if (rate < 8000 || rate > 384000) {
        rate = 48000;
      }
      return stream.open(std::move(server), rate, slice);
    }
    case PulseStream::Connection::Failed:
      return false;  // held or refused: PortAudio would meet the same server
    case PulseStream::Connection::NoServer:
      break;  // PortAudio's default device: ALSA, JACK
  }
  server.reset();
  PaStreamParameters params;
  double defaultRate = 0.0;
  if (!hostReady() || !defaultParameters(params, defaultRate)) {
    return false;
  }
  for (const double rate : {static_cast<double>(stream.rate()), static_cast<double>(fileRate),
                            defaultRate, 48000.0, 44100.0, 96000.0}) {
    if (rate < 8000.0 || rate > 384000.0) {
      continue;
    }
    const PaError answer = Pa_IsFormatSupported(nullptr, &params, rate);
    if (answer == paFormatIsSupported) {
      return stream.open(rate, slice);
    }
    if (answer != paInvalidSampleRate) {
      return false;  // the device does not open at all (its server is away): no rate will do
    }
  }
  return false;
}

void Scanner::run() {
  for (;;) {
    bool look = false;
    bool closeFailed = false;
    bool wake = false;
    bool open = false;
    int openRate = 0;
    int openSlice = 0;
    {
      std::lock_guard lock(mlock);
      if (mstopping || !(mlook || mcloseFailed || mwake || mopen)) {
        mrunning = false;
        mopening.store(false, std::memory_order_release);
        mchanged.notify_all();
        return;
      }
      std::swap(look, mlook);
      std::swap(closeFailed, mcloseFailed);
      std::swap(wake, mwake);
      std::swap(open, mopen);
      openRate = mopenRate;
      openSlice = mopenSlice;
    }
    {
      std::lock_guard host(hostLock);
      SharedStream& stream = SharedStream::instance();
      if (wake) {
        stream.restart();
      }
      if ((closeFailed || open) && stream.isOpen() && stream.failedLocked()) {
        stream.close();
      }
      if (look && !stream.isOpen()) {
        if (hostUp) {
          Pa_Terminate();
          hostUp = false;
        }
        hostReady();
        openFailed = false;  // a device may have come: the next ask opens it again
      }
      if (open && !stream.isOpen()) {
        openFailed = !openStream(openRate, openSlice);
      }
      if (open && stream.isOpen() && !stream.failedLocked()) {
        startWaiting(stream);
      }
    }
    mdone.fetch_add(1, std::memory_order_release);
    std::lock_guard lock(mlock);
    if (!mopen) {
      mopening.store(false, std::memory_order_release);
    }
    mchanged.notify_all();
  }
}

// Closes the stream before anything it uses goes, whichever way the program ends: run by
// exit() (also one from deep inside a library, as Qt's when its display goes away) before
// the destructors of everything made before the stream was first opened. A sound server that
// does not answer holds a job or the close (the abort waits for it) for as long as it hangs:
// they are waited for two seconds at most, and then left to end with the process (the
// server sees its client go).
void closeAtExit() {
  constexpr auto kMostWait = std::chrono::seconds(2);
  const auto limit = Clock::now() + kMostWait;
  const bool finished = Scanner::instance().finish(kMostWait);
  SharedStream::instance().finishRealtime();
  if (!finished) {
    return;
  }
  struct Closing {
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
  };
  auto closing = std::make_shared<Closing>();
  std::thread([closing] {
    {
      std::lock_guard host(hostLock);
      SharedStream::instance().close();
    }
    std::lock_guard lock(closing->lock);
    closing->done = true;
    closing->changed.notify_all();
  }).detach();
  std::unique_lock lock(closing->lock);
  closing->changed.wait_until(lock, limit, [&] { return closing->done; });
}

}  // namespace

void SharedStream::beginOpening(double rate, int slice) {
  // The callback is not running: what it reads starts afresh.
  mcurrent.store(nullptr);
  mpending.store(nullptr);
  mfinished.store(false);
  mfinishedAt.store(0);
  mresting.store(false);
  mquietFrames = 0;
  mplayedBy.store(0);
  mlastCallback.store(0);
  msoundUntil.store(0);
  mrecorded.store(0);
  mrenderedTo.store(0);
  manchorAt.store(0);
  mportAudioFrames = 0;
  // Read by the callback: set before its thread starts.
  mrate = static_cast<int>(rate);
  mslice = slice;
  // Its callback runs on a thread the library starts now.
  mrealtime.expect();
}

void SharedStream::opened(QString description) {
  static const bool closesAtExit = [] { return std::atexit(&closeAtExit) == 0; }();
  Q_UNUSED(closesAtExit);
  mfresh = true;
  mfailed = false;
  mcallbacksSeen = mcallbacks.load();
  mlastCallbackSeen = Clock::now();
  mgeneration.fetch_add(1, std::memory_order_acq_rel);
  mdescription = std::move(description);
}

bool SharedStream::open(std::unique_ptr<PulseStream> server, int rate, int slice) {
  beginOpening(rate, slice);
  if (!server->open(rate, slice, *this)) {
    mrealtime.cancel();
    return false;  // closed as it goes
  }
  mpulse = std::move(server);
  opened(mpulse->description());
  return true;
}

PaStream* SharedStream::startPortAudio(const PaStreamParameters& params) {
  PaStream* stream = nullptr;
  if (Pa_OpenStream(&stream, nullptr, &params, mrate, static_cast<unsigned long>(mslice), paNoFlag,
                    &SharedStream::callback, this) != paNoError ||
      !stream) {
    return nullptr;
  }
  Pa_SetStreamFinishedCallback(stream, &SharedStream::finished);
  const PaError started = streamCalls.start(stream);
  if (started == paNoError) {
    return stream;
  }
  // PortAudio's ALSA start gives its callback's thread a second to start the device; a sound
  // server that stalls longer fails the start, and PortAudio has then joined that thread
  // already (once the server went on) while it still counts the stream as having run: an
  // abort or a close would join the thread again (a crash, or a stream left open on the
  // server). Such a stream is left as it is. It was opened a moment before, so the server
  // answered then: this takes a stall that begins in between.
  if (started != paTimedOut) {
    streamCalls.close(stream);
  }
  return nullptr;
}

bool SharedStream::open(double rate, int slice) {
  PaStreamParameters params;
  double defaultRate = 0.0;
  if (!defaultParameters(params, defaultRate)) {
    return false;
  }
  beginOpening(rate, slice);
  PaStream* stream = startPortAudio(params);
  if (!stream) {
    mrealtime.cancel();
    return false;
  }
  mpa = stream;
  mparams = params;
  const PaDeviceInfo* device = Pa_GetDeviceInfo(params.device);
  const PaHostApiInfo* host = device ? Pa_GetHostApiInfo(device->hostApi) : nullptr;
  const PaStreamInfo* info = Pa_GetStreamInfo(stream);
  opened(QStringLiteral("%1 device \"%2\", %3 Hz, 2 channels, 32-bit float, %4 frames a slice, "
                        "latency %5 ms")
             .arg(host ? QString::fromUtf8(host->name) : QStringLiteral("PortAudio"),
                  device ? QString::fromUtf8(device->name) : QString())
             .arg(info ? info->sampleRate : rate)
             .arg(slice)
             .arg(info ? info->outputLatency * 1000.0 : 0.0, 0, 'f', 1));
  return true;
}

void SharedStream::close() {
  if (!isOpen()) {
    return;
  }
  if (!failedLocked()) {
    // What sounds in the device's queue (a fade at the end, say) is heard before it stops.
    const auto until = timeOf(msoundUntil.load()) + std::chrono::milliseconds(20);
    const auto limit = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < std::min(until, limit)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  mrealtime.cancel();
  if (mpulse) {
    mpulse.reset();  // disconnected: the server drops what it holds, silence by now
  } else {
    // Abort, not stop: the device drops what it holds queued, silence by now.
    streamCalls.abort(mpa);
    streamCalls.close(mpa);
    mpa = nullptr;
  }
  // Shares of this opening have failed; the next opening starts with none.
  mgeneration.fetch_add(1, std::memory_order_acq_rel);
}

bool SharedStream::failedLocked() {
  // A working device asks for a slice every slice's length, also on a loaded machine; one
  // whose server has gone may stop asking before PortAudio notices. A server that stalls for
  // a few seconds (stopped, busy) and goes on is waited out.
  const auto silentTooLong =
      std::max<Clock::duration>(std::chrono::seconds(5), secondsOf(4.0 * mslice / mrate));
  if (!isOpen()) {
    return true;
  }
  if (mfailed) {
    return true;
  }
  if (mpulse) {
    // Its server tells when it goes away; one that stalls (stopped, busy) holds the stream
    // without failing it, and the sound goes on when the server does.
    mfailed = mfinished.load(std::memory_order_acquire);
    return mfailed;
  }
  if (mresting.load()) {
    return false;  // stopped on purpose; a server gone meanwhile shows at the next wake
  }
  const auto now = Clock::now();
  const uint64_t calls = mcallbacks.load(std::memory_order_relaxed);
  if (calls != mcallbacksSeen) {
    mcallbacksSeen = calls;
    mlastCallbackSeen = now;
  }
  mfailed = mfinished.load(std::memory_order_acquire) || Pa_IsStreamActive(mpa) != 1 ||
            now - mlastCallbackSeen > silentTooLong;
  return mfailed;
}

bool SharedStream::failed(uint64_t generation) {
  if (generation != mgeneration.load(std::memory_order_acquire)) {
    return true;
  }
  std::unique_lock lock(hostLock, std::try_to_lock);
  if (!lock) {
    return mfailed;  // the device is being opened, looked for or closed: as it stood
  }
  if (generation != mgeneration.load(std::memory_order_acquire)) {
    return true;
  }
  const bool known = mfailed;
  if (!failedLocked()) {
    return false;
  }
  if (!known) {
    // Closed on the jobs' thread: the abort waits for PortAudio's thread, which waits for
    // a server that may not answer (a stopped one, seconds on end). By the next Play it
    // is done, or that Play finds the device busy and goes on silently.
    Scanner::instance().request(Scanner::Job::CloseFailed);
  }
  return true;
}

void SharedStream::changed() {
  std::unique_lock lock(hostLock, std::try_to_lock);
  if (lock && mpulse) {
    mpulse->wake();
  }
}

void SharedStream::wake() {
  if (!mresting.load()) {
    changed();  // playing again after a short pause: heard at once
    return;
  }
  {
    // A stream on a PulseAudio server is only uncorked, on its own thread, which never
    // waits for the server: told at once (unless a job holds the stream: then by that job).
    std::unique_lock lock(hostLock, std::try_to_lock);
    if (lock && mpulse) {
      mpulse->wake();
      return;
    }
  }
  // Starting a PortAudio stream waits for the sound server: on the jobs' thread (restart).
  Scanner::instance().request(Scanner::Job::Wake);
}

void SharedStream::restart() {
  if (mpulse) {
    mpulse->wake();
    return;
  }
  if (!mpa || !mresting.load()) {
    return;
  }
  // The callback's thread has ended, or ends with the call it is in (it was about to rest
  // when the play came): stopped for sure and closed (what the device held was silence),
  // then opened again as a first play opens it, rather than started again: an opening waits
  // for a sound server that stalls for as long as it does, and the start that follows finds
  // it answering. A start of the stream as it was gave the server a second (see
  // startPortAudio): a longer stall at a Play failed the device.
  mrealtime.cancel();
  streamCalls.abort(mpa);
  mfinished.store(false);
  mquietFrames = 0;
  mresting.store(false);
  streamCalls.close(mpa);
  mrealtime.expect();
  mpa = startPortAudio(mparams);
  if (!mpa) {
    mrealtime.cancel();
    mfailed = true;  // the owner sees the output failed and opens the device again
  }
  mcallbacksSeen = mcallbacks.load();
  mlastCallbackSeen = Clock::now();
}

void SharedStream::detach(StreamShare* share) {
  collect();
  PlayerEngine& engine = share->mengine;
  StreamShare* expected = share;
  mpending.compare_exchange_strong(expected, nullptr);  // never taken up
  if (mcurrent.load() == share) {
    if (running(share->mgeneration) && !mfailed && !engine.silentFor(1)) {
      // It sounds: the callback fades it out, takes up the share that waits, if one does,
      // as soon as the fade ends, and lets this one go once it is silent.
      engine.setPlaying(false);
      changed();
    } else {
      expected = share;
      mcurrent.compare_exchange_strong(expected, nullptr);
    }
  }
  // The callback publishes the share it is inside of before it reads one out of mcurrent or
  // mpending: one the callback neither renders nor is inside of now stays out of its reach.
  share->mretired.store(true);
  if (mcurrent.load() != share && minUse.load() != share) {
    delete share;
    return;
  }
  if (!share->mkept) {
    // Its engine goes with its owner: waited for, a few slices at most.
    const auto limit = Clock::now() + secondsOf(4.0 * mslice / std::max(mrate, 1) + 0.3);
    while ((mcurrent.load() == share || minUse.load() == share) && Clock::now() < limit &&
           running(share->mgeneration) && !mfailed) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    expected = share;
    mcurrent.compare_exchange_strong(expected, nullptr);
    while (minUse.load() == share) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    delete share;
    return;
  }
  mretired.push_back(share);
  // Freed soon after, on this thread, also when no other call comes.
  if (!mcollecting && QCoreApplication::instance() &&
      QThread::currentThread() == QCoreApplication::instance()->thread()) {
    mcollecting = true;
    QTimer::singleShot(100, QCoreApplication::instance(), [this] {
      mcollecting = false;
      collect();
    });
  }
}

void SharedStream::collect() {
  std::erase_if(mretired, [this](StreamShare* share) {
    if (mcurrent.load() == share && !running(share->mgeneration)) {
      StreamShare* expected = share;
      mcurrent.compare_exchange_strong(expected, nullptr);  // no callback lets it go
    }
    if (mcurrent.load() == share || minUse.load() == share) {
      return false;
    }
    delete share;  // with the engine and the samples it kept
    return true;
  });
  if (!mretired.empty() && !mcollecting && QCoreApplication::instance() &&
      QThread::currentThread() == QCoreApplication::instance()->thread()) {
    mcollecting = true;
    QTimer::singleShot(100, QCoreApplication::instance(), [this] {
      mcollecting = false;
      collect();
    });
  }
}

std::optional<double> SharedStream::heardWhenStopped(const StreamShare* share) {
  const int64_t playedBy = mplayedBy.load();
  if (playedBy == 0) {
    return std::nullopt;
  }
  // When the device stopped: as its stream ended, and at the latest when the next callback
  // was due and never came (PortAudio may notice the end later), or when it would have
  // played what it held.
  const int64_t finishedAt = mfinishedAt.load();
  const int64_t nextDue =
      mlastCallback.load() + secondsOf(static_cast<double>(mslice) / std::max(mrate, 1)).count();
  int64_t stop = std::min(playedBy, nextDue);
  if (finishedAt != 0) {
    stop = std::min(stop, finishedAt);
  }
  return heardAt(share, stop);
}

SharedStream::Spot SharedStream::locate(const StreamShare* share, double at) const {
  Spot spot;
  const uint64_t count = mrecorded.load(std::memory_order_acquire);
  // The piece after the one looked at: where it starts, and the file time there.
  auto nextFrame = static_cast<double>(mrenderedTo.load(std::memory_order_acquire));
  double nextPosition = share->mengine.renderedTime();
  bool nextOurs = mcurrent.load() == share;
  for (uint64_t i = count; i > 0 && i + kRecords > count; --i) {
    const Record& r = mrecords[(i - 1) % kRecords];
    const StreamShare* owner = r.share.load(std::memory_order_relaxed);
    const auto frame = static_cast<double>(r.frame.load(std::memory_order_relaxed));
    const double position = r.position.load(std::memory_order_relaxed);
    if (owner == share) {
      spot = {Spot::Before,
              i - 1,
              position,
              r.level.load(std::memory_order_relaxed),
              r.seeks.load(std::memory_order_relaxed),
              r.frame.load(std::memory_order_relaxed),
              r.engineFrame.load(std::memory_order_relaxed)};
      if (frame <= at) {
        spot.kind = Spot::Within;
        if (nextOurs && nextFrame > frame) {
          // The file time moves on evenly through a piece, unless a seek or a loop's wrap
          // came within it: then it is held to the piece's own.
          const double along = std::min(1.0, (at - frame) / (nextFrame - frame));
          spot.position =
              std::clamp(position + along * (nextPosition - position),
                         std::min(position, nextPosition), std::max(position, nextPosition));
        }
        return spot;
      }
    } else if (frame <= at) {
      return spot;  // another share is heard there: this one comes later, if at all
    }
    nextFrame = frame;
    nextPosition = position;
    nextOurs = owner == share;
  }
  return spot;
}

std::optional<double> SharedStream::heardAt(const StreamShare* share, int64_t ticks) const {
  int64_t at = 0;
  double anchor = 0.0;
  bool moving = false;
  for (int tries = 0;; ++tries) {
    const uint64_t before = manchorCount.load(std::memory_order_acquire);
    at = manchorAt.load(std::memory_order_relaxed);
    anchor = manchorFrame.load(std::memory_order_relaxed);
    moving = manchorMoving.load(std::memory_order_relaxed);
    if ((before & 1) == 0 && manchorCount.load(std::memory_order_acquire) == before) {
      break;
    }
    if (tries > 1000) {
      return std::nullopt;
    }
  }
  if (at == 0) {
    return std::nullopt;
  }
  const double rate = std::max(mrate, 1);
  // Past the last render call, the time is taken on no further than a server or a device held
  // for a while would play on: its next call tells again.
  constexpr double kMostPassed = 0.5;
  const double passed =
      moving ? std::clamp(std::chrono::duration<double>(Clock::duration(ticks - at)).count(), 0.0,
                          kMostPassed)
             : 0.0;
  const double heard = std::min(anchor + passed * rate,
                                static_cast<double>(mrenderedTo.load(std::memory_order_acquire)));
  const Spot spot = locate(share, heard);
  if (spot.kind == Spot::None) {
    return std::nullopt;
  }
  const PlayerEngine& engine = share->mengine;
  // A seek shows its target from the moment it is asked for.
  return spot.seeks < engine.seeksRequested() ? engine.seekTarget() : spot.position;
}

// ---- the stream's callback, real-time thread ----

StreamShare* SharedStream::enter() {
  StreamShare* share = mcurrent.load();
  for (;;) {
    minUse.store(share);
    StreamShare* again = mcurrent.load();
    if (again == share) {
      return share;
    }
    share = again;
  }
}

bool SharedStream::adopt(StreamShare* share) {
  minUse.store(share);
  StreamShare* expected = share;
  if (!mpending.compare_exchange_strong(expected, nullptr)) {
    return false;  // withdrawn meanwhile
  }
  mcurrent.store(share);
  return true;
}

void SharedStream::record(const StreamShare* share, int64_t frame, double position, float level,
                          uint64_t seeks, int64_t engineFrame) {
  const uint64_t n = mrecorded.load(std::memory_order_relaxed);
  Record& r = mrecords[n % kRecords];
  r.share.store(share, std::memory_order_relaxed);
  r.frame.store(frame, std::memory_order_relaxed);
  r.position.store(position, std::memory_order_relaxed);
  r.level.store(level, std::memory_order_relaxed);
  r.seeks.store(seeks, std::memory_order_relaxed);
  r.engineFrame.store(engineFrame, std::memory_order_relaxed);
  mrecorded.store(n + 1, std::memory_order_release);
}

// PulseStream's thread, about to render again from stream frame `from`: the share rendered
// there is set back to the file time and fade level it had there, and renders on from that
// place with what it has been told since. A share that came after it (a track change) starts
// there instead, from where it started.
void SharedStream::note(double frame, bool moving) {
  manchorCount.fetch_add(1, std::memory_order_acq_rel);
  manchorAt.store(ticksOf(Clock::now()), std::memory_order_relaxed);
  manchorFrame.store(frame, std::memory_order_relaxed);
  manchorMoving.store(moving, std::memory_order_relaxed);
  manchorCount.fetch_add(1, std::memory_order_release);
}

int64_t SharedStream::rewind(int64_t from) {
  StreamShare* share = enter();
  if (!share) {
    minUse.store(nullptr);
    return mpending.load() ? from : -1;
  }
  const Spot spot = locate(share, static_cast<double>(from));
  if (spot.kind != Spot::None) {
    // Within a piece the engine rendered, its frame count there: its equaliser goes on from
    // the state it had at that frame.
    const int64_t engineFrame =
        spot.kind == Spot::Within ? spot.engineFrame + (from - spot.frame) : int64_t{-1};
    share->mengine.rewindTo(spot.position, spot.level, engineFrame);
    // The records from `from` on are rendered again.
    mrecorded.store(spot.kind == Spot::Within ? spot.index + 1 : spot.index,
                    std::memory_order_release);
  }
  mrenderedTo.store(from, std::memory_order_release);
  minUse.store(nullptr);
  return from;
}

void SharedStream::noteCall(int64_t at, double ahead, bool underflow) {
  const uint64_t n = mcallsNoted.load(std::memory_order_relaxed);
  Call& c = mcalls[n % kCalls];
  c.at.store(at, std::memory_order_relaxed);
  c.ahead.store(ahead, std::memory_order_relaxed);
  c.underflow.store(underflow, std::memory_order_relaxed);
  mcallsNoted.store(n + 1, std::memory_order_release);
  if (underflow) {
    munderflows.fetch_add(1, std::memory_order_relaxed);
  }
  if (ahead < OutputTiming::kLateSeconds) {
    mlate.fetch_add(1, std::memory_order_relaxed);
  }
  if (ahead < mleastAhead.load(std::memory_order_relaxed)) {
    mleastAhead.store(ahead, std::memory_order_relaxed);
  }
}

OutputTiming SharedStream::timing(bool withCalls) const {
  OutputTiming t;
  const uint64_t n = mcallsNoted.load(std::memory_order_acquire);
  t.callbacks = n;
  t.underflows = munderflows.load(std::memory_order_relaxed);
  t.late = mlate.load(std::memory_order_relaxed);
  const double least = mleastAhead.load(std::memory_order_relaxed);
  if (least < kMostAheadNoted) {
    t.leastAhead = least;
  }
  if (!withCalls) {
    return t;
  }
  // The ring may move on while it is read: a call overwritten meanwhile reads as a newer
  // one, which a reader of a minute's calls does not mind.
  for (uint64_t i = n > kCalls ? n - kCalls : 0; i < n; ++i) {
    const Call& c = mcalls[i % kCalls];
    t.recent.push_back({timeOf(c.at.load(std::memory_order_relaxed)),
                        c.ahead.load(std::memory_order_relaxed),
                        c.underflow.load(std::memory_order_relaxed)});
  }
  return t;
}

int SharedStream::callback(const void*, void* output, unsigned long frameCount,
                           const PaStreamCallbackTimeInfo* time, unsigned long flags, void* self) {
  auto& s = *static_cast<SharedStream*>(self);
  const int frames =
      static_cast<int>(std::min<unsigned long>(frameCount, std::numeric_limits<int>::max()));
  // The host's clock is not ours: only the time between now and when this call's first
  // frame is heard is taken from it.
  double told = std::numeric_limits<double>::quiet_NaN();
  if (time && time->outputBufferDacTime > 0.0) {
    told = time->outputBufferDacTime - time->currentTime;
  }
  const int64_t first = s.mportAudioFrames;
  s.mportAudioFrames += frames;
  return s.renderSlice(static_cast<float*>(output), frames, first, told,
                       (flags & paOutputUnderflow) != 0, false)
             ? paComplete
             : paContinue;
}

bool SharedStream::renderSlice(float* output, int frames, int64_t frame, double told,
                               bool underflow, bool again) {
  // What a device can hold ahead of the listener, and more: a figure beyond it is nonsense.
  constexpr double kMostAhead = 2.0;
  SharedStream& s = *this;
  // Ahead of other work on a busy machine, wherever it is granted: asked for on another
  // thread (a round-trip on the system bus), which looks for this note.
  s.mrealtime.note();
  const double rate = std::max(s.mrate, 1);
  // Noted before the render, so that whoever sees the render's result sees this too.
  const auto now = Clock::now();
  const double ahead = std::isnan(told) ? 0.0 : std::clamp(told, 0.0, kMostAhead);
  if (!again) {
    s.noteCall(ticksOf(now), told, underflow);
  }
  const int64_t lastDue = ticksOf(now + secondsOf(ahead + frames / rate));
  if (!again || lastDue > s.mplayedBy.load(std::memory_order_relaxed)) {
    s.mplayedBy.store(lastDue, std::memory_order_relaxed);
  }
  if (!again) {
    // The device's own calls only: a render over what is queued (a change written over it)
    // says nothing of when the device asks again, nor of where the listener is.
    s.mlastCallback.store(ticksOf(now), std::memory_order_relaxed);
    // The frame heard now: this slice's first, less what the device holds ahead of it. (A
    // render over frames rendered before changes what they hold, not when they are heard.)
    s.note(static_cast<double>(frame) - ahead * rate, true);
  }

  float* out = output;
  int left = frames;
  bool sounding = false;
  while (left > 0) {
    StreamShare* share = s.enter();
    StreamShare* next = s.mpending.load();
    if (next == share) {
      next = nullptr;
    }
    if (next && (!share || share->mengine.silentFor(1))) {
      s.adopt(next);
      continue;
    }
    if (!share) {
      std::memset(out, 0, static_cast<size_t>(left) * 2 * sizeof(float));
      break;
    }
    PlayerEngine& engine = share->mengine;
    const double position = engine.renderedTime();
    const float level = engine.level();
    const int64_t engineFrame = engine.framesRendered();
    // While the next share waits for this one's fade: a short piece at a time.
    const int piece = next && !engine.isPlaying() ? std::min(left, kHandOverPiece) : left;
    engine.render(out, piece);
    s.record(share, frame + (frames - left), position, level, engine.seeksTaken(), engineFrame);
    sounding = sounding || !engine.silentFor(1);
    out += 2 * piece;
    left -= piece;
    if (share->mretired.load() && engine.silentFor(1)) {
      // Its output has gone and its fade is rendered: let go, for the GUI thread to free.
      StreamShare* expected = share;
      s.mcurrent.compare_exchange_strong(expected, nullptr);
    }
  }
  s.mrenderedTo.store(frame + frames, std::memory_order_release);
  if (sounding) {
    s.msoundUntil.store(lastDue, std::memory_order_relaxed);
  }
  const bool resting = s.rest(frames, sounding);
  s.minUse.store(nullptr);
  s.mcallbacks.fetch_add(1, std::memory_order_relaxed);
  return resting;
}

// A stream on a PulseAudio server, corked as it rested, is woken: it plays from now.
bool SharedStream::resume() {
  bool expected = true;
  if (!mresting.compare_exchange_strong(expected, false)) {
    return false;
  }
  mquietFrames = 0;
  return true;
}

// A stream on a PulseAudio server ended by itself: its server went away (resting or not).
void SharedStream::ended() {
  mfinishedAt.store(ticksOf(Clock::now()));
  mfinished.store(true, std::memory_order_release);
}

// A paused player rests: once nothing has sounded or been asked to play for a second,
// the stream ends (the callback returns paComplete, and the sound server sees it stop), and
// the next play starts it again (wake). The stream stays open with everything it owns.
//
// Racing a play: this side sets mresting, then reads the play state; the GUI thread sets the
// play state, then reads mresting (wake). Both orders are sequentially consistent, so at
// least one side sees the other: either the callback sees the play and goes on, or the GUI
// thread sees the rest and starts the stream again.
bool SharedStream::rest(int frames, bool sounding) {
  StreamShare* share = enter();
  const auto quiet = [&] {
    return !sounding && !mpending.load() &&
           (!share ||
            (!share->mengine.isPlaying(std::memory_order_seq_cst) && share->mengine.silentFor(1)));
  };
  if (!quiet()) {
    mquietFrames = 0;
    return false;
  }
  mquietFrames += frames;
  if (mquietFrames < static_cast<int64_t>(kRestAfterSeconds * std::max(mrate, 1))) {
    return false;
  }
  mresting.store(true);
  if (quiet()) {
    mrests.fetch_add(1, std::memory_order_release);
    return true;
  }
  // A play came meanwhile: go on. The GUI thread may have seen the flag already, and
  // then starts the stream again, which does no harm.
  bool expected = true;
  mresting.compare_exchange_strong(expected, false);
  mquietFrames = 0;
  return false;
}

// PortAudio's thread, once the stream has ended: by our abort, or because its device failed.
void SharedStream::finished(void* self) {
  auto& s = *static_cast<SharedStream*>(self);
  if (s.mresting.load()) {
    return;  // it rests
  }
  s.mfinishedAt.store(ticksOf(Clock::now()));
  s.mfinished.store(true, std::memory_order_release);
}

// ---- the device ----

PortAudioDevice::PortAudioDevice() {
  SharedStream::instance();
  Scanner::instance();
  // Before PortAudio's first look for devices too, as soon as its libraries are in.
  static const bool quiet = [] {
    platform::portAudioLibrary().whenOpened(
        [](const platform::LazyLibrary::Lookup&) { silenceSoundLibraries(); });
    return true;
  }();
  Q_UNUSED(quiet);
}

int PortAudioDevice::rateFor(int fileRate, int slice) {
  Scanner& scanner = Scanner::instance();
  if (scanner.opening()) {
    return kOpening;
  }
  {
    std::unique_lock lock(hostLock, std::try_to_lock);
    if (lock) {
      SharedStream& stream = SharedStream::instance();
      if (stream.isOpen() && !stream.failedLocked()) {
        return stream.rate();  // one rate for every track: each engine converts to it
      }
      if (!stream.isOpen() && openFailed) {
        return 0;  // until a look for devices has ended since
      }
    }
  }
  // Not open, or failed (closed first), or a look or a close goes on (opened after it).
  scanner.request(Scanner::Job::Open, fileRate, slice);
  return kOpening;
}

void PortAudioDevice::waitWhileOpening(std::chrono::milliseconds limit) {
  Scanner::instance().waitWhileOpening(limit);
}

void PortAudioDevice::retry() { openFailed = false; }

void PortAudioDevice::rescan() { Scanner::instance().request(Scanner::Job::Look); }

uint64_t PortAudioDevice::scans() const { return Scanner::instance().done(); }

void PortAudioDevice::startWhenOpen(PlayerEngine& engine) {
  // A share made for another engine stops: that one's player no longer waits.
  std::unique_ptr<PortAudioOutput> dropped = takeWaiting(nullptr);
  {
    std::lock_guard lock(waitingLock);
    waitingEngine = &engine;
  }
  // Opened since it was asked about: started now.
  std::unique_lock host(hostLock, std::try_to_lock);
  if (host && SharedStream::instance().isOpen() && !SharedStream::instance().failedLocked()) {
    startWaiting(SharedStream::instance());
  }
}

void PortAudioDevice::forget(PlayerEngine& engine) { takeWaiting(&engine); }

std::unique_ptr<AudioOutput> PortAudioDevice::start(PlayerEngine& engine) {
  if (std::unique_ptr<PortAudioOutput> made = takeWaiting(&engine)) {
    return made;  // made as the stream opened, sounding already
  }
  std::unique_lock lock(hostLock, std::try_to_lock);
  if (!lock) {
    return nullptr;
  }
  SharedStream& stream = SharedStream::instance();
  if (!stream.isOpen() || stream.failedLocked() || stream.rate() != engine.outputRate()) {
    return nullptr;  // it failed or was opened again since rateFor
  }
  // Taken up by the callback once the share it renders now has gone quiet.
  return std::unique_ptr<PortAudioOutput>(stream.share(engine));
}

void setPortAudioStreamCalls(const PortAudioStreamCalls& calls) {
  std::lock_guard lock(hostLock);
  streamCalls = {calls.start ? calls.start : &Pa_StartStream,
                 calls.abort ? calls.abort : &Pa_AbortStream,
                 calls.close ? calls.close : &Pa_CloseStream};
}

// ---- a share ----

PortAudioOutput::~PortAudioOutput() { mstream.detach(mshare); }

bool PortAudioOutput::failed() { return mstream.failed(mshare->mgeneration); }

bool PortAudioOutput::joined() const { return mshare->mjoined; }

void PortAudioOutput::keepAlive(std::shared_ptr<void> kept) { mshare->mkept = std::move(kept); }

QString PortAudioOutput::description() const { return mstream.description(); }

std::optional<Clock::time_point> PortAudioOutput::playedBy() const { return mstream.playedBy(); }

std::optional<double> PortAudioOutput::heardWhenStopped() {
  return mstream.heardWhenStopped(mshare);
}

void PortAudioOutput::wake() { mstream.wake(); }

void PortAudioOutput::changed() { mstream.changed(); }

std::optional<double> PortAudioOutput::heardTime() const {
  return mstream.heardAt(mshare, ticksOf(Clock::now()));
}

bool PortAudioOutput::resting() const { return mstream.resting(); }

OutputTiming PortAudioOutput::timing(bool withCalls) const { return mstream.timing(withCalls); }

}  // namespace media
