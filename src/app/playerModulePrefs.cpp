/*
 * Gives the player settings their storage and their starting values.
 */
#include "app/playerModulePrefs.h"

namespace playerModule {

int64_t intJump = 0;
int64_t intCountdownPlay = 0;
int64_t intCountdownTrack = 0;
bool boolUseNewRender = false;

}  // namespace playerModule
