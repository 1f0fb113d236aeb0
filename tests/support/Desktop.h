#pragma once

// Real windows, real X input: helpers for the desktop tests, which run on a
// private Xvfb server (tests/desktop/runOnXvfb.sh, started by ctest) on the
// xcb platform and drive the mouse and keyboard with xdotool, as a user
// would. Every wait is bounded, and waits for something that happens (an
// event received, a window, pixels), never for a fixed time. The input
// helpers return once input sent to one of this process's windows has been
// received and handled; input to another process is not waited for here.

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace desktop {

// True on a real X display (the desktop tier); tests skip elsewhere.
bool available();
// Switches the X server's keyboard layout ("us", "de", "fr") with setxkbmap;
// false when it could not.
bool setKeyboardLayout(const QString& layout);

// Runs the event loop until `done` holds or `timeoutMs` passes; returns `done`.
// A test waits for what it needs this way (or with the waits below, or on a
// line the program logs), never for a fixed time.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// Shows `w`, raises it and gives it the keyboard focus; returns once it is
// exposed and active.
bool showActive(QWidget* w);

// Waits until the window that shows `w` is exposed on the screen.
bool waitForExposed(const QWidget* w, int timeoutMs = 60000);
// Asks `w` (of this process) to repaint and waits until it has painted
// itself and its window has gone to the screen.
bool waitForPaint(QWidget* w, int timeoutMs = 60000);

// Shows `w` laid out at the size it takes as it shows, without putting it on the
// screen: a test's own copy of a program's window, to learn where its controls lie. A
// copy put on the screen over the program's window could take input meant for that
// window (the server may not have taken the copy away yet when the input comes).
void layOutOffScreen(QWidget* w);

// Where the Yes button of the question both playlist imports ask first shows: the same box
// laid out in this process.
QRect importQuestionYes();

// Runs xdotool with `args` and waits for it; returns its exit code.
int xdo(const QStringList& args);
// The same, returning what xdotool printed (empty when it failed or hung).
QString xdoOutput(const QStringList& args);
// An X window's geometry as xdotool gives it: X, Y, WIDTH, HEIGHT (screen pixels).
QMap<QString, int> windowGeometry(const QString& window);
// The content area of the built program's main window (below its menu bar), as X, Y,
// WIDTH, HEIGHT in screen pixels. The bar's height is the X window's height less the
// content height the program lays out as it opens, taken at the first call for `window`
// (make it before resizing the window).
QMap<QString, int> mainContentGeometry(const QString& window);

// Pointer and keyboard, in global screen coordinates.
void moveTo(QPoint global);
void press(int button = 1);
void release(int button = 1);
void click(QPoint global, int button = 1);
// A click sent as one xdotool click, press and release together: a press that
// switches a tab under the pointer, followed by a release sent on its own,
// lost the release under Xvfb.
void tap(QPoint global, int button = 1);
void doubleClick(QPoint global);
// Waits until a press sent now cannot make a double-click with the last press
// sent through these helpers: the desktop's double-click interval (the style
// hints') has passed on the X server's clock, which stamps the presses that
// programs compare. Wait for the program to have handled the last click first
// (what it shows or logs); this wait is only for the interval.
void waitPastDoubleClickInterval();
// Press at `from`, move to `to` in `steps` steps, release.
void drag(QPoint from, QPoint to, int steps = 10);
// Wheel notches: positive scrolls up, negative down.
void wheel(QPoint global, int notches);
// X key names: "space", "Return", "Tab", "ctrl+m", "a".
void key(const QString& keys);
void keyDown(const QString& keys);
void keyUp(const QString& keys);
void type(const QString& text);
// Presses and releases the key with the X key name `name` ("a", "F1", "space")
// as real X input (the XTEST extension), at once and without waiting for it to
// arrive anywhere: for a key pressed at a given moment, such as from inside the
// handling of an X event. False when the key has no key code or XTEST is missing.
bool keyNow(const QString& name);

// Once a popup menu with more than `item` entries shows (its loop runs inside
// the press that opens it), screenshots it as `screenName` and clicks its
// entry `item` with the pointer. Call before the press.
void chooseFromNextPopup(int item, const QString& screenName);

// Asks the X window `window` to close as its close button would: the window
// system's WM_DELETE_WINDOW (the test server runs no window manager).
bool requestClose(qulonglong window);

// Has the X server close the connection of the program that made the X window `window`
// (XKillClient), as when its display goes away: the program finds its connection broken.
bool breakConnectionOf(qulonglong window);

// The global position of a point of `w`.
QPoint globalPos(const QWidget* w, QPoint local);
QPoint centreOf(const QWidget* w);

// A screenshot of what the screen shows of `w`'s window (decorations excluded),
// saved as test-output/screens/<name>.png in the build folder; returns it.
QImage screenshot(QWidget* w, const QString& name);
// The same for the X window `window` of any process (the built program's).
QImage screenshotOf(qulonglong window, const QString& name);
// The folder screenshots go to.
QString screensFolder();

// The scale this run draws at: 1 normally, 2 in a run started by runAgainAt2x.
int scaleOf(const QWidget* w);
// From a 1x run, runs `test` (its whole name, "Suite.Name") again in a child
// process of this program at QT_SCALE_FACTOR=2 and expects it to pass (its
// output is shown when it fails); does nothing in such a child, so a test that
// ends with it runs at both scales.
void runAgainAt2x(const char* test);

// What the screen shows of the X window `window`, not saved.
QImage grabOf(qulonglong window);
// Waits until the X window `window` shows more than one colour (it has been
// painted); returns whether it did in time. A window that has just appeared
// shows what lay beneath it until its program paints it: over a busy window
// this holds at once (waitForHandled waits for the paint).
bool waitForPainted(qulonglong window, int timeoutMs = 60000);
// Waits until the program that owns the X window `window` has handled every
// event the server sent it before this call and drawn what they asked for (a
// window that has just appeared painted, an uncovered part repainted, the
// active palette after a focus change): the window is pinged as a window
// manager pings it (_NET_WM_PING), three times one after the other, each
// answer coming from a later turn of the program's event loop. False when it
// did not answer in time.
bool waitForHandled(qulonglong window, int timeoutMs = 60000);
// Waits until `region` of the X window `window` (its own coordinates) no
// longer shows what `before` shows of it.
bool waitForChange(qulonglong window, const QRect& region, const QImage& before,
                   int timeoutMs = 60000);
// The screen geometry of the X window `window`.
QRect screenRect(const QString& window);
// Gives the X window `window` the keyboard focus, as a window manager would
// when it comes up, and waits until the server has done it and the window's
// program has taken it in (waitForHandled): keys sent from then on reach the
// widget that has the focus in it. False when either did not come.
bool focus(qulonglong window);
// The X window that has the keyboard focus (0 when none does).
qulonglong inputFocus();
// Waits until the X window `window` has the keyboard focus: keys sent from
// then on go to it (a dialog that takes the focus as it opens, the window a
// test focused).
bool waitForFocus(qulonglong window, int timeoutMs = 60000);

// The file name field of the file dialog (Qt's own) that the X window
// `dialog` of the built program shows, which has the keyboard focus. Its place
// is taken from the same dialog laid out in this process at that size, and
// its look when empty from the screen, as it is made.
class FileNameField {
 public:
  explicit FileNameField(qulonglong dialog);
  // Types `text` and waits until the field shows text: keys that went
  // elsewhere fail here, before Return is pressed.
  bool type(const QString& text);
  // Presses Return on a folder typed into the field (not the one the dialog
  // shows) and waits until the dialog has gone into it: the field is empty
  // again, the "Look in:" box shows another folder and the list shows its
  // entries (waitForEntries; the folder has some). Names typed from then on
  // are taken in that folder.
  bool enterFolder();
  // Waits until the dialog's list shows an entry of its folder (the folder has been
  // read). From then on a name typed is completed as it is typed: the completion list
  // opens with the key that makes it match, not later, when the folder's reading ends
  // (a list opened after the last key would take the Return meant for the dialog).
  bool waitForEntries();
  // Waits until the list shows an entry selected (in the selection's colour): a
  // folder dialog takes the folder whose name was typed so.
  bool waitForSelected();

 private:
  QImage shown() const;
  QImage lookIn() const;
  QImage listed() const;
  qulonglong mDialog;
  QRect mText;    // where the text shows, the blinking text cursor's place left out
  QRect mLookIn;  // the text of the "Look in:" box
  QRect mList;    // the inside of the list of the folder's entries
  QImage mEmpty;
  QImage mFolder;  // the "Look in:" box as it showed the dialog's folder
};

// The built program, started on this display with its own data home.
class Program {
 public:
  explicit Program(const QString& dataHome);
  // Another command in its place (an installed copy, run as its desktop entry
  // says), with `environment` added to the program's.
  Program(const QString& dataHome, const QString& command, const QStringList& environment);
  ~Program();
  // The folder the program starts in (the test's own by default) and where its file
  // dialogs open the first time: it is made the desktop's music folder for the program.
  void setWorkingFolder(const QString& folder) { mWorkingFolder = folder; }
  bool start(const QStringList& args = {});
  // The X window id of the program's first visible window whose title
  // matches `title` (a regular expression), or 0.
  qulonglong waitForWindow(const QString& title, int timeoutMs = 60000);
  // Sends `signal`; waits for the exit; returns the exit code, -1 when it
  // crashed or did not end in time.
  int signalAndWait(int signal, int timeoutMs = 60000);
  int waitForExit(int timeoutMs = 60000);
  QProcess& process() { return mProcess; }
  // The X window ids of its visible windows.
  QStringList windows();
  // A visible window that is not one of `before` (a menu, a dialog), once
  // one shows; empty when none came in time.
  QString waitForNewWindow(const QStringList& before, int timeoutMs = 60000);
  // A message box of the program: a visible window other than `mainWindow` and the
  // import sheets (all titled "Importing Tracks"); empty when there is none.
  QString messageBox(const QString& mainWindow);
  // Presses Return in the file dialog `dialog` over `mainWindow` once what was typed is
  // handled and the name field's completion list is closed: a Return the list takes
  // never reaches the dialog. False when the list did not close.
  bool returnInFileDialog(const QString& dialog, const QString& mainWindow);
  QString output() const { return mOutput; }

 private:
  QString mDataHome;
  QString mCommand;
  QStringList mEnvironment;
  QString mWorkingFolder;
  QProcess mProcess;
  QString mOutput;
};

}  // namespace desktop
