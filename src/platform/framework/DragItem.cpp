/*
 * Translates between Qt's drag data and a list of items with a current position, and lets a widget
 * take drops through an event filter. DropTarget asks its DropAcceptance about the data on every
 * enter, move and drop event; on an accepted drop, fromMimeData builds the items by the same tests
 * and the handler receives them with an action code. Outgoing drags go the other way: items are
 * filled one at a time and toMimeData merges them. Both directions name raw types through
 * rawDataMimeType, so data written by one can be read by the other.
 */
#include "platform/framework/DragItem.h"

#include "platform/framework/FileType.h"
#include "platform/framework/Invoke.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <algorithm>

namespace fw {

DragItem::DragItem() : mItems(1) {}

bool DragItem::NextItem() {
  // The first item is current from the start, so a list of three items allows two moves. A caller
  // has to handle the current item before asking for the next.
  if (mCurrent + 1 >= mItems.size()) return false;
  ++mCurrent;
  return true;
}

bool DragItem::FolderItemAvailable() const { return current().hasFile; }
// The type is written with its namespace because inside the class the plain name means this
// method.
fw::FolderItem DragItem::FolderItem() const {
  return current().hasFile ? current().file : fw::FolderItem();
}
bool DragItem::TextAvailable() const { return current().hasText; }
QString DragItem::Text() const { return current().text; }

void DragItem::setText(const QString& text) {
  current().text = text;
  current().hasText = true;
}

bool DragItem::RawDataAvailable(const QString& type) const {
  const auto& raw = current().raw;
  return std::any_of(raw.begin(), raw.end(), [&](const auto& r) { return r.first == type; });
}

QByteArray DragItem::RawData(const QString& type) const {
  for (const auto& r : current().raw) {
    if (r.first == type) return r.second;
  }
  return {};
}

// Replaces the data of a type already present, so the current item holds one value for a type.
void DragItem::setRawData(const QString& type, const QByteArray& data) {
  auto& raw = current().raw;
  for (auto& r : raw) {
    if (r.first == type) {
      r.second = data;
      return;
    }
  }
  raw.emplace_back(type, data);
}

void DragItem::AddItem(int left, int top, int width, int height) {
  // A drag being built starts with one empty item: the first AddItem fills it.
  const Item& first = mItems.front();
  const bool firstUnused = mItems.size() == 1 && first.bounds.isNull() && !first.hasText &&
                           !first.hasFile && first.raw.empty();
  if (!firstUnused) mItems.emplace_back();
  // The new item becomes current, so the setters that follow fill it.
  mCurrent = mItems.size() - 1;
  mItems.back().bounds = QRect(left, top, width, height);
}

QString rawDataMimeType(const QString& type) { return QStringLiteral("application/x-") + type; }

DragItem DragItem::fromMimeData(const QMimeData& data, const DropAcceptance& acceptance) {
  DragItem drag;
  drag.mItems.clear();
  // With no file types accepted, URLs are not looked at. Otherwise files that do not match are
  // left out one by one: of three files with two matching, the drag gets two items.
  if (!acceptance.fileTypes.empty() && data.hasUrls()) {
    for (const QUrl& url : data.urls()) {
      if (!url.isLocalFile()) continue;
      const QString path = url.toLocalFile();
      if (!acceptance.acceptsFile(path)) continue;
      Item item;
      item.file = fw::FolderItem(path);
      item.hasFile = true;
      drag.mItems.push_back(std::move(item));
    }
  }
  // The list must not stay empty, since current() indexes it without a check. This is also the
  // last growth of the list, so the reference taken next stays valid.
  if (drag.mItems.empty()) drag.mItems.emplace_back();
  Item& first = drag.mItems.front();
  if (acceptance.acceptsText(data)) {
    first.text = data.text();
    first.hasText = true;
  }
  for (const QString& type : acceptance.rawTypes) {
    const QString mime = rawDataMimeType(type);
    if (data.hasFormat(mime)) first.raw.emplace_back(type, data.data(mime));
  }
  return drag;
}

std::unique_ptr<QMimeData> DragItem::toMimeData() const {
  auto data = std::make_unique<QMimeData>();
  QStringList texts;
  QList<QUrl> urls;
  for (const Item& item : mItems) {
    if (item.hasText) texts << item.text;
    if (item.hasFile) urls << QUrl::fromLocalFile(item.file.NativePath());
    // A MIME type holds one value, so when two items carry the same raw type, the later item's
    // data is the one that stays.
    for (const auto& r : item.raw) data->setData(rawDataMimeType(r.first), r.second);
  }
  if (!texts.isEmpty()) data->setText(texts.join(QLatin1Char('\n')));
  if (!urls.isEmpty()) data->setUrls(urls);
  return data;
}

// The file types see the name without its folder, and null entries in the list are passed over.
bool DropAcceptance::acceptsFile(const QString& path) const {
  const QString name = QFileInfo(path).fileName();
  return std::any_of(fileTypes.begin(), fileTypes.end(),
                     [&](const std::shared_ptr<FileType>& t) { return t && t->Matches(name); });
}

// A drag of files is not text, even when it offers its paths as text too: it
// goes on to a target that takes files (the window under a text-only list).
bool DropAcceptance::acceptsText(const QMimeData& data) const {
  return text && !data.hasUrls() && data.hasFormat(QStringLiteral("text/plain"));
}

bool DropAcceptance::accepts(const QMimeData& data) const {
  if (acceptsText(data)) return true;
  for (const QString& type : rawTypes) {
    if (data.hasFormat(rawDataMimeType(type))) return true;
  }
  if (!fileTypes.empty() && data.hasUrls()) {
    const QList<QUrl> urls = data.urls();
    // One matching local file is enough to accept the whole drag; fromMimeData later drops the
    // files that do not match.
    return std::any_of(urls.begin(), urls.end(), [&](const QUrl& u) {
      return u.isLocalFile() && acceptsFile(u.toLocalFile());
    });
  }
  return false;
}

namespace {

int actionCode(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction:
      return DragAction::Copy;
    case Qt::MoveAction:
      return DragAction::Move;
    case Qt::LinkAction:
      return DragAction::Link;
    // Covers Qt's remaining values, such as IgnoreAction.
    default:
      return DragAction::Default;
  }
}

}  // namespace

DropTarget::DropTarget(QWidget* widget, Handler drop)
    : QObject(widget), mWidget(widget), mDrop(std::move(drop)) {
  // Qt sends drag events just to widgets that accept drops, so the filter would see none without
  // this. The widget is also the QObject parent and deletes the target with itself.
  widget->setAcceptDrops(true);
  widget->installEventFilter(this);
}

DropAcceptance& DropTarget::ensure(DropTarget*& slot, QWidget* widget, Handler drop) {
  // The handler counts on the first call alone; later calls return the existing acceptance and
  // ignore theirs. A new acceptance is empty and refuses every drag until the caller fills it.
  if (!slot) slot = new DropTarget(widget, std::move(drop));
  return slot->mAcceptance;
}

bool DropTarget::eventFilter(QObject* watched, QEvent* event) {
  if (watched != mWidget) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
      auto* e = static_cast<QDragMoveEvent*>(event);
      if (e->mimeData() && mAcceptance.accepts(*e->mimeData())) {
        e->acceptProposedAction();
      } else {
        e->ignore();
      }
      // Returning true keeps the event from the widget's own handlers, whether the drag was
      // accepted or refused.
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      if (!e->mimeData() || !mAcceptance.accepts(*e->mimeData())) {
        e->ignore();
        return true;
      }
      const int action = actionCode(e->dropAction());
      e->accept();
      DragItem item = DragItem::fromMimeData(*e->mimeData(), mAcceptance);
      // A target without a handler still accepts the drop but does nothing with it.
      if (mDrop) fw::invoke([&] { mDrop(item, action); });
      return true;
    }
    default:
      return false;
  }
}

}  // namespace fw
