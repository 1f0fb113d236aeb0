#pragma once

#include <QPointer>

class QDialog;
class QWidget;

// The library-upgrade wizard, shown by the main window's deferred start-up
// step while the older library layout has not been converted. This is its
// shortest form: the heading, Quit, and Start Upgrade with the choices the
// full wizard starts from (the default library folder, playlists converted
// with copies of their audio files). Its explanatory pages and the folder
// choice come with the auxiliary windows.
//
// GUI thread only. Showing it never blocks: it is window-modal over its parent.
class frmLibUpdate {
 public:
  // The single wizard, made on first use.
  static frmLibUpdate& instance();

  // Shows the wizard as a sheet over parent (the main window).
  void ShowModalWithin(QWidget* parent);
  bool Visible() const;
  void Hide();

  // Quit: closes the wizard and quits; nothing is stored, so the wizard
  // comes back at the next start.
  void PushButton1_Action();
  // Start Upgrade: the default library folder with a fresh bookmark, the
  // folders made, the preferences stored, then the whole upgrade, which ends
  // with its completion notice.
  void startUpgrade();

 private:
  frmLibUpdate() = default;
  void build(QWidget* parent);
  QPointer<QDialog> mWindow;
};
