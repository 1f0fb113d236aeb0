// The player module end to end: loading tracks of a playlist package through
// the player component (null or offline output), the waveform pictures and
// their cache, the adjustments and the playback clock. The clock is driven by
// calling its tick; nothing here waits for time to pass.
#include "AudioMeasure.h"
#include "ComingAndGoingDevice.h"
#include "FakeLists.h"
#include "FakePlayerView.h"
#include "app/dataFolders.h"
#include "app/general.h"
#include "app/pictures.h"
#include "audio/core/Waveform.h"
#include "audio/core/WaveformPictures.h"
#include "audio/core/frmPlayer.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/media/AUPlayerMBS.h"
#include "sidebar/SettingsPane.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include "Fixtures.h"

#include <sys/stat.h>

#include <cmath>

// Readable failure output for texts.
void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

// A tone of `seconds` seconds made by the ffmpeg program.
void makeTone(const QString& path, double seconds, int frequency = 440) {
  ASSERT_EQ(fixtures::makeTone(path, seconds, frequency), QString());
}

QString md5(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  QString hex;
  const QByteArray d = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5);
  for (int i = 0; i < d.size(); ++i) {
    const int b = static_cast<unsigned char>(d[i]);
    hex += i == 0 ? QString::number(b, 16) : QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
  }
  return hex.toUpper();
}

class PlayerModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("CANTAVO_AUDIO", "offline");
    ASSERT_TRUE(dir.isValid());
    package = dir.filePath("list.cvpp");
    QDir().mkpath(package + "/Media");
    general::resetState();
    general::currentPlaylistFile = fw::FolderItem(package + "/index.xml");
    general::currentPlaylistDic = std::make_shared<fw::Dictionary>();
    general::intCurrentPlay = -1;  // as the main window's opening leaves it
    lists.tracks.DeleteAllRows();
    messages.clear();
    fw::DialogGateway::setResponder([this](const fw::DialogRequest& r) {
      messages << r.text;
      return fw::DialogAnswer{};
    });
    SettingsPane& pane = view.SettingsSidebar();
    pane.setBypassAll(false);
    pane.setEnabledEQ(true);
    pane.setEnabledPitch(true);
    pane.setEnabledTempo(true);
    pane.setFilterEnabled(false);
  }

  void TearDown() override {
    playerModule::unloadTrack();
    fw::DialogGateway::setResponder({});
  }

  // Adds track `id` of the package; `file` is its Media name (made when `seconds` > 0).
  void addTrack(const QString& id, const QString& file, double seconds,
                const QString& bookmark = QString()) {
    if (seconds > 0) makeTone(package + "/Media/" + file, seconds);
    fw::Dictionary& dic = *general::currentPlaylistDic;
    dic.setValue(id, "Title " + id);
    dic.setValue(id + ".bookmark", bookmark);
    dic.setValue(id + ".path", file);
    dic.setValue(id + ".artist", "");
    dic.setValue(id + ".album", "");
    fw::ListBox& list = lists.tracks;
    list.AddRow("Title " + id);
    list.setCellTag(list.RowCount() - 1, 0, id);
  }

  QString cachePath(const QString& name) { return general::cacheFolder().Child(name).NativePath(); }

  // What the main window would show.
  FakePlayerView view;
  FakeLists lists;
  QTemporaryDir dir;
  QString package;
  QStringList messages;
};

}  // namespace

TEST_F(PlayerModuleTest, LoadMakesPicturesAndCacheAndSecondLoadReadsIt) {
  qputenv("CANTAVO_AUDIO", "null");
  addTrack("1", "a.wav", 2.0);
  general::currentPlaylistDic->setValue("1.artist", "Art");
  general::currentPlaylistDic->setValue("1.album", "Alb");
  ASSERT_TRUE(playerModule::loadTrack("1"));
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_TRUE(playerModule::playerReady);
  EXPECT_NEAR(general::intCurrentTime, 2.0, 0.01);
  EXPECT_EQ(view.labTrack.Text(), "Title 1 - Art - Alb");
  EXPECT_EQ(general::strCurrentPlaylistID, "1");
  ASSERT_TRUE(general::picCurrentWave && general::picCurrentDetails);
  EXPECT_EQ(general::picCurrentWave->image().size(), QSize(3000, 31));
  EXPECT_EQ(general::picCurrentDetails->image().size(), QSize(10000, 1400));
  EXPECT_FALSE(view.labGenerate.Visible());

  const QString stub = md5(package + "/Media/a.wav");
  EXPECT_EQ(Waveform::filestub, stub);
  ASSERT_TRUE(QFile::exists(cachePath(stub + ".peaks")));
  ASSERT_TRUE(QFile::exists(cachePath(stub + ".details")));

  // The same contents under another name share the entry: replace the cached
  // overview with a marked picture of the right size and see it come back.
  QImage marked(3000, 31, QImage::Format_RGB32);
  marked.fill(Qt::red);
  ASSERT_TRUE(Waveform::writeCachePicture(marked, cachePath(stub + ".peaks")));
  QFile::copy(package + "/Media/a.wav", package + "/Media/b.wav");
  addTrack("2", "b.wav", 0);
  ASSERT_TRUE(playerModule::loadTrack("2"));
  EXPECT_EQ(general::picCurrentWave->image().pixel(5, 5), qRgb(255, 0, 0));

  // The dark appearance makes its own pair beside the light one.
  general::boolIsDarkMode = true;
  ASSERT_TRUE(playerModule::loadTrack("2"));
  EXPECT_TRUE(QFile::exists(cachePath(stub + "-dm.peaks")));
  EXPECT_TRUE(QFile::exists(cachePath(stub + "-dm.details")));
  EXPECT_EQ(general::picCurrentWave->image().pixel(1000, 0) & 0xFFFFFF, 0x292A2Cu);
  EXPECT_TRUE(QFile::exists(cachePath(stub + ".peaks")));
}

// The two pictures are rendered and stored side by side: both files are complete when the
// load returns, and the next load reads them back as they were shown.
TEST_F(PlayerModuleTest, CachedPairReadsBackAsRendered) {
  addTrack("1", "a.wav", 3.0);
  ASSERT_TRUE(playerModule::loadTrack("1"));
  const QImage overview = general::picCurrentWave->image();
  const QImage detail = general::picCurrentDetails->image();
  const QString stub = Waveform::filestub;
  const QFileInfo overviewFile(cachePath(stub + ".peaks"));
  const QFileInfo detailFile(cachePath(stub + ".details"));
  ASSERT_TRUE(overviewFile.exists() && detailFile.exists());
  // No temporary file is left beside them.
  const QStringList left =
      QDir(general::cacheFolder().NativePath()).entryList(QDir::Files | QDir::Hidden);
  EXPECT_TRUE(left.filter(QRegularExpression("^\\.")).isEmpty()) << left.join(' ').toStdString();

  playerModule::unloadTrack();
  ASSERT_TRUE(playerModule::loadTrack("1"));
  // Read, not written again.
  EXPECT_EQ(QFileInfo(overviewFile.filePath()).lastModified(), overviewFile.lastModified());
  EXPECT_EQ(QFileInfo(detailFile.filePath()).lastModified(), detailFile.lastModified());
  EXPECT_EQ(general::picCurrentWave->image(), overview);
  EXPECT_EQ(general::picCurrentDetails->image().convertToFormat(QImage::Format_ARGB32),
            detail.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(PlayerModuleTest, DamagedCacheIsRenderedAfresh) {
  addTrack("1", "a.wav", 1.0);
  ASSERT_TRUE(playerModule::loadTrack("1"));
  const QString stub = Waveform::filestub;
  // A detail file of the wrong size, and then one that is no picture at all.
  for (const QByteArray& junk : {QByteArray(), QByteArray("not a picture")}) {
    if (junk.isEmpty()) {
      ASSERT_TRUE(
          Waveform::writeCachePicture(Waveform::drawEmptyImage(), cachePath(stub + ".details")));
    } else {
      fixtures::writeFile(cachePath(stub + ".details"), junk);
    }
    ASSERT_TRUE(playerModule::loadTrack("1"));
    EXPECT_EQ(general::picCurrentDetails->image().size(), QSize(10000, 1400));
    EXPECT_FALSE(
        Waveform::readCachePicture(cachePath(stub + ".details"), QSize(10000, 1400)).isNull());
  }
}

TEST_F(PlayerModuleTest, FailedLoadsShowOneMessageAndUnload) {
  addTrack("ok", "ok.wav", 1.0);
  fixtures::writeFile(package + "/Media/text.mp3", "this is not audio");
  ASSERT_EQ(mkfifo(QFile::encodeName(package + "/Media/pipe.wav").constData(), 0600), 0);
  QDir().mkpath(dir.filePath("outside"));
  makeTone(dir.filePath("outside/x.wav"), 0.5);
  QFile::link(dir.filePath("outside/x.wav"), package + "/Media/link.wav");

  struct Case {
    QString path, bookmark, message;
  } cases[] = {
      {"gone.wav", "",
       "The track could not be loaded. The file was not found. Expected to find the file "
       "here:\n\n" +
           package + "/Media/gone.wav"},
      {"../outside/x.wav", "",
       "There was an error loading the track. The file was not found or cannot be read. Expected "
       "to find the file here:\n\n"},
      {"link.wav", "",
       "The track could not be loaded. The file was not found. Expected to find the file "
       "here:\n\n" +
           package + "/Media/link.wav"},
      {"pipe.wav", "",
       "The track could not be loaded. The file was not found. Expected to find the file "
       "here:\n\n" +
           package + "/Media/pipe.wav"},
      {"text.mp3", "", "Cantavo is unable to play the file \"" + package + "/Media/text.mp3\""},
      // A bookmark may only lead to a regular file: a device would never end.
      {"", "file:///dev/zero",
       "The track could not be loaded. The file was not found. Expected to find the file "
       "here:\n\n/dev/zero"},
      // A bookmark naming no local file: the message shows its path text.
      {"", "smb:file://localhost/no%20such/dir%2Fx.wav_bookmark:09QUJD",
       "There was an error loading the track. The file was not found or cannot be read. Expected "
       "to find the file here:\n\nsmb:/no such/dir%2Fx.wav"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE((c.path + c.bookmark).toStdString());
    ASSERT_TRUE(playerModule::loadTrack("ok"));
    playerModule::playTrack();
    ASSERT_TRUE(general::boolPlaying);
    const QString id = QString::number(++n);
    addTrack(id, c.path, 0, c.bookmark);
    messages.clear();
    EXPECT_FALSE(playerModule::loadTrack(id));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].toStdString(), c.message.toStdString());
    EXPECT_FALSE(playerModule::playerReady);
    EXPECT_EQ(playerModule::player, nullptr);
    EXPECT_EQ(view.labTrack.Text(), "No track");
    EXPECT_EQ(view.labTrackShadow.Text(), "No track");
    // The clock stops with the unload, so no tick can meet a missing player.
    EXPECT_FALSE(general::boolPlaying);
    EXPECT_EQ(frmPlayer::instance().tmrPlay.RunMode(), fw::Timer::RunModes::Off);
    EXPECT_FALSE(view.MarkersMenu.Visible());
  }

  // A bookmark to a regular file outside the package loads it.
  addTrack("bm", "", 0, QUrl::fromLocalFile(dir.filePath("outside/x.wav")).toString());
  messages.clear();
  EXPECT_TRUE(playerModule::loadTrack("bm"));
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_NEAR(general::intCurrentTime, 0.5, 0.01);
}

// The sidebar's controls, with the main window's listeners (each event stores
// the value for the player and applies the settings), make the player sound as
// the player component does when given the same values directly.
TEST_F(PlayerModuleTest, SidebarControlsReachThePlayerAsTheComponentPlaysTheSameValues) {
  addTrack("1", "tone.wav", 0.0);
  makeTone(package + "/Media/tone.wav", 2.0, 1000);
  ASSERT_TRUE(playerModule::loadTrack("1"));
  SettingsPane& pane = view.SettingsSidebar();
  const auto apply = [] { playerModule::setSettings(); };
  pane.tempoChanged = [&] {
    playerModule::intTempo = pane.tempoValue();
    apply();
  };
  pane.pitchChanged = [&] {
    playerModule::intSemi = pane.semiValue();
    apply();
  };
  pane.eqChanged = apply;
  pane.tempoSlider().setValue(75);  // as a drag leaves it
  pane.selectSemi().TextField1().setText("2");
  pane.selectSemi().TextField1().KeyDown(QString(QChar(13)));
  pane.eqSlider(5).setValue(2400);  // the 1 kHz band at +12 dB
  ASSERT_EQ(pane.tempoValue(), 75);
  ASSERT_EQ(pane.semiValue(), 2);

  // The same values handed to the component itself.
  media::AUPlayerMBS reference;
  ASSERT_TRUE(reference.LoadFile(package + "/Media/tone.wav"));
  reference.setTimeRate(0.75);
  reference.setPitchRate(200);
  reference.setInputVolume(0, 0.5);  // the track's stored volume, 50 %
  media::EqualiserGains gains{};
  gains[16] = 6.0;
  gains[17] = 12.0;
  gains[18] = 6.0;
  reference.updateEQ(gains);

  struct Heard {
    std::vector<float> samples;
    double seconds = 0;
  };
  const auto play = [](media::AUPlayerMBS& p) {
    constexpr int kSlice = 512;
    std::vector<float> slice(kSlice * 2);
    Heard h;
    p.Play();
    int frames = 0;
    while (p.CurrentTime() < p.TrackLength() && frames < 10 * measure::kRate) {
      p.renderOffline(slice.data(), kSlice);
      frames += kSlice;
      h.samples.insert(h.samples.end(), slice.begin(), slice.end());
    }
    h.seconds = static_cast<double>(frames) / measure::kRate;
    return h;
  };
  media::AUPlayerMBS& player = *playerModule::player;
  EXPECT_EQ(player.EQ(), gains);
  const Heard ours = play(player);
  const Heard theirs = play(reference);
  const double semitone2 = 1000.0 * std::pow(2.0, 2.0 / 12.0);
  EXPECT_NEAR(ours.seconds, 2.0 / 0.75, 0.1);
  EXPECT_NEAR(ours.seconds, theirs.seconds, 0.02);
  EXPECT_NEAR(measure::frequency(ours.samples, 0, 0.5, 2.0), semitone2, semitone2 * 0.01);
  EXPECT_NEAR(measure::frequency(ours.samples, 0, 0.5, 2.0),
              measure::frequency(theirs.samples, 0, 0.5, 2.0), 2.0);
  const double level = measure::rms(ours.samples, 0, 0.5, 2.0);
  EXPECT_NEAR(20 * std::log10(level / measure::rms(theirs.samples, 0, 0.5, 2.0)), 0.0, 0.5);
  // The band raised the tone: a 1 kHz tone of the fixture's level, boosted.
  pane.eqSlider(5).setValue(1200);
  player.setCurrentTime(0);
  const Heard flat = play(player);
  EXPECT_GT(20 * std::log10(level / measure::rms(flat.samples, 0, 0.5, 2.0)), 6.0);
}

TEST_F(PlayerModuleTest, AdjustmentsReachThePlayer) {
  // The track's stored settings reach the player with the load.
  addTrack("1", "a.wav", 0.5);
  fw::Dictionary& dic = *general::currentPlaylistDic;
  dic.setValue("1.volume", "70%");
  dic.setValue("1.balance", "25%");
  dic.setValue("1.semi", "-3");
  dic.setValue("1.cent", "50");
  dic.setValue("1.tempo", "150%");
  dic.setValue("1.bass", "1800,1200,1200,1200,1200");
  dic.setValue("1.treble", "1200,1200,1200,1200,1200");
  ASSERT_TRUE(playerModule::loadTrack("1"));
  {
    const media::AUPlayerMBS& p = *playerModule::player;
    EXPECT_DOUBLE_EQ(p.InputVolume(0), 0.7);
    EXPECT_DOUBLE_EQ(p.Pan(), -0.5);
    EXPECT_DOUBLE_EQ(p.PitchRate(), -250.0);
    EXPECT_DOUBLE_EQ(p.TimeRate(), 1.5);
    EXPECT_DOUBLE_EQ(p.EQ()[2], 6.0);
    EXPECT_EQ(playerModule::strEQ, "1800,1200,1200,1200,1200,1200,1200,1200,1200,1200");
  }
  SettingsPane& pane = view.SettingsSidebar();
  pane.setEQ({2400, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 0});

  struct Case {
    bool bypass, eq, pitch, tempo, filter;
    qint64 volume, pan, semi, cent, tempoValue;
    double wantVolume, wantPan, wantPitch, wantRate, wantBand2, wantBand0;
  } cases[] = {
      // bypass  eq     pitch  tempo  filter  vol pan semi cent tempo | volume pan  pitch  rate
      // band2 band0
      {true, true, true, true, true, 70, 80, 5, 20, 150, 0.7, 0.0, 0, 1.0, 0.0, 0.0},
      {false, true, true, true, false, 100, 0, 24, 99, 25, 1.0, -1.0, 2400, 0.25, 12.0, 6.0},
      {false, true, true, true, false, 0, 25, -24, -99, 200, 0.0, -0.5, -2400, 2.0, 12.0, 6.0},
      {false, true, true, true, false, 50, 100, 3, -50, 100, 0.5, 1.0, 250, 1.0, 12.0, 6.0},
      {false, false, false, false, false, 50, 80, 5, 20, 150, 0.5, 0.0, 0, 1.0, 0.0, 0.0},
      {false, true, true, true, true, 50, 50, 0, 0, 100, 0.5, 0.0, 0, 1.0, 12.0, -255.0},
      {false, false, true, true, true, 50, 50, 0, 0, 100, 0.5, 0.0, 0, 1.0, 0.0, -255.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.bypass << c.eq << c.pitch << c.tempo << c.filter << " " << c.semi);
    pane.setBypassAll(c.bypass);
    pane.setEnabledEQ(c.eq);
    pane.setEnabledPitch(c.pitch);
    pane.setEnabledTempo(c.tempo);
    pane.setFilterEnabled(c.filter);
    playerModule::intVolume = c.volume;
    playerModule::intPan = c.pan;
    playerModule::intSemi = c.semi;
    playerModule::intCent = c.cent;
    playerModule::intTempo = c.tempoValue;
    playerModule::setSettings();
    const media::AUPlayerMBS& p = *playerModule::player;
    EXPECT_DOUBLE_EQ(p.OutputVolume(), 1.0);
    EXPECT_DOUBLE_EQ(p.InputVolume(0), c.wantVolume);
    EXPECT_DOUBLE_EQ(p.Pan(), c.wantPan);
    EXPECT_DOUBLE_EQ(p.PitchRate(), c.wantPitch);
    EXPECT_EQ(playerModule::intPitch, static_cast<qint64>(c.wantPitch));
    EXPECT_DOUBLE_EQ(p.TimeRate(), c.wantRate);
    EXPECT_DOUBLE_EQ(playerModule::intSpeed, c.wantRate);
    EXPECT_DOUBLE_EQ(p.EQ()[2], c.wantBand2);
    EXPECT_DOUBLE_EQ(p.EQ()[0], c.wantBand0);
    EXPECT_EQ(playerModule::intSemi, c.semi);  // the setters never change the stored values
  }

  // With no track loaded nothing reaches a player.
  playerModule::unloadTrack();
  EXPECT_NO_THROW(playerModule::setSettings());
}

TEST_F(PlayerModuleTest, StoredSettingsFillTheSidebarMarkersAndPlayer) {
  addTrack("1", "a.wav", 0.5);
  const std::array<int, 10> flat{1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200};
  struct Case {
    QVariant volume;
    QString tempo, semi, cent, bass, treble;
    QVariant labels, locs;  // invalid: the entry is absent
    qint64 wantVolume, wantTempo, wantSemi, wantCent;
    std::array<int, 10> wantEQ;
    QStringList wantLabels, wantLocs;
  } cases[] = {
      {"80%",
       "100%",
       "+2",
       "-15",
       "1200,1300,1400,1500,1600",
       "1200,1200,1200,1200,1000",
       "A~B~C",
       "0~12.5~30",
       80,
       100,
       2,
       -15,
       {1200, 1300, 1400, 1500, 1600, 1200, 1200, 1200, 1200, 1000},
       {"B", "C"},
       {"12.5", "30"}},
      // A number written back by an edit, a fractional tempo, a band group of
      // four values (a flat equaliser, the stored text kept), no markers.
      {75,
       "87.9%",
       "0",
       "0",
       "1200,1300,1400,1500",
       "1200,1200,1200,1200,1000",
       {},
       {},
       75,
       87,
       0,
       0,
       flat,
       {},
       {}},
      // Empty marker entries give no markers.
      {"50%",
       "100%",
       "-3",
       "50",
       "1200,1200,1200,1200,1200",
       "1200,1200,1200,1200,1200",
       "",
       "",
       50,
       100,
       -3,
       50,
       flat,
       {},
       {}},
  };
  fw::Dictionary& dic = *general::currentPlaylistDic;
  SettingsPane& pane = view.SettingsSidebar();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bass.toStdString());
    dic.setValue("1.volume", c.volume);
    dic.setValue("1.balance", "50%");
    dic.setValue("1.tempo", c.tempo);
    dic.setValue("1.semi", c.semi);
    dic.setValue("1.cent", c.cent);
    dic.setValue("1.bass", c.bass);
    dic.setValue("1.treble", c.treble);
    if (c.labels.isValid())
      dic.setValue("1.markerlabels", c.labels);
    else if (dic.HasKey("1.markerlabels"))
      dic.Remove("1.markerlabels");
    if (c.locs.isValid())
      dic.setValue("1.markerlocs", c.locs);
    else if (dic.HasKey("1.markerlocs"))
      dic.Remove("1.markerlocs");
    // Switches are not kept per track: whatever they were, a load turns them on.
    pane.setBypassAll(true);
    pane.setEnabledEQ(false);
    pane.setEnabledPitch(false);
    pane.setEnabledTempo(false);
    general::boolPopulating = true;

    ASSERT_TRUE(playerModule::loadTrack("1"));
    EXPECT_FALSE(general::boolPopulating);
    EXPECT_TRUE(view.settingsVisible);
    EXPECT_FALSE(pane.BypassAll());
    EXPECT_TRUE(pane.enabledEQ() && pane.EnabledPitch() && pane.EnabledTempo());
    EXPECT_EQ(playerModule::intVolume, c.wantVolume);
    EXPECT_EQ(playerModule::intTempo, c.wantTempo);
    EXPECT_EQ(playerModule::intSemi, c.wantSemi);
    EXPECT_EQ(playerModule::intCent, c.wantCent);
    EXPECT_EQ(pane.getEQ10(), c.wantEQ);
    // The sidebar shows the stored values.
    EXPECT_EQ(pane.VolumeValue(), c.wantVolume);
    EXPECT_EQ(pane.tempoValue(), c.wantTempo);
    EXPECT_EQ(pane.semiValue(), c.wantSemi);
    EXPECT_EQ(pane.centValue(), c.wantCent);
    EXPECT_EQ(playerModule::strEQ, c.bass + "," + c.treble);
    EXPECT_EQ(general::arrayMarkerLabels, c.wantLabels);
    EXPECT_EQ(general::arrayMarkerLocs, c.wantLocs);
    const media::AUPlayerMBS& p = *playerModule::player;
    EXPECT_DOUBLE_EQ(p.InputVolume(0), static_cast<double>(c.wantVolume) / 100.0);
    EXPECT_DOUBLE_EQ(p.TimeRate(), static_cast<double>(c.wantTempo) / 100.0);
    EXPECT_DOUBLE_EQ(p.PitchRate(), static_cast<double>(c.wantSemi * 100 + c.wantCent));
  }

  // Loop panels show the stored edges; an unset edge shows dashes.
  dic.setValue("1.loop2in", "-1");
  dic.setValue("1.loop2out", 12.5);
  dic.setValue("1.loop3in", "61.25");
  dic.setValue("1.loop3out", "-1");
  // Title without an artist: title and album.
  dic.setValue("1.album", "Alb");
  ASSERT_TRUE(playerModule::loadTrack("1"));
  EXPECT_EQ(pane.labIn(1).Text(), "--:--:--.---");
  EXPECT_EQ(pane.labOut(1).Text(), "00:00:12.500");
  EXPECT_EQ(pane.labIn(2).Text(), "00:01:01.250");
  EXPECT_EQ(pane.labOut(2).Text(), "--:--:--.---");
  EXPECT_EQ(view.labTrack.Text(), "Title 1 - Alb");
}

// A document from elsewhere may hold numbers no integer can take: each is held
// to its control's range (a number that is none gives the neutral value), and
// the track plays (the sanitizer build stops at an overflowing conversion).
TEST_F(PlayerModuleTest, StoredNumbersOutOfRangeAreHeldToTheirRangesAndTheTrackPlays) {
  addTrack("1", "a.wav", 0.5);
  struct Case {
    const char *volume, *balance, *tempo, *semi, *cent, *bass;
    qint64 wantVolume, wantPan, wantTempo, wantSemi, wantCent;
    int wantBass;
  } cases[] = {
      {"1e308%", "1e308%", "1e308%", "1e308", "1e308", "1e308,0,0,0,0", 100, 100, 200, 24, 99,
       2400},
      {"-1e19%", "-1e19%", "-1e19%", "-1e19", "-1e19", "-1e19,0,0,0,0", 0, 0, 25, -24, -99, 0},
      // Beyond a double ("1e999") or no number at all reads as 0.
      {"9223372036854775808%", "-9223372036854775809%", "1e999%", "-1e999", "nan", "inf,0,0,0,0",
       100, 0, 25, 0, 0, 0},
      {"101%", "-1%", "24%", "25", "-100", "2401,0,0,0,0", 100, 0, 25, 24, -99, 2400},
  };
  fw::Dictionary& dic = *general::currentPlaylistDic;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    dic.setValue("1.volume", c.volume);
    dic.setValue("1.balance", c.balance);
    dic.setValue("1.tempo", c.tempo);
    dic.setValue("1.semi", c.semi);
    dic.setValue("1.cent", c.cent);
    dic.setValue("1.bass", c.bass);
    dic.setValue("1.treble", "1200,1200,1200,1200,1200");
    ASSERT_TRUE(playerModule::loadTrack("1"));
    EXPECT_EQ(playerModule::intVolume, c.wantVolume);
    EXPECT_EQ(playerModule::intPan, c.wantPan);
    EXPECT_EQ(playerModule::intTempo, c.wantTempo);
    EXPECT_EQ(playerModule::intSemi, c.wantSemi);
    EXPECT_EQ(playerModule::intCent, c.wantCent);
    EXPECT_EQ(view.SettingsSidebar().getEQ10()[0], c.wantBass);
    EXPECT_EQ(playerModule::strEQ.section(',', 0, 0), QString(c.bass).section(',', 0, 0))
        << "the stored text is kept";
    playerModule::playTrack();
    EXPECT_TRUE(general::boolPlaying);
    frmPlayer::instance().tmrPlay.Fire();
    playerModule::unloadTrack();
  }
}

TEST_F(PlayerModuleTest, ClockFollowsTheTrackAndTheRepeatModes) {
  addTrack("1", "a.wav", 3.0);
  addTrack("2", "b.wav", 3.0);
  ASSERT_TRUE(playerModule::loadTrack("1"));
  general::intCurrentPlay = 0;
  general::strCurrentPlayID = "1";
  playerModule::playTrack();
  frmPlayer& clock = frmPlayer::instance();
  ASSERT_TRUE(general::boolPlaying);
  ASSERT_EQ(clock.tmrPlay.RunMode(), fw::Timer::RunModes::Multiple);
  ASSERT_EQ(clock.tmrPlay.Period(), 100);

  // Playheads follow the player.
  playerModule::player->setCurrentTime(1.25);
  clock.tmrPlay.Fire();
  EXPECT_DOUBLE_EQ(general::intCurrentPlayPosition, 1.25);
  EXPECT_DOUBLE_EQ(view.overviewPlayhead, 1.25);
  EXPECT_DOUBLE_EQ(view.detailPlayhead, 1.25);

  // The end lies 0.02 s before the length (strictly), or at it exactly.
  general::intCurrentTime = 2.0;
  general::intRepeat = 2;
  for (double t : {1.98, 1.99, 2.0}) {
    playerModule::player->setCurrentTime(t);
    clock.tmrPlay.Fire();
    EXPECT_DOUBLE_EQ(playerModule::player->CurrentTime(), t == 1.98 ? 1.98 : 0.0) << t;
    EXPECT_TRUE(general::boolPlaying);
    EXPECT_TRUE(playerModule::player->IsPlaying());
    EXPECT_EQ(general::strCurrentPlaylistID, "1");
  }

  // Repeat off: the next track loads and plays on.
  general::intRepeat = 0;
  playerModule::player->setCurrentTime(2.0);
  clock.tmrPlay.Fire();
  EXPECT_EQ(general::strCurrentPlaylistID, "2");
  EXPECT_EQ(general::intCurrentPlay, 1);
  EXPECT_TRUE(general::boolPlaying);
  EXPECT_TRUE(playerModule::player->IsPlaying());

  // Repeat all wraps to the first track; repeat off after the last track stops.
  general::intRepeat = 1;
  playerModule::player->setCurrentTime(general::intCurrentTime);
  clock.tmrPlay.Fire();
  EXPECT_EQ(general::strCurrentPlaylistID, "1");
  EXPECT_EQ(general::intCurrentPlay, 0);
  general::intRepeat = 0;
  general::strCurrentPlayID = "2";  // the last row is the current one
  playerModule::player->setCurrentTime(general::intCurrentTime);
  clock.tmrPlay.Fire();
  EXPECT_FALSE(playerModule::playerReady);
  EXPECT_EQ(playerModule::player, nullptr);
  EXPECT_FALSE(general::boolPlaying);
  EXPECT_EQ(clock.tmrPlay.RunMode(), fw::Timer::RunModes::Off);
}

// A loop that ends at the track's end is heard at the end once every round: it plays on
// through it until it is stopped. A loop that makes no stretch leaves the track playing
// straight on, and the track ends as it would without one.
TEST_F(PlayerModuleTest, ALoopAtTheTracksEndNeverEndsTheTrack) {
  addTrack("1", "a.wav", 3.0);
  addTrack("2", "b.wav", 3.0);
  general::intRepeat = 0;
  frmPlayer& clock = frmPlayer::instance();
  const struct {
    double in, out, at;
    bool ends;
  } cases[] = {
      {2.0, 3.0, 2.99, false}, {2.0, 3.0, 3.0, false}, {2.0, 5.0, 3.0, false},
      {2.0, 2.0, 3.0, true},   {3.5, 4.0, 3.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in << "-" << c.out << " at " << c.at);
    ASSERT_TRUE(playerModule::loadTrack("1"));
    general::intCurrentPlay = 0;
    general::strCurrentPlayID = "1";
    playerModule::playLoop(c.in, c.out, 0);
    playerModule::player->setCurrentTime(c.at);
    clock.tmrPlay.Fire();
    EXPECT_EQ(general::strCurrentPlaylistID, QString(c.ends ? "2" : "1"));
    EXPECT_EQ(playerModule::boolIsLooping, !c.ends);
    EXPECT_TRUE(general::boolPlaying);
  }
}

TEST_F(PlayerModuleTest, ASoundServerThatGoesPausesAndTheNextPlayOpensTheDeviceAgain) {
  addTrack("1", "a.wav", 30.0);
  ASSERT_TRUE(playerModule::loadTrack("1"));
  // The track again, through a device that can go away; the test renders for it.
  auto device = std::make_shared<ComingAndGoingDevice>();
  media::AUPlayerMBS& player = *playerModule::player;
  player.setOutputDevice(device);
  ASSERT_TRUE(player.LoadFile(player.File()));
  std::vector<float> out(2 * 1024);
  // The largest sample over `slices` slices: the tone (0.125) at the track's volume, 0.044.
  const auto renderFor = [&](int slices) {
    double most = 0;
    for (int i = 0; i < slices; ++i) {
      device->engine->render(out.data(), 1024);
      for (float v : out) most = std::max(most, static_cast<double>(std::abs(v)));
    }
    return most;
  };
  playerModule::playTrack();
  frmPlayer& clock = frmPlayer::instance();
  EXPECT_GT(renderFor(20), 0.02);
  clock.tmrPlay.Fire();
  ASSERT_TRUE(general::boolPlaying);
  EXPECT_TRUE(messages.isEmpty());

  // The server goes: the next tick pauses where the sound stopped, shows the play button
  // and says why.
  device->gone = true;
  device->rate = 0;
  const double stoppedAt = player.CurrentTime();
  clock.tmrPlay.Fire();
  EXPECT_FALSE(general::boolPlaying);
  EXPECT_EQ(clock.tmrPlay.RunMode(), fw::Timer::RunModes::Off);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(view.playPicture, pictures::playNew());
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0],
            "The sound device stopped, so nothing can be heard. Playback has paused; press Play "
            "to go on.");
  clock.tmrPlay.Fire();
  EXPECT_EQ(messages.size(), 1);

  // Play while it is still away: devices are looked for, none is there, and the track
  // plays on silently as it does with no device; told once.
  playerModule::playTrack();
  EXPECT_EQ(device->rescans, 1);
  EXPECT_TRUE(player.OutputUnavailable());
  EXPECT_TRUE(general::boolPlaying);
  ASSERT_EQ(messages.size(), 2) << messages.join("|").toStdString();
  EXPECT_EQ(messages[1],
            "No sound device could be opened, so nothing can be heard. Playback goes on silently.");
  playerModule::stopTrack();
  playerModule::playTrack();
  EXPECT_EQ(device->rescans, 2);
  EXPECT_EQ(messages.size(), 2);

  // It is back: the next Play plays through it again, from where the sound stopped.
  playerModule::stopTrack();
  device->rate = 44100;
  playerModule::playTrack();
  EXPECT_EQ(device->rescans, 2) << "the device opens as it was known, with no look afresh";
  EXPECT_FALSE(player.HasNullOutput());
  EXPECT_GE(player.CurrentTime(), stoppedAt);
  EXPECT_GT(renderFor(20), 0.02);
  clock.tmrPlay.Fire();
  EXPECT_TRUE(general::boolPlaying);
  EXPECT_EQ(messages.size(), 2);

  // Gone again, the user is told again.
  device->gone = true;
  clock.tmrPlay.Fire();
  EXPECT_FALSE(general::boolPlaying);
  EXPECT_EQ(messages.size(), 3);
}

// A device whose opening goes on (a sound server that does not answer): Play shows the track
// playing at once, the clock's ticks take the device when it has opened, and a device that
// fails to open is told once, by the tick that finds it so.
TEST_F(PlayerModuleTest, APlayWhileTheDeviceOpensPlaysOnceItOpensAndTellsOnceWhenItCannot) {
  addTrack("1", "a.wav", 30.0);
  ASSERT_TRUE(playerModule::loadTrack("1"));
  auto device = std::make_shared<ComingAndGoingDevice>();
  device->opening = true;
  media::AUPlayerMBS& player = *playerModule::player;
  player.setOutputDevice(device);
  ASSERT_TRUE(player.LoadFile(player.File()));
  frmPlayer& clock = frmPlayer::instance();

  playerModule::playTrack();
  EXPECT_TRUE(general::boolPlaying);
  EXPECT_EQ(view.playPicture, pictures::pause());
  EXPECT_TRUE(player.OutputOpening());
  clock.tmrPlay.Fire();
  EXPECT_TRUE(general::boolPlaying);
  EXPECT_TRUE(messages.isEmpty());

  // It fails to open: the next tick tells, once; the track plays on silently.
  device->opening = false;
  device->rate = 0;
  clock.tmrPlay.Fire();
  clock.tmrPlay.Fire();
  EXPECT_TRUE(player.OutputUnavailable());
  EXPECT_TRUE(general::boolPlaying);
  ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
  EXPECT_EQ(messages[0],
            "No sound device could be opened, so nothing can be heard. Playback goes on silently.");

  // Play again: it is being opened again, and is not told of again meanwhile; it opens, and
  // the tick takes it.
  playerModule::stopTrack();
  device->opening = true;
  playerModule::playTrack();
  EXPECT_TRUE(player.OutputOpening());
  clock.tmrPlay.Fire();
  EXPECT_EQ(device->engine, nullptr);
  device->opening = false;
  device->rate = 44100;
  clock.tmrPlay.Fire();
  EXPECT_FALSE(player.OutputOpening());
  EXPECT_FALSE(player.HasNullOutput());
  ASSERT_NE(device->engine, nullptr);
  std::vector<float> out(2 * 1024);
  double most = 0;
  for (int i = 0; i < 20; ++i) {
    device->engine->render(out.data(), 1024);
    for (float v : out) most = std::max(most, static_cast<double>(std::abs(v)));
  }
  EXPECT_GT(most, 0.02);
  EXPECT_TRUE(general::boolPlaying);
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(PlayerModuleTest, WithoutAViewTheTrackPlaysAndNothingIsShown) {
  addTrack("1", "a.wav", 1.0);
  playerView::uninstall(&view);
  ASSERT_FALSE(playerView::installed());
  ASSERT_TRUE(playerModule::loadTrack("1"));
  playerModule::playTrack();
  EXPECT_TRUE(general::boolPlaying);
  playerModule::player->setCurrentTime(0.5);
  frmPlayer::instance().tmrPlay.Fire();
  EXPECT_DOUBLE_EQ(general::intCurrentPlayPosition, 0.5);
  playerModule::unloadTrack();
  EXPECT_FALSE(general::boolPlaying);
  // Nothing reached the stand-in, and no main window came into being.
  EXPECT_EQ(view.canWaveform.invalidateCount, 0);
  EXPECT_DOUBLE_EQ(view.overviewPlayhead, 0.0);
  EXPECT_EQ(frmNewMain::existing(), nullptr);
  playerView::install(&view);
}

TEST_F(PlayerModuleTest, TickErrorStopsTheSoundToo) {
  addTrack("1", "a.wav", 2.0);
  ASSERT_TRUE(playerModule::loadTrack("1"));
  general::intCurrentPlay = 0;
  general::strCurrentPlayID = "1";
  playerModule::playTrack();
  // The next row names a track the dictionary does not hold: moveNext's load
  // raises a missing-key error inside the tick.
  lists.tracks.AddRow("ghost");
  lists.tracks.setCellTag(1, 0, "ghost");
  playerModule::player->setCurrentTime(general::intCurrentTime);
  frmPlayer::instance().tmrPlay.Fire();
  EXPECT_FALSE(general::boolPlaying);
  EXPECT_EQ(frmPlayer::instance().tmrPlay.RunMode(), fw::Timer::RunModes::Off);
  ASSERT_NE(playerModule::player, nullptr);
  EXPECT_FALSE(playerModule::player->IsPlaying());
  EXPECT_TRUE(messages.isEmpty());

  // A load that broke off with an error leaves the old player sounding and
  // not ready; the next tick has nothing to follow and stops the sound too.
  playerModule::playerReady = true;
  playerModule::playTrack();
  ASSERT_TRUE(playerModule::player->IsPlaying());
  EXPECT_THROW(playerModule::loadTrack("ghost"), fw::KeyNotFoundException);
  ASSERT_TRUE(general::boolPlaying);
  frmPlayer::instance().tmrPlay.Fire();
  EXPECT_FALSE(general::boolPlaying);
  EXPECT_EQ(frmPlayer::instance().tmrPlay.RunMode(), fw::Timer::RunModes::Off);
  EXPECT_FALSE(playerModule::player->IsPlaying());
}

TEST_F(PlayerModuleTest, TransportWithAndWithoutATrack) {
  // Nothing loaded: nothing changes.
  playerModule::playTrack();
  playerModule::playLoop(1.0, 2.0, 3);
  playerModule::jumpForward(false);
  playerModule::setMoviePosition(1.0);
  EXPECT_FALSE(general::boolPlaying);
  EXPECT_FALSE(playerModule::boolIsLooping);

  addTrack("1", "a.wav", 20.0);
  ASSERT_TRUE(playerModule::loadTrack("1"));
  media::AUPlayerMBS& p = *playerModule::player;
  playerModule::playLoop(1.0, 2.0, 0);
  playerModule::playLoop(4.0, 6.0, 2);
  EXPECT_TRUE(p.Looping());
  EXPECT_EQ(playerModule::intCurrentLoop, 2);
  EXPECT_DOUBLE_EQ(p.LoopIn(), 4.0);
  EXPECT_DOUBLE_EQ(p.CurrentTime(), 4.0);
  EXPECT_EQ(view.loopPlaying(), 2);
  EXPECT_TRUE(general::boolPlaying);

  // An edit of another loop stays away from the player; one of the playing loop goes in.
  playerModule::intLoopIn = 4.5;
  playerModule::updateLoop(1);
  EXPECT_DOUBLE_EQ(p.LoopIn(), 4.0);
  playerModule::updateLoop(2);
  EXPECT_DOUBLE_EQ(p.LoopIn(), 4.5);

  playerModule::stopTrack();
  EXPECT_FALSE(p.Looping());
  EXPECT_FALSE(general::boolPlaying);
  EXPECT_EQ(view.loopPlaying(), -1);

  struct Jump {
    double from;
    bool forward, fine;
    double to;
  } jumps[] = {
      {3.0, false, false, 0.0},      {5.0, false, false, 0.0},  {12.5, false, false, 7.5},
      {2.0005, false, true, 1.9995}, {18.0, true, false, 19.0}, {14.0, true, false, 19.0},
  };
  for (const Jump& j : jumps) {
    general::intCurrentTime = 19.0 + (j.from == 14.0 ? 0.0 : 1.0);
    p.setCurrentTime(j.from);
    j.forward ? playerModule::jumpForward(j.fine) : playerModule::jumpBack(j.fine);
    EXPECT_NEAR(p.CurrentTime(), j.to, 1e-9) << j.from;
    EXPECT_FALSE(general::boolDrag);
  }
}

TEST_F(PlayerModuleTest, WaveformWithoutHashOrPlayer) {
  addTrack("1", "a.wav", 1.0);
  ASSERT_TRUE(playerModule::loadTrack("1"));
  const QDir cache(general::cacheFolder().NativePath());
  const QStringList before = cache.entryList(QDir::Files);

  // No hash (a file that cannot be read): rendered, but nothing goes into
  // the cache under the bare suffixes.
  Waveform::waveformHelper(fw::FolderItem());
  EXPECT_EQ(Waveform::filestub, "");
  ASSERT_TRUE(general::picCurrentDetails);
  EXPECT_EQ(general::picCurrentDetails->image().pixel(5000, 700) & 0xFFFFFF,
            0x8495A6u);  // not the placeholder
  EXPECT_EQ(cache.entryList(QDir::Files), before);
  EXPECT_FALSE(QFile::exists(cachePath(".peaks")));

  // No player and no cached pair: both placeholders, and no error escapes.
  makeTone(package + "/Media/new.wav", 0.7, 300);
  playerModule::unloadTrack();
  EXPECT_NO_THROW(Waveform::waveformHelper(fw::FolderItem(package + "/Media/new.wav")));
  ASSERT_TRUE(general::picCurrentWave && general::picCurrentDetails);
  EXPECT_EQ(general::picCurrentWave->image().size(), QSize(3000, 31));
  EXPECT_EQ(general::picCurrentDetails->image().pixel(10, 700) & 0xFFFFFF, 0xC3C3C3u);
  EXPECT_EQ(general::picCurrentDetails->image().pixel(10, 10) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_FALSE(view.labGenerate.Visible());
}

// A load runs the event loop while its file decodes: the window is live meanwhile, but
// the load shows nothing of the new track until it is decoded, and the clock holds its
// ticks, so the track before sounds on until the new one takes over.
TEST_F(PlayerModuleTest, WhileATrackDecodesTheWindowRunsAndTheTrackBeforeSoundsOn) {
  addTrack("a", "a.wav", 1.0);
  addTrack("b", "b.wav", 60.0);
  ASSERT_TRUE(playerModule::loadTrack("a"));
  playerModule::playTrack();
  ASSERT_TRUE(general::boolPlaying);
  frmPlayer& clock = frmPlayer::instance();

  struct During {
    bool ran = false, loading = false, refused = false, beforePlays = false, clockOn = false;
    QString title;
  } during;
  QTimer::singleShot(0, [&] {
    during.ran = true;
    during.loading = playerModule::loadInProgress();
    during.refused = fw::BusyCommand::active();
    during.title = view.labTrack.Text();
    clock.tmrPlay.Fire();  // a tick that comes meanwhile
    during.beforePlays = playerModule::player && playerModule::player->IsPlaying();
    during.clockOn = clock.tmrPlay.RunMode() == fw::Timer::RunModes::Multiple;
  });
  ASSERT_TRUE(playerModule::loadTrack("b"));
  ASSERT_TRUE(during.ran) << "the event loop did not run while the track decoded";
  EXPECT_TRUE(during.loading);
  EXPECT_TRUE(during.refused);
  EXPECT_EQ(during.title, "Title a");
  EXPECT_TRUE(during.beforePlays);
  EXPECT_TRUE(during.clockOn);
  // Once loaded, everything as a load without the loop leaves it.
  EXPECT_FALSE(playerModule::loadInProgress());
  EXPECT_FALSE(fw::BusyCommand::active());
  EXPECT_TRUE(playerModule::playerReady);
  EXPECT_EQ(view.labTrack.Text(), "Title b");
  EXPECT_NEAR(general::intCurrentTime, 60.0, 0.01);
  EXPECT_TRUE(messages.isEmpty());
}

// A quit while a track decodes stops the decode: the load ends at once without a message
// and leaves nothing loaded, whether the quit waits in the event loop or, the display gone,
// waits for the decode's threads without it.
TEST_F(PlayerModuleTest, AQuitWhileATrackDecodesEndsTheLoadWithoutAMessage) {
  addTrack("a", "a.wav", 1.0);
  addTrack("b", "b.wav", 60.0);
  for (const bool withoutLoop : {false, true}) {
    SCOPED_TRACE(withoutLoop ? "stop and wait" : "stop");
    ASSERT_TRUE(playerModule::loadTrack("a"));
    playerModule::playTrack();
    messages.clear();
    bool asked = false;
    QTimer::singleShot(0, [&] {
      asked = fw::BusyCommand::active();
      if (withoutLoop) {
        static_cast<void>(fw::BusyCommand::stopAllAndWait());
      } else {
        fw::BusyCommand::stopAll();
      }
    });
    EXPECT_FALSE(playerModule::loadTrack("b"));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_FALSE(fw::BusyCommand::active());
    EXPECT_FALSE(playerModule::playerReady);
    EXPECT_EQ(playerModule::player, nullptr);
    EXPECT_EQ(view.labTrack.Text(), "No track");
    EXPECT_FALSE(general::boolPlaying);
  }
}

// What the window does while a track decodes acts at once; what leaves the load pointless
// gives it up when the file has decoded (False, nothing loaded, no message): its track
// removed, the playlist replaced, an unload. Another track's removal leaves it alone.
TEST_F(PlayerModuleTest, ALoadWhoseTrackOrPlaylistWentMeanwhileIsGivenUp) {
  addTrack("a", "a.wav", 1.0);
  addTrack("b", "b.wav", 60.0);
  addTrack("c", "c.wav", 1.0);
  const std::shared_ptr<fw::Dictionary> playlist = general::currentPlaylistDic;
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"another track removed", [] { general::currentPlaylistDic->Remove(QStringLiteral("c")); }},
      {"its track removed",
       [] {
         general::currentPlaylistDic->Remove(QStringLiteral("b"));
         playerModule::stopLoadOfRemovedTrack();
       }},
      {"its track removed, found as it ends",
       [] { general::currentPlaylistDic->Remove(QStringLiteral("b")); }},
      {"the playlist replaced",
       [] { general::currentPlaylistDic = std::make_shared<fw::Dictionary>(); }},
      {"an unload", [] { playerModule::unloadTrack(); }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    const std::function<void()> meanwhile = change;
    general::currentPlaylistDic = std::make_shared<fw::Dictionary>(*playlist);
    ASSERT_TRUE(playerModule::loadTrack("a"));
    playerModule::playTrack();
    messages.clear();
    bool ran = false;
    QTimer::singleShot(0, [&] {
      ran = playerModule::loadingTrack() == "b";
      meanwhile();
    });
    const bool loaded = playerModule::loadTrack("b");
    ASSERT_TRUE(ran);
    const bool kept = std::string(name) == "another track removed";
    EXPECT_EQ(loaded, kept);
    EXPECT_EQ(playerModule::playerReady, kept);
    EXPECT_EQ(view.labTrack.Text(), kept ? "Title b" : "No track");
    EXPECT_EQ(general::strCurrentPlaylistID, kept ? "b" : "a");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_FALSE(playerModule::loadInProgress());
  }
}

// A command that makes a load pointless stops it and runs once the load, and the call that
// began it, have returned, in the order given; a load never begins inside another's wait.
TEST_F(PlayerModuleTest, ACommandThatStopsALoadRunsAfterItNeverInsideIt) {
  addTrack("a", "a.wav", 1.0);
  addTrack("b", "b.wav", 60.0);
  QStringList trace;
  bool returned = false;
  // As the window's commands are written: each asks again from the queue, and acts there.
  std::function<void(const QString&)> command;
  command = [&](const QString& name) {
    if (playerModule::stopLoadThen(name, [&, name] { command(name); })) return;
    trace << name + (returned ? " after" : " inside") +
                 (playerModule::loadInProgress() ? " a load" : "");
    if (name == "first") {
      EXPECT_TRUE(playerModule::loadTrack("a"));
    }
  };
  QTimer::singleShot(0, [&] {
    EXPECT_FALSE(playerModule::loadTrack("a")) << "a load inside another's wait";
    EXPECT_EQ(playerModule::loadingTrack(), "b");
    command(QStringLiteral("first"));
    command(QStringLiteral("second"));
    EXPECT_TRUE(trace.isEmpty());
  });
  EXPECT_FALSE(playerModule::loadTrack("b"));
  returned = true;
  EXPECT_EQ(playerModule::givenWayTrack(), "b");
  const QDeadlineTimer deadline(10000);
  while (trace.size() < 2 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  EXPECT_EQ(trace, (QStringList{"first after", "second after"}));
  EXPECT_TRUE(playerModule::isLoaded("a"));
  // With no load under way, the command acts at once.
  EXPECT_FALSE(playerModule::stopLoadThen(QStringLiteral("third"), [] {}));
}

// A load stopped midway (by a key that makes it pointless) leaves its track as the one Next
// and Previous step on from, until the next load begins.
TEST_F(PlayerModuleTest, ALoadGivenUpLeavesItsTrackToStepOnFrom) {
  addTrack("a", "a.wav", 1.0);
  addTrack("b", "b.wav", 60.0);
  QTimer::singleShot(0, [] { fw::BusyCommand::stopAll(); });
  EXPECT_FALSE(playerModule::loadTrack("b"));
  EXPECT_EQ(playerModule::givenWayTrack(), "b");
  EXPECT_TRUE(general::strCurrentPlayID.isEmpty());
  ASSERT_TRUE(playerModule::loadTrack("a"));
  EXPECT_EQ(playerModule::givenWayTrack(), "");
}
