#include "platform/system/ChildProcess.h"

#include "platform/framework/FolderItem.h"
#include "platform/framework/IOException.h"
#include "platform/framework/WaitUntil.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace sys {

namespace {
// How long a killed child may take to be reaped before we stop waiting.
constexpr int kReapMs = 5000;
}  // namespace

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess() {
  if (mProcess && mProcess->state() != QProcess::NotRunning) {
    mProcess->kill();
    mProcess->waitForFinished(kReapMs);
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
  QObject::connect(mProcess.get(), &QProcess::readyReadStandardOutput, [this] { drain(); });
  QObject::connect(mProcess.get(), &QProcess::readyReadStandardError, [this] { drain(); });
  QObject::connect(mProcess.get(), &QProcess::finished,
                   [this](int code, QProcess::ExitStatus status) {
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
  if (!isRunning()) return;
  mProcess->terminate();
  if (waitUntilExit(graceMs)) return;
  mProcess->kill();
  waitUntilExit(kReapMs);
}

void ChildProcess::drain() {
  if (!mProcess) return;
  mOut += mProcess->readAllStandardOutput();
  mErr += mProcess->readAllStandardError();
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
