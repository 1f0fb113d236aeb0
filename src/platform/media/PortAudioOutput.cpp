#include "platform/media/PortAudioOutput.h"

#include "platform/media/PlayerEngine.h"
#include "platform/media/RealtimeThread.h"

#include <portaudio.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace media {

namespace {

// Runs `work` with the process's stderr sent to /dev/null: ALSA and JACK print pages of
// complaints while PortAudio probes for devices on a machine that has none.
template <typename Work>
auto quietly(Work work) {
  const int saved = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) {
    ::dup2(null, STDERR_FILENO);
  }
  if (null >= 0) {
    ::close(null);
  }
  auto result = work();
  if (saved >= 0) {
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
  }
  return result;
}

// PortAudio is started on first use and left up: probing the devices takes long, and a
// player is made for every track. It is stopped and started again only to look for devices
// afresh (PortAudioDevice::rescan), while no stream is open. Outputs are opened and closed
// on the GUI thread; the lock guards against tests that make players on other threads.
std::mutex hostLock;
bool hostUp = false;
int openStreams = 0;

bool portAudioReady() {
  std::lock_guard lock(hostLock);
  if (!hostUp) {
    hostUp = quietly([] { return Pa_Initialize() == paNoError; });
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

int PortAudioDevice::rateFor(int fileRate) {
  if (!portAudioReady()) {
    return 0;
  }
  return quietly([&] {
    PaStreamParameters params;
    double defaultRate = 0.0;
    if (!defaultParameters(params, defaultRate)) {
      return 0;
    }
    // The file's own rate first; else the device's own, then the common ones.
    for (const double rate :
         {static_cast<double>(fileRate), defaultRate, 48000.0, 44100.0, 96000.0}) {
      if (rate >= 8000.0 && rate <= 384000.0 &&
          Pa_IsFormatSupported(nullptr, &params, rate) == paFormatIsSupported) {
        return static_cast<int>(rate);
      }
    }
    return 0;
  });
}

void PortAudioDevice::rescan() {
  std::lock_guard lock(hostLock);
  if (hostUp && openStreams == 0) {
    quietly([] { return Pa_Terminate(); });
    hostUp = false;  // the next use starts it again and reads the devices anew
  }
}

std::unique_ptr<AudioOutput> PortAudioDevice::start(PlayerEngine& engine) {
  if (!portAudioReady()) {
    return nullptr;
  }
  std::unique_ptr<PortAudioOutput> output(new PortAudioOutput(engine));
  PaStream* stream = nullptr;
  PaStreamParameters params;
  const bool opened = quietly([&] {
    double defaultRate = 0.0;
    return defaultParameters(params, defaultRate) &&
           Pa_OpenStream(&stream, nullptr, &params, engine.outputRate(),
                         static_cast<unsigned long>(engine.maxFramesPerSlice()), paNoFlag,
                         &PortAudioOutput::callback, output.get()) == paNoError;
  });
  if (!opened || !stream) {
    return nullptr;
  }
  Pa_SetStreamFinishedCallback(stream, &PortAudioOutput::finished);
  if (Pa_StartStream(stream) != paNoError) {
    Pa_CloseStream(stream);
    return nullptr;
  }
  output->mstream = stream;
  {
    std::lock_guard lock(hostLock);
    ++openStreams;
  }
  const PaDeviceInfo* device = Pa_GetDeviceInfo(params.device);
  const PaHostApiInfo* host = device ? Pa_GetHostApiInfo(device->hostApi) : nullptr;
  const PaStreamInfo* info = Pa_GetStreamInfo(stream);
  output->mdescription =
      QStringLiteral(
          "%1 device \"%2\", %3 Hz, 2 channels, 32-bit float, %4 frames a slice, "
          "latency %5 ms")
          .arg(host ? QString::fromUtf8(host->name) : QStringLiteral("PortAudio"),
               device ? QString::fromUtf8(device->name) : QString())
          .arg(info ? info->sampleRate : engine.outputRate())
          .arg(engine.maxFramesPerSlice())
          .arg(info ? info->outputLatency * 1000.0 : 0.0, 0, 'f', 1);
  return output;
}

// Real-time thread: renders straight into PortAudio's buffer.
int PortAudioOutput::callback(const void*, void* output, unsigned long frames,
                              const PaStreamCallbackTimeInfo* time, unsigned long, void* self) {
  // What a device can hold ahead of the listener, and more: a figure beyond it is nonsense.
  constexpr double kMostAhead = 2.0;
  auto& out = *static_cast<PortAudioOutput*>(self);
  // Once, on the first slice: ahead of other work on a busy machine wherever it is granted.
  promoteThisThread();
  if (time && time->outputBufferDacTime > 0.0) {
    // The host's clock is not ours: only the time between now and when this slice's first
    // frame is heard is taken from it. Noted before the render, so that whoever sees the
    // render's result sees this too.
    const double ahead =
        std::clamp(time->outputBufferDacTime - time->currentTime, 0.0, kMostAhead) +
        static_cast<double>(frames) / out.mengine.outputRate();
    const auto due = std::chrono::steady_clock::now() +
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(ahead));
    out.mplayedBy.store(due.time_since_epoch().count(), std::memory_order_relaxed);
  }
  out.mengine.render(static_cast<float*>(output), static_cast<int>(std::min<unsigned long>(
                                                      frames, std::numeric_limits<int>::max())));
  out.mcallbacks.fetch_add(1, std::memory_order_relaxed);
  return paContinue;
}

// PortAudio's thread, once the stream has ended: by our abort, or because its device failed.
void PortAudioOutput::finished(void* self) {
  static_cast<PortAudioOutput*>(self)->mfinished.store(true, std::memory_order_release);
}

bool PortAudioOutput::failed() {
  // A working device asks for a slice every few milliseconds, also on a loaded machine.
  constexpr auto kSilentTooLong = std::chrono::seconds(2);
  if (mfailed) {
    return true;
  }
  const auto now = std::chrono::steady_clock::now();
  const uint64_t calls = mcallbacks.load(std::memory_order_relaxed);
  if (calls != mcallbacksSeen) {
    mcallbacksSeen = calls;
    mlastCallbackSeen = now;
  }
  mfailed = mfinished.load(std::memory_order_acquire) || Pa_IsStreamActive(mstream) != 1 ||
            now - mlastCallbackSeen > kSilentTooLong;
  return mfailed;
}

std::optional<std::chrono::steady_clock::time_point> PortAudioOutput::playedBy() const {
  const int64_t ticks = mplayedBy.load(std::memory_order_relaxed);
  if (ticks == 0) {
    return std::nullopt;
  }
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
}

PortAudioOutput::~PortAudioOutput() {
  if (!mstream) {
    return;  // never opened
  }
  // Abort, not stop: the sound ends now instead of after the queued buffers.
  Pa_AbortStream(mstream);
  Pa_CloseStream(mstream);
  std::lock_guard lock(hostLock);
  --openStreams;
}

}  // namespace media
