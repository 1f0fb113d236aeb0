#include "platform/framework/widgets/PagePanel.h"

#include "platform/framework/Invoke.h"

#include <QStackedWidget>
#include <QTabWidget>

namespace fw {

PanelPage::PanelPage(Control& panel) : Control(panel, new QWidget) {}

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
  }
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
