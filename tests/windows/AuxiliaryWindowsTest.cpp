// The double-resolution picture control, the placement rules of the
// secondary windows, the about window, the store-edition notice and the
// welcome window opened on request.
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/mainWindowView.h"
#include "app/modPrefs.h"
#include "controls/controlDesigns.h"
#include "controls/retinaImage.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Picture.h"
#include "platform/framework/Window.h"
#include "platform/system/ShowURL.h"
#include "testDialogs.h"
#include "windows/frmAbout.h"
#include "windows/frmImporterDetails.h"
#include "windows/frmIntro.h"
#include "windows/windowPlacement.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDate>
#include <QUrl>

#include <memory>
#include <vector>

namespace {

// A one-colour test picture of w × h pixels. The fill goes straight into the picture's own image,
// so any pixel read back later in this colour must have come from it.
std::shared_ptr<fw::Picture> filled(int w, int h, QColor c) {
  auto p = std::make_shared<fw::Picture>(w, h);
  p->mutableImage().fill(c);
  return p;
}

// A bare window, needed only because the control under test has to be built on one.
class Host : public fw::Window {};

// The control painted into a fresh transparent picture of its size.
std::shared_ptr<fw::Picture> painted(retinaImage& control, int* paintEvents = nullptr) {
  auto target = std::make_shared<fw::Picture>(control.Width(), control.Height());
  // Each call replaces the control's Paint handler. The counter pointer is captured by value and
  // may be null, in which case the event still fires but is not counted.
  control.onPaint = [paintEvents](fw::Graphics&) {
    if (paintEvents) ++*paintEvents;
  };
  control.Paint(target->Graphics(), QRegion(0, 0, 1, 1));  // the areas never limit it
  return target;
}

}  // namespace

TEST(RetinaImage, DrawsThePictureForTheScaleFactorCentredAndNothingWhenItIsMissing) {
  Host host;
  retinaImage control(host);
  // The size the control has before any design is applied. The design below changes it to 42 × 42,
  // and every pixel position in this test is worked out from that 42.
  EXPECT_EQ(control.Width(), 58);
  EXPECT_EQ(control.Height(), 26);
  controlDesigns::apply(control, {.place = {"icon", "", {0, 0, 42, 42}}});
  const QColor red(255, 0, 0), blue(0, 0, 255);
  control.setImage(filled(20, 20, red));
  control.setRetinaImage(filled(40, 40, blue));

  control.setScalingFactorOverride(1.0f);
  auto at1 = painted(control);
  // 42 / 2 - 20 / 2 = 11: the picture covers 11 … 30.
  EXPECT_EQ(at1->Pixel(11, 11), red);
  // Pixels 11 and 30 are the first and last covered by the 20-pixel picture, and 10 and 31 are the
  // first ones outside, so together they pin both edges of the centring.
  EXPECT_EQ(at1->Pixel(30, 30), red);
  EXPECT_EQ(at1->Pixel(10, 10).alpha(), 0);
  EXPECT_EQ(at1->Pixel(31, 31).alpha(), 0);

  // Any factor but exactly 1 takes the double-size picture into a buffer of
  // twice the size (84: the 40-pixel picture at 22 … 61), shown at 42.
  for (float f : {2.0f, 1.5f, 3.0f, 0.0f}) {
    SCOPED_TRACE(f);
    control.setScalingFactorOverride(f);
    auto shown = painted(control);
    // Positions double on the way into the buffer: 21 reads about 42, the middle of the blue; 11
    // reads 22, its first column; 9 reads 18, still outside and so transparent.
    EXPECT_EQ(shown->Pixel(21, 21), blue);
    EXPECT_EQ(shown->Pixel(11, 11), blue);
    EXPECT_EQ(shown->Pixel(9, 9).alpha(), 0);
  }

  // No fallback to the other picture; the Paint event fires all the same.
  int events = 0;
  // The red single-size picture is still set here, so a transparent centre shows that it is not
  // used in place of the missing one.
  control.setRetinaImage(nullptr);
  control.setScalingFactorOverride(2.0f);
  auto empty = painted(control, &events);
  EXPECT_EQ(empty->Pixel(21, 21).alpha(), 0);
  EXPECT_EQ(events, 1);
  // The reverse case: at factor 1 the blue double-size picture is present but must not stand in
  // for the single-size one. The shared counter goes on from 1 to 2.
  control.setImage(nullptr);
  control.setRetinaImage(filled(40, 40, blue));
  control.setScalingFactorOverride(1.0f);
  EXPECT_EQ(painted(control, &events)->Pixel(21, 21).alpha(), 0);
  EXPECT_EQ(events, 2);

  // A picture larger than the buffer is cropped evenly on both sides.
  auto big = filled(62, 62, red);
  // The factor is still 1, so the buffer is 42 wide and the left edge falls at 42 / 2 - 62 / 2 =
  // -10. Columns 10 to 51 stay visible, and the blue column marks the first of them.
  for (int y = 0; y < 62; ++y) big->setPixel(10, y, blue);  // column 10 lands on 0
  control.setImage(big);
  auto cropped = painted(control);
  EXPECT_EQ(cropped->Pixel(0, 5), blue);
  EXPECT_EQ(cropped->Pixel(1, 5), red);
  EXPECT_EQ(cropped->Pixel(41, 5), red);
}

TEST(WindowPlacement, CentresWithHalvesTruncatedTowardZero) {
  using windowPlacement::centredEdge;
  // Area start plus half the area minus half the window: 100 + 500 - 115 = 485.
  EXPECT_EQ(centredEdge(100, 1000, 230), 485);  // the about window on 100, 50, 1000 × 700
  EXPECT_EQ(centredEdge(50, 700, 204), 298);
  // An odd width leaves a half: 100 + 500.5 - 115 = 485.5, which loses its fraction.
  EXPECT_EQ(centredEdge(100, 1001, 230), 485);  // 485.5
  EXPECT_EQ(centredEdge(100, 1000, 396), 402);  // the store notice
  EXPECT_EQ(centredEdge(50, 700, 244), 278);
  EXPECT_EQ(centredEdge(-240, 459, 0), -10);  // -10.5: toward zero, not -11
  EXPECT_EQ(centredEdge(0, 1440, 640), 400);  // the welcome window on its screen
  EXPECT_EQ(centredEdge(0, 900, 540), 180);
  EXPECT_EQ(centredEdge(-1920, 1920, 640), -1280);
  EXPECT_EQ(centredEdge(0, 1080, 540), 270);
  // -1323 + 640.5 - 320 = -1002.5. Rounding down would give -1003, so this and the -10 case tell
  // truncation from flooring on screens left of the primary one.
  EXPECT_EQ(centredEdge(-1323, 1281, 640), -1002);  // -1002.5
}

TEST(WindowPlacement, ACornerOnNoScreenFallsBackToThePrimaryScreen) {
  const QList<QRect> screens{{0, 0, 1440, 900}, {-1920, 0, 1920, 1080}};
  EXPECT_EQ(windowPlacement::screenHolding(100, 100, screens), screens[0]);
  EXPECT_EQ(windowPlacement::screenHolding(-100, 100, screens), screens[1]);
  EXPECT_EQ(windowPlacement::screenHolding(5000, -3000, screens), screens[0]);
  // The x lies within the second screen, but y 2000 is below its 1080 rows. Both coordinates must
  // fit, or the first screen in the list is taken.
  EXPECT_EQ(windowPlacement::screenHolding(-100, 2000, screens), screens[0]);
}

TEST(AboutWindow, ShowsTheVersionAndThisYearAndItsLinkLeavesItOpen) {
  general::strVersion = "2.0";
  QStringList opened;
  // Replaces the real opener, so no browser starts and the address can be checked. The lambda
  // refers to a local list, so the default opener has to be put back before the test returns.
  sys::setDesktopOpener([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  frmAbout& w = frmAbout::instance();
  EXPECT_EQ(w.Title(), "About Cantavo");
  EXPECT_EQ(w.Width(), 230);
  EXPECT_EQ(w.Height(), 204);
  EXPECT_EQ(w.txtVersion.Text(), "Version: 2.0");
  const QString year = QString::number(QDate::currentDate().year());
  EXPECT_TRUE(w.StaticText2.Text().endsWith("-" + year)) << w.StaticText2.Text().toStdString();
  // Two neighbouring years must give lines that differ in the year alone, which checks the wording
  // without repeating it here.
  EXPECT_EQ(frmAbout::copyrightLine(2031), frmAbout::copyrightLine(2030).replace("2030", "2031"));
  EXPECT_EQ(w.txtVersion1.Text(), "http://www.cantavo.example/cantavo");
  ASSERT_TRUE(w.txtVersion1_MouseDown(2, 2));
  // The release is far outside the link's text and the page opens all the same: the position of
  // the mouse-up does not matter.
  w.txtVersion1_MouseUp(-50, 300);
  EXPECT_EQ(opened, QStringList{"http://www.cantavo.example/cantavo"});
  EXPECT_FALSE(w.IsClosed());
  w.BevelButton1.Push();
  EXPECT_TRUE(w.IsClosed());
  // Deferred deletions are not handled by themselves here, as no event loop runs in the test. They
  // are sent by hand, and only then is the window expected to be gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmAbout::existing(), nullptr);
  testDialogs::installDefaultOpener();
}

TEST(AboutWindow, ALinkThatNoBrowserOpensSaysSoAndShowsTheAddress) {
  std::vector<fw::DialogRequest> asked;
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    asked.push_back(r);
    return fw::DialogAnswer{};
  });
  // Reports failure for every address, which is what leads to the message recorded by the
  // responder above.
  sys::setDesktopOpener([](const QUrl&) { return false; });
  frmAbout& w = frmAbout::instance();
  ASSERT_TRUE(w.txtVersion1_MouseDown(2, 2));
  w.txtVersion1_MouseUp(2, 2);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].kind, fw::DialogRequest::Kind::Message);
  EXPECT_EQ(asked[0].text,
            "No web browser could open the page. You can read it at:\n\n"
            "http://www.cantavo.example/cantavo");
  EXPECT_EQ(asked[0].buttons, QStringList{"OK"});
  EXPECT_EQ(asked[0].parent, w.widget());
  EXPECT_FALSE(w.IsClosed());
  w.Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The responder writes to the local vector, so it must be removed before that goes out of scope.
  fw::DialogGateway::setResponder({});
  testDialogs::installDefaultOpener();
}

TEST(StoreEditionNotice, NeverShownByThisProgramButComplete) {
  EXPECT_FALSE(general::boolAppStore);
  QStringList opened;
  sys::setDesktopOpener([&](const QUrl& url) {
    opened << url.toString();
    return true;
  });
  frmImporterDetails& w = frmImporterDetails::instance();
  EXPECT_EQ(w.Title(), "Import Cantavo Playlist");
  EXPECT_TRUE(w.Label1.Text().contains("\n\nFind out more by clicking the URL below."));
  w.txtVersion1_MouseUp(0, 0);
  EXPECT_EQ(opened, QStringList{"https://www.cantavo.example/cantavo-playlist-importer"});
  EXPECT_FALSE(w.IsClosed());
  w.BevelButton1.Push();
  EXPECT_TRUE(w.IsClosed());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  testDialogs::installDefaultOpener();
}

// In the store edition the old-playlist import command shows the notice in place of the
// import: modal, centred on the main window; once OK has closed it the command ends, with
// no question asked, no file chosen and nothing imported. Otherwise it never shows.
TEST(StoreEditionNotice, TheImportOldCommandShowsItModallyInTheStoreEditionAndEnds) {
  frmNewMain& main = frmNewMain::instance();
  // Fixed bounds make the centring predictable: 100 + 500 - 198 = 402 across and 50 + 350 - 122 =
  // 278 down.
  main.setBounds(100, 50, 1000, 700);
  std::vector<fw::DialogRequest> asked;
  fw::DialogGateway::setResponder([&asked](const fw::DialogRequest& r) {
    asked.push_back(r);
    return fw::DialogAnswer{};  // cancelled
  });
  for (const bool store : {true, false}) {
    SCOPED_TRACE(store ? "store edition" : "this edition");
    general::boolAppStore = store;
    asked.clear();
    bool shown = false;
    bool modal = false;
    QPoint at;
    // Called by a modal show alone.
    fw::Window::setModalResponder([&](fw::Window& window) {
      auto* w = dynamic_cast<frmImporterDetails*>(&window);
      // Any other modal window is left alone and does not count as the notice.
      if (w == nullptr) return;
      modal = true;
      shown = w->Visible();
      at = QPoint(w->Left(), w->Top());
      // The position and visibility are read first, because this push closes the notice and lets
      // the command finish.
      w->BevelButton1.Push();
    });
    EXPECT_TRUE(main._FileImportOldCantavoPlaylist_Action());
    // The responder refers to variables of this pass, so it is cleared before they go.
    fw::Window::setModalResponder({});
    EXPECT_EQ(shown, store);
    if (store) {
      EXPECT_TRUE(modal);
      EXPECT_EQ(at, QPoint(static_cast<int>(main.Left() + main.Width() / 2.0 - 396 / 2.0),
                           static_cast<int>(main.Top() + main.Height() / 2.0 - 244 / 2.0)));
      EXPECT_TRUE(asked.empty()) << "no question, no file dialog";
    } else {
      EXPECT_FALSE(asked.empty()) << "the import goes on to its confirmation";
    }
    // Holds in both passes: closed by its button in the first, never opened in the second.
    EXPECT_EQ(frmImporterDetails::existing(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  general::boolAppStore = false;
  fw::DialogGateway::setResponder(nullptr);
  // The timer is stopped before the close so that its start-up work cannot run while the remaining
  // events are sent.
  main.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  main.Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(WelcomeWindow, OnRequestItStaysStoresItsBoxAtOnceAndEveryCloseShowsTheMainWindow) {
  const auto stored = [] {
    return modPrefs::prefsRead("intro", general::prefsFile(), "missing", QString());
  };
  general::boolFirstRun = true;  // no upgrade wizard from the main window's timer
  // The program gives the hand-over at start-up; so does this test.
  mainWindowView::setOpener([] { frmNewMain::instance().Show(); });
  for (const bool byCloseBox : {false, true}) {
    SCOPED_TRACE(byCloseBox);
    general::boolShowIntro = true;
    // Both flags start out true, so finding them false after instance() proves that opening the
    // window resets them.
    general::boolManualShow = true;
    frmIntro& w = frmIntro::instance();
    ASSERT_FALSE(w.IsClosed());
    EXPECT_FALSE(general::boolManualShow);
    EXPECT_FALSE(general::boolShowIntro);
    EXPECT_FALSE(w.chkShow.Value());  // unticked at every opening
    ASSERT_NE(w.retinaImage1.image(), nullptr);
    EXPECT_EQ(w.retinaImage1.retinaPicture()->Width(), 256);
    // The single-size picture must be exactly half as wide as its double-size partner, so both
    // cover the same area on screen.
    EXPECT_EQ(w.retinaImage8.image()->Width() * 2, w.retinaImage8.retinaPicture()->Width());
    w.chkShow.setValue(true);
    EXPECT_TRUE(general::boolShowIntro);
    // Read back while the window is still open: ticking the box writes the preference at once and
    // does not wait for the close.
    EXPECT_EQ(stored(), "1");
    w.chkShow.setValue(false);
    EXPECT_EQ(stored(), "0");
    w.chkShow.setValue(true);
    // Set by hand so that the check after the close shows that either way out clears it.
    general::boolIntroWindow = true;
    if (byCloseBox) {
      w.Close();
    } else {
      w.butClose.Push();
    }
    EXPECT_TRUE(w.IsClosed());
    EXPECT_FALSE(general::boolIntroWindow);
    ASSERT_NE(frmNewMain::existing(), nullptr);
    // The closed window has to be really deleted before the next pass, where instance() must give
    // a fresh one with its box unticked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  frmNewMain::existing()->tmrInit.setRunMode(fw::Timer::RunModes::Off);
  frmNewMain::existing()->Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
