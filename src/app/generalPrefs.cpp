#include "app/general.h"

// Stand-ins until the preference model (load, save, upgrade and the older
// settings file) lands here: the start-up runs them in their place, and they
// leave every property at its default.
namespace general {

void loadPrefs() {}

void upgradePrefs() {}

}  // namespace general
