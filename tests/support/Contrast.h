#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

namespace fixtures {

// The contrast ratio of two colours, 1 to 21, from their relative luminances
// (+0.05 each): whether a text or a picture reads on its ground.
inline double contrast(QRgb a, QRgb b) {
  const auto luminance = [](QRgb p) {
    const auto channel = [](int v) {
      const double c = v / 255.0;
      return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(p)) + 0.7152 * channel(qGreen(p)) + 0.0722 * channel(qBlue(p));
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace fixtures
