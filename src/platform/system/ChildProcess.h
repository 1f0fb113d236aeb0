#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

namespace sys {

// A child process started directly: a program by absolute path with an
// argument vector, never through a shell, so an argument with blanks or
// quotes reaches the program whole. Standard output and standard error are
// read while the child runs (whenever the event loop runs), so a child that
// writes much never stalls on a full pipe. Standard input is empty.
//
// Waiting (waitUntilExit, terminate) keeps the program alive: on the GUI
// stack the event loop runs meanwhile; inside a cooperative fw::Thread the
// wait yields to the others. GUI thread only; one caller per object.
class ChildProcess {
 public:
  ChildProcess();
  // A child still running is killed and reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void setLaunchPath(const QString& path) { mLaunchPath = path; }
  QString launchPath() const { return mLaunchPath; }
  void setArguments(const QStringList& arguments) { mArguments = arguments; }
  QStringList arguments() const { return mArguments; }

  // Starts the child. Raises fw::IOException with the system's reason when it
  // cannot: a relative launch path, no program there, not executable, or
  // already launched.
  void launch();
  // Waits until the child has ended, or for at most timeoutMs (-1: no limit).
  // Returns whether it has ended.
  bool waitUntilExit(int timeoutMs = -1);
  bool isRunning() const;
  // Ends the child: asks it to stop (SIGTERM), and kills it (SIGKILL) when it
  // is still there after graceMs. Returns when the child has ended.
  void terminate(int graceMs = 3000);

  // Everything the child wrote so far to each stream.
  QByteArray standardOutput();
  QByteArray standardError();
  // After the child has ended: its exit status, and whether a signal ended it
  // (then exitStatus is meaningless).
  int exitStatus() const { return mExitStatus; }
  bool endedBySignal() const { return mEndedBySignal; }

 private:
  void drain();

  QString mLaunchPath;
  QStringList mArguments;
  std::unique_ptr<QProcess> mProcess;
  QByteArray mOut;
  QByteArray mErr;
  int mExitStatus = -1;
  bool mEndedBySignal = false;
};

}  // namespace sys
