/*
 * Gives check boxes and radio buttons one shared implementation over QAbstractButton; the concrete
 * classes differ only in the Qt widget they create. The value lives in that widget, and its
 * toggled signal leads to Action.
 */
#include "platform/framework/widgets/CheckBox.h"

#include "platform/framework/Invoke.h"

#include <QCheckBox>
#include <QRadioButton>

namespace fw {

ToggleButton::ToggleButton(fw::Window& host, QAbstractButton* b) : Control(host, b) {
  connectButton();
}
ToggleButton::ToggleButton(Control& host, QAbstractButton* b) : Control(host, b) {
  connectButton();
}

void ToggleButton::connectButton() {
  QAbstractButton* b = button();
  b->setFocusPolicy(Qt::StrongFocus);
  // toggled comes only when the state really changes: setValue(true) on a checked button runs
  // nothing. Checking one radio button of a group unchecks another, so the Action of both runs.
  QObject::connect(b, &QAbstractButton::toggled, b, [this] {
    if (Action) fw::invoke([&] { Action(); });
  });
}

QAbstractButton* ToggleButton::button() const { return static_cast<QAbstractButton*>(widget()); }
QString ToggleButton::Caption() const { return button() ? button()->text() : QString(); }
void ToggleButton::setCaption(const QString& caption) {
  if (button()) button()->setText(caption);
}
bool ToggleButton::Value() const { return button() && button()->isChecked(); }
void ToggleButton::setValue(bool value) {
  if (button()) button()->setChecked(value);
}

CheckBox::CheckBox(fw::Window& host) : ToggleButton(host, new QCheckBox) {}
CheckBox::CheckBox(Control& host) : ToggleButton(host, new QCheckBox) {}
RadioButton::RadioButton(fw::Window& host) : ToggleButton(host, new QRadioButton) {}
RadioButton::RadioButton(Control& host) : ToggleButton(host, new QRadioButton) {}

}  // namespace fw
