/*
 * Hands out the application's pictures as shared objects, one per accessor. Each accessor owns a
 * static slot and passes it to load with a fixed file name; load fills an empty slot and returns
 * what the slot holds. The pixels come from imageOf, which asks the compiled-in table first and
 * turns to the Qt resource file only when the table has no such name. The slots have no lock, so
 * the accessors must stay on one thread.
 */
#include "app/pictures.h"

#include "app/picturePixels.h"

#include <QImage>
#include <QList>

// The resource is compiled into the static library; its initialiser must be
// called by name, as nothing else references the object file.
static void initPictureResources() { Q_INIT_RESOURCE(pictures); }

namespace pictures {

namespace {

// The picture's pixels from the program's own read-only data, as decoding its
// file would give them; read from the file only should the build have left
// it out. Drawing on the picture copies the pixels first.
QImage imageOf(const char* fileName) {
  // The lookup is by the full file name with its extension, so the string in an accessor must
  // match the table entry exactly; otherwise the slower file route below is taken.
  if (const picturePixels::Picture* p = picturePixels::find(fileName)) {
    // This constructor wraps the bytes without copying them, so they must outlive the image, as
    // static data does. Row y starts at bits + y * bytesPerLine; the stride is passed because rows
    // may be padded beyond their width.
    QImage image(p->bits, p->width, p->height, p->bytesPerLine,
                 static_cast<QImage::Format>(p->format));
    // Pixels of an indexed format are only positions in this table and mean nothing without it.
    // Other pictures have a null colours pointer, which the count check keeps from being used.
    if (p->colourCount > 0) {
      image.setColorTable(QList<QRgb>(p->colours, p->colours + p->colourCount));
    }
    // The constructor takes no ratio, so it is set afterwards. A picture 64 pixels wide with ratio
    // 2 is drawn 32 units wide.
    image.setDevicePixelRatio(p->devicePixelRatio);
    return image;
  }
  // A file that is missing or cannot be decoded gives a null image, which load checks for.
  return QImage(resourcePath(QString::fromLatin1(fileName)));
}

// Takes the slot by reference so that the accessor's own static is filled. A full slot is returned
// at once, with no lookup.
PicturePtr load(PicturePtr& slot, const char* fileName) {
  if (!slot) {
    // The comma expression runs the registration once for the whole program, whichever accessor
    // comes first. It must precede imageOf, whose file route needs the resource registered.
    static const bool initialised = (initPictureResources(), true);
    Q_UNUSED(initialised);
    const QImage image = imageOf(fileName);
    // A null image is not wrapped: the slot stays empty, so the caller gets nullptr and a later
    // call starts over.
    if (!image.isNull()) {
      slot = std::make_shared<fw::Picture>(image);
    }
  }
  // The caller gets a further reference; the slot keeps its own, so the picture outlives its
  // users.
  return slot;
}

}  // namespace

QString resourcePath(const QString& fileName) { return QStringLiteral(":/pictures/") + fileName; }

PicturePtr playNew() {
  static PicturePtr slot;
  return load(slot, "play.png");
}

// Has a slot apart from playNew's: loading one does not load the other, and choosing between them
// is left to the caller.
PicturePtr playX2() {
  static PicturePtr slot;
  return load(slot, "playX2.png");
}

PicturePtr pause() {
  static PicturePtr slot;
  return load(slot, "pause.png");
}

PicturePtr pauseX2() {
  static PicturePtr slot;
  return load(slot, "pauseX2.png");
}

PicturePtr ff() {
  static PicturePtr slot;
  return load(slot, "ff.png");
}

PicturePtr ffx2() {
  static PicturePtr slot;
  return load(slot, "ffx2.png");
}

PicturePtr rew() {
  static PicturePtr slot;
  return load(slot, "rew.png");
}

PicturePtr rewx2() {
  static PicturePtr slot;
  return load(slot, "rewx2.png");
}

PicturePtr loopNew() {
  static PicturePtr slot;
  return load(slot, "loop.png");
}

PicturePtr loopX2() {
  static PicturePtr slot;
  return load(slot, "loopX2.png");
}

PicturePtr loopSingle() {
  static PicturePtr slot;
  return load(slot, "loopSingle.png");
}

PicturePtr loopSingleX2() {
  static PicturePtr slot;
  return load(slot, "loopSingleX2.png");
}

PicturePtr shuffleNew() {
  static PicturePtr slot;
  return load(slot, "shuffle.png");
}

PicturePtr shuffleX2() {
  static PicturePtr slot;
  return load(slot, "shuffleX2.png");
}

PicturePtr zoomin() {
  static PicturePtr slot;
  return load(slot, "zoomin.png");
}

PicturePtr zoominX2() {
  static PicturePtr slot;
  return load(slot, "zoominX2.png");
}

PicturePtr zoomout() {
  static PicturePtr slot;
  return load(slot, "zoomout.png");
}

PicturePtr zoomoutX2() {
  static PicturePtr slot;
  return load(slot, "zoomoutX2.png");
}

PicturePtr playing() {
  static PicturePtr slot;
  return load(slot, "playing.png");
}

PicturePtr playingX2() {
  static PicturePtr slot;
  return load(slot, "playingX2.png");
}

PicturePtr playlist1() {
  static PicturePtr slot;
  return load(slot, "playlist.png");
}

PicturePtr playlistX2() {
  static PicturePtr slot;
  return load(slot, "playlistX2.png");
}

PicturePtr playheadNew() {
  static PicturePtr slot;
  return load(slot, "playheadNew.png");
}

PicturePtr playheadNewX2() {
  static PicturePtr slot;
  return load(slot, "playheadNewX2.png");
}

PicturePtr markersmall() {
  static PicturePtr slot;
  return load(slot, "markersmall.png");
}

PicturePtr markersmallX2() {
  static PicturePtr slot;
  return load(slot, "markersmallX2.png");
}

PicturePtr blanksettings() {
  static PicturePtr slot;
  return load(slot, "blanksettings.png");
}

PicturePtr blanksettingsX2() {
  static PicturePtr slot;
  return load(slot, "blanksettingsX2.png");
}

PicturePtr loopplay() {
  static PicturePtr slot;
  return load(slot, "loopplay.png");
}

PicturePtr loopplayX2() {
  static PicturePtr slot;
  return load(slot, "loopplayX2.png");
}

PicturePtr looprestart() {
  static PicturePtr slot;
  return load(slot, "looprestart.png");
}

PicturePtr looprestartX2() {
  static PicturePtr slot;
  return load(slot, "looprestartX2.png");
}

// Since load never refills a full slot, a change painted into this picture stays for every later
// caller.
PicturePtr tick() {
  static PicturePtr slot;
  return load(slot, "tick.png");
}

PicturePtr tickX2() {
  static PicturePtr slot;
  return load(slot, "tickX2.png");
}

PicturePtr settings() {
  static PicturePtr slot;
  return load(slot, "settings.png");
}

PicturePtr settingsX2() {
  static PicturePtr slot;
  return load(slot, "settingsX2.png");
}

PicturePtr icon_128x128() {
  static PicturePtr slot;
  return load(slot, "icon_128x128.png");
}

// Qt's file reader by default gives a name ending in "@2x" the ratio 2; the names ending in "X2"
// get no such treatment there.
PicturePtr icon_128x128x2() {
  static PicturePtr slot;
  return load(slot, "icon_128x128@2x.png");
}

PicturePtr eq() {
  static PicturePtr slot;
  return load(slot, "eq.png");
}

PicturePtr eqX2() {
  static PicturePtr slot;
  return load(slot, "eqX2.png");
}

PicturePtr retina() {
  static PicturePtr slot;
  return load(slot, "retina.png");
}

PicturePtr retinaX2() {
  static PicturePtr slot;
  return load(slot, "retinaX2.png");
}

PicturePtr drop() {
  static PicturePtr slot;
  return load(slot, "drop.png");
}

PicturePtr dropX2() {
  static PicturePtr slot;
  return load(slot, "dropX2.png");
}

PicturePtr hd() {
  static PicturePtr slot;
  return load(slot, "hd.png");
}

PicturePtr hdX2() {
  static PicturePtr slot;
  return load(slot, "hdX2.png");
}

PicturePtr loopplay1() {
  static PicturePtr slot;
  return load(slot, "loopplay1.png");
}

// The 1 follows the X2 here and in the file name; loopplayX2 is another picture.
PicturePtr loopplayX21() {
  static PicturePtr slot;
  return load(slot, "loopplayX21.png");
}

PicturePtr loopac() {
  static PicturePtr slot;
  return load(slot, "loopac.png");
}

PicturePtr loopacX2() {
  static PicturePtr slot;
  return load(slot, "loopacX2.png");
}

PicturePtr export_() {
  static PicturePtr slot;
  return load(slot, "export.png");
}

PicturePtr exportX2() {
  static PicturePtr slot;
  return load(slot, "exportX2.png");
}

PicturePtr export1() {
  static PicturePtr slot;
  return load(slot, "export1.png");
}

PicturePtr exportX21() {
  static PicturePtr slot;
  return load(slot, "exportX21.png");
}

PicturePtr markerlableft() {
  static PicturePtr slot;
  return load(slot, "markerlableft.png");
}

PicturePtr markerlabmid() {
  static PicturePtr slot;
  return load(slot, "markerlabmid.png");
}

PicturePtr markerlabright() {
  static PicturePtr slot;
  return load(slot, "markerlabright.png");
}

PicturePtr markerlabpoint() {
  static PicturePtr slot;
  return load(slot, "markerlabpoint.png");
}

// A JPEG, unlike the PNG files above, so it has no transparency of its own.
PicturePtr sidebarback() {
  static PicturePtr slot;
  return load(slot, "sidebarback.jpg");
}

}  // namespace pictures
