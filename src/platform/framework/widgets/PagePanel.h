#pragma once
// The framework's page panel and tab panel: a stack of pages, one shown.
// Controls go on a page by taking Page(i) as their host; their Left and Top
// are window coordinates like everywhere (see fw::Control). Change runs when the shown page
// changes, also by code. GUI thread only.
#include "platform/framework/Control.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QStackedWidget;
class QTabWidget;

namespace fw {

// One page of a panel: a host for controls. Qt places the page inside its
// panel (below the tabs) when it lays the panel out; the members stay where
// they are in the window.
class PanelPage : public Control {
 public:
  explicit PanelPage(Control& panel);
  ~PanelPage() override;
  // Called once the panel holds the page's widget.
  void watchPlacement();

 protected:
  void KeepMembersPlaced() override;

 private:
  class Watcher;
  std::unique_ptr<Watcher> mWatcher;
  QPoint mPlacedAt;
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
