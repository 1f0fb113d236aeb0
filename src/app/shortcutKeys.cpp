/*
 * Builds the display names of character codes and checks the configurable shortcut keys for
 * clashes. checkDupeKeys copies the key properties into an array, lets blankDuplicateKeys edit
 * that copy, and writes it back only when something was blanked. The user then sees at most one
 * warning.
 */
#include "app/shortcutKeys.h"

#include "app/general.h"
#include "platform/framework/DialogGateway.h"

namespace general {

std::array<QString, 256> keyNameTable() {
  std::array<QString, 256> names;
  for (int code = 32; code <= 255; ++code) {
    // 128..255 are Latin-1, which Unicode has at the same code points.
    names[static_cast<size_t>(code)] = QString(QChar(static_cast<char16_t>(code)));
  }
  for (int code = 1; code <= 21; ++code) {
    // This must come before the named codes below, since 8, 10 and 13 lie in this range and would
    // lose their names.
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
  // Replaces the bare space character set by the first loop, which would be invisible as a name.
  names[32] = QStringLiteral("Space");
  return names;
}

KeyCheckResult blankDuplicateKeys(std::array<qint64, 18>& codes) {
  bool duplicate = false;
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 0) {
      continue;
    }
    // The scan covers earlier positions too, but those already blanked hold 0 and no longer match.
    // With 32 at positions 0, 1 and 2, position 0 matches 1 and is blanked, 1 matches 2 and is
    // blanked, and 2 finds no partner and keeps 32.
    for (size_t j = 0; j < codes.size(); ++j) {
      if (j != i && codes[j] == codes[i]) {
        codes[i] = 0;
        duplicate = true;
        break;
      }
    }
  }
  // Tested before the search for zeros, because blanking itself leaves zeros and would otherwise
  // be reported as Undefined.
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

void setupKeys() {
  const std::array<QString, 256> names = keyNameTable();
  arrayKeys = QStringList(names.begin(), names.end());
}

void checkDupeKeys() {
  // The 18 keys the check covers, in its order; the hidden marker, selection
  // and count-in keys stay out of it.
  int64_t* const keys[18] = {
      &keyPlay,          &keyForward,      &keyBackward, &keyPrev,      &keyNext,     &keySemiPlus,
      &keySemiMin,       &keyCentPlus,     &keyCentMin,  &keyTempoPlus, &keyTempoMin, &keyPlayStart,
      &keyNudgeBackward, &keyNudgeForward, &keyRepeat,   &keyShuffle,   &keyZoomIn,   &keyZoomOut};
  std::array<qint64, 18> codes{};
  for (size_t i = 0; i < codes.size(); ++i) {
    codes[i] = *keys[i];
  }
  switch (blankDuplicateKeys(codes)) {
    case KeyCheckResult::Duplicates:
      // The array has the order of the pointer list, so each code returns to the property it came
      // from.
      for (size_t i = 0; i < codes.size(); ++i) {
        *keys[i] = codes[i];
      }
      fw::MessageBox(QStringLiteral(
          "Some of your shortcut keys were duplicates. These keys have been blanked.\n\n"
          "Please edit your shortcut keys in the preferences."));
      break;
    case KeyCheckResult::Undefined:
      fw::MessageBox(
          QStringLiteral("Some of your shortcut keys are undefined.\n\n"
                         "Please edit your shortcut keys in the preferences."));
      break;
    case KeyCheckResult::Ok:
      break;
  }
}

}  // namespace general
