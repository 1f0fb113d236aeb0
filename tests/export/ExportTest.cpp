// The track export as its menu command runs it: the save dialog, the export
// window's four steps with the real decoder, soundstretch and AAC encoder,
// and what is left on disk. The result is checked against independent
// truth: ffprobe for the format, our decoder for the length and the pitch.
#include "AudioMeasure.h"
#include "Fixtures.h"
#include "RecordedDisk.h"
#include "testDialogs.h"

#include "app/dataFolders.h"
#include "app/fileOps.h"
#include "app/general.h"
#include "audio/core/playerModule.h"
#include "export/frmExporter.h"
#include "export/frmGetExporter.h"
#include "export/partialExport.h"
#include "export/soundstretchProgram.h"
#include "export/stretchCheck.h"
#include "export/trackExport.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Window.h"
#include "platform/media/AUPlayerMBS.h"
#include "platform/media/AudioDecoder.h"
#include "platform/system/ShowURL.h"
#include "windows/makersWebServer.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>

namespace {

// Runs the event loop until `done` holds (checked after every turn) or 120 s pass.
bool waitTurns(const std::function<bool()>& done) {
  QDeadlineTimer deadline(120000);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // No event loop runs around the test: closed windows go here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(1);
  }
  return true;
}

// ffprobe's value of one field of the first audio stream.
QString probe(const QString& path, const QString& field) {
  QProcess p;
  p.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=" + field,
                      "-of", "default=nw=1:nk=1", path});
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Names of other programs' files that look like the export's partial files.
QStringList lookAlikePartials() {
  return {".held.m4a.1111111.part",    ".diary.txt.2024123.part", ".x.0000000.part",
          ".My Song.m4a.1234567.part", ".Take.m4a.0012345.part",  "notes.part",
          ".Take.m4a.123.part"};
}

struct Trace {
  QStringList labels;                 // each new text of labProgress, in order
  QList<QPair<QString, int>> values;  // the bar's value under each text
  QStringList rows;                   // the log rows at completion
};

class TrackExport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    general::resetState();
    general::checkCreateFolders();
    general::intExportProgress = 0;
    fw::DialogGateway::setResponder([this](const fw::DialogRequest& r) {
      fw::DialogAnswer a;
      if (r.kind == fw::DialogRequest::Kind::SaveFile) {
        proposed = r.defaultName;
        a.path = target;
      } else {
        messages << r.text;
      }
      return a;
    });
    // The modal window is shown without a modal loop; the test runs the loop.
    fw::Window::setModalResponder([](fw::Window&) {});
  }
  void TearDown() override {
    if (frmExporter* w = frmExporter::existing()) w->Close();
    waitTurns([] { return frmExporter::existing() == nullptr; });
    fw::Window::setModalResponder({});
    fw::DialogGateway::setResponder({});
    playerModule::playerReady = false;
    playerModule::player.reset();
    general::boolExternalLib = false;
    general::strLibLocation.clear();
  }

  // Loads `path` as the player's track with the given tempo (%) and pitch (cents).
  void load(const QString& path, int tempo, int cents) {
    playerModule::player = std::make_unique<media::AUPlayerMBS>();
    ASSERT_TRUE(playerModule::player->LoadFile(path))
        << qPrintable(playerModule::player->LastError());
    playerModule::playerReady = true;
    playerModule::intTempo = tempo;
    playerModule::intSpeed = tempo / 100.0;
    playerModule::intPitch = cents;
  }

  // Runs the menu command; `during` is asked after every turn of the event
  // loop while the window is open and may act on it (returning true stops
  // asking). Returns what the window showed.
  // `opened` runs once the window has opened, before the loop turns.
  Trace run(const std::function<bool(frmExporter&)>& during = {},
            const std::function<void(frmExporter&)>& opened = {}) {
    Trace t;
    playerModule::exportM4ATrack();
    bool acted = false;
    QPointer<frmExporter> window = frmExporter::existing();
    if (opened && window) opened(*window);
    EXPECT_TRUE(waitTurns([&] {
      frmExporter* w = window.data();
      if (!w || w->IsClosed()) return true;
      const QString text = w->labProgress.Text();
      if (t.labels.isEmpty() || t.labels.last() != text) t.labels << text;
      t.values << qMakePair(text, w->progExport.Value());
      if (text == "Export complete.") {
        t.rows.clear();
        for (int r = 0; r < w->List.RowCount(); ++r) t.rows << w->List.Cell(r, 0);
      }
      if (during && !acted) acted = during(*w);
      return false;
    })) << "the window closes";
    waitTurns([&] { return window.isNull(); });  // deleted: nothing of it runs on
    return t;
  }

  QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  }

  QTemporaryDir dir;
  QString target;
  QString proposed;
  QStringList messages;
};

// A 20-second tone beside noise (so the encoder has something to spend its
// bits on) at tempo 75 % and +2 semitones, from an MP3 and from a file whose
// first stream is a video.
TEST_F(TrackExport, WritesAacWithTempoAndPitchApplied) {
  const QString mp3 = dir.filePath("Song.mp3");
  ASSERT_EQ(fixtures::makeToneAndNoise(mp3, 20), "");
  const QString wav = dir.filePath("plain.wav");
  ASSERT_EQ(fixtures::makeToneAndNoise(wav, 20), "");
  const QString withVideo = dir.filePath("Clip.mkv");
  ASSERT_EQ(
      fixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=20:size=64x64:rate=5", "-i", wav,
                        "-map", "0", "-map", "1", "-c:v", "mpeg4", "-c:a", "flac", withVideo}),
      "");
  ASSERT_EQ(probe(withVideo, "index"), "1") << "the audio is the second stream";

  // The first target is a link to a file elsewhere: the export takes the
  // link's place and never writes through it.
  const QString elsewhere = dir.filePath("elsewhere.m4a");
  ASSERT_TRUE(fixtures::writeFile(elsewhere, "not to be touched"));
  ASSERT_TRUE(QFile::link(elsewhere, dir.filePath("Song export.m4a")));
  // Files of other programs whose names look like a partial export stay, held
  // or not: only a partial file the program recorded as its own ever goes.
  const QStringList kept = lookAlikePartials();
  for (const QString& name : kept) {
    ASSERT_TRUE(fixtures::writeFile(dir.filePath(name), "someone else's"));
  }
  const int held = ::open(QFile::encodeName(dir.filePath(kept[0])).constData(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  for (const QString& source : {mp3, withVideo}) {
    SCOPED_TRACE(source.toStdString());
    target = dir.filePath(QFileInfo(source).completeBaseName() + " export.m4a");
    load(source, 75, 200);
    const Trace t = run();
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(fixtures::readFile(elsewhere), "not to be touched");

    EXPECT_EQ(proposed, QFileInfo(source).completeBaseName() + ".m4a");
    EXPECT_EQ(t.labels,
              QStringList({"Extracting audio data...", "Applying pitch and tempo changes...",
                           "Writing audio file...", "Export complete."}));
    // The bar moves forward through each step's part of the scale.
    int last = 0;
    for (const auto& [text, value] : t.values) {
      EXPECT_GE(value, last) << qPrintable(text);
      last = value;
      const auto [low, high] = text == "Extracting audio data..."              ? std::pair{0, 330}
                               : text == "Applying pitch and tempo changes..." ? std::pair{330, 620}
                               : text == "Writing audio file..."               ? std::pair{620, 990}
                                                                 : std::pair{1000, 1000};
      EXPECT_TRUE(value >= low && value <= high) << qPrintable(text) << " " << value;
    }
    ASSERT_EQ(t.rows.size(), 12) << t.rows.join(" | ").toStdString();
    EXPECT_EQ(t.rows.mid(0, 3), QStringList({"Pitch: 2", "Tempo: -25", source}));
    EXPECT_EQ(t.rows[3], "Filesize: " + QString::number(QFileInfo(source).size()));
    EXPECT_EQ(t.rows.mid(4, 2), QStringList({"Finished", "Cleanup"}));
    EXPECT_TRUE(t.rows[6].startsWith("Finished in ") && t.rows[6].endsWith(" bytes"));
    EXPECT_EQ(t.rows.mid(7),
              QStringList({"Starting Pitch/Tempo", "Converting pitch and tempo",
                           "Pitch/Tempo conversion complete", "Finished", "Cleanup"}));

    EXPECT_EQ(probe(target, "codec_name"), "aac");
    EXPECT_EQ(probe(target, "sample_rate"), "44100");
    EXPECT_EQ(probe(target, "channels"), "2");
    EXPECT_NEAR(probe(target, "bit_rate").toDouble(), 256000, 256000 * 0.05);

    media::DecodedAudio out;
    QString error;
    ASSERT_TRUE(media::decodeAudioFile(target, out, error, 1)) << error.toStdString();
    ASSERT_EQ(out.sampleRate, 44100);
    const double seconds = static_cast<double>(out.samples.frames()) / out.sampleRate;
    EXPECT_NEAR(seconds, 20.0 * 4.0 / 3.0, 20.0 * 4.0 / 3.0 * 0.01);
    std::vector<float> samples(out.samples.data(), out.samples.data() + out.samples.frames() * 2);
    const double hz = measure::frequency(samples, 0, 2.0, seconds - 2.0);
    const double cents = 1200.0 * std::log2(hz / (220.0 * std::pow(2.0, 2.0 / 12.0)));
    EXPECT_LE(std::abs(cents), 10.0) << hz << " Hz";

    // Only the target is left: no work files, no unfinished file.
    EXPECT_EQ(folderEntries(general::tempFolder().NativePath()), QStringList());
    for (const QString& name : folderEntries(dir.path())) {
      EXPECT_TRUE(!name.contains(".part") || kept.contains(name)) << qPrintable(name);
    }
    for (const QString& name : kept)
      EXPECT_EQ(fixtures::readFile(dir.filePath(name)), "someone else's");
  }
  ::close(held);
}

// A close in any step leaves the old target as it was, no unfinished file and
// no work files, and stops what runs: the pass, or soundstretch with its group.
TEST_F(TrackExport, CancelOrCloseInAnyStepLeavesTheOldTarget) {
  const QString source = dir.filePath("Long.mp3");
  ASSERT_EQ(fixtures::makeToneAndNoise(source, 180), "");
  target = dir.filePath("Old.m4a");
  const QByteArray old = "the previous export";
  ASSERT_TRUE(fixtures::writeFile(target, old));

  struct Case {
    const char* name;
    int64_t step;  // intCurrentPosition while the step runs
    bool closeBox;
  };
  for (const Case c :
       {Case{"cancel while extracting", 1, false}, Case{"close box while converting", 2, true},
        Case{"cancel while writing", 3, false}}) {
    SCOPED_TRACE(c.name);
    load(source, 80, -350);
    QString stretchInput;
    bool sawRunning = false;
    const Trace t = run([&](frmExporter& w) {
      // Once the step's work is under way: the pass has copied, or
      // soundstretch runs.
      // The rows of the track's settings (tempo 80 %, -350 cents).
      EXPECT_EQ(w.List.Cell(0, 0), "Pitch: -3.5");
      EXPECT_EQ(w.List.Cell(1, 0), "Tempo: -20");
      if (w.intCurrentPosition != c.step) return false;
      if (c.step == 1 && w.intTotalBytes == 0) return false;
      if (c.step == 3 && general::intExportProgress <= 620) return false;
      if (c.step == 2) {
        stretchInput = w.filePitchInput.NativePath();
        if (!fixtures::processWithArgument(stretchInput)) return false;
        sawRunning = true;
      }
      if (c.closeBox) {
        w.Close();
      } else {
        w.butCancel.Action();
      }
      return true;
    });
    EXPECT_EQ(fixtures::readFile(target), old);
    EXPECT_EQ(folderEntries(dir.path()), QStringList({"Long.mp3", "Old.m4a"}));
    EXPECT_EQ(folderEntries(general::tempFolder().NativePath()), QStringList());
    EXPECT_TRUE(general::boolCancelling);
    if (c.step == 2) {
      EXPECT_TRUE(sawRunning);
      EXPECT_FALSE(fixtures::processWithArgument(stretchInput))
          << "soundstretch ended with the window";
    }
    EXPECT_FALSE(t.labels.contains("Export complete."));
  }

  // The program quits while soundstretch runs: the same as a close.
  load(source, 80, -350);
  QString stretchInput;
  run([&](frmExporter& w) {
    if (w.intCurrentPosition != 2) return false;
    stretchInput = w.filePitchInput.NativePath();
    if (!fixtures::processWithArgument(stretchInput)) return false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    return true;
  });
  EXPECT_FALSE(fixtures::processWithArgument(stretchInput));
  EXPECT_EQ(fixtures::readFile(target), old);
  EXPECT_EQ(folderEntries(dir.path()), QStringList({"Long.mp3", "Old.m4a"}));
  EXPECT_EQ(folderEntries(general::tempFolder().NativePath()), QStringList());
}

// Every failure is checked and shown ("ERROR: " for the passes, "Error
// converting pitch" for soundstretch) with the help link, the step machine
// stops there and the old target stays.
TEST_F(TrackExport, FailuresAreShownAndWriteNothing) {
  const QString tone = dir.filePath("Tone.wav");
  ASSERT_EQ(fixtures::makeTone(tone, 3), "");
  const QString video = dir.filePath("Video.mkv");
  ASSERT_EQ(fixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=2:size=64x64:rate=10", "-c:v",
                              "mpeg4", video}),
            "");
  const auto script = [&](const QString& name, const QString& body) {
    const QString path = dir.filePath(name);
    fixtures::writeFile(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
  };
  const QString failing = script("failing", "echo 'cannot read input' >&2; exit 3");
  const QString garbage =
      script("garbage", "yes 'not audio' | head -c 4000 > \"$2\"; echo done; exit 0");
  const QString silent = script("silent", "exit 0");
  // A WAV header and 100 bytes of silence (0.001 s), and the first half of
  // the input: audio, but not of the stretched length.
  const QByteArray header = QByteArray::fromHex(
      "524946468800000057415645666d74201000000001000200"
      "44ac000010b10200040010006461746164000000");
  ASSERT_TRUE(fixtures::writeFile(dir.filePath("silence.wav"), header + QByteArray(100, '\0')));
  const QString silence =
      script("silence", "cp '" + dir.filePath("silence.wav") + "' \"$2\"; exit 0");
  const QString half =
      script("half", "size=$(wc -c < \"$1\"); head -c $((size / 2)) \"$1\" > \"$2\"; exit 0");
  target = dir.filePath("Old.m4a");
  ASSERT_TRUE(fixtures::writeFile(target, "old"));

  struct Case {
    const char* name;
    QString source;   // what the decode pass reads (the loaded track is the tone)
    QString program;  // empty: the installed soundstretch
    QString label;    // what the window shows at the end
    QString shell;    // what the program printed (the hidden text area)
  };
  const std::vector<Case> cases = {
      {"no audio in the source", video, "", "ERROR: The file has no audio", ""},
      {"missing program", tone, "/nonexistent/soundstretch", "Error converting pitch", ""},
      {"relative program", tone, "soundstretch", "Error converting pitch", ""},
      {"program fails", tone, failing, "Error converting pitch", "cannot read input\n"},
      {"program writes nothing", tone, silent, "Error converting pitch", ""},
      {"program writes no audio", tone, garbage, "Error converting pitch", "done\n"},
      {"program writes 0.001 s of silence", tone, silence, "Error converting pitch", ""},
      {"program writes half the audio", tone, half, "Error converting pitch", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    general::boolExternalLib = !c.program.isEmpty();
    general::strLibLocation = c.program;
    load(tone, 100, 0);
    QString shown, shell;
    bool help = false, cancelEnabled = false;
    run(
        [&](frmExporter& w) {
          const bool failedPass =
              w.labProgress.Text().startsWith("ERROR: ") && w.butCancel.Caption() == "Close";
          if (!failedPass && w.labProgress.Text() != "Error converting pitch") return false;
          shown = w.labProgress.Text();
          shell = w.txtShell.Text();
          help = w.labHelp.Visible();
          cancelEnabled = w.butCancel.Enabled();
          w.butCancel.Action();
          return true;
        },
        [&](frmExporter& w) { w.fileInputFile = fw::FolderItem(c.source); });
    EXPECT_TRUE(shown.startsWith(c.label)) << shown.toStdString();
    EXPECT_EQ(shell, c.shell);
    EXPECT_TRUE(help);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_EQ(fixtures::readFile(target), "old");
    EXPECT_FALSE(folderEntries(dir.path()).join(",").contains(".part"));
    EXPECT_EQ(folderEntries(general::tempFolder().NativePath()), QStringList());
  }
}

// The track's own file is never a target, under any name; an existing
// folder is refused; no window opens and the source stays.
TEST_F(TrackExport, RefusesTheSourceAsTarget) {
  const QString source = dir.filePath("Song.wav");
  ASSERT_EQ(fixtures::makeTone(source, 2), "");
  const QByteArray bytes = fixtures::readFile(source);
  ASSERT_EQ(::link(QFile::encodeName(source).constData(),
                   QFile::encodeName(dir.filePath("hard.m4a")).constData()),
            0);
  ASSERT_TRUE(QFile::link(source, dir.filePath("soft.m4a")));
  QDir(dir.path()).mkdir("folder.m4a");
  load(source, 90, 100);
  for (const QString name : {"Song.wav", "soft.m4a", "hard.m4a", "./sub/../Song.wav"}) {
    SCOPED_TRACE(name.toStdString());
    QDir(dir.path()).mkpath("sub");
    messages.clear();
    target = dir.path() + "/" + name;
    playerModule::exportM4ATrack();
    EXPECT_EQ(frmExporter::existing(), nullptr);
    EXPECT_EQ(messages, QStringList({"Cannot export a track over its own file.\n\nPlease choose "
                                     "another name or location."}));
    EXPECT_EQ(fixtures::readFile(source), bytes);
  }
  messages.clear();
  target = dir.filePath("folder.m4a");
  playerModule::exportM4ATrack();
  EXPECT_EQ(frmExporter::existing(), nullptr);
  EXPECT_EQ(messages, QStringList({"Cannot overwrite existing output file.\n\nPlease manually "
                                   "delete it and try again."}));

  // No track loaded: nothing at all.
  playerModule::playerReady = false;
  messages.clear();
  proposed.clear();
  playerModule::exportM4ATrack();
  EXPECT_EQ(proposed, "");
  EXPECT_EQ(frmExporter::existing(), nullptr);
}

// What is exported is what the player plays: with Bypass All the player has
// no tempo or pitch change (its rate 1, pitch 0) whatever the track stores,
// and neither has the export. After a failure the help link opens its page.
TEST_F(TrackExport, ExportsWhatThePlayerPlaysAndOffersHelp) {
  const QString tone = dir.filePath("Tone.wav");
  ASSERT_EQ(fixtures::makeTone(tone, 2), "");
  target = dir.filePath("Tone.m4a");
  load(tone, 75, 0);
  playerModule::intSpeed = 1.0;  // as setSettings leaves it under Bypass All
  general::boolExternalLib = true;
  general::strLibLocation = "/nonexistent/soundstretch";
  QStringList opened;
  sys::setDesktopOpener([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  QStringList rows;
  run([&](frmExporter& w) {
    if (w.labProgress.Text() != "Error converting pitch") return false;
    rows = {w.List.Cell(0, 0), w.List.Cell(1, 0)};
    EXPECT_TRUE(w.labHelp_MouseDown(0, 0));
    w.labHelp_MouseUp(500, 500);  // wherever the release is
    EXPECT_FALSE(w.IsClosed()) << "the window stays open";
    w.butCancel.Action();
    return true;
  });
  testDialogs::installDefaultOpener();
  EXPECT_EQ(rows, QStringList({"Pitch: 0", "Tempo: 0"}));
  EXPECT_EQ(opened,
            QStringList({makersWebServer::pageURL(makersWebServer::Page::soundstretchHelp)}));
}

// The export-component prompt (the entry never shows it: the component is
// always there): "Download Now" opens the download page and closes it.
TEST_F(TrackExport, ComponentPromptOpensTheDownloadPage) {
  EXPECT_TRUE(playerModule::checkCLI());
  QStringList opened;
  sys::setDesktopOpener([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  frmGetExporter& prompt = frmGetExporter::instance();
  EXPECT_EQ(prompt.Title(), "Install Export Library");
  EXPECT_EQ(prompt.Width(), 476);
  EXPECT_EQ(prompt.Height(), 185);
  EXPECT_EQ(prompt.butDownload.Caption(), "Download Now");
  prompt.butDownload_Click();
  testDialogs::installDefaultOpener();
  EXPECT_EQ(opened,
            QStringList({makersWebServer::pageURL(makersWebServer::Page::exportComponent)}));
  EXPECT_EQ(frmGetExporter::existing(), nullptr);
  waitTurns([] { return true; });
}

// The stretched file's length against the source's at the new tempo, read
// from the WAV's own chunks (a data size that claims more than the file holds
// is not believed).
TEST(TrackExportRules, TheStretchedLength) {
  QTemporaryDir dir;
  const QString in = dir.filePath("in.wav");
  ASSERT_EQ(fixtures::makeTone(in, 4.0), "");
  EXPECT_NEAR(stretchCheck::wavSeconds(in), 4.0, 0.001);
  struct Case {
    const char* name;
    double seconds;  // of the stretched file
    double tempo;    // the change in per cent
    bool good;
  };
  for (const Case c : {Case{"slower", 5.0, -20, true}, Case{"faster", 2.0, 100, true},
                       Case{"3 % long", 5.15, -20, true}, Case{"8 % short", 4.6, -20, false},
                       Case{"a millisecond", 0.001, 0, false}, Case{"twice", 8.0, 0, false}}) {
    SCOPED_TRACE(c.name);
    const QString out = dir.filePath("out.wav");
    QFile::remove(out);
    ASSERT_EQ(fixtures::makeTone(out, c.seconds), "");
    EXPECT_EQ(stretchCheck::problem(in, out, c.tempo).isEmpty(), c.good)
        << qPrintable(stretchCheck::problem(in, out, c.tempo));
  }
  // A header claiming far more data than follows it.
  QByteArray lying = fixtures::readFile(in).left(4044);
  const qsizetype data = lying.indexOf("data");
  ASSERT_GT(data, 0);
  lying.replace(data + 4, 4, QByteArray(4, '\xFF'));
  ASSERT_TRUE(fixtures::writeFile(dir.filePath("lying.wav"), lying));
  EXPECT_LT(stretchCheck::wavSeconds(dir.filePath("lying.wav")), 0.03);
  ASSERT_TRUE(fixtures::writeFile(dir.filePath("text.wav"), "not a wav file at all"));
  EXPECT_LT(stretchCheck::wavSeconds(dir.filePath("text.wav")), 0);
  EXPECT_FALSE(stretchCheck::problem(in, dir.filePath("text.wav"), 0).isEmpty());
}

// The export's file before it takes the target's place, made by a process
// that is then killed (it ends without a word): unnamed, it leaves nothing; named (where
// the file system has no unnamed files), it is in the record and goes with the
// next export's clean-up, unless its name has come to lead to another file
// since. Other programs' look-alike files stay in every case; a finished file
// replaces the target, and the record ends empty.
TEST(TrackExportRules, APartialExportLeavesNothingAKillCanLeaveAndOnlyOursGoes) {
  general::resetState();
  general::checkCreateFolders();
  QTemporaryDir dir;
  const QString target = dir.filePath("Take.m4a");
  const QStringList lookAlikes = lookAlikePartials();
  for (const QString& name : lookAlikes) {
    ASSERT_TRUE(fixtures::writeFile(dir.filePath(name), "someone else's"));
  }
  const auto othersKept = [&] {
    for (const QString& name : lookAlikes) {
      EXPECT_EQ(fixtures::readFile(dir.filePath(name)), "someone else's") << qPrintable(name);
    }
  };
  // The names in the folder besides the look-alikes.
  const auto ours = [&] {
    QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : lookAlikes) names.removeAll(name);
    return names;
  };
  // A process that writes half an export, then is killed.
  const auto killedWhileWriting = [&] {
    const pid_t child = ::fork();
    if (child == 0) {
      partialExport::PartialFile f;
      const bool made =
          f.create(fw::FolderItem(target)) && fixtures::writeFile(f.writePath(), "half an export");
      ::_exit(made ? 0 : 1);  // no clean-up runs
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };

  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    partialExport::setUnnamedAllowed(unnamed);
    ASSERT_TRUE(killedWhileWriting());
    const QStringList left = ours();
    if (unnamed) {
      EXPECT_EQ(left, QStringList());
    } else {
      ASSERT_EQ(left.size(), 1);
      EXPECT_TRUE(left[0].startsWith(".Take.m4a.") && left[0].endsWith(".part"));
    }
    EXPECT_EQ(partialExport::removeStale(), unnamed ? 0 : 1);
    EXPECT_EQ(ours(), QStringList());
    othersKept();

    // Killed again; the name it left now leads to a file of the user's.
    ASSERT_TRUE(killedWhileWriting());
    for (const QString& name : ours()) {
      ASSERT_TRUE(QFile::remove(dir.filePath(name)));
      ASSERT_TRUE(fixtures::writeFile(dir.filePath(name), "the user's"));
    }
    const QStringList users = ours();
    EXPECT_EQ(partialExport::removeStale(), 0);
    EXPECT_EQ(ours(), users);
    for (const QString& name : users) ASSERT_TRUE(QFile::remove(dir.filePath(name)));

    // Finished: it takes the place of the target there is, then of none.
    for (const bool existing : {true, false}) {
      if (existing) {
        ASSERT_TRUE(fixtures::writeFile(target, "the old export"));
      }
      partialExport::PartialFile f;
      ASSERT_TRUE(f.create(fw::FolderItem(target)));
      EXPECT_EQ(f.isUnnamed(), unnamed);
      ASSERT_TRUE(fixtures::writeFile(f.writePath(), "the new export"));
      EXPECT_EQ(fixtures::readFile(target), existing ? "the old export" : "");
      f.commit(fw::FolderItem(target));
      EXPECT_EQ(fixtures::readFile(target), "the new export");
      EXPECT_EQ(ours(), QStringList({"Take.m4a"}));
      ASSERT_TRUE(QFile::remove(target));
    }
    // Given up: nothing stays.
    partialExport::PartialFile f;
    ASSERT_TRUE(f.create(fw::FolderItem(target)));
    ASSERT_TRUE(fixtures::writeFile(f.writePath(), "cancelled"));
    f.discard();
    EXPECT_EQ(ours(), QStringList());
    othersKept();
    EXPECT_FALSE(partialExport::recordFile().Exists());
  }
  partialExport::setUnnamedAllowed(true);
}

// A finished export is on the disk before it takes the target's name, unnamed
// or named, over an old export or none: a power loss can never leave the name
// on an empty file in place of a good earlier export. The record of named
// partial exports is put in place the same way, after the export's rename is
// on the disk; and its lines land whole when the system takes them a few
// bytes at a time.
TEST(TrackExportRules, AnExportAndItsRecordAreOnTheDiskBeforeTheyTakeTheirNames) {
  general::resetState();
  general::checkCreateFolders();
  QTemporaryDir dir;
  const QString target = dir.filePath("Take.m4a");
  const QString record = partialExport::recordFile().NativePath();
  for (const bool unnamed : {true, false}) {
    partialExport::setUnnamedAllowed(unnamed);
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(QString("%1, %2 target")
                       .arg(unnamed ? "unnamed" : "named", existing ? "an old" : "no")
                       .toStdString());
      if (existing) {
        ASSERT_TRUE(fixtures::writeFile(target, "the old export"));
      }
      // Named, a second export is under way: the record goes on naming it.
      partialExport::PartialFile other;
      ASSERT_TRUE(other.create(fw::FolderItem(dir.filePath("Other.m4a"))));
      RecordedDisk disk;
      partialExport::PartialFile f;
      ASSERT_TRUE(f.create(fw::FolderItem(target)));
      ASSERT_TRUE(fixtures::writeFile(f.writePath(), "the new export"));
      f.commit(fw::FolderItem(target));
      EXPECT_EQ(fixtures::readFile(target), "the new export");
      const int placed = RecordedDisk::find(DiskCall::Rename, target) >= 0
                             ? RecordedDisk::find(DiskCall::Rename, target)
                             : RecordedDisk::find(DiskCall::Link, target);
      ASSERT_GE(placed, 0);
      EXPECT_TRUE(RecordedDisk::everyPlacedFileFlushedFirst());
      if (!unnamed) {
        const int recorded = RecordedDisk::find(DiskCall::Rename, record, placed);
        ASSERT_GT(recorded, placed) << "the record is rewritten by the safe write";
        EXPECT_TRUE(RecordedDisk::folderFlushedBetween(dir.path(), placed, recorded));
        EXPECT_TRUE(fixtures::readFile(record).endsWith(other.writePath().toUtf8() + "\n"));
      }
      other.discard();
      ASSERT_TRUE(QFile::remove(target));
    }
  }
  EXPECT_FALSE(partialExport::recordFile().Exists());

  // Named under a system that takes a few bytes at a time: the record holds
  // the partial export's whole line, and the export is made.
  fileOps::Calls stutter = fileOps::systemCalls();
  stutter.write = [](int fd, const void* data, size_t size) -> ssize_t {
    return ::write(fd, data, std::min<size_t>(size, 3));
  };
  const fileOps::Calls before = fileOps::setCallsForTest(stutter);
  partialExport::PartialFile f;
  const bool made = f.create(fw::FolderItem(target));
  fileOps::setCallsForTest(before);
  ASSERT_TRUE(made);
  EXPECT_TRUE(fixtures::readFile(record).endsWith(f.writePath().toUtf8() + "\n"));
  f.discard();
  partialExport::setUnnamedAllowed(true);
  EXPECT_FALSE(partialExport::recordFile().Exists());
}

TEST(TrackExportRules, PacingProgressNumbersAndArguments) {
  EXPECT_EQ(frmExporter::pacingPeriod(30), 103);
  EXPECT_EQ(frmExporter::pacingPeriod(29), 100);
  EXPECT_EQ(frmExporter::pacingPeriod(1), 3);
  EXPECT_EQ(frmExporter::pacingPeriod(0), 1) << "a decode under 10 ticks still paces";

  EXPECT_EQ(frmExporter::passProgress(13333333, 400000000, 0), 109);
  EXPECT_EQ(frmExporter::passProgress(20000000, 400000000, 0), 165);
  EXPECT_EQ(frmExporter::passProgress(40000000, 400000000, 0), 330);
  EXPECT_EQ(frmExporter::passProgress(4000000000, 400000000, 0), 330);
  EXPECT_EQ(frmExporter::passProgress(100, 0, 0), 0);
  EXPECT_EQ(frmExporter::passProgress(30000000, 400000000, 40000000), 875);
  EXPECT_EQ(frmExporter::passProgress(80000000, 400000000, 40000000), 990);
  EXPECT_EQ(frmExporter::passProgress(0, 400000000, 40000000), 620);

  EXPECT_EQ(soundstretchProgram::arguments("/a b/in.wav", "/t/out.wav", -25, 1.5),
            QStringList({"/a b/in.wav", "/t/out.wav", "-tempo=-25", "-pitch=1.5"}));
  EXPECT_EQ(soundstretchProgram::arguments("i", "o", 0, -12),
            QStringList({"i", "o", "-tempo=0", "-pitch=-12"}));
  EXPECT_EQ(frmExporter::numberText(-3.5), "-3.5");
  EXPECT_EQ(frmExporter::numberText(2.5), "2.5");
  EXPECT_EQ(frmExporter::numberText(-0.0), "0");

  // Nothing beside the test program: the installed one, by an absolute path.
  general::boolExternalLib = false;
  const QString installed = soundstretchProgram::path();
  EXPECT_TRUE(QDir::isAbsolutePath(installed)) << installed.toStdString();
  EXPECT_TRUE(soundstretchProgram::installedFolders().contains(QFileInfo(installed).path()));
  general::boolExternalLib = true;
  general::strLibLocation = "/opt/elsewhere/soundstretch";
  EXPECT_EQ(soundstretchProgram::path(), "/opt/elsewhere/soundstretch");
  general::boolExternalLib = false;
  general::strLibLocation.clear();
}

}  // namespace
