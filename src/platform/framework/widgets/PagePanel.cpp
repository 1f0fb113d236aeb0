/*
 * Two panels that show one page at a time, one switched by code over a QStackedWidget, the other
 * by tabs over a QTabWidget. Each page is a PanelPage owned by its panel, put into the Qt
 * container first and watched for moves after that. When Qt shifts a page, the page moves its
 * members the other way, so they stay where they were placed. A change of the current page reaches
 * the owner through Change.
 */
#include "platform/framework/widgets/PagePanel.h"

#include "platform/framework/Invoke.h"

#include <QEvent>
#include <QStackedWidget>
#include <QTabWidget>

namespace fw {

// Re-places the page's members whenever Qt moves the page or a widget between
// it and the panel.
class PanelPage::Watcher : public QObject {
 public:
  explicit Watcher(PanelPage& page) : mPage(page) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
        event->type() == QEvent::Show) {
      mPage.KeepMembersPlaced();
    }
    // The event is only observed and goes on to its widget.
    return false;
  }

 private:
  PanelPage& mPage;
};

PanelPage::PanelPage(Control& panel) : Control(panel, new QWidget) { mPlacedAt = OffsetInHost(); }

// Defined here, where Watcher is a complete type, as deleting it through mWatcher requires.
PanelPage::~PanelPage() = default;

void PanelPage::watchPlacement() {
  mWatcher = std::make_unique<Watcher>(*this);
  // Qt may put widgets of its own between page and panel, and a move of one of them shifts the
  // page too. The walk needs the page to be in its container already.
  for (QWidget* w = widget(); w != nullptr && w != Parent()->widget(); w = w->parentWidget()) {
    w->installEventFilter(mWatcher.get());
  }
  KeepMembersPlaced();
}

void PanelPage::KeepMembersPlaced() {
  const QPoint now = OffsetInHost();
  if (now == mPlacedAt) return;
  // A member's position plus the page's offset stays constant: when the offset goes from (0, 0) to
  // (2, 30), the shift is (-2, -30) and a member at (12, 50) moves to (10, 20).
  const QPoint shift = mPlacedAt - now;
  mPlacedAt = now;
  for (Control* member : Children()) {
    if (member->widget()) member->widget()->move(member->widget()->pos() + shift);
  }
}

PagePanel::PagePanel(fw::Window& host, int pages) : Control(host, new QStackedWidget) {
  init(pages);
}
PagePanel::PagePanel(Control& host, int pages) : Control(host, new QStackedWidget) { init(pages); }

QStackedWidget* PagePanel::stack() const { return static_cast<QStackedWidget*>(widget()); }

void PagePanel::init(int pages) {
  QObject::connect(stack(), &QStackedWidget::currentChanged, stack(), [this] {
    if (Change) fw::invoke([&] { Change(); });
  });
  for (int i = 0; i < pages; ++i) Append();
}

PanelPage& PagePanel::Append() {
  mPages.push_back(std::make_unique<PanelPage>(*this));
  stack()->addWidget(mPages.back()->widget());
  mPages.back()->watchPlacement();
  // Each page is a heap object of its own, so the reference stays valid as mPages grows.
  return *mPages.back();
}

int PagePanel::Value() const { return stack() ? stack()->currentIndex() : -1; }
void PagePanel::setValue(int page) {
  if (stack()) stack()->setCurrentIndex(page);
}

TabPanel::TabPanel(fw::Window& host, const std::vector<QString>& captions)
    : Control(host, new QTabWidget) {
  init(captions);
}
TabPanel::TabPanel(Control& host, const std::vector<QString>& captions)
    : Control(host, new QTabWidget) {
  init(captions);
}

QTabWidget* TabPanel::tabs() const { return static_cast<QTabWidget*>(widget()); }

void TabPanel::init(const std::vector<QString>& captions) {
  for (const QString& caption : captions) {
    mPages.push_back(std::make_unique<PanelPage>(*this));
    tabs()->addTab(mPages.back()->widget(), caption);
    mPages.back()->watchPlacement();
  }
  // Connected after the tabs are added, so the first tab becoming current during the build is not
  // reported.
  QObject::connect(tabs(), &QTabWidget::currentChanged, tabs(), [this] {
    if (Change) fw::invoke([&] { Change(); });
  });
}

QString TabPanel::Caption(int index) const { return tabs() ? tabs()->tabText(index) : QString(); }
int TabPanel::Value() const { return tabs() ? tabs()->currentIndex() : -1; }
void TabPanel::setValue(int tab) {
  if (tabs()) tabs()->setCurrentIndex(tab);
}

}  // namespace fw
