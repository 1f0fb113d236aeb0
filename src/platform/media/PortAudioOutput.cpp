#include "platform/media/PortAudioOutput.h"

#include "platform/media/PlayerEngine.h"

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

// PortAudio is initialised once per process, on first use, and left up until exit:
// probing the devices takes long, and a player is made for every track.
bool portAudioReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = quietly([] { return Pa_Initialize() == paNoError; }); });
  return ready;
}

// Real-time thread: renders straight into PortAudio's buffer.
int renderCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* engine) {
  static_cast<PlayerEngine*>(engine)->render(
      static_cast<float*>(output),
      static_cast<int>(std::min<unsigned long>(frames, std::numeric_limits<int>::max())));
  return paContinue;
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

std::unique_ptr<AudioOutput> PortAudioDevice::start(PlayerEngine& engine) {
  if (!portAudioReady()) {
    return nullptr;
  }
  PaStream* stream = nullptr;
  const bool opened = quietly([&] {
    PaStreamParameters params;
    double defaultRate = 0.0;
    return defaultParameters(params, defaultRate) &&
           Pa_OpenStream(&stream, nullptr, &params, engine.outputRate(),
                         static_cast<unsigned long>(engine.maxFramesPerSlice()), paNoFlag,
                         &renderCallback, &engine) == paNoError;
  });
  if (!opened || !stream) {
    return nullptr;
  }
  if (Pa_StartStream(stream) != paNoError) {
    Pa_CloseStream(stream);
    return nullptr;
  }
  return std::unique_ptr<AudioOutput>(new PortAudioOutput(stream));
}

PortAudioOutput::~PortAudioOutput() {
  // Abort, not stop: the sound ends now instead of after the queued buffers.
  Pa_AbortStream(mstream);
  Pa_CloseStream(mstream);
}

}  // namespace media
