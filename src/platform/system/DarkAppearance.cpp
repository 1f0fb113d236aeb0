/*
 * Decides whether the desktop is dark by asking the settings portal over the session bus, with the
 * palette as fallback when the portal names neither dark nor light. Nothing is cached, so each
 * isDark() call asks again. The watcher is a separate path: it subscribes to the portal's change
 * signal and emits changed() without a value, so a listener calls isDark() to learn the new state.
 */
#include "platform/system/DarkAppearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QPalette>

namespace sys {

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";

// 0 no preference, 1 prefer dark, 2 prefer light; -1 when the portal gives
// no answer.
int portalColorScheme() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    return -1;
  }
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
  call << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
  // Blocks for at most 250 ms; a time-out comes back as an error message, which the next check
  // turns into -1.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 250);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return -1;
  }
  // Read returns the value wrapped in one or two variants.
  QVariant v = reply.arguments().constFirst();
  for (int i = 0; i < 3 && v.canConvert<QDBusVariant>(); ++i) {
    v = qvariant_cast<QDBusVariant>(v).variant();
  }
  bool ok = false;
  const uint scheme = v.toUInt(&ok);
  return ok ? static_cast<int>(scheme) : -1;
}

bool paletteIsDark() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    return false;
  }
  // Lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
  return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

}  // namespace

bool DarkAppearance::isDark() {
  const int scheme = portalColorScheme();
  if (scheme == 1) {
    return true;
  }
  if (scheme == 2) {
    return false;
  }
  // Reached for 0, for -1 and for numbers above 2.
  return paletteIsDark();
}

DarkAppearance& DarkAppearance::watcher() {
  static DarkAppearance* instance = new DarkAppearance;  // lives for the process
  return *instance;
}

DarkAppearance::DarkAppearance() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
  }
}

void DarkAppearance::portalSettingChanged(const QString& group, const QString& key,
                                          const QDBusVariant&) {
  if (group == QLatin1String("org.freedesktop.appearance") &&
      key == QLatin1String("color-scheme")) {
    Q_EMIT changed();
  }
}

}  // namespace sys
