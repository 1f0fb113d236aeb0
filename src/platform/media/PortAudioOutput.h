#pragma once

#include "platform/media/AudioOutput.h"

#include <chrono>
#include <cstdint>

namespace media {

class SharedStream;
struct StreamShare;

// The default output: a PulseAudio server's default sink, talked to directly, when a server
// answers (PulseStream), else PortAudio's default output device. Either way through one
// stream that lives as long as the program:
// opened at the first track, opened again only when it has failed (its sound server went
// away) or when a file needs a rate it cannot take, and closed as the program ends, however
// it ends (an exit() from deep inside a library included). Every player's output is a share
// of that stream; a track change hands the stream from one engine to the next on the render
// side, after the old one's fade, without closing it.
//
// Everything that may wait for the sound server happens on a thread of its own: starting
// PortAudio, opening the stream (rateFor asks for it and answers kOpening meanwhile), a look
// for devices afresh (PortAudio has to be stopped and started again, a quarter of a second),
// closing a stream that failed, and starting one that rests. They run one at a time, and
// `scans` counts each once it is done. The GUI thread only joins the open stream.
class PortAudioDevice final : public OutputDevice {
 public:
  PortAudioDevice();
  int rateFor(int fileRate, int slice) override;
  void waitWhileOpening(std::chrono::milliseconds limit) override;
  void retry() override;
  void startWhenOpen(PlayerEngine& engine) override;
  void forget(PlayerEngine& engine) override;
  std::unique_ptr<AudioOutput> start(PlayerEngine& engine) override;
  void rescan() override;
  uint64_t scans() const override;
};

// PortAudio's start, abort and close of a stream (a PaStream, a PaError), which a test
// replaces (a start that times out); null members are PortAudio's own.
struct PortAudioStreamCalls {
  int (*start)(void* stream) = nullptr;
  int (*abort)(void* stream) = nullptr;
  int (*close)(void* stream) = nullptr;
};
void setPortAudioStreamCalls(const PortAudioStreamCalls& calls);

// While no share sounds or is asked to play for a second (a pause, no track), the
// stream rests, so that neither its thread nor the sound server has anything to do: on a
// PulseAudio server it is corked, and a share's wake (its engine told to play) uncorks it;
// through PortAudio its callback ends it, and a wake opens it again on the jobs' thread. It stays
// open meanwhile, and a track change joins it as it rests.
//
// One engine's share of the stream. While it is the stream's current share, the stream's
// callback renders its engine. A share made while another one sounds waits: the stream
// takes it up once the one before has gone quiet (paused, faded out), in the middle of a
// callback, so that the new track starts as the old one's fade ends. Destroying a share
// that sounds pauses its engine and returns: given the engine's life (keepAlive), the stream
// keeps it until the callback has rendered the fade and let it go, and frees it later on the
// GUI thread; without, it waits for that, a few slices at most.
class PortAudioOutput final : public AudioOutput {
 public:
  ~PortAudioOutput() override;
  bool isNull() const override { return false; }
  bool failed() override;
  QString description() const override;
  std::optional<std::chrono::steady_clock::time_point> playedBy() const override;
  bool handsOver() const override { return true; }
  bool joined() const override;
  void keepAlive(std::shared_ptr<void> kept) override;
  std::optional<double> heardWhenStopped() override;
  void wake() override;
  void changed() override;
  std::optional<double> heardTime() const override;
  bool resting() const override;
  OutputTiming timing(bool withCalls) const override;

 private:
  friend class PortAudioDevice;
  friend class SharedStream;
  PortAudioOutput(SharedStream& stream, StreamShare* share) : mstream(stream), mshare(share) {}

  SharedStream& mstream;
  StreamShare* const mshare;  // the stream's, once this output goes
};

}  // namespace media
