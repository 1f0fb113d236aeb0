// The waveform helper application's two timers: made off, the launch tick's three outcomes,
// and the poll's pictures, misses and time-out; and the running-process lookup they use.
#include "app/general.h"
#include "audio/core/Waveform.h"
#include "platform/framework/IOException.h"
#include "platform/framework/Picture.h"
#include "platform/system/ChildProcess.h"
#include "platform/system/ProcessList.h"
#include "waveform/waveformHelper.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using Mode = fw::Timer::RunModes;

TEST(WaveformHelper, TimersStartOffAndTheArgumentIsTheQuotedPath) {
  waveformHelper h;
  EXPECT_EQ(h.tmrWaveWait.RunMode(), Mode::Off);
  EXPECT_EQ(h.tmrWavePoll.RunMode(), Mode::Off);
  EXPECT_EQ(h.tmrWaveWait.Period(), 500);
  EXPECT_EQ(h.tmrWavePoll.Period(), 1000);
  // The space in the file name is deliberate: the double quotes are part of the argument's text,
  // so the path stays in one piece.
  EXPECT_EQ(waveformHelper::helperArgument(fw::FolderItem("/Music/a b.mp3")),
            QString("\"/Music/a b.mp3\""));
  EXPECT_TRUE(
      waveformHelper::helperApplication().NativePath().endsWith("/Resources/Cantavo 2 Helper.app"));
}

TEST(WaveformHelper, LaunchTickStopsWithoutAFileWaitsForARunningHelperElseLaunches) {
  QTemporaryDir dir;
  waveformHelper h;
  // The task is static and outlives a test, so it is cleared here; otherwise a leftover would
  // spoil the null checks below.
  Waveform::helperTask.reset();
  Waveform::fileWave = fw::FolderItem(dir.filePath("gone.mp3"));
  h.tmrWaveWait.setRunMode(Mode::Multiple);
  h.tmrWaveWait_Action();
  EXPECT_EQ(h.tmrWaveWait.RunMode(), Mode::Off);
  EXPECT_EQ(Waveform::helperTask, nullptr);

  // The unnamed QFile closes at the end of the statement and leaves an empty file behind, so from
  // here on the tick finds the file and goes on to ask about a running helper.
  QFile(dir.filePath("a b.mp3")).open(QIODevice::WriteOnly);
  Waveform::fileWave = fw::FolderItem(dir.filePath("a b.mp3"));
  h.helperRunning = [] { return true; };
  h.tmrWaveWait.setRunMode(Mode::Multiple);
  h.tmrWaveWait_Action();
  // While a helper runs, the launch timer keeps repeating and the poll timer stays off, so a later
  // tick can try again.
  EXPECT_EQ(h.tmrWaveWait.RunMode(), Mode::Multiple);
  EXPECT_EQ(h.tmrWavePoll.RunMode(), Mode::Off);
  EXPECT_EQ(Waveform::helperTask, nullptr);

  // No helper lies beside the test program: the launch fails and the failure is raised.
  h.helperRunning = [] { return false; };
  EXPECT_THROW(h.tmrWaveWait_Action(), fw::IOException);
  // The task is stored before the failure is raised, which is why its argument can still be read
  // after the throw.
  ASSERT_NE(Waveform::helperTask, nullptr);
  EXPECT_EQ(Waveform::helperTask->arguments(), QStringList{"\"" + dir.filePath("a b.mp3") + "\""});
  h.tmrWaveWait.setRunMode(Mode::Off);
}

TEST(WaveformHelper, PollLoadsBothPicturesOrGivesUpOnThe31stMiss) {
  QTemporaryDir dir;
  waveformHelper h;
  int shown = 0;
  h.cacheFolder = [&] { return fw::FolderItem(dir.path()); };
  h.picturesShown = [&] { ++shown; };
  Waveform::filestub = "ABC";
  general::waveCount = 0;
  fw::Picture peaks(3000, 31);
  peaks.mutableImage().fill(Qt::red);
  ASSERT_TRUE(peaks.SavePNG(fw::FolderItem(dir.filePath("ABC.peaks"))));
  h.tmrWavePoll.setRunMode(Mode::Multiple);
  // ABC.peaks exists but ABC.details does not, and one picture alone does not count as a result.
  for (int miss = 1; miss <= 30; ++miss) {  // only one picture: a miss; 30 keep polling
    h.tmrWavePoll_Action();
    ASSERT_EQ(h.tmrWavePoll.RunMode(), Mode::Multiple) << miss;
  }
  EXPECT_EQ(shown, 0);
  // Emptied so that the picture checked below can only come from the 31st tick.
  general::picCurrentWave.reset();
  h.tmrWavePoll_Action();
  EXPECT_EQ(h.tmrWavePoll.RunMode(), Mode::Off);
  EXPECT_EQ(shown, 1);
  ASSERT_TRUE(general::picCurrentWave);
  EXPECT_EQ(general::picCurrentWave->Width(), 3000);
  // White, though ABC.peaks is red: on giving up, the poll shows a blank picture 3000 wide and
  // leaves the lone file unused.
  EXPECT_EQ(general::picCurrentWave->Pixel(5, 2), QColor(Qt::white));

  fw::Picture details(100, 20);
  details.mutableImage().fill(Qt::blue);
  ASSERT_TRUE(details.SavePNG(fw::FolderItem(dir.filePath("ABC.details"))));
  // The second round counts its misses from zero, not from the 31 above.
  general::waveCount = 0;
  h.tmrWavePoll.setRunMode(Mode::Multiple);
  h.tmrWavePoll_Action();
  EXPECT_EQ(h.tmrWavePoll.RunMode(), Mode::Off);
  EXPECT_EQ(shown, 2);
  // Red and blue tell the two files apart, so swapped pictures would fail here.
  EXPECT_EQ(general::picCurrentWave->Pixel(5, 2), QColor(Qt::red));
  EXPECT_EQ(general::picCurrentDetails->Pixel(5, 2), QColor(Qt::blue));
  general::picCurrentWave.reset();
  general::picCurrentDetails.reset();
}

TEST(ProcessList, FindsARunningProgramByNameEvenPastFifteenCharacters) {
  const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  // Linux cuts a process's short name to 15 characters; a shorter program name would pass without
  // testing the longer case.
  ASSERT_GT(self.size(), 15);
  EXPECT_TRUE(sys::processRunning(self));
  EXPECT_FALSE(sys::processRunning("no such program here"));
  EXPECT_FALSE(sys::processRunning(""));
}

}  // namespace
