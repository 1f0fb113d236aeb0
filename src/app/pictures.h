#pragma once

#include <memory>

#include "platform/framework/Picture.h"

// The application pictures. Each accessor opens its file from the compiled-in
// resources on its first call and from then on returns the very same object,
// which all users share: callers compare pictures by identity, and painters
// recolour the shared tick and gear pictures in place. A file that cannot be
// opened gives nullptr, and the next call tries again. GUI thread only.
//
// The accessors live in this namespace: "pause" would clash with the C
// library and "export" is a keyword, so that one is export_().
namespace pictures {

using PicturePtr = std::shared_ptr<fw::Picture>;

PicturePtr playNew();          // "play.png"
PicturePtr playX2();           // "playX2.png"
PicturePtr pause();            // "pause.png"
PicturePtr pauseX2();          // "pauseX2.png"
PicturePtr ff();               // "ff.png"
PicturePtr ffx2();             // "ffx2.png"
PicturePtr rew();              // "rew.png"
PicturePtr rewx2();            // "rewx2.png"
PicturePtr loopNew();          // "loop.png"
PicturePtr loopX2();           // "loopX2.png"
PicturePtr loopSingle();       // "loopSingle.png"
PicturePtr loopSingleX2();     // "loopSingleX2.png"
PicturePtr shuffleNew();       // "shuffle.png"
PicturePtr shuffleX2();        // "shuffleX2.png"
PicturePtr zoomin();           // "zoomin.png"
PicturePtr zoominX2();         // "zoominX2.png"
PicturePtr zoomout();          // "zoomout.png"
PicturePtr zoomoutX2();        // "zoomoutX2.png"
PicturePtr playing();          // "playing.png"
PicturePtr playingX2();        // "playingX2.png"
PicturePtr playlist1();        // "playlist.png"
PicturePtr playlistX2();       // "playlistX2.png"
PicturePtr playheadNew();      // "playheadNew.png"
PicturePtr playheadNewX2();    // "playheadNewX2.png"
PicturePtr markersmall();      // "markersmall.png"
PicturePtr markersmallX2();    // "markersmallX2.png"
PicturePtr blanksettings();    // "blanksettings.png"
PicturePtr blanksettingsX2();  // "blanksettingsX2.png"
PicturePtr loopplay();         // "loopplay.png"
PicturePtr loopplayX2();       // "loopplayX2.png"
PicturePtr looprestart();      // "looprestart.png"
PicturePtr looprestartX2();    // "looprestartX2.png"
PicturePtr tick();             // "tick.png"
PicturePtr tickX2();           // "tickX2.png"
PicturePtr settings();         // "settings.png"
PicturePtr settingsX2();       // "settingsX2.png"
PicturePtr icon_128x128();     // "icon_128x128.png"
PicturePtr icon_128x128x2();   // "icon_128x128@2x.png"
PicturePtr eq();               // "eq.png"
PicturePtr eqX2();             // "eqX2.png"
PicturePtr retina();           // "retina.png"
PicturePtr retinaX2();         // "retinaX2.png"
PicturePtr drop();             // "drop.png"
PicturePtr dropX2();           // "dropX2.png"
PicturePtr hd();               // "hd.png"
PicturePtr hdX2();             // "hdX2.png"
PicturePtr loopplay1();        // "loopplay1.png"
PicturePtr loopplayX21();      // "loopplayX21.png"
PicturePtr loopac();           // "loopac.png"
PicturePtr loopacX2();         // "loopacX2.png"
PicturePtr export_();          // "export.png"
PicturePtr exportX2();         // "exportX2.png"
PicturePtr export1();          // "export1.png"
PicturePtr exportX21();        // "exportX21.png"
PicturePtr markerlableft();    // "markerlableft.png"
PicturePtr markerlabmid();     // "markerlabmid.png"
PicturePtr markerlabright();   // "markerlabright.png"
PicturePtr markerlabpoint();   // "markerlabpoint.png"
PicturePtr sidebarback();      // "sidebarback.jpg"

// The resource path of a picture file ("play.png" -> ":/pictures/play.png").
QString resourcePath(const QString& fileName);

}  // namespace pictures
