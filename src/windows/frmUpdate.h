#pragma once

#include "platform/framework/HTTPSocket.h"
#include "platform/framework/SingleWindow.h"
#include "platform/framework/Timer.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PushButton.h"

// The update-check window (the menu's "Check for Updates…" shows it modally).
// Two seconds after it opens it fetches the version file from the maker's web
// server (makersWebServer) once and says one of three things: an update is
// available (with the version and a link to the updates page), the software
// is up to date (OK), or the check failed (OK). Only a strictly read version
// number from the server is ever shown (updateCheck).
//
//   Open ──2000 ms──> Timer1_Action: the request (yield on: the window stays
//                     live, the user may close it) ──> the result shows
//
// Closing the window at any moment is safe: before the timer fires no request
// is made; a result that arrives after the close is dropped. Nothing is stored.
// GUI thread only.
class frmUpdate : public fw::SingleWindow<frmUpdate> {
 public:
  void Event_Open() override;
  void Event_Close() override;
  // The check: request, comparison, result.
  void Timer1_Action();
  bool StaticText2_MouseDown(int x, int y);
  // Opens the updates page and closes the window.
  void StaticText2_MouseUp(int x, int y);
  // Any failure of the request: the download-error message and OK.
  void http_Error(int errorCode);
  void PushButton1_Action();

  fw::Timer Timer1;
  fw::Label StaticText1{*this};
  fw::Label StaticText2{*this};
  fw::HTTPSocket http;
  fw::PushButton PushButton1{*this};

 protected:
  frmUpdate();

 private:
  // The message, and exactly one of link and OK below it.
  void showResult(const QString& message, bool link);
};
