// The File and Help menus' commands, each run as the menu runs it: the window
// or dialog it opens, what it asks and in which order, and what it leaves
// unchanged when the user says no, cancels, or the chosen file has gone.
#include "library/playlist/PlaylistFixture.h"

#include "app/general.h"
#include "library/playlistStorage.h"
#include "platform/framework/Window.h"
#include "platform/system/ShowURL.h"
#include "transfer/frmImportOld.h"
#include "windows/makersWebServer.h"

#include "testDialogs.h"

#include <QCoreApplication>
#include <QUrl>

#include <deque>

namespace {

// The import test compares this text in full, behind the "message: " prefix that shown() adds, so
// a change to one character of the application's question, line breaks included, must be made here
// too.
const QString kConfirmation =
    "Importing a new playlist will overwrite the contents of your current playlist.\n\nIf you "
    "wish to keep any of the tracks you currently have in your playlist, please export the "
    "playlist before importing a new one.\n\nAre you sure you want to import a new playlist?";

// The 14 lines of a version-1 track record.
QByteArray oldRecord(const QByteArray& name, const QByteArray& classicPath) {
  // The position in the list gives each field its meaning, so the empty strings must stay. Joining
  // 14 fields gives 13 carriage returns, and the record ends in "0", a return and an empty last
  // field. The caller adds the return that closes that last line.
  return QList<QByteArray>{name, classicPath, "",   "256", "0",  "0", "",
                           "0",  "1",         "10", "20",  "60", "0", ""}
      .join('\r');
}

// One scripted answer: a button index, or a path for a file dialog ("" cancels).
struct Answer {
  // -1 stands for no button. Scripts use it for a message box that was dismissed and for file
  // dialogs, where the path carries the answer.
  int button = -1;
  QString path;
};

class FileCommands : public PlaylistFixture {
 protected:
  // The package and the library's index are written before the playlist is loaded from them. The
  // row in the library list is added by hand, with the package name as its tag.
  void SetUp() override {
    PlaylistFixture::SetUp();
    writePackage("playlist.cvpp", playlistXml("Rehearsal", {track("t1"), track("t2")}),
                 {"t1.mp3", "t2.mp3"});
    writeFile(libPath() + "/index", "playlist.cvpp\n");
    frmNewMain& w = frmNewMain::instance();
    w.lstLibrary.AddRow("Rehearsal");
    w.lstLibrary.setCellTag(0, 0, QString("playlist.cvpp"));
    general::currentPlaylistItem = "playlist.cvpp";
    // A failed load is fatal here: SetUp returns before the responders are installed, and the test
    // body is not run.
    ASSERT_TRUE(general::loadPlaylistNew("playlist.cvpp"));
    // Each request takes the next answer from the front of the script. Once the script is empty
    // the default answer is given, so an unexpected question does not stop the run but still
    // appears in asked.
    fw::DialogGateway::setResponder([this](const fw::DialogRequest& r) {
      asked.push_back(r);
      fw::DialogAnswer a;
      if (!script.empty()) {
        a.button = script.front().button;
        a.path = script.front().path;
        script.pop_front();
      }
      return a;
    });
    fw::Window::setModalResponder([this](fw::Window& window) {
      modal << window.Title();
      // Read while the window is still open, since the flag may change back afterwards. Each modal
      // window overwrites the value, so after several windows it tells of the last one only.
      manualShowWhileOpen = general::boolManualShow;
      if (auto* sheet = dynamic_cast<frmImportOld*>(&window)) {
        // The parent has to be noted now, because the sheet may be gone by the time the handler
        // returns.
        sheetParent = sheet->widget()->parentWidget();
        sheet->tmrImport_Action();  // the conversion, as the sheet's timer runs it
      }
      // The conversion may already have closed its sheet. Any window still open is closed here so
      // that the modal call can return.
      if (!window.IsClosed()) window.Close();
    });
    sys::setDesktopOpener([this](const QUrl& url) {
      opened << url.toString();
      return true;
    });
  }
  // The modal responder and the opener hold a pointer to this fixture, so both are replaced before
  // it is destroyed.
  void TearDown() override {
    fw::Window::setModalResponder({});
    testDialogs::installDefaultOpener();
    // No event loop runs between tests, so objects waiting for deferred deletion are deleted by
    // this call, while the base fixture's set-up still stands.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PlaylistFixture::TearDown();
  }

  // What the user was shown, one line per request: "message: <text>",
  // "open: <filter>", "save: <filter> <name>".
  QStringList shown() const {
    // The lines keep the order of the requests, so one comparison checks the number, the kind and
    // the order of the questions. A folder request gives "folder: " and its prompt.
    QStringList out;
    for (const fw::DialogRequest& r : asked) {
      switch (r.kind) {
        case fw::DialogRequest::Kind::Message:
          out << "message: " + r.text;
          break;
        case fw::DialogRequest::Kind::OpenFile:
          out << "open: " + r.filter;
          break;
        case fw::DialogRequest::Kind::SaveFile:
          out << "save: " + r.filter + " " + r.defaultName;
          break;
        case fw::DialogRequest::Kind::SelectFolder:
          out << "folder: " + r.text;
          break;
      }
    }
    return out;
  }

  QString working() const { return libPath() + "/playlist.cvpp"; }

  // Used up from front to back, one answer per request of any kind. For example, {0, ""} then {-1,
  // path} presses the first button and then chooses a file.
  std::deque<Answer> script;
  std::vector<fw::DialogRequest> asked;
  QStringList modal;
  QStringList opened;
  // Starts as true, so the later check for false can pass only if a modal window really opened and
  // was sampled.
  bool manualShowWhileOpen = true;
  QWidget* sheetParent = nullptr;
};

TEST_F(FileCommands, EachWindowCommandOpensItsWindowModallyAndTheHelpCommandItsPage) {
  frmNewMain& w = frmNewMain::instance();
  struct Case {
    const char* command;
    bool (frmNewMain::*handler)();
    QStringList windows;
    QStringList pages;
  };
  // The intro window must stay the last case that opens a window, because the check after the loop
  // reads the flag sampled at the latest one. Help opens none, so it may follow.
  const std::vector<Case> cases = {
      {"About", &frmNewMain::_FileAboutCantavoPlus_Action, {"About Cantavo"}, {}},
      {"Check for Updates", &frmNewMain::_FileCheckforUpdates_Action, {"Update Check"}, {}},
      {"Show Intro Window", &frmNewMain::_HelpShowIntroWindow_Action, {"Welcome to Cantavo 2"}, {}},
      {"Help",
       &frmNewMain::_HelpCantavoPlusHelp_Action,
       {},
       {"https://www.cantavo.example/cantavo-2-help"}},
  };
  makersWebServer::setAddress(QString());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    modal.clear();
    opened.clear();
    asked.clear();
    general::boolManualShow = false;
    EXPECT_TRUE((w.*c.handler)());
    EXPECT_EQ(modal, c.windows);
    EXPECT_EQ(opened, c.pages);
    EXPECT_TRUE(asked.empty()) << qPrintable(shown().join(" / "));
    // Deletes the windows that this case left for deferred deletion before the next case opens its
    // own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The welcome window stayed open because the flag was set before it was
  // made, and it had put the flag back once it opened.
  EXPECT_FALSE(manualShowWhileOpen);
  EXPECT_FALSE(general::boolManualShow);
}

TEST_F(FileCommands, HelpThatNoBrowserOpensSaysSoAndShowsTheAddress) {
  frmNewMain& w = frmNewMain::instance();
  makersWebServer::setAddress(QString());
  // Takes the place of the fixture's opener, which reports success. The address is still recorded,
  // which shows that the browser was tried before the message appeared.
  sys::setDesktopOpener([this](const QUrl& url) {
    opened << url.toString();
    return false;  // no browser could take it
  });
  EXPECT_TRUE(w._HelpCantavoPlusHelp_Action());
  const QString page = "https://www.cantavo.example/cantavo-2-help";
  EXPECT_EQ(opened, QStringList{page});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, fw::DialogRequest::Kind::Message);
  EXPECT_EQ(asked[0].text,
            "No web browser could open the help page. You can read it at:\n\n" + page);
  EXPECT_EQ(asked[0].buttons, QStringList{"OK"});
  EXPECT_EQ(asked[0].parent, w.widget());
}

TEST_F(FileCommands, BothImportsAskTheSameConfirmationFirstAndOnlyYesGoesOn) {
  frmNewMain& w = frmNewMain::instance();
  const QByteArray before = readFile(working() + "/index.xml");
  // A known earlier value, so that an import which stops halfway but has already set this variable
  // is noticed.
  const fw::FolderItem earlier(root() + "/earlier.cvplaylist");
  general::fileImportOldPlaylist = earlier;
  writePackage("other.cvpp", playlistXml("Other", {track("o1")}), {"o1.mp3"});
  const QString package = root() + "/Band.cvpp";
  QDir().mkpath(package + "/Media");
  writeFile(package + "/index.xml", playlistXml("Band", {track("b1")}).toUtf8());
  writeFile(package + "/Media/b1.mp3", "audio:b1");
  // This file is never created. The dialog still returns its path, as if it had vanished after
  // being chosen, and the import is expected to end without a further message.
  const QString gone = root() + "/gone.cvplaylist";
  const QString oldFilter = "Cantavo Old Playlist (*.cvplaylist)";
  const QString confirm = "message: " + kConfirmation;
  // A package is a folder here: the import's own dialog chooses a folder.
  const QString packagePrompt = "Choose a playlist package (.cvpp)";

  struct Case {
    const char* what;
    bool (frmNewMain::*handler)();
    std::deque<Answer> script;
    QStringList shown;
    bool replaced;  // the working playlist is no longer "Rehearsal"
  };
  // Button 0 is Yes and 1 is No, as the check of the buttons below confirms. The case that
  // replaces the playlist must stay last: the others need "Rehearsal" loaded and its index.xml
  // unchanged.
  const std::vector<Case> cases = {
      {"import answered No", &frmNewMain::_fileImportPlaylist_Action, {{1, ""}}, {confirm}, false},
      {"import box dismissed",
       &frmNewMain::_fileImportPlaylist_Action,
       {{-1, ""}},
       {confirm},
       false},
      {"import answered Yes, dialog cancelled",
       &frmNewMain::_fileImportPlaylist_Action,
       {{0, ""}, {-1, ""}},
       {confirm, "folder: " + packagePrompt},
       false},
      {"version-1 import answered No",
       &frmNewMain::_FileImportOldCantavoPlaylist_Action,
       {{1, ""}},
       {confirm},
       false},
      {"version-1 import answered Yes, dialog cancelled",
       &frmNewMain::_FileImportOldCantavoPlaylist_Action,
       {{0, ""}, {-1, ""}},
       {confirm, "open: " + oldFilter},
       false},
      {"version-1 import answered Yes, the chosen file has gone",
       &frmNewMain::_FileImportOldCantavoPlaylist_Action,
       {{0, ""}, {-1, gone}},
       {confirm, "open: " + oldFilter},
       false},
      {"import answered Yes, a package chosen",
       &frmNewMain::_fileImportPlaylist_Action,
       {{0, ""}, {-1, package}},
       {confirm, "folder: " + packagePrompt},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    script = c.script;
    asked.clear();
    modal.clear();
    EXPECT_TRUE((w.*c.handler)());
    EXPECT_EQ(shown().join("\n").toStdString(), c.shown.join("\n").toStdString());
    // The confirmation: Yes and No, the stop icon, no title, and no default
    // button, so that Return alone never replaces the playlist.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].buttons, (QStringList{"Yes", "No"}));
    EXPECT_EQ(asked[0].icon, fw::DialogRequest::Icon::Stop);
    EXPECT_EQ(asked[0].defaultButton, -1);
    EXPECT_TRUE(asked[0].title.isEmpty());
    EXPECT_TRUE(modal.isEmpty()) << qPrintable(modal.join(", "));
    EXPECT_EQ(general::currentPlaylistDic->Value("name").toString() != "Rehearsal", c.replaced);
    if (!c.replaced) {
      // Compared byte for byte, so even saving the same playlist again in another form would count
      // as a change.
      EXPECT_EQ(readFile(working() + "/index.xml"), before);
      EXPECT_EQ(general::fileImportOldPlaylist.NativePath(), earlier.NativePath());
    }
  }
  EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), "Band");
  EXPECT_EQ(list().RowCount(), 1);
  EXPECT_EQ(readFile(working() + "/Media/b1.mp3"), "audio:b1");
}

TEST_F(FileCommands, TheVersion1ImportSetsTheFileBeforeItsSheetConvertsIt) {
  QDir().mkpath(root() + "/Music");
  ASSERT_EQ(fixtures::makeTone(root() + "/Music/Song.mp3", 0.5), "");
  const QString old = root() + "/old.cvplaylist";
  // The old format separates folders with colons after a disk name: with a root of /tmp/x the path
  // becomes Disk:tmp:x:Music:Song.mp3. Lines end in a carriage return, and the first holds only
  // "playlist".
  writeFile(
      old,
      "playlist\r" +
          oldRecord("Song.mp3",
                    ("Disk" + QString(root() + "/Music/Song.mp3").replace('/', ':')).toUtf8()) +
          "\r");
  script = {{0, ""}, {-1, old}};
  // The modal responder runs the conversion inside this call, so the chosen file must be set
  // before the sheet opens. Otherwise the sheet would have no track to bring in.
  EXPECT_TRUE(frmNewMain::instance()._FileImportOldCantavoPlaylist_Action());
  EXPECT_EQ(modal, QStringList{"Importing Tracks"});
  EXPECT_EQ(sheetParent, frmNewMain::instance().widget());
  EXPECT_EQ(general::fileImportOldPlaylist.NativePath(), old);
  EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), "Imported Playlist");
  ASSERT_EQ(list().RowCount(), 1);
  EXPECT_EQ(list().Cell(0, 1), "Song.mp3");
}

TEST_F(FileCommands, ExportAsksForAPlaceWithoutAQuestionAndACancelWritesNothing) {
  frmNewMain& w = frmNewMain::instance();
  const QString target = root() + "/Out.cvpp";
  script = {{-1, ""}};
  EXPECT_TRUE(w._FileExportPlaylist_Action());
  EXPECT_EQ(shown(), QStringList{"save: *.cvpp Playlist.cvpp"});
  EXPECT_FALSE(QFile::exists(target));

  // A playlist without tracks is exported all the same, and nothing is asked.
  list().DeleteAllRows();
  // The list and the dictionary hold the playlist separately, so both are emptied. The new
  // dictionary gets just a name, an id and the column widths.
  general::currentPlaylistDic = std::make_shared<fw::Dictionary>();
  general::currentPlaylistDic->setValue("name", QString("Empty"));
  general::currentPlaylistDic->setValue("id", QString("playlist.cvpp"));
  general::currentPlaylistDic->setValue("columns", QString("18,200"));
  asked.clear();
  // A name typed without the suffix gets it: the package imports back.
  script = {{-1, root() + "/Out"}};
  EXPECT_TRUE(w._FileExportPlaylist_Action());
  EXPECT_EQ(shown(), QStringList{"save: *.cvpp Playlist.cvpp"});
  const QString xml = QString::fromUtf8(readFile(target + "/index.xml"));
  // This check also guards the next one, which would pass on a missing or empty file.
  EXPECT_TRUE(xml.contains("name=\"Empty\"")) << qPrintable(xml);
  EXPECT_FALSE(xml.contains("<track"));
}

TEST_F(FileCommands, NewPlaylistReplacesTheWorkingOneWithoutAQuestionAndOpensItsNameForEditing) {
  frmNewMain& w = frmNewMain::instance();
  w.Show();
  EXPECT_TRUE(w._newPlaylist_Action());
  EXPECT_TRUE(asked.empty()) << qPrintable(shown().join(" / "));
  EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), "New Playlist");
  EXPECT_EQ(list().RowCount(), 0);
  EXPECT_FALSE(QFile::exists(working() + "/Media/t1.mp3"));
  // The new playlist takes the same package name as the old one, so the index holds that name
  // twice: the line from SetUp and the one added by the command.
  EXPECT_EQ(readFile(libPath() + "/index"), "playlist.cvpp\nplaylist.cvpp\n");
  EXPECT_EQ(w.lstLibrary.Cell(w.lstLibrary.LastIndex(), 0), "New Playlist");
  EXPECT_TRUE(w.lstLibrary.Editing());
  // Ends the edit that the command began, so the window is not left with an open editor.
  w.lstLibrary.CommitEdit();
}

TEST_F(FileCommands, NewPlaylistFromSelectionTakesTheSelectedTracksWithTheirMedia) {
  frmNewMain& w = frmNewMain::instance();
  w.Show();
  // Nothing selected: nothing happens.
  list().setListIndex(-1);
  EXPECT_TRUE(w._NewPlaylistfromSelection_Action());
  EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), "Rehearsal");
  EXPECT_EQ(list().RowCount(), 2);

  // The second track, with its settings and its audio file, in a new working
  // playlist; the first track's file went with the old package.
  list().setListIndex(1);
  EXPECT_TRUE(w._NewPlaylistfromSelection_Action());
  EXPECT_TRUE(asked.empty()) << qPrintable(shown().join(" / "));
  EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), "New From Selection");
  ASSERT_EQ(list().RowCount(), 1);
  EXPECT_EQ(list().Cell(0, 1), "Song t2");
  // The row's tag is the track's id, and the id is the prefix of its keys in the dictionary, as in
  // id + ".path". It is read from the list because the pasted track need not keep its old id.
  const QString id = list().CellTag(0, 0).toString();
  const QString media = general::currentPlaylistDic->Value(id + ".path").toString();
  // The content names the source file, so this proves that the second track's audio was copied,
  // whatever name the copy has.
  EXPECT_EQ(readFile(working() + "/Media/" + media), "audio:t2.mp3");
  EXPECT_EQ(general::currentPlaylistDic->Value(id + ".semi").toString(), "+2");
  EXPECT_FALSE(QFile::exists(working() + "/Media/t1.mp3"));
  // Saved with its track once the paste's save has flushed: nothing is left to save.
  waitForTheSave();
  EXPECT_FALSE(general::boolDirty);
  EXPECT_TRUE(readFile(working() + "/index.xml").contains(media.toUtf8()));
  EXPECT_TRUE(w.lstLibrary.Editing());
  w.lstLibrary.CommitEdit();
}

}  // namespace
