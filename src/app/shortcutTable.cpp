#include "app/shortcutTable.h"

#include "app/general.h"

namespace shortcuts {

namespace {

using C = Command;
using namespace general;

const Row kRows[] = {
    {"keyPlay", &keyPlay, 32, true, C::Play},
    {"keyPrev", &keyPrev, 28, true, C::Previous},
    {"keyNext", &keyNext, 29, true, C::Next},
    {"keyBackward", &keyBackward, 44, true, C::JumpBack},
    {"keyForward", &keyForward, 46, true, C::JumpForward},
    {"keySemiPlus", &keySemiPlus, 61, true, C::SemiPlus},
    {"keySemiMin", &keySemiMin, 45, true, C::SemiMinus},
    {"keyCentPlus", &keyCentPlus, 48, true, C::CentPlus},
    {"keyCentMin", &keyCentMin, 57, true, C::CentMinus},
    {"keyTempoPlus", &keyTempoPlus, 93, true, C::TempoPlus},
    {"keyTempoMin", &keyTempoMin, 91, true, C::TempoMinus},
    {"keyPlayStart", &keyPlayStart, 13, true, C::PlayStart},
    {"keyMarker", &keyMarker, 0, false, C::Nothing},
    {"keyMarkerNext", &keyMarkerNext, 0, false, C::Nothing},
    {"keyMarkerPrev", &keyMarkerPrev, 0, false, C::Nothing},
    {"keySelForward", &keySelForward, 0, false, C::Nothing},
    {"keySelBackward", &keySelBackward, 0, false, C::Nothing},
    {"keyNudgeBackward", &keyNudgeBackward, 75, true, C::NudgeBack},
    {"keyNudgeForward", &keyNudgeForward, 76, true, C::NudgeForward},
    {"keyRepeat", &keyRepeat, 82, true, C::Repeat},
    {"keyShuffle", &keyShuffle, 83, true, C::Shuffle},
    {"keyCountdown", &keyCountdown, 0, false, C::Nothing},
    {"keyCountdownPlay", &keyCountdownPlay, 0, false, C::Nothing},
    {"keyCountdownTrack", &keyCountdownTrack, 0, false, C::Nothing},
    {"keyZoomIn", &keyZoomIn, 73, true, C::ZoomIn},
    {"keyZoomOut", &keyZoomOut, 79, true, C::ZoomOut},
};

}  // namespace

std::span<const Row> rows() { return kRows; }

int64_t keyCode(const QString& key) {
  if (key.isEmpty()) return 0;
  // The character's own capital: "ß" stays itself (the text's capitals would be "SS",
  // and the German "ß" key would act as "S").
  const int64_t code = key.at(0).toUpper().unicode();
  // The keypad's Enter reaches handlers as the framework's code 3, which names no
  // key; as a shortcut it is the key the table names "Enter", code 10 (no other
  // key types a line feed here: Ctrl+J is a command).
  return code == kKeypadEnter ? kEnter : code;
}

Match match(const QString& key) {
  const int64_t code = keyCode(key);
  if (code != 0) {
    for (const Row& row : kRows) {
      if (*row.code == code) return {true, row.command, -1};
    }
  }
  static const QString kDigits[] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                    QStringLiteral("4"), QStringLiteral("5")};
  for (int i = 0; i < 5; ++i) {
    if (key.toUpper() == kDigits[i]) return {true, Command::PlayLoop, i};
  }
  return {};
}

}  // namespace shortcuts
