/*
 * Exercises windows, canvases, container controls, labels and dialogs without a user. Input is
 * made as Qt events and sent straight to a control's widget, and the small subclasses below record
 * which handlers ran in a trace that the tests compare. Closed windows are deleted through a
 * deferred event, so tests that follow a deletion deliver that event themselves. Dialogs are
 * answered by a responder installed for the length of one test and removed at its end.
 */
#include "RecordingApplication.h"

#include "platform/framework/Canvas.h"
#include "platform/framework/ContainerControl.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/Keys.h"
#include "platform/framework/NilObjectException.h"
#include "platform/framework/SingleWindow.h"
#include "platform/framework/Window.h"
#include "platform/framework/widgets/Label.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace {

class TestWindow : public fw::Window {
 public:
  void Event_Open() override { trace << "open"; }
  void Event_Close() override { trace << "close"; }
  QStringList trace;
};

class Pad : public fw::Canvas {
 public:
  using fw::Canvas::Canvas;
  void Paint(fw::Graphics& g, const QRegion&) override {
    g.setForeColor(Qt::red);
    g.FillRect(0, 0, g.Width(), g.Height());
    // Thrown after the fill, so a failing paint breaks off with drawing already done.
    if (throwInPaint) throw fw::NilObjectException(QStringLiteral("paint"));
  }
  bool MouseDown(int x, int y) override {
    trace << QStringLiteral("down %1,%2").arg(x).arg(y);
    // The answer decides whether the drag and the release that follow reach this canvas.
    return track;
  }
  void MouseDrag(int x, int y) override { trace << QStringLiteral("drag %1,%2").arg(x).arg(y); }
  void MouseUp(int x, int y) override { trace << QStringLiteral("up %1,%2").arg(x).arg(y); }
  bool KeyDown(const QString& key) override {
    // Text that is not exactly one character is recorded as -1, so a wrong key text shows up in
    // the comparison instead of being lost.
    keys << (key.size() == 1 ? key.at(0).unicode() : -1);
    return true;
  }
  QStringList trace;
  QList<int> keys;
  bool track = true;
  bool throwInPaint = false;
};

// The position is local to the widget. The left button is named as the cause of each event, while
// buttons holds what is still down, hence NoButton for a release.
void mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons buttons) {
  QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(Window, CloseRaisesItsEventHidesAndDeletesTheWindow) {
  auto* w = new TestWindow;
  bool forgotten = false;
  w->setOnClosed([&] { forgotten = true; });
  w->Open();
  // The second call must not raise the event again: the trace below holds "open" once.
  w->Open();
  w->Show();
  EXPECT_TRUE(w->Visible());
  QPointer<fw::Window> alive(w);
  w->widget()->close();  // the close box takes the same road as Close()
  EXPECT_TRUE(forgotten);
  // The closed window can still be read here, because its deletion waits for the deferred event
  // sent below.
  EXPECT_EQ(w->trace, (QStringList{"open", "close"}));
  EXPECT_FALSE(w->Visible());
  // No event loop runs in this test, so the deletion is delivered by hand. The pointer w is
  // dangling afterwards, and only the QPointer may be asked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
}

// A window deleted takes every widget of its own with it (its content area, its
// controls); a sheet shown within it is handed back whole to its own window.
TEST(Window, DeletedItTakesItsWidgetsWithItAndHandsItsSheetsBack) {
  // Counted before the sheet is made, so the sheet's two widgets appear as the + 2 at the end.
  const qsizetype before = QApplication::allWidgets().size();
  // Declared outside the block so that it outlives the window it is shown within.
  TestWindow sheet;
  QPointer<QWidget> sheetWidget(sheet.widget());
  {
    TestWindow w;
    fw::Canvas control(w);
    control.setBounds(0, 0, 40, 40);
    w.setBackColor(Qt::red);
    w.Show();
    sheet.ShowWithin(w);
    ASSERT_EQ(sheet.widget()->parentWidget(), w.widget());
  }
  ASSERT_FALSE(sheetWidget.isNull());
  EXPECT_EQ(sheet.widget()->parentWidget(), nullptr);
  // Only the sheet's window and its content area are left of what was made.
  EXPECT_EQ(QApplication::allWidgets().size(), before + 2);
}

// Two windows declared through the single-instance template, one per policy.
// Each records what instance() yields while it opens.
template <fw::AfterClose Policy>
class OneWindow : public fw::SingleWindow<OneWindow<Policy>, Policy> {
 public:
  // Reached through this-> because the base class depends on the template parameter, and an
  // unqualified name would not be looked up there.
  void Event_Open() override { seenWhileOpening = this->existing(); }
  OneWindow<Policy>* seenWhileOpening = nullptr;

 protected:
  // Protected, so a test cannot declare a window of its own beside the single instance.
  OneWindow() = default;
};

TEST(Window, TheSingleInstanceIsMadeOpenedRememberedAndForgotten) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    // The two policies give unrelated types, so the static functions come in as pointers and one
    // generic check serves both.
    const auto check = [keep](auto& first, auto* (*existing)(), auto& (*instance)()) {
      EXPECT_EQ(first.seenWhileOpening, &first);  // the opening reaches it
      EXPECT_EQ(&instance(), &first);             // remembered
      EXPECT_EQ(existing(), &first);
      QPointer<fw::Window> alive(&first);
      first.Close();
      // Under either policy a closed window no longer counts as existing, even though its object
      // is still there.
      EXPECT_EQ(existing(), nullptr);
      // Between the close and the deletion: a new window, or the closed one.
      auto& again = instance();
      // With KeepUntilDeleted, instance() hands out the closed window until it is deleted; with
      // MakeNew it makes another at once.
      EXPECT_EQ(&again == &first, keep);
      // From here first is dangling. Under KeepUntilDeleted so is again, being the same object;
      // under MakeNew it is a separate window and stays.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_TRUE(alive.isNull());
      if (keep) {
        EXPECT_EQ(existing(), nullptr);  // forgotten with its deletion
        // The new window is not compared with first, since the allocator may reuse the old
        // address.
        EXPECT_NE(&instance(), nullptr);
      }
      // Either way one window is left by now; it is closed and deleted so that nothing stays
      // behind after the check.
      instance().Close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_EQ(existing(), nullptr);
    };
    if (keep) {
      using W = OneWindow<fw::AfterClose::KeepUntilDeleted>;
      check(W::instance(), &W::existing, &W::instance);
    } else {
      using W = OneWindow<fw::AfterClose::MakeNew>;
      check(W::instance(), &W::existing, &W::instance);
    }
  }
}

TEST(Canvas, MouseDragAndUpFollowOnlyAnAcceptedDown) {
  TestWindow w;
  Pad pad(w);
  pad.setBounds(10, 10, 50, 50);
  // Coordinates are the pad's own: it sits at 10,10 in the window, yet 5,6 arrives as 5,6.
  mouse(pad.widget(), QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton);
  mouse(pad.widget(), QEvent::MouseMove, {7, 8}, Qt::LeftButton);
  mouse(pad.widget(), QEvent::MouseButtonRelease, {9, 9}, Qt::NoButton);
  // The next press is still reported but refused, so the move to 2,2 and the release at 3,3 leave
  // nothing in the trace.
  pad.track = false;
  mouse(pad.widget(), QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton);
  mouse(pad.widget(), QEvent::MouseMove, {2, 2}, Qt::LeftButton);
  mouse(pad.widget(), QEvent::MouseButtonRelease, {3, 3}, Qt::NoButton);
  EXPECT_EQ(pad.trace, (QStringList{"down 5,6", "drag 7,8", "up 9,9", "down 1,1"}));
  EXPECT_EQ(pad.Window(), &w);
}

TEST(Canvas, KeysArriveAsTheFrameworksCharacterCodes) {
  TestWindow w;
  Pad pad(w);
  // The code comes from the key and its modifiers, not the text alone: Return and the keypad's
  // Enter both carry "\r" but give 13 and 3, and the arrows carry no text yet give 28 to 31.
  const struct {
    int qtKey;
    Qt::KeyboardModifiers mods;
    QString text;
    int code;
  } cases[] = {
      {Qt::Key_Left, Qt::NoModifier, "", 28},       {Qt::Key_Right, Qt::NoModifier, "", 29},
      {Qt::Key_Up, Qt::NoModifier, "", 30},         {Qt::Key_Down, Qt::NoModifier, "", 31},
      {Qt::Key_Return, Qt::NoModifier, "\r", 13},   {Qt::Key_Enter, Qt::KeypadModifier, "\r", 3},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", 27}, {Qt::Key_Backspace, Qt::NoModifier, "\b", 8},
      {Qt::Key_Tab, Qt::NoModifier, "\t", 9},       {Qt::Key_Delete, Qt::NoModifier, "\x7f", 127},
      {Qt::Key_Home, Qt::NoModifier, "", 1},        {Qt::Key_End, Qt::NoModifier, "", 4},
      {Qt::Key_PageUp, Qt::NoModifier, "", 11},     {Qt::Key_PageDown, Qt::NoModifier, "", 12},
      {Qt::Key_Space, Qt::NoModifier, " ", 32},     {Qt::Key_A, Qt::NoModifier, "a", 'a'},
      {Qt::Key_5, Qt::KeypadModifier, "5", '5'},
  };
  for (const auto& c : cases) {
    QKeyEvent e(QEvent::KeyPress, c.qtKey, c.mods, c.text);
    // Sent directly to the widget, so the window needs neither to be shown nor to have the focus.
    QApplication::sendEvent(pad.widget(), &e);
  }
  QList<int> expected;
  for (const auto& c : cases) expected << c.code;
  // Comparing whole lists also catches a key that is reported twice or not at all.
  EXPECT_EQ(pad.keys, expected);
}

TEST(Canvas, PaintDrawsThroughGraphicsAndAFailingPaintIsContained) {
  RecordingApplication app;
  TestWindow w;
  Pad pad(w);
  pad.setBounds(0, 0, 8, 8);
  // grab() renders the widget without showing the window; 4,4 is the middle of the 8 by 8 pad.
  const QImage ok = pad.widget()->grab().toImage();
  EXPECT_EQ(QColor(ok.pixel(4, 4)), QColor(Qt::red));
  pad.throwInPaint = true;
  pad.widget()->grab();
  // The exception has to end up with the application: Qt does not support exceptions passing
  // through its event handling.
  EXPECT_EQ(app.caught, QStringList{"NilObjectException: paint"});
}

// A canvas repainted over another: what lies under a see-through one is painted first, under
// an opaque one (which fills every pixel itself) it is not.
TEST(Canvas, WhatLiesUnderAnOpaqueCanvasIsNotPaintedWithIt) {
  struct Ground : fw::Canvas {
    using fw::Canvas::Canvas;
    // Areas are added up, since one update may arrive as several paints.
    void Paint(fw::Graphics&, const QRegion& areas) override { painted += areas; }
    QRegion painted;
  };
  TestWindow w;
  w.setBounds(0, 0, 200, 200);
  Ground ground(w);
  ground.setBounds(0, 0, 200, 200);
  Pad top(ground);
  top.setBounds(50, 60, 40, 30);
  EXPECT_FALSE(top.Opaque());
  w.Show();
  // Several rounds let the showing and the first full paint settle before anything is measured.
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  for (const bool opaque : {false, true}) {
    top.setOpaque(opaque);
    EXPECT_EQ(top.Opaque(), opaque);
    // Emptied after the earlier paints, which covered the ground whole and would make the check
    // below true for either setting.
    ground.painted = QRegion();
    top.Invalidate();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    // The rectangle is the top canvas's place within the ground. With opaque false the ground must
    // have been painted there, with true it must not.
    EXPECT_EQ(ground.painted.intersects(QRect(50, 60, 40, 30)), !opaque) << opaque;
    EXPECT_EQ(QColor(top.widget()->grab().toImage().pixel(20, 15)), QColor(Qt::red));
  }
  w.Close();
}

TEST(ContainerControl, OpensOnceAndHostsControls) {
  struct Box : fw::ContainerControl {
    using fw::ContainerControl::ContainerControl;
    void Event_Open() override { ++opens; }
    int opens = 0;
  };
  TestWindow w;
  Box box(w);
  Pad inner(box);
  box.Open();
  box.Open();
  EXPECT_EQ(box.opens, 1);
  EXPECT_EQ(inner.widget()->parentWidget(), box.widget());
  // Parent() gives the direct host, while Window() looks past the box to the window around it.
  EXPECT_EQ(inner.Window(), &w);
  EXPECT_EQ(inner.Parent(), &box);
}

TEST(Canvas, MadeOnAShownHostItRunsResizedOnlyOnceBuilt) {
  struct Sized : fw::Canvas {
    // Setting bounds here, on a host already shown, can bring a resize while the object is still
    // being built, when a virtual call would not yet reach the finished class.
    explicit Sized(fw::Control& host) : fw::Canvas(host) { setBounds(0, 0, 30, 30); }
    void Resized() override { ++resizes; }
    int resizes = 0;
  };
  TestWindow w;
  fw::Canvas host(w);
  host.setBounds(0, 0, 100, 100);
  w.Show();
  Sized late(host);  // shown while it is built: no call into a half-made control
  late.setBounds(0, 0, 40, 40);
  // At least one, because the change to 40 by 40 must be reported; whether the constructor's 30 by
  // 30 is reported too is left open.
  EXPECT_GE(late.resizes, 1);
  w.Close();
}

TEST(Label, MadeOnAShownHostItTakesTheMouseItsMakerBindsAfterwards) {
  TestWindow w;
  fw::Canvas host(w);
  host.setBounds(0, 0, 100, 100);
  w.Show();
  fw::Label late(host);  // shown while it is built: no call into a half-made control
  late.MouseDown = [](int, int) { return true; };
  // The handler is bound only after construction, so the label gets a turn of the loop to take it
  // into account before its attribute is read.
  QApplication::processEvents();
  EXPECT_FALSE(late.widget()->testAttribute(Qt::WA_TransparentForMouseEvents));
  fw::Label plain(host);
  QApplication::processEvents();
  // A label without a handler lets the mouse through to what lies under it.
  EXPECT_TRUE(plain.widget()->testAttribute(Qt::WA_TransparentForMouseEvents));
  w.Close();
}

TEST(DialogGateway, AResponderAnswersAndRecordsEveryDialog) {
  QList<fw::DialogRequest> seen;
  // The responder is global and refers to the local list, so it must be removed before this test
  // returns.
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    seen << r;
    fw::DialogAnswer a;
    a.button = 1;
    // Only the save dialog gets a path; the open and folder dialogs, answered without one, must
    // give a null item.
    if (r.kind == fw::DialogRequest::Kind::SaveFile) a.path = "/tmp/x.cvpp";
    return a;
  });
  fw::MessageBox("Hello");
  // The answer is an index into the buttons given, so 1 stands for "Delete".
  EXPECT_EQ(fw::MessageBox("T", "Delete?", {"Cancel", "Delete"}), 1);
  EXPECT_EQ(fw::showSaveFileDialog("*.cvpp", "Playlist.cvpp").NativePath(), "/tmp/x.cvpp");
  EXPECT_TRUE(fw::showOpenFileDialog().IsNull());
  EXPECT_TRUE(fw::selectFolder("Pick").IsNull());
  // Removed ahead of the ASSERT, which returns at once when it fails and would leave a responder
  // with a dangling reference.
  fw::DialogGateway::setResponder(nullptr);
  ASSERT_EQ(seen.size(), 5);
  EXPECT_EQ(seen[0].text, "Hello");
  EXPECT_EQ(seen[1].buttons, (QStringList{"Cancel", "Delete"}));
  EXPECT_EQ(seen[2].defaultName, "Playlist.cvpp");
  EXPECT_EQ(seen[4].kind, fw::DialogRequest::Kind::SelectFolder);
  EXPECT_FALSE(fw::DialogGateway::hasResponder());
}

TEST(DialogGateway, ASaveDialogWithASuffixGivesTheChosenNameItWhenItLacksIt) {
  QString answer;
  // The path is read from answer at the time of the call, so one responder serves each row of the
  // table.
  fw::DialogGateway::setResponder([&](const fw::DialogRequest&) {
    fw::DialogAnswer a;
    a.path = answer;
    return a;
  });
  // An ending that matches apart from its case is kept, so "/tmp/Set.CVPP" stays as it is; another
  // ending is taken as part of the name, and "/tmp/Set.v2" becomes "/tmp/Set.v2.cvpp".
  for (const auto& [chosen, wanted] : {std::pair<QString, QString>{"/tmp/Set", "/tmp/Set.cvpp"},
                                       {"/tmp/Set.cvpp", "/tmp/Set.cvpp"},
                                       {"/tmp/Set.CVPP", "/tmp/Set.CVPP"},
                                       {"/tmp/Set.v2", "/tmp/Set.v2.cvpp"},
                                       {"", ""}}) {
    answer = chosen;
    EXPECT_EQ(fw::showSaveFileDialog("*.cvpp", "Playlist.cvpp", "", "cvpp").NativePath(), wanted)
        << qPrintable(chosen);
  }
  answer = "/tmp/Set";  // without a suffix asked for, the name is the user's
  EXPECT_EQ(fw::showSaveFileDialog("*.cvpp", "Playlist.cvpp").NativePath(), "/tmp/Set");
  fw::DialogGateway::setResponder(nullptr);
}
