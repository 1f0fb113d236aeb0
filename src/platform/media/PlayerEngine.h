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

// The player's render engine: reads the decoded file (wrapping loops where it reads),
// stretches and shifts it with SoundTouch, then applies the equaliser, the gains and the
// balance.
//
// Threads: the owner (GUI thread) calls the setters, seek, setPlaying and currentTime;
// one render thread (the output's callback, or the caller of render when offline) calls
// render. The two meet only through atomics and a triple buffer: render takes no lock,
// allocates nothing (SoundTouch's buffers are sized up front for the extreme tempos and
// pitches) and never throws. The one exception is inside SoundTouch: a pitch change
// redesigns its small anti-alias filter.
//
//   GUI thread ── params snapshot (TripleBuffer) ──▶ render
//              ── seek target + generation ───────▶ render
//              ◀── heard position + generation ──── render
class PlayerEngine {
public:
  // `samples` (interleaved stereo, `frames` frames) must outlive the engine.
  PlayerEngine(const float* samples, int64_t frames, int sampleRate, int maxFramesPerSlice);
  ~PlayerEngine();
  PlayerEngine(const PlayerEngine&) = delete;
  PlayerEngine& operator=(const PlayerEngine&) = delete;

  // --- owner thread ---
  void setPlaying(bool playing);
  bool isPlaying() const { return mplaying.load(std::memory_order_relaxed); }
  void setTimeRate(double rate);
  void setPitchCents(double cents);
  void setInputGain(double gain);
  void setOutputGain(double gain);
  void setPan(double pan);
  void setLoop(bool looping, double inSeconds, double outSeconds);
  void setEqualiser(const EqualiserGains& gains);
  // Moves the play position; takes effect at the next render slice, playing or not.
  void seek(double seconds);
  // File time of what was last rendered; the seek target until render has taken it.
  // Exactly lengthSeconds() once the end of the file has been played.
  double currentTime() const;
  double lengthSeconds() const;
  int sampleRate() const { return msampleRate; }
  int maxFramesPerSlice() const { return mmaxSlice; }

  // --- render thread ---
  // Fills `frames` interleaved stereo frames (any count; worked in slices).
  void render(float* out, int frames);

private:
  struct Params {
    double timeRate = 1.0;
    double pitchCents = 0.0;
    double inputGain = 1.0;
    double outputGain = 1.0;
    double pan = 0.0;
    LoopPoints loop;
    uint64_t equaliserGeneration = 0;
    EqualiserDesign equaliser;
  };

  void publish();
  void primeStretcher();
  void renderSlice(float* out, int frames);
  void applyParams(const Params& p);
  void produce(float* out, int frames);
  void finish(float* out, int frames);
  void moveTo(double seconds);

  const float* msamples;
  const int64_t mlength;
  const int msampleRate;
  const int mmaxSlice;

  // Owner side.
  Params mparams;
  TripleBuffer<Params> mhandOver;
  std::atomic<bool> mplaying{false};
  std::atomic<double> mseekTarget{0.0};
  std::atomic<uint64_t> mseekRequested{0};
  std::atomic<uint64_t> mseekTaken{0};
  std::atomic<double> mheard{0.0};

  // Render side.
  std::unique_ptr<soundtouch::SoundTouch> mstretcher;
  LoopReader mreader;
  Equaliser mequaliser;
  LoopPoints mloop;
  double mtimeRate = 1.0;
  double mpitchCents = 0.0;
  uint64_t mequaliserGeneration = 0;
  float mgainLeft = 1.0f, mgainRight = 1.0f;
  float mtargetLeft = 1.0f, mtargetRight = 1.0f;
  uint64_t mseekSeen = 0;
  double mheardStream = 0.0;  // stream frames heard since the last seek
  bool mended = false;        // the end of the file has been played; silence until a seek
  std::vector<float> mfeed;
  std::vector<float> mfade;
};

}  // namespace media
