#pragma once

#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

#include <QString>
#include <QTreeView>

namespace bench {

// A 400 × 600 window filled by one eleven-column list box with a heading,
// as the track list is set up; `columnWidths` in the list's own notation.
class ListWindow : public fw::Window {
 public:
  explicit ListWindow(const QString& columnWidths) : list(*this, 11) {
    setBounds(0, 0, 400, 600);
    list.setBounds(0, 0, 400, 600);
    list.setHasHeading(true);
    list.setDefaultRowHeight(19);
    list.setSelectionType(fw::ListBox::SelectionType::Multiple);
    list.setColumnWidths(columnWidths);
  }
  fw::ListBox list;
};

// The reference: a plain Qt tree view of the same size, shown.
inline void showReference(QTreeView& reference) {
  reference.setRootIsDecorated(false);
  reference.setUniformRowHeights(true);
  reference.resize(400, 600);
  reference.show();
}

}  // namespace bench
