#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>

class QProcess;

namespace sys {

// A child process started directly: a program by absolute path with an
// argument vector, never through a shell, so an argument with blanks or
// quotes reaches the program whole. Standard output and standard error are
// read while the child runs (whenever the event loop runs), so a child that
// writes much never stalls on a full pipe; of each stream the first
// maximumOutput bytes are kept and the rest is dropped (outputOverflowed
// says so). Standard input is empty.
//
// The child leads a process group of its own, and the group ends with it:
// when the child ends (by itself or through terminate()) and when the runner
// is destroyed, the whole group is killed, the child's own children included.
// When this program dies without a word (a SIGKILL), the system kills the
// child (a parent-death signal).
//
// Waiting (waitUntilExit, terminate) keeps the program alive: on the GUI
// stack the event loop runs meanwhile; inside a cooperative fw::Thread the
// wait yields to the others. GUI thread only; one caller per object.
class ChildProcess {
 public:
  ChildProcess();
  // The child's process group is killed, and a child still running reaped.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  void setLaunchPath(const QString& path) { mLaunchPath = path; }
  QString launchPath() const { return mLaunchPath; }
  void setArguments(const QStringList& arguments) { mArguments = arguments; }
  QStringList arguments() const { return mArguments; }
  // How much of each output stream is kept (default 1 MiB).
  void setMaximumOutput(qint64 bytes) { mMaximumOutput = std::max<qint64>(0, bytes); }
  qint64 maximumOutput() const { return mMaximumOutput; }

  // Starts the child. Raises fw::IOException with the system's reason when it
  // cannot: a relative launch path, no program there, not executable, or
  // already launched.
  void launch();
  // Waits until the child has ended, or for at most timeoutMs (-1: no limit).
  // Returns whether it has ended.
  bool waitUntilExit(int timeoutMs = -1);
  bool isRunning() const;
  // Ends the child and its process group: asks them to stop (SIGTERM), and
  // kills the group (SIGKILL) when the child is still there after graceMs;
  // the group is killed once the child has ended in any case. Returns when
  // the child has ended.
  void terminate(int graceMs = 3000);

  // What the child wrote so far to each stream, up to maximumOutput bytes.
  QByteArray standardOutput();
  QByteArray standardError();
  // Whether a stream brought more than maximumOutput bytes (the rest was dropped).
  bool outputOverflowed() const { return mOverflowed; }
  // After the child has ended: its exit status, and whether a signal ended it
  // (then exitStatus is meaningless).
  int exitStatus() const { return mExitStatus; }
  bool endedBySignal() const { return mEndedBySignal; }

 private:
  void drain();
  void signalGroup(int signal) const;

  QString mLaunchPath;
  QStringList mArguments;
  std::unique_ptr<QProcess> mProcess;
  QByteArray mOut;
  QByteArray mErr;
  qint64 mMaximumOutput = 1024 * 1024;
  bool mOverflowed = false;
  qint64 mGroup = 0;  // the child's process group while the child is not yet reaped
  int mExitStatus = -1;
  bool mEndedBySignal = false;
};

}  // namespace sys
