#include "platform/framework/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace fw {

QColor SelectionColor(bool activeWindow) {
  return QGuiApplication::palette().color(activeWindow ? QPalette::Active : QPalette::Inactive,
                                          QPalette::Highlight);
}

}  // namespace fw
