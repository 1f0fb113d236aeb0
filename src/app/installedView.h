#pragma once
// The one installed implementation of a view interface: a window installs
// itself while it is open (Event_Open, uninstalling at its close), and a
// module that shows something asks for it here. Uninstalling removes only
// the installed one, so a window closing late cannot take away its
// successor.
//
// With none installed, current() is the view's no-op object (NoView): it
// shows nothing and does nothing, so callers never test for a window.
// installed() tells whether a window is there, for the few callers that act
// differently without one (a shutdown that quits instead of closing).
//
// A new view of a window: an interface of operations (what to show, not the
// controls that show it), a NoView class deriving from it with empty bodies,
// and in its .cpp one `InstalledView<View, NoView> gView;` behind
// install / uninstall / current / installed functions of its namespace.
//
// GUI thread only.
template <class View, class NoView>
class InstalledView {
 public:
  void install(View* view) { mView = view; }
  void uninstall(View* view) {
    if (mView == view) mView = nullptr;
  }
  // The installed view, or the no-op one.
  View& current() const {
    if (mView != nullptr) return *mView;
    static NoView* none = new NoView;  // never destroyed: it may hold controls
    return *none;
  }
  bool installed() const { return mView != nullptr; }

 private:
  View* mView = nullptr;
};
