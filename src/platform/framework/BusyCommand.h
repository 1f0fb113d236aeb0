#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace fw {

class Window;

// A command that works with the event loop running inside it (copies on a thread
// of its own, turns given to the window while it reads or writes, a question asked
// on its way) opens one of these at its first moment and keeps it until it ends.
// While any is open:
// - the windows that were on the screen when the first opened take no user input:
//   keys, shortcuts, mouse presses, releases, double clicks and drags, the wheel,
//   contextual menus, drops and their close boxes are refused (dropped, not kept
//   for later). Windows shown since (the command's sheet, a question it asks) take
//   theirs as usual. Painting, resizing, exposure and timers go on;
// - every menu bar is off, as the application-wide switch turns it off
//   (MenuBar::CommandsEnabled), and comes back as that switch stands once the last
//   command ends;
// - a quit the user asks for (the quit window's quit command by its shortcut, or its
//   close box) is not refused: the quit handler runs (from the event loop, after the
//   refused event), and it decides when to end: typically it asks the commands to stop
//   (stopAll) and ends the program once none is open (active()). From the quit's setting on,
//   the quit key calls it also while no command works, in whatever window it is pressed
//   (one read after its window has gone, a command's sheet or a question closed before the
//   event loop ran again, or pressed in a window a question blocks, would be lost), and so
//   does the quit window's close box while a modal window blocks it (Qt drops it).
// A short wait for work the program started (a sort's landing) opens one
// that holds input instead (Input::Held): the keys, mouse presses, releases, double clicks,
// drags and wheel turns given to those windows meanwhile are kept in order and given to them
// once no command is open, from the event loop; input given while held input is still to come
// is held behind it. Each acts on what the user pointed at when giving it:
// - a click (and the release, drag or double click of it, a wheel turn) is named as it is
//   given: the control under the pointer, and in a ListBox the row by its identity or the
//   column's heading (ListBox::PointedAt). It is given to that same thing where it is then
//   (a row that moved is followed, and scrolled into sight), or dropped when it is gone (the
//   control hidden or deleted, the row removed or not shown, another control now there);
// - a key goes to the control the held clicks before it gave the focus to, else to the one
//   that had it as the key was given, not to whatever has it when the key is given later; a
//   key that may move the focus (Tab, Return, Escape, one with Ctrl, Alt or Meta) leaves the
//   focus of the keys after it to what it does. A key given to a control whose click was
//   dropped is dropped with it (a Delete after a click on a row that has gone);
// - a question or a modal window that opens (modalOpens) takes only what the user gives
//   after it shows: the input still held is dropped, as a question in front of a busy window
//   would drop it;
// - a quit asked (quitAsked) drops the input still held, and input given until the open
//   commands have ended: none of it is carried out during the quit.
// Drops, touches and close boxes are refused as above; while a command that refuses input is
// open too, input is refused. The quit key and close box call the quit as above.
// Work that runs behind a live window (a track's load) opens one that leaves input alone
// (Input::Live): nothing is refused or held and the menus stay on; the command is there to
// be stopped and waited for by a quit (stopAll, stopAllAndWait, active). The quit window's
// close box then calls the quit, which the window, further up the stack, must outlive.
// Commands nest; GUI thread only. A scope may be held by an object that lives over
// several turns of the event loop.
class BusyCommand {
 public:
  enum class Input { Refused, Held, Live };
  explicit BusyCommand(Input input = Input::Refused);
  ~BusyCommand();
  BusyCommand(const BusyCommand&) = delete;
  BusyCommand& operator=(const BusyCommand&) = delete;

  // How this command can be cut short where that is safe: `stop` asks it to end soon
  // (it must not wait, nor run the event loop); `wait` then blocks until the work
  // that `stop` reached has ended, without the event loop (a thread's copies). Either
  // may be empty. Each runs at most once.
  void setStop(std::function<void()> stop, std::function<void()> wait = {});

  // Whether a command is open.
  static bool active();
  // Asks every open command to stop (its stop hook, once).
  static void stopAll();
  // Asks every open command to stop and waits for each, without the event loop: for
  // when no event loop may run again (the display gone). The waits together take about
  // `withinMs` at most (negative: no bound): a wait hook that waits on something else
  // (a thread's copies) does so through waitFor, and once the time is up the hooks not
  // yet run are left. True when every wait hook ran to its end in time.
  static bool stopAllAndWait(int withinMs = -1);
  // For a wait hook: polls `done` until it is true or the time stopAllAndWait gives its
  // waits is up; whether `done` came true.
  static bool waitFor(const std::function<bool()>& done);

  // The program's quit while a command works: a key press that is `window`'s menu bar
  // shortcut for the item named `quitItem`, or `window`'s close box, calls `quit`. The
  // window passed last is the one; nullptr forgets it.
  static void setQuit(Window* window, const QString& quitItem, std::function<void()> quit);

  // Told of each refused key press, mouse press, drop and close (what it was, as
  // "key Delete", "mouse press", "drop", "close"), for the program's log; empty: none.
  static void setRefusedLog(std::function<void(const QString&)> log);

  // How many input events are held, to be given once no command is open.
  static int heldInputCount();
  // Told of held input dropped rather than given, and why, for the program's log; empty: none.
  static void setHeldLog(std::function<void(const QString&)> log);
  // A question, a file dialog or a modal window opens (DialogGateway, Window::ShowModal): the
  // input still held is dropped.
  static void modalOpens();
  // The program's quit was asked (its key, a close box, a signal, the display gone): the input
  // still held is dropped, and so is input given to the held windows until no command is open.
  static void quitAsked();

  // What setStop gave (the registry of open commands holds them).
  struct Hooks;

 private:
  std::shared_ptr<Hooks> mHooks;
};

}  // namespace fw
