#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

#include "platform/framework/FolderItem.h"

namespace fw {
class DragItem;
}

// What a drop on the main window brings into the import queue: the files of
// a drag in its order, or the tracks of the music application's drag data.
// GUI thread only.
namespace trackDrops {

// The music application's drag data (raw data "itun"): an XML property list
// in which each track's location is the <string> element right after a
// <key>Location</key>. Only a "file:" URL of a regular file on this computer
// is taken; every other location (another scheme, another host, a relative
// path, a folder, a device, a missing file) is refused, noted and never read.
// Data that is no XML gives no file and one refusal.
struct Locations {
  std::vector<fw::FolderItem> files;  // in the order of the text
  QStringList refused;                // "location: reason"
};
Locations parseMusicDragData(const QByteArray& data);

// The file of one location, or an invalid FolderItem with *reason set.
fw::FolderItem fileOfLocation(const QString& location, QString* reason);

// Queues what drag carries at the end of queue: when its first item carries a
// file, that file and each further item's file in order (an item without one
// is refused); otherwise the files of its "itun" data. True when something
// was queued, so the import should run.
bool queueDrop(fw::DragItem& drag, std::vector<fw::FolderItem>& queue, QStringList* refused);

}  // namespace trackDrops
