#pragma once
// The framework's popup menu (a drop-down list of rows, one selected).
// Change runs whenever ListIndex changes, also by code, through fw::invoke.
// GUI thread only.
#include "platform/framework/Control.h"

#include <QString>
#include <QVariant>

#include <functional>

namespace fw {

class PopupMenu : public Control {
 public:
  explicit PopupMenu(fw::Window& host);
  explicit PopupMenu(Control& host);
  std::function<void()> Change;
  void AddRow(const QString& text, const QVariant& tag = QVariant());
  void RemoveAllRows();
  int ListCount() const;
  QString List(int row) const;
  // -1 for none.
  int ListIndex() const;
  void setListIndex(int row);
  QString Text() const;
};

}  // namespace fw
