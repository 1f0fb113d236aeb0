#include "platform/system/ShowURL.h"

#include <QDesktopServices>

namespace sys {

namespace {

DesktopOpener& opener() {
  static DesktopOpener o;
  return o;
}

bool open(const QUrl& url) {
  if (opener()) return opener()(url);
  return QDesktopServices::openUrl(url);
}

}  // namespace

void setDesktopOpener(DesktopOpener o) { opener() = std::move(o); }

bool ShowURL(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                   !url.host().isEmpty();
  const bool mail = scheme == QLatin1String("mailto") && !url.path().isEmpty();
  if (!url.isValid() || !(web || mail)) return false;
  return open(url);
}

bool Launch(const fw::FolderItem& file) {
  if (!file.Exists()) return false;
  return open(QUrl::fromLocalFile(file.NativePath()));
}

}  // namespace sys
