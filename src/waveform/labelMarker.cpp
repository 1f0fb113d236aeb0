/*
 * Draws a marker's caption tag and lets its caption be edited in place. The width follows
 * strCaption, measured the same way for placing as for painting. A release on the label opens the
 * field; Return moves its text to strCaption, places the tag again and then tells the host. Paint
 * fits the tag's size and label to the current caption.
 */
#include "waveform/labelMarker.h"

#include "app/pictures.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/Picture.h"

#include <cmath>

namespace {

constexpr double kFontSize = 11;
constexpr int kHeight = 40;
constexpr int kRegionHeight = 35;

// Leaves its font set on g. getWidth and Paint both measure through here and both add 20 in all,
// so the placed and the painted width agree apart from truncation.
double captionWidth(fw::Graphics& g, const QString& caption) {
  g.setTextFont(QStringLiteral("System"));
  g.setTextSize(kFontSize);
  g.setBold(false);
  return g.StringWidth(labelMarker::paddedCaption(caption));
}

}  // namespace

labelMarker::labelMarker(fw::Control& host) : fw::ContainerControl(host) {
  setWidth(664);
  setHeight(kHeight);
  labCaption.setBounds(2, 12, 100, 16);
  labCaption.setText(QStringLiteral("Caption"));
  labCaption.setTextFont(QStringLiteral("System"));
  labCaption.setTextSize(12);
  labCaption.setTextColor(QColor(0xFF, 0xFF, 0xFF));
  labCaption.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  labCaption.setTabIndex(0);
  txtCaption.setBounds(437, 8, 104, 22);
  txtCaption.setVisible(false);
  txtCaption.setLimitText(30);
  txtCaption.setTextSize(10);
  txtCaption.setTabIndex(1);
  labCaption.MouseDown = [this](int x, int y) { return labCaption_MouseDown(x, y); };
  labCaption.MouseUp = [this](int x, int y) { labCaption_MouseUp(x, y); };
  txtCaption.KeyDown = [this](const QString& key) { return txtCaption_KeyDown(key); };
}

labelMarker::~labelMarker() = default;

QString labelMarker::paddedCaption(const QString& caption) {
  const QString pad = caption.size() == 1 ? QStringLiteral("  ") : QStringLiteral(" ");
  return pad + caption + pad;
}

double labelMarker::getWidth() {
  fw::Picture scratch(10, 10);
  return captionWidth(scratch.Graphics(), strCaption) + 20;
}

double labelMarker::intTotalWidth() { return getWidth(); }

int labelMarker::leftFor(double width) {
  // With the marker at x 300 and a tag 64 wide this gives 300 - 32 + 1 = 269. Without a PositionOf
  // hook the time counts as x 0.
  const double x = PositionOf ? PositionOf(intPosition) : 0;
  return static_cast<int>(std::trunc(x - width / 2 + 1));
}

void labelMarker::updateLeft() {
  // Measures with getWidth rather than reading Width(), which after an edit keeps the old
  // caption's width until Paint runs.
  setLeft(Parent() != nullptr ? Parent()->Left() + leftFor(getWidth()) : leftFor(getWidth()));
  if (Placed) Placed();
  Refresh();
}

void labelMarker::editCaption() {
  // strCaption stays untouched while the field is open, so closing the field is enough to cancel.
  txtCaption.setText(strCaption);
  txtCaption.setBounds(labCaption.Left() + 3, labCaption.Top() - 2, labCaption.Width() - 6, 18);
  txtCaption.setVisible(true);
  labCaption.setVisible(false);
  txtCaption.SetFocus();
  txtCaption.SelectAll();
  Refresh();
}

bool labelMarker::labCaption_MouseDown(int, int) { return true; }

void labelMarker::labCaption_MouseUp(int, int) { editCaption(); }

bool labelMarker::txtCaption_KeyDown(const QString& key) {
  const int code = key.isEmpty() ? 0 : key.at(0).unicode();
  const auto close = [this] {
    txtCaption.setVisible(false);
    labCaption.setVisible(true);
  };
  if (code == 13) {
    if (txtCaption.Text().isEmpty()) {
      close();
      txtCaption.Refresh();
      return true;
    }
    // strCaption must be set before updateLeft, which measures it, and before CaptionStored, since
    // storing the markers takes each tag's caption from it.
    strCaption = txtCaption.Text();
    close();
    labCaption.setText(strCaption);
    updateLeft();
    if (CaptionStored) CaptionStored();
    return true;
  }
  if (code == 27) {
    close();
    txtCaption.Invalidate();
    return true;
  }
  // "~" separates the captions in the stored text; one typed into a caption would split it in two
  // on reading and shift the captions after it.
  return key == QLatin1String("~");
}

void labelMarker::Paint(fw::Graphics& g, const QRegion&) {
  const double w = captionWidth(g, strCaption) + 10;
  const int width = static_cast<int>(w + 10);
  if (Width() != width) setWidth(width);
  if (Height() != kHeight) setHeight(kHeight);

  const auto left = pictures::markerlableft();
  const auto mid = pictures::markerlabmid();
  const auto point = pictures::markerlabpoint();
  const auto right = pictures::markerlabright();
  struct Region {
    double x, width;
  };
  // For text 80 wide, w is 90 and the tag 100: left cap 0 to 6, middle 6 to 39, pointer 39 to 51,
  // middle 51 to 85, right cap 85 to 95.
  const Region pointer{w / 2 - 6, 12};
  const Region leftCap{0, 6};
  const Region rightCap{w - 5, 10};
  const Region firstMid{6, w / 2 - 12};
  const double f =
      std::floor(leftCap.width) + std::floor(firstMid.width) + std::floor(pointer.width);
  const Region secondMid{f, w - f - 5};

  const auto inRegion = [&](const Region& r, const auto& draw) {
    if (r.width <= 0) return;
    g.ClipToRect(r.x, 0, r.width, kRegionHeight);
    draw(r);
    g.ResetClip();
  };
  const auto tile = [&](const Region& r) {
    // A picture without width would make the step below zero and the loop endless.
    if (!mid || mid->Width() <= 0) return;
    const int m = mid->Width();
    // Runs past the region's end on purpose, as inRegion's clip cuts the surplus: 33 px with 10 px
    // tiles draws from 0 to 50.
    const double last = (std::ceil(r.width / m) + 1) * m;
    for (double x = 0; x <= last; x += m) g.DrawPicture(*mid, r.x + x, 5);
  };
  inRegion(firstMid, tile);
  inRegion(secondMid, tile);
  if (point) inRegion(pointer, [&](const Region& r) { g.DrawPicture(*point, r.x, 0); });
  if (left) inRegion(leftCap, [&](const Region& r) { g.DrawPicture(*left, r.x, 6); });
  if (right) inRegion(rightCap, [&](const Region& r) { g.DrawPicture(*right, r.x, 6); });

  if (labCaption.Width() != static_cast<int>(w)) labCaption.setWidth(static_cast<int>(w));
  if (labCaption.Text() != strCaption) labCaption.setText(strCaption);
  if (labCaption.TextSize() != kFontSize) labCaption.setTextSize(kFontSize);
}
