// The main window's shell parts that need no window: the design layout table, the pane
// layout, the palettes and the slide animation.
#include "mainwindow/mainWindowLayout.h"
#include "mainwindow/paneLayout.h"
#include "mainwindow/paneSlide.h"
#include "mainwindow/windowPalettes.h"

#include <gtest/gtest.h>
#include <QSet>

#include <vector>

namespace {

namespace layout = mainWindowLayout;

// ---- Design layout ----

TEST(MainWindowLayout, ControlsInCreationOrderWithUniqueNames) {
  const auto rows = layout::controls();
  ASSERT_FALSE(rows.empty());
  QSet<QString> names;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].number, static_cast<int>(i) + 1) << rows[i].name;
    names.insert(QString::fromLatin1(rows[i].name));
    // Every parent is the window or a control created before the child.
    if (rows[i].parent[0] != '\0') {
      const auto* parent = layout::find(QString::fromLatin1(rows[i].parent));
      ASSERT_NE(parent, nullptr) << rows[i].name;
      EXPECT_LT(parent->number, rows[i].number) << rows[i].name;
    }
  }
  EXPECT_EQ(names.size(), static_cast<int>(rows.size()));
  EXPECT_EQ(layout::find(QStringLiteral("noSuchControl")), nullptr);
}

// What the table must hold whatever its numbers: the window's minimum within its design
// size; every shown control with a size, starting inside the window at its design size,
// inside its shown parent, and no tab position taken twice among one parent's controls.
TEST(MainWindowLayout, ShownControlsLieInsideTheWindowAndTheirParents) {
  const auto& window = layout::kDesign.window;
  EXPECT_GT(window.minWidth, 0);
  EXPECT_GT(window.minHeight, 0);
  EXPECT_LE(window.minWidth, window.width);
  EXPECT_LE(window.minHeight, window.height);
  const QRect inWindow(0, 0, window.width, window.height);
  QSet<QString> tabPlaces;
  for (const auto& row : layout::controls()) {
    if (row.kind != layout::ControlKind::Box || !row.visible) continue;
    SCOPED_TRACE(row.name);
    const QRect r = row.bounds.toQRect();
    EXPECT_TRUE(r.isValid());
    EXPECT_TRUE(inWindow.contains(r.topLeft()));
    EXPECT_LE(r.right(), inWindow.right());
    if (row.tabIndex >= 0) {
      const QString place = QString("%1 %2").arg(row.parent).arg(row.tabIndex);
      EXPECT_FALSE(tabPlaces.contains(place)) << qPrintable(place);
      tabPlaces.insert(place);
    }
    if (row.parent[0] == '\0') continue;
    const auto* parent = layout::find(QString::fromLatin1(row.parent));
    ASSERT_NE(parent, nullptr);
    if (parent->kind == layout::ControlKind::Box && parent->visible) {
      EXPECT_TRUE(parent->bounds.toQRect().contains(r)) << "in " << row.parent;
    }
  }
}

// ---- Pane layout ----

paneLayout::PaneInput paneAt(int width, int height, int keepBar) {
  paneLayout::PaneInput in;
  in.width = width;
  in.height = height;
  in.txtBarLeft = paneLayout::resizedSplitterLeft(width, keepBar);
  in.SettingsSidebarVisible = true;
  return in;
}

TEST(PaneLayout, WorkedSizes) {
  struct Case {
    int width, height, keepBar;
    int bar, panelLeft, panelWidth, overviewTop, listWidth, listHeight, scrollerMax;
    const char* columns;
    int slider, zoomIn, zoomOut;
  };
  const Case cases[] = {
      // Design size with the opening's intKeepBar.
      {1016, 570, 194, 822, 246, 575, 496, 194, 503, 525, "18,*,0,0,0,0,0,0,0,0,0", 276, 407, 252},
      // Minimum size.
      {940, 350, 194, 746, 246, 499, 276, 194, 283, 745, "18,*,0,0,0,0,0,0,0,0,0", 276, 407, 252},
      // The splitter held at 550 on the left.
      {940, 570, 500, 550, 246, 303, 496, 390, 503, 525, "18,*,0,0,0,0,0,0,0,0,0", 276, 407, 252},
      // The splitter held 104 from the right edge.
      {1200, 570, 20, 1096, 246, 849, 496, 104, 503, 525, "18,*,0,0,0,0,0,0,0,0,0", 276, 407, 252},
      // Tall: the holder outgrows the sidebar, the range goes negative.
      {1016, 1200, 194, 822, 246, 575, 1126, 194, 1133, -105, "18,*,0,0,0,0,0,0,0,0,0", 276, 407,
       252},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " keep " << c.keepBar);
    const auto out = paneLayout::arrangePane(paneAt(c.width, c.height, c.keepBar));
    ASSERT_TRUE(out.arranged);
    EXPECT_EQ(out.txtBar.left(), c.bar);
    EXPECT_EQ(out.PagePanel1, QRect(c.panelLeft, 42, c.panelWidth, c.overviewTop - 42));
    EXPECT_EQ(out.canWaveform, QRect(c.panelLeft + 1, c.overviewTop, c.panelWidth, 50));
    EXPECT_EQ(out.lstNewPlaylist, QRect(c.bar, 43, c.listWidth, c.listHeight));
    EXPECT_EQ(out.settingsHolder, QRect(0, 42, 247, c.listHeight));
    EXPECT_EQ(out.settingsScroller, QRect(235, 42, 12, c.listHeight));
    EXPECT_EQ(out.scroller.max, c.scrollerMax);
    EXPECT_EQ(out.scroller.min, std::min(0, c.scrollerMax));
    EXPECT_EQ(out.scroller.value, out.scroller.min);
    EXPECT_EQ(out.scroller.contentHeight, 1028);
    EXPECT_EQ(out.SettingsSidebarTop, 41);  // back at the top after every pass
    EXPECT_EQ(out.ColumnWidths, QString::fromLatin1(c.columns));
    EXPECT_EQ(out.sliderZoom.left(), c.slider);
    EXPECT_EQ(out.butZoomIn.left(), c.zoomIn);
    EXPECT_EQ(out.butZoomOut.left(), c.zoomOut);
    EXPECT_EQ(out.sliderZoom.top(), c.height - 20);
    EXPECT_EQ(out.scrWave, QRect(c.panelLeft, c.overviewTop - 16, c.panelWidth, 15));
    EXPECT_EQ(out.lineSidebar, QLine(247, 44, 247, 42 + c.listHeight - 2));
    EXPECT_TRUE(out.lineSidebarVisible);
    EXPECT_TRUE(out.settingsScrollerVisible);
    // Widths stay positive at every size the window allows.
    EXPECT_GE(out.PagePanel1.width(), 303);
    EXPECT_GE(out.lstNewPlaylist.width(), 104);
  }
}

TEST(PaneLayout, SidebarHiddenAndSlidOut) {
  // No track loaded: the sidebar and its scroller stay hidden, the line is shown.
  auto in = paneAt(1016, 570, 194);
  in.SettingsSidebarVisible = false;
  auto out = paneLayout::arrangePane(in);
  EXPECT_TRUE(out.sidebarArranged);
  EXPECT_FALSE(out.settingsScrollerVisible);
  EXPECT_TRUE(out.lineSidebarVisible);
  EXPECT_EQ(out.scroller.max, 525);

  // Holder slid out to the left: scroller and line hidden, the waveform area moves with it.
  in.SettingsSidebarVisible = true;
  in.settingsHolderLeft = -100;
  out = paneLayout::arrangePane(in);
  EXPECT_FALSE(out.sidebarArranged);
  EXPECT_FALSE(out.settingsScrollerVisible);
  EXPECT_FALSE(out.lineSidebarVisible);
  EXPECT_EQ(out.PagePanel1, QRect(146, 42, 675, 454));
  EXPECT_EQ(out.canWaveform.left(), 147);
}

TEST(PaneLayout, InitPassChangesNothing) {
  auto in = paneAt(1016, 570, 194);
  in.boolInit = true;
  const auto out = paneLayout::arrangePane(in);
  EXPECT_FALSE(out.arranged);
  EXPECT_TRUE(out.txtBar.isNull());
  EXPECT_TRUE(out.ColumnWidths.isEmpty());
}

TEST(PaneLayout, ZoomNeverNarrowerThanOverview) {
  struct Case {
    int value, expectedValue;
  };
  for (const Case c : {Case{0, 575}, Case{574, 575}, Case{575, 575}, Case{2000, 2000}}) {
    auto in = paneAt(1016, 570, 194);
    in.sliderZoomValue = c.value;
    const auto out = paneLayout::arrangePane(in);
    EXPECT_EQ(out.sliderZoomMin, 575);
    EXPECT_EQ(out.sliderZoomValue, c.expectedValue);
    EXPECT_EQ(out.canWaveformDetails.width(), c.expectedValue);
    EXPECT_EQ(out.scrWaveMaximum, c.expectedValue - 575);
    EXPECT_EQ(out.canWaveformDetails.height(), 454 - 15);
  }
  // Made narrower: a view at its old minimum (the whole track) stays unzoomed; a zoomed one
  // keeps its zoom.
  struct Narrowed {
    int value, oldMin, expectedValue;
  };
  for (const Narrowed c : {Narrowed{1058, 1058, 575}, Narrowed{1059, 1058, 1059},
                           Narrowed{4000, 1058, 4000}, Narrowed{300, 300, 575}}) {
    auto in = paneAt(1016, 570, 194);
    in.sliderZoomValue = c.value;
    in.sliderZoomMin = c.oldMin;
    const auto out = paneLayout::arrangePane(in);
    EXPECT_EQ(out.sliderZoomValue, c.expectedValue) << c.value << " at minimum " << c.oldMin;
    EXPECT_EQ(out.scrWaveMaximum, c.expectedValue - 575);
  }
}

TEST(PaneLayout, SplitterDragAndResize) {
  // The label's centre follows the pointer; intKeepBar records the unlimited position.
  auto drag = paneLayout::dragSplitter(822, 10, 1016);
  EXPECT_EQ(drag.txtBarLeft, 830);
  EXPECT_EQ(drag.intKeepBar, 186);
  drag = paneLayout::dragSplitter(560, -300, 1016);
  EXPECT_EQ(drag.txtBarLeft, 258);
  EXPECT_EQ(drag.intKeepBar, 758);
  EXPECT_EQ(paneLayout::splitterLimits(drag.txtBarLeft, 1016), 550);
  // Widening moves the splitter right only once the width exceeds 758 + 550.
  EXPECT_EQ(paneLayout::splitterLimits(paneLayout::resizedSplitterLeft(1300, 758), 1300), 550);
  EXPECT_EQ(paneLayout::splitterLimits(paneLayout::resizedSplitterLeft(1320, 758), 1320), 562);
  // Right limit: W - 104.
  EXPECT_EQ(paneLayout::splitterLimits(2000, 1016), 912);
  // The right limit wins where both cannot hold.
  EXPECT_EQ(paneLayout::splitterLimits(600, 600), 496);
}

// A wheel notch scrolls the sidebar by the desktop's lines per notch, a line a row of
// captions; a touchpad's pixels are followed as they come.
TEST(PaneLayout, TheWheelScrollsTheSidebarByLinesAndFollowsATouchpadsPixels) {
  struct Case {
    int pixels;
    double lines;
    int scrolled;
  };
  const Case cases[] = {
      {0, 3, 60},                // one notch down with three lines per notch
      {0, -3, -60},              // up
      {0, 0.75, 15},             // a quarter notch of a fine wheel
      {0, 0, 0},     {7, 3, 7},  // a touchpad gives both: its pixels count
      {-2, 0, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(paneLayout::wheelScroll(c.pixels, c.lines), c.scrolled);
  }
}

// A control that takes the focus is scrolled into the holder's view, with 4 points to spare.
TEST(PaneLayout, AFocusedControlIsScrolledIntoView) {
  struct Case {
    int top, bottom;
    int scrolled;
  };
  const Case cases[] = {
      {100, 120, 0},    // shows already
      {38, 60, 0},      // at the top, with room
      {20, 40, -18},    // above the view: up
      {580, 600, 4},    // at the bottom: down, the spare
      {900, 920, 324},  // far below
      {100, 700, 62},   // taller than the view: its top shows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    EXPECT_EQ(paneLayout::scrollToShow(c.top, c.bottom, 34, 600), c.scrolled);
  }
}

TEST(PaneLayout, SidebarScrolling) {
  const auto range = paneLayout::sidebarScrollerRange(503);
  EXPECT_EQ(paneLayout::scrolledValue(range, 12), 12);
  EXPECT_EQ(paneLayout::scrolledValue(range, -40), 0);
  EXPECT_EQ(paneLayout::scrolledValue(range, 10000), 525);
  EXPECT_EQ(paneLayout::sidebarTop(0), 41);
  EXPECT_EQ(paneLayout::sidebarTop(525), 41 - 525);
  // A negative range (holder taller than the sidebar) keeps the sidebar at its top.
  const auto tall = paneLayout::sidebarScrollerRange(1200);
  EXPECT_EQ(tall.value, -172);
  EXPECT_EQ(paneLayout::scrolledValue(tall, 40), -172);
  EXPECT_EQ(paneLayout::sidebarTop(tall.value), 41);
}

// ---- Palettes ----

TEST(WindowPalettes, KeyColoursPerPalette) {
  struct Case {
    bool focused, dark;
    QRgb labTime, imageColor, highlight, playhead, listbox, sidebarBackground, toolbarBorder,
        scroller, sidebarTitle, gradStart;
    bool sidebarImage, backColor;
  };
  const Case cases[] = {
      {true, true, 0xE3E3E3, 0xE3E3E3, 0x153FC5, 0xFFFFFF, 0xE4E8ED, 0x171717, 0x1A1A1A, 0x8D8E8F,
       0xE3E3E3, 0x000000, false, false},
      {true, false, 0x323232, 0x464646, 0x3160C1, 0x2D2D2D, 0xF2F1F3, 0x768B9A, 0x9D9D9D, 0x171B1F,
       0xE3E3E3, 0x414B51, true, false},
      {false, true, 0x7E7B7D, 0x7E7B7D, 0x7E7B7D, 0x2D2D2D, 0xEBEBEB, 0x171717, 0x1A1A1A, 0x171B1F,
       0x7E7B7D, 0x414B51, false, true},
      {false, false, 0xA3A3A3, 0xA3A3A3, 0xA3A3A3, 0x2D2D2D, 0xEBEBEB, 0x768B9A, 0x9D9D9D, 0x171B1F,
       0x7E7B7D, 0x414B51, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "focused " << c.focused << " dark " << c.dark);
    const auto& p = windowPalettes::windowPalette(c.focused, c.dark);
    auto rgb = [](const QColor& col) { return col.rgb() & 0xFFFFFF; };
    EXPECT_EQ(rgb(p.labTime), c.labTime);
    EXPECT_EQ(rgb(p.imageColor), c.imageColor);
    EXPECT_EQ(rgb(p.imageColorHighlight), c.highlight);
    EXPECT_EQ(rgb(p.linePlayhead), c.playhead);
    EXPECT_EQ(rgb(p.linePlayheadDetails), c.playhead);
    EXPECT_EQ(rgb(p.libListboxColor), c.listbox);
    EXPECT_EQ(rgb(p.sidebarBackground), c.sidebarBackground);
    EXPECT_EQ(rgb(p.toolbarBorderBottom), c.toolbarBorder);
    EXPECT_EQ(rgb(p.settingsScroller), c.scroller);
    EXPECT_EQ(rgb(*p.sidebarColour(QStringLiteral("TitleColour"))), c.sidebarTitle);
    EXPECT_EQ(rgb(*p.sidebarColour(QStringLiteral("GradStartColour"))), c.gradStart);
    EXPECT_EQ(p.useSidebarImage, c.sidebarImage);
    EXPECT_EQ(p.BackColor.has_value(), c.backColor);
    if (p.BackColor) {
      EXPECT_EQ(rgb(*p.BackColor), 0xCECECEu);
    }
    EXPECT_EQ(rgb(p.backgroundColour), 0xCECECEu);
    EXPECT_EQ(rgb(p.lineSidebar), 0x1A1A1Au);
    EXPECT_EQ(rgb(p.sliderZoom.FillProgressColour), 0x50B4E2u);
    EXPECT_FALSE(p.sidebarColour(QStringLiteral("loopColour")).has_value());
  }
}

TEST(WindowPalettes, ZoomSliderFollowsAppearanceOnlyAndSidebarHasAllColours) {
  for (bool dark : {true, false}) {
    const auto& focused = windowPalettes::windowPalette(true, dark).sliderZoom;
    const auto& inactive = windowPalettes::windowPalette(false, dark).sliderZoom;
    EXPECT_EQ(focused.borderColor, inactive.borderColor);
    EXPECT_EQ(focused.handleBorder, inactive.handleBorder);
    EXPECT_EQ(focused.gradientStart, inactive.gradientStart);
  }
  EXPECT_EQ(windowPalettes::windowPalette(false, true).sliderZoom.handleBorder,
            QColor(0x1F, 0x24, 0x27));
  // Both inactive palettes give the sidebar the same colours.
  const auto& a = windowPalettes::windowPalette(false, true).SettingsSidebar;
  const auto& b = windowPalettes::windowPalette(false, false).SettingsSidebar;
  QSet<QString> names;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].colour, b[i].colour) << a[i].name;
    names.insert(QString::fromLatin1(a[i].name));
  }
  EXPECT_EQ(names.size(), 44);
  EXPECT_EQ(windowPalettes::intFocusFor(true), 1);
  EXPECT_EQ(windowPalettes::intFocusFor(false), 0);
}

TEST(WindowPalettes, IsRetina) {
  EXPECT_EQ(windowPalettes::isRetina(1.0), 1.0f);
  EXPECT_EQ(windowPalettes::isRetina(2.0), 2.0f);
  EXPECT_EQ(windowPalettes::isRetina(1.5), 1.5f);
  // No native window reports 0: drawn as normal resolution.
  EXPECT_EQ(windowPalettes::isRetina(0.0), 1.0f);
  EXPECT_EQ(windowPalettes::isRetina(-1.0), 1.0f);
  EXPECT_FALSE(windowPalettes::drawsRetinaPictures(windowPalettes::isRetina(1.0)));
  EXPECT_TRUE(windowPalettes::drawsRetinaPictures(windowPalettes::isRetina(2.0)));
  EXPECT_FALSE(windowPalettes::drawsRetinaPictures(windowPalettes::isRetina(0.0)));
}

// ---- Slide animation ----

TEST(PaneSlide, Runs) {
  struct Case {
    const char* what;
    int width, keepBar, keepLibrary, startBar;
    std::vector<int> barPerTick;  // splitter after each tick
    int ticks;                    // ticks until the timer stops
    const char* lastLine;
  };
  const Case cases[] = {
      {"already at the target", 1016, 466, 550, 550, {550}, 1, "Animation finished"},
      {"steps left by 50 then the rest",
       1016,
       194,
       550,
       822,
       {772, 722, 672, 622, 572, 550},
       6,
       "Animation finished"},
      {"steps right", 1016, 466, 200, 550, {600, 650, 700, 750, 800, 816}, 6, "Animation finished"},
      // A target beyond the layout's limits is brought within them.
      {"target beyond the right limit",
       1016,
       466,
       10,
       550,
       {600, 650, 700, 750, 800, 850, 900, 912},
       8,
       "Animation finished"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    paneSlide::Animation anim;
    anim.intKeepLibrary = c.keepLibrary;
    paneSlide::Panes panes{c.width, c.keepBar, 0, c.startBar, false};
    anim.toggleLibrary(c.width);
    ASSERT_TRUE(anim.timerOn);
    int ticks = 0;
    QStringList lines;
    while (anim.timerOn && ticks < 200) {
      const auto tick = anim.tmrAnimate_Action(panes);
      lines << tick.debugLines;
      if (static_cast<std::size_t>(ticks) < c.barPerTick.size()) {
        EXPECT_EQ(panes.txtBarLeft, c.barPerTick[static_cast<std::size_t>(ticks)]) << ticks;
      }
      ++ticks;
    }
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(lines.last(), QString::fromLatin1(c.lastLine));
    EXPECT_TRUE(anim.boolAnimationComplete);
    EXPECT_TRUE(panes.settingsScrollerVisible);  // holder at 0: the scroller is shown
    // The layout keeps the splitter where the run left it.
    EXPECT_EQ(panes.width - panes.intKeepBar, panes.txtBarLeft);
  }
}

TEST(PaneSlide, DebugLinesAndForcedStop) {
  paneSlide::Animation anim;
  paneSlide::Panes panes{1016, 194, 0, 822, false};
  anim.toggleLibrary(1016);
  const auto first = anim.tmrAnimate_Action(panes);
  EXPECT_EQ(first.layoutPasses, 1);
  EXPECT_EQ(first.debugLines, (QStringList{"Pre = Library target: 550 - Current: 772",
                                           "After = Library target: 550 - Current: 772"}));
  EXPECT_FALSE(anim.boolAnimationComplete);

  // A target the layout's limits never let the splitter reach: forced to stop after 100 ticks.
  paneSlide::Animation runaway;
  paneSlide::Panes held{1016, 194, 0, 822, false};
  runaway.toggleLibrary(1016);
  runaway.intLibraryTarget = 300;
  int ticks = 0;
  QStringList last;
  while (runaway.timerOn && ticks < 200) {
    last = runaway.tmrAnimate_Action(held).debugLines;
    ++ticks;
  }
  EXPECT_EQ(held.txtBarLeft, 550);
  EXPECT_EQ(ticks, 101);
  EXPECT_EQ(last.last(), QStringLiteral("Animation force stopped"));
  EXPECT_EQ(runaway.intAnimateCount, 0);
  EXPECT_TRUE(runaway.boolAnimationComplete);

  // toggleSettings targets the splitter where it stands and starts nothing.
  paneSlide::Animation idle;
  idle.toggleSettings(700);
  EXPECT_EQ(idle.intLibraryTarget, 700);
  EXPECT_FALSE(idle.timerOn);
  EXPECT_EQ(paneSlide::stepTowards(0, -120), -50);
  EXPECT_EQ(paneSlide::stepTowards(-30, 0), 0);
}

TEST(PaneSlide, HolderStepsTowardsItsTarget) {
  paneSlide::Animation anim;
  paneSlide::Panes panes{1016, 466, -120, 550, true};
  anim.toggleLibrary(1016);
  std::vector<int> holder;
  while (anim.timerOn) {
    anim.tmrAnimate_Action(panes);
    holder.push_back(panes.settingsHolderLeft);
  }
  EXPECT_EQ(holder, (std::vector<int>{-70, -20, 0}));
  EXPECT_TRUE(panes.settingsScrollerVisible);
}

}  // namespace
