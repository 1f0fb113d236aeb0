#pragma once

#include <QString>

#include "library/listsView.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

// The library's playlists list: playlist rows (name in column 0, package
// folder name as tag of column 0), heading rows and spacer rows.
class libListbox : public fw::ListBox {
 public:
  static constexpr const char* kHeadingTag = listsView::kHeadingTag;
  static constexpr const char* kSpacerTag = listsView::kSpacerTag;
  explicit libListbox(fw::Window& host) : fw::ListBox(host, 1) {}
  // Appends an unselectable heading row showing caption.
  void AddHeading(const QString& caption) { listsView::addHeading(*this, caption); }
};
