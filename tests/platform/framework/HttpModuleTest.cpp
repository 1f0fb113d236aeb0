// Qt Network lives in the network module, which the first request opens: this
// program links the system library as the program does (and no Qt Network of
// its own), so nothing loads it before then.
#include "app/FileTypes.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/HTTPSocket.h"
#include "platform/framework/HttpModule.h"

#include <gtest/gtest.h>

#include "WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <arpa/inet.h>
#include <link.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace {

// Whether a shared object of this file name is loaded.
bool loaded(const char* fileName) {
  struct Search {
    QByteArray ending;
    bool found = false;
  } search{QByteArray("/") + fileName};
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && QByteArray(info->dlpi_name).endsWith(s->ending)) s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

// A loopback port that refuses connections: bound, never listening.
struct RefusingPort {
  RefusingPort() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port = ntohs(address.sin_port);
    }
  }
  ~RefusingPort() {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  int port = 0;
};

}  // namespace

TEST(HttpModule, QtNetworkComesInWithTheFirstRequestNotWithTheMainWindow) {
  const char* network = "libQt6Network.so.6";
  ASSERT_FALSE(loaded(network)) << "loaded at start";

  if (!FileTypes::Any()) FileTypes::Initialize();
  frmNewMain& w = frmNewMain::instance();
  w.Show();
  ASSERT_TRUE(waitFor(
      [&] { return w.widget()->windowHandle() && w.widget()->windowHandle()->isExposed(); }));
  EXPECT_FALSE(loaded(network)) << "the main window brought it in";

  RefusingPort refusing;
  ASSERT_GT(refusing.port, 0);
  const QString address = QStringLiteral("http://127.0.0.1:%1/version").arg(refusing.port);
  fw::HTTPSocket http;

  // A module that cannot be opened: the request fails and says why; nothing crashes,
  // and the next request tries again.
  fw::http::setModulePathForTests(QStringLiteral("/nonexistent/libcantavo-http.so"));
  const fw::HTTPSocket::Response missing = http.SendRequest(address, 5000);
  EXPECT_EQ(missing.error, fw::HTTPSocket::ConnectionFailed);
  EXPECT_EQ(http.LastErrorCode(), fw::HTTPSocket::ConnectionFailed);
  EXPECT_TRUE(
      missing.errorMessage.startsWith("The network module libcantavo-http.so cannot be opened: "
                                      "/nonexistent/libcantavo-http.so: "))
      << qPrintable(missing.errorMessage);
  EXPECT_FALSE(loaded(network));
  // An address that is none needs no module.
  EXPECT_EQ(http.SendRequest(QStringLiteral("ftp://127.0.0.1/"), 5000).error,
            fw::HTTPSocket::InvalidAddress);

  fw::http::setModulePathForTests({});
  const fw::HTTPSocket::Response refused = http.SendRequest(address, 5000);
  EXPECT_EQ(refused.error, fw::HTTPSocket::ConnectionFailed) << qPrintable(refused.errorMessage);
  EXPECT_FALSE(refused.errorMessage.contains("network module")) << qPrintable(refused.errorMessage);
  EXPECT_TRUE(loaded(network));
  EXPECT_TRUE(loaded("libcantavo-http.so"));

  w.Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A copy of this program placed outside the build, as an install places the program:
// it opens the module from the install's library folder (../lib/cantavo) and from
// nowhere else; a module in the build folder does not stand in for a missing one.
TEST(HttpModule, AProgramOutsideTheBuildLooksOnlyWhereItWasInstalled) {
  // The copy's part: it says whether it could open the module, and why not.
  if (qEnvironmentVariableIsSet("CANTAVO_HTTP_MODULE_PROBE")) {
    QString error;
    const bool opened = fw::http::openModule(&error) != nullptr;
    std::printf("module: %s\n", opened ? "opened" : qPrintable(error));
    std::fflush(stdout);
    return;
  }
  QTemporaryDir prefix(QDir::tempPath() + "/cantavo-install-XXXXXX");
  ASSERT_TRUE(prefix.isValid());
  ASSERT_TRUE(QDir().mkpath(prefix.path() + "/bin"));
  const QString copy = prefix.path() + "/bin/cantavo";
  ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
  const auto probe = [&] {
    QProcess p;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CANTAVO_HTTP_MODULE_PROBE", "1");
    p.setProcessEnvironment(environment);
    p.start(copy,
            {"--gtest_filter=HttpModule.AProgramOutsideTheBuildLooksOnlyWhereItWasInstalled"});
    p.waitForFinished(120000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const qsizetype at = out.indexOf("module: ");
    return at < 0 ? out : out.mid(at + 8).section('\n', 0, 0);
  };

  const QString missing = probe();
  EXPECT_TRUE(missing.startsWith("The network module libcantavo-http.so cannot be opened: "))
      << qPrintable(missing);
  EXPECT_FALSE(missing.contains(CANTAVO_BUILD_DIR)) << qPrintable(missing);

  const QString installed = prefix.path() + "/" CANTAVO_HTTP_MODULE_LIBDIR;
  ASSERT_TRUE(QDir().mkpath(installed));
  ASSERT_TRUE(QFile::copy(CANTAVO_HTTP_MODULE_FILE, installed + "/libcantavo-http.so"));
  EXPECT_EQ(probe(), "opened");
}
