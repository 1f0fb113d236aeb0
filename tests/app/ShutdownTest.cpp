// The close that a quit asks for while a command works with the event loop inside it, and
// the one after the display is lost: the command is asked to stop and waited for, a
// bounded time.
#include "app/mainWindowView.h"
#include "app/shutdown.h"
#include "platform/framework/BusyCommand.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

// A main window that notes its close, and whether a command was still open then.
class ClosingWindow : public MainWindowView {
 public:
  ClosingWindow() { mainWindowView::install(this); }
  ~ClosingWindow() override { mainWindowView::uninstall(this); }
  void setTheme(int64_t) override {}
  void setThemeNoFocus(int64_t) override {}
  void repaintNow() override {}
  void repaintLater() override {}
  void closeWindow() override {
    ++closes;
    commandOpenAtClose = fw::BusyCommand::active();
    mainWindowView::uninstall(this);
    if (loop) loop->quit();
  }
  QRect frame() const override { return {}; }

  int closes = 0;
  bool commandOpenAtClose = false;
  QEventLoop* loop = nullptr;
};

// A quit while a command works, run in the main event loop as the program runs it; the
// command stops `stopsAfterMs` after it is asked (never when empty). What the close and
// the end saw.
struct Quit {
  int stops = 0;
  int closes = 0;
  bool commandOpenAtClose = false;
  bool endedWithCommandOpen = false;
};
Quit quitWhileACommandWorks(std::optional<int> stopsAfterMs) {
  Quit q;
  ClosingWindow window;
  QEventLoop loop;
  window.loop = &loop;
  std::optional<fw::BusyCommand> command(std::in_place);
  command->setStop([&] {
    ++q.stops;
    if (stopsAfterMs) QTimer::singleShot(*stopsAfterMs, [&] { command.reset(); });
  });
  setEndWithCommandsOpenForTests(300, [&] {
    q.endedWithCommandOpen = fw::BusyCommand::active();
    loop.quit();
  });
  QTimer::singleShot(0, [] { requestShutdown(); });
  // Only a hang ends here.
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  q.closes = window.closes;
  q.commandOpenAtClose = window.commandOpenAtClose;
  setEndWithCommandsOpenForTests(kCommandWaitMs, {});
  return q;
}

// A command that never stops holds the quit a bounded time: the window then closes (its
// playlist saved) and the program ends, the command still open.
TEST(Shutdown, ACommandThatNeverStopsHoldsTheQuitOnlyABoundedTime) {
  const Quit q = quitWhileACommandWorks(std::nullopt);
  EXPECT_EQ(q.stops, 1);
  EXPECT_EQ(q.closes, 1);
  EXPECT_TRUE(q.commandOpenAtClose);
  EXPECT_TRUE(q.endedWithCommandOpen);
}

// One that stops within the bound is waited for: the window closes after it, the normal
// way.
TEST(Shutdown, ACommandThatStopsIsWaitedForAndTheWindowClosesAfterIt) {
  const Quit q = quitWhileACommandWorks(50);
  EXPECT_EQ(q.stops, 1);
  EXPECT_EQ(q.closes, 1);
  EXPECT_FALSE(q.commandOpenAtClose);
  EXPECT_FALSE(q.endedWithCommandOpen);
}

// The display lost while a command works: no event loop runs, and the command's wait hook
// waits on work that ends `endsAfterMs` after the stop (never when empty). Whether the
// window closed, and whether the process was ended without the command.
struct LostDisplay {
  int closes = 0;
  bool endedWithCommandOpen = false;
};
LostDisplay displayLostWhileACommandWorks(std::optional<int> endsAfterMs) {
  LostDisplay d;
  ClosingWindow window;
  fw::BusyCommand command;
  QElapsedTimer sinceStop;
  command.setStop([&] { sinceStop.start(); },
                  [&] {
                    fw::BusyCommand::waitFor(
                        [&] { return endsAfterMs && sinceStop.elapsed() >= *endsAfterMs; });
                  });
  setEndWithCommandsOpenForTests(300, [&] { d.endedWithCommandOpen = fw::BusyCommand::active(); });
  shutDownNow();
  d.closes = window.closes;
  setEndWithCommandsOpenForTests(kCommandWaitMs, {});
  return d;
}

// A command whose work never ends holds the display's last close only a bounded time (a
// hang would end the test here): the window closes, its playlist saved, and the process
// ends without the command.
TEST(Shutdown, AfterTheDisplayIsLostACommandThatNeverEndsIsLeftAfterABoundedWait) {
  const LostDisplay d = displayLostWhileACommandWorks(std::nullopt);
  EXPECT_EQ(d.closes, 1);
  EXPECT_TRUE(d.endedWithCommandOpen);
}

// One whose work ends within the bound is waited for, and the window closes the normal way.
TEST(Shutdown, AfterTheDisplayIsLostACommandThatEndsIsWaitedFor) {
  const LostDisplay d = displayLostWhileACommandWorks(50);
  EXPECT_EQ(d.closes, 1);
  EXPECT_FALSE(d.endedWithCommandOpen);
}

// Quits asked again while the close is under way (its save lets the event loop run, as the
// save's sheet does): they are the same quit, and the close never runs inside itself. A
// close whose window stays (its playlist not saved) leaves the next quit to start afresh.
class KeptWindow : public ClosingWindow {
 public:
  void closeWindow() override {
    ++closes;
    ++inside;
    deepest = std::max(deepest, inside);
    requestShutdown();
    requestShutdown();
    QElapsedTimer turns;  // the save's turns, the loop run from inside it
    turns.start();
    while (turns.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    --inside;
    if (loop) loop->quit();  // the window stays
  }
  int inside = 0;
  int deepest = 0;
};

TEST(Shutdown, AQuitDuringTheClosesSaveIsTheSameQuit) {
  KeptWindow window;
  QEventLoop loop;
  window.loop = &loop;
  for (int quit = 1; quit <= 2; ++quit) {
    QTimer::singleShot(0, [] { requestShutdown(); });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // only a hang ends here
    loop.exec();
    EXPECT_EQ(window.closes, quit);
    EXPECT_EQ(window.deepest, 1);
    EXPECT_FALSE(shutdownRequested()) << "the program goes on with its window";
  }
}

}  // namespace
