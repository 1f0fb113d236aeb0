#pragma once
// A marker's caption tag on the detail waveform canvas: a small container drawn from four
// pictures (left cap, tiled middle, pointer, right cap) around the caption, centred on the
// marker's time. A click on the caption opens a field over it; Return stores the new caption,
// Escape (or Return on an empty field) leaves it as it was; "~" never reaches the field.
//
// The host binds three hooks: PositionOf (a time to the detail canvas's x), CaptionStored
// (the marker lists stored after an edit) and Placed (after the tag placed itself again).
// GUI thread only.
#include "platform/framework/ContainerControl.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/TextField.h"

#include <QString>

#include <functional>

class labelMarker : public fw::ContainerControl {
 public:
  explicit labelMarker(fw::Control& host);
  ~labelMarker() override;

  QString strCaption = QStringLiteral("Caption");
  double intPosition = 0;
  // The tag's width in pixels (getWidth).
  double intTotalWidth();

  std::function<double(double)> PositionOf;
  std::function<void()> CaptionStored;
  std::function<void()> Placed;

  fw::Label labCaption{*this};
  fw::TextField txtCaption{*this};

  // The padded caption: two spaces either side of a one-character caption, else one.
  static QString paddedCaption(const QString& caption);
  double getWidth();
  // The left edge for the marker's time when the tag is `width` wide (truncated).
  int leftFor(double width);
  void updateLeft();
  void editCaption();
  bool labCaption_MouseDown(int x, int y);
  void labCaption_MouseUp(int x, int y);
  bool txtCaption_KeyDown(const QString& key);
  void Paint(fw::Graphics& g, const QRegion& areas) override;

  // Whether the caption field is open.
  bool editing() const { return txtCaption.Visible(); }
};
