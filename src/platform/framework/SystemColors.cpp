/*
 * Picks light or dark colours for the application. followAppearance swaps the application palette
 * and keeps the light one in ownPalette, whose being filled also marks that the dark palette is in
 * use, so repeated calls with the same value change nothing. SelectionColor and systemOr read the
 * current palette on each call, so they follow the swap.
 */
#include "platform/framework/SystemColors.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>

#include <optional>

namespace fw {

namespace {

// The application's palette before the first dark one, given back in the light.
std::optional<QPalette>& ownPalette() {
  static std::optional<QPalette> palette;
  return palette;
}

// Lightness runs from 0 to 255: a window of 0x32 grey gives 50 and counts as dark, white gives
// 255.
bool isDarkPalette(const QPalette& p) { return p.color(QPalette::Window).lightness() < 128; }

// The desktop's dark window with light text; the selection keeps the
// platform's accent colours.
QPalette darkPalette(const QPalette& light) {
  QPalette p = light;
  const auto set = [&p](QPalette::ColorRole role, QColor c) { p.setColor(role, c); };
  set(QPalette::Window, QColor(0x32, 0x32, 0x32));
  set(QPalette::WindowText, QColor(0xDF, 0xDF, 0xDF));
  set(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
  set(QPalette::AlternateBase, QColor(0x2A, 0x2A, 0x2A));
  set(QPalette::Text, QColor(0xDF, 0xDF, 0xDF));
  set(QPalette::PlaceholderText, QColor(0x8C, 0x8C, 0x8C));
  set(QPalette::Button, QColor(0x45, 0x45, 0x45));
  set(QPalette::ButtonText, QColor(0xDF, 0xDF, 0xDF));
  set(QPalette::BrightText, QColor(0xFF, 0xFF, 0xFF));
  set(QPalette::Light, QColor(0x5A, 0x5A, 0x5A));
  set(QPalette::Midlight, QColor(0x48, 0x48, 0x48));
  set(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
  set(QPalette::Dark, QColor(0x1E, 0x1E, 0x1E));
  set(QPalette::Shadow, QColor(0x00, 0x00, 0x00));
  set(QPalette::ToolTipBase, QColor(0x3C, 0x3C, 0x3C));
  set(QPalette::ToolTipText, QColor(0xDF, 0xDF, 0xDF));
  set(QPalette::HighlightedText, QColor(0xFF, 0xFF, 0xFF));
  // Must come after the calls above: setColor without a group writes the Disabled group too and
  // would overwrite this grey.
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText}) {
    p.setColor(QPalette::Disabled, role, QColor(0x7F, 0x7F, 0x7F));
  }
  return p;
}

}  // namespace

QColor SelectionColor(bool activeWindow) {
  return QGuiApplication::palette().color(activeWindow ? QPalette::Active : QPalette::Inactive,
                                          QPalette::Highlight);
}

void followAppearance(bool dark) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  std::optional<QPalette>& own = ownPalette();
  if (dark && !own && !isDarkPalette(QApplication::palette())) {
    own = QApplication::palette();
    QApplication::setPalette(darkPalette(*own));
  } else if (!dark && own) {
    // Copied out before reset(), which destroys the stored palette.
    const QPalette light = *own;
    own.reset();
    QApplication::setPalette(light);
  }
}

QColor systemOr(const QColor& chosen, QPalette::ColorRole role) {
  // Base is compared with white, other roles with black, so a black field stays black. Equality
  // includes alpha: a half-transparent black is kept as chosen.
  const bool standard =
      role == QPalette::Base ? chosen == QColor(Qt::white) : chosen == QColor(Qt::black);
  return standard ? QGuiApplication::palette().color(role) : chosen;
}

}  // namespace fw
