#pragma once
// A private D-Bus session bus with a fake desktop portal on it, for tests that
// run the built program: the program asks the portal for the desktop's
// appearance, and the test switches it as the portal announces a switch.
#include "Desktop.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <optional>

namespace fakePortal {

inline constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";

// The portal's appearance setting: 1 prefers dark, 2 prefers light. It answers on a thread
// of its own, so the program gets its answer while the test waits on anything.
class FakePortal : public QDBusVirtualObject {
 public:
  std::atomic<uint> scheme{2};

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String(kPortalSettings) ||
        message.member() != QLatin1String("Read")) {
      return false;
    }
    connection.send(
        message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme.load())))));
    return true;
  }
};

// A private session bus with the fake portal on it.
class PortalBus {
 public:
  bool start() {
    mDaemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!mDaemon.waitForStarted(5000)) return false;
    if (!desktop::waitUntil([&] { return mDaemon.canReadLine(); }, 10000)) return false;
    mAddress = QString::fromUtf8(mDaemon.readLine()).trimmed();
    mConnection.emplace(QDBusConnection::connectToBus(mAddress, "cantavo-test-portal"));
    if (!mConnection->isConnected()) return false;
    mThread.start();
    mPortal.moveToThread(&mThread);
    return mConnection->registerVirtualObject(kPortalPath, &mPortal) &&
           mConnection->registerService(kPortalService);
  }
  ~PortalBus() {
    if (mConnection) {
      mConnection->unregisterObject(kPortalPath);
      QDBusConnection::disconnectFromBus("cantavo-test-portal");
    }
    mThread.quit();
    mThread.wait();
    if (mDaemon.state() != QProcess::NotRunning) {
      mDaemon.terminate();
      mDaemon.waitForFinished(5000);
    }
  }
  QString address() const { return mAddress; }
  // The desktop turns dark (or light): the new setting, then the portal's announcement.
  void setDark(bool dark) {
    mPortal.scheme = dark ? 1 : 2;
    QDBusMessage changed =
        QDBusMessage::createSignal(kPortalPath, kPortalSettings, QStringLiteral("SettingChanged"));
    changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(mPortal.scheme.load())));
    mConnection->send(changed);
  }
  void answerDark(bool dark) { mPortal.scheme = dark ? 1 : 2; }

 private:
  QProcess mDaemon;
  QString mAddress;
  std::optional<QDBusConnection> mConnection;
  QThread mThread;
  FakePortal mPortal;
};

}  // namespace fakePortal
