/*
 * Hands out media-key listeners, falling back to one with empty methods when no maker is installed
 * or the maker returns null, so make() never returns null.
 */
#include "mainwindow/mediaKeys.h"

namespace mediaKeys {

namespace {

class Idle : public MediaKeysListener {
 public:
  void setKeys(int, int) override {}
  void startWatchingMediaKeys() override {}
};

Maker& installed() {
  static Maker maker;
  return maker;
}

}  // namespace

void setMaker(Maker maker) { installed() = std::move(maker); }

std::unique_ptr<MediaKeysListener> make() {
  if (installed()) {
    if (std::unique_ptr<MediaKeysListener> listener = installed()()) return listener;
  }
  return std::make_unique<Idle>();
}

}  // namespace mediaKeys
