/*
 * Wraps a QComboBox that holds all the state: its index signal runs Change, and the accessors read
 * it directly. Without a widget, reads give 0, -1 or an empty string and writes do nothing.
 */
#include "platform/framework/widgets/PopupMenu.h"

#include "platform/framework/Invoke.h"

#include <QComboBox>

namespace fw {

namespace {
QComboBox* makeCombo(PopupMenu* owner) {
  auto* c = new QComboBox;
  c->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(c, &QComboBox::currentIndexChanged, c, [owner] {
    if (owner->Change) fw::invoke([&] { owner->Change(); });
  });
  return c;
}
QComboBox* combo(QWidget* w) { return static_cast<QComboBox*>(w); }
}  // namespace

PopupMenu::PopupMenu(fw::Window& host) : Control(host, makeCombo(this)) {}
PopupMenu::PopupMenu(Control& host) : Control(host, makeCombo(this)) {}

void PopupMenu::AddRow(const QString& text, const QVariant& tag) {
  if (!widget()) return;
  // A new list shows no selection until one is made (the framework's -1).
  QComboBox* c = combo(widget());
  // Qt selects the first row added to an empty combo: the index goes from -1 to 0 and is put back
  // to -1 below. Blocked signals keep Change from running for either step.
  const QSignalBlocker quiet(c);
  const int before = c->currentIndex();
  c->addItem(text, tag);
  c->setCurrentIndex(before);
}
void PopupMenu::RemoveAllRows() {
  // Signals are not blocked here, so clearing a list that has a selected row runs Change.
  if (widget()) combo(widget())->clear();
}
int PopupMenu::ListCount() const { return widget() ? combo(widget())->count() : 0; }
QString PopupMenu::List(int row) const {
  return widget() ? combo(widget())->itemText(row) : QString();
}
int PopupMenu::ListIndex() const { return widget() ? combo(widget())->currentIndex() : -1; }
void PopupMenu::setListIndex(int row) {
  if (widget()) combo(widget())->setCurrentIndex(row);
}
QString PopupMenu::Text() const { return widget() ? combo(widget())->currentText() : QString(); }

}  // namespace fw
