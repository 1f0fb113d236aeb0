// The library-upgrade wizard's pages, choices and folder check, and the
// completion notice; both ways out end the program through the main window's
// normal close.
#include "Fixtures.h"
#include "FolderHolder.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/mainWindowView.h"
#include "app/modPrefs.h"
#include "app/runningCopy.h"
#include "platform/framework/DialogGateway.h"
#include "windows/frmLibUpdate.h"
#include "windows/frmUpdateComplete.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

// Stands in for the main window: counts the closes that end the program.
class FakeMain : public MainWindowView {
 public:
  void setTheme(int64_t) override {}
  void setThemeNoFocus(int64_t) override {}
  void repaintNow() override {}
  void repaintLater() override {}
  QRect frame() const override { return {}; }
  void closeWindow() override {
    ++closes;
    if (loop) loop->quit();
  }
  int closes = 0;
  QEventLoop* loop = nullptr;
};

// Runs `act` from the main event loop (as a click arrives) and returns how
// often the main window was closed before the program would have ended.
int closesAfter(const std::function<void()>& act) {
  FakeMain main;
  mainWindowView::install(&main);
  QEventLoop loop;
  main.loop = &loop;
  QTimer::singleShot(0, act);
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);  // a failing test, never a hang
  loop.exec();
  mainWindowView::uninstall(&main);
  return main.closes;
}

// Whether another process could lock the folder at path as a running copy
// does (false: this one holds it).
bool lockableElsewhere(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY);
    ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class LibraryUpgradeWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    general::fileLibrary = general::defaultLibraryFolder();
    general::boolLibCopy = true;
    general::boolLibUpdate = false;
    general::strUpdateErrors.clear();
    fw::DialogGateway::setResponder([this](const fw::DialogRequest& r) {
      if (r.kind == fw::DialogRequest::Kind::Message) messages << r.text;
      fw::DialogAnswer a;
      a.path = nextFolder;
      return a;
    });
  }
  void TearDown() override {
    fw::DialogGateway::setResponder({});
    if (frmLibUpdate* w = frmLibUpdate::existing()) w->Close();
    if (frmUpdateComplete* n = frmUpdateComplete::existing()) n->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QString storedLayout() {
    return modPrefs::prefsRead(general::kLibraryLayoutTag, general::prefsFile(), "missing",
                               QString());
  }
  QStringList messages;
  QString nextFolder;
  QTemporaryDir dir;
};

}  // namespace

TEST_F(LibraryUpgradeWindows, PagesComeInTheOrderZeroTwoOneAndTheChoicesFollowTheButtons) {
  frmLibUpdate& w = frmLibUpdate::instance();
  EXPECT_EQ(w.txtLibrary.Text(), general::defaultLibraryFolder().NativePath());
  EXPECT_EQ(w.PagePanel1.Value(), 0);
  EXPECT_EQ(w.PushButton2.Caption(), "Continue");
  EXPECT_TRUE(w.PushButton2.Default());
  EXPECT_TRUE(w.PushButton1.Cancel());
  EXPECT_FALSE(w.txtLibrary.Enabled());
  EXPECT_FALSE(w.butBrowse.Enabled());
  w.PushButton2.Push();
  EXPECT_EQ(w.PagePanel1.Value(), 2);
  EXPECT_EQ(w.PushButton2.Caption(), "Continue");
  // The conversion choice: the last one counts, untouched it stays True.
  w.RadioButton2(1).setValue(true);
  EXPECT_FALSE(w.RadioButton2(0).Value());
  EXPECT_FALSE(general::boolLibCopy);
  w.RadioButton2(0).setValue(true);
  EXPECT_TRUE(general::boolLibCopy);
  w.RadioButton2(1).setValue(true);
  w.PushButton2.Push();
  EXPECT_EQ(w.PagePanel1.Value(), 1);
  EXPECT_EQ(w.PushButton2.Caption(), "Start Upgrade");
  // The folder choice opens and closes the path field and Browse, and leaves
  // the conversion choice alone.
  w.RadioButton1(1).setValue(true);
  EXPECT_TRUE(w.txtLibrary.Enabled());
  EXPECT_TRUE(w.butBrowse.Enabled());
  EXPECT_TRUE(w.RadioButton2(1).Value());
  w.RadioButton1(0).setValue(true);
  EXPECT_FALSE(w.txtLibrary.Enabled());
  EXPECT_FALSE(w.butBrowse.Enabled());
  EXPECT_FALSE(general::boolLibCopy);
}

TEST_F(LibraryUpgradeWindows, BrowseMakesOrReusesCantavoLibraryInTheChosenFolder) {
  frmLibUpdate& w = frmLibUpdate::instance();
  nextFolder.clear();  // cancelled: nothing changes
  w.butBrowse_Action();
  EXPECT_EQ(general::fileLibrary.NativePath(), general::defaultLibraryFolder().NativePath());
  nextFolder = dir.path();
  w.butBrowse_Action();
  const QString made = dir.path() + "/Cantavo Library";
  EXPECT_TRUE(QFileInfo(made).isDir());
  EXPECT_EQ(general::fileLibrary.NativePath(), made);
  EXPECT_EQ(w.txtLibrary.Text(), made);
  EXPECT_FALSE(general::strLibraryBookmark.isEmpty());
  ASSERT_TRUE(fixtures::writeFile(made + "/keep", "x"));
  w.butBrowse_Action();  // the existing one is used unchanged
  EXPECT_TRUE(QFile::exists(made + "/keep"));
}

TEST_F(LibraryUpgradeWindows, AFolderThatCannotTakeTheLibraryIsRefused) {
  const QString file = dir.path() + "/a file";
  ASSERT_TRUE(fixtures::writeFile(file, "x"));
  const QString old = general::appDataFolder().NativePath() + "/Playlists";
  struct Case {
    QString path;
    bool usable;
  };
  const Case cases[] = {
      {dir.path() + "/new", true},        // made
      {dir.path(), true},                 // exists
      {file, false},                      // a file
      {file + "/below", false},           // cannot be made
      {old, false},                       // the old layout's own folder
      {old + "/Cantavo Library", false},  // inside it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const QString problem = frmLibUpdate::libraryFolderProblem(fw::FolderItem(c.path));
    EXPECT_EQ(problem.isEmpty(), c.usable) << problem.toStdString();
  }
  EXPECT_TRUE(QFileInfo(dir.path() + "/new").isDir());
  EXPECT_EQ(
      QDir(dir.path() + "/new").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
      QStringList());  // the write test leaves nothing behind
}

TEST_F(LibraryUpgradeWindows, StartUpgradeOnARefusedFolderReportsAndLetsTheUserChooseAgain) {
  const QString file = dir.path() + "/Cantavo Library";
  ASSERT_TRUE(fixtures::writeFile(file, "x"));
  frmLibUpdate& w = frmLibUpdate::instance();
  w.Show();
  w.PushButton2.Push();
  w.PushButton2.Push();
  w.RadioButton1(1).setValue(true);
  nextFolder = dir.path();
  w.butBrowse_Action();  // "Cantavo Library" there is a file
  w.PushButton2.Push();  // Start Upgrade
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(file)) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains("not a folder")) << messages[0].toStdString();
  EXPECT_TRUE(w.Visible());
  EXPECT_EQ(w.PagePanel1.Value(), 1);
  EXPECT_TRUE(w.butBrowse.Enabled());
  EXPECT_FALSE(general::boolLibUpdate);
  EXPECT_NE(storedLayout(), "new");
}

// The library is held wherever it is, from the moment it is used: one the upgrade
// moves to another folder (which another copy then cannot take, the folder used
// before let go), and one that start-up makes new. A folder another copy holds is
// refused, and the user may choose again.
TEST_F(LibraryUpgradeWindows, TheLibraryIsHeldWhereverItIsAndOneHeldElsewhereIsRefused) {
  const QString before = dir.path() + "/Before";
  general::fileLibrary = fw::FolderItem(before);
  runningCopy::claimLibrary();  // made new at start
  ASSERT_TRUE(QFileInfo(before).isDir());
  EXPECT_FALSE(lockableElsewhere(before));

  const QString moved = dir.path() + "/Cantavo Library";
  ASSERT_TRUE(QDir().mkpath(moved));
  const pid_t other = folderHolder::lockInChild(moved);
  ASSERT_GT(other, 0);
  int upgrades = 0;
  frmLibUpdate& w = frmLibUpdate::instance();
  w.upgrade = [&] { ++upgrades; };
  w.Show();
  w.PushButton2.Push();
  w.PushButton2.Push();
  w.RadioButton1(1).setValue(true);
  nextFolder = dir.path();
  w.butBrowse_Action();
  w.PushButton2.Push();  // Start Upgrade: another copy holds the folder
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("Another copy of Cantavo 2 uses it as its library."))
      << messages[0].toStdString();
  EXPECT_EQ(upgrades, 0);
  EXPECT_TRUE(w.Visible());
  EXPECT_FALSE(lockableElsewhere(before));  // still the one in use

  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  messages.clear();
  w.PushButton2.Push();  // Start Upgrade again
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  EXPECT_EQ(upgrades, 1);
  EXPECT_EQ(runningCopy::heldLibrary(), QFileInfo(moved).canonicalFilePath());
  EXPECT_FALSE(lockableElsewhere(moved));
  EXPECT_TRUE(lockableElsewhere(before));
  w.upgrade = {};
}

TEST_F(LibraryUpgradeWindows, QuitStoresNothingAndClosesTheMainWindowTheNormalWay) {
  frmLibUpdate& w = frmLibUpdate::instance();
  w.PushButton2.Push();
  w.RadioButton2(1).setValue(true);
  const QString before = storedLayout();
  EXPECT_EQ(closesAfter([&] { w.PushButton1.Push(); }), 1);
  EXPECT_TRUE(w.IsClosed());
  EXPECT_EQ(storedLayout(), before);
}

TEST_F(LibraryUpgradeWindows, TheNoticeListsTheErrorsOrHidesTheListAndEveryCloseEndsTheProgram) {
  struct Case {
    QString errors;
    int height;
  };
  for (const Case& c : {Case{"", 180}, Case{"There was an error copying 1.xml\nSecond\n", 400}}) {
    SCOPED_TRACE(c.height);
    general::strUpdateErrors = c.errors;
    frmUpdateComplete& n = frmUpdateComplete::instance();
    EXPECT_EQ(n.Width(), 674);
    EXPECT_EQ(n.Height(), c.height);
    EXPECT_EQ(n.textErrors.Visible(), !c.errors.isEmpty());
    EXPECT_EQ(n.PushButton1.Caption(), "Close Cantavo 2");
    EXPECT_TRUE(n.PushButton1.Default());
    EXPECT_EQ(n.PushButton1.Top() + n.PushButton1.Height(), c.height - 17);
    EXPECT_TRUE(n.Label2.Text().startsWith(
        "In order to use your new library you must restart Cantavo 2.\n\nClick the button"));
    if (!c.errors.isEmpty()) {
      EXPECT_EQ(
          n.ErrorText(),
          "The following errors were encountered whilst updating the library:\n\n" + c.errors);
    }
    EXPECT_EQ(closesAfter([&] { n.PushButton1.Push(); }), 1);
    n.Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The window manager's close acts as the button.
  frmUpdateComplete& n = frmUpdateComplete::instance();
  EXPECT_EQ(closesAfter([&] { n.Close(); }), 1);
}
