/*
 * Turns the ten stored slider positions into 31 band gains and keeps the loop panels' labels and
 * playing mark. getFilter starts from getEQ31, so a switched-off equaliser gives it a flat curve
 * on which the stop band is still cut. Loop indexes outside 0 … 4 are ignored when writing.
 */
#include "sidebar/SettingsPaneState.h"

std::vector<double> SettingsPaneState::getEQ31() const {
  std::vector<double> bands(31, 0.0);
  if (!mEnabledEQ) return bands;
  // Slider 0 feeds bands 0 … 3, slider k bands 3k+1 … 3k+3; the middle band
  // of each group takes the full gain, its neighbours half of it.
  for (int b = 0; b < 31; ++b) {
    // Band 17 gives (17 - 1) / 3 = slider 5 and is its middle band; at 1500 it gets 3.0 dB, while
    // bands 16 and 18 get 1.5.
    const int slider = b <= 3 ? 0 : (b - 1) / 3;
    const double full = static_cast<double>(mEQ[static_cast<size_t>(slider)] - 1200) / 100.0;
    const bool middle = b == 2 || (b > 3 && (b - 1) % 3 == 1);
    bands[static_cast<size_t>(b)] = middle ? full : full / 2.0;
  }
  return bands;
}

std::vector<double> SettingsPaneState::getFilter() const {
  std::vector<double> bands = getEQ31();
  static constexpr double kLevelGain[4] = {-255.0, -15.0, -12.0, -8.0};
  const double gain = mFilterLevel >= 0 && mFilterLevel <= 3 ? kLevelGain[mFilterLevel] : -255.0;
  // Replaces the gains instead of adding to them; a first band above the last leaves the curve
  // unchanged.
  for (int b = mStopLeft; b <= mStopRight && b < 31; ++b) bands[static_cast<size_t>(b)] = gain;
  return bands;
}

void SettingsPaneState::markLoopPlaying(int index) {
  if (index >= 0 && index <= 4) mLoopPlaying = index;
}

void SettingsPaneState::markLoopsStopped() { mLoopPlaying = -1; }

namespace {

bool isLoopIndex(int index) { return index >= 0 && index <= 4; }

}  // namespace

void SettingsPaneState::setInLabel(int index, const QString& text) {
  if (isLoopIndex(index)) mInLabels[static_cast<size_t>(index)] = text;
}

void SettingsPaneState::setOutLabel(int index, const QString& text) {
  if (isLoopIndex(index)) mOutLabels[static_cast<size_t>(index)] = text;
}

QString SettingsPaneState::inLabel(int index) const {
  return isLoopIndex(index) ? mInLabels[static_cast<size_t>(index)] : QString();
}

QString SettingsPaneState::outLabel(int index) const {
  return isLoopIndex(index) ? mOutLabels[static_cast<size_t>(index)] : QString();
}
