#pragma once

#include "controls/pushButtonBase.h"

#include <QString>

// The caption and its font, for the buttons that can show text in place of
// their icon (borderlessButton, flatButtonText). Caption, font name and bold
// repaint when assigned; the font size and TextOnly are stores that show at
// the next paint. How the caption is drawn is the subclass's business.
// GUI thread only.
class captionButtonBase : public pushButtonBase {
 public:
  bool TextOnly() const { return mTextOnly; }
  void setTextOnly(bool v) { mTextOnly = v; }
  QString Caption() const { return mCaption; }
  virtual void setCaption(const QString& v) {
    mCaption = v;
    requestRepaint();
  }
  QString fontName() const { return mfrontName; }
  void setFontName(const QString& v) {
    mfrontName = v;
    requestRepaint();
  }
  int fontSize() const { return mfontSize; }
  void setFontSize(int v) { mfontSize = v; }
  bool fontBold() const { return mfontBold; }
  void setFontBold(bool v) {
    mfontBold = v;
    requestRepaint();
  }

 protected:
  // Each button starts with its own placeholder caption and font name.
  captionButtonBase(fw::Window& host, const QString& caption, const QString& fontName)
      : pushButtonBase(host), mCaption(caption), mfrontName(fontName) {}
  captionButtonBase(fw::Control& host, const QString& caption, const QString& fontName)
      : pushButtonBase(host), mCaption(caption), mfrontName(fontName) {}

  bool mTextOnly = false;
  QString mCaption;
  QString mfrontName;
  int mfontSize = 0;
  bool mfontBold = false;
};
