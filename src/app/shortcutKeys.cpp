#include "app/shortcutKeys.h"

namespace general {

std::array<QString, 256> keyNameTable() {
  std::array<QString, 256> names;
  for (int code = 32; code <= 255; ++code) {
    // 128..255 are Latin-1, which Unicode has at the same code points.
    names[static_cast<size_t>(code)] = QString(QChar(static_cast<char16_t>(code)));
  }
  for (int code = 1; code <= 21; ++code) {
    names[static_cast<size_t>(code)].clear();
  }
  names[0] = QStringLiteral("Undefined");
  // The digits 1 to 5 are taken by the loop commands.
  for (int code = 49; code <= 53; ++code) {
    names[static_cast<size_t>(code)].clear();
  }
  names[8] = QStringLiteral("Backspace");
  names[10] = QStringLiteral("Enter");
  names[13] = QStringLiteral("Return");
  names[28] = QStringLiteral("Left");
  names[29] = QStringLiteral("Right");
  names[32] = QStringLiteral("Space");
  return names;
}

KeyCheckResult blankDuplicateKeys(std::array<qint64, 18>& codes) {
  bool duplicate = false;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 0) {
      continue;
    }
    for (size_t j = 0; j < codes.size(); ++j) {
      if (j != i && codes[j] == codes[i]) {
        codes[i] = 0;
        duplicate = true;
        break;
      }
    }
  }
  if (duplicate) {
    return KeyCheckResult::Duplicates;
  }
  for (qint64 c : codes) {
    if (c == 0) {
      return KeyCheckResult::Undefined;
    }
  }
  return KeyCheckResult::Ok;
}

}  // namespace general
