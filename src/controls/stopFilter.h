#pragma once
// The stop-band strip: a coloured background with a block marking the band, two edge
// lines and a caption. It records drags of the block and of the edges as pixel edges
// (LeftX, RightX) and keeps two band indexes for its host, but places nothing on screen
// after a drag, never rewrites its caption and never raises Changed: the band's mapping
// to frequencies is not settled, so positionBlock, arrangeLines, setFreqs, updateLabel
// and Event_Open are empty. The sidebar creates it hidden. GUI thread only.
#include "controls/childCanvas.h"
#include "platform/framework/ContainerControl.h"
#include "platform/framework/widgets/Label.h"

#include <QColor>

#include <memory>
#include <vector>

class stopFilter : public fw::ContainerControl {
 public:
  using Integer = std::int64_t;

  explicit stopFilter(fw::Window& host);
  explicit stopFilter(fw::Control& host);

  // Declared for the host; nothing raises it yet.
  std::function<void()> Changed;

  QColor BackgroundColour() const { return mBackgroundColour; }
  void setBackgroundColour(const QColor& c);
  QColor BlockBackColour() const { return mBlockBackColour; }
  void setBlockBackColour(const QColor& c) { mBlockBackColour = c; }
  QColor BlockBorderColour() const { return mBlockBorderColour; }
  void setBlockBorderColour(const QColor& c) { mBlockBorderColour = c; }
  QColor BorderColour() const { return mBorderColour; }
  void setBorderColour(const QColor& c);
  Integer currentLeft() const { return mcurrentLeft; }
  void setCurrentLeft(Integer v) { mcurrentLeft = v; }
  Integer currentRight() const { return mcurrentRight; }
  void setCurrentRight(Integer v) { mcurrentRight = v; }
  Integer leftBar() const { return mleftBar; }
  void setLeftBar(Integer v);
  Integer rightBar() const { return mrightBar; }
  void setRightBar(Integer v);
  QColor TextColour() const { return mTextColour; }
  void setTextColour(const QColor& c);

  // The band's edges in the strip's coordinates.
  Integer LeftX() const { return mLeftX; }
  Integer RightX() const { return mRightX; }

  fw::Label& labFreqs() { return *mlabFreqs; }
  childCanvas& recBackground() { return *mrecBackground; }
  childCanvas& recBlock() { return *mrecBlock; }
  childCanvas& leftLine() { return *mleftLine; }
  childCanvas& rightLine() { return *mrightLine; }
  QColor backgroundFill() const { return mFill; }
  QColor backgroundBorder() const { return mBorder; }

  void Event_Open() override {}

 private:
  void CreateControls();
  void recBlock_MouseDrag(int x);
  void leftLine_MouseDrag(int x);
  void rightLine_MouseDrag(int x);
  void positionBlock(bool) {}
  void arrangeLines() {}
  void setFreqs() {}
  void updateLabel() {}

  QColor mBackgroundColour{Qt::black}, mBlockBackColour{Qt::black}, mBlockBorderColour{Qt::black},
      mBorderColour{Qt::black}, mTextColour{Qt::black};
  Integer mcurrentLeft = 0, mcurrentRight = 0, mleftBar = 0, mrightBar = 0;
  Integer clickX = 0, mLeftX = 0, mRightX = 0;
  // What recBackground shows: its design colours until the first assignment.
  QColor mFill{0x14, 0x4D, 0x9B};
  QColor mBorder{Qt::black};
  // Held for the band-to-frequency mapping that is still to come; nothing reads it.
  std::vector<std::vector<double>> arrayPixels;

  std::unique_ptr<fw::Label> mlabFreqs;
  std::unique_ptr<childCanvas> mrecBackground;
  std::unique_ptr<childCanvas> mrecBlock;
  std::unique_ptr<childCanvas> mleftLine;
  std::unique_ptr<childCanvas> mrightLine;
};
