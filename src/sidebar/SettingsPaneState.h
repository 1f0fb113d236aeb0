#pragma once

#include <QString>

#include <array>
#include <vector>

// The settings sidebar's stored values, as the player's adjustments read them: the
// states of its switches and the equaliser curve of its ten sliders. The
// sliders, switches and loop panels themselves come with the sidebar's own
// controls; this keeps their stored values. GUI thread only.
class SettingsPaneState {
 public:
  // "Bypass All Adjustments" and the section switches; reading has no side effect.
  bool BypassAll() const { return mBypassAll; }
  void setBypassAll(bool on) { mBypassAll = on; }
  bool enabledEQ() const { return mEnabledEQ; }
  void setEnabledEQ(bool on) { mEnabledEQ = on; }
  bool EnabledPitch() const { return mEnabledPitch; }
  void setEnabledPitch(bool on) { mEnabledPitch = on; }
  bool EnabledTempo() const { return mEnabledTempo; }
  void setEnabledTempo(bool on) { mEnabledTempo = on; }
  bool filterEnabled() const { return mFilterEnabled; }
  void setFilterEnabled(bool on) { mFilterEnabled = on; }

  // The ten equaliser values (0 … 2400, 1200 = flat), lowest band first.
  void setEQ(const std::array<int, 10>& values) { mEQ = values; }
  const std::array<int, 10>& getEQ10() const { return mEQ; }

  // Gains in dB of the player's 31 bands, lowest first; all 0.0 while the
  // equaliser is off. Each slider covers three adjacent bands (the lowest
  // one four), 100 steps per dB.
  std::vector<double> getEQ31() const;
  // The curve of getEQ31 with the stop band lowered to the filter's level.
  std::vector<double> getFilter() const;
  // Filter strength (0 … 3 choose −255, −15, −12, −8 dB; others −255 dB)
  // and the stop band, first and last band.
  int filterLevel() const { return mFilterLevel; }
  void setFilterLevel(int level) { mFilterLevel = level; }
  void setStopBand(int first, int last) {
    mStopLeft = first;
    mStopRight = last;
  }

  // Loop n (0 … 4) shows the restart look; any other index changes nothing.
  void markLoopPlaying(int index);
  // Every loop button back to its play look.
  void markLoopsStopped();
  // The loop whose button shows the restart look, −1 when none.
  int loopPlaying() const { return mLoopPlaying; }

  // The in-time and out-time labels of loop panel `index` (0 … 4); any
  // other index changes nothing and reads as empty text.
  void setInLabel(int index, const QString& text);
  void setOutLabel(int index, const QString& text);
  QString inLabel(int index) const;
  QString outLabel(int index) const;

 private:
  bool mBypassAll = false;
  bool mEnabledEQ = true;
  bool mEnabledPitch = true;
  bool mEnabledTempo = true;
  bool mFilterEnabled = false;
  int mFilterLevel = 0;
  int mStopLeft = 0;
  int mStopRight = 0;
  std::array<int, 10> mEQ{1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200};
  int mLoopPlaying = -1;
  std::array<QString, 5> mInLabels;
  std::array<QString, 5> mOutLabels;
};
