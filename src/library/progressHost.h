#pragma once

namespace fw {
class Window;
}

// What the playlist storage needs of its host: the main window to show sheets
// within, and a turn for the event loop and the cooperative threads.
namespace progressHost {

// The main window (created on first use), the parent of every sheet.
fw::Window& mainWindow();

// Lets the event loop and the other cooperative threads run once.
void yieldOnce();

}  // namespace progressHost
