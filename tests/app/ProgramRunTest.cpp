// Starts the built program headless and ends it by signal: it must hand over
// to the main window, keep running, and exit with status 0.
#include <gtest/gtest.h>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include "WaitFor.h"

namespace {

void runAndSignal(int signal) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_DATA_HOME", home.path() + "/data");
  QDir().mkpath(home.path() + "/data");
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  program.start(QStringLiteral(CANTAVO_PROGRAM), {});
  ASSERT_TRUE(program.waitForStarted(30000));
  // The data folders appear during the open handler, right before the hand-over.
  ASSERT_TRUE(waitFor([&] { return QDir(home.path() + "/data/Cantavo 2/Temp").exists(); }, 60000));
  // It keeps running: still alive after the event loop has had its turns.
  EXPECT_FALSE(program.waitForFinished(300));
  ASSERT_EQ(program.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(program.processId()), signal);
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace

TEST(ProgramRun, SigtermClosesTheMainWindowAndExitsWithZero) { runAndSignal(SIGTERM); }

TEST(ProgramRun, SigintClosesTheMainWindowAndExitsWithZero) { runAndSignal(SIGINT); }
