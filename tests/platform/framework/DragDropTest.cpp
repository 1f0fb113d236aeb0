/*
 * Sends synthetic Qt drag events to framework windows and list boxes and checks which drags they
 * take and what their drop handlers receive. Handlers flatten the received item chain into strings
 * through one helper, so each drop compares as a plain list. Events are sent synchronously, so the
 * recorded drops can be checked as soon as the sending helper returns. The last test goes the
 * other way and turns a filled drag item into Qt mime data.
 */
#include "platform/framework/DragItem.h"
#include "platform/framework/FileType.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTableView>
#include <QUrl>

namespace {

std::shared_ptr<fw::FileType> fileType(const QString& name, const QString& extensions) {
  auto t = std::make_shared<fw::FileType>();
  t->Name = name;
  t->Extensions = extensions;
  return t;
}

// What a drop handler sees: every item's file name, text and "itun" data.
QStringList walk(fw::DragItem& item) {
  // The item already stands on its first entry, so that one is read before NextItem is called. The
  // walk leaves the item on its last entry, and an entry without a file shows as "-".
  QStringList seen;
  do {
    QString entry = item.FolderItemAvailable() ? item.FolderItem().Name() : QStringLiteral("-");
    if (item.TextAvailable()) entry += " text:" + item.Text();
    if (item.RawDataAvailable("itun")) entry += " itun:" + QString::fromUtf8(item.RawData("itun"));
    seen << entry;
  } while (item.NextItem());
  return seen;
}

// Keeps one entry in each list per delivered drop, so drops[i] and actions[i] belong together.
class DropWindow : public fw::Window {
 public:
  void Event_DropObject(fw::DragItem& item, int action) override {
    drops << walk(item);
    actions << action;
  }
  QList<QStringList> drops;
  QList<int> actions;
};

// A drag entering the widget and dropped on it, as the platform delivers them;
// true when the widget took the drop.
bool drop(QWidget* target, const QMimeData& data, Qt::DropAction action = Qt::CopyAction) {
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // A refused enter ends the drag here: no drop event follows, so the handler records nothing.
  if (!enter.isAccepted()) return false;
  QDropEvent e(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
               Qt::NoModifier);
  // Set explicitly, since Qt would otherwise pick an action from those offered and the modifiers.
  e.setDropAction(action);
  QApplication::sendEvent(target, &e);
  return e.isAccepted();
}

std::unique_ptr<QMimeData> files(const QStringList& paths) {
  auto data = std::make_unique<QMimeData>();
  QList<QUrl> urls;
  // Anything with "://" stays a URL as written, which lets a test mix remote addresses with local
  // paths.
  for (const QString& p : paths) urls << (p.contains("://") ? QUrl(p) : QUrl::fromLocalFile(p));
  data->setUrls(urls);
  return data;
}

}  // namespace

TEST(DragAndDrop, DroppedFilesOfTheAcceptedTypesArriveAsItemsInTheDragsOrder) {
  DropWindow any;
  any.AcceptFileDrop(fileType("special/any", ""));
  EXPECT_TRUE(drop(any.widget(), *files({"/music/c.wav", "/music/a.mp3", "/music/b"})));
  ASSERT_EQ(any.drops.size(), 1);
  EXPECT_EQ(any.drops[0], (QStringList{"c.wav", "a.mp3", "b"}));
  EXPECT_EQ(any.actions, QList<int>{fw::DragAction::Copy});

  DropWindow mp3;
  // Of the four URLs, x.txt has the wrong extension and the http one is not a local file, so two
  // items arrive; one.MP3 shows that case does not matter.
  mp3.AcceptFileDrop(fileType("audio/mpeg", "mp3;mp2"));
  EXPECT_TRUE(drop(mp3.widget(),
                   *files({"/m/x.txt", "/m/one.MP3", "http://host/two.mp3", "/m/three.mp2"}),
                   Qt::MoveAction));
  EXPECT_FALSE(drop(mp3.widget(), *files({"/m/x.txt"})));
  EXPECT_EQ(mp3.drops, (QList<QStringList>{{"one.MP3", "three.mp2"}}));
  EXPECT_EQ(mp3.actions, QList<int>{fw::DragAction::Move});
}

TEST(DragAndDrop, RawDataOfANamedTypeAndTextTravelOnTheFirstItem) {
  DropWindow w;
  w.AcceptRawDataDrop("itun");
  QMimeData itun;
  itun.setData(fw::rawDataMimeType("itun"), "<key>Location</key><string>file:///a.mp3</string>");
  itun.setText("ignored: text is not accepted");
  EXPECT_TRUE(drop(w.widget(), itun));
  QMimeData other;
  other.setData(fw::rawDataMimeType("other"), "x");
  EXPECT_FALSE(drop(w.widget(), other));
  EXPECT_EQ(w.drops,
            (QList<QStringList>{{"- itun:<key>Location</key><string>file:///a.mp3</string>"}}));

  fw::Window host;
  fw::ListBox list(host);
  list.AcceptTextDrop();
  QList<QStringList> drops;
  list.DropObject = [&](fw::DragItem& item, int) { drops << walk(item); };
  QMimeData text;
  text.setText("hello");
  // Item views receive drag events on their viewport, so the events go there and not to the view
  // itself.
  QWidget* rows = static_cast<QTableView*>(list.widget())->viewport();
  EXPECT_TRUE(drop(rows, text));
  EXPECT_FALSE(drop(rows, *files({"/m/a.mp3"})));
  EXPECT_EQ(drops, (QList<QStringList>{{"- text:hello"}}));
}

TEST(DragAndDrop, AnOutgoingDragCarriesItsItemsTextsFilesAndRawData) {
  fw::DragItem drag;
  drag.AddItem(0, 0, 20, 4);
  drag.setText("first");
  drag.setRawData("itun", "raw");
  drag.AddItem(0, 0, 20, 4);
  // Text goes to the item added last, so "first" stays with the first item and the two are joined
  // by a line break.
  drag.setText("second");
  EXPECT_EQ(drag.ItemCount(), 2);
  const std::unique_ptr<QMimeData> data = drag.toMimeData();
  EXPECT_EQ(data->text(), "first\nsecond");
  EXPECT_EQ(data->data("application/x-itun"), QByteArray("raw"));
}
