#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace media {

class PlayerEngine;

// How the output's callback kept the device fed: read by the GUI, or by a benchmark that
// tells its own starving from the sound server's.
struct OutputTiming {
  uint64_t callbacks = 0;
  // Callbacks the host flagged: the device ran out of sound before that call.
  uint64_t underflows = 0;
  // Callbacks that began with less of the device's queue left than kLateSeconds: the
  // device was all but dry when the program came (its own deadline met late or missed).
  uint64_t late = 0;
  static constexpr double kLateSeconds = 0.002;
  // The least the device held queued at a callback's start (seconds); NaN before any.
  double leastAhead = std::numeric_limits<double>::quiet_NaN();
  // One callback: when it began (steady clock), how much the device still held queued
  // ahead of that call's first frame (seconds; negative once the deadline had passed, NaN
  // when the host does not tell), and whether the host flagged an underflow.
  struct Call {
    std::chrono::steady_clock::time_point at;
    double ahead = 0.0;
    bool underflow = false;
  };
  // The last callbacks, oldest first (as many as the output keeps), when asked for.
  std::vector<Call> recent;
};

// Where the engine's sound goes. The output pulls slices from the engine on its own
// thread from construction until destruction; destroying it stops the sound at once.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // True for the stand-in that keeps time without a device.
  virtual bool isNull() const = 0;
  // True once the output has stopped pulling sound on its own: its device or sound server
  // went away. It stays true; the owner replaces the output. GUI thread; never blocks.
  virtual bool failed() { return false; }
  // What the output opened, for the log: device, rate, channels and sample format.
  virtual QString description() const { return {}; }
  // When the device will have played every frame the engine has rendered for it, as the
  // device told before the engine's last render call (what it holds queued ahead of the
  // listener, and that call's frames); nullopt when it does not tell. Any thread.
  virtual std::optional<std::chrono::steady_clock::time_point> playedBy() const {
    return std::nullopt;
  }
  // True when the device's stream outlives this output (one stream serves every player in
  // turn): destroying the output fades a sound still playing out on the render side and
  // hands the stream to the next output, so the owner has nothing to wait for.
  virtual bool handsOver() const { return false; }
  // The owner is about to destroy this output, then its engine and the samples it plays:
  // `kept` holds them. An output that hands its stream over keeps them for as long as its
  // render side may still fade the engine out, so that destroying it never waits for that.
  // Others drop it. GUI thread.
  virtual void keepAlive(std::shared_ptr<void> kept) { Q_UNUSED(kept); }
  // True when this output joined a stream opened before it: nothing was opened for it.
  virtual bool joined() const { return false; }
  // Once `failed`: the file time (seconds) the listener heard last, where the device stopped
  // playing, which lies behind what the engine rendered by what the device held queued;
  // nullopt when the output cannot tell. GUI thread.
  virtual std::optional<double> heardWhenStopped() { return std::nullopt; }
  // The engine has just been told to play: an output that rests while its engine is
  // paused and silent (its stream or thread stopped, nothing waking) starts pulling sound
  // again, as quickly as a first play starts it. GUI thread; never waits for the device.
  virtual void wake() {}
  // The engine has been told something the listener is to hear at once (a pause, a seek, a
  // setting): an output that holds a queue it can write over renders it again. GUI thread;
  // never waits for the device.
  virtual void changed() {}
  // The file time (seconds) the listener hears now: what the engine rendered less what the
  // device still holds ahead of the listener, through the tempo; the target of a seek from
  // the moment it is asked for. nullopt when the output cannot tell (the engine's own then
  // stands). GUI thread.
  virtual std::optional<double> heardTime() const { return std::nullopt; }
  // True while the output rests. Any thread.
  virtual bool resting() const { return false; }
  // How its callback kept the device fed; empty for an output that does not tell. GUI
  // thread.
  virtual OutputTiming timing(bool withCalls) const {
    Q_UNUSED(withCalls);
    return {};
  }
};

// A sound device: PortAudio's default output, or a test double.
//
// Opening a device may wait for its sound server for as long as the server does not answer
// (a stopped one, one being started): a device that can be held that way opens on a thread
// of its own, and the GUI thread asks, never waits.
class OutputDevice {
 public:
  // rateFor's answer while the device is being opened: ask again later (the playback
  // clock's tick does).
  static constexpr int kOpening = -1;

  virtual ~OutputDevice() = default;
  // The rate to render a file of `fileRate` Hz at (in slices of `slice` frames): the file's
  // own when the device takes it, otherwise one the device does take (the engine converts);
  // 0 when there is no device that can be opened; kOpening while it is being opened, which
  // this call may have asked for. GUI thread; never waits for the device.
  virtual int rateFor(int fileRate, int slice) = 0;
  // The next rateFor tries to open the device again, also when the last try failed (a sound
  // server that was away may be back). GUI thread.
  virtual void retry() {}
  // Waits until the device is no longer being opened, no longer than `limit` (tests).
  virtual void waitWhileOpening(std::chrono::milliseconds limit) { Q_UNUSED(limit); }
  // While the device is being opened: `engine` is started as soon as it opens at the
  // engine's rate, on the thread that opens it, so that its sound waits for the device only
  // and never for the GUI thread; start(engine) then hands that output over. One engine at a
  // time: a later one takes the place of the one before. GUI thread.
  virtual void startWhenOpen(PlayerEngine& engine) { Q_UNUSED(engine); }
  // `engine` is not to be started any more (its player takes another output, or goes): an
  // output made for it meanwhile stops. Before the engine goes. GUI thread.
  virtual void forget(PlayerEngine& engine) { Q_UNUSED(engine); }
  // Starts pulling sound from `engine`, which renders at a rate rateFor gave; nullptr when
  // the device cannot be opened (or no longer is). GUI thread.
  virtual std::unique_ptr<AudioOutput> start(PlayerEngine& engine) = 0;
  // Looks for devices afresh, so that one that has come since (a sound server started
  // late or again) can be opened. GUI thread; does nothing while one of its outputs runs.
  // The look may go on after the call returns (on a thread of its own): `scans` then counts
  // it once it is done.
  virtual void rescan() {}
  // How many looks for devices (and openings) have finished; a device may have come when it
  // grows.
  virtual uint64_t scans() const { return 0; }
};

// How a player's sound leaves it, chosen once per load.
struct OutputChoice {
  enum class Kind {
    Offline,  // no output: the owner drives the engine's render itself
    Null,     // the null output keeps time
    Device,   // the device
    Opening,  // the device is being opened: no output yet, ask again later
  };
  Kind kind = Kind::Null;
  int rate = 0;              // the rate the engine renders at
  bool unavailable = false;  // the null output stands in for a device that cannot be opened

  // From the environment variable CANTAVO_AUDIO: "offline" (tests and benchmarks) or
  // "null" choose those on purpose; otherwise `device` (PortAudio's default output when
  // null) at the rate it takes, or the null output when it has none; Opening while the
  // device is being opened.
  static OutputChoice make(int fileRate, int slice, OutputDevice* device);
  // Has `device` (PortAudio's default output when null) look for devices afresh.
  static void rescan(OutputDevice* device);
  // Has `device` (the same) try to open again at the next make.
  static void retry(OutputDevice* device);
  // Its startWhenOpen and forget.
  static void startWhenOpen(PlayerEngine& engine, OutputDevice* device);
  static void forget(PlayerEngine& engine, OutputDevice* device);
  // Its `scans`; 0 when the environment chose no device.
  static uint64_t scans(OutputDevice* device);
  // Starts the chosen output for `engine`; nullptr for Offline and Opening. When the device
  // fails to start after all, the null output stands in and `unavailable` is set.
  std::unique_ptr<AudioOutput> start(PlayerEngine& engine, OutputDevice* device);
};

}  // namespace media
