#pragma once

#include "controls/pushButtonBase.h"

// The icon-only button of the settings sidebar's loop panels: a tinted icon
// without background or border. A repeating imageButton clicks at the press
// and at every tick while held. A paint without the icon for the current
// scale draws nothing of its own; the host's PaintEvent still comes.
// GUI thread only.
class imageButton : public pushButtonBase {
 public:
  explicit imageButton(fw::Window& host);
  explicit imageButton(fw::Control& host);

  // Setting either picture empties the look cache; neither repaints.
  void setImage(std::shared_ptr<fw::Picture> picture) override;
  void setRetinaImage(std::shared_ptr<fw::Picture> picture) override;

 protected:
  void paintLooks(fw::Graphics& g, bool highlight) override;

 private:
  fw::Graphics& paintStandardButton(fw::Graphics& g);
  fw::Graphics& paintHighlightButton(fw::Graphics& g);
};
