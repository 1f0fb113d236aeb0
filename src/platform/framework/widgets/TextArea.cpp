/*
 * Wraps a QPlainTextEdit that holds the text and the read-only state, and passes its change signal
 * on to TextChange.
 */
#include "platform/framework/widgets/TextArea.h"

#include "platform/framework/Invoke.h"

#include <QPlainTextEdit>

namespace fw {

namespace {
QPlainTextEdit* makeEdit(TextArea* owner) {
  auto* e = new QPlainTextEdit;
  // TextChange is looked up when the signal comes, so it can be assigned or replaced after
  // construction.
  QObject::connect(e, &QPlainTextEdit::textChanged, e, [owner] {
    if (owner->TextChange) fw::invoke([&] { owner->TextChange(); });
  });
  return e;
}
QPlainTextEdit* edit(QWidget* w) { return static_cast<QPlainTextEdit*>(w); }
}  // namespace

TextArea::TextArea(fw::Window& host) : Control(host, makeEdit(this)) {}
TextArea::TextArea(Control& host) : Control(host, makeEdit(this)) {}
QString TextArea::Text() const { return widget() ? edit(widget())->toPlainText() : QString(); }
void TextArea::setText(const QString& text) {
  // Replacing the whole text also clears the undo history. It works on a read-only field too,
  // since that state only stops the user's editing.
  if (widget()) edit(widget())->setPlainText(text);
}
bool TextArea::ReadOnly() const { return widget() && edit(widget())->isReadOnly(); }
void TextArea::setReadOnly(bool readOnly) {
  if (widget()) edit(widget())->setReadOnly(readOnly);
}

}  // namespace fw
