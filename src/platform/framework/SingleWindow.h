#pragma once

#include "platform/framework/Window.h"

namespace fw {

// What the single-instance accessor does once its window has closed.
enum class AfterClose {
  // The window is forgotten at its close: the next instance() makes and
  // opens a new one (dialogs, sheets, notices).
  MakeNew,
  // The closed window stays the instance until it is deleted (on the next
  // turn of the event loop): nothing that runs between the close and the
  // deletion opens a second one (the main window, whose close quits).
  KeepUntilDeleted,
};

// The one way a window is made, opened, remembered and forgotten. A window
// class declares its single instance in its base list:
//
//   class frmX : public fw::SingleWindow<frmX> {
//    protected:
//     frmX();  // made only by instance()
//   };
//
//   frmX::instance()   the window, made and opened when none is remembered;
//                      during its opening (Event_Open) instance() already
//                      yields it
//   frmX::existing()   the window while it is remembered and not closed,
//                      else nullptr; never makes one
//
// The window deletes itself after it closes (fw::Window::Close). Its
// constructor is protected, so nothing else makes a second one; setOnClosed
// belongs to the accessor.
//
// GUI thread only.
template <class W, AfterClose Policy = AfterClose::MakeNew>
class SingleWindow : public Window {
 public:
  static W& instance() {
    if (sInstance != nullptr) {
      return *sInstance;
    }
    // W's constructor is protected: only this accessor makes one.
    struct Made final : W {};
    W* window = new Made;  // deletes itself after closing
    sInstance = window;    // the opening reaches the window through instance()
    if constexpr (Policy == AfterClose::MakeNew) {
      window->setOnClosed([window] {
        if (sInstance == window) sInstance = nullptr;
      });
    }
    window->Open();  // may close the window again at once
    return *window;
  }

  static W* existing() {
    return sInstance != nullptr && !sInstance->IsClosed() ? sInstance : nullptr;
  }

 protected:
  SingleWindow() = default;
  ~SingleWindow() override {
    if (sInstance == static_cast<Window*>(this)) sInstance = nullptr;
  }

 private:
  inline static W* sInstance = nullptr;
};

}  // namespace fw
