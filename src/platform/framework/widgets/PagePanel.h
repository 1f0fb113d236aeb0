#pragma once
// The framework's page panel and tab panel: a stack of pages, one shown.
// Controls go on a page by taking Page(i) as their host (coordinates are the
// page's own). Change runs when the shown page changes, also by code.
// GUI thread only.
#include "platform/framework/Control.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QStackedWidget;
class QTabWidget;

namespace fw {

// One page of a panel: a host for controls.
class PanelPage : public Control {
 public:
  explicit PanelPage(Control& panel);
};

class PagePanel : public Control {
 public:
  explicit PagePanel(fw::Window& host, int pages = 1);
  explicit PagePanel(Control& host, int pages = 1);
  std::function<void()> Change;
  int PanelCount() const { return static_cast<int>(mPages.size()); }
  PanelPage& Page(int index) { return *mPages.at(static_cast<size_t>(index)); }
  PanelPage& Append();
  int Value() const;
  void setValue(int page);

 private:
  void init(int pages);
  QStackedWidget* stack() const;
  std::vector<std::unique_ptr<PanelPage>> mPages;
};

class TabPanel : public Control {
 public:
  TabPanel(fw::Window& host, const std::vector<QString>& captions);
  TabPanel(Control& host, const std::vector<QString>& captions);
  std::function<void()> Change;
  int PanelCount() const { return static_cast<int>(mPages.size()); }
  PanelPage& Page(int index) { return *mPages.at(static_cast<size_t>(index)); }
  QString Caption(int index) const;
  int Value() const;
  void setValue(int tab);

 private:
  void init(const std::vector<QString>& captions);
  QTabWidget* tabs() const;
  std::vector<std::unique_ptr<PanelPage>> mPages;
};

}  // namespace fw
