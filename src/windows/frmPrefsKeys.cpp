// The preferences window's shortcut buttons: their captions and the capture of
// a new key through the dialog frmKey.
#include "app/general.h"
#include "windows/frmKey.h"
#include "windows/frmPrefs.h"

const std::vector<frmPrefs::ShortcutButton>& frmPrefs::shortcutButtons() {
  static const std::vector<ShortcutButton> kButtons = {
      {&frmPrefs::buttonPlay, &general::keyPlay},
      {&frmPrefs::buttonNext, &general::keyNext},
      {&frmPrefs::buttonPrev, &general::keyPrev},
      {&frmPrefs::buttonSemiPlus, &general::keySemiPlus},
      {&frmPrefs::buttonSemiMin, &general::keySemiMin},
      {&frmPrefs::buttonCentPlus, &general::keyCentPlus},
      {&frmPrefs::buttonCentMin, &general::keyCentMin},
      {&frmPrefs::buttonTempoPlus, &general::keyTempoPlus},
      {&frmPrefs::buttonTempoMin, &general::keyTempoMin},
      {&frmPrefs::buttonStart, &general::keyPlayStart},
      {&frmPrefs::buttonRepeat, &general::keyRepeat},
      {&frmPrefs::buttonShuffle, &general::keyShuffle},
      {&frmPrefs::buttonNudgeForward, &general::keyNudgeForward},
      {&frmPrefs::buttonNudgeBackward, &general::keyNudgeBackward},
      {&frmPrefs::buttonForward, &general::keyForward},
      {&frmPrefs::buttonBackwards, &general::keyBackward},
      {&frmPrefs::buttonZoomin, &general::keyZoomIn},
      {&frmPrefs::buttonZoomOut, &general::keyZoomOut},
      {&frmPrefs::buttonCountdown, &general::keyCountdown},
      {&frmPrefs::buttonCountdownTrack, &general::keyCountdownTrack},
      {&frmPrefs::buttonCountdownPlay, &general::keyCountdownPlay},
      {&frmPrefs::buttonAddMarker, &general::keyMarker},
      {&frmPrefs::buttonNextMarker, &general::keyMarkerNext},
      {&frmPrefs::buttonPrevMarker, &general::keyMarkerPrev},
      {&frmPrefs::buttonSelForward, &general::keySelForward},
      {&frmPrefs::buttonSelBackwards, &general::keySelBackward},
  };
  return kButtons;
}

void frmPrefs::populateKeys() {
  for (const ShortcutButton& b : shortcutButtons()) {
    const int64_t code = *b.key;
    // A code the table does not name (only a hand-edited store holds one) shows
    // an empty caption, like a code whose name is empty.
    const bool named = code >= 0 && code < general::arrayKeys.size();
    (this->*b.button).setCaption(named ? general::arrayKeys.at(code) : QString());
  }
}

void frmPrefs::captureKey(int64_t& key) {
  general::intLastSetKey = key;
  // While the dialog is open the button's own key is not counted as taken.
  key = 0;
  struct Restore {
    int64_t& key;
    // The accepted code, or the old one when the dialog was dismissed; also
    // when the dialog failed, so no key is left blank by an error.
    ~Restore() { key = general::intLastSetKey; }
  };
  {
    Restore restore{key};
    frmKey::instance().ShowModal();
  }
  populateKeys();
}
