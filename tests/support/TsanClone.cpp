// Child processes in the ThreadSanitizer build of the test programs (linked into each of them
// by cantavo_add_test when CANTAVO_TSAN is on).
//
// QProcess starts a child with clone(CLONE_VM | CLONE_VFORK): until it execs, the child runs in
// the parent's memory. The ThreadSanitizer runtime of our compiler handles every clone as a
// fork and runs its after-fork bookkeeping in the child as well, which with CLONE_VM is the
// parent's own state. The thread that started the child comes out of it with its count of
// ignored interceptors below zero, and from then on the runtime skips every atomic operation
// and lock of that thread: whatever the thread hands to another one afterwards, through any
// correct synchronisation, is reported as a data race. (Seen first as a race on the player's
// parameter hand-over in a test that had made a fixture with ffmpeg beforehand.)
//
// This definition comes before the runtime's in symbol lookup. It starts such a child as an
// ordinary fork-like clone, which the runtime handles correctly and which QProcess does itself
// wherever it cannot use vfork: the child function runs on its own copy of the memory.

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
  // The optional arguments are read as glibc reads them; the kernel uses each only when a
  // flag asks for it.
  va_list rest;
  va_start(rest, arg);
  auto* parentTid = va_arg(rest, pid_t*);
  void* tls = va_arg(rest, void*);
  auto* childTid = va_arg(rest, pid_t*);
  va_end(rest);
  using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
  // The runtime's clone: it follows this program in the lookup order.
  static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
  constexpr int kSharedUntilExec = CLONE_VM | CLONE_VFORK;
  if ((flags & kSharedUntilExec) == kSharedUntilExec && (flags & CLONE_THREAD) == 0) {
    flags &= ~kSharedUntilExec;
  }
  return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
