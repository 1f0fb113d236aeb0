// STAND-IN until the audio core lands (see playerModule_unload.h).
#include "audio/playerModule_unload.h"

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/securityScopedBookmarks.h"
#include "app/modReusableMethodsFiles.h"
#include "library/dataFolders.h"

namespace playerModule {

// Resets the playback state, with -1 standing for no current track. A null or already closed token
// is skipped, so a call with nothing loaded changes just the two fields.
void unloadTrack() {
  general::boolPlaying = false;
  general::intCurrentPlay = -1;
  if (general::accesstoken && general::accesstoken->isOpen()) {
    general::accesstoken->stopAccessing();
    modReusableMethods::debug(QStringLiteral("Access to security bookmark closed"));
  }
}

}  // namespace playerModule
