#pragma once
// The framework's text label: one line of text in a font and colour, over a
// transparent or filled background. A label takes the mouse when it shows with
// a mouse handler or a mouse cursor of its own (a link, a splitter); any other
// label lets presses pass through to the control beneath. GUI thread only.
#include "platform/framework/Control.h"

#include <QColor>
#include <QString>

#include <functional>

class QLabel;

namespace fw {

class Label : public Control {
 public:
  explicit Label(fw::Window& host);
  explicit Label(Control& host);
  ~Label() override;

  // Mouse events, coordinates local to the label, each run through fw::invoke.
  // MouseDown returns true to receive MouseDrag and MouseUp for the press (the
  // release wherever the pointer is). Set them before the label shows.
  std::function<bool(int x, int y)> MouseDown;
  std::function<void(int x, int y)> MouseDrag;
  std::function<void(int x, int y)> MouseUp;
  std::function<void()> MouseEnter;
  std::function<void()> MouseExit;
  // Whether the label takes mouse events (decided when it shows; for a label made on a
  // host that shows already, once the event loop runs after its making).
  bool TakesMouse() const;

  // The whole text; a one-line label shows what fits a line of kWidestLine pixels.
  QString Text() const;
  void setText(const QString& text);
  QColor TextColor() const { return mTextColor; }
  void setTextColor(const QColor& c);
  // 0 is the default size; taken as a pixel size, as fw::Graphics does.
  double TextSize() const { return mTextSize; }
  void setTextSize(double size);
  // Qt::AlignLeft, Qt::AlignHCenter, …
  void setAlignment(Qt::Alignment alignment);
  // An opaque background in the colour, or none.
  void setBackColor(const QColor& c);
  bool Bold() const { return mBold; }
  void setBold(bool b);
  bool Italic() const { return mItalic; }
  void setItalic(bool b);
  bool Underline() const { return mUnderline; }
  void setUnderline(bool b);
  // Empty (or "System") for the system font.
  QString TextFont() const { return mFont; }
  void setTextFont(const QString& name);
  // Wraps at the label's width instead of keeping one line.
  void setMultiline(bool m);
  // A shadow under `leader` (which outlives it or clears the link as it goes): the text
  // shows at the size the leader shows its own in, also where the leader shrank a text
  // too wide for it, and this label fits nothing of its own.
  void followSizeOf(Label& leader);

 private:
  static constexpr double kWidestLine = 8192;
  class Widget;
  friend class Widget;
  QLabel* label() const;
  void applyStyle();
  void finishBuild();
  QString mText;
  QColor mTextColor = Qt::black;
  QColor mBackColor;
  double mTextSize = 0;
  QString mFont;
  bool mBold = false;
  bool mItalic = false;
  bool mUnderline = false;
  bool mMultiline = false;
  bool mTracking = false;
  bool mStyling = false;
  Label* mSizeLeader = nullptr;
  Label* mSizeFollower = nullptr;
};

}  // namespace fw
