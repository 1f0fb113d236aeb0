// Anchors, shortened text and the screens: geometry the windows rely on.
#include "platform/framework/Canvas.h"
#include "platform/framework/ContainerControl.h"
#include "platform/framework/Control.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/Picture.h"
#include "platform/framework/Screen.h"
#include "platform/framework/Window.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PagePanel.h"
#include "platform/framework/widgets/ProgressBar.h"
#include "platform/framework/widgets/ScrollBar.h"
#include "platform/framework/widgets/Shapes.h"

#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPaintEvent>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>

#include <map>
#include <vector>

namespace {

struct AnchorCase {
  const char* name;
  fw::Anchors locks;
  QRect expected;  // for (10, 20, 100, 30) when the host goes from 400×300 to 500×350
};

TEST(Anchors, LockedEdgesKeepTheirDistanceToTheHostsEdges) {
  const QRect start(10, 20, 100, 30);
  const std::vector<AnchorCase> cases = {
      {"left top", {true, true, false, false}, QRect(10, 20, 100, 30)},
      {"right", {false, true, true, false}, QRect(110, 20, 100, 30)},
      {"left right", {true, true, true, false}, QRect(10, 20, 200, 30)},
      {"bottom", {true, false, false, true}, QRect(10, 70, 100, 30)},
      {"top bottom", {true, true, false, true}, QRect(10, 20, 100, 80)},
      {"all", {true, true, true, true}, QRect(10, 20, 200, 80)},
      {"none", {false, false, false, false}, QRect(10, 20, 100, 30)},
  };
  for (const AnchorCase& c : cases) {
    EXPECT_EQ(fw::anchoredBounds(start, c.locks, QSize(400, 300), QSize(500, 350)), c.expected)
        << c.name;
  }
  // Shrinking past the control's width leaves it empty, never negative.
  EXPECT_EQ(
      fw::anchoredBounds(start, {true, true, true, true}, QSize(400, 300), QSize(250, 300)).width(),
      0);
}

class Box : public fw::Canvas {
 public:
  using fw::Canvas::Canvas;
};

TEST(Anchors, AWindowPlacesItsControlsOnlyAfterItOpens) {
  fw::Window w;
  w.setBounds(0, 0, 400, 300);
  Box stretch(w);
  stretch.setBounds(10, 10, 380, 20);
  stretch.setLockRight(true);
  Box corner(w);
  corner.setBounds(300, 250, 90, 40);
  corner.setLockLeft(false);
  corner.setLockTop(false);
  corner.setLockRight(true);
  corner.setLockBottom(true);
  w.setBounds(0, 0, 420, 300);  // before Open: the design size changes, nothing moves
  EXPECT_EQ(stretch.Width(), 380);
  w.Open();
  w.setBounds(0, 0, 520, 400);
  EXPECT_EQ(stretch.Width(), 480);
  EXPECT_EQ(QRect(corner.Left(), corner.Top(), corner.Width(), corner.Height()),
            QRect(400, 350, 90, 40));
}

class Holder : public fw::ContainerControl {
 public:
  using fw::ContainerControl::ContainerControl;
};

// Left and Top are window coordinates wherever a control lies; only a
// container's members measure from the container.
TEST(Controls, LeftAndTopAreWindowCoordinatesInsideCanvasesPanelsAndPages) {
  fw::Window w;
  w.setBounds(0, 0, 600, 400);
  Box canvas(w);
  canvas.setBounds(100, 50, 200, 150);
  Box inCanvas(static_cast<fw::Control&>(canvas));
  inCanvas.setBounds(120, 70, 30, 20);
  Box nested(static_cast<fw::Control&>(inCanvas));
  nested.setBounds(125, 75, 10, 10);
  fw::TabPanel tabs(w, {"One", "Two"});
  tabs.setBounds(300, 40, 250, 200);
  Box onTab(tabs.Page(1));
  onTab.setBounds(320, 120, 40, 20);
  fw::PagePanel pages(w, 2);
  pages.setBounds(20, 250, 200, 100);
  Box onPage(pages.Page(0));
  onPage.setBounds(30, 260, 40, 20);
  Holder holder(w);
  holder.setBounds(400, 300, 150, 80);
  Box member(holder);
  member.setBounds(5, 6, 20, 10);
  Box inMember(static_cast<fw::Control&>(member));
  inMember.setBounds(8, 9, 5, 5);

  struct Case {
    const char* name;
    fw::Control& control;
    QWidget* measuredFrom;
    QPoint expected;
  };
  QWidget* content = w.contentWidget();
  const std::vector<Case> cases = {
      {"canvas", canvas, content, {100, 50}},
      {"in a canvas", inCanvas, content, {120, 70}},
      {"in a canvas in a canvas", nested, content, {125, 75}},
      {"on a tab panel's page", onTab, content, {320, 120}},
      {"on a page panel's page", onPage, content, {30, 260}},
      {"container member", member, holder.widget(), {5, 6}},
      {"in a container member", inMember, holder.widget(), {8, 9}},
  };
  auto check = [&](const char* when) {
    for (const Case& c : cases) {
      EXPECT_EQ(QPoint(c.control.Left(), c.control.Top()), c.expected) << c.name << when;
      EXPECT_EQ(c.control.widget()->mapTo(c.measuredFrom, QPoint(0, 0)), c.expected)
          << c.name << when;
    }
  };
  check(" (placed)");
  // Showing lays the tab panel out (its page moves below the tabs): the
  // members stay where they are in the window.
  tabs.setValue(1);
  w.Show();
  QCoreApplication::processEvents();
  ASSERT_GT(tabs.Page(1).widget()->mapTo(tabs.widget(), QPoint(0, 0)).y(), 0);
  check(" (shown)");
  // Moving a host moves what lies in it.
  canvas.setLeft(110);
  tabs.setTop(50);
  EXPECT_EQ(inCanvas.Left(), 130);
  EXPECT_EQ(nested.Left(), 135);
  EXPECT_EQ(onTab.Top(), 130);
  EXPECT_EQ(onTab.widget()->mapTo(content, QPoint(0, 0)), QPoint(320, 130));
  onTab.setTop(140);
  EXPECT_EQ(onTab.widget()->mapTo(content, QPoint(0, 0)), QPoint(320, 140));
  w.Close();
}

class Recorded : public fw::Canvas {
 public:
  Recorded(fw::Window& host, QStringList& log, QString name)
      : fw::Canvas(host), mLog(log), mName(std::move(name)) {}
  Recorded(fw::Control& host, QStringList& log, QString name)
      : fw::Canvas(host), mLog(log), mName(std::move(name)) {}
  void Event_Open() override { mLog << mName; }

 private:
  QStringList& mLog;
  QString mName;
};

class OpenWindow : public fw::Window {
 public:
  void Event_Open() override { log << "window"; }
  QStringList log;
  Recorded outer{*this, log, "outer"};
  Recorded inner{outer, log, "inner"};
  Recorded second{*this, log, "second"};
  fw::ControlArray<Recorded> radios;
};

TEST(Controls, EveryControlOpensChildrenFirstThenItsWindowAndArraysKnowTheirIndex) {
  OpenWindow w;
  w.radios.Append(w, w.log, "radio0");
  w.radios.Append(w, w.log, "radio1");
  w.Open();
  w.Open();
  EXPECT_EQ(w.log, (QStringList{"inner", "outer", "second", "radio0", "radio1", "window"}));
  EXPECT_EQ(w.radios.Count(), 2);
  EXPECT_EQ(w.radios(1).Index(), 1);
  EXPECT_EQ(w.outer.Index(), -1);
  // A control made after its window opened is opened by its host.
  Recorded late(w, w.log, "late");
  EXPECT_FALSE(late.IsOpen());
  late.Open();
  EXPECT_EQ(w.log.last(), "late");
}

TEST(Graphics, TextIsCutShortToFitAWidth) {
  fw::Picture p(10, 10);
  fw::Graphics& g = p.Graphics();
  const QString text = QStringLiteral("A rather long track title");
  const double whole = g.StringWidth(text);
  EXPECT_EQ(g.ShortenedText(text, whole + 1), text);
  EXPECT_EQ(g.ShortenedText(text, whole), text);
  for (double width : {whole - 1, whole / 2, 30.0}) {
    const QString cut = g.ShortenedText(text, width);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << width << " " << cut.toStdString();
    EXPECT_LE(g.StringWidth(cut), width);
    EXPECT_TRUE(text.startsWith(cut.chopped(1))) << cut.toStdString();
  }
  EXPECT_LE(g.StringWidth(g.ShortenedText(text, 0)), 0.0);
}

// A text is kept whole exactly when it measures no wider than the width, however it
// is told (the quick sum of its letters' advances, or its measured layout): letters that
// kern and join, accents, fonts of several sizes and styles, widths around the text's.
TEST(Graphics, TextIsKeptWholeExactlyWhenItFits) {
  fw::Picture p(10, 10);
  fw::Graphics& g = p.Graphics();
  const QStringList texts = {"AVAVAVAV",   "To Ta Te",   "office affine",
                             "WWWWWWWWWW", "iiiiiiiiii", "Caf\u00E9 \u00C6ther",
                             "f)f)f)f)",   "LT LY PA",   "a  b   c"};
  for (const double size : {9.0, 13.0, 24.0}) {
    for (const bool bold : {false, true}) {
      g.setTextSize(size);
      g.setBold(bold);
      g.setItalic(bold);
      for (const QString& text : texts) {
        const double whole = g.StringWidth(text);
        std::vector<double> widths = {whole - 0.01, whole, whole + 0.01};
        for (double width = 0; width < whole * 1.3 + 4; width += 1) widths.push_back(width);
        for (const double width : widths) {
          const bool kept = g.ShortenedText(text, width) == text;
          EXPECT_EQ(kept, whole <= width) << qPrintable(text) << " " << size << " " << width;
        }
      }
    }
  }
}

TEST(Graphics, OnlyTheShowablePartOfAHugeTextIsMeasured) {
  fw::Picture p(10, 10);
  fw::Graphics& g = p.Graphics();
  // A title of 10 MB shortens as its first few hundred characters do.
  const QString huge = QStringLiteral("A rather long track title ").repeated(400000);
  for (double width : {0.0, 30.0, 400.0}) {
    const QString part = fw::Graphics::ShowablePart(huge, width);
    EXPECT_LE(part.size(), 2 * width + 8);
    EXPECT_EQ(g.ShortenedText(huge, width), g.ShortenedText(huge.left(2000), width)) << width;
  }
  // Short texts stay whole; a cut never splits a character of two code units.
  EXPECT_EQ(fw::Graphics::ShowablePart(QStringLiteral("Short"), 10), QStringLiteral("Short"));
  const QString clefs = QString::fromUtf8("\xF0\x9D\x84\x9E").repeated(50);  // U+1D11E
  for (int width = 0; width < 6; ++width) {
    const QString part = fw::Graphics::ShowablePart(clefs, width);
    EXPECT_FALSE(part.back().isHighSurrogate()) << width;
    EXPECT_TRUE(clefs.startsWith(part));
  }
}

TEST(Label, KeepsAHugeTextWholeAndShowsWhatALineCanHold) {
  fw::Window w;
  fw::Label label(w);
  const QString huge = QStringLiteral("x").repeated(10 * 1024 * 1024);
  label.setText(huge);
  EXPECT_EQ(label.Text(), huge);
  const QString shown = static_cast<QLabel*>(label.widget())->text();
  EXPECT_LT(shown.size(), 20000);
  EXPECT_TRUE(huge.startsWith(shown));
  label.setText(QStringLiteral("No track"));
  EXPECT_EQ(static_cast<QLabel*>(label.widget())->text(), QStringLiteral("No track"));
}

// A shadow label shows its text at the size its leader shows, also where the leader,
// narrower, shrank the text to fit and the shadow alone would not have.
TEST(Label, AShadowShowsItsTextAtTheSizeItsLeaderShowsIn) {
  fw::Window w;
  fw::Label shadow(w);
  fw::Label time(w);
  const auto pixelSize = [](const fw::Label& l) { return l.widget()->font().pixelSize(); };
  const QString text = QStringLiteral("00:00:00.000");
  QFont asked = time.widget()->font();
  asked.setPixelSize(18);
  const int whole = QFontMetrics(asked).horizontalAdvance(text);
  time.setBounds(0, 0, whole - 4, 25);
  shadow.setBounds(0, 1, whole + 10, 25);
  for (fw::Label* l : {&shadow, &time}) {
    l->setTextSize(18);
    l->setText(text);
  }
  ASSERT_LT(pixelSize(time), 18) << "the leader did not shrink its text";
  ASSERT_EQ(pixelSize(shadow), 18);
  shadow.followSizeOf(time);
  EXPECT_EQ(pixelSize(shadow), pixelSize(time));
  // A shorter text fits the leader at its size again: the shadow follows it back.
  for (fw::Label* l : {&time, &shadow}) l->setText(QStringLiteral("0:00"));
  EXPECT_EQ(pixelSize(time), 18);
  EXPECT_EQ(pixelSize(shadow), 18);
}

// A clock's label, its text changed ten times a second, shows each text at the size a label
// given only that text shows it in: on a label as wide as its first text needs and on one
// narrower (shown smaller), through changes of digits, of other characters and of length.
TEST(Label, ATickingClockShowsEachTextAtTheSizeItAloneWouldGet) {
  fw::Window w;
  const auto pixelSize = [](const fw::Label& l) { return l.widget()->font().pixelSize(); };
  QFont asked = QLabel().font();
  asked.setPixelSize(18);
  const int whole = QFontMetrics(asked).horizontalAdvance(QStringLiteral("00:00:00.000")) + 2;
  const QString texts[] = {"00:00:00.000", "00:00:01.111", "00:00:08.888",  "00:04:47.447",
                           "00:00:00.000", "0:00:00.000",  "00:00:00.0000", "00:00:00.000",
                           "WW:WW:WW.WWW", "00:00:00.000", "11:11:11.111"};
  for (const int room : {whole, whole - 8}) {
    const auto made = [&](fw::Label& l) {
      l.setBounds(0, 0, room, 25);
      l.setTextSize(18);
    };
    fw::Label clock(w);
    made(clock);
    for (const QString& text : texts) {
      clock.setText(text);
      fw::Label alone(w);
      made(alone);
      alone.setText(text);
      EXPECT_EQ(pixelSize(clock), pixelSize(alone)) << qPrintable(text) << " in " << room;
    }
    EXPECT_EQ(pixelSize(clock) < 18, room < whole);
    clock.setText(QStringLiteral("00:00:00.0000"));
    EXPECT_LT(pixelSize(clock), 18) << "a wider text is not made smaller";
  }
}

// A scroll bar painted again from what it kept shows what the style draws for its state,
// also after its range, value, size or enabled state changed.
TEST(ScrollBar, ShowsWhatTheStyleDrawsForItsStateAfterEveryChange) {
  fw::Window w;
  fw::ScrollBar bar(w, false);
  bar.setBounds(0, 0, 300, 15);
  QScrollBar plain(Qt::Horizontal, bar.widget()->parentWidget());  // drawn by Qt alone
  const auto drawnAlike = [&] {
    plain.resize(bar.widget()->size());
    plain.setRange(bar.Minimum(), bar.Maximum());
    plain.setPageStep(bar.PageStep());
    plain.setValue(bar.Value());
    plain.setEnabled(bar.widget()->isEnabled());
    // The same pixels, whatever the format (a bar that fills itself grabs without alpha).
    return bar.widget()->grab().toImage().convertToFormat(QImage::Format_ARGB32) ==
           plain.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  };
  EXPECT_TRUE(drawnAlike());
  bar.setMaximum(5000);
  bar.setPageStep(500);
  EXPECT_TRUE(drawnAlike());
  bar.setValue(2500);
  EXPECT_TRUE(drawnAlike());
  EXPECT_TRUE(drawnAlike());  // unchanged: from what it kept
  bar.setBounds(0, 0, 200, 15);
  EXPECT_TRUE(drawnAlike());
  bar.setEnabled(false);
  EXPECT_TRUE(drawnAlike());
  bar.setEnabled(true);
  bar.setValue(0);
  EXPECT_TRUE(drawnAlike());
}

// A playhead's line moving over a view and two rows into a scroll bar below it, as in the
// main window's detail view: the bar fills every pixel it holds, so what lies under it is not
// painted again where the line left it; the view paints the columns the line left and
// entered, and the window shows what painting it whole shows.
TEST(ScrollBar, APlayheadsLineMovingOverABarPaintsNothingUnderTheBar) {
  struct Ground : fw::Canvas {
    using fw::Canvas::Canvas;
    void Paint(fw::Graphics& g, const QRegion& areas) override {
      painted += areas;
      g.setForeColor(QColor(0xF2, 0xF2, 0xF2));
      g.FillRect(0, 0, g.Width(), g.Height());
    }
    QRegion painted;
  };
  fw::Window w;
  w.setBounds(0, 0, 300, 140);
  Ground ground(w);
  ground.setBounds(0, 0, 300, 140);
  Ground view(static_cast<fw::Control&>(ground));
  view.setBounds(0, 0, 300, 100);
  view.setOpaque(true);
  fw::ScrollBar bar(ground, false);
  bar.setBounds(0, 99, 300, 15);
  bar.setMaximum(1000);
  bar.setPageStep(300);
  fw::Line line(ground);
  line.setBorderColor(QColor(0x2D, 0x2D, 0x2D));
  line.setPoints(20, 30, 20, 100);
  w.Show();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  QWidget* window = w.widget()->window();
  const auto shown = [&] { return window->screen()->grabWindow(window->winId()).toImage(); };
  const auto whole = [&] { return window->grab().toImage().convertToFormat(shown().format()); };
  for (const int x : {21, 23, 60, 59}) {
    const int from = line.X1();
    ground.painted = view.painted = QRegion();
    line.setPoints(x, 30, x, 100);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(ground.painted.isEmpty()) << x;
    EXPECT_TRUE(view.painted.contains(QPoint(from, 50))) << x;
    EXPECT_EQ(shown(), whole()) << x;
  }
  w.Close();
}

// A clock over the top rows of a title, as in the main window's toolbar. A tick that changes
// only digits repaints the rows the clock's characters cover, so the title below is left
// alone, and the window then shows what painting it whole shows; a text of another length
// repaints the clock whole, and the title under it with it.
TEST(Label, AChangeOfDigitsRepaintsOnlyTheRowsOfTheText) {
  struct Paints : QObject {
    std::map<QObject*, QRegion> painted;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint) painted[o] += static_cast<QPaintEvent*>(e)->region();
      return false;
    }
  } paints;
  fw::Window w;
  w.setBounds(0, 0, 260, 60);
  fw::Label title(w);
  title.setBounds(10, 22, 200, 18);
  title.setTextSize(10);
  title.setText(QStringLiteral("A title below the clock"));
  fw::Label clock(w);
  clock.setBounds(10, 1, 130, 25);
  clock.setTextSize(18);
  clock.setText(QStringLiteral("00:00:00.000"));
  w.Show();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  title.widget()->installEventFilter(&paints);
  clock.widget()->installEventFilter(&paints);
  QWidget* window = w.widget()->window();
  const auto settle = [&] {
    paints.painted.clear();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  };
  // What the window shows (on this platform, its backing store), against a fresh painting.
  const auto shown = [&] { return window->screen()->grabWindow(window->winId()).toImage(); };
  const auto whole = [&] { return window->grab().toImage().convertToFormat(shown().format()); };
  for (const char* text : {"00:00:00.100", "00:00:01.234", "00:09:59.999", "00:10:00.000"}) {
    clock.setText(QString::fromLatin1(text));
    settle();
    const QRegion drawn = paints.painted[clock.widget()];
    EXPECT_FALSE(drawn.isEmpty()) << text;
    EXPECT_LT(drawn.boundingRect().height(), 25) << text;
    EXPECT_TRUE(paints.painted[title.widget()].isEmpty()) << text;
    EXPECT_EQ(shown(), whole()) << text;
  }
  clock.setText(QStringLiteral("0:10:00.000"));
  settle();
  EXPECT_EQ(paints.painted[clock.widget()].boundingRect(), clock.widget()->rect());
  EXPECT_FALSE(paints.painted[title.widget()].isEmpty());
  EXPECT_EQ(shown(), whole());
  w.Close();
}

TEST(Picture, PixelsAndPngRoundTrip) {
  fw::Picture p(4, 3);
  p.setPixel(1, 2, QColor(10, 200, 30));
  EXPECT_EQ(p.Pixel(1, 2), QColor(10, 200, 30));
  EXPECT_EQ(p.Pixel(9, 9).alpha(), 0);  // outside
  const QString path = QDir::temp().filePath(
      QStringLiteral("fw-picture-%1.png").arg(QCoreApplication::applicationPid()));
  ASSERT_TRUE(p.SavePNG(fw::FolderItem(path)));
  auto back = fw::Picture::Open(fw::FolderItem(path));
  QFile::remove(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Pixel(1, 2), QColor(10, 200, 30));
  EXPECT_EQ(back->Width(), 4);
}

TEST(Screens, EveryPointHasAScreen) {
  ASSERT_GE(fw::ScreenCount(), 1);
  const fw::Screen first = fw::ScreenAt(0);
  EXPECT_GT(first.Width(), 0);
  EXPECT_EQ(fw::ScreenContaining(first.bounds.center()).bounds, first.bounds);
  // Far outside every screen: the nearest.
  EXPECT_EQ(fw::ScreenContaining(QPoint(-100000, -100000)).bounds, first.bounds);
}

}  // namespace

namespace {

// Qt's painting threads ("Thread (pooled)"): how many there are, and how often they
// have gone to sleep so far, all together (each time a paint hands them work, each that
// took some sleeps again after it).
struct PaintingThreads {
  int threads = 0;
  long sleeps = 0;
};
PaintingThreads paintingThreads() {
  PaintingThreads p;
  const QString tasks = QStringLiteral("/proc/self/task/");
  for (const QString& t : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks + t + "/comm");
    QFile status(tasks + t + "/status");
    if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("Thread (pooled)") ||
        !status.open(QIODevice::ReadOnly))
      continue;
    ++p.threads;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("voluntary_ctxt_switches:")) p.sleeps += line.mid(24).trimmed().toLong();
    }
  }
  return p;
}

// A bar `width` pixels wide in a shown window.
struct ShownBar {
  explicit ShownBar(int width) {
    w.setBounds(0, 0, width + 100, 100);
    bar.setBounds(10, 40, width, 22);
    w.Show();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  ~ShownBar() { w.Close(); }
  fw::Window w;
  fw::ProgressBar bar{w};
};

}  // namespace

// A wide bar paints as Qt's own bar paints, on the GUI thread alone: Qt's painting
// threads neither start nor wake for it.
TEST(ProgressBar, PaintsAsQtsBarWithoutQtsPaintingThreads) {
  ShownBar shown(600);
  fw::ProgressBar& bar = shown.bar;
  // Qt's own bar beside it, in the same window.
  QProgressBar plain(bar.widget()->parentWidget());
  plain.setTextVisible(false);
  plain.setGeometry(bar.widget()->geometry().translated(0, 30));
  plain.show();
  bar.setMaximum(1000);
  plain.setRange(0, 1000);
  for (const int value : {0, 1, 370, 999, 1000}) {
    bar.setValue(value);
    plain.setValue(value);
    EXPECT_EQ(bar.widget()->grab().toImage(), plain.grab().toImage()) << value;
  }
  // Qt's bar has had them started; each may still be on its way back to sleep from its
  // last piece of that bar: once each at most. A hundred paints handing them work would
  // have them sleep hundreds of times.
  const PaintingThreads before = paintingThreads();
  ASSERT_GT(before.threads, 0);
  for (int value = 0; value <= 1000; value += 10) bar.setValue(value);
  const PaintingThreads after = paintingThreads();
  EXPECT_LE(after.sleeps - before.sleeps, before.threads);
  EXPECT_EQ(after.threads, before.threads);
}

// A long operation steps its bar every frame: each new value is painted at once, and once.
TEST(ProgressBar, PaintsEachNewValueAtOnceAndOnce) {
  struct Paints : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
      count += e->type() == QEvent::Paint ? 1 : 0;
      return false;
    }
    int count = 0;
  } paints;
  ShownBar shown(200);
  fw::ProgressBar& bar = shown.bar;
  bar.widget()->installEventFilter(&paints);
  struct Step {
    int maximum, value, paints;
  };
  for (const Step s :
       {Step{100, 0, 1}, Step{100, 25, 1}, Step{100, 50, 1}, Step{100, 50, 0}, Step{200, 50, 1}}) {
    const int before = paints.count;
    bar.setMaximum(s.maximum);
    bar.setValue(s.value);
    EXPECT_EQ(paints.count - before, s.paints) << "at once: " << s.value << " of " << s.maximum;
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(paints.count - before, s.paints) << "later: " << s.value << " of " << s.maximum;
  }
}
