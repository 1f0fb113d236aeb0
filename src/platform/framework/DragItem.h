#pragma once

#include "platform/framework/FolderItem.h"

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class QWidget;

namespace fw {

struct DropAcceptance;
struct FileType;

// What a drag carries, as the framework's drop handlers see it: one or more
// items, walked with NextItem from the first. An item holds a file, a text
// and raw data by type name (the names of the framework, such as "itun").
// A drop hands the dropped files over as items, in the drag's order; the
// drag's text and raw data belong to its first item.
//
// A drag started by a control is built the same way: AddItem appends an item
// (the rectangle is the item's place in the drag image), setText / setRawData
// fill the current one.
// GUI thread only.
class DragItem {
 public:
  DragItem();

  int ItemCount() const { return static_cast<int>(mItems.size()); }
  // Moves to the next item; false (and no move) when this is the last.
  bool NextItem();

  bool FolderItemAvailable() const;
  // The current item's file; an invalid FolderItem when it has none.
  fw::FolderItem FolderItem() const;
  bool TextAvailable() const;
  QString Text() const;
  void setText(const QString& text);
  bool RawDataAvailable(const QString& type) const;
  QByteArray RawData(const QString& type) const;
  void setRawData(const QString& type, const QByteArray& data);

  void AddItem(int left, int top, int width, int height);

  // The items of a Qt drag that `acceptance` takes: the local files that match
  // its file types, in the drag's order, then (on the first item) the text and
  // the raw data of the types it names. An empty drag when nothing matches.
  static DragItem fromMimeData(const QMimeData& data, const DropAcceptance& acceptance);
  // The data of an outgoing drag: the items' texts one per line, their files as
  // URLs, their raw data under rawDataMimeType.
  std::unique_ptr<QMimeData> toMimeData() const;

 private:
  struct Item {
    fw::FolderItem file;
    bool hasFile = false;
    QString text;
    bool hasText = false;
    std::vector<std::pair<QString, QByteArray>> raw;
    QRect bounds;
  };
  const Item& current() const { return mItems[mCurrent]; }
  Item& current() { return mItems[mCurrent]; }

  std::vector<Item> mItems;
  size_t mCurrent = 0;
};

// The MIME type under which raw data of a framework type name travels:
// "application/x-" followed by the name ("itun" travels as "application/x-itun").
QString rawDataMimeType(const QString& type);

// Framework drag action codes (DropObject's action argument).
namespace DragAction {
constexpr int Default = 0;
constexpr int Copy = 1;
constexpr int Move = 2;
constexpr int Link = 3;
}  // namespace DragAction

// What a window or control takes when something is dropped on it.
struct DropAcceptance {
  std::vector<std::shared_ptr<FileType>> fileTypes;
  QStringList rawTypes;
  bool text = false;

  bool empty() const { return fileTypes.empty() && rawTypes.isEmpty() && !text; }
  // Whether a drag of this data may be dropped (it carries a matching file,
  // raw data of an accepted type, or text when text is accepted; a drag of
  // files never counts as text).
  bool accepts(const QMimeData& data) const;
  bool acceptsFile(const QString& path) const;
  bool acceptsText(const QMimeData& data) const;
};

// Makes a widget a drop target: accepted drags are taken (with the proposed
// action) and, on the drop, `drop` runs through fw::invoke with the dragged
// items. The filter belongs to the widget.
class DropTarget : public QObject {
 public:
  using Handler = std::function<void(DragItem& item, int action)>;
  DropTarget(QWidget* widget, Handler drop);

  DropAcceptance& acceptance() { return mAcceptance; }
  // The acceptance of the target in `slot`, made on `widget` on first use.
  static DropAcceptance& ensure(DropTarget*& slot, QWidget* widget, Handler drop);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* mWidget;
  Handler mDrop;
  DropAcceptance mAcceptance;
};

}  // namespace fw
