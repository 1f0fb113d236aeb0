/*
 * Runs the preference code against a real SQLite store in the application's data folder, and
 * checks both what the program then holds in memory and what rows are left on disk. The tests
 * share one fixture, which deletes the data folder before each test and records every dialog text
 * in place of showing it. A simulated start closes the store and loads again, so a test can write,
 * damage or block the store, start, and then compare. Rows are checked through a separate
 * connection, so a value merely remembered by the preference code would not pass. The process-wide
 * state in general outlives each test, so the order of closing, resetting and loading matters
 * throughout.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <functional>
#include <map>

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalEQPresets.h"
#include "app/generalPrefs.h"
#include "app/modPrefs.h"
#include "platform/framework/Database.h"
#include "platform/framework/DialogGateway.h"

namespace {

class Prefs : public ::testing::Test {
 protected:
  // The store is closed before its folder is deleted, so that no connection outlives the file it
  // was opened on. The library and the preset list are emptied too, because they are global and
  // would carry over from the test before.
  void SetUp() override {
    modPrefs::closePrefsDB();
    QDir(general::appDataFolder().NativePath()).removeRecursively();
    general::fileLibrary = fw::FolderItem();
    general::arrayEQPresets.clear();
    // Each dialog is answered at once with a default answer and its text noted, so tests can count
    // messages and compare their exact wording.
    fw::DialogGateway::setResponder([this](const fw::DialogRequest& r) {
      messages << r.text;
      return fw::DialogAnswer{};
    });
  }
  void TearDown() override {
    modPrefs::closePrefsDB();
    // The responder holds a pointer to this fixture, so it has to go before the fixture is
    // destroyed.
    fw::DialogGateway::setResponder({});
  }

  // The preference steps of the application's start, in their order.
  static void startUp() {
    // Without the close, the load could go on using the connection of the previous start and miss
    // what a test has put in the file's place.
    modPrefs::closePrefsDB();
    general::fileLibrary = fw::FolderItem();
    general::checkCreateFolders();
    general::loadPrefs();
    // This brings the list back to the 18 built-in presets, dropping rows added by an earlier
    // load. The load within upgradePrefs then appends the user's rows once: two stored presets
    // give 20 rows, not 22.
    general::populateEQPrefs();
    // Space is set again after the first load, so a test that finds another keyPlay after a start
    // knows that upgradePrefs read it from the store.
    general::keyPlay = 32;
    general::upgradePrefs();
  }

  // Reads the rows through a connection of its own, and gives an empty map when the store cannot
  // be opened. Rows with the same tag fall together in the map, so its size counts distinct tags,
  // not rows.
  static std::map<QString, QString> table() {
    fw::Database db;
    db.setDatabaseFile(general::prefsFile().NativePath());
    std::map<QString, QString> rows;
    if (!db.Connect()) return rows;
    const fw::RecordSet rs = db.SQLSelect("SELECT Tag, Value FROM Prefs");
    for (const QVariantList& row : rs.rows) rows[row[0].toString()] = row[1].toString();
    return rows;
  }

  // A failed assertion leaves only this helper; the calling test records the failure but carries
  // on.
  static void store(const QString& tag, const QString& value) {
    ASSERT_TRUE(modPrefs::prefsWrite(tag, value, general::prefsFile(), ""));
  }

  // Dialog texts in the order they were shown. Tests clear the list between starts to tell the
  // messages of one start from those of the next.
  QStringList messages;
};

TEST_F(Prefs, StoreKeepsOneLowerCaseRowPerTag) {
  general::checkCreateFolders();
  const fw::FolderItem file = general::prefsFile();
  EXPECT_EQ(modPrefs::prefsRead("Anything", file, "dflt", ""), "dflt");
  EXPECT_TRUE(file.Exists()) << "the first read creates the store";

  // The quotes and the semicolon would end the statement early if the value were pasted into the
  // SQL text; it comes back whole only when it is passed as data.
  const QString tricky = "O'Brien's \"Music\"'); DROP TABLE Prefs; --";
  EXPECT_TRUE(modPrefs::prefsWrite("ConfirmList", "1", file, ""));
  EXPECT_TRUE(modPrefs::prefsWrite("confirmlist", tricky, file, ""));
  EXPECT_EQ(modPrefs::prefsRead("CONFIRMLIST", file, "x", ""), tricky);
  EXPECT_TRUE(modPrefs::prefsWrite("O'Tag", "v", file, ""));
  EXPECT_EQ(modPrefs::prefsRead("o'tag", file, "x", ""), "v");
  // An empty value is stored as a row, yet reading it gives the caller's default. A reader
  // therefore cannot tell an empty preference from a missing one.
  EXPECT_TRUE(modPrefs::prefsWrite("empty", "", file, ""));
  EXPECT_EQ(modPrefs::prefsRead("empty", file, "dflt", ""), "dflt");
  // Two writes under ConfirmList and confirmlist left one row holding the later value. The read of
  // the missing tag Anything added no row.
  EXPECT_EQ(table(),
            (std::map<QString, QString>{{"confirmlist", tricky}, {"o'tag", "v"}, {"empty", ""}}));
  EXPECT_TRUE(messages.isEmpty());
}

// A batch answers as the reads by tag do: a value, an empty value (the
// default), a missing tag, a tag asked in capitals, a tag with two rows (the
// first answers), a row without a tag; a write ends the batch.
TEST_F(Prefs, ABatchAnswersAsTheReadsByTagDo) {
  general::checkCreateFolders();
  const fw::FolderItem file = general::prefsFile();
  store("kept", "1");
  store("empty", "");
  {
    // A write by tag replaces the existing row, so the second row for kept and the row with a NULL
    // tag have to be inserted directly.
    fw::Database db;
    db.setDatabaseFile(file.NativePath());
    ASSERT_TRUE(db.Connect());
    db.SQLExecute("INSERT INTO Prefs (Tag, Value) VALUES (?, ?)", {"kept", "second row"});
    db.SQLExecute("INSERT INTO Prefs (Tag, Value) VALUES (NULL, ?)", {"no tag"});
    ASSERT_FALSE(db.Error());
  }
  // The same five reads are made outside and inside a batch, so that the two lists can be compared
  // as a whole. The empty tag must give the default and not pick up the row whose tag is NULL.
  const auto readAll = [&file] {
    QStringList values;
    for (const char* tag : {"kept", "KEPT", "empty", "missing", ""}) {
      values << modPrefs::prefsRead(tag, file, "default", "");
    }
    return values;
  };
  const QStringList byTag = readAll();
  EXPECT_EQ(byTag, (QStringList{"1", "1", "default", "default", "default"}));
  {
    // The batch lasts as long as this object. The write inside the block checks that a value
    // fetched earlier by the batch is not handed out again: the read after it must give 2, not 1.
    const modPrefs::ReadBatch batch(file);
    EXPECT_EQ(readAll(), byTag);
    store("kept", "2");
    EXPECT_EQ(modPrefs::prefsRead("kept", file, "default", ""), "2");
  }
  EXPECT_EQ(modPrefs::prefsRead("kept", file, "default", ""), "2");
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Prefs, AStoreThatCannotBeMadeShowsOneMessage) {
  // A file where the data folder should be: no store can be made there.
  const QString data = general::appDataFolder().NativePath();
  // Only the parent folder is made, since the data folder's own path must be free for the file
  // that blocks it.
  QDir().mkpath(QFileInfo(data).path());
  fixtures::writeFile(data, "in the way");
  modPrefs::closePrefsDB();
  general::loadPrefs();
  // The load asks for many tags, but the failure to connect is told once, not once for each tag.
  EXPECT_EQ(messages, QStringList{"Error connecting to DB"});
  EXPECT_EQ(general::keyPlay, 32) << "defaults stand";
  EXPECT_FALSE(modPrefs::prefsWrite("x", "y", general::prefsFile(), ""));

  // Once the cause is gone the next call connects again.
  QFile::remove(data);
  general::checkCreateFolders();
  EXPECT_TRUE(modPrefs::prefsWrite("x", "y", general::prefsFile(), ""));
  EXPECT_EQ(modPrefs::prefsRead("x", general::prefsFile(), "", ""), "y");
}

TEST_F(Prefs, ADamagedStoreIsKeptAsideAndAFreshOneStarts) {
  general::checkCreateFolders();
  const QString path = general::prefsFile().NativePath();
  // Closing first makes the next read or write open the file anew and meet the damaged bytes.
  const auto damage = [&](const QByteArray& bytes) {
    modPrefs::closePrefsDB();
    fixtures::writeFile(path, bytes);
  };
  // A file that cannot be opened gives a marker text, so that it is not mistaken for an empty one.
  const auto contents = [](const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  };
  const QString told =
      "The preferences file is damaged and could not be read. Cantavo starts with the default "
      "preferences; the damaged file has been kept as:\n";

  // 74 characters repeated 20 times make 1480 bytes, well beyond the 100 bytes of an SQLite
  // header, so the file is refused for its content and not for being too short.
  damage(QByteArray("not a database at all, just some text that is long enough to hold a header")
             .repeated(20));
  startUp();
  EXPECT_EQ(messages, QStringList{told + path + ".damaged"});
  EXPECT_EQ(contents(path + ".damaged").left(14), "not a database");
  EXPECT_EQ(table().size(), static_cast<size_t>(general::preferenceTags().size()))
      << "a fresh store, seeded with the defaults";
  EXPECT_EQ(general::keyPlay, 32);
  store("keyPlay", "65");

  // The next start reads the fresh store and says nothing.
  messages.clear();
  startUp();
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(general::keyPlay, 65);

  // A second damaged store never replaces the first one kept; a write finds
  // the damage as well as a read.
  damage("SQLite format 3");
  // These 15 characters are how a real SQLite header begins, but the rest of it is cut off. The
  // write must still succeed, by setting the file aside and storing into a fresh one.
  messages.clear();
  EXPECT_TRUE(modPrefs::prefsWrite("keyPlay", "66", general::prefsFile(), ""));
  EXPECT_EQ(messages, QStringList{told + path + ".damaged-2"});
  EXPECT_EQ(contents(path + ".damaged").left(14), "not a database");
  EXPECT_EQ(contents(path + ".damaged-2"), "SQLite format 3");
  // Only a write took place here, not a start, so the fresh store holds that single row and no
  // defaults.
  EXPECT_EQ(table(), (std::map<QString, QString>{{"keyplay", "66"}}));
}

TEST_F(Prefs, EveryFormOfDamageIsKeptAsideOnceAndTheSecondStartIsClean) {
  const QString path = general::prefsFile().NativePath();
  const QByteArray encoded = QFile::encodeName(path);
  const QString told =
      "The preferences file is damaged and could not be read. Cantavo starts with the default "
      "preferences; the damaged file has been kept as:\n";
  // One kind of damage: make puts something unusable at the store's path. It runs when the store
  // is closed and the data folder is new and empty of a store.
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  // Some of these would hang a start that simply opened the path and read it: opening a FIFO waits
  // for a writer, and /dev/zero never comes to an end. The kind of file has to be looked at first.
  const std::vector<Case> cases = {
      {"an empty file", [&] { fixtures::writeFile(path, ""); }},
      {"a database without the preferences table",
       [&] {
         fw::Database db;
         db.setDatabaseFile(path);
         ASSERT_TRUE(db.CreateDatabaseFile());
         db.SQLExecute("CREATE TABLE Other (x TEXT);");
         db.Close();
       }},
      {"a folder",
       [&] {
         QDir().mkpath(path);
         fixtures::writeFile(path + "/inside", "kept");
       }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(encoded.constData(), 0600), 0); }},
      {"a link to a device", [&] { ASSERT_TRUE(QFile::link("/dev/zero", path)); }},
      {"a link to nothing", [&] { ASSERT_TRUE(QFile::link(path + ".nowhere", path)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    modPrefs::closePrefsDB();
    QDir(general::appDataFolder().NativePath()).removeRecursively();
    general::checkCreateFolders();
    c.make();
    QFileInfo damaged(path);
    // The link's target is noted before the start, which moves the link away. It stays empty for
    // whatever is not a link, and the same rule is used for the kept one below.
    const QString kind = damaged.isSymLink() ? damaged.symLinkTarget() : QString();
    messages.clear();
    startUp();
    EXPECT_EQ(messages, QStringList{told + path + ".damaged"});
    EXPECT_EQ(table().size(), static_cast<size_t>(general::preferenceTags().size()))
        << "a fresh store, seeded with the defaults";
    EXPECT_EQ(general::keyPlay, 32);
    // What was there is kept as it was, a link as a link.
    const QFileInfo kept(path + ".damaged");
    // exists() follows a link and is false when the target is missing, so the link to nothing
    // needs the second test.
    EXPECT_TRUE(kept.exists() || kept.isSymLink());
    EXPECT_EQ(kept.isSymLink() ? kept.symLinkTarget() : QString(), kind);
    // Opening a database through the dangling link would create the file it points to; the fresh
    // store must be made at the store's own path instead.
    EXPECT_FALSE(QFileInfo::exists(path + ".nowhere"));

    // The second start reads the fresh store, says nothing and saves.
    messages.clear();
    store("keyPlay", "65");
    startUp();
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
    EXPECT_EQ(general::keyPlay, 65);
    EXPECT_FALSE(QFileInfo::exists(path + ".damaged-2"));
  }
}

TEST_F(Prefs, FirstStartSeedsEveryTagAndASecondStartReadsThemBack) {
  startUp();
  EXPECT_TRUE(general::tempFolder().Exists());
  EXPECT_TRUE(general::cacheFolder().Exists());
  EXPECT_TRUE(general::defaultLibraryFolder().Exists());
  EXPECT_FALSE(general::appDataFolder().Child("Playlists").Exists());

  // One row for each tag of the model, under its lower-case tag.
  const auto rows = table();
  const QStringList tags = general::preferenceTags();
  EXPECT_EQ(rows.size(), static_cast<size_t>(tags.size()));
  for (const QString& tag : tags) EXPECT_TRUE(rows.count(tag.toLower())) << qPrintable(tag);
  // Values that are the same on every machine. The library path, its bookmark and the tool's
  // location depend on the folders in use and are checked separately below.
  const std::map<QString, QString> expected = {
      {"quality", "4"},
      {"buffer", "1500"},
      {"remote", "1"},
      {"intro", "1"},
      {"mediakeys", "1"},
      {"confirmlibrary", "1"},
      {"confirmlist", "1"},
      {"jump", "5"},
      {"countdown", "3"},
      {"debug", "0"},
      {"keyplay", "32"},
      {"keyforward", "46"},
      {"keybackward", "44"},
      {"keyprev", "28"},
      {"keynext", "29"},
      {"keysemiplus", "61"},
      {"keysemimin", "45"},
      {"keycentplus", "48"},
      {"keycentmin", "57"},
      {"keytempoplus", "93"},
      {"keytempomin", "91"},
      {"keyplaystart", "13"},
      {"keymarker", "0"},
      {"keymarkernext", "0"},
      {"keymarkerprev", "0"},
      {"keyselforward", "0"},
      {"keyselbackward", "0"},
      {"keynudgeforward", "76"},
      {"keynudgebackward", "75"},
      {"keyrepeat", "82"},
      {"keyshuffle", "83"},
      {"keycountdown", "0"},
      {"keyzoomin", "73"},
      {"keyzoomout", "79"},
      {"countdownplay", "3"},
      {"countdowntrack", "3"},
      {"keycountdowntrack", "0"},
      {"keycountdownplay", "0"},
      {"theme", "0"},
      {"libssb", ""},
      {"externallib", "0"},
      {"renderer", "0"},
  };
  for (const auto& [tag, value] : expected) EXPECT_EQ(rows.at(tag), value) << tag.toStdString();
  EXPECT_EQ(rows.at("librarypath"), general::defaultLibraryFolder().NativePath());
  EXPECT_TRUE(rows.at("librarybookmark")
                  .startsWith(general::defaultLibraryFolder().URLPath() + "_bookmark:01"));
  EXPECT_TRUE(rows.at("liblocation").endsWith("/soundstretch"));

  // A second start reads the stored values back; hidden keys stay 0 and the
  // theme is held to 0 or 1.
  store("keyPlay", "65");
  // The fraction is cut off, not rounded, so 1500.9 loads as 1500. Likewise -1 counts as true for
  // a switch, as any other value than 0 might be written by hand.
  store("buffer", "1500.9");
  store("remote", "-1");
  store("keyMarker", "77");
  store("theme", "2");
  // Presets are separated by #~# and a name from its values by #,#. The two presets here share a
  // name and both must survive, at indexes 18 and 19 after the built-in rows 0 to 17.
  store("EQPresets", "Mine#,#1,2,3,4,5,6,7,8,9,10#~#Mine#,#0,0,0,0,0,0,0,0,0,0");
  startUp();
  EXPECT_EQ(general::keyPlay, 65);
  EXPECT_EQ(general::intBuffer, 1500);
  EXPECT_TRUE(general::boolUseRemote);
  EXPECT_EQ(general::keyMarker, 0);
  EXPECT_EQ(general::intActiveTheme, 0);
  ASSERT_EQ(general::arrayEQPresets.size(), 20u) << "built-in rows first, the user's after them";
  EXPECT_EQ(general::arrayEQPresets[0][0], "Acoustic");
  EXPECT_EQ(general::arrayEQPresets[17][0], "Treble Cut");
  EXPECT_EQ(general::arrayEQPresets[19][1], "0,0,0,0,0,0,0,0,0,0");
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Prefs, AStoredLibraryThatNamesNoFolderFallsBackToTheDefault) {
  startUp();
  store("librarypath", "Music/Library");  // not a whole path
  startUp();
  EXPECT_EQ(general::fileLibrary.NativePath(), general::defaultLibraryFolder().NativePath());
  EXPECT_TRUE(general::strLibraryBookmark.startsWith(general::defaultLibraryFolder().URLPath() +
                                                     "_bookmark:"));
  // Each of the two loads of a start tells it.
  const QString text =
      "Your Cantavo library can not be found. Reverting to the default library location.\n\n"
      "Expected to find the library here: \nMusic/Library";
  EXPECT_EQ(messages, (QStringList{text, text}));
  // A relative path would resolve against the working directory, so this makes sure that no
  // library folder was created there.
  EXPECT_FALSE(QDir("Music").exists());
  EXPECT_EQ(table().at("librarypath"), "Music/Library") << "the store keeps it until the next save";
}

TEST_F(Prefs, OlderSettingsAreImportedThenRemoved) {
  general::checkCreateFolders();
  // In the older file a tag stands in brackets on one line and its value on the next. Lines end
  // with a carriage return here and with a line feed in the next test, and the tag's case does not
  // matter.
  const QString older = general::olderSettingsFile().NativePath();
  { fixtures::writeFile(older, "[KEYPLAY]\r65\r[jump]\r7\r[remote]\r0\r"); }
  startUp();
  EXPECT_EQ(general::keyPlay, 65);
  EXPECT_EQ(general::keyMarker, 77) << "the older file's defaults for the hidden keys";
  EXPECT_FALSE(general::boolUseRemote);
  EXPECT_FALSE(QFile::exists(older));
  const auto rows = table();
  EXPECT_EQ(rows.size(), static_cast<size_t>(general::preferenceTags().size()));
  EXPECT_EQ(rows.at("keyplay"), "65");
  EXPECT_EQ(rows.at("jump"), "7");
  EXPECT_EQ(rows.at("keymarker"), "77");

  // A later start finds the store and only reads it again.
  startUp();
  EXPECT_EQ(general::keyPlay, 65);
  // The 77 held only during the start that imported the older file. An ordinary load sets the
  // hidden key to 0, whatever its row says.
  EXPECT_EQ(general::keyMarker, 0);
}

TEST_F(Prefs, OlderSettingsStayWhenTheStoreCannotTakeThem) {
  general::checkCreateFolders();
  const QString older = general::olderSettingsFile().NativePath();
  { fixtures::writeFile(older, "[keyPlay]\n65\n"); }
  // This write creates the store and its table, which must exist before a trigger can be attached
  // to it.
  store("x", "y");
  {
    // A store that takes nothing.
    fw::Database db;
    db.setDatabaseFile(general::prefsFile().NativePath());
    ASSERT_TRUE(db.Connect());
    // The trigger aborts every insert while reads go on working, so the start can load from the
    // store but cannot save into it.
    db.SQLExecute(
        "CREATE TRIGGER refuse BEFORE INSERT ON Prefs BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    ASSERT_FALSE(db.Error()) << db.ErrorMessage().toStdString();
  }
  startUp();
  // The imported value is in use for this run even though it could not be stored.
  EXPECT_EQ(general::keyPlay, 65);
  EXPECT_TRUE(QFile::exists(older)) << "kept for the next start to import";
}

TEST_F(Prefs, ASaveThatFailsPartWayStoresNothingAndSaysSo) {
  general::checkCreateFolders();
  store("x", "y");
  {
    // The store refuses one tag near the end of the model.
    fw::Database db;
    db.setDatabaseFile(general::prefsFile().NativePath());
    ASSERT_TRUE(db.Connect());
    // Only the row for theme is refused, so the inserts before it succeed at first. The save has
    // to be one transaction for them to vanish again.
    db.SQLExecute(
        "CREATE TRIGGER refuse BEFORE INSERT ON Prefs WHEN NEW.Tag = 'theme' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    ASSERT_FALSE(db.Error()) << db.ErrorMessage().toStdString();
  }
  const QString older = general::olderSettingsFile().NativePath();
  { fixtures::writeFile(older, "[keyPlay]\n65\n"); }
  startUp();
  EXPECT_EQ(table(), (std::map<QString, QString>{{"x", "y"}}))
      << "the tags before the refused one are rolled back";
  EXPECT_TRUE(QFile::exists(older)) << "the failed save is reported, so the older file stays";

  {
    fw::Database db;
    db.setDatabaseFile(general::prefsFile().NativePath());
    ASSERT_TRUE(db.Connect());
    // With the trigger gone the same older file can be imported after all, which works only
    // because the failed start left it in place.
    db.SQLExecute("DROP TRIGGER refuse;");
  }
  startUp();
  EXPECT_EQ(table().size(), 46u);
  EXPECT_EQ(table().at("keyplay"), "65");
  EXPECT_FALSE(QFile::exists(older));
}

TEST_F(Prefs, EqualiserPresetsStoredForm) {
  general::checkCreateFolders();
  general::populateEQPrefs();
  general::saveEQPresets();
  EXPECT_EQ(modPrefs::prefsRead("eqpresets", general::prefsFile(), "<none>", ""), "<none>")
      << "empty text stored";
  EXPECT_EQ(table().at("eqpresets"), "");

  // The comma and the hyphen in the name are harmless, because only the full three-character
  // separators split the text.
  general::arrayEQPresets.push_back({"Rock, live-ish", "1,2,3,4,5,6,7,8,9,10"});
  general::saveEQPresets();
  EXPECT_EQ(table().at("eqpresets"), "Rock, live-ish#,#1,2,3,4,5,6,7,8,9,10");
  general::arrayEQPresets.push_back({"B", "0,0,0,0,0,0,0,0,0,0"});
  general::saveEQPresets();
  general::populateEQPrefs();
  EXPECT_EQ(general::arrayEQPresets.size(), 18u);
  // Loading does not clear the list first: 18 built-in rows and two loads of two presets make 22.
  // Callers that want each preset once must call populateEQPrefs before loading.
  general::loadEQPresets();
  general::loadEQPresets();
  ASSERT_EQ(general::arrayEQPresets.size(), 22u) << "each load appends again";
  EXPECT_EQ(general::arrayEQPresets[18][0], "Rock, live-ish");
  EXPECT_EQ(general::arrayEQPresets[19][0], "B");
}

// Names from outside pass the stored form unchanged, however hostile, as
// long as the name check lets them through; the check stops those that would
// split wrongly when read back.
TEST_F(Prefs, HostilePresetNamesRoundTripThroughTheStoredForm) {
  // Names that look like menu entries or come close to a separator without completing one. For
  // example x# is stored as x##,# followed by the values, and the first full #,# still begins
  // after the name.
  const QStringList storable = {"-",
                                "Make Preset...",
                                "Edit List...",
                                "Manual",
                                "",
                                "a,b-c",
                                "#",
                                "~#x",
                                ",#x",
                                "#~x",
                                "x#",
                                "&Rock",
                                "Ünïcødé 🎹 日本語",
                                QString(500, 'x')};
  for (const QString& name : storable) {
    EXPECT_EQ(general::presetNameProblem(name), "") << name.toStdString();
  }
  // A name may also be refused for its ending, since the separator after it can complete another:
  // ends#, followed by #,# reads as ends#,#,# and would split after ends, losing part of the name.
  for (const char* name : {"a#~#b", "a#,#b", "#~#", "#,#", "ends#~", "ends#,"}) {
    EXPECT_NE(general::presetNameProblem(name), "") << name;
  }

  general::checkCreateFolders();
  general::populateEQPrefs();
  // The first band is the row's own number, so names and values that came back in the wrong
  // pairing would show.
  for (int i = 0; i < storable.size(); ++i) {
    general::arrayEQPresets.push_back({storable[i], QString("%1,1,1,1,1,1,1,1,1,1").arg(i)});
  }
  const auto before = general::arrayEQPresets;
  ASSERT_TRUE(general::saveEQPresets());
  // The close and the reset of the list make sure that the rows compared below come from the file
  // and not from memory.
  modPrefs::closePrefsDB();
  general::populateEQPrefs();
  ASSERT_TRUE(general::loadEQPresets());
  EXPECT_EQ(general::arrayEQPresets, before);
}

// Entries that break the stored form are kept as rows (shown, refused when
// applied) and written back with nothing of them lost.
TEST_F(Prefs, DamagedStoredPresetsAreKeptAndWrittenBack) {
  const QString good = "1200,1200,1200,1200,1200,1200,1200,1200,1200,1200";
  general::checkCreateFolders();
  // Cut at #~# this gives five entries: a good one, one without values, one with a second #,#, one
  // with three bands, and an empty one from the trailing separator. Only the first #,# of an entry
  // splits it, so Two keeps 1,2#,#3 as its values.
  store("EQPresets", "Good#,#" + good + "#~#NoValues#~#Two#,#1,2#,#3#~#Short#,#1,2,3#~#");
  general::populateEQPrefs();
  ASSERT_TRUE(general::loadEQPresets());
  const std::vector<general::EQPresetRow> user(general::arrayEQPresets.begin() + 18,
                                               general::arrayEQPresets.end());
  EXPECT_EQ(
      user,
      (std::vector<general::EQPresetRow>{
          {"Good", good}, {"NoValues", ""}, {"Two", "1,2#,#3"}, {"Short", "1,2,3"}, {"", ""}}));
  ASSERT_TRUE(general::saveEQPresets());
  // The text is not identical to what was stored: an entry that lacked #,# gains it, so NoValues
  // becomes NoValues#,# and the empty entry becomes #,#. Both read back as the same rows.
  EXPECT_EQ(table().at("eqpresets"),
            "Good#,#" + good + "#~#NoValues#,##~#Two#,#1,2#,#3#~#Short#,#1,2,3#~##,#");
}

// A preset is usable only with exactly ten whole numbers from 0 to 2400, both ends included.
// Anything else gives no value at all, rather than a shortened or clamped set of bands.
TEST(PresetValues, OnlyTenIntegersInRangeAreBands) {
  EXPECT_EQ(general::presetBands("0,1,2,3,4,5,6,7,8,2400"),
            (std::array<int, 10>{0, 1, 2, 3, 4, 5, 6, 7, 8, 2400}));
  for (const char* bad : {"", "1,2,3", "1,1,1,1,1,1,1,1,1,1,1", "1,1,1,1,1,1,1,1,1,2401",
                          "-1,1,1,1,1,1,1,1,1,1", "1.5,1,1,1,1,1,1,1,1,1", "a,1,1,1,1,1,1,1,1,1",
                          "1,1,1,1,1,1,1,1,1,", "1,2#,#3,4,5,6,7,8,9,10"}) {
    EXPECT_FALSE(general::presetBands(bad).has_value()) << bad;
  }
}

// A store that cannot be read at start-up leaves the stored presets alone:
// the load says so, and no save writes over them in this run.
TEST_F(Prefs, PresetsThatCouldNotBeReadAreNeverOverwritten) {
  const QString stored = "Mine#,#1,2,3,4,5,6,7,8,9,10";
  general::checkCreateFolders();
  store("x", "y");
  // Replaces the table with one that holds only the preset row, optionally made unreadable.
  // Dropping the table also removes the trap column of an earlier call.
  const auto rebuild = [](const QString& value, bool trap) {
    modPrefs::closePrefsDB();
    fw::Database db;
    db.setDatabaseFile(general::prefsFile().NativePath());
    ASSERT_TRUE(db.Connect());
    db.SQLExecute("DROP TABLE IF EXISTS Prefs;");
    db.SQLExecute(
        "CREATE TABLE Prefs (ID INTEGER NOT NULL, Tag TEXT, Value TEXT, PRIMARY KEY(ID));");
    db.SQLExecute("INSERT INTO Prefs (Tag, Value) VALUES ('eqpresets', ?);", {value});
    // A column that every read of a row fails to compute.
    if (trap) {
      // The smallest 64-bit integer has no positive counterpart, so abs() fails with an overflow.
      // A virtual column is computed when it is read, so adding it here succeeds and the error
      // comes later.
      db.SQLExecute(
          "ALTER TABLE Prefs ADD COLUMN Trap INTEGER GENERATED ALWAYS AS "
          "(abs(-9223372036854775808)) VIRTUAL;");
    }
    ASSERT_FALSE(db.Error()) << db.ErrorMessage().toStdString();
  };
  rebuild(stored, true);
  general::populateEQPrefs();
  EXPECT_FALSE(general::loadEQPresets());
  EXPECT_EQ(general::arrayEQPresets.size(), 18u);
  EXPECT_EQ(messages.size(), 1);

  // The store works again, but this run never read the presets.
  rebuild(stored, false);
  general::arrayEQPresets.push_back({"New", "0,0,0,0,0,0,0,0,0,0"});
  // The list in memory lacks the stored preset Mine, so saving it now would erase that preset. The
  // save must refuse even though the store itself could take the write.
  EXPECT_FALSE(general::saveEQPresets());
  EXPECT_EQ(table().at("eqpresets"), stored);

  // A load that works lifts the guard.
  general::populateEQPrefs();
  // The reset has dropped the row New, and this load brings in Mine: 18 and 1 make 19. Memory now
  // matches the store, so saving is allowed again.
  ASSERT_TRUE(general::loadEQPresets());
  ASSERT_EQ(general::arrayEQPresets.size(), 19u);
  EXPECT_TRUE(general::saveEQPresets());
}

}  // namespace
