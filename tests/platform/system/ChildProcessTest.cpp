/*
 * Runs real shell children through sys::ChildProcess and checks what comes back: both output
 * streams, the exit status, how the child ended and what becomes of its own children. Each test
 * sets path and arguments, launches, lets the child end or ends it, and reads the results
 * afterwards. Scripts are chosen so that each outcome has one cause, such as an ignored signal or
 * a file appearing. The last test makes the same calls from inside an fw::Thread.
 */
#include "platform/framework/IOException.h"
#include "platform/framework/Thread.h"
#include "platform/framework/WaitUntil.h"
#include "platform/system/ChildProcess.h"

#include "WaitFor.h"

#include "Fixtures.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// An absolute path, since launch refuses a bare "sh" with code 105.
const QString kShell = QStringLiteral("/bin/sh");
// Every wait in these tests is bounded, so a fault fails instead of hanging.
constexpr int kLimitMs = 60000;

}  // namespace

TEST(ChildProcess, MegabytesOnBothPipesDoNotStallTheChildAndTheEventLoopRunsMeanwhile) {
  sys::ChildProcess child;
  child.setLaunchPath(kShell);
  child.setArguments({"-c", "head -c 3000000 /dev/zero; head -c 2000000 /dev/zero >&2; exit 3"});
  // Equal to the larger stream, so output that exactly fills the limit must not count as overflow.
  child.setMaximumOutput(3000000);
  bool timerRan = false;
  // A zero timer fires only from a running event loop, so the flag shows that waitUntilExit keeps
  // handling events on this thread.
  QTimer::singleShot(0, [&] { timerRan = true; });
  child.launch();
  ASSERT_TRUE(child.waitUntilExit(kLimitMs));
  EXPECT_TRUE(timerRan);
  EXPECT_FALSE(child.isRunning());
  EXPECT_EQ(child.standardOutput().size(), 3000000);
  EXPECT_EQ(child.standardError().size(), 2000000);
  EXPECT_EQ(child.exitStatus(), 3);
  EXPECT_FALSE(child.endedBySignal());
  EXPECT_FALSE(child.outputOverflowed());
}

TEST(ChildProcess, KeptOutputIsBoundedAndTheOverflowReported) {
  // The limit holds for each stream by itself; at 0 nothing is kept, yet the overflow is still
  // reported.
  for (const qint64 most : {qint64{0}, qint64{100000}, qint64{1024 * 1024}}) {
    SCOPED_TRACE(most);
    sys::ChildProcess child;
    child.setLaunchPath(kShell);
    // Far more than kept, on both streams; the child is never held up.
    child.setArguments({"-c", "head -c 20000000 /dev/zero; head -c 3000000 /dev/zero >&2"});
    child.setMaximumOutput(most);
    child.launch();
    ASSERT_TRUE(child.waitUntilExit(kLimitMs));
    EXPECT_EQ(child.standardOutput().size(), most);
    EXPECT_EQ(child.standardError().size(), most);
    EXPECT_TRUE(child.outputOverflowed());
    EXPECT_EQ(child.exitStatus(), 0);
  }
}

TEST(ChildProcess, ArgumentsReachTheProgramWholeWithoutAShell) {
  sys::ChildProcess child;
  child.setLaunchPath(kShell);
  // $0 is "sh"; every further argument is printed between bars.
  child.setArguments({"-c", "printf '%s|' \"$@\"", "sh", "a b", "\"quoted\"", "", "$HOME;`id`"});
  child.launch();
  ASSERT_TRUE(child.waitUntilExit(kLimitMs));
  // The empty argument leaves two bars side by side, and $HOME;`id` arrives unexpanded.
  EXPECT_EQ(child.standardOutput(), QByteArray("a b|\"quoted\"||$HOME;`id`|"));
  EXPECT_EQ(child.exitStatus(), 0);
}

TEST(ChildProcess, TerminateEndsASleepingChildAndKillsOneThatIgnoresTheRequest) {
  // With exec, sleep takes over the shell's process and receives the signal itself. An ignored
  // signal stays ignored across exec, so the second sleep outlasts SIGTERM and has to be killed.
  for (const char* script : {"exec sleep 30", "trap '' TERM; exec sleep 30"}) {
    SCOPED_TRACE(script);
    sys::ChildProcess child;
    child.setLaunchPath(kShell);
    child.setArguments({"-c", script});
    child.launch();
    EXPECT_TRUE(child.isRunning());
    EXPECT_FALSE(child.waitUntilExit(50));
    child.terminate(200);
    EXPECT_FALSE(child.isRunning());
    EXPECT_TRUE(child.endedBySignal());
  }
}

namespace {

// Whether process pid has ended (gone, or a zombie nobody reaps yet).
bool ended(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray text = stat.readAll();
  // The command name stands in parentheses and may itself hold spaces or brackets, so the state
  // letter is found from the last one: in "123 (sleep) S" that is index 10, and the letter is at
  // 12. Text without a bracket, as when the process goes between open and read, counts as ended.
  const qsizetype close = text.lastIndexOf(')');
  return close < 0 || text.mid(close + 2, 1) == "Z";
}

}  // namespace

TEST(ChildProcess, TheChildsOwnChildrenEndWithIt) {
  struct Case {
    const char* how;
    const char* script;
    // Takes the owning pointer by reference so that a case can destroy the child as its way of
    // ending it.
    std::function<void(std::unique_ptr<sys::ChildProcess>&)> end;
  };
  // The script starts a grandchild that ignores the polite request, tells
  // its number, and then waits, or ends by itself once the file "go" is there.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString go = dir.filePath("go");
  const char* waits = "(trap '' TERM; exec sleep 60) & echo $!; exec sleep 60";
  // Named rather than built in place, because the case below keeps only a pointer into its bytes.
  const QByteArray leaves = "(trap '' TERM; exec sleep 60) & echo $!; while [ ! -e '" +
                            QFile::encodeName(go) + "' ]; do sleep 0.01; done; exit 0";
  const Case cases[] = {
      {"terminate", waits, [](auto& c) { c->terminate(200); }},
      {"terminate, child ignoring the request",
       "trap '' TERM; (exec sleep 60) & echo $!; exec sleep 60",
       [](auto& c) { c->terminate(200); }},
      {"destruction", waits, [](auto& c) { c.reset(); }},
      {"the child's own end", leaves.constData(),
       [&](auto& c) {
         // Made only now, so the child is surely still running while the grandchild's number is
         // read and checked.
         fixtures::writeFile(go, "");
         ASSERT_TRUE(c->waitUntilExit(kLimitMs));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    auto child = std::make_unique<sys::ChildProcess>();
    child->setLaunchPath(kShell);
    child->setArguments({"-c", c.script});
    child->launch();
    QByteArray out;
    ASSERT_TRUE(fw::waitUntil(
        [&] {
          // The newline marks the number as complete, as output may arrive in pieces. A child that
          // ended early stops the wait too, and an empty output then fails as 0 below.
          out = child->standardOutput();
          return out.endsWith('\n') || !child->isRunning();
        },
        QDeadlineTimer(kLimitMs)));
    const pid_t grandchild = out.trimmed().toInt();
    ASSERT_GT(grandchild, 0) << out.toStdString();
    // Without this, a grandchild that had never run would pass the final check.
    ASSERT_FALSE(ended(grandchild));
    c.end(child);
    // Nothing tells this process of the grandchild's end: look again and again.
    EXPECT_TRUE(waitFor([&] { return ended(grandchild); }, kLimitMs));
  }
}

TEST(ChildProcess, AProgramThatCannotStartIsAnIOExceptionWithItsReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString plain = dir.filePath("not-a-program");
  fixtures::writeFile(plain, "#!/bin/sh\n");
  struct Case {
    QString path;
    int code;
  };
  // 101 is for a path that does not exist, 102 for one that exists but cannot be run, 105 for one
  // that is not absolute.
  const Case cases[] = {
      {dir.filePath("missing"), 101},
      {plain, 102},       // not executable
      {dir.path(), 102},  // a folder
      {"sh", 105},        // relative: never looked up on PATH
      {"", 105},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    sys::ChildProcess child;
    child.setLaunchPath(c.path);
    child.setArguments({"x"});
    try {
      child.launch();
      ADD_FAILURE() << "launched";
    } catch (const fw::IOException& e) {
      EXPECT_EQ(e.ErrorNumber(), c.code);
      EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_FALSE(child.isRunning());
    // With no child started there is nothing to wait for, so even a zero limit succeeds.
    EXPECT_TRUE(child.waitUntilExit(0));
  }
}

TEST(ChildProcess, ACooperativeThreadWaitsByYielding) {
  QByteArray out;
  // Starts at a value the script does not return, so a body that never got this far cannot pass
  // for exit 0.
  int status = -1;
  bool guiRanMeanwhile = false;
  fw::Thread thread;
  thread.RunFn = [&] {
    sys::ChildProcess child;
    child.setLaunchPath(kShell);
    child.setArguments({"-c", "head -c 1000000 /dev/zero; echo done"});
    child.launch();
    child.waitUntilExit(kLimitMs);
    out = child.standardOutput();
    status = child.exitStatus();
  };
  thread.Start();
  // Finding the thread unfinished here proves that its wait for the child let the main event loop
  // run.
  QTimer::singleShot(0, [&] { guiRanMeanwhile = thread.State() != fw::Thread::NotRunning; });
  waitFor([&] { return thread.State() == fw::Thread::NotRunning; }, kLimitMs);
  EXPECT_EQ(thread.State(), fw::Thread::NotRunning);
  EXPECT_TRUE(guiRanMeanwhile);
  // 1000000 zero bytes and the five of "done\n".
  EXPECT_EQ(out.size(), 1000005);
  EXPECT_TRUE(out.endsWith("done\n"));
  EXPECT_EQ(status, 0);
}
