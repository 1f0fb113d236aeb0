#pragma once

// The one installed implementation of a view interface: a window installs
// itself while it is open, and a module that shows something asks for it
// here. Uninstalling removes only the installed one, so a window closing
// late cannot take away its successor. GUI thread only.
template <class View>
class InstalledView {
 public:
  void install(View* view) { mView = view; }
  void uninstall(View* view) {
    if (mView == view) mView = nullptr;
  }
  // The installed view; nullptr with none.
  View* get() const { return mView; }

 private:
  View* mView = nullptr;
};
