/*
 * Turns key events from the system's media key source into calls on the main window. The source is
 * made with the listener and hands each event to receivedMediaKeyEvent, which picks the action by
 * key code and logs the key's name. The per-key modes are kept here for reading back and passed on
 * to the source as a plain taken or not taken. One flag carries over from event to event, so the
 * order in which repeats and releases arrive matters.
 */
#include "mainwindow/MyMediaKeysMBS.h"

#include "app/modReusableMethods.h"
#include "mainwindow/frmNewMain.h"
#include "platform/system/MediaKeySource.h"

#include <array>

namespace {

// The mode that keeps a key from the windows.
constexpr int kTaken = 2;

}  // namespace

MyMediaKeysMBS::MyMediaKeysMBS()
    : mSource(
          std::make_unique<sys::MediaKeySource>([this](int code, int flags, int state, int repeat) {
            receivedMediaKeyEvent(nullptr, code, flags, state, repeat);
          })) {}

// Defined here because the header only forward-declares the source, and unique_ptr needs the
// complete type to delete it.
MyMediaKeysMBS::~MyMediaKeysMBS() = default;

void MyMediaKeysMBS::setKeys(int keyCode, int setting) {
  mKeys[keyCode] = setting;
  // Any setting other than 2 gives the key back, so changing a key from 2 to 0 undoes the taking.
  mSource->setTaken(keyCode, setting == kTaken);
}

// A key never set reads as 0, the same as one set to 0; find() keeps the lookup from adding an
// entry.
int MyMediaKeysMBS::Keys(int keyCode) const {
  const auto it = mKeys.find(keyCode);
  return it == mKeys.end() ? 0 : it->second;
}

void MyMediaKeysMBS::startWatchingMediaKeys() { mSource->start(); }
void MyMediaKeysMBS::stopWatchingMediaKeys() { mSource->stop(); }
bool MyMediaKeysMBS::watching() const { return mSource->watching(); }

QString MyMediaKeysMBS::keyName(int keyCode) {
  // The position is the key code, so the order must stay: 16 is Play, 19 is Fast, 23 the last.
  static const std::array<const char*, 24> kNames = {"SoundUp",
                                                     "SoundDown",
                                                     "BrightnessUp",
                                                     "BrightnessDown",
                                                     "CapsLock",
                                                     "Help",
                                                     "Power",
                                                     "Mute",
                                                     "UpArrow",
                                                     "DownArrow",
                                                     "NumLock",
                                                     "ContrastUp",
                                                     "ContrastDown",
                                                     "LaunchPanel",
                                                     "Eject",
                                                     "VideoMirror",
                                                     "Play",
                                                     "Next",
                                                     "Previous",
                                                     "Fast",
                                                     "Rewind",
                                                     "IlluminationUp",
                                                     "IlluminationDown",
                                                     "IlluminationToggle"};
  if (keyCode >= 0 && keyCode < static_cast<int>(kNames.size())) {
    return QString::fromLatin1(kNames[static_cast<size_t>(keyCode)]);
  }
  return QStringLiteral("other: ") + QString::number(keyCode);
}

void MyMediaKeysMBS::receivedMediaKeyEvent(const void* /*event*/, int keyCode, int /*keyFlags*/,
                                           int keyState, int keyRepeat) {
  const QString name = keyName(keyCode);
  const bool release = keyState != 1;
  // May be null when no main window exists; the event is then still logged and the flag still kept
  // up to date.
  frmNewMain* main = frmNewMain::existing();
  switch (keyCode) {
    case 16:
    case 17:
    case 18:
      if (release && main) {
        if (keyCode == 16) main->clickedPlay();
        if (keyCode == 17) main->clickedNext();
        if (keyCode == 18) main->clickedPrev();
      }
      break;
    case 19:
    case 20:
      if (release) {
        // Holding key 19: the first press does nothing, each repeat jumps and sets the flag, and
        // the release finds it set, clears it and skips clickedNext.
        if (boolDontJump) {
          boolDontJump = false;
        } else if (main) {
          keyCode == 19 ? main->clickedNext() : main->clickedPrev();
        }
      }
      if (keyRepeat > 0) {
        boolDontJump = true;
        if (main) keyCode == 19 ? main->ffwdPlayer() : main->rwdPlayer();
      }
      break;
    default:
      break;
  }
  modReusableMethods::debug(name);
}

void MyMediaKeysMBS::install() {
  mediaKeys::setMaker([] { return std::make_unique<MyMediaKeysMBS>(); });
}
