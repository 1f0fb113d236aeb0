// The player's preferences: the model in app/generalPrefs.cpp keeps their
// rows and takes their variables from here.
#include "app/generalPrefs.h"
#include "audio/core/playerModule.h"

#include <array>

namespace general {

std::span<const PrefBinding> playerPrefBindings() {
  static const std::array<PrefBinding, 4> kBindings{{
      {"Jump", &playerModule::intJump},
      {"countdownPlay", &playerModule::intCountdownPlay},
      {"countdownTrack", &playerModule::intCountdownTrack},
      {"renderer", nullptr, &playerModule::boolUseNewRender},
  }};
  return kBindings;
}

}  // namespace general
