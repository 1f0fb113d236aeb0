/*
 * Raises a window through Qt, then has it activated over X11. Both entry points end in one helper,
 * which sends a request to the root window, or sets the input focus itself when no window manager
 * has announced itself there. Without an X11 connection or a native window the helper returns
 * early, and only the Qt calls take effect.
 */
#include "platform/framework/WindowActivation.h"

#include "platform/framework/Window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace fw {

namespace {

// The 0 (only_if_exists) has the server create a missing atom, so XCB_ATOM_NONE means the request
// failed.
xcb_atom_t atomOf(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// Whether a window manager that follows the desktop conventions runs.
bool windowManagerRuns(xcb_connection_t* c, xcb_window_t root) {
  const xcb_atom_t check = atomOf(c, "_NET_SUPPORTING_WM_CHECK");
  if (check == XCB_ATOM_NONE) return false;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  // A property that is not set still gets a reply, with length zero, so both tests are needed.
  const bool runs = reply && xcb_get_property_value_length(reply) > 0;
  std::free(reply);
  return runs;
}

void activateAsUser(QWidget* window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !window || !window->windowHandle()) {
    return;
  }
  xcb_connection_t* c = x11->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) {
    return;
  }
  const auto id = static_cast<xcb_window_t>(window->winId());
  if (!windowManagerRuns(c, screen->root)) {
    // No one to ask: the focus is set now (a focus change at the time of our
    // last event would lose to any later one).
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, id, XCB_CURRENT_TIME);
    xcb_flush(c);
    return;
  }
  xcb_client_message_event_t event = {};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = id;
  event.type = atomOf(c, "_NET_ACTIVE_WINDOW");
  event.data.data32[0] = 2;  // source: a direct user action
  event.data.data32[1] = XCB_CURRENT_TIME;
  // Sent to the root with the substructure masks, it reaches the window manager; event.window
  // names the window meant.
  xcb_send_event(c, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(c);
}

}  // namespace

void BringToFront(Window& window) {
  if (window.IsClosed()) {
    return;
  }
  QWidget* w = window.widget();
  // Clears just this bit, so a maximised window stays maximised.
  w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  window.Show();
  // After Show, because a widget not yet shown may have no windowHandle.
  activateAsUser(w);
}

bool BringModalToFront() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) {
    return false;
  }
  modal->raise();
  activateAsUser(modal);
  return true;
}

}  // namespace fw
