#include "windows/makersWebServer.h"

#include "platform/framework/DialogGateway.h"
#include "platform/system/ShowURL.h"

#include <QUrl>

#include <optional>

namespace makersWebServer {

namespace {

std::optional<QString>& stored() {
  static std::optional<QString> value;
  return value;
}

// The host and port of the base address ("www.cantavo.example", "127.0.0.1:8080").
QString authority() {
  const QUrl url(address());
  QString host = url.host(QUrl::FullyEncoded);
  if (url.port() > 0) host += QStringLiteral(":") + QString::number(url.port());
  return host;
}

QString trimmed(const QString& text) {
  QString s = text.trimmed();
  while (s.endsWith(QLatin1Char('/'))) s.chop(1);
  return s;
}

QString fixedPageURL(Page page);

}  // namespace

QString address() {
  if (!stored()) {
    const QString fromEnvironment = trimmed(qEnvironmentVariable("CANTAVO_MAKER_SITE"));
    stored() = fromEnvironment.isEmpty() ? QString::fromLatin1(kDefaultAddress) : fromEnvironment;
  }
  return *stored();
}

void setAddress(const QString& value) {
  const QString s = trimmed(value);
  stored() = s.isEmpty() ? QString::fromLatin1(kDefaultAddress) : s;
}

QString versionFileURL() { return address() + QStringLiteral("/cavo.txt"); }

QString pageURL(Page page) {
  // A site named with plain http (a local or test server) has no https: every page keeps it.
  const bool plain =
      QUrl(address()).scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
  const QString url = fixedPageURL(page);
  return plain && url.startsWith(QLatin1String("https://")) ? QStringLiteral("http://") + url.mid(8)
                                                            : url;
}

namespace {

// The page's address as the program names it: its own scheme, the site's host and port.
QString fixedPageURL(Page page) {
  switch (page) {
    case Page::updates:
      return QStringLiteral("https://") + authority() + QStringLiteral("/cantavo-updates");
    case Page::product:
      return QStringLiteral("http://") + authority() + QStringLiteral("/cantavo");
    case Page::playlistImporter:
      return QStringLiteral("https://") + authority() +
             QStringLiteral("/cantavo-playlist-importer");
    case Page::soundstretchHelp:
      return QStringLiteral("http://") + authority() + QStringLiteral("/soundstretch-help");
    case Page::exportComponent:
      return QStringLiteral("http://") + authority() + QStringLiteral("/download-export-component");
    case Page::help:
      return QStringLiteral("https://") + authority() + QStringLiteral("/cantavo-2-help");
  }
  return QString();
}

}  // namespace

void showPage(Page page, const QString& what, QWidget* parent) {
  const QString url = pageURL(page);
  const auto tell = [url, what](QWidget* owner) {
    fw::MessageBox(QString(),
                   QStringLiteral("No web browser could open the ") + what +
                       QStringLiteral(". You can read it at:\n\n") + url,
                   {QStringLiteral("OK")}, owner);
  };
  // The desktop's opener may report its failure only later, when the window that asked
  // may have gone: the message then shows over the active window.
  if (!sys::ShowURL(url, [tell] { tell(nullptr); })) tell(parent);
}

}  // namespace makersWebServer
