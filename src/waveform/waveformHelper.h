#pragma once
// The two timers that would wait for the separate waveform helper application ("Cantavo 2
// Helper"): tmrWaveWait launches it for Waveform::fileWave, tmrWavePoll waits for its two
// pictures in the cache. Both are made switched off and nothing in the program switches
// tmrWaveWait on; tmrWavePoll runs only after a launch.
//
// The helper is started directly, never through a shell, with one argument: the audio file's
// path between double quotes (the quotes are part of the argument, as the helper expects).
//
// GUI thread only.
#include "platform/framework/FolderItem.h"
#include "platform/framework/Timer.h"

#include <QString>

#include <functional>

class waveformHelper {
 public:
  waveformHelper();

  fw::Timer tmrWaveWait;  // 500 ms, off
  fw::Timer tmrWavePoll;  // 1000 ms, off

  void tmrWaveWait_Action();
  void tmrWavePoll_Action();

  // Where the helper lies: "Cantavo 2 Helper.app" in the "Resources" child of the parent of
  // the folder that holds the running executable.
  static fw::FolderItem helperApplication();
  // The helper's one argument for an audio file.
  static QString helperArgument(const fw::FolderItem& audio);

  // What the handlers use; the defaults are the program's (the tests replace them).
  std::function<bool()> helperRunning;
  std::function<fw::FolderItem()> cacheFolder;
  // labGenerate hidden and both views invalidated (overview first).
  std::function<void()> picturesShown;
};
