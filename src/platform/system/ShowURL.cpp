#include "platform/system/ShowURL.h"

#include "platform/framework/Invoke.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace sys {

namespace {

DesktopOpener& opener() {
  static DesktopOpener o;
  return o;
}

// How long the desktop's opener may take to say that it found no browser. One that is
// still running then has handed the page to a browser that it waits for (a browser it
// started runs in its foreground until it ends).
constexpr int kOpenerAnswerMs = 15000;

bool openWithDesktop(const QUrl& url, std::function<void()> failed) {
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (xdgOpen.isEmpty()) return false;
  // Never killed by the program: a browser may run in it. It goes when it ends.
  auto* process = new QProcess;
  process->setProcessChannelMode(QProcess::ForwardedChannels);
  auto answered = std::make_shared<bool>(false);
  const auto answer = [answered, failed](bool ok) {
    if (*answered) return;
    *answered = true;
    if (!ok && failed) fw::invoke(failed);
  };
  QObject::connect(process, &QProcess::finished, process,
                   [process, answer](int code, QProcess::ExitStatus status) {
                     answer(status == QProcess::NormalExit && code == 0);
                     process->deleteLater();
                   });
  QObject::connect(process, &QProcess::errorOccurred, process,
                   [process, answer](QProcess::ProcessError error) {
                     if (error != QProcess::FailedToStart) return;
                     answer(false);
                     process->deleteLater();
                   });
  QTimer::singleShot(kOpenerAnswerMs, process, [answer] { answer(true); });
  process->start(xdgOpen, {url.toString(QUrl::FullyEncoded)});
  return true;
}

}  // namespace

void setDesktopOpener(DesktopOpener o) { opener() = std::move(o); }

bool ShowURL(const QString& address, std::function<void()> failed) {
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                   !url.host().isEmpty();
  const bool mail = scheme == QLatin1String("mailto") && !url.path().isEmpty();
  if (!url.isValid() || !(web || mail)) return false;
  if (opener()) return opener()(url);
  return openWithDesktop(url, std::move(failed));
}

bool Launch(const fw::FolderItem& file) {
  if (!file.Exists()) return false;
  const QUrl url = QUrl::fromLocalFile(file.NativePath());
  if (opener()) return opener()(url);
  return QDesktopServices::openUrl(url);
}

}  // namespace sys
