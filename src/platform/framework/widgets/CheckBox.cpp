#include "platform/framework/widgets/CheckBox.h"

#include "platform/framework/Invoke.h"

#include <QCheckBox>
#include <QRadioButton>

namespace fw {

namespace {
template <typename Button, typename Owner>
Button* makeButton(Owner* owner) {
  auto* b = new Button;
  b->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(b, &QAbstractButton::toggled, b, [owner] {
    if (owner->Action) fw::invoke([&] { owner->Action(); });
  });
  return b;
}
QAbstractButton* button(QWidget* w) { return static_cast<QAbstractButton*>(w); }
}  // namespace

CheckBox::CheckBox(fw::Window& host) : Control(host, makeButton<QCheckBox>(this)) {}
CheckBox::CheckBox(Control& host) : Control(host, makeButton<QCheckBox>(this)) {}
QString CheckBox::Caption() const { return widget() ? button(widget())->text() : QString(); }
void CheckBox::setCaption(const QString& caption) {
  if (widget()) button(widget())->setText(caption);
}
bool CheckBox::Value() const { return widget() && button(widget())->isChecked(); }
void CheckBox::setValue(bool value) {
  if (widget()) button(widget())->setChecked(value);
}

RadioButton::RadioButton(fw::Window& host) : Control(host, makeButton<QRadioButton>(this)) {}
RadioButton::RadioButton(Control& host) : Control(host, makeButton<QRadioButton>(this)) {}
QString RadioButton::Caption() const { return widget() ? button(widget())->text() : QString(); }
void RadioButton::setCaption(const QString& caption) {
  if (widget()) button(widget())->setText(caption);
}
bool RadioButton::Value() const { return widget() && button(widget())->isChecked(); }
void RadioButton::setValue(bool value) {
  if (widget()) button(widget())->setChecked(value);
}

}  // namespace fw
