#include "controls/borderlessButton.h"

#include "app/modReusableMethods.h"

#include <cmath>

namespace {
// The placeholders a new button shows until its host assigns caption and font.
const QString kCaption = QStringLiteral("\"Caption\"");
const QString kFontName = QStringLiteral("\"System\"");
}  // namespace

borderlessButton::borderlessButton(fw::Window& host)
    : captionButtonBase(host, kCaption, kFontName) {}
borderlessButton::borderlessButton(fw::Control& host)
    : captionButtonBase(host, kCaption, kFontName) {}

void borderlessButton::setImage(std::shared_ptr<fw::Picture> picture) {
  mimage = std::move(picture);
  emptyCache();
  modReusableMethods::debug(QStringLiteral("Cleared"));
}

void borderlessButton::setRetinaImage(std::shared_ptr<fw::Picture> picture) {
  mretinaImage = std::move(picture);
  emptyCache();
}

void borderlessButton::repeatingReleased() {
  // A short press of a repeating button is an ordinary click, wherever the
  // pointer was released.
  if (!mboolRepeating) raiseClick();
}

void borderlessButton::tmrRepeat_Action() {
  mboolRepeating = true;
  tmrRepeat().setPeriod(100);
  if (RepeatingClick) RepeatingClick();
}

void borderlessButton::paintLooks(fw::Graphics& g, bool highlight) {
  g.setAntiAlias(false);
  if (highlight) {
    paintHighlightButton(g);
  } else {
    paintStandardButton(g);
  }
}

fw::Graphics& borderlessButton::paintStandardButton(fw::Graphics& g) {
  if (mTextOnly) {
    paintCaption(g, mimageColor);
  } else {
    paintIconLook(g, kit(), mimage, mretinaImage, mimageColor, QStringLiteral("n"));
  }
  return g;
}

fw::Graphics& borderlessButton::paintHighlightButton(fw::Graphics& g) {
  if (mTextOnly) {
    paintCaption(g, mimageColorHighlight);
  } else {
    paintIconLook(g, kit(), mimage, mretinaImage, mimageColorHighlight, QStringLiteral("h"));
  }
  return g;
}

void borderlessButton::paintCaption(fw::Graphics& g, const QColor& colour) {
  // The caption is cheap: drawn straight into the control on every paint,
  // never cached.
  g.setForeColor(colour);
  g.setTextSize(mfontSize);
  g.setBold(mfontBold);
  g.setTextFont(mfrontName);
  const double h = std::trunc(g.StringHeight(mCaption, 5000));
  const double w = std::trunc(g.StringWidth(mCaption));
  g.DrawString(mCaption, g.Width() / 2.0 - w / 2.0, g.Height() / 2.0 + h / 4.0);
}
