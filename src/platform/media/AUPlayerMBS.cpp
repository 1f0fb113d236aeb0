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
  makeEngine(output.rate);
  moutput = output.start(*mengine, mdevice.get());
  moutputUnavailable = output.unavailable;
  return true;
}

void AUPlayerMBS::makeEngine(int outputRate) {
  const double position = mengine ? mengine->currentTime() : 0.0;
  const bool playing = mengine && mengine->isPlaying();
  mengine.reset();  // its stretchers go back to the pool for the new one
  mengine = std::make_unique<PlayerEngine>(mdecoded.samples.data(), mdecoded.samples.frames(),
                                           mdecoded.sampleRate, mmaxFramesPerSlice, outputRate);
  mengine->setTimeRate(mtimeRate);
  mengine->setPitchCents(mpitchCents);
  mengine->setInputGain(minputVolume);
  mengine->setOutputGain(moutputVolume);
  mengine->setPan(mpan);
  mengine->setEqualiser(mgains);
  applyLoop();
  if (position > 0.0) {
    mengine->seek(position);
  }
  mengine->setPlaying(playing);
}

bool AUPlayerMBS::OutputFailed() { return moutput && moutput->failed(); }

bool AUPlayerMBS::ReopenOutput() {
  if (!mengine || !moutput || !(moutputUnavailable || moutput->failed())) {
    return false;
  }
  // The old output goes first: a device is looked for afresh only with none open.
  moutput.reset();
  OutputChoice::rescan(mdevice.get());
  OutputChoice output = OutputChoice::make(mdecoded.sampleRate, mdevice.get());
  if (output.kind == OutputChoice::Kind::Device && output.rate != mengine->outputRate()) {
    makeEngine(output.rate);
  }
  moutput = output.start(*mengine, mdevice.get());
  moutputUnavailable = output.unavailable;
  return !moutputUnavailable;
}

QString AUPlayerMBS::OutputDescription() const {
  return moutput ? moutput->description() : QString();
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
