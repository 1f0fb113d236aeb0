#pragma once

#include <functional>

class QObject;

namespace fw {

// The playlist has one writer at a time. A command that returns before all of its work
// has been done leaves a late writer behind, which changes the rows, their order or the
// playlist's dictionary from the event loop later on: a long list's sort made on a
// thread landing, the new order taken into the dictionary in timer slices, a search's
// rows added a batch at a time, a save in turns, an import queued by a drop. A reader
// that lets the event loop run while it walks the playlist (a save or an export showing
// its progress sheet) holds them off while it lives (a Hold): each late writer asks
// held() before it changes anything and, while it is, leaves its work for whenFree, so
// that none runs inside the reader. Holds nest. GUI thread only.
class LateWriters {
 public:
  class Hold {
   public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  };

  // Whether a reader holds the late writers off now.
  static bool held();
  // Runs `work` once no reader holds the late writers off: from the event loop after the
  // last Hold has ended (again later should another have begun by then), never inside a
  // reader; not at all once `context` has gone. At once when nothing is held.
  static void whenFree(QObject* context, std::function<void()> work);
};

}  // namespace fw
