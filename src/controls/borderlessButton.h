#pragma once

#include "controls/captionButtonBase.h"

// The frameless toolbar button of the main window: a tinted icon (or a
// centred caption) without background or border. A repeating
// borderlessButton raises RepeatingClick while held (750 ms after the press,
// then every 100 ms) and Click at the release only when no tick came.
// GUI thread only.
class borderlessButton : public captionButtonBase {
 public:
  explicit borderlessButton(fw::Window& host);
  explicit borderlessButton(fw::Control& host);

  std::function<void()> RepeatingClick;

  // Setting either picture empties the look cache; neither repaints.
  void setImage(std::shared_ptr<fw::Picture> picture) override;
  void setRetinaImage(std::shared_ptr<fw::Picture> picture) override;

  bool boolRepeating() const { return mboolRepeating; }

 protected:
  void paintLooks(fw::Graphics& g, bool highlight) override;
  void pressStarted() override { mboolRepeating = false; }
  bool clicksAtRepeatingPress() const override { return false; }
  void repeatingReleased() override;
  void tmrRepeat_Action() override;

 private:
  fw::Graphics& paintStandardButton(fw::Graphics& g);
  fw::Graphics& paintHighlightButton(fw::Graphics& g);
  void paintCaption(fw::Graphics& g, const QColor& colour);

  bool mboolRepeating = false;
};
