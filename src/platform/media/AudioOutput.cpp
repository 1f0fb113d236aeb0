/*
 * Picks where a player's sound goes, then opens it. `make` settles the kind and rate first, and
 * `start` later turns that choice into an output for the engine; the other calls pass straight to
 * the device. A null device pointer means one shared default, so every call for a player needs the
 * same pointer.
 */
#include "platform/media/AudioOutput.h"

#include "platform/media/NullOutput.h"
#include "platform/media/PortAudioOutput.h"

#include <QByteArray>

namespace media {

namespace {
OutputDevice& defaultDevice() {
  // Never destroyed: its stream closes as the program ends (see PortAudioOutput.cpp).
  static PortAudioDevice* device = new PortAudioDevice;
  return *device;
}

// The device a player was given (tests), else the default one.
OutputDevice& deviceOf(OutputDevice* device) { return device ? *device : defaultDevice(); }
}  // namespace

OutputChoice OutputChoice::make(int fileRate, int slice, OutputDevice* device) {
  OutputChoice choice;
  choice.rate = fileRate;
  // A device passed in bypasses the environment variable, which is read only for the default one.
  if (!device) {
    const QByteArray mode = qgetenv("CANTAVO_AUDIO");
    if (mode == "offline") {
      choice.kind = Kind::Offline;
      return choice;
    }
    if (mode == "null") {
      return choice;
    }
    device = &defaultDevice();
  }
  // For a 44100 Hz file, an answer of 48000 makes `rate` 48000; kOpening or 0 leaves it at 44100.
  const int rate = device->rateFor(fileRate, slice);
  if (rate == OutputDevice::kOpening) {
    choice.kind = Kind::Opening;
  } else if (rate > 0) {
    choice.kind = Kind::Device;
    choice.rate = rate;
  } else {
    choice.unavailable = true;
  }
  return choice;
}

void OutputChoice::rescan(OutputDevice* device) { deviceOf(device).rescan(); }

void OutputChoice::retry(OutputDevice* device) { deviceOf(device).retry(); }

void OutputChoice::startWhenOpen(PlayerEngine& engine, OutputDevice* device) {
  deviceOf(device).startWhenOpen(engine);
}

void OutputChoice::forget(PlayerEngine& engine, OutputDevice* device) {
  deviceOf(device).forget(engine);
}

uint64_t OutputChoice::scans(OutputDevice* device) { return deviceOf(device).scans(); }

std::unique_ptr<AudioOutput> OutputChoice::start(PlayerEngine& engine, OutputDevice* device) {
  switch (kind) {
    case Kind::Offline:
    case Kind::Opening:
      return nullptr;
    case Kind::Device:
      if (auto output = deviceOf(device).start(engine)) {
        return output;
      }
      // `kind` stays Device although the null output is returned below, so `unavailable` is what
      // records the fallback.
      unavailable = true;
      break;
    case Kind::Null:
      break;
  }
  return std::make_unique<NullOutput>(engine);
}

}  // namespace media
