#pragma once

// Audio fixtures made at test time with the ffmpeg program.

#include <QString>
#include <QStringList>

namespace fixtures {

// Runs ffmpeg quietly with `arguments` (output path last) and waits for it.
// Returns an empty text on success, else what went wrong.
QString ffmpeg(const QStringList& arguments);

// A sine tone of `seconds` at `frequency` Hz, 44.1 kHz, `channels` channels;
// the container follows the extension of `path`. Returns ffmpeg's complaint,
// empty on success.
QString makeTone(const QString& path, double seconds, int frequency = 440, int channels = 2);

}  // namespace fixtures
