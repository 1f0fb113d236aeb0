#include "platform/system/ChildProcess.h"

#include "platform/framework/FolderItem.h"
#include "platform/framework/IOException.h"
#include "platform/framework/WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace sys {

namespace {
// How long a killed child may take to be reaped before we stop waiting.
constexpr int kReapMs = 5000;
}  // namespace

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess() {
  signalGroup(SIGKILL);
  if (mProcess && mProcess->state() != QProcess::NotRunning) {
    mProcess->kill();
    mProcess->waitForFinished(kReapMs);
  }
}

void ChildProcess::signalGroup(int signal) const {
  // Only until the child has been reaped: while it lives (or waits as a
  // zombie) its number names no other group.
  if (mGroup > 0) {
    ::kill(-static_cast<pid_t>(mGroup), signal);
  }
}

void ChildProcess::launch() {
  if (mProcess) {
    throw fw::IOException(QStringLiteral("The process has already been launched"),
                          fw::FolderItem::InUse);
  }
  if (!QDir::isAbsolutePath(mLaunchPath)) {
    throw fw::IOException(QStringLiteral("Launch path is not absolute: \"%1\"").arg(mLaunchPath),
                          fw::FolderItem::InvalidName);
  }
  const QFileInfo program(mLaunchPath);
  if (!program.exists()) {
    throw fw::IOException(QStringLiteral("No program at \"%1\"").arg(mLaunchPath),
                          fw::FolderItem::NotFound);
  }
  if (program.isDir() || !program.isExecutable()) {
    throw fw::IOException(QStringLiteral("\"%1\" is not an executable program").arg(mLaunchPath),
                          fw::FolderItem::AccessDenied);
  }
  mProcess = std::make_unique<QProcess>();
  mProcess->setStandardInputFile(QProcess::nullDevice());
  // Runs in the child before the program starts: it leads a group of its own,
  // and is killed when this program dies, however it dies. A parent that died
  // before the request was made is seen by the parent's number having changed.
  const pid_t parent = ::getpid();
  mProcess->setChildProcessModifier([parent] {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
  });
  QObject::connect(mProcess.get(), &QProcess::readyReadStandardOutput, [this] { drain(); });
  QObject::connect(mProcess.get(), &QProcess::readyReadStandardError, [this] { drain(); });
  QObject::connect(mProcess.get(), &QProcess::finished,
                   [this](int code, QProcess::ExitStatus status) {
                     // The group ends with the child: nothing it started
                     // outlives it. The child has just been reaped, so its
                     // number is not yet anyone else's.
                     signalGroup(SIGKILL);
                     mGroup = 0;
                     drain();
                     mExitStatus = code;
                     mEndedBySignal = status == QProcess::CrashExit;
                   });
  // QProcess::start takes the program as it is (no shell, no splitting).
  mProcess->start(mLaunchPath, mArguments, QIODevice::ReadOnly);
  if (!mProcess->waitForStarted(-1)) {
    const QString reason = mProcess->errorString();
    mProcess.reset();
    throw fw::IOException(QStringLiteral("Cannot start \"%1\": %2").arg(mLaunchPath, reason),
                          fw::FolderItem::AccessDenied);
  }
  mGroup = mProcess->processId();
}

bool ChildProcess::isRunning() const {
  return mProcess && mProcess->state() != QProcess::NotRunning;
}

bool ChildProcess::waitUntilExit(int timeoutMs) {
  const QDeadlineTimer deadline =
      timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
  return fw::waitUntil([this] { return !isRunning(); }, deadline);
}

void ChildProcess::terminate(int graceMs) {
  if (isRunning()) {
    signalGroup(SIGTERM);
    mProcess->terminate();
    if (!waitUntilExit(graceMs)) {
      signalGroup(SIGKILL);
      mProcess->kill();
      waitUntilExit(kReapMs);
    }
  }
}

void ChildProcess::drain() {
  if (!mProcess) return;
  const auto keep = [this](QByteArray& kept, const QByteArray& more) {
    const qint64 room = std::max<qint64>(0, mMaximumOutput - kept.size());
    if (more.size() > room) {
      mOverflowed = true;
    }
    kept += more.left(static_cast<qsizetype>(std::min<qint64>(room, more.size())));
  };
  keep(mOut, mProcess->readAllStandardOutput());
  keep(mErr, mProcess->readAllStandardError());
}

QByteArray ChildProcess::standardOutput() {
  drain();
  return mOut;
}

QByteArray ChildProcess::standardError() {
  drain();
  return mErr;
}

}  // namespace sys
