#include "platform/framework/widgets/Label.h"

#include "platform/framework/Graphics.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/SystemColors.h"

#include <algorithm>

#include <QEnterEvent>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyle>

namespace fw {

class Label::Widget : public QLabel {
 public:
  explicit Widget(Label* owner) : mOwner(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setTextFormat(Qt::PlainText);
  }

 protected:
  bool event(QEvent* event) override {
    const bool done = QLabel::event(event);
    // A link (fw::setLink) takes its colour anew.
    if (mBuilt && event->type() == QEvent::DynamicPropertyChange) mOwner->applyStyle();
    return done;
  }
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    // Default black text stands for the system's: take it anew when the
    // application's palette changes with the appearance.
    if (mBuilt && event->type() == QEvent::PaletteChange) mOwner->applyStyle();
  }
  void showEvent(QShowEvent* event) override {
    // A label made on a host that shows already is shown while its control is still being
    // built: its handlers do not exist yet (the constructor decides later).
    if (mBuilt) decideMouse();
    QLabel::showEvent(event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    bool track = false;
    if (mOwner->MouseDown) fw::invoke([&] { track = mOwner->MouseDown(p.x(), p.y()); });
    mOwner->mTracking = track;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    if (mOwner->mTracking && mOwner->MouseDrag) {
      fw::invoke([&] { mOwner->MouseDrag(p.x(), p.y()); });
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    if (!mOwner->mTracking) return;
    mOwner->mTracking = false;
    if (mOwner->MouseUp) fw::invoke([&] { mOwner->MouseUp(p.x(), p.y()); });
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    if (mBuilt) fit();
  }
  void enterEvent(QEnterEvent*) override {
    if (mOwner->MouseEnter) fw::invoke([&] { mOwner->MouseEnter(); });
  }
  void leaveEvent(QEvent*) override {
    if (mOwner->MouseExit) fw::invoke([&] { mOwner->MouseExit(); });
  }

 private:
  friend class Label;
  void decideMouse() { setAttribute(Qt::WA_TransparentForMouseEvents, !mOwner->TakesMouse()); }
  // A text a little larger than the label (the desktop's font is wider than the one the
  // layouts were made for) is shown in a smaller size, down to four fifths of the size asked
  // for, so that it fits whole: one line with a pixel clear on either side, wrapped lines
  // within the height. A text that would need more (a long title) keeps its size and is cut
  // as before.
  void fit() {
    const int asked = mOwner->mTextSize > 0 ? static_cast<int>(mOwner->mTextSize) : 13;
    QFont f = font();
    f.setPixelSize(asked);
    if (const Label* leader = mOwner->mSizeLeader; leader != nullptr && leader->widget()) {
      f.setPixelSize(leader->widget()->font().pixelSize());
      if (f != font()) setFont(f);
      return;
    }
    const QRect inside = contentsRect();
    const int room = inside.width() - 2;
    const bool measurable = inside.width() > 0 && inside.height() > 0;
    // One line: its width; several: the height of the wrapped lines.
    const auto tooBig = [&](const QFont& font) {
      const QFontMetrics fm(font);
      return mOwner->mMultiline
                 ? fm.boundingRect(inside, Qt::TextWordWrap | Qt::AlignLeft, text()).height() >
                       inside.height()
                 : fm.horizontalAdvance(text()) > room;
    };
    const QFont askedFont = f;
    const int smallest = std::max(7, asked * 4 / 5);
    // A clock's text changes some digits ten times a second: in a font whose digits are all
    // one width at every size tried, it keeps its width and gets the size it had.
    if (!mOwner->mMultiline && measurable && room == mFitRoom && askedFont == mFitAsked &&
        font() == mFitShown && differsInDigitsOnly(text(), mFitText) &&
        digitsEven(askedFont, smallest)) {
      f = mFitShown;
    } else if (measurable) {
      for (int size = asked; tooBig(f);) {
        if (--size < smallest) {
          f.setPixelSize(asked);
          break;
        }
        f.setPixelSize(size);
      }
    }
    mFitText = text();
    mFitAsked = askedFont;
    mFitShown = f;
    mFitRoom = measurable && !mOwner->mMultiline ? room : -1;
    if (f != font()) setFont(f);
    if (Label* follower = mOwner->mSizeFollower; follower != nullptr) {
      if (auto* w = static_cast<Widget*>(follower->widget()); w != nullptr && w->mBuilt) w->fit();
    }
  }

  static bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
  // Whether a and b are as long and differ only in digits, at the same places.
  static bool differsInDigitsOnly(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
      if (a[i] != b[i] && !(isDigit(a[i]) && isDigit(b[i]))) return false;
    }
    return true;
  }
  // Whether the ten digits are all one width in `asked` and in every smaller size down to
  // `smallest` (worked out once per font asked for).
  bool digitsEven(const QFont& asked, int smallest) {
    if (asked != mDigitsFont) {
      mDigitsFont = asked;
      mDigitsEven = true;
      QFont f = asked;
      for (int size = asked.pixelSize(); mDigitsEven && size >= smallest; --size) {
        f.setPixelSize(size);
        const QFontMetrics fm(f);
        const int zero = fm.horizontalAdvance(QLatin1Char('0'));
        for (char d = '1'; d <= '9'; ++d)
          mDigitsEven &= fm.horizontalAdvance(QLatin1Char(d)) == zero;
      }
    }
    return mDigitsEven;
  }

  // Shows `shown`, fitted. A one-line text of Latin-1 characters that changes only in digits
  // and keeps its size repaints only the rows its characters' ink covers, across the label,
  // so that a clock ticking ten times a second leaves alone what lies under its other rows
  // (a title just below it); any other change repaints the label whole.
  void show(const QString& shown) {
    const QString before = text();
    const QFont fontBefore = font();
    const bool digitsOnly = mBuilt && !mOwner->mMultiline && isVisible() && updatesEnabled() &&
                            shown != before && differsInDigitsOnly(shown, before) &&
                            std::all_of(shown.begin(), shown.end(), [](QChar c) {
                              return c.unicode() >= 0x20 && c.unicode() <= 0xFF &&
                                     c.unicode() != 0x7F && c.unicode() != 0xAD;
                            });
    if (!digitsOnly) {
      setText(shown);
      if (mBuilt) fit();
      return;
    }
    // QLabel repaints itself whole on a new text: held back while the text is set.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(shown);
    fit();
    setAttribute(Qt::WA_UpdatesDisabled, false);
    const QRect rows = font() == fontBefore ? inkRows(shown) : QRect();
    if (rows.isEmpty()) {
      update();
    } else {
      update(rows);
    }
  }

  // The rows, across the label, that the ink of any digit or of any other character of
  // `shown` covers where the label draws its line: found by drawing those characters as the
  // label draws its text, once per font, text area, alignment and set of characters.
  QRect inkRows(const QString& shown) {
    QString chars = QStringLiteral("0123456789");
    for (const QChar c : shown) {
      if (!chars.contains(c)) chars.append(c);
    }
    std::sort(chars.begin(), chars.end());
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if (font() == mRowsFont && area == mRowsArea && align == mRowsAlign && chars == mRowsChars) {
      return mInkRows;
    }
    mRowsFont = font();
    mRowsArea = area;
    mRowsAlign = align;
    mRowsChars = chars;
    mInkRows = QRect();
    if (area.isEmpty()) return mInkRows;
    // At the rows the label's text takes, on a line long enough for every character.
    const int wide = QFontMetrics(font()).horizontalAdvance(chars) + 8;
    QImage ink(wide, height(), QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    QPainter painter(&ink);
    painter.setFont(font());
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    style()->drawItemText(&painter, QRect(4, area.top(), wide - 8, area.height()),
                          static_cast<int>((align & Qt::AlignVertical_Mask) | Qt::AlignLeft), pal,
                          true, chars, QPalette::WindowText);
    painter.end();
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < ink.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
      if (std::any_of(line, line + ink.width(), [](QRgb p) { return qAlpha(p) != 0; })) {
        if (top < 0) top = y;
        bottom = y;
      }
    }
    if (top >= 0) mInkRows = QRect(0, top, width(), bottom - top + 1);
    return mInkRows;
  }

  Label* mOwner;
  bool mBuilt = false;
  // The rows found by inkRows, for the font, text area, alignment and characters they were
  // found for.
  QFont mRowsFont;
  QRect mRowsArea;
  Qt::Alignment mRowsAlign;
  QString mRowsChars;
  QRect mInkRows;
  // The last one-line text fitted: the font asked for, the one it is shown in and the room
  // (-1: none).
  QString mFitText;
  QFont mFitAsked, mFitShown;
  int mFitRoom = -1;
  // Whether the digits of mDigitsFont and of its smaller sizes tried are all one width.
  QFont mDigitsFont;
  bool mDigitsEven = false;
};

Label::Label(fw::Window& host) : Control(host, new Widget(this)) { finishBuild(); }
Label::Label(Control& host) : Control(host, new Widget(this)) { finishBuild(); }
// The widget outlives this part of the control: it calls back no more.
Label::~Label() {
  if (auto* w = static_cast<Widget*>(widget())) w->mBuilt = false;
  if (mSizeLeader != nullptr) mSizeLeader->mSizeFollower = nullptr;
  if (mSizeFollower != nullptr) mSizeFollower->mSizeLeader = nullptr;
}

void Label::followSizeOf(Label& leader) {
  mSizeLeader = &leader;
  leader.mSizeFollower = this;
  if (auto* w = static_cast<Widget*>(widget()); w != nullptr && w->mBuilt) w->fit();
}

void Label::finishBuild() {
  auto* w = static_cast<Widget*>(widget());
  w->mBuilt = true;
  applyStyle();
  // Shown already: whether it takes the mouse is decided once its maker, which binds the
  // handlers right after the constructor, has given the event loop back.
  if (w->isVisible()) {
    QMetaObject::invokeMethod(
        w, [w] { w->decideMouse(); }, Qt::QueuedConnection);
  }
}

bool Label::TakesMouse() const {
  return MouseDown || MouseDrag || MouseUp || MouseEnter || MouseExit ||
         MouseCursor() != fw::MouseCursor::Standard;
}

QLabel* Label::label() const { return static_cast<QLabel*>(widget()); }

QString Label::Text() const { return mText; }
void Label::setText(const QString& text) {
  mText = text;
  // The label lays its text out whole at every change and paint: a one-line
  // label gets only what a line as wide as a large screen can show.
  if (auto* w = static_cast<Widget*>(widget())) {
    w->show(mMultiline ? text : Graphics::ShowablePart(text, kWidestLine));
  }
}
void Label::setTextColor(const QColor& c) {
  mTextColor = c;
  applyStyle();
}
void Label::setTextSize(double size) {
  mTextSize = size;
  applyStyle();
}
void Label::setAlignment(Qt::Alignment alignment) {
  if (label()) label()->setAlignment(alignment | (mMultiline ? Qt::AlignTop : Qt::AlignVCenter));
}
void Label::setBackColor(const QColor& c) {
  mBackColor = c;
  applyStyle();
}

void Label::setBold(bool b) {
  mBold = b;
  applyStyle();
}
void Label::setItalic(bool b) {
  mItalic = b;
  applyStyle();
}
void Label::setUnderline(bool b) {
  mUnderline = b;
  applyStyle();
}
void Label::setTextFont(const QString& name) {
  mFont = name;
  applyStyle();
}
void Label::setMultiline(bool m) {
  mMultiline = m;
  if (label()) {
    label()->setText(m ? mText : Graphics::ShowablePart(mText, kWidestLine));
    label()->setWordWrap(m);
    label()->setAlignment((label()->alignment() & Qt::AlignHorizontal_Mask) |
                          (m ? Qt::AlignTop : Qt::AlignVCenter));
    if (static_cast<Widget*>(label())->mBuilt) static_cast<Widget*>(label())->fit();
  }
}

void Label::applyStyle() {
  QLabel* l = label();
  // Setting the palette raises a palette change of its own.
  if (!l || mStyling) return;
  const QScopedValueRollback styling(mStyling, true);
  QPalette pal = l->palette();
  QColor text = systemOr(mTextColor, QPalette::WindowText);
  // A dark blue link on a dark window reads at under 2 : 1; this one at about 6 : 1.
  const QColor ground = mBackColor.isValid() ? mBackColor : pal.color(QPalette::Window);
  if (l->property("fwLink").toBool() && ground.lightnessF() < 0.5) text = QColor(0x6C, 0xB4, 0xFF);
  pal.setColor(QPalette::WindowText, text);
  if (mBackColor.isValid()) pal.setColor(QPalette::Window, mBackColor);
  l->setPalette(pal);
  l->setAutoFillBackground(mBackColor.isValid());
  QFont f = l->font();
  f.setPixelSize(mTextSize > 0 ? static_cast<int>(mTextSize) : 13);
  if (!mFont.isEmpty() && mFont != QLatin1String("System")) f.setFamily(mFont);
  f.setBold(mBold);
  f.setItalic(mItalic);
  f.setUnderline(mUnderline);
  l->setFont(f);
  if (auto* w = static_cast<Widget*>(l); w->mBuilt) w->fit();
}

}  // namespace fw
