#pragma once

#include "platform/media/Equaliser.h"
#include "platform/media/LoopReader.h"
#include "platform/media/TripleBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace media {

// SoundTouch with its segment lengths fitted to the time-stretch's own tempo (PlayerEngine.cpp).
class Stretch;

// The player's render engine: reads the decoded file (wrapping loops where it reads),
// stretches and shifts it with SoundTouch, then applies the equaliser, the gains and the
// balance.
//
// Threads: the owner (GUI thread) calls the setters, seek, setPlaying and currentTime;
// one render thread (the output's callback, or the caller of render when offline) calls
// render. The two meet only through atomics and two triple buffers: render takes no lock,
// allocates and frees nothing, and never throws.
//
// SoundTouch redesigns its anti-alias filter (new/delete) whenever its resampling rate
// changes, which a pitch change does. So the render thread never changes the pitch: the
// engine passes up to three stretchers, each primed to its largest buffers when it is made,
// round a triple buffer. Render holds one from the start; the owner re-tunes its spare one
// to the new pitch (making it at the first change, unless a previous engine left one) and
// publishes it; render fades from the stretcher in use to the new one, which it restarts
// at the place being heard, and the old one goes back to the owner as the next spare.
// Tempo changes touch only the time-stretch stage and are applied on the render thread.
//
// The sound never starts or stops in one sample: playing fades in over a few milliseconds,
// pausing fades out before the silence (seeks and re-tunings wait for the fade), and a seek
// or a pitch change crossfades; a change of the equaliser, the volume or the balance takes
// a few milliseconds. The position stays where a pause's fade began, and the
// stream goes back there once the fade is over, so that playing again starts there.
//
//   GUI thread ── params snapshot (TripleBuffer) ──▶ render
//              ── re-tuned stretcher (TripleBuffer) ▶ render
//              ── seek target + generation ───────▶ render
//              ◀── heard position + generation ──── render
class PlayerEngine {
 public:
  // `samples` (interleaved stereo, `frames` frames at `sampleRate`) must outlive the
  // engine. Render gives audio at `outputRate` (0: the file's rate), converted by the
  // stretcher's rate stage; positions stay in file time.
  PlayerEngine(const float* samples, int64_t frames, int sampleRate, int maxFramesPerSlice,
               int outputRate = 0);
  ~PlayerEngine();
  PlayerEngine(const PlayerEngine&) = delete;
  PlayerEngine& operator=(const PlayerEngine&) = delete;

  // --- owner thread ---
  void setPlaying(bool playing);
  bool isPlaying(std::memory_order order = std::memory_order_relaxed) const {
    return (mplayState.load(order) & 1) != 0;
  }
  void setTimeRate(double rate);
  void setPitchCents(double cents);
  void setInputGain(double gain);
  void setOutputGain(double gain);
  void setPan(double pan);
  void setLoop(bool looping, double inSeconds, double outSeconds);
  void setEqualiser(const EqualiserGains& gains);
  // Moves the play position; takes effect at the next render slice, playing or not.
  void seek(double seconds);
  // Starts again at `seconds` from silence, as a new engine starts: for an output that
  // stopped mid-sound (its device went away), where render never finished the fade it was
  // in. The next slice renders nothing of what was sounding before; paused, it is silent,
  // and playing fades in from `seconds`.
  void restartAt(double seconds);
  // File time of what was last rendered; the seek target until render has taken it.
  // Exactly lengthSeconds() once the end of the file has been played.
  double currentTime() const;
  double lengthSeconds() const;
  // True once render has taken the last setPlaying and made at least `frames` frames of
  // silence since the sound last stopped (a pause's fade, the end of the file, or never
  // started): the output has then played out what it held of the sound, if it holds less.
  // Once true, whatever the render thread wrote before the render call that made those
  // frames is seen by the caller (an output's playedBy).
  bool silentFor(int64_t frames) const;
  int sampleRate() const { return msampleRate; }
  int outputRate() const { return moutputRate; }
  int maxFramesPerSlice() const { return mmaxSlice; }

  // Makes stretchers for the next engine, as many as an engine holds, for the rates and
  // slice size of the engine made last (none before one is made): an engine made with the
  // same ones then takes them instead of priming one on its owner's thread (tens of
  // milliseconds each). Any thread, beside the making of engines; blocking.
  static void primeSpareStretchers();
  // Whether an engine made with these arguments would find every stretcher it holds made.
  static bool stretchersReady(int sampleRate, int outputRate, int maxFramesPerSlice);
  // Makes the stretchers an engine made with these arguments lacks, side by side on the
  // media's worker threads, and keeps them for it (those kept for other rates go). Any
  // thread but the render thread; blocks for about one stretcher's priming.
  static void primeStretchers(int sampleRate, int outputRate, int maxFramesPerSlice);
  // The stretchers kept for the next engine, for tests.
  static size_t spareStretchersKept();

  // How many seeks have been asked for, and the last one's target: an output that tells what
  // is heard shows the target from the moment it is asked until its sound is heard. Any
  // thread.
  uint64_t seeksRequested() const { return mseekRequested.load(std::memory_order_acquire); }
  double seekTarget() const { return mseekTarget.load(std::memory_order_relaxed); }

  // --- render thread ---
  // Fills `frames` interleaved stereo frames (any count; worked in slices).
  void render(float* out, int frames);
  // Where the next frame rendered stands: its file time, the level of the pause's and the
  // start's fade there (0 silent, 1 sounding), and the seeks render has taken so far.
  double renderedTime() const { return mheard.load(std::memory_order_relaxed); }
  float level() const { return menvelope; }
  uint64_t seeksTaken() const { return mseekSeen; }
  // Frames rendered so far: the engine's own count of its output, which a rewind sets back.
  int64_t framesRendered() const { return mframesRendered; }
  // Renders again from file time `seconds` at fade level `level`, as it stood when a frame
  // already rendered was made (an output that writes again over what it holds queued): the
  // stretcher starts afresh there (a re-tuned one, when a pitch change waits, taken without a
  // crossfade of its own), and the settings, the play state and any seek asked for since
  // then apply from the next frame on. `frame` is that frame's framesRendered count: the
  // equaliser's filters go on from the state they had there, when the engine still keeps
  // what it needs (about a third of a second back); otherwise (or with `frame` -1) they
  // start from rest. Allocates nothing.
  void rewindTo(double seconds, float level, int64_t frame = -1);

 private:
  using Stretcher = std::unique_ptr<Stretch>;

  struct Params {
    double timeRate = 1.0;
    double inputGain = 1.0;
    double outputGain = 1.0;
    double pan = 0.0;
    LoopPoints loop;
    uint64_t equaliserGeneration = 0;
    EqualiserDesign equaliser;
  };

  void publish();
  static Stretcher makeStretcher(int sampleRate, int outputRate, int maxSlice);
  Stretcher spareStretcher();
  void renderSlice(float* out, int frames);
  void fadeOut(float* out, int frames);
  void fadeIn(float* out, int frames);
  void applyParams(const Params& p);
  void produce(float* out, int frames);
  void finish(float* out, int frames);
  void moveTo(double seconds);
  void takeStretcher(int64_t heard);
  void keepEqualiserInput(const float* in, int frames);
  bool restoreEqualiser(int64_t frame);

  const float* msamples;
  const int64_t mlength;
  const int msampleRate;
  const int mmaxSlice;
  const int moutputRate;
  const double mrateRatio;  // file frames per output frame at normal tempo
  const int mpauseFade;     // output frames of the fade at a pause or a start

  // Owner side.
  Params mparams;
  double mpitchCents = 0.0;
  TripleBuffer<Params> mhandOver;
  TripleBuffer<Stretcher> mstretchers;
  // Playing (bit 0) and a count of the changes (the bits above).
  std::atomic<uint64_t> mplayState{0};
  std::atomic<double> mseekTarget{0.0};
  std::atomic<uint64_t> mseekRequested{0};
  std::atomic<uint64_t> mseekTaken{0};
  std::atomic<double> mheard{0.0};
  std::atomic<int64_t> mquiet;          // silent frames since the sound last stopped
  std::atomic<uint64_t> mplayTaken{0};  // the count of mplayState that render last took
  std::atomic<uint64_t> mrestarts{0};   // restartAt calls

  // Render side.
  Stretch* mstretcher = nullptr;  // the stretcher slot render holds
  LoopReader mreader;
  Equaliser mequaliser;
  LoopPoints mloop;
  double mtimeRate = 1.0;
  uint64_t mequaliserGeneration = 0;
  float mgainLeft = 1.0f, mgainRight = 1.0f;
  float mtargetLeft = 1.0f, mtargetRight = 1.0f;
  // A gain change moves the gains a step a frame for mgainRamp frames, across slices.
  const int mgainRamp;
  int mgainRampLeft = 0;
  float mstepLeft = 0.0f, mstepRight = 0.0f;
  uint64_t mseekSeen = 0;
  uint64_t mrestartsSeen = 0;
  double mheardStream = 0.0;  // stream frames heard since the last seek
  // The same by the tempo's count alone: where a new stretcher starts at a pitch change, so
  // that both sides of its crossfade line up as the stretcher's own latency has them.
  double mcountStream = 0.0;
  bool mended = false;      // the end of the file has been played; silence until a seek
  float menvelope = 0.0f;   // gain of the pause's and the start's fade: 0 silent, 1 sounding
  bool mstopping = false;   // fading out for a pause
  double mstoppedAt = 0.0;  // the position heard when that fade began
  std::vector<float> mfeed;
  std::vector<float> mfeedPlaced;  // the feed with its place channel (PlayerEngine.cpp)
  std::vector<float> mstretched;   // the stretcher's output, three channels
  std::vector<float> mfade;
  // A rewind's equaliser state: each slice that went through the equaliser leaves a mark, the
  // equaliser's state at its start, and its input in a ring indexed by the frame count. The
  // state at a frame is then a mark's, run on over the input kept from there.
  struct EqualiserMark {
    int64_t frame = 0;  // the slice's first frame
    int frames = 0;
    uint64_t generation = 0;  // of the design the equaliser had taken
    Equaliser::State state;
  };
  int64_t mframesRendered = 0;
  std::vector<EqualiserMark> mmarks;
  uint64_t mmarksMade = 0;
  std::vector<float> mequaliserInput;  // stereo frames, mequaliserKept of them
  int64_t mequaliserKept = 0;
  std::vector<float> mreplay;  // a slice, for running the equaliser on to a frame
};

}  // namespace media
