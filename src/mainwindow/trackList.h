#pragma once

#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

// The track list of the open playlist: one row per listed track, as
// general::trackListRow makes them.
class libPlaylist : public fw::ListBox {
 public:
  explicit libPlaylist(fw::Window& host) : fw::ListBox(host, 11) {}
};
