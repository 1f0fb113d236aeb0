#include "platform/media/AUPlayerMBS.h"

#include "platform/media/AudioOutput.h"
#include "platform/media/PlayerEngine.h"
#include "platform/media/PlayerRanges.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

namespace media {

AUPlayerMBS::AUPlayerMBS() = default;

AUPlayerMBS::~AUPlayerMBS() {
  fadeOutBeforeStop();
  // The output goes first: it stops pulling sound before the engine and samples go.
  moutput.reset();
  mengine.reset();
  // Peaks no waveform took: their room serves the next decode.
  keepPeakRoom(std::move(mdecoded.peaks));
}

void AUPlayerMBS::setMaximumFramesPerSlice(int frames) {
  mmaxFramesPerSlice = ranges::framesPerSlice(frames);
}

bool AUPlayerMBS::LoadFile(const QString& path, int inChannels, int outChannels) {
  return LoadFile(path, inChannels, outChannels, {});
}

bool AUPlayerMBS::LoadFile(const QString& path, int inChannels, int outChannels,
                           const std::function<void()>& alongside) {
  Q_UNUSED(inChannels);
  Q_UNUSED(outChannels);
  fadeOutBeforeStop();
  moutput.reset();
  mengine.reset();
  moutputUnavailable = false;
  merror.clear();
  mfile = path;
  keepPeakRoom(std::move(mdecoded.peaks));
  // Beside the decode, the stretchers the engine made below takes, where the last engine to
  // go did not leave them all.
  const auto beside = [&alongside] {
    if (alongside) {
      alongside();
    }
    PlayerEngine::primeSpareStretchers();
  };
  if (!decodeAudioFile(path, mdecoded, merror, 0, beside)) {
    return false;
  }
  OutputChoice output = OutputChoice::make(mdecoded.sampleRate, mdevice.get());
  mengine = std::make_unique<PlayerEngine>(mdecoded.samples.data(), mdecoded.samples.frames(),
                                           mdecoded.sampleRate, mmaxFramesPerSlice, output.rate);
  mengine->setTimeRate(mtimeRate);
  mengine->setPitchCents(mpitchCents);
  mengine->setInputGain(minputVolume);
  mengine->setOutputGain(moutputVolume);
  mengine->setPan(mpan);
  mengine->setEqualiser(mgains);
  applyLoop();
  moutput = output.start(*mengine, mdevice.get());
  moutputUnavailable = output.unavailable;
  return true;
}

// Stopping the output cuts the waveform where it is, and drops what its buffers still hold:
// a sound still playing is paused first (the engine fades it out), and the output stopped
// only once the engine has made silence for two slices and 50 ms after the fade, by which
// time the device has played the fade. (PortAudio over a sound server buffers about two
// slices; with one slice less, or without the 50 ms, a recording of the server's output
// still caught the cut now and then.) Typically 0.1 to 0.15 s; a stalled output is waited
// for a little longer than that takes, no more.
void AUPlayerMBS::fadeOutBeforeStop() {
  if (!mengine || !moutput || moutput->isNull()) {
    return;
  }
  PlayerEngine& engine = *mengine;
  engine.setPlaying(false);
  const int rate = engine.outputRate();
  const int slice = engine.maxFramesPerSlice();
  const int64_t settle = 2 * static_cast<int64_t>(slice) + rate / 20;
  using Clock = std::chrono::steady_clock;
  const auto limit =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                         2.0 * static_cast<double>(settle + 2 * slice) / rate));
  while (!engine.silentFor(settle) && Clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

double AUPlayerMBS::TrackLength() const { return mengine ? mengine->lengthSeconds() : 0.0; }

void AUPlayerMBS::Play() {
  if (mengine) {
    mengine->setPlaying(true);
  }
}

void AUPlayerMBS::Pause() {
  if (mengine) {
    mengine->setPlaying(false);
  }
}

bool AUPlayerMBS::IsPlaying() const { return mengine && mengine->isPlaying(); }

double AUPlayerMBS::CurrentTime() const { return mengine ? mengine->currentTime() : 0.0; }

void AUPlayerMBS::setCurrentTime(double seconds) {
  if (mengine) {
    mengine->seek(seconds);
  }
}

void AUPlayerMBS::setLooping(bool looping) {
  mlooping = looping;
  applyLoop();
}

void AUPlayerMBS::setLoopIn(double seconds) {
  mloopIn = seconds;
  applyLoop();
}

void AUPlayerMBS::setLoopOut(double seconds) {
  mloopOut = seconds;
  applyLoop();
}

void AUPlayerMBS::applyLoop() {
  if (mengine) {
    mengine->setLoop(mlooping, mloopIn, mloopOut);
  }
}

void AUPlayerMBS::setOutputVolume(double volume) {
  moutputVolume = ranges::outputVolume(volume);
  if (mengine) {
    mengine->setOutputGain(moutputVolume);
  }
}

double AUPlayerMBS::InputVolume(int input) const { return input == 0 ? minputVolume : 0.0; }

void AUPlayerMBS::setInputVolume(int input, double volume) {
  if (input != 0) {
    return;  // the player has one input, the file
  }
  minputVolume = ranges::inputVolume(volume);
  if (mengine) {
    mengine->setInputGain(minputVolume);
  }
}

void AUPlayerMBS::setPan(double pan) {
  mpan = ranges::pan(pan);
  if (mengine) {
    mengine->setPan(mpan);
  }
}

void AUPlayerMBS::setPitchRate(double cents) {
  mpitchCents = ranges::pitchCents(cents);
  if (mengine) {
    mengine->setPitchCents(mpitchCents);
  }
}

void AUPlayerMBS::setTimeRate(double rate) {
  mtimeRate = ranges::timeRate(rate);
  if (mengine) {
    mengine->setTimeRate(mtimeRate);
  }
}

void AUPlayerMBS::updateEQ(const EqualiserGains& gains) {
  if (gains == mgains) {
    return;  // the filters stay as they are: nothing to redesign
  }
  mgains = gains;
  if (mengine) {
    mengine->setEqualiser(mgains);
  }
}

SampleData AUPlayerMBS::Data() const {
  SampleData view;
  if (mengine) {
    view.data = mdecoded.samples.data();
    view.frames = static_cast<size_t>(mdecoded.samples.frames());
    view.sampleRate = mdecoded.sampleRate;
  }
  return view;
}

bool AUPlayerMBS::HasNullOutput() const { return moutput && moutput->isNull(); }

void AUPlayerMBS::renderOffline(float* out, int frames) {
  if (frames <= 0) {
    return;
  }
  if (!mengine || moutput) {
    std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
    return;
  }
  mengine->render(out, frames);
}

}  // namespace media
