#pragma once

#include <QDBusVariant>
#include <QObject>

namespace sys {

// The system's dark appearance. Qt 6.4 has no colour-scheme query, so ask the
// desktop portal (org.freedesktop.appearance color-scheme over D-Bus) and fall
// back to the lightness of the palette's window colour.
//
// GUI thread only. isDark() may block for a short D-Bus round trip (bounded
// by a small time-out) when a session bus exists.
class DarkAppearance : public QObject {
  Q_OBJECT

 public:
  static bool isDark();
  // Emits changed() when the portal reports a new colour scheme. Qt's own
  // theme and palette events are watched by fw::Application.
  static DarkAppearance& watcher();

 Q_SIGNALS:
  void changed();

 private Q_SLOTS:
  void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  DarkAppearance();
};

}  // namespace sys
