// A track's load runs behind a live window, under real X input: a click selects at once and
// a Delete removes the track pointed at; text typed into the search field shows as typed
// and the chosen track loads; Play, Next, Previous and another track stop the load and then
// act; a sidebar key acts at once on the track heard.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "mainwindow/mainWindowLayout.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

namespace {

// The file names of the program's track loads, in order.
QStringList loads(const QString& log) {
  QStringList files;
  const QRegularExpression re("Loading track: [^\\n]*/([^/\\n]+)\\n");
  for (auto it = re.globalMatch(log); it.hasNext();) files << it.next().captured(1);
  return files;
}

// Whether the last load was of `file` and has ended loaded.
bool lastLoaded(const QString& log, const QString& file) {
  const qsizetype at = log.lastIndexOf("Loading track: ");
  return at >= 0 && loads(log).value(loads(log).size() - 1) == file &&
         log.indexOf("Track loaded successfully", at) > at;
}

// The semitone setting the saved playlist gives track `id`.
QString savedSemi(const QByteArray& xml, const QString& id) {
  const QRegularExpression re("<track id=\"" + id + "\"[^>]* semi=\"([^\"]*)\"");
  return re.match(QString::fromUtf8(xml)).captured(1);
}

// The identifiers of the saved playlist's tracks, in order.
QStringList savedTracks(const QByteArray& xml) {
  QStringList ids;
  const QRegularExpression re("<track id=\"([^\"]*)\"");
  for (auto it = re.globalMatch(QString::fromUtf8(xml)); it.hasNext();) {
    ids << it.next().captured(1);
  }
  return ids;
}

// A playlist of short tracks with a long one second ("Long": 20 minutes of 32-bit float
// samples, 420 MB, whose load takes a second or more; the others load at once), the
// program showing it in debug mode.
class TrackLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    qputenv("CANTAVO_LOG", "stderr");
    qputenv("CANTAVO_AUDIO", "null");
    ASSERT_TRUE(home.isValid());
    data = home.path() + "/data";
    const QStringList names = {"One", "Long", "Three", "Four", "Five", "Six"};
    QStringList tracks;
    for (int i = 0; i < names.size(); ++i) {
      tracks << fixtures::trackXml(QString("t%1").arg(i + 1), names[i],
                                   i == 1 ? "00:20:00.000" : "00:00:30.000");
    }
    package = fixtures::writeOnePlaylistLibrary(data, "Rehearsal", tracks);
    ASSERT_FALSE(package.isEmpty());
    for (const char* id : {"t1", "t3", "t4", "t5", "t6"}) {
      ASSERT_EQ(fixtures::makeTone(media(id), 30, 330), "");
    }
    ASSERT_EQ(fixtures::makeTone(media("t2"), 1200, 220, 2, {"-c:a", "pcm_f32le"}), "");
    const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
    modPrefs::closePrefsDB();
    program.emplace(data);
  }

  QString media(const QString& id) const { return package + "/Media/" + id + ".wav"; }

  // Starts the program and plays the first track; the title's pictures with no track and
  // with the first.
  void startPlayingOne() {
    ASSERT_TRUE(program->start());
    ASSERT_TRUE(w.waitForReady(*program, 6)) << qPrintable(program->output());
    const auto& design = mainWindowLayout::kDesign;
    title =
        w.inWindow(QRect(w.placed(design.labTrack.place).topLeft() + QPoint(2, 3), QSize(200, 14)));
    noTrack = titleNow();
    desktop::doubleClick(w.trackRow(0));
    ASSERT_TRUE(desktop::waitUntil([&] { return lastLoaded(log(), "t1.wav"); }))
        << qPrintable(log());
    ASSERT_TRUE(desktop::waitUntil([&] { return titleNow() != noTrack; }));
    one = titleNow();
    desktop::waitPastDoubleClickInterval();
  }

  // Double-clicks the long track and waits until its load has begun.
  void chooseLong() {
    const qsizetype before = loads(log()).size();
    desktop::doubleClick(w.trackRow(1));
    ASSERT_TRUE(desktop::waitUntil([&] { return loads(log()).size() == before + 1; }))
        << qPrintable(log());
    ASSERT_EQ(loads(log()).last(), "t2.wav");
  }

  // Whether the long track's load under way, begun last, is still to end.
  bool longStillLoading() const {
    const QString out = program->output();
    const qsizetype at = out.lastIndexOf("Loading track: ");
    return out.indexOf("Track loaded successfully", at) < 0 &&
           out.indexOf("Track load stopped", at) < 0;
  }

  QImage titleNow() const { return desktop::grabOf(w.xid()).copy(title); }
  QString log() const { return program->output(); }

  QTemporaryDir home;
  QString data;
  QString package;
  std::optional<desktop::Program> program;
  desktop::ProgramWindow w;
  QRect title;
  QImage noTrack;
  QImage one;
};

}  // namespace

// One plays; Long is chosen, and while it loads Three is clicked and deleted, then Four:
// the rows the user pointed at go, with their files, and Long loads.
TEST_F(TrackLoad, ADeleteDuringALoadRemovesTheTrackPointedAt) {
  startPlayingOne();
  if (HasFatalFailure()) return;
  chooseLong();
  if (HasFatalFailure()) return;

  // Each click selects its row at once and each Delete asks at once, the load going on.
  struct Deletion {
    int row;
    QString id;
    int removed;  // "Deleted 1 track(s)" logged so far
  };
  for (const Deletion& d : {Deletion{2, "t3", 1}, Deletion{2, "t4", 2}}) {
    SCOPED_TRACE(d.id.toStdString());
    const int row = d.row;
    const QString id = d.id;
    const int removed = d.removed;
    desktop::click(w.trackRow(row));
    const QStringList before = program->windows();
    desktop::key("Delete");
    const QString question = program->waitForNewWindow(before);
    ASSERT_FALSE(question.isEmpty()) << qPrintable(log());
    if (removed == 1) {
      EXPECT_TRUE(longStillLoading())
          << "the question came only after the load: the click and the key were held";
    }
    ASSERT_TRUE(desktop::waitForFocus(question.toULongLong()));
    ASSERT_TRUE(desktop::waitForHandled(question.toULongLong()));
    desktop::screenshotOf(0, QString("track-load-delete-question-%1").arg(removed));
    desktop::key("Return");
    ASSERT_TRUE(
        desktop::waitUntil([&] { return log().count("Deleted 1 track(s)") == removed; }, 20000))
        << qPrintable(log());
    EXPECT_TRUE(desktop::waitUntil([&] { return !QFile::exists(media(id)); }, 20000));
  }
  ASSERT_TRUE(desktop::waitUntil([&] { return lastLoaded(log(), "t2.wav"); })) << qPrintable(log());
  ASSERT_TRUE(desktop::waitUntil([&] { return titleNow() != one && titleNow() != noTrack; }));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "track-load-deleted-during-load");
  EXPECT_FALSE(log().contains("Track load stopped")) << qPrintable(log());

  desktop::key("ctrl+q");
  ASSERT_EQ(program->waitForExit(), 0) << qPrintable(log());
  EXPECT_EQ(savedTracks(fixtures::readFile(package + "/index.xml")),
            QStringList({"t1", "t2", "t5", "t6"}));
  for (const char* id : {"t1", "t2", "t5", "t6"}) EXPECT_TRUE(QFile::exists(media(id))) << id;
  for (const char* id : {"t3", "t4"}) EXPECT_FALSE(QFile::exists(media(id))) << id;
}

// One plays; Long is chosen, and while it loads the search field is clicked and "Six ee"
// typed: the field shows the text whole (the space is typed, not Play) and Long loads.
TEST_F(TrackLoad, TextTypedDuringALoadShowsWholeAndTheChosenTrackLoads) {
  startPlayingOne();
  if (HasFatalFailure()) return;
  chooseLong();
  if (HasFatalFailure()) return;
  desktop::click(w.centreOf(mainWindowLayout::kDesign.txtSearch.place));
  desktop::type("Six ee");
  ASSERT_TRUE(desktop::waitUntil([&] {
    return log().contains("Search field \"Six ee\" after key");
  })) << qPrintable(log());
  ASSERT_TRUE(desktop::waitUntil([&] { return lastLoaded(log(), "t2.wav"); })) << qPrintable(log());
  ASSERT_TRUE(desktop::waitUntil([&] { return titleNow() != one && titleNow() != noTrack; }));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "track-load-typed-during-load");
  const QString out = log();
  const qsizetype loaded = out.lastIndexOf("Track loaded successfully");
  EXPECT_LT(out.indexOf("Search field \"Six ee\" after key"), loaded)
      << "the text was typed after the load had ended";
  EXPECT_FALSE(out.contains("Track load stopped")) << qPrintable(out);
  EXPECT_FALSE(out.contains("Shortcut key: 32")) << "the space was taken as Play";
  for (const char* typed : {"S", "Si", "Six", "Six ", "Six e", "Six ee"}) {
    EXPECT_TRUE(out.contains(QString("Search field \"%1\" after key").arg(typed))) << typed;
  }
  desktop::key("ctrl+q");
  ASSERT_EQ(program->waitForExit(), 0) << qPrintable(log());
}

// During the long track's load: Space stops the load, and the sound with it; Right Right
// moves two tracks on from the long one; "=" raises the track still heard at once; a
// double-click on another track plays that one; the Play button stops the load.
TEST_F(TrackLoad, CommandsThatMakeTheLoadPointlessStopItAndTheRestActAtOnce) {
  startPlayingOne();
  if (HasFatalFailure()) return;
  const auto count = [&](const QString& text) { return log().count(text); };

  chooseLong();
  if (HasFatalFailure()) return;
  desktop::key("space");
  ASSERT_TRUE(desktop::waitUntil([&] { return count("Track load stopped by Play") == 1; }))
      << qPrintable(log());
  ASSERT_TRUE(desktop::waitUntil([&] { return titleNow() == noTrack; }));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "track-load-space-stopped-load");
  EXPECT_EQ(count("Track loaded successfully"), 1);
  EXPECT_EQ(loads(log()), QStringList({"t1.wav", "t2.wav"}));
  desktop::waitPastDoubleClickInterval();

  // Right Right: two tracks on, from the long one.
  chooseLong();
  if (HasFatalFailure()) return;
  desktop::key("Right");
  desktop::key("Right");
  ASSERT_TRUE(desktop::waitUntil([&] { return lastLoaded(log(), "t4.wav"); })) << qPrintable(log());
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "track-load-right-right");
  EXPECT_GE(count("Track load stopped by Next"), 1);
  EXPECT_FALSE(loads(log()).contains("t5.wav")) << qPrintable(log());
  EXPECT_EQ(loads(log()).mid(2, 2), QStringList({"t2.wav", "t3.wav"}));
  desktop::waitPastDoubleClickInterval();

  // "=" during the long one's load raises the track still heard (the fourth), whose
  // settings show.
  chooseLong();
  if (HasFatalFailure()) return;
  const qsizetype from = log().lastIndexOf("Loading track: ");
  desktop::key("equal");
  ASSERT_TRUE(desktop::waitUntil([&] { return log().indexOf("Shortcut key: 61", from) > 0; }))
      << qPrintable(log());
  const qsizetype keyAt = log().indexOf("Shortcut key: 61", from);
  ASSERT_TRUE(desktop::waitUntil([&] { return lastLoaded(log(), "t2.wav"); })) << qPrintable(log());
  EXPECT_LT(keyAt, log().indexOf("Track loaded successfully", from))
      << "the key was held for after the load";
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "track-load-semitone-during-load");
  desktop::waitPastDoubleClickInterval();

  // A double-click on another track during the long one's load: that one plays.
  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(desktop::waitUntil([&] { return lastLoaded(log(), "t1.wav"); })) << qPrintable(log());
  desktop::waitPastDoubleClickInterval();
  chooseLong();
  if (HasFatalFailure()) return;
  desktop::doubleClick(w.trackRow(4));
  ASSERT_TRUE(desktop::waitUntil([&] { return lastLoaded(log(), "t5.wav"); })) << qPrintable(log());
  EXPECT_TRUE(log().contains("Track load stopped by the choice of track t5")) << qPrintable(log());
  desktop::waitPastDoubleClickInterval();

  // The Play button during the long one's load: the load stops, and the sound.
  chooseLong();
  if (HasFatalFailure()) return;
  const auto& design = mainWindowLayout::kDesign;
  desktop::moveTo(w.centreOf(design.butPlay.place) + QPoint(4, 0));
  desktop::click(w.centreOf(design.butPlay.place));
  ASSERT_TRUE(desktop::waitUntil([&] { return count("Track load stopped by Play") == 2; }))
      << qPrintable(log());
  ASSERT_TRUE(desktop::waitUntil([&] { return titleNow() == noTrack; }));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "track-load-play-button-stopped-load");
  EXPECT_FALSE(lastLoaded(log(), "t2.wav"));
  EXPECT_FALSE(log().contains("Refused while a command works")) << qPrintable(log());

  desktop::key("ctrl+q");
  ASSERT_EQ(program->waitForExit(), 0) << qPrintable(log());
  const QByteArray saved = fixtures::readFile(package + "/index.xml");
  EXPECT_EQ(savedSemi(saved, "t4"), "+1");  // heard while the long one loaded
  EXPECT_EQ(savedSemi(saved, "t2"), "0");
}
