// Shared main of every test program: one QApplication per process on the
// offscreen platform, with the user's data folders moved into a private
// temporary folder so that no test touches a real installation.
#include "testDialogs.h"

#include "platform/framework/DialogGateway.h"
#include "platform/framework/Window.h"
#include "platform/system/ShowURL.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace testDialogs {

QStringList& defaultAnswered() {
  static QStringList texts;
  return texts;
}

void installDefaultResponder() {
  fw::DialogGateway::setResponder([](const fw::DialogRequest& r) {
    defaultAnswered() << r.text;
    std::fprintf(stderr, "[dialog answered by the test main] %s%s%s\n", qPrintable(r.title),
                 r.title.isEmpty() ? "" : ": ", qPrintable(r.text));
    fw::DialogAnswer answer;
    answer.button = 0;  // the default button; file dialogs stay cancelled (no path)
    return answer;
  });
}

void installDefaultOpener() {
  sys::setDesktopOpener([](const QUrl& url) {
    std::fprintf(stderr, "[not opened by the test main] %s\n", qPrintable(url.toString()));
    return true;
  });
}

}  // namespace testDialogs

namespace {

// Tests and suites reset the gateway to an empty responder when they are
// done, which would bring the real, blocking dialogs back: wherever none is
// installed, the default goes back in place around every suite and test (a
// suite's own responder stays for all its tests).
class DefaultResponderListener : public ::testing::EmptyTestEventListener {
  static void ensure() {
    if (!fw::DialogGateway::hasResponder()) testDialogs::installDefaultResponder();
  }
  void OnTestSuiteStart(const ::testing::TestSuite&) override { ensure(); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { ensure(); }
  void OnTestStart(const ::testing::TestInfo&) override { ensure(); }
  void OnTestEnd(const ::testing::TestInfo&) override { ensure(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("QT_QPA_PLATFORM")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QTemporaryDir home;
  if (!home.isValid()) {
    return 2;
  }
  const QByteArray root = home.path().toUtf8();
  setenv("HOME", root.constData(), 1);
  setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").constData(), 1);
  setenv("XDG_CACHE_HOME", (root + "/cache").constData(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/runtime").constData(), 1);
  QDir().mkpath(home.path() + "/runtime");
  QFile::setPermissions(home.path() + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  QApplication app(argc, argv);
  testDialogs::installDefaultResponder();
  // No test ever starts a browser or another application.
  testDialogs::installDefaultOpener();
  // Modal windows and sheets show and return at once: no test blocks in a modal loop.
  fw::Window::setModalResponder([](fw::Window&) {});
  ::testing::UnitTest::GetInstance()->listeners().Append(new DefaultResponderListener);
  return RUN_ALL_TESTS();
}
