/*
 * Wraps a QToolButton as a Control: the constructors build the button and hand it to the base, and
 * a click comes back through a lambda to the owner's Action. The accessors go straight to the Qt
 * button, which holds the caption, and do nothing or give an empty value when there is no widget.
 */
#include "platform/framework/widgets/BevelButton.h"

#include "platform/framework/Invoke.h"
#include "platform/framework/Picture.h"

#include <QPixmap>
#include <QToolButton>

namespace fw {

namespace {
QToolButton* makeButton(BevelButton* owner) {
  auto* b = new QToolButton;
  b->setFocusPolicy(Qt::StrongFocus);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Action is looked up at each click, so it may be set or replaced after construction.
  QObject::connect(b, &QToolButton::clicked, b, [owner] {
    if (owner->Action) fw::invoke([&] { owner->Action(); });
  });
  return b;
}
QToolButton* button(QWidget* w) { return static_cast<QToolButton*>(w); }
}  // namespace

BevelButton::BevelButton(fw::Window& host) : Control(host, makeButton(this)) {}
BevelButton::BevelButton(Control& host) : Control(host, makeButton(this)) {}
QString BevelButton::Caption() const { return widget() ? button(widget())->text() : QString(); }
void BevelButton::setCaption(const QString& caption) {
  if (widget()) button(widget())->setText(caption);
}
void BevelButton::setIcon(const std::shared_ptr<Picture>& icon) {
  if (!widget()) return;
  // A null icon removes the one shown.
  button(widget())->setIcon(icon ? QIcon(QPixmap::fromImage(icon->image())) : QIcon());
}
bool BevelButton::Value() const { return widget() && button(widget())->isChecked(); }
void BevelButton::setValue(bool down) {
  if (widget()) button(widget())->setChecked(down);
}

}  // namespace fw
