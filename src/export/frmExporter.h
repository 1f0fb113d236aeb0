#pragma once

#include "export/partialExport.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/SingleWindow.h"
#include "platform/framework/Thread.h"
#include "platform/framework/Timer.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/ProgressBar.h"
#include "platform/framework/widgets/PushButton.h"
#include "platform/framework/widgets/TextArea.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace media {
class ExportPass;
}

// The export window: writes the loaded track, its tempo and pitch applied,
// as AAC in an MPEG-4 file, in four steps that each start when the one
// before has ended (doNext):
//
//   0 extract   the decode pass (thrDoExport) turns the track into the first
//               work file, 16-bit 44.1 kHz stereo WAV           progress 0–330
//   1 convert   soundstretch (thrExport) writes the second work file from
//               the first; the pacing timer estimates       progress 330–620
//   2 write     the encode pass (thrDoFinalExport) writes AAC into a new
//               file beside the target                      progress 620–990
//   3 complete  the new file is renamed over the target; "Export complete."
//
// The target is replaced only by a finished export: until then the old one
// stays as it was, and any close (Cancel, the close box, Escape) stops the
// running pass or program, deletes the work files and the unfinished file,
// and ends the machine. Every pass and the program's run are checked; a
// failure shows its reason and the help link, and no further step runs.
//
// The passes copy on a thread of their own (media::ExportPass) and report on
// the event loop; the cooperative threads only set them up, and thrExport
// waits for soundstretch while the event loop runs. GUI thread only.
class frmExporter : public fw::SingleWindow<frmExporter> {
 public:
  void Event_Open() override;
  void Event_Close() override;

  void runExport();
  void finalCleanup();
  void doNext();
  // One pass: the audio of `source` into `destination` (2 channels, 44.1 kHz),
  // 16-bit PCM WAVE when `pcm`, else AAC at playerModule::intExportRate in
  // MPEG-4. Returns once the copy runs, or after a failure (boolError).
  void Run(const fw::FolderItem& source, const fw::FolderItem& destination, int channels,
           const QString& extension, const QString& fileType, bool pcm);
  // The end of a pass: its rows, the pass released, then the next step (or
  // the failure shown when the pass reported one).
  void Cleanup(const QString& error);
  void convertPitch();

  void thrDoExport_Run();
  void thrDoFinalExport_Run();
  void thrExport_Run();
  void tmrExport_Action();
  void tmrThread_Action();
  void tmrClose_Action();
  void butCancel_Action();
  bool labHelp_MouseDown(int x, int y);
  void labHelp_MouseUp(int x, int y);
  void PushButton1_Action();

  fw::Label labProgress{*this};
  fw::Label labHelp{*this};
  fw::ProgressBar progExport{*this};
  fw::PushButton butCancel{*this};
  fw::ListBox List{*this};
  fw::TextArea txtShell{*this};
  fw::PushButton PushButton1{*this};
  fw::Timer tmrExport;
  fw::Timer tmrThread;
  fw::Timer tmrClose;
  fw::Thread thrExport;
  fw::Thread thrDoExport;
  fw::Thread thrDoFinalExport;

  fw::FolderItem fileInputFile;
  fw::FolderItem fileOutputFile;
  fw::FolderItem filePitchInput;
  fw::FolderItem filePitchOutput;
  double doPitch = -1;
  double doTempo = 0;
  int64_t intCurrentPosition = 0;
  int64_t intStartTime = 0;
  int64_t intFileLength = 0;
  int64_t intTimer = 0;
  int64_t intTotalBytes = 0;
  int64_t intKeepBytes = 0;
  bool boolError = false;
  QString strError;
  QString strTaskResult;
  // The encode pass's own file, which takes the target's place at the end.
  partialExport::PartialFile mPartial;

  // The pacing timer's period for an estimate of `seconds`: 290 ticks over
  // the estimate, at least 1 ms.
  static int pacingPeriod(int64_t seconds);
  // The progress value of a pass's byte count (decode pass while keepBytes is 0).
  static int64_t passProgress(int64_t bytes, int64_t fileLength, int64_t keepBytes);
  // A real number as the log rows and soundstretch's arguments write it.
  static QString numberText(double value);

 protected:
  frmExporter();
  ~frmExporter() override;

 private:
  void failPass(const QString& text);
  void failConversion(const QString& reason);
  void removeFile(fw::FolderItem& file);
  std::unique_ptr<media::ExportPass> mPass;
  std::unique_ptr<media::ExportPass> mEndedPass;
};
