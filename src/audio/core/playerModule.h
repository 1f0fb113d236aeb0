#pragma once

#include "platform/media/AUPlayerMBS.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// The one audio player of the program and the state of the track loaded in
// it: loading and unloading (playerModule.cpp), applying the track's
// adjustments (playerSettings.cpp) and the transport (transport.cpp).
//
// GUI thread only. The player makes its sound on its own thread; everything
// here reaches it through the player's members, never directly.
namespace playerModule {

// The player of the loaded track; a new one per load, null when none.
extern std::unique_ptr<media::AUPlayerMBS> player;
// The player of the track before, while it still plays after a load: it goes (fading out)
// once the loaded track has started, at the next load or unload, or at the latest when the
// load's caller calls retirePrevious. Null when none.
extern std::unique_ptr<media::AUPlayerMBS> previous;
// A track is loaded and the player may be used.
extern bool playerReady;

// The loaded track's adjustments, as the settings sidebar shows them.
extern int64_t intVolume;  // 0 … 100
extern int64_t intPan;     // 0 … 100, 50 = centre
extern int64_t intSemi;    // −24 … +24
extern int64_t intCent;    // −99 … +99
extern int64_t intTempo;   // percent, 25 … 200
extern QString strEQ;      // ten values 0 … 2400 joined by ","
// What the player was last given: pitch in cents (−2400 … +2400) and time rate.
extern int64_t intPitch;
extern double intSpeed;

// The loop last started by playLoop and its points in seconds.
extern double intLoopIn;
extern double intLoopOut;
extern int64_t intCurrentLoop;
extern bool boolIsLooping;
// Count-in before a loop repeats; nothing turns it on.
extern bool boolCountdown;
extern int64_t intCurrentCountdown;
// Preference-backed values.
extern int64_t intCountdownPlay;
extern int64_t intCountdownTrack;
extern int64_t intJump;
extern int64_t intExportRate;
extern bool boolUseNewRender;

// Loads the track `id` of the open playlist into a new player and brings the
// main window, the waveform pictures and the sidebar into line with it.
// False (after unloading and one message box) when the file cannot be found,
// opened or played. While the file decodes (on other threads) the event loop runs and the
// window stays live: its input acts at once (fw::BusyCommand::Input::Live), the playback
// clock holds its ticks and the track before sounds on. A quit, stopLoad, an unload, or
// what leaves the load pointless by the time the file has decoded (its track removed, the
// playlist replaced) gives the load up: False after unloading, no message. The rest, the
// pictures made among it, runs without the event loop. Never begins inside another load's
// wait (False, nothing done): commands that ask for a track then go through stopLoadThen.
// With `play`, the track is heard as soon as its settings are in, before its pictures are
// made; the caller's playTrack does the rest of a Play.
bool loadTrack(const QString& id, bool play = false);
// True while loadTrack waits for its file to decode.
bool loadInProgress();
// The track being loaded while loadInProgress, else empty.
QString loadingTrack();
// Gives the load under way up (logged as stopped by `why`); false when none is under way.
bool stopLoad(const QString& why);
// For a command that makes a load pointless (Play, Next, Previous, another track): while a
// track loads, stops the load and, when `then` is given, runs it once the load and the call
// that began it have returned (never inside a load's wait), after any such command given
// before it; true. While none loads and none waits to run, false and nothing done: the
// command acts now.
bool stopLoadThen(const QString& why, std::function<void()> then);
// Stops the load under way when its track is no longer in the playlist (deleted, cut).
void stopLoadOfRemovedTrack();
// The track whose load was given up, until the next load begins (else empty): the track
// Next and Previous step on from, as if it had loaded.
QString givenWayTrack();
// True when id names the loaded track: a player is ready for it. Identifiers
// compare without regard to letter case.
bool isLoaded(const QString& id);
// Stops and releases the player and returns the window to "No track"; a load under way is
// given up. Safe with nothing loaded and any number of times.
void unloadTrack();
// Lets the player of the track before go (its sound fades out). Safe any time.
void retirePrevious();
// Releases both players as the program closes, without touching the window.
void releasePlayers();

// Applies every adjustment of the loaded track to the player; nothing while
// no track is loaded.
void setSettings();
void setPan(int64_t balance);
void setVolume(int64_t volume);
void setCent(int64_t cents);
void setSemi(int64_t semitones);
void setPitch(int64_t cents);
void setSpeed(int64_t tempo);

// Transport; each does nothing while no track is loaded (updateLoop leaves
// that test to its callers).
void playTrack();
void stopTrack();
void playLoop(double loopIn, double loopOut, int64_t index);
void updateLoop(int64_t index);
void jumpBack(bool fine);
void jumpForward(bool fine);
void setMoviePosition(double seconds);
// The playback clock's check of the sound output: when the device stopped taking sound (its
// sound server went away or restarted), playback pauses where the sound stopped and the user
// is told; the next play opens the device again. True when it stopped.
bool outputStopped();
// The playback clock's look at how the sound output was kept fed: a callback that found the
// device all but dry, or an underflow the device reported, since the last look is logged
// ("Sound output ran dry: …"), so that a gap heard can be told from the sound server's own.
void noteOutputStarving();
// Logs what the loaded player's sound goes to ("Sound output: …").
void logOutput();

}  // namespace playerModule
