#pragma once

#include "controls/pushButtonBase.h"

// The frameless toolbar button of the main window: a tinted icon (or a
// centred caption) without background or border. A repeating
// borderlessButton raises RepeatingClick while held (750 ms after the press,
// then every 100 ms) and Click at the release only when no tick came.
// GUI thread only.
class borderlessButton : public pushButtonBase {
 public:
  explicit borderlessButton(fw::Window& host);
  explicit borderlessButton(fw::Control& host);

  std::function<void()> RepeatingClick;

  // Setting either picture empties the look cache; neither repaints.
  void setImage(std::shared_ptr<fw::Picture> picture) override;
  void setRetinaImage(std::shared_ptr<fw::Picture> picture) override;

  bool TextOnly() const { return mTextOnly; }
  void setTextOnly(bool v) { mTextOnly = v; }
  QString Caption() const { return mCaption; }
  void setCaption(const QString& v);
  QString fontName() const { return mfrontName; }
  void setFontName(const QString& v);
  int fontSize() const { return mfontSize; }
  void setFontSize(int v) { mfontSize = v; }
  bool fontBold() const { return mfontBold; }
  void setFontBold(bool v);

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

  bool mTextOnly = false;
  QString mCaption = QStringLiteral("\"Caption\"");
  QString mfrontName = QStringLiteral("\"System\"");
  int mfontSize = 0;
  bool mfontBold = false;
  bool mboolRepeating = false;
};
