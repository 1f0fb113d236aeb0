#pragma once

#include "platform/media/AudioDecoder.h"
#include "platform/media/AudioOutput.h"
#include "platform/media/Equaliser.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace media {

class AudioOutput;
class OutputDevice;
class PlayerEngine;
struct OutputChoice;

// A view of the player's decoded samples: interleaved 32-bit float stereo, the whole
// file in playing order. Not a copy; valid while the player lives and loads nothing else.
struct SampleData {
  const float* data = nullptr;
  size_t frames = 0;
  int channels = 2;
  double sampleRate = 0.0;
  // The block's size in bytes.
  size_t Size() const { return frames * static_cast<size_t>(channels) * sizeof(float); }
};

// How a load waits for the work it gives other threads (the decode, the priming of the
// stretchers): with none of these, LoadFile blocks the calling thread as that work runs.
struct LoadWaiting {
  // Runs the caller's event loop until `done()` holds (the thread that ran the work wakes
  // it with a queued event once it ends); must not return before. GUI thread.
  std::function<void(const std::function<bool()>& done)> wait;
  // Once true (from any thread; typically from inside `wait`), the load is given up soon:
  // the work in hand ends, and LoadFile returns false with Stopped() true.
  const std::atomic<bool>* stop = nullptr;
};

// The file player of the audio core: loads a whole file into memory and plays it with
// tempo, pitch, a 31-band equaliser, gains, balance and a loop.
//
// Threads: every member is called from the GUI thread. The sound is made on the output's
// own thread (PortAudio's callback, or the null output's clock thread); values written
// here reach it without locks and take effect from the next slice. Play and Pause fade the
// sound in and out over a few milliseconds. Destroying the player, or loading another file
// into it, fades a sound still playing out first and waits for the output to have played
// the fade (a tenth to a third of a second, as much as the device holds queued), so that no
// track change cuts the waveform.
class AUPlayerMBS {
 public:
  AUPlayerMBS();
  ~AUPlayerMBS();
  AUPlayerMBS(const AUPlayerMBS&) = delete;
  AUPlayerMBS& operator=(const AUPlayerMBS&) = delete;

  // Largest render slice in frames; takes effect at the next LoadFile. Held within
  // 16 … 16384 (a nonsense preference must not stop playback).
  int MaximumFramesPerSlice() const { return mmaxFramesPerSlice; }
  void setMaximumFramesPerSlice(int frames);

  // Decodes the whole file and gets ready to play it from 0, paused. False when the file
  // cannot be played (LastError tells why); the player is then empty. Blocks while it
  // decodes. The output is always stereo; the channel counts are accepted for the callers'
  // sake and do not change it.
  bool LoadFile(const QString& path, int inChannels = 2, int outChannels = 2);
  // LoadFile, running `alongside` once on one of the decode's threads while it decodes
  // (see decodeAudioFile): the caller's work that would otherwise wait for the load.
  bool LoadFile(const QString& path, int inChannels, int outChannels,
                const std::function<void()>& alongside);
  // LoadFile, with the decode and the priming of the stretchers on threads of their own
  // while `waiting.wait` runs the caller's event loop; the rest (the output, the engine)
  // is done on this thread as LoadFile does it. The player is not to be used from inside
  // `waiting.wait`.
  bool LoadFile(const QString& path, int inChannels, int outChannels,
                const std::function<void()>& alongside, const LoadWaiting& waiting);
  // True when the last LoadFile was given up because its `waiting.stop` was set.
  bool Stopped() const { return mstopped; }
  // The path of the file last loaded (also when the load failed); empty before any.
  QString File() const { return mfile; }
  // Length of the loaded file in seconds (decoded frames ÷ sample rate); 0 when empty.
  double TrackLength() const;

  void Play();
  void Pause();
  bool IsPlaying() const;

  // File time of what is heard, in seconds. Writing it seeks, also while playing; values
  // are held within 0 … TrackLength. At the end of the file it stays at TrackLength
  // exactly while the player goes on "playing" silence.
  double CurrentTime() const;
  void setCurrentTime(double seconds);

  // While Looping is True the player repeats LoopIn … LoopOut by itself. Points that make
  // no stretch (in >= out, not finite, beyond the end) leave the file playing straight on.
  bool Looping() const { return mlooping; }
  void setLooping(bool looping);
  double LoopIn() const { return mloopIn; }
  void setLoopIn(double seconds);
  double LoopOut() const { return mloopOut; }
  void setLoopOut(double seconds);
  // True while Looping is True and the points make a stretch of the loaded file: the player
  // then repeats it and never reaches the end of the file, wherever the position stands.
  bool RepeatsLoop() const;

  // Output gain (0 … 4), the file's gain (input 0 only; 0 … 1) and balance (−1 … +1).
  double OutputVolume() const { return moutputVolume; }
  void setOutputVolume(double volume);
  double InputVolume(int input) const;
  void setInputVolume(int input, double volume);
  double Pan() const { return mpan; }
  void setPan(double pan);

  // Pitch shift in cents (−2400 … +2400) and tempo factor (0.25 … 2.0).
  double PitchRate() const { return mpitchCents; }
  void setPitchRate(double cents);
  double TimeRate() const { return mtimeRate; }
  void setTimeRate(double rate);

  // Gains in dB of the 31 bands, lowest first (centres: equaliserCentre).
  void updateEQ(const EqualiserGains& gains);
  // The gains last given to updateEQ (all 0 for a new player).
  const EqualiserGains& EQ() const { return mgains; }

  bool DataIsFloat() const { return true; }
  int DataSampleWordSize() const { return 4; }
  SampleData Data() const;
  // The peaks of the loaded samples' blocks (see DecodedAudio::peaks), handed over once:
  // empty after that, and when the load did not make them.
  std::vector<BlockPeak> TakePeaks() { return std::exchange(mdecoded.peaks, {}); }

  int SampleRate() const { return mdecoded.sampleRate; }
  QString LastError() const { return merror; }
  // True when the sound goes to the null output (no device).
  bool HasNullOutput() const;
  // True when the null output stands in because no sound device could be opened (not
  // when it was chosen on purpose with CANTAVO_AUDIO).
  bool OutputUnavailable() const { return moutputUnavailable; }
  // True once the sound device's output has stopped on its own (its sound server went away
  // or restarted): nothing is heard, and the position goes back to what the listener heard
  // last, where the device stopped (the engine had rendered further, into the device's
  // queue), and stands still there. Never blocks.
  bool OutputFailed();
  // Opens the sound device again, looking for devices afresh, in place of an output that
  // failed or of the null output that stands in for a device that could not be opened;
  // the position, the playing state and every setting carry on. True when a device now
  // takes the sound; otherwise the null output stands in (OutputUnavailable), or the device
  // is still being opened (OutputOpening). While the device is being opened: TryDeviceAgain.
  // Does nothing when the output is none of these.
  bool ReopenOutput();
  // While the null output stands in for a device that could not be opened: opens the device
  // when a look for devices has ended since the last try (a sound server came meanwhile).
  // While the device is being opened (OutputOpening): takes it once it is open, or has the
  // null output stand in once it failed to open. True when the sound now goes to the device.
  // Never looks for devices itself, never waits.
  bool TryDeviceAgain();
  // True while the device is being opened away from the GUI thread, which a sound server
  // that does not answer can hold for as long as it hangs: the output is not the player's
  // yet, and Play marks the player playing. The device starts the engine as it opens (the
  // sound starts then, the position moving from where it stood); TryDeviceAgain and
  // ReopenOutput take the output over.
  bool OutputOpening() const { return mopening; }
  // True when the last load or reopening opened the device's output, false when it joined
  // the one open already (or there is none).
  bool OutputOpened() const;
  // What the output opened (device, rate, channels, format), for the log; empty when
  // nothing is loaded or the player renders offline.
  QString OutputDescription() const;
  // How the output's callback kept the device fed (see OutputTiming); empty without one
  // that tells.
  OutputTiming OutputTimingNow(bool withCalls = false) const;
  // The device to play through from the next LoadFile on, in place of the default one
  // (tests); CANTAVO_AUDIO does not apply to it. Nullptr restores the default.
  void setOutputDevice(std::shared_ptr<OutputDevice> device) { mdevice = std::move(device); }
  // Renders `frames` frames through the playback path when no output runs (the
  // environment variable CANTAVO_AUDIO is "offline"): tests and benchmarks. Gives silence
  // when the player is empty or an output is running.
  void renderOffline(float* out, int frames);

 private:
  void applyLoop();
  // The engine has been told something to be heard at once: the output is told too.
  void changed();
  // A new engine rendering at `outputRate`, with this player's settings, at the position
  // and in the playing state of the one it replaces. No output may be running.
  void makeEngine(int outputRate);
  void fadeOutBeforeStop();
  void releaseOutput();
  // The output for the engine as `choice` says, and what it tells of it.
  void startOutput(OutputChoice& choice);
  // While the device is being opened: the engine is no longer to be started as it opens
  // (before the engine goes or the output is chosen otherwise).
  void stopWaiting();

  int mmaxFramesPerSlice = 1024;
  DecodedAudio mdecoded;
  std::unique_ptr<PlayerEngine> mengine;
  std::unique_ptr<AudioOutput> moutput;
  std::shared_ptr<OutputDevice> mdevice;
  bool moutputUnavailable = false;
  bool mstopped = false;
  // The device is being opened: no output yet.
  bool mopening = false;
  // The output's failure has been seen and the engine set back to what was heard.
  bool mfailureSeen = false;
  // The device's finished looks for devices when this player last tried it.
  uint64_t mscansTried = 0;
  QString merror;
  QString mfile;
  bool mlooping = false;
  double mloopIn = 0.0;
  double mloopOut = 0.0;
  double moutputVolume = 1.0;
  double minputVolume = 1.0;
  double mpan = 0.0;
  double mpitchCents = 0.0;
  double mtimeRate = 1.0;
  EqualiserGains mgains{};
};

}  // namespace media
