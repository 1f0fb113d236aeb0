#pragma once

// A 32-bit float WAV file of interleaved stereo samples: what the tests and the benchmarks
// play through the program, and what they record of it for a person to listen to.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

namespace measure {

inline bool writeFloatWav(const QString& path, const std::vector<float>& samples, int rate) {
  const auto bytes = static_cast<uint32_t>(samples.size() * sizeof(float));
  QByteArray wav;
  const auto put32 = [&wav](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
  const auto put16 = [&wav](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
  wav += "RIFF";
  put32(36 + bytes);
  wav += "WAVEfmt ";
  put32(16);
  put16(3);  // IEEE float
  put16(2);
  put32(static_cast<uint32_t>(rate));
  put32(static_cast<uint32_t>(rate) * 2 * sizeof(float));
  put16(2 * sizeof(float));
  put16(32);
  wav += "data";
  put32(bytes);
  wav.append(reinterpret_cast<const char*>(samples.data()), static_cast<qsizetype>(bytes));
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(wav) == wav.size();
}

}  // namespace measure
