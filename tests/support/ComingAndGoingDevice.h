#pragma once
// A sound device for tests whose outputs fail on request, as a sound server that goes away
// leaves them, whose devices come and go, and which is being opened for as long as the test
// says (as one whose sound server does not answer); the test pulls the sound itself through
// the engine the last output was started for.
#include "platform/media/AudioOutput.h"
#include "platform/media/PlayerEngine.h"

#include <memory>

class ComingAndGoingDevice final : public media::OutputDevice {
 public:
  int rateFor(int, int) override {
    if (opening) ++asksWhileOpening;
    return opening ? kOpening : rate;
  }
  std::unique_ptr<media::AudioOutput> start(media::PlayerEngine& started) override {
    if (rate == 0) return nullptr;
    struct Output final : media::AudioOutput {
      explicit Output(const bool& gone) : mgone(gone) {}
      bool isNull() const override { return false; }
      bool failed() override { return mgone; }
      QString description() const override { return "coming and going"; }
      const bool& mgone;
    };
    engine = &started;
    gone = false;
    return std::make_unique<Output>(gone);
  }
  void rescan() override { ++rescans; }

  int rate = 48000;  // 0: no device can be opened
  bool gone = false;
  int rescans = 0;
  bool opening = false;  // rateFor answers kOpening
  int asksWhileOpening = 0;
  media::PlayerEngine* engine = nullptr;
};
