// Once the event loop is gone (the display lost), nothing of the framework runs it again:
// a wait looks at its condition in sleeps, and message boxes, file dialogs and windows are
// answered or closed unseen with the answer that changes nothing.
#include "platform/framework/DialogGateway.h"
#include "platform/framework/EventLoopGone.h"
#include "platform/framework/WaitUntil.h"
#include "platform/framework/Window.h"

#include <gtest/gtest.h>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct LoopGone {
  LoopGone() { fw::markEventLoopGone(); }
  ~LoopGone() { fw::restoreEventLoopForTests(); }
};

class Plain : public fw::Window {};

TEST(EventLoopGone, AWaitPollsWithoutTheLoopAndEndsOnItsConditionOrItsDeadline) {
  const LoopGone gone;
  bool loopRan = false;
  QTimer::singleShot(0, [&] { loopRan = true; });
  std::atomic<bool> done{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done = true;
  });
  EXPECT_TRUE(fw::waitUntil([&] { return done.load(); }, QDeadlineTimer::Forever));
  setter.join();
  EXPECT_FALSE(fw::waitUntil([] { return false; }, QDeadlineTimer(30)));
  EXPECT_FALSE(loopRan) << "the event loop ran";
}

TEST(EventLoopGone, BoxesDialogsAndWindowsAreAnsweredUnseenWithTheSafeAnswer) {
  const LoopGone gone;
  int asked = 0;
  fw::DialogGateway::setResponder([&](const fw::DialogRequest&) {
    ++asked;
    return fw::DialogAnswer{};
  });
  const QStringList two{"Quit", "Cancel"};
  EXPECT_EQ(fw::MessageBox(QString(), "Quit?", two, nullptr, 0, 1), 1);
  EXPECT_EQ(fw::MessageBox(QString(), "Quit?", two, nullptr, 0, -1), -1) << "no safe button";
  EXPECT_EQ(fw::MsgBox("Save?", fw::MsgBoxStyle::YesNoCancel), fw::MsgBoxAnswer::Cancel);
  EXPECT_EQ(fw::MsgBox("Done."), fw::MsgBoxAnswer::OK);
  EXPECT_FALSE(fw::showOpenFileDialog(QString(), "Open").IsValid());
  EXPECT_FALSE(fw::selectFolder("Folder").IsValid());
  EXPECT_EQ(asked, 0) << "a box was put up";
  fw::DialogGateway::setResponder({});

  Plain window;
  window.ShowModal();  // returns at once
  window.Show();
  EXPECT_FALSE(window.Visible());
}

}  // namespace
