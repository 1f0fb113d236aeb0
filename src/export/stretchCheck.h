#pragma once

#include <QString>

// Checks of the time-stretch step's files. GUI thread only; each call reads a
// file's header.
namespace stretchCheck {

// The length in seconds of the PCM WAV file at path, from its format chunk and
// the bytes its data chunk really holds (a header that claims more than the
// file holds is not believed); negative when it is no PCM WAV file.
double wavSeconds(const QString& path);

// How far the stretched length may stray from the expected one: a share of it,
// and a little more for very short tracks.
inline constexpr double kTolerance = 0.04;
inline constexpr double kSlackSeconds = 0.1;

// Why the stretched WAV at `output` is not the WAV at `input` with the tempo
// changed by tempoChange per cent: its length must be the input's ÷ (1 +
// tempoChange / 100) within the tolerance. Empty when it is.
QString problem(const QString& input, const QString& output, double tempoChange);

}  // namespace stretchCheck
