#pragma once

#include <QCoreApplication>
#include <QPointer>
#include <QStyle>

namespace fw {

// The one style of kind Style (a QProxyStyle over the desktop's) that every widget asking
// for it shares: made when first asked for and owned by the application, so that it goes
// with it (and is made anew for a later one).
template <class Style>
QStyle* sharedStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new Style;
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

}  // namespace fw
