// The preferences window: what it builds, what opening shows, what each control
// writes and when, what "OK" stores (clamped) and what reopening shows, the
// restart question, Clear Cache, and the capture of a shortcut key through
// real key events sent to the capture dialog.
#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/modPrefs.h"
#include "app/modReusableMethods.h"
#include "app/shortcutKeys.h"
#include "app/shortcutTable.h"
#include "audio/core/playerModule.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Window.h"
#include "platform/system/ShowURL.h"
#include "platform/system/SystemLog.h"
#include "testDialogs.h"
#include "windows/frmKey.h"
#include "windows/frmPrefs.h"

#include "Fixtures.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QUrl>

#include <set>

namespace {

// Filled by logSink while a test runs. It is global because the sink is a plain function with no
// context through which it could reach a fixture's member.
QStringList gLog;
void logSink(const QString& line) { gLog << line; }

// A fresh preference store and the state a start gives.
class Preferences : public ::testing::Test {
 protected:
  // The store is closed before its file is removed, so that no open handle carries on with the old
  // contents, and resetState() runs before loadPrefs(), so that what one test stored or set does
  // not reach the next. The second close leaves the test to open the store afresh.
  void SetUp() override {
    modPrefs::closePrefsDB();
    QFile::remove(general::prefsFile().NativePath());
    general::resetState();
    general::loadPrefs();
    modPrefs::closePrefsDB();
    gLog.clear();
    sys::SystemLog::setSink(&logSink);
  }
  // The capture dialog goes first, then the window it belongs to. The window closes through its OK
  // action, which writes to the store, so closePrefsDB() comes after it. The sink and both
  // responders are global and are put back for the next test.
  void TearDown() override {
    if (frmKey* k = frmKey::existing()) k->Close();
    if (frmPrefs* p = frmPrefs::existing()) {
      // With the kept folder equal to the library in use, OK finds no change and asks no restart
      // question. A question here would reach a responder that may refer to locals of a test that
      // has already returned.
      p->fileKeepLibrary = general::fileLibrary;
      p->PushButton1_Action();
    }
    sys::SystemLog::setSink(nullptr);
    fw::DialogGateway::setResponder({});
    fw::Window::setModalResponder([](fw::Window&) {});
    modPrefs::closePrefsDB();
    // No event loop runs between two tests, so objects waiting for their deferred deletion are
    // destroyed here by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Reads what the file holds, not what the program's variables hold, which is how the tests tell
  // "set" from "stored". The text "missing" stands out from an empty value, and the store is
  // closed again so that the next reader opens it anew.
  static QString stored(const QString& tag) {
    const QString v = modPrefs::prefsRead(tag, general::prefsFile(), "missing", {});
    modPrefs::closePrefsDB();
    return v;
  }
};

// Answers every dialog with `button` and records the texts.
struct Answers {
  // Index of the button to press: 0 is the first one, such as "OK" or "Yes", 1 the second. It is
  // read when a dialog asks, so a test can change it between two actions.
  int button = 0;
  QStringList texts;
  std::vector<fw::DialogRequest::Icon> icons;
  // Runs parallel to texts and icons: index i in each of the three belongs to the same dialog.
  QList<QStringList> buttons;
  Answers() {
    // The responder captures this object by address, so the object must stay where it is for as
    // long as dialogs can be asked. Creating one replaces whatever responder the test had set
    // before.
    fw::DialogGateway::setResponder([this](const fw::DialogRequest& r) {
      texts << r.text;
      icons.push_back(r.icon);
      buttons << r.buttons;
      return fw::DialogAnswer{button, {}, {}};
    });
  }
};

}  // namespace

// Checks the layout by rules rather than by fixed positions, so the design's numbers can change
// without this test. Only the counts, captions, limits and ranges are pinned to values.
TEST_F(Preferences, BuildsThreeTabsEighteenKeyButtonsAndEveryHiddenControlOutOfSight) {
  frmPrefs& w = frmPrefs::instance();
  EXPECT_EQ(w.Title(), "Preferences");
  EXPECT_EQ(w.Width(), frmPrefsDesign::kWidth);
  EXPECT_EQ(w.Height(), frmPrefsDesign::kHeight);
  EXPECT_FALSE(w.Resizeable());
  ASSERT_EQ(w.TabPanel1.PanelCount(), 3);
  EXPECT_EQ(w.TabPanel1.Caption(0), "General");
  EXPECT_EQ(w.TabPanel1.Caption(1), "Keys");
  EXPECT_EQ(w.TabPanel1.Caption(2), "Advanced");
  EXPECT_EQ(w.TabPanel1.Value(), 0);
  EXPECT_TRUE(w.PushButton1.Default());
  EXPECT_FALSE(w.PushButton1.Cancel());

  // What the design must give whatever its numbers: every shown control inside the
  // window, those on a tab inside the tab panel, no two shown controls of one page or of
  // the window overlapping (the tab panel holds the pages' controls), and every control
  // hidden on the window itself wholly out of sight.
  const QRect window(0, 0, w.Width(), w.Height());
  const QRect panel(w.TabPanel1.Left(), w.TabPanel1.Top(), w.TabPanel1.Width(),
                    w.TabPanel1.Height());
  // Serves two purposes: it recognises a page when the page itself turns up among the window's
  // controls, and, through Parent(), a control that lies on a page.
  std::set<const fw::Control*> pages;
  for (int i = 0; i < w.TabPanel1.PanelCount(); ++i) pages.insert(&w.TabPanel1.Page(i));
  // A page's controls are compared with the window and the panel without any offset, so their Left
  // and Top count from the window's corner, not from the page's.
  const auto rect = [](const fw::Control* c) {
    return QRect(c->Left(), c->Top(), c->Width(), c->Height());
  };
  const auto describe = [&](const fw::Control* c) {
    const QRect r = rect(c);
    return QString("the control at %1, %2 (%3 x %4)")
        .arg(r.left())
        .arg(r.top())
        .arg(r.width())
        .arg(r.height())
        .toStdString();
  };
  std::vector<const fw::Control*> shown;
  for (const fw::Control* c : w.Controls()) {
    // The pages and the panel contain other controls by design, so they would fail the overlap
    // check below.
    if (pages.count(c) || c == &w.TabPanel1) continue;
    const QRect r = rect(c);
    const bool onPage = pages.count(c->Parent()) > 0;
    SCOPED_TRACE(describe(c));
    if (c->Visible()) {
      // QRect::contains accepts a rectangle that touches the edge from inside, so a control may
      // end exactly at the window's last pixel.
      EXPECT_TRUE(window.contains(r));
      if (onPage) {
        EXPECT_TRUE(panel.contains(r));
      }
      shown.push_back(c);
    } else if (!onPage) {
      // This holds for hidden controls placed on the window itself. One hidden on a page may keep
      // its place there, as the three on General do further down.
      EXPECT_FALSE(window.intersects(r));
    }
  }
  // Starting j at i + 1 compares each pair once and no control with itself. Rectangles that merely
  // adjoin pass: one covering pixels 0 to 9 does not intersect one starting at 10.
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const fw::Control* a = shown[i];
      const fw::Control* b = shown[j];
      // The pages share the same area and are shown one at a time, so controls of different pages
      // may lie at the same position.
      if (a->Parent() != b->Parent()) continue;
      EXPECT_FALSE(rect(a).intersects(rect(b))) << describe(a) << " and " << describe(b);
    }
  }

  // The Keys tab: its buttons alike, in two aligned columns; the others hidden.
  int onTab = 0;
  // Collects the distinct left edges. Eighteen buttons giving a set of two means that they stand
  // in exactly two columns, since a button one pixel off would add a third entry.
  std::set<int> columns;
  // The table's first button is the pattern for the size and style of the others, so no number is
  // needed here.
  const fw::PushButton& first = w.*frmPrefs::shortcutButtons().front().button;
  // The table holds pointers to members of the window, and w.*b.button turns one into this
  // window's button. It lists the hidden buttons as well as the eighteen on the tab.
  for (const frmPrefs::ShortcutButton& b : frmPrefs::shortcutButtons()) {
    fw::PushButton& button = w.*b.button;
    EXPECT_EQ(button.Width(), first.Width());
    EXPECT_EQ(button.Height(), first.Height());
    EXPECT_EQ(button.ButtonStyle(), first.ButtonStyle());
    if (button.Parent() == &w.TabPanel1.Page(1)) {
      ++onTab;
      columns.insert(button.Left());
      EXPECT_TRUE(button.Visible());
    } else {
      // A shortcut button that is not on the Keys page has no parent at all. It therefore counts
      // as hidden on the window, and the loop above has already required it to lie outside.
      EXPECT_EQ(button.Parent(), nullptr);
      EXPECT_FALSE(button.Visible());
    }
  }
  EXPECT_EQ(onTab, 18);
  EXPECT_EQ(columns.size(), 2u);

  // Hidden on General.
  for (fw::Control* c :
       {static_cast<fw::Control*>(&w.Separator3), static_cast<fw::Control*>(&w.chkRemote),
        static_cast<fw::Control*>(&w.chkMediaKeys)}) {
    // These stay on their page although hidden, and the next test shows that two of them, the
    // check boxes, still follow their settings.
    EXPECT_FALSE(c->Visible());
    EXPECT_EQ(c->Parent(), &w.TabPanel1.Page(0));
  }
  EXPECT_EQ(w.RadioButton1.Count(), 2);

  // Field limits and the slider's range and steps.
  EXPECT_EQ(w.txtJump.LimitText(), 2);
  // Two characters hold up to 99, the same number at which countdownSeconds() stops.
  EXPECT_EQ(w.txtCountdown.LimitText(), 2);
  EXPECT_EQ(w.txtLibrary.LimitText(), 0);
  // Values outside this range cannot come from the slider: a later test sets 5000 and gets 2000.
  EXPECT_EQ(w.sldBuffer.Minimum(), 1200);
  EXPECT_EQ(w.sldBuffer.Maximum(), 2000);
  EXPECT_EQ(w.sldBuffer.LineStep(), 1);
  EXPECT_EQ(w.sldBuffer.PageStep(), 20);
  EXPECT_EQ(w.popRender.ListCount(), 2);
  EXPECT_EQ(w.popRender.List(1), "Optimized for better pitch adjustments");
  EXPECT_EQ(w.Label14.TextColor(), QColor(15, 127, 254));
}

// The settings are given before instance() is called, because the window takes them over as it
// opens. The four numbers differ from each other (7, 4, 6, 9), so a field wired to the wrong
// setting shows the wrong text.
TEST_F(Preferences, OpeningShowsEverySettingHiddenOnesIncluded) {
  modReusableMethods::doDebug = 1;
  general::boolConfirmLibDel = false;
  general::boolConfirmListDel = true;
  general::boolUseRemote = false;
  general::boolMediaKeys = true;
  general::strLibLocation = "/opt/stretch/soundstretch";
  general::boolExternalLib = true;
  playerModule::boolUseNewRender = true;
  playerModule::intJump = 7;
  general::intMaxCountdown = 4;
  playerModule::intCountdownTrack = 6;
  playerModule::intCountdownPlay = 9;
  general::intBuffer = 1200;  // the design value: the label must follow all the same
  // Code 0 stands for no key and must show as "Undefined", while 77 is the code of the letter M.
  general::keyZoomIn = 0;
  general::keyMarker = 77;

  frmPrefs& w = frmPrefs::instance();
  EXPECT_TRUE(w.chkDEbug.Value());
  EXPECT_FALSE(w.chkConfirmLib.Value());
  EXPECT_TRUE(w.chkConfirmList.Value());
  EXPECT_FALSE(w.chkRemote.Value());
  EXPECT_TRUE(w.chkMediaKeys.Value());
  EXPECT_EQ(w.txtLibrary.Text(), "/opt/stretch/soundstretch");
  EXPECT_TRUE(w.chkExternal.Value());
  EXPECT_TRUE(w.txtLibrary.Enabled());
  EXPECT_TRUE(w.butBrowse.Enabled());
  EXPECT_EQ(w.popRender.ListIndex(), 1);
  EXPECT_EQ(w.txtJump.Text(), "7");
  EXPECT_EQ(w.txtCountdown.Text(), "4");
  EXPECT_EQ(w.txtTrackCountdown.Text(), "6");
  EXPECT_EQ(w.txtPlayCountdown.Text(), "9");
  EXPECT_EQ(w.sldBuffer.Value(), 1200);
  EXPECT_EQ(w.Label11.Text(), "1200 frames");
  // The default library: member 0, the field and its button disabled.
  EXPECT_TRUE(w.RadioButton1(0).Value());
  EXPECT_FALSE(w.txtMainLibrary.Enabled());
  EXPECT_FALSE(w.butBrowse1.Enabled());
  // The disabled field still shows the folder in use, so the path can be read even when it cannot
  // be edited.
  EXPECT_EQ(w.txtMainLibrary.Text(), general::defaultLibraryFolder().NativePath());
  EXPECT_EQ(w.fileKeepLibrary.NativePath(), general::fileLibrary.NativePath());
  // Captions from the key-name table, hidden buttons too.
  EXPECT_EQ(w.buttonPlay.Caption(), "Space");
  EXPECT_EQ(w.buttonPrev.Caption(), "Left");
  EXPECT_EQ(w.buttonStart.Caption(), "Return");
  EXPECT_EQ(w.buttonForward.Caption(), ".");
  EXPECT_EQ(w.buttonZoomin.Caption(), "Undefined");
  EXPECT_EQ(w.buttonAddMarker.Caption(), "M");
  EXPECT_EQ(w.buttonCountdown.Caption(), "Undefined");
}

// The choice between the two radio buttons is derived from the folder as the window opens. OK
// closes the first window, so the second instance() call builds a new one that looks at the folder
// again.
TEST_F(Preferences, ALibraryElsewhereSelectsTheSecondChoiceAndLetterCaseDoesNotCount) {
  QTemporaryDir elsewhere;
  general::fileLibrary = fw::FolderItem(elsewhere.path());
  {
    frmPrefs& w = frmPrefs::instance();
    EXPECT_TRUE(w.RadioButton1(1).Value());
    EXPECT_TRUE(w.txtMainLibrary.Enabled());
    EXPECT_TRUE(w.butBrowse1.Enabled());
    EXPECT_EQ(w.txtMainLibrary.Text(), elsewhere.path());
    Answers answers;
    // Opening copied the other folder into the window, so OK compares it with itself. A library
    // away from the default is no change as such.
    w.PushButton1_Action();  // nothing changed: no question
    EXPECT_TRUE(answers.texts.isEmpty());
  }
  // This path differs from the default in its letters' case alone, and must still select member 0.
  general::fileLibrary = fw::FolderItem(general::defaultLibraryFolder().NativePath().toUpper());
  frmPrefs& w = frmPrefs::instance();
  EXPECT_TRUE(w.RadioButton1(0).Value());
}

// Separates three moments: what a control writes at once, what waits for OK, and what a fresh
// start reads back from the file.
TEST_F(Preferences, ControlsWriteTheirSettingsAtOnceAndOKStoresEveryFieldClamped) {
  frmPrefs& w = frmPrefs::instance();
  w.chkDEbug.setValue(true);
  EXPECT_EQ(modReusableMethods::doDebug, 1);  // before OK
  w.chkConfirmList.setValue(false);
  EXPECT_FALSE(general::boolConfirmListDel);
  w.chkConfirmLib.setValue(false);
  w.chkRemote.setValue(false);
  w.chkMediaKeys.setValue(false);
  w.chkExternal.setValue(true);
  EXPECT_TRUE(general::boolExternalLib);
  EXPECT_TRUE(w.txtLibrary.Enabled());
  // Typing in this field writes the setting straight away, unlike the number fields below.
  w.txtLibrary.setText("/usr/bin/soundstretch");
  EXPECT_EQ(general::strLibLocation, "/usr/bin/soundstretch");
  w.popRender.setListIndex(1);
  EXPECT_TRUE(playerModule::boolUseNewRender);
  w.sldBuffer.setValue(1777);
  EXPECT_EQ(general::intBuffer, 1777);
  EXPECT_EQ(w.Label11.Text(), "1777 frames");
  w.sldBuffer.setValue(5000);  // the slider stops at its end
  EXPECT_EQ(general::intBuffer, 2000);
  // One text for each way of reading: "7." gives 7, "0" and the empty text fall back to the
  // countdown's 3, and "99" passes unchanged as the largest countdown.
  w.txtJump.setText("7.");
  w.txtCountdown.setText("0");
  w.txtPlayCountdown.setText("");
  w.txtTrackCountdown.setText("99");
  // The value from before the typing still stands, so a field left half-edited has no effect on
  // playback.
  EXPECT_EQ(playerModule::intJump, 5);  // the fields wait for OK

  Answers answers;
  w.PushButton1_Action();
  EXPECT_TRUE(answers.texts.isEmpty());
  EXPECT_EQ(frmPrefs::existing(), nullptr);
  EXPECT_EQ(playerModule::intJump, 7);
  EXPECT_EQ(general::intMaxCountdown, 3);
  EXPECT_EQ(playerModule::intCountdownPlay, 3);
  EXPECT_EQ(playerModule::intCountdownTrack, 99);

  // The expected texts show the values after clamping: the buffer is 2000 because the slider had
  // stopped there, and the countdown is 3 although "0" was typed. The key of Play was not touched,
  // yet OK stores it too: 32 is Space.
  const std::vector<std::pair<const char*, const char*>> expected = {
      {"Debug", "1"},
      {"ConfirmList", "0"},
      {"ConfirmLibrary", "0"},
      {"Remote", "0"},
      {"MediaKeys", "0"},
      {"externallib", "1"},
      {"liblocation", "/usr/bin/soundstretch"},
      {"renderer", "1"},
      {"buffer", "2000"},
      {"Jump", "7"},
      {"Countdown", "3"},
      {"countdownPlay", "3"},
      {"countdownTrack", "99"},
      {"keyPlay", "32"}};
  for (const auto& [tag, value] : expected) EXPECT_EQ(stored(tag), value) << tag;

  // A fresh start reads them, and the window shows them again.
  general::resetState();
  // The variables were reset just before, so whatever the new window shows can only have come
  // through the file.
  general::loadPrefs();
  frmPrefs& again = frmPrefs::instance();
  EXPECT_TRUE(again.chkDEbug.Value());
  EXPECT_FALSE(again.chkConfirmList.Value());
  EXPECT_FALSE(again.chkRemote.Value());
  EXPECT_TRUE(again.chkExternal.Value());
  EXPECT_EQ(again.txtLibrary.Text(), "/usr/bin/soundstretch");
  EXPECT_EQ(again.popRender.ListIndex(), 1);
  EXPECT_EQ(again.sldBuffer.Value(), 2000);
  EXPECT_EQ(again.Label11.Text(), "2000 frames");
  EXPECT_EQ(again.txtJump.Text(), "7");
  EXPECT_EQ(again.txtCountdown.Text(), "3");
  EXPECT_EQ(again.txtTrackCountdown.Text(), "99");
}

// Each row of the window's setting tables names a preference of the model;
// its control shows that preference as the window opens and writes it: a
// check box at once, a field when "OK" reads it, and "OK" stores it.
TEST_F(Preferences, EverySettingControlShowsAndWritesItsPreference) {
  // The names the model knows. A row whose tag is not among them would be a control without a
  // preference behind it, hence the ASSERT before the tag is used.
  const QStringList tags = general::preferenceTags();
  for (const frmPrefs::CheckBoxSetting& c : frmPrefs::checkBoxSettings()) {
    const QString tag = QString::fromLatin1(c.tag);
    ASSERT_TRUE(tags.contains(tag)) << c.tag;
    // Both directions are tried, so a box stuck at one value fails in one of the two passes. OK
    // closes the window at the end of a pass, and the next instance() call opens one that reads
    // the preference just set.
    for (const bool on : {true, false}) {
      SCOPED_TRACE(std::string(c.tag) + (on ? " on" : " off"));
      general::setPreferenceText(tag, on ? "1" : "0");
      frmPrefs& w = frmPrefs::instance();
      EXPECT_EQ((w.*c.box).Value(), on);
      (w.*c.box).setValue(!on);
      // Checked before OK: a check box changes its preference at the click. OK then only has to
      // carry it to the file.
      EXPECT_EQ(general::preferenceText(tag), on ? "0" : "1");
      w.PushButton1_Action();
      EXPECT_EQ(stored(tag), on ? "0" : "1");
    }
  }
  // "7" differs from what "0" is read as (5 for the jump, 3 for a countdown), so the change made
  // by OK is visible. The expected number comes from the row's own reader, and the loop needs to
  // know no field's lower limit.
  for (const frmPrefs::NumberSetting& n : frmPrefs::numberSettings()) {
    SCOPED_TRACE(n.tag);
    const QString tag = QString::fromLatin1(n.tag);
    ASSERT_TRUE(tags.contains(tag));
    general::setPreferenceText(tag, "7");
    frmPrefs& w = frmPrefs::instance();
    EXPECT_EQ((w.*n.field).Text(), "7");
    (w.*n.field).setText("0");
    EXPECT_EQ(general::preferenceText(tag), "7");  // the field waits for OK
    w.PushButton1_Action();
    EXPECT_EQ(general::preferenceText(tag), QString::number(n.read("0")));
    EXPECT_EQ(stored(tag), QString::number(n.read("0")));
  }
}

// The number at the start of the text counts, and what follows is ignored: "9x" is 9, "x9" has
// none. Empty, zero, negative and unreadable texts give 5 for the jump and 3 for a countdown. Only
// the countdown has an upper limit: 150 stays 150 for the jump but becomes 99, and "1e5" is read
// as 100000 before it is cut to 99.
TEST_F(Preferences, NumericFieldsReadAsTheFrameworkReadsNumbers) {
  struct Case {
    const char* text;
    int64_t jump;
    int64_t countdown;
  };
  for (const Case& c :
       {Case{"", 5, 3}, Case{"0", 5, 3}, Case{"-4", 5, 3}, Case{"12", 12, 12}, Case{"7.", 7, 7},
        Case{"x9", 5, 3}, Case{"9x", 9, 9}, Case{"150", 150, 99}, Case{"1e5", 100000, 99}}) {
    EXPECT_EQ(frmPrefs::jumpSeconds(c.text), c.jump) << c.text;
    EXPECT_EQ(frmPrefs::countdownSeconds(c.text), c.countdown) << c.text;
  }
}

// Goes through OK twice in the same window, answering the restart question first with Cancel and
// then with OK. The jump field is changed as well, to show that Cancel holds back unrelated
// settings too.
TEST_F(Preferences, AChangedLibraryAsksCancelStoresNothingOKStoresItAndEndsTheProgram) {
  QTemporaryDir chosen;
  // Taken before the window opens, so the check after Cancel holds whatever the fresh store has
  // under this tag.
  const QString before = stored("Jump");
  frmPrefs& w = frmPrefs::instance();
  w.RadioButton1(1).setValue(true);
  EXPECT_TRUE(w.butBrowse1.Enabled());
  // Stands in for the folder dialog: the chosen path goes into the answer's second member. The
  // Answers object below then replaces this responder.
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    EXPECT_EQ(r.kind, fw::DialogRequest::Kind::SelectFolder);
    return fw::DialogAnswer{0, chosen.path(), {}};
  });
  w.butBrowse1_Action();
  EXPECT_EQ(w.txtMainLibrary.Text(), chosen.path());
  // The window keeps the choice for itself. The library in use is compared with it when OK is
  // pressed.
  EXPECT_EQ(w.fileKeepLibrary.NativePath(), chosen.path());
  w.txtJump.setText("9");

  Answers answers;
  answers.button = 1;  // Cancel
  w.PushButton1_Action();
  ASSERT_EQ(answers.texts.size(), 1);
  EXPECT_EQ(answers.texts[0],
            "You have changed your library location. You will need to restart Cantavo to "
            "finalise this change.\n\nClick OK to close Cantavo now or Cancel to edit the "
            "location again.");
  EXPECT_EQ(answers.icons[0], fw::DialogRequest::Icon::Question);
  EXPECT_EQ(answers.buttons[0], (QStringList{"OK", "Cancel"}));
  // The very same window is still open, so the user can edit the location again and w remains
  // valid for the second attempt.
  EXPECT_EQ(frmPrefs::existing(), &w);
  EXPECT_EQ(playerModule::intJump, 5);
  EXPECT_EQ(stored("Jump"), before);

  answers.button = 0;  // OK: stored, closed, and the program asked to end
  int quits = 0;
  // Replaces the real ending of the program, which would take the test process with it. The window
  // must be gone by the time this is called, and the count shows that it happens once.
  frmPrefs::setQuitForRestart([&] {
    EXPECT_EQ(frmPrefs::existing(), nullptr);  // after the close
    ++quits;
  });
  w.PushButton1_Action();
  frmPrefs::setQuitForRestart({});
  EXPECT_EQ(quits, 1);
  // The second OK asks again: an earlier Cancel is not remembered as an answer.
  EXPECT_EQ(answers.texts.size(), 2);
  EXPECT_EQ(frmPrefs::existing(), nullptr);
  EXPECT_EQ(stored("librarypath"), chosen.path());
  // The bookmark is stored along with the path and must name the new folder, not the one in use
  // before.
  EXPECT_TRUE(stored("librarybookmark").contains(chosen.path() + "/_bookmark:"))
      << qPrintable(stored("librarybookmark"));
  EXPECT_EQ(stored("Jump"), "9");
}

// The field has not been written anywhere when the window closes, so a Close() that bypassed the
// OK action would lose the 11.
TEST_F(Preferences, AWindowManagerCloseTakesTheWayOfOK) {
  frmPrefs& w = frmPrefs::instance();
  w.txtJump.setText("11");
  w.Close();
  EXPECT_EQ(frmPrefs::existing(), nullptr);
  EXPECT_EQ(playerModule::intJump, 11);
  EXPECT_EQ(stored("Jump"), "11");
}

// Three files outside the cache serve as witnesses: one in a separate folder that links lead to,
// one in the temporary folder and one in the default library. They must survive every run below.
TEST_F(Preferences, ClearCacheEmptiesTheCacheFolderAndNothingElse) {
  general::checkCreateFolders();
  const QString cache = general::cacheFolder().NativePath();
  QTemporaryDir outside;
  const QString kept = outside.filePath("kept.peaks");
  ASSERT_TRUE(fixtures::writeFile(kept, "outside"));
  ASSERT_TRUE(fixtures::writeFile(general::tempFolder().NativePath() + "/work.wav", "temp"));
  ASSERT_TRUE(fixtures::writeFile(general::defaultLibraryFolder().NativePath() + "/index", "lib"));
  // One entry of each kind that deletion could treat differently: plain files, a link to a file
  // outside, a link to nothing, an empty folder and a folder with a file in it.
  const auto fill = [&] {
    fixtures::writeFile(cache + "/a.peaks", "a");
    fixtures::writeFile(cache + "/a.details", "b");
    fixtures::writeFile(cache + "/b-dm.peaks", "c");
    QFile::link(kept, cache + "/link.peaks");
    QFile::link(outside.filePath("gone"), cache + "/dangling");
    QDir().mkpath(cache + "/empty");
    fixtures::writeFile(cache + "/full/inside.peaks", "d");
  };
  fill();
  frmPrefs& w = frmPrefs::instance();
  Answers answers;
  answers.button = 1;  // No
  w.BevelButton1_Action();
  ASSERT_EQ(answers.texts.size(), 1);
  EXPECT_EQ(answers.texts[0], "This will remove all files in the folder:\n\n" + cache +
                                  "\n\nDo you wish to continue?");
  EXPECT_EQ(answers.icons[0], fw::DialogRequest::Icon::Question);
  EXPECT_EQ(answers.buttons[0], (QStringList{"Yes", "No"}));
  EXPECT_TRUE(QFile::exists(cache + "/a.peaks"));
  EXPECT_FALSE(gLog.contains("Waveform cache emptied"));

  modReusableMethods::doDebug = 1;
  answers.button = 0;  // Yes
  w.BevelButton1_Action();
  // QDir::System matters here: without it Qt leaves dangling links out of the list, and one that
  // had not been deleted would go unnoticed.
  EXPECT_EQ(QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList{"full"});  // a folder with something in it cannot go
  EXPECT_TRUE(QFile::exists(cache + "/full/inside.peaks"));  // nothing below is visited
  // The cache held a link to this file. Removing the link must not reach through to its target.
  EXPECT_EQ(fixtures::readFile(kept), "outside");
  EXPECT_TRUE(QFile::exists(general::tempFolder().NativePath() + "/work.wav"));
  EXPECT_TRUE(QFile::exists(general::defaultLibraryFolder().NativePath() + "/index"));
  EXPECT_TRUE(gLog.contains("Waveform cache emptied"));

  // An empty cache: nothing to delete, the line all the same.
  QDir(cache + "/full").removeRecursively();
  // Without this the line from the previous run would satisfy the next check.
  gLog.clear();
  w.BevelButton1_Action();
  EXPECT_TRUE(gLog.contains("Waveform cache emptied"));

  // A cache folder that is a link: what it leads to is left alone.
  QDir(cache).removeRecursively();
  // Now the cache's own path leads to the folder outside, so a deletion that followed it would
  // take the kept file.
  ASSERT_TRUE(QFile::link(outside.path(), cache));
  w.BevelButton1_Action();
  EXPECT_EQ(fixtures::readFile(kept), "outside");
  // Removes the link, not the folder it leads to. SetUp does not touch the cache, so the link
  // would otherwise still be there for later tests.
  QFile::remove(cache);
}

TEST_F(Preferences, TheExternalProgramsBrowseTakesTheFileAndItsBookmark) {
  QTemporaryDir dir;
  const QString program = dir.filePath("soundstretch");
  ASSERT_TRUE(fixtures::writeFile(program, "#!"));
  frmPrefs& w = frmPrefs::instance();
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    EXPECT_EQ(r.kind, fw::DialogRequest::Kind::OpenFile);
    return fw::DialogAnswer{0, program, {}};
  });
  w.butBrowse_Action();
  EXPECT_EQ(w.txtLibrary.Text(), program);
  EXPECT_EQ(general::strLibLocation, program);
  EXPECT_TRUE(general::strLibBookmark.contains("_bookmark:"));
  // Button -1 with an empty path is a cancelled dialog. Taking the path without looking at the
  // button would blank the location.
  fw::DialogGateway::setResponder([](const fw::DialogRequest&) {
    return fw::DialogAnswer{-1, {}, {}};
  });
  w.butBrowse_Action();  // cancelled: nothing changes
  EXPECT_EQ(general::strLibLocation, program);
}

TEST_F(Preferences, TheLinkOpensTheFolderHoldingTheLibraryInUse) {
  QUrl opened;
  sys::setDesktopOpener([&](const QUrl& url) {
    opened = url;
    return true;
  });
  frmPrefs& w = frmPrefs::instance();
  // Makes the window's pending choice differ from the library in use, so a link that followed the
  // pending choice would open the wrong folder. TearDown puts the two in step again before it
  // closes the window.
  w.fileKeepLibrary = fw::FolderItem("/somewhere/else");
  EXPECT_TRUE(w.Label14_MouseDown(3, 3));
  w.Label14_MouseUp(3, 3);
  EXPECT_EQ(opened.toLocalFile(), general::fileLibrary.Parent().NativePath());
  // The opener is global and TearDown does not restore it; the one set here refers to a local of
  // this test.
  testDialogs::installDefaultOpener();
}

// ---- Capture of a shortcut key ------------------------------------------------------------

namespace {

// A key as X delivers it to the focused control of the capture dialog.
struct Press {
  // Key and text are both given because neither is enough alone: Return and the keypad's Enter
  // share the text "\r", and the euro sign has no key of its own here, only its text.
  int key;
  QString text;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
};

// Runs a capture on `button` of the open window: the dialog receives `presses`
// in turn at its Cancel button (what has the focus), as real key events; when
// it is still open afterwards, its Cancel is clicked. Returns the label's text
// after each press.
QStringList capture(frmPrefs& w, fw::PushButton& button, const std::vector<Press>& presses,
                    bool cancelAfter = true) {
  // Pushing the button opens the dialog modally, and the modal responder is called with it in
  // place of a waiting user. The responder must therefore be set before Push(), and the whole
  // capture is over when Push() returns.
  QStringList labels;
  fw::Window::setModalResponder([&](fw::Window& shown) {
    auto* dialog = dynamic_cast<frmKey*>(&shown);
    // An ASSERT leaves the function it stands in, so a failure here ends the responder and not the
    // test.
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labkey.Text(), "Press a new shortcut key...");
    for (const Press& p : presses) {
      // A press that is accepted, or Escape, closes the dialog, and the remaining presses are not
      // sent. The list of labels is then shorter than the list of presses, which the caller can
      // check.
      if (dialog->IsClosed()) break;
      QWidget* target = dialog->PushButton1.widget();
      QKeyEvent down(QEvent::KeyPress, p.key, p.mods, p.text);
      // sendEvent delivers the event before it returns, so the label can be read right after the
      // release without running an event loop.
      QCoreApplication::sendEvent(target, &down);
      QKeyEvent up(QEvent::KeyRelease, p.key, p.mods, p.text);
      QCoreApplication::sendEvent(target, &up);
      // "closed" marks the press that ended the capture, so it cannot be confused with a label's
      // text.
      labels << (dialog->IsClosed() ? QStringLiteral("closed") : dialog->labkey.Text());
    }
    // When the last press was refused, or there was none, the dialog is still open, and Cancel
    // ends it with the old key kept.
    if (!dialog->IsClosed() && cancelAfter) dialog->PushButton1.Push();
  });
  button.Push();
  // The responder above refers to this call's locals, so it must not outlive the call.
  fw::Window::setModalResponder([](fw::Window&) {});
  (void)w;
  return labels;
}

// The two refusals differ: this one is for a key that another shortcut holds and that could become
// free, the next for a key that can be no shortcut at all.
const QString kInUse = QStringLiteral("Key already in use... Try again...");
const QString kCannot = QStringLiteral("Cannot be a shortcut... Try again...");

}  // namespace

// The cases run in one window and build on each other, so their order matters: the first gives A
// (65) to one button, and a later one expects A to be refused because of it. Inserting or moving a
// case can change what the others find in use.
TEST_F(Preferences, CaptureTableOfKeyPresses) {
  frmPrefs& w = frmPrefs::instance();
  struct Case {
    const char* what;
    fw::PushButton frmPrefs::*button;
    // Points at the program's own variable, so the check sees what the capture wrote and not a
    // copy taken earlier.
    int64_t* key;
    std::vector<Press> presses;
    int64_t code;         // the key's code afterwards
    const char* caption;  // the button's caption afterwards
    // These are counted from the first press, and all of them must show the text in refusedWith. A
    // case therefore cannot mix the two kinds of refusal.
    int refusals;         // presses refused before the last
    QString refusedWith = kInUse;
  };
  // The codes do not simply follow the text: "a" ends as 65 and the accented letter 0xE9 as 201,
  // which is 0xC9, its capital. Return is 13, while Enter with the keypad modifier must become 10.
  const Press tab{Qt::Key_Tab, "\t"}, up{Qt::Key_Up, ""}, down{Qt::Key_Down, ""},
      space{Qt::Key_Space, " "}, left{Qt::Key_Left, ""}, ret{Qt::Key_Return, "\r"},
      enter{Qt::Key_Enter, "\r", Qt::KeypadModifier}, backspace{Qt::Key_Backspace, "\b"},
      esc{Qt::Key_Escape, "\x1b"}, one{Qt::Key_1, "1"}, five{Qt::Key_5, "5"},
      dot{Qt::Key_Period, "."}, a{Qt::Key_A, "a"}, shiftB{Qt::Key_B, "B", Qt::ShiftModifier},
      eAcute{Qt::Key_Eacute, QString(QChar(0xE9))}, euro{Qt::Key_unknown, QString(QChar(0x20AC))},
      g{Qt::Key_G, "g"};
  using P = frmPrefs;
  const std::vector<Case> cases = {
      {"a letter, upper-cased", &P::buttonZoomin, &general::keyZoomIn, {a}, 65, "A", 0},
      {"Shift gives the same code", &P::buttonZoomOut, &general::keyZoomOut, {shiftB}, 66, "B", 0},
      {"its own key again", &P::buttonPlay, &general::keyPlay, {space}, 32, "Space", 0},
      {"Tab, arrows up and down, digits 1 and 5 refused; then a free key",
       &P::buttonRepeat,
       &general::keyRepeat,
       {tab, up, down, one, five, g},
       71,
       "G",
       5,
       kCannot},
      {"a key another shortcut holds",
       &P::buttonShuffle,
       &general::keyShuffle,
       {dot, left, space},
       83,
       "S",
       3},
      {"Escape keeps the key", &P::buttonSemiPlus, &general::keySemiPlus, {esc}, 61, "=", 0},
      {"refused, then Escape", &P::buttonSemiMin, &general::keySemiMin, {a, esc}, 45, "-", 1},
      {"Backspace", &P::buttonCentPlus, &general::keyCentPlus, {backspace}, 8, "Backspace", 0},
      {"the keypad's Enter is \"Enter\"",
       &P::buttonCentMin,
       &general::keyCentMin,
       {enter},
       10,
       "Enter",
       0},
      {"Return while Play from start holds it",
       &P::buttonTempoPlus,
       &general::keyTempoPlus,
       {ret},
       93,
       "]",
       1},
      {"a Latin-1 letter, upper-cased",
       &P::buttonTempoMin,
       &general::keyTempoMin,
       {eAcute},
       201,
       "\u00C9",
       0},
      {"beyond the table",
       &P::buttonNudgeForward,
       &general::keyNudgeForward,
       {euro},
       76,
       "L",
       1,
       kCannot},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QStringList labels = capture(w, w.*c.button, c.presses);
    EXPECT_EQ(*c.key, c.code);
    EXPECT_EQ((w.*c.button).Caption(), QString::fromUtf8(c.caption));
    // A shorter list means that a press before the last one closed the dialog. Being an ASSERT, it
    // also protects the indexing that follows.
    ASSERT_EQ(labels.size(), static_cast<qsizetype>(c.presses.size()));
    for (int i = 0; i < c.refusals; ++i) EXPECT_EQ(labels[i], c.refusedWith) << i;
    // For tab, up, down, 1, 5, g with five refusals, labels 0 to 4 carry the refusal and the sixth
    // must be "closed". When the refusals equal the presses, capture() had to cancel, and there is
    // no such entry.
    if (c.refusals < static_cast<int>(c.presses.size())) {
      EXPECT_EQ(labels.last(), "closed");
    }
    EXPECT_EQ(frmKey::existing(), nullptr);
  }
  // Space and Left captured by pressing them: Play takes Left once Previous gives it up.
  capture(w, w.buttonPrev, {space});
  // 28 is the code of Left. The refused press leaves the old code in place.
  EXPECT_EQ(general::keyPrev, 28);  // Space is Play's
  // Two buttons cannot swap keys directly, as each would find the other's in use. Play moves to P,
  // which frees 32; Previous takes 32, which frees 28; then Play can take 28.
  capture(w, w.buttonPlay, {Press{Qt::Key_P, "p"}});
  capture(w, w.buttonPrev, {space});
  EXPECT_EQ(general::keyPrev, 32);
  capture(w, w.buttonPlay, {left});
  EXPECT_EQ(general::keyPlay, 28);
  EXPECT_EQ(w.buttonPlay.Caption(), "Left");
  EXPECT_EQ(w.buttonPrev.Caption(), "Space");
}

TEST_F(Preferences, CaptureEdgesTheCountInKeysCancelAndTheCloseBox) {
  frmPrefs& w = frmPrefs::instance();
  // A key held only by the count-ins before a track or play is free.
  general::keyCountdownTrack = 'Q';
  // Afterwards both variables hold 81, the code of Q. The capture takes nothing away from the
  // count-in.
  capture(w, w.buttonZoomin, {Press{Qt::Key_Q, "q"}});
  EXPECT_EQ(general::keyZoomIn, 'Q');
  EXPECT_EQ(general::keyCountdownTrack, 'Q');
  // The count-in keys' own buttons compare against the others like any button.
  capture(w, w.buttonCountdownPlay, {Press{Qt::Key_R, "r"}, Press{Qt::Key_W, "w"}});
  // R was refused because another shortcut holds it, and W was accepted as the second press.
  EXPECT_EQ(general::keyCountdownPlay, 'W');
  EXPECT_EQ(w.buttonCountdownPlay.Caption(), "W");

  // Cancel, and the close box: the old key stays, captions refreshed unchanged.
  capture(w, w.buttonNext, {});
  EXPECT_EQ(general::keyNext, 29);
  // Closes the dialog as its close box would, without any key or Cancel, so capture() is not used
  // here.
  fw::Window::setModalResponder([](fw::Window& shown) { shown.Close(); });
  w.buttonNext.Push();
  EXPECT_EQ(general::keyNext, 29);
  EXPECT_EQ(w.buttonNext.Caption(), "Right");

  // A stored code the table does not name shows an empty caption.
  general::keyMarkerNext = 9000;
  // The code was changed behind the window's back, so the captions have to be refreshed by hand.
  // An unknown code gives an empty caption, unlike 0, which shows "Undefined".
  w.populateKeys();
  EXPECT_EQ(w.buttonNextMarker.Caption(), "");

  // Saved with OK, and a duplicate left in the store is blanked at the next start.
  w.PushButton1_Action();
  EXPECT_EQ(stored("keyZoomIn"), "81");
  // Written directly to the file, because the capture dialog would refuse Q here. Next and Zoom in
  // now both have 81 in the store, and closing it makes loadPrefs() read that state.
  ASSERT_TRUE(modPrefs::prefsWrite("keyNext", "81", general::prefsFile(), QString()));
  modPrefs::closePrefsDB();
  general::resetState();
  general::loadPrefs();
  Answers answers;
  general::checkDupeKeys();
  ASSERT_EQ(answers.texts.size(), 1);
  EXPECT_EQ(answers.texts[0],
            "Some of your shortcut keys were duplicates. These keys have been blanked.\n\n"
            "Please edit your shortcut keys in the preferences.");
  frmPrefs& again = frmPrefs::instance();
  // One of the pair is blanked and the other keeps its key: Next becomes "Undefined" and Zoom in
  // still shows "Q".
  EXPECT_EQ(again.buttonNext.Caption() + again.buttonZoomin.Caption(), "UndefinedQ");
}

// Uses no fixture, so it sets up the state and the key-name table itself. Character 3 is how the
// keypad's Enter arrives here, and it is turned into 10, the code that the capture dialog stores
// for that key.
TEST(ShortcutCodes, TheKeypadEnterIsTheKeyNamedEnterForTheMainWindowToo) {
  general::resetState();
  general::setupKeys();
  EXPECT_EQ(shortcuts::keyCode(QString(QChar(3))), 10);
  EXPECT_EQ(general::arrayKeys.at(10), "Enter");
  EXPECT_EQ(shortcuts::keyCode(QString(QChar(13))), 13);
  general::keyZoomOut = 10;
  EXPECT_EQ(shortcuts::match(QString(QChar(3))).command, shortcuts::Command::ZoomOut);
  // Return keeps its own code 13, so giving Enter to a command does not make Return trigger it as
  // well.
  EXPECT_FALSE(shortcuts::match(QString(QChar(13))).taken);
}
