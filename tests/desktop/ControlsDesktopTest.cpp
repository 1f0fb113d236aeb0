// Controls under real X input: a label's mouse events (a link pressed and
// released elsewhere; a plain label lets the press through to what lies
// beneath), a list's contextual menu from a right click on a row, and a
// dropdown button's menu opening at the button in a window with a menu bar.
#include "Desktop.h"

#include "controls/customDropdown.h"
#include "platform/framework/MenuBar.h"

#include "platform/framework/Canvas.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/MenuItem.h"
#include "platform/framework/Window.h"
#include "platform/framework/widgets/Label.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <cstdlib>

namespace {

// Fills the window beneath both labels, so presses counts just the clicks that a label let
// through. MouseDown returns false after counting, so the backdrop claims no press for itself.
class Backdrop : public fw::Canvas {
 public:
  using fw::Canvas::Canvas;
  bool MouseDown(int, int) override {
    ++presses;
    return false;
  }
  int presses = 0;
};

class LabelHost : public fw::Window {
 public:
  LabelHost() {
    setTitle(QStringLiteral("Labels"));
    setBounds(100, 100, 360, 200);
    backdrop.setBounds(0, 0, 360, 200);
    plain.setBounds(20, 20, 150, 20);
    plain.setText(QStringLiteral("Plain"));
    link.setBounds(20, 80, 150, 20);
    link.setText(QStringLiteral("A link"));
    link.setTextColor(Qt::blue);
    link.setMouseCursor(fw::MouseCursor::PointingHand);
    // Returning true keeps the press with the link; the test relies on this when it checks that
    // the backdrop's count has not moved.
    link.MouseDown = [this](int, int) {
      trace << "down";
      return true;
    };
    link.MouseUp = [this](int x, int y) {
      // The link is 150 by 20, so the flag is 1 when the release lies past its right or bottom
      // edge: a release at (250, 60) records "up 1", one at (75, 10) records "up 0".
      trace << QStringLiteral("up %1").arg(x > 150 || y > 20);
    };
    link.MouseEnter = [this] { trace << "enter"; };
    link.MouseExit = [this] { trace << "exit"; };
  }
  // Members are built in declaration order, so the backdrop exists before the labels that must lie
  // above it.
  Backdrop backdrop{*this};
  fw::Label plain{*this};
  fw::Label link{*this};
  QStringList trace;
};

TEST(DesktopControls, ALinkLabelSeesItsPressAndTheReleaseElsewhereAPlainLabelLetsPressesThrough) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  LabelHost w;
  w.Open();
  ASSERT_TRUE(desktop::showActive(w.widget()));
  EXPECT_FALSE(w.plain.TakesMouse());
  EXPECT_TRUE(w.link.TakesMouse());
  desktop::click(desktop::centreOf(w.plain.widget()));
  ASSERT_TRUE(desktop::waitUntil([&] { return w.backdrop.presses == 1; }));

  desktop::moveTo(desktop::centreOf(w.link.widget()));
  ASSERT_TRUE(desktop::waitUntil([&] { return w.trace.contains("enter"); }));
  EXPECT_EQ(w.link.widget()->cursor().shape(), Qt::PointingHandCursor);
  // The release point is 100 to the right of the link and 40 below it, yet at (270, 140) in the
  // window it is still inside the 360 by 200 content.
  desktop::drag(desktop::centreOf(w.link.widget()),
                desktop::globalPos(w.link.widget(), QPoint(250, 60)));
  ASSERT_TRUE(desktop::waitUntil([&] { return w.trace.contains("up 1"); }));
  EXPECT_EQ(w.trace.first(), "enter");
  // The two entries after "enter" must be the press and the outside release, so an "exit" recorded
  // between them would fail here, while one after the release is allowed.
  EXPECT_EQ(w.trace.mid(1, 2), (QStringList{"down", "up 1"}));
  EXPECT_EQ(w.backdrop.presses, 1);  // the link kept its press
  w.Close();
}

class MenuList : public fw::ListBox {
 public:
  using fw::ListBox::ListBox;
  bool ConstructContextualMenu(fw::MenuItem& base, int x, int y) override {
    asked = QPoint(x, y);
    base.AddItem(QStringLiteral("Show in Folder"), 1);
    base.AddItem(QStringLiteral("Remove"), 2);
    return true;
  }
  // The test polls chosen until it is no longer empty, so an empty string stands for no choice
  // yet.
  bool ContextualMenuAction(fw::MenuItem& hit) override {
    chosen = hit.Text();
    return true;
  }
  QPoint asked{-1, -1};
  QString chosen;
};

class ListHost : public fw::Window {
 public:
  ListHost() {
    setTitle(QStringLiteral("List"));
    setBounds(120, 120, 320, 240);
    list.setBounds(20, 20, 260, 180);
    for (const char* t : {"One", "Two", "Three"}) list.AddRow(QString::fromLatin1(t));
  }
  MenuList list{*this};
};

TEST(DesktopControls, EachRightClickOnAListRowRaisesItsContextualMenu) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  ListHost w;
  w.Open();
  ASSERT_TRUE(desktop::showActive(w.widget()));
  // Set up before the click, since the menu appears in response to it. The index counts from 0: 1
  // picks "Remove", 0 picks "Show in Folder".
  desktop::chooseFromNextPopup(1, QStringLiteral("controls-list-contextual-menu"));
  auto* view = qobject_cast<QTableView*>(w.list.widget());
  QWidget* viewport = view->viewport();
  // The middle of the second row in viewport coordinates: a row starting at 20 with height 20
  // gives y = 30.
  const QPoint inRow(40, view->rowViewportPosition(1) + view->rowHeight(1) / 2);
  // X numbers the right mouse button 3.
  desktop::click(desktop::globalPos(viewport, inRow), 3);
  ASSERT_TRUE(desktop::waitUntil([&] { return !w.list.chosen.isEmpty(); }));
  EXPECT_EQ(w.list.chosen, QStringLiteral("Remove"));
  // The point is the list's own, not the viewport's.
  EXPECT_EQ(w.list.asked, viewport->mapTo(w.list.widget(), inRow));

  // The next right click opens the menu again (a menu run inside the press
  // used to take its release, and the next one closed at once).
  w.list.chosen.clear();
  desktop::chooseFromNextPopup(0, QStringLiteral("controls-list-contextual-menu-again"));
  desktop::click(desktop::globalPos(viewport, inRow), 3);
  ASSERT_TRUE(desktop::waitUntil([&] { return !w.list.chosen.isEmpty(); }));
  EXPECT_EQ(w.list.chosen, QStringLiteral("Show in Folder"));
  w.Close();
}

class DropdownHost : public fw::Window {
 public:
  DropdownHost() {
    setTitle(QStringLiteral("Dropdown"));
    setBounds(140, 140, 300, 160);
    // One menu with one entry is enough to give the window a bar that pushes its content down, the
    // offset the position check depends on.
    bar.Append(new fw::MenuItem(QStringLiteral("FileMenu"), QStringLiteral("File")))
        ->AddItem(QStringLiteral("Quit"));
    setMenuBar(&bar);
    strength.setBounds(40, 30, 98, 21);
    strength.setTextOnly(true);
    strength.setFontSize(11);
    strength.setCaption(QStringLiteral("Full"));
    strength.Click = [this] {
      fw::MenuItem menu;
      for (const char* t : {"Full", "High", "Medium", "Low"}) menu.AddItem(QString::fromLatin1(t));
      // A null result leaves the caption as it was. The chosen text is read while menu is still in
      // scope.
      if (fw::MenuItem* chosen = menu.PopUpAt(strength.menuPosition())) {
        strength.setCaption(chosen->Text());
      }
    };
  }
  fw::MenuBar bar;
  customDropdown strength{*this};
};

TEST(DesktopControls, ADropdownMenuOpensAtTheButtonBelowTheMenuBarAndTheChoiceBecomesItsCaption) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  DropdownHost w;
  w.Open();
  ASSERT_TRUE(desktop::showActive(w.widget()));
  // The button is 21 high, so (0, 21) is the point just under its bottom left corner.
  const QPoint expected = desktop::globalPos(w.strength.widget(), QPoint(0, 21));
  // The bar lies between the window's top and its content: placing by the
  // window's Top and the control's Top alone would land on the button.
  ASSERT_GT(expected.y(), w.Top() + w.strength.Top() + 21);
  QPoint opened(-1, -1);
  // PopUpAt returns the choice, so the click handler is still running while the menu is up. The
  // timer fires meanwhile to read the menu's place and click an entry.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [&opened, poll] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Until a visible menu with at least four entries is up, each tick gives up and the next one,
    // 50 ms later, looks again.
    if (menu == nullptr || menu->actions().size() < 4 || !menu->isVisible()) return;
    poll->deleteLater();
    desktop::waitForExposed(menu);
    // Read before the click below, because choosing an entry closes the menu.
    opened = menu->geometry().topLeft();
    desktop::screenshot(menu, QStringLiteral("controls-dropdown-menu"));
    // Entry 2, counting from 0, is "Medium", the caption awaited below.
    desktop::click(menu->mapToGlobal(menu->actionGeometry(menu->actions().at(2)).center()));
  });
  poll->start(50);
  desktop::click(desktop::centreOf(w.strength.widget()));
  ASSERT_TRUE(desktop::waitUntil([&] { return w.strength.Caption() == QLatin1String("Medium"); }));
  // Allows two pixels either way: with 180 expected, 178 to 182 pass.
  EXPECT_LE(std::abs(opened.x() - expected.x()), 2) << opened.x() << " " << expected.x();
  EXPECT_LE(std::abs(opened.y() - expected.y()), 2) << opened.y() << " " << expected.y();
  desktop::screenshot(w.widget(), QStringLiteral("controls-dropdown-chosen"));
  w.Close();
}

}  // namespace
