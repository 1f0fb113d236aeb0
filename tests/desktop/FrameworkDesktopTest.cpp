// The framework under real X input: modal windows and sheets, menu shortcuts,
// contextual menus, anchors, Tab order, tooltips, and the custom buttons'
// press, release-outside and Space; a sheet hidden and shown again takes the
// keyboard; a message box over a window that takes every key is answered; input held
// by a short wait acts on what it pointed at.
#include "Desktop.h"
#include "testDialogs.h"

#include "controls/flatButtonText.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/Canvas.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/MenuBar.h"
#include "platform/framework/Thread.h"
#include "platform/framework/Timer.h"
#include "platform/framework/Window.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PushButton.h"
#include "platform/framework/widgets/TextField.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace {

// Real modal loops for the tests of this file (the shared main answers them).
class RealModal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    fw::Window::setModalResponder(nullptr);
  }
  void TearDown() override {
    fw::Window::setModalResponder([](fw::Window&) {});
  }
};

class Dialog : public fw::Window {
 public:
  Dialog() {
    setFrame(Frame::Modal);
    setTitle(QStringLiteral("Dialog"));
    setBounds(200, 200, 240, 100);
    message.setText(QStringLiteral("Close me"));
    message.setBounds(20, 20, 200, 20);
    ok.setCaption(QStringLiteral("OK"));
    ok.setBounds(140, 60, 80, 28);
    ok.Action = [this] { Close(); };
  }
  fw::Label message{*this};
  fw::PushButton ok{*this};
};

class Host : public fw::Window {
 public:
  Host() {
    setTitle(QStringLiteral("Host"));
    setBounds(80, 80, 420, 300);
  }
};

// Clicks the dialog's OK once the modal loop shows it.
void clickOkWhenShown(Dialog*& dialog) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, &dialog] {
    if (dialog == nullptr || !dialog->ok.widget()->isVisible()) return;
    poll->deleteLater();
    desktop::waitForExposed(dialog->widget());
    desktop::screenshot(dialog->widget(), QStringLiteral("framework-modal-dialog"));
    desktop::click(desktop::centreOf(dialog->ok.widget()));
  });
  poll->start(50);
}

TEST_F(RealModal, ShowModalAndShowModalWithinBlockTheCallerWhileTimersAndThreadsRun) {
  Host host;
  host.Open();
  ASSERT_TRUE(desktop::showActive(host.widget()));
  for (bool sheet : {false, true}) {
    int ticks = 0;
    int steps = 0;
    bool running = true;
    fw::Timer timer;
    timer.setPeriod(10);
    timer.Action = [&] { ++ticks; };
    timer.setRunMode(fw::Timer::RunModes::Multiple);
    fw::Thread worker;
    worker.RunFn = [&] {
      while (running) {
        ++steps;
        worker.Sleep(5);
      }
    };
    worker.Start();

    Dialog* dialog = new Dialog;  // deletes itself after closing
    dialog->Open();
    clickOkWhenShown(dialog);
    if (sheet) {
      dialog->ShowModalWithin(host);
    } else {
      dialog->ShowModal();
    }
    // Back only once the user closed it; meanwhile the others ran.
    EXPECT_TRUE(dialog->IsClosed()) << "sheet " << sheet;
    EXPECT_GT(ticks, 2) << "sheet " << sheet;
    EXPECT_GT(steps, 2) << "sheet " << sheet;
    running = false;
    timer.setRunMode(fw::Timer::RunModes::Off);
    worker.Stop();
    dialog = nullptr;
    ASSERT_TRUE(desktop::waitUntil([&] { return worker.State() == fw::Thread::NotRunning; }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  host.Close();
}

TEST_F(RealModal, AThreadThatOpensAModalWindowLetsTheOthersRunAndSeesItClose) {
  Host host;
  host.Open();
  ASSERT_TRUE(desktop::showActive(host.widget()));
  int steps = 0;
  bool done = false;
  fw::Thread* seenInHandler = reinterpret_cast<fw::Thread*>(1);
  Dialog* dialog = new Dialog;
  dialog->Open();
  dialog->ok.Action = [&] {
    seenInHandler = fw::Thread::Current();
    dialog->Close();
  };
  fw::Thread asker;
  asker.RunFn = [&] {
    dialog->ShowModal();
    done = true;
  };
  fw::Thread other;
  other.RunFn = [&] {
    while (!done) {
      ++steps;
      other.Sleep(5);
    }
  };
  clickOkWhenShown(dialog);
  asker.Start();
  other.Start();
  ASSERT_TRUE(desktop::waitUntil([&] { return done; }, 60000));
  EXPECT_EQ(seenInHandler, nullptr);
  EXPECT_GT(steps, 2);
  other.Stop();
  host.Close();
}

// A focusable control that serves the Edit menu's Copy itself.
class Editor : public fw::Canvas {
 public:
  explicit Editor(fw::Window& w) : fw::Canvas(w) {
    setAcceptFocus(true);
    AddMenuHandler("EditCopy", [this] {
      ++copies;
      return true;
    });
  }
  int copies = 0;
};

class MenuHost : public fw::Window {
 public:
  MenuHost() {
    setTitle(QStringLiteral("Menus"));
    setBounds(100, 100, 360, 220);
    fw::MenuItem* file = bar.Append(std::make_unique<fw::MenuItem>("FileMenu", "File"));
    fw::MenuItem* open =
        file->Append(std::make_unique<fw::MenuItem>("FileOpen", "Add to Playlist..."));
    open->setKeyboardShortcut("Cmd+O");
    fw::MenuItem* edit = bar.Append(std::make_unique<fw::MenuItem>("EditMenu", "Edit"));
    edit->Append(std::make_unique<fw::MenuItem>("EditCopy", "&Copy"))->setKeyboardShortcut("Cmd+C");
    setMenuBar(&bar);
    editor.setBounds(20, 20, 100, 60);
  }
  Editor editor{*this};
  void Event_AddMenuHandlers() override {
    AddMenuHandler("fileopen", [this] {
      trace << "FileOpen";
      return true;
    });
  }
  void Event_EnableMenuItems() override { trace << "refresh"; }
  fw::MenuBar bar;
  QStringList trace;
};

TEST(DesktopFramework, AShortcutRunsItsHandlerAfterTheRefreshAndNothingWithTheBarOff) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  MenuHost w;
  w.Open();
  ASSERT_TRUE(desktop::showActive(w.widget()));
  desktop::key("ctrl+o");
  ASSERT_TRUE(desktop::waitUntil([&] { return w.trace.size() >= 2; }));
  EXPECT_EQ(w.trace, (QStringList{"refresh", "FileOpen"}));
  desktop::screenshot(w.widget(), QStringLiteral("framework-menu-bar"));

  w.bar.setEnabled(false);
  w.trace.clear();
  desktop::key("ctrl+o");  // returns once the key has been handled
  EXPECT_TRUE(w.trace.isEmpty());
  w.bar.setEnabled(true);
  desktop::key("ctrl+o");
  ASSERT_TRUE(desktop::waitUntil([&] { return w.trace.contains("FileOpen"); }));

  // Copy has no handler on the window: the focused control serves it.
  w.editor.SetFocus();
  ASSERT_TRUE(desktop::waitUntil([&] { return w.editor.HasFocus(); }));
  desktop::key("ctrl+c");
  ASSERT_TRUE(desktop::waitUntil([&] { return w.editor.copies == 1; }));
  w.Close();
}

class ContextPad : public fw::Canvas {
 public:
  using fw::Canvas::Canvas;
  void Paint(fw::Graphics& g, const QRegion&) override {
    g.setForeColor(QColor(220, 220, 200));
    g.FillRect(0, 0, g.Width(), g.Height());
  }
  bool ConstructContextualMenu(fw::MenuItem& base, int, int) override {
    base.AddItem(QStringLiteral("Copy"), 1);
    base.AddItem(QStringLiteral("Paste"), 2);
    return true;
  }
  bool ContextualMenuAction(fw::MenuItem& hit) override {
    chosen = hit.Text();
    return true;
  }
  QString chosen;
};

class PadHost : public fw::Window {
 public:
  PadHost() {
    setTitle(QStringLiteral("Pad"));
    setBounds(120, 120, 320, 200);
    pad.setBounds(20, 20, 200, 120);
  }
  ContextPad pad{*this};
};

TEST(DesktopFramework, AContextualMenuIsChosenWithThePointer) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  PadHost w;
  w.Open();
  ASSERT_TRUE(desktop::showActive(w.widget()));
  desktop::chooseFromNextPopup(1, QStringLiteral("framework-contextual-menu"));
  desktop::click(desktop::globalPos(w.pad.widget(), QPoint(50, 50)), 3);
  ASSERT_TRUE(desktop::waitUntil([&] { return !w.pad.chosen.isEmpty(); }));
  EXPECT_EQ(w.pad.chosen, QStringLiteral("Paste"));
  w.Close();
}

class Form : public fw::Window {
 public:
  Form() {
    setTitle(QStringLiteral("Form"));
    setBounds(60, 60, 400, 200);
    // Made in one order, tabbed in another.
    const char* captions[] = {"Third", "First", "Second"};
    const int order[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
      buttons[i].setCaption(QString::fromLatin1(captions[i]));
      buttons[i].setBounds(20 + 110 * i, 20, 100, 28);
      buttons[i].setTabIndex(order[i]);
    }
    buttons[1].setHelpTag(QStringLiteral("Starts here"));
    ok.setCaption(QStringLiteral("OK"));
    ok.setBounds(300, 150, 80, 28);
    ok.setLockLeft(false);
    ok.setLockTop(false);
    ok.setLockRight(true);
    ok.setLockBottom(true);
    ok.setTabStop(false);
    wide.setBounds(20, 100, 360, 20);
    wide.setLockRight(true);
    wide.setText(QStringLiteral("stretches with the window"));
  }
  fw::PushButton buttons[3] = {fw::PushButton(*this), fw::PushButton(*this), fw::PushButton(*this)};
  fw::PushButton ok{*this};
  fw::Label wide{*this};
};

TEST(DesktopFramework, TabFollowsTabIndexTooltipsShowAndAnchorsHoldThroughAResize) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  Form w;
  w.Open();
  ASSERT_TRUE(desktop::showActive(w.widget()));
  w.buttons[1].SetFocus();
  ASSERT_TRUE(desktop::waitUntil([&] { return w.buttons[1].HasFocus(); }));
  desktop::key("Tab");
  ASSERT_TRUE(desktop::waitUntil([&] { return w.buttons[2].HasFocus(); }));
  desktop::key("Tab");
  ASSERT_TRUE(desktop::waitUntil([&] { return w.buttons[0].HasFocus(); }));

  desktop::moveTo(desktop::centreOf(w.buttons[1].widget()));
  ASSERT_TRUE(desktop::waitUntil([] { return QToolTip::isVisible(); }, 60000));
  EXPECT_EQ(QToolTip::text(), QStringLiteral("Starts here"));

  // The window manager's (here X's) resize of the real window.
  desktop::xdo({"windowsize", QString::number(w.widget()->winId()), "500", "260"});
  ASSERT_TRUE(desktop::waitUntil([&] { return w.Width() == 500 && w.Height() == 260; }));
  EXPECT_EQ(w.ok.Left(), 400);
  EXPECT_EQ(w.ok.Top(), 210);
  EXPECT_EQ(w.wide.Width(), 460);
  EXPECT_EQ(w.buttons[0].Left(), 20);
  desktop::screenshot(w.widget(), QStringLiteral("framework-anchors-after-resize"));
  w.Close();
}

class ButtonHost : public fw::Window {
 public:
  ButtonHost() {
    setTitle(QStringLiteral("Buttons"));
    setBounds(140, 140, 300, 160);
    button.setBounds(40, 40, 120, 30);
    button.setCaption(QStringLiteral("Press"));
    button.Click = [this] { ++clicks; };
  }
  flatButtonText button{*this};
  int clicks = 0;
};

TEST(DesktopFramework, ACustomButtonReleasedOutsideDoesNotClickAndSpaceClicksItWhenFocused) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  ButtonHost w;
  w.Open();
  ASSERT_TRUE(desktop::showActive(w.widget()));
  const QPoint inside = desktop::centreOf(w.button.widget());
  const QPoint outside = desktop::globalPos(w.button.widget(), QPoint(200, 80));

  desktop::click(inside);
  ASSERT_TRUE(desktop::waitUntil([&] { return w.clicks == 1; }));

  desktop::moveTo(inside);
  desktop::press();
  ASSERT_TRUE(desktop::waitUntil([&] { return w.button.boolMouseDown(); }));
  desktop::moveTo(outside);
  desktop::release();
  ASSERT_TRUE(desktop::waitUntil([&] { return !w.button.boolMouseDown(); }));
  EXPECT_EQ(w.clicks, 1);
  EXPECT_FALSE(w.button.boolMouseOver());

  w.button.canFocus().SetFocus();
  ASSERT_TRUE(desktop::waitUntil([&] { return w.button.canFocus().HasFocus(); }));
  desktop::screenshot(w.widget(), QStringLiteral("framework-button-focus-ring"));
  desktop::key("space");
  ASSERT_TRUE(desktop::waitUntil([&] { return w.clicks == 2; }));
  w.Close();
}

class Sheet : public fw::Window {
 public:
  Sheet() {
    setFrame(Frame::Sheet);
    setBounds(0, 0, 260, 90);
    field.setBounds(20, 20, 220, 24);
  }
  void Event_Activate() override { ++activations; }
  fw::TextField field{*this};
  int activations = 0;
};

// A sheet hidden and shown again at once, in one turn of the event loop (as code
// that fills it afresh does), is the active window again once X has given it the
// focus: its field has the keyboard focus and what is typed goes into it.
TEST(DesktopFramework, ASheetHiddenAndShownAgainAtOnceIsActiveAndTakesTheKeys) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  Host host;
  host.Open();
  ASSERT_TRUE(desktop::showActive(host.widget()));
  Sheet sheet;
  sheet.Open();
  sheet.ShowWithin(host);
  const qulonglong xid = sheet.widget()->winId();
  ASSERT_TRUE(desktop::waitForExposed(sheet.widget()));
  ASSERT_TRUE(desktop::focus(xid));  // as a window manager gives it
  ASSERT_TRUE(desktop::waitUntil([&] { return sheet.widget()->isActiveWindow(); }));
  sheet.field.SetFocus();
  ASSERT_TRUE(desktop::waitUntil([&] { return sheet.field.HasFocus(); }));
  const int before = sheet.activations;

  sheet.Hide();
  sheet.ShowWithin(host);
  ASSERT_TRUE(desktop::waitForExposed(sheet.widget()));
  ASSERT_TRUE(desktop::focus(xid));
  EXPECT_TRUE(sheet.widget()->isActiveWindow());
  EXPECT_GT(sheet.activations, before);
  EXPECT_TRUE(sheet.field.HasFocus());
  desktop::type("ab");
  EXPECT_EQ(sheet.field.Text(), QStringLiteral("ab"));
  desktop::screenshot(sheet.widget(), QStringLiteral("framework-sheet-shown-again"));
  sheet.Close();
  host.Close();
}

// A window that captures a key (setTakesAllKeys), shown modal.
class KeyCapture : public fw::Window {
 public:
  KeyCapture() {
    setFrame(Frame::Modal);
    setTitle(QStringLiteral("Capture"));
    setBounds(200, 200, 240, 100);
    setTakesAllKeys(true);
  }
  bool Event_KeyDown(const QString& key) override {
    keys += key;
    return true;
  }
  QString keys;
};

// The capture window takes the keys typed into it; a message box opened over it then
// takes its own keys from the keyboard: Return presses its default button.
TEST_F(RealModal, AMessageBoxOverAWindowTakingAllKeysIsAnsweredFromTheKeyboard) {
  fw::DialogGateway::setResponder(nullptr);
  Host host;
  host.Open();
  ASSERT_TRUE(desktop::showActive(host.widget()));
  KeyCapture capture;
  bool captured = false;
  bool boxShown = false;
  bool boxClosed = false;
  int answer = -2;
  QTimer::singleShot(0, [&] {
    // Inside the capture window's modal loop.
    const bool active = desktop::waitForExposed(capture.widget()) &&
                        desktop::focus(capture.widget()->winId()) &&  // as a window manager does
                        desktop::waitUntil([&] { return capture.widget()->isActiveWindow(); });
    if (active) {
      desktop::type("a");
      captured = desktop::waitUntil([&] { return capture.keys == QStringLiteral("a"); });
    }
    if (captured) {
      QTimer::singleShot(0, [&] {
        // Inside the message box's modal loop.
        QMessageBox* box = nullptr;
        boxShown = desktop::waitUntil([&] {
          box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          return box != nullptr && box->isVisible() && box->isActiveWindow();
        });
        if (!boxShown) return;
        desktop::screenshot(box, QStringLiteral("framework-message-box-over-key-capture"));
        desktop::key(QStringLiteral("Return"));
        boxClosed = desktop::waitUntil([&] { return !box->isVisible(); }, 30000);
        if (!boxClosed) fw::DialogGateway::dismissOpenDialogs();
      });
      fw::DialogRequest request;
      request.text = QStringLiteral("Keep the new key?");
      request.buttons = {QStringLiteral("Keep"), QStringLiteral("Drop")};
      request.defaultButton = 1;
      answer = fw::DialogGateway::ask(request).button;
    }
    capture.Close();
  });
  capture.ShowModal();
  testDialogs::installDefaultResponder();
  EXPECT_TRUE(captured) << "typed into the capture window: " << capture.keys.toStdString();
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(boxClosed) << "the box never took Return";
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(capture.keys, QStringLiteral("a"));  // Return was the box's alone
  host.Close();
}

}  // namespace

namespace {

// A list of eight tracks, "Track A" … "Track H" tagged "a" … "h": Delete asks whether to
// remove the selected one and removes it on Yes; Return on the list is traced.
class TrackWindow : public fw::Window {
 public:
  TrackWindow() : list(*this) {
    setTitle(QStringLiteral("Tracks"));
    setBounds(80, 80, 260, 260);
    list.setBounds(0, 0, 260, 260);
    list.setHasHeading(true);
    list.setHeading(0, QStringLiteral("Title"));
    list.setDefaultRowHeight(24);
    fill("abcdefgh");
    list.KeyDown = [this](const QString& key) {
      if (key == QString(QChar(13))) {
        trace << QStringLiteral("return on the list");
        return true;
      }
      if (key != QString(QChar(127)) || list.ListIndex() < 0) return false;
      const int r = list.ListIndex();
      fw::DialogRequest request;
      request.text = QStringLiteral("Remove %1?").arg(list.Cell(r, 0));
      request.buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
      request.defaultButton = 0;
      request.cancelButton = 1;
      if (fw::DialogGateway::ask(request).button == 0) {
        trace << QStringLiteral("removed ") + list.CellTag(r, 0).toString();
        list.RemoveRow(r);
      }
      return true;
    };
  }
  void fill(const QString& tags) {
    list.DeleteAllRows();
    for (const QChar t : tags) {
      list.AddRow(QStringLiteral("Track ") + t.toUpper());
      list.setCellTag(list.LastIndex(), 0, QString(t));
    }
  }
  QPoint rowOnScreen(const QString& tag) const {
    const auto* view = static_cast<const QAbstractItemView*>(list.widget());
    const QRect cell = view->visualRect(view->model()->index(list.RowWithTag(0, tag), 0));
    return view->viewport()->mapToGlobal(cell.center());
  }
  QStringList tags() const {
    QStringList out;
    for (int r = 0; r < list.RowCount(); ++r) out << list.CellTag(r, 0).toString();
    return out;
  }
  QStringList trace;
  fw::ListBox list;
};

}  // namespace

// During a short wait (a search's wait for a sort to land, which then refills the rows):
// a row clicked, Delete, another row clicked, Delete, Return. Once the wait has ended the
// rows stand in another order: the first click selects the row it pointed at, wherever it
// is now, and its Delete asks about that row; the question takes only what is given after
// it shows, so the rest (the second click, its Delete, the Return) is dropped, and answered
// Yes it removes that row alone. Nothing acts on the list behind it.
TEST_F(RealModal, HeldClicksActOnTheRowsPointedAtAndAQuestionTakesOnlyLaterInput) {
  fw::DialogGateway::setResponder(nullptr);
  TrackWindow w;
  w.Open();
  ASSERT_TRUE(desktop::showActive(w.widget()));
  QString asked;
  bool heldAtQuestion = true;
  bool answered = false;
  {
    fw::BusyCommand wait(fw::BusyCommand::Input::Held);
    desktop::click(w.rowOnScreen("c"));
    desktop::key("Delete");
    desktop::click(w.rowOnScreen("f"));
    desktop::key("Delete");
    desktop::key("Return");
    // Each press with its release.
    ASSERT_TRUE(desktop::waitUntil([] { return fw::BusyCommand::heldInputCount() == 10; }))
        << fw::BusyCommand::heldInputCount();
    EXPECT_TRUE(w.trace.isEmpty());
    EXPECT_EQ(w.list.ListIndex(), -1);
    w.fill("hgfedcba");  // the wait's own work
    desktop::screenshot(w.widget(), QStringLiteral("held-input-framework-refilled"));
    // Once the held Delete's question shows: what was held is gone, and the box is answered
    // Yes with the pointer.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible() || !box->isActiveWindow()) return;
      poll->deleteLater();
      asked = box->text();
      heldAtQuestion = fw::BusyCommand::heldInputCount() != 0;
      desktop::waitForExposed(box);
      desktop::screenshot(box, QStringLiteral("held-input-framework-question"));
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == QStringLiteral("Yes")) desktop::click(desktop::centreOf(b));
      }
      answered = desktop::waitUntil([box] { return !box->isVisible(); }, 30000);
      if (!answered) fw::DialogGateway::dismissOpenDialogs();
    });
    poll->start(50);
  }
  ASSERT_TRUE(desktop::waitUntil([&] { return answered || !w.trace.isEmpty(); }));
  QCoreApplication::processEvents();
  testDialogs::installDefaultResponder();
  EXPECT_EQ(asked, QStringLiteral("Remove Track C?"));
  EXPECT_FALSE(heldAtQuestion);
  EXPECT_TRUE(answered);
  EXPECT_EQ(w.trace, QStringList{QStringLiteral("removed c")});
  EXPECT_EQ(w.tags(), (QStringList{"h", "g", "f", "e", "d", "b", "a"}));
  EXPECT_EQ(fw::BusyCommand::heldInputCount(), 0);
  desktop::screenshot(w.widget(), QStringLiteral("held-input-framework-removed"));
  w.Close();
}
