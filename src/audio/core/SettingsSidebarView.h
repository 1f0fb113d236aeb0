#pragma once

#include <QString>

#include <array>
#include <span>

// The one door between the audio core (with the transport steps that fill the
// sidebar from a track) and the settings sidebar: the switches and curves the
// player's settings step reads, the values a track load sets, and the loop
// panels' play looks and time labels. The main window's sidebar implements it;
// with no window installed the player view hands out one that keeps the
// defaults (every section on, nothing bypassed, a flat equaliser) and ignores
// what is set. The setters act as the sidebar's own properties do: each moves
// its control and raises the sidebar's event for it, synchronously.
//
// GUI thread only.
class SettingsSidebarView {
 public:
  // Gains in dB for the player's 31 bands, lowest first.
  using Curve = std::array<double, 31>;

  virtual ~SettingsSidebarView();

  // ---- read by the player's settings step ----
  virtual bool BypassAll() const = 0;
  virtual bool enabledEQ() const = 0;
  virtual bool EnabledPitch() const = 0;
  virtual bool EnabledTempo() const = 0;
  virtual bool filterEnabled() const = 0;
  // The curve of the ten bands (flat while the equaliser is off) / with the
  // stop band cut to the filter's level.
  virtual Curve getEQ31() const = 0;
  virtual Curve getFilter() const = 0;

  // ---- set when a track's settings are applied ----
  virtual void setBypassAll(bool on) = 0;
  virtual void setEnabledEQ(bool on) = 0;
  virtual void setEnabledPitch(bool on) = 0;
  virtual void setEnabledTempo(bool on) = 0;
  // Kept within their ranges: volume and balance 0 … 100, semitones −24 … 24,
  // cents −99 … 99, tempo 25 … 200 %. The getters give the value as held.
  virtual int VolumeValue() const = 0;
  virtual int BalanceValue() const = 0;
  virtual int semiValue() const = 0;
  virtual int centValue() const = 0;
  virtual int tempoValue() const = 0;
  virtual void setVolumeValue(int v) = 0;
  virtual void setBalanceValue(int v) = 0;
  virtual void setsemiValue(int v) = 0;
  virtual void setcentValue(int v) = 0;
  virtual void settempoValue(int v) = 0;
  // The ten band positions, lowest band first, each kept within 0 … 2400;
  // elements after the tenth are ignored, bands past a shorter list kept.
  virtual void setEQ(std::span<const int> values) = 0;

  // ---- the loop panels ----
  // Loop `index` (0 … 4) shows the restart look; any other index changes nothing.
  virtual void markLoopPlaying(int index) = 0;
  // Every loop's play button back to its play look.
  virtual void markLoopsStopped() = 0;
  // The in and out time labels of loop `index`; any other index changes nothing.
  virtual void setInLabel(int index, const QString& text) = 0;
  virtual void setOutLabel(int index, const QString& text) = 0;
};
