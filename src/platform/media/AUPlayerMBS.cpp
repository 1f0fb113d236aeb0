#include "platform/media/AUPlayerMBS.h"

#include "platform/media/AudioOutput.h"
#include "platform/media/LoopReader.h"
#include "platform/media/PlayerEngine.h"
#include "platform/media/PlayerRanges.h"

#include "platform/libraries/mediaLibraries.h"
#include "platform/media/WorkerThreads.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

namespace media {

AUPlayerMBS::AUPlayerMBS() = default;

AUPlayerMBS::~AUPlayerMBS() {
  stopWaiting();
  fadeOutBeforeStop();
  releaseOutput();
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
  return LoadFile(path, inChannels, outChannels, alongside, LoadWaiting{});
}

namespace {

// Runs `work` on a thread of its own while `waiting` runs the caller's event loop, or here
// when there is no event loop to run. The thread wakes the loop through a descriptor once
// the work has ended.
void runWhileWaiting(const LoadWaiting& waiting, const std::function<void()>& work) {
  const int wakeFd = waiting.wait ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
  if (wakeFd < 0) {
    work();
    return;
  }
  QSocketNotifier wake(wakeFd, QSocketNotifier::Read);
  QObject::connect(&wake, &QSocketNotifier::activated, &wake, [wakeFd] {
    eventfd_t count = 0;
    ::eventfd_read(wakeFd, &count);
  });
  std::atomic<bool> finished{false};
  std::thread worker([&work, &finished, wakeFd] {
    work();
    finished.store(true, std::memory_order_release);
    ::eventfd_write(wakeFd, 1);
  });
  struct Join {
    std::thread& t;
    int fd;
    ~Join() {
      t.join();
      ::close(fd);
    }
  } join{worker, wakeFd};
  waiting.wait([&finished] { return finished.load(std::memory_order_acquire); });
}

bool stopAsked(const LoadWaiting& waiting) {
  return waiting.stop && waiting.stop->load(std::memory_order_acquire);
}

}  // namespace

bool AUPlayerMBS::LoadFile(const QString& path, int inChannels, int outChannels,
                           const std::function<void()>& alongside, const LoadWaiting& waiting) {
  Q_UNUSED(inChannels);
  Q_UNUSED(outChannels);
  stopWaiting();
  fadeOutBeforeStop();
  releaseOutput();
  moutputUnavailable = false;
  mopening = false;
  mstopped = false;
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
  // What the threads ask of the main thread waits for them to end.
  const LoadWhileLoopRuns loopRuns;
  bool decoded = false;
  runWhileWaiting(
      waiting, [&] { decoded = decodeAudioFile(path, mdecoded, merror, 0, beside, waiting.stop); });
  platform::mediaClosedElsewhere();
  if (stopAsked(waiting)) {
    mdecoded = DecodedAudio{};
    mstopped = true;
    merror = QStringLiteral("The load was stopped.");
    return false;
  }
  if (!decoded) {
    return false;
  }
  OutputChoice output = OutputChoice::make(mdecoded.sampleRate, mmaxFramesPerSlice, mdevice.get());
  // A file at other rates than the tracks before it: its stretchers are primed off this
  // thread too, all at once, rather than one by one as the engine takes them.
  if (waiting.wait &&
      !PlayerEngine::stretchersReady(mdecoded.sampleRate, output.rate, mmaxFramesPerSlice)) {
    runWhileWaiting(waiting, [&] {
      PlayerEngine::primeStretchers(mdecoded.sampleRate, output.rate, mmaxFramesPerSlice);
    });
  }
  makeEngine(output.rate);
  startOutput(output);
  return true;
}

// The output goes first: it stops pulling sound before the engine and the samples go. One that
// hands its stream over takes them along, while its render side fades the engine out, and
// lets them go later: nothing waits here for the fade.
void AUPlayerMBS::releaseOutput() {
  if (moutput && mengine && moutput->handsOver()) {
    struct Kept {
      SampleBlock samples;
      std::unique_ptr<PlayerEngine> engine;  // goes first: it plays the samples
    };
    moutput->keepAlive(
        std::make_shared<Kept>(Kept{std::move(mdecoded.samples), std::move(mengine)}));
  }
  moutput.reset();
  mengine.reset();
}

void AUPlayerMBS::startOutput(OutputChoice& choice) {
  mopening = choice.kind == OutputChoice::Kind::Opening;
  if (choice.unavailable) {
    mscansTried = OutputChoice::scans(mdevice.get());
  }
  if (mopening) {
    OutputChoice::startWhenOpen(*mengine, mdevice.get());
  }
  moutput = choice.start(*mengine, mdevice.get());
  moutputUnavailable = choice.unavailable;
  mfailureSeen = false;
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

bool AUPlayerMBS::OutputFailed() {
  if (!moutput || !moutput->failed()) {
    return false;
  }
  if (!mfailureSeen && mengine) {
    mfailureSeen = true;
    // The engine rendered ahead of the listener by what the device held queued; the sound
    // goes on from what was heard, and from silence: the stream that stopped took the rest
    // of the sound it was making with it.
    const std::optional<double> heard = moutput->heardWhenStopped();
    mengine->restartAt(heard ? *heard : mengine->currentTime());
  }
  return true;
}

bool AUPlayerMBS::ReopenOutput() {
  if (mopening) {
    return TryDeviceAgain();
  }
  if (!mengine || !moutput || !(moutputUnavailable || OutputFailed())) {
    return false;
  }
  // The old output goes first: a device is looked for afresh only with none open.
  moutput.reset();
  OutputChoice::retry(mdevice.get());
  // The device as it was known first (a sound server that came back answers at once); only
  // when it cannot be opened is it looked for afresh, which ends later: the null output
  // stands in meanwhile, and TryDeviceAgain takes the device once the look has found it.
  OutputChoice output = OutputChoice::make(mdecoded.sampleRate, mmaxFramesPerSlice, mdevice.get());
  if (output.unavailable) {
    OutputChoice::rescan(mdevice.get());
  }
  if (output.kind == OutputChoice::Kind::Device && output.rate != mengine->outputRate()) {
    makeEngine(output.rate);
  }
  startOutput(output);
  return !moutputUnavailable && !mopening;
}

bool AUPlayerMBS::TryDeviceAgain() {
  if (!mengine) {
    return false;
  }
  if (!mopening &&
      (!moutput || !moutputUnavailable || OutputChoice::scans(mdevice.get()) == mscansTried)) {
    return false;
  }
  OutputChoice output = OutputChoice::make(mdecoded.sampleRate, mmaxFramesPerSlice, mdevice.get());
  if (output.kind == OutputChoice::Kind::Opening) {
    return false;  // asked again at the next try
  }
  if (output.unavailable) {
    const uint64_t scans = OutputChoice::scans(mdevice.get());
    if (mopening) {
      stopWaiting();
      // As a reopening that fails: devices are looked for afresh, and the null output stands
      // in until the look has found one.
      OutputChoice::rescan(mdevice.get());
      startOutput(output);
    }
    mscansTried = scans;
    return false;
  }
  moutput.reset();
  if (output.kind == OutputChoice::Kind::Device && output.rate != mengine->outputRate()) {
    stopWaiting();
    makeEngine(output.rate);
  }
  startOutput(output);
  if (moutput && mengine->isPlaying()) {
    moutput->wake();  // a stream that rested while it waited
  }
  return !moutputUnavailable && !mopening;
}

void AUPlayerMBS::stopWaiting() {
  if (mopening && mengine) {
    OutputChoice::forget(*mengine, mdevice.get());
  }
}

bool AUPlayerMBS::OutputOpened() const {
  return moutput && !moutput->isNull() && !moutput->joined();
}

OutputTiming AUPlayerMBS::OutputTimingNow(bool withCalls) const {
  return moutput ? moutput->timing(withCalls) : OutputTiming{};
}

QString AUPlayerMBS::OutputDescription() const {
  return moutput ? moutput->description() : QString();
}

// Stopping the output cuts the waveform where it is, and drops what the device and its sound
// server still hold: a sound still playing is paused first (the engine fades it out), and
// the output stopped only once the device has played the fade. An output that hands its
// stream on does that itself; a paused one whose fade has been played is not waited for. A device
// that tells when it will have played what it was given (PortAudio's output) is waited for until
// then, and 20 ms more; for one that does not, the engine makes two slices of silence and 50 ms
// after the fade. Over a sound server that holds two slices, that is three to four slices after the
// pause (0.3 s with slices of 4096 frames, 0.1 s with 1024). An output that failed is not
// waited for, and one that stalls no longer than about twice what a working one takes, and
// never over 1.5 s.
void AUPlayerMBS::fadeOutBeforeStop() {
  if (!mengine || !moutput || moutput->isNull() || moutput->handsOver() || moutput->failed()) {
    return;
  }
  using Clock = std::chrono::steady_clock;
  PlayerEngine& engine = *mengine;
  const double rate = engine.outputRate();
  const double slice = engine.maxFramesPerSlice() / rate;
  const auto settle = static_cast<int64_t>(std::lround(rate * (2.0 * slice + 0.05)));
  if (!engine.isPlaying() && engine.silentFor(1)) {
    // Paused: there is a fade to wait for only while the device may still hold it, when
    // fewer silent frames have been rendered since than it holds queued.
    int64_t held = settle;
    if (const auto due = moutput->playedBy()) {
      const double queued = std::chrono::duration<double>(*due - Clock::now()).count();
      held = static_cast<int64_t>(std::ceil(std::max(0.0, queued) * rate));
    }
    if (engine.silentFor(held + 1)) {
      return;
    }
  }
  engine.setPlaying(false);
  const auto limit =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         std::chrono::duration<double>(std::min(2.0 * (4.0 * slice + 0.05), 1.5)));
  const auto wait = [&](const auto& done) {
    while (!done() && Clock::now() < limit && !moutput->failed()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  // Until the engine has rendered the end of the fade.
  wait([&] { return engine.silentFor(1); });
  if (!engine.silentFor(1)) {
    return;  // failed or stalled
  }
  // Read after silentFor: when the device will have played that render call's frames.
  if (const auto due = moutput->playedBy()) {
    const auto played = *due + std::chrono::milliseconds(20);
    wait([&] { return Clock::now() >= played; });
    return;
  }
  wait([&] { return engine.silentFor(settle); });
}

double AUPlayerMBS::TrackLength() const { return mengine ? mengine->lengthSeconds() : 0.0; }

void AUPlayerMBS::Play() {
  if (mengine) {
    mengine->setPlaying(true);
    if (moutput) {
      moutput->wake();
    }
  }
}

void AUPlayerMBS::Pause() {
  if (mengine) {
    mengine->setPlaying(false);
    changed();
  }
}

void AUPlayerMBS::changed() {
  if (moutput) {
    moutput->changed();
  }
}

bool AUPlayerMBS::IsPlaying() const { return mengine && mengine->isPlaying(); }

double AUPlayerMBS::CurrentTime() const {
  if (!mengine) {
    return 0.0;
  }
  if (moutput && !mfailureSeen) {
    if (const std::optional<double> heard = moutput->heardTime()) {
      return *heard;
    }
  }
  return mengine->currentTime();
}

void AUPlayerMBS::setCurrentTime(double seconds) {
  if (mengine) {
    mengine->seek(seconds);
    changed();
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

bool AUPlayerMBS::RepeatsLoop() const {
  return mengine && LoopPoints::make(mlooping, mloopIn, mloopOut, mdecoded.sampleRate,
                                     mdecoded.samples.frames())
                        .active;
}

void AUPlayerMBS::applyLoop() {
  if (mengine) {
    mengine->setLoop(mlooping, mloopIn, mloopOut);
    changed();
  }
}

void AUPlayerMBS::setOutputVolume(double volume) {
  moutputVolume = ranges::outputVolume(volume);
  if (mengine) {
    mengine->setOutputGain(moutputVolume);
    changed();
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
    changed();
  }
}

void AUPlayerMBS::setPan(double pan) {
  mpan = ranges::pan(pan);
  if (mengine) {
    mengine->setPan(mpan);
    changed();
  }
}

void AUPlayerMBS::setPitchRate(double cents) {
  const double was = mpitchCents;
  mpitchCents = ranges::pitchCents(cents);
  // Written over what the output holds queued only when the pitch moved: a rewrite for
  // nothing restarts the stretch, which a slider held still would hear.
  if (mengine && mpitchCents != was) {
    mengine->setPitchCents(mpitchCents);
    changed();
  }
}

void AUPlayerMBS::setTimeRate(double rate) {
  mtimeRate = ranges::timeRate(rate);
  if (mengine) {
    mengine->setTimeRate(mtimeRate);
    changed();
  }
}

void AUPlayerMBS::updateEQ(const EqualiserGains& gains) {
  if (gains == mgains) {
    return;  // the filters stay as they are: nothing to redesign
  }
  mgains = gains;
  if (mengine) {
    mengine->setEqualiser(mgains);
    changed();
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
  if (!mengine || moutput || mopening) {
    std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
    return;
  }
  mengine->render(out, frames);
}

}  // namespace media
