#include "platform/media/AudioOutput.h"

#include "platform/media/NullOutput.h"
#include "platform/media/PortAudioOutput.h"

#include <QByteArray>

namespace media {

std::unique_ptr<AudioOutput> AudioOutput::open(PlayerEngine& engine) {
  const QByteArray mode = qgetenv("CANTAVO_AUDIO");
  if (mode == "offline") {
    return nullptr;
  }
  if (mode != "null") {
    if (auto device = PortAudioOutput::open(engine)) {
      return device;
    }
  }
  return std::make_unique<NullOutput>(engine);
}

}  // namespace media
