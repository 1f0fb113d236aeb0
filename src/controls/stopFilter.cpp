/*
 * Builds the strip from a caption and a background canvas, which is the parent of the block and
 * both edge lines, so their positions count from the background's corner. The bar setters derive
 * the band's edges, mLeftX and mRightX, from the block's bounds; the drag handlers shift them by
 * the pointer's distance from clickX, the press position the three canvases share. The left bar
 * has to be set before the right one, whose width and edge are worked out from it.
 */
#include "controls/stopFilter.h"

#include "platform/framework/Graphics.h"

stopFilter::stopFilter(fw::Window& host) : fw::ContainerControl(host) { CreateControls(); }
stopFilter::stopFilter(fw::Control& host) : fw::ContainerControl(host) { CreateControls(); }

void stopFilter::CreateControls() {
  setBounds(Left(), Top(), 219, 154);
  mlabFreqs = std::make_unique<fw::Label>(*this);
  mlabFreqs->setBounds(14, 136, 202, 15);
  mlabFreqs->setText(QStringLiteral("300Hz to 1KHz"));
  mlabFreqs->setAlignment(Qt::AlignHCenter);
  mlabFreqs->setTextSize(10);

  mrecBackground = std::make_unique<childCanvas>(*this);
  mrecBackground->setBounds(0, 0, 219, 134);
  mrecBackground->onPaint = [this](fw::Graphics& g) {
    g.setForeColor(mFill);
    g.FillRect(0, 0, g.Width(), g.Height());
    g.setForeColor(mBorder);
    g.DrawRect(0, 0, g.Width(), g.Height());
  };

  // Without the cast, overload resolution would prefer the copy constructor to the one that takes
  // a parent control.
  mrecBlock = std::make_unique<childCanvas>(static_cast<fw::Control&>(*mrecBackground));
  mrecBlock->setBounds(65, 1, 100, 132);
  mrecBlock->onPaint = [this](fw::Graphics& g) {
    g.setForeColor(mBlockBackColour);
    g.FillRect(0, 0, g.Width(), g.Height());
    arrangeLines();
  };
  mrecBlock->setMouseCursor(fw::MouseCursor::OpenHand);
  mrecBlock->onMouseDown = [this](int x, int) {
    clickX = x;
    return true;
  };
  mrecBlock->onMouseDrag = [this](int x, int) { recBlock_MouseDrag(x); };

  mleftLine = std::make_unique<childCanvas>(static_cast<fw::Control&>(*mrecBackground));
  mleftLine->setBounds(10, 1, 2, 132);
  mleftLine->onPaint = [this](fw::Graphics& g) {
    g.setForeColor(mBlockBorderColour);
    g.DrawLine(0, 0, 0, g.Height());
  };
  mleftLine->setMouseCursor(fw::MouseCursor::SplitterEastWest);
  mleftLine->onMouseDown = [this](int x, int) {
    clickX = x;
    return true;
  };
  mleftLine->onMouseDrag = [this](int x, int) { leftLine_MouseDrag(x); };

  mrightLine = std::make_unique<childCanvas>(static_cast<fw::Control&>(*mrecBackground));
  mrightLine->setBounds(31, 1, 2, 132);
  // Draws in the last column, x = 1 of the 2-wide canvas, while the left line uses column 0.
  mrightLine->onPaint = [this](fw::Graphics& g) {
    g.setForeColor(mBlockBorderColour);
    g.DrawLine(g.Width() - 1, 0, g.Width() - 1, g.Height());
  };
  mrightLine->setMouseCursor(fw::MouseCursor::SplitterEastWest);
  mrightLine->onMouseDown = [this](int x, int) {
    clickX = x;
    return true;
  };
  mrightLine->onMouseDrag = [this](int x, int) { rightLine_MouseDrag(x); };
}

void stopFilter::setBackgroundColour(const QColor& c) {
  mBackgroundColour = c;
  mFill = c;
  mrecBackground->Invalidate();
}

void stopFilter::setBorderColour(const QColor& c) {
  mBorderColour = c;
  mBorder = c;
  mrecBackground->Invalidate();
}

void stopFilter::setTextColour(const QColor& c) {
  mTextColour = c;
  mlabFreqs->setTextColor(c);
}

void stopFilter::setLeftBar(Integer v) {
  mleftBar = v;
  mrecBlock->setLeft(static_cast<int>(v));
  mLeftX = mrecBlock->Left();
  positionBlock(false);
}

// With the left bar at 40, a right bar of 100 gives the block a width of 60 and puts mRightX at 40
// + 60 = 100.
void stopFilter::setRightBar(Integer v) {
  mrightBar = v;
  // A bar not right of the left one asks for no width: the block then shows nothing.
  mrecBlock->setWidth(static_cast<int>(mrightBar - mleftBar));
  mRightX = mrecBlock->Left() + mrecBlock->Width();
  positionBlock(false);
}

void stopFilter::recBlock_MouseDrag(int x) {
  // The left edge moves first, because the right one is then set to the new left plus the block's
  // width.
  mLeftX = mLeftX + (x - clickX);
  mRightX = mLeftX + mrecBlock->Width();
  positionBlock(true);
}

void stopFilter::leftLine_MouseDrag(int x) {
  mLeftX = mLeftX + (x - clickX);
  // Leaves room for both 2-wide lines and a gap of 2: with mRightX at 100, mLeftX stops at 94.
  const Integer limit = mRightX - mrightLine->Width() - mleftLine->Width() - 2;
  if (mLeftX > limit) mLeftX = limit;
  positionBlock(false);
}

void stopFilter::rightLine_MouseDrag(int x) {
  mRightX = mRightX + (x - clickX);
  // The mirror of the left line's limit: mLeftX at 40 keeps mRightX at 46 or more.
  const Integer limit = mLeftX + mrightLine->Width() + mleftLine->Width() + 2;
  if (mRightX < limit) mRightX = limit;
  positionBlock(false);
}
