#pragma once

#include <atomic>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// Shared libraries opened on first use rather than when the program starts.
// Linking a library makes the loader map, relocate and initialise it and all
// of its own dependencies before main(); FFmpeg alone brings more than a
// hundred. The program calls such a library through forwarding functions of
// the same names (see mediaLibraries.cpp), which ask a LazyLibrary for the
// real function the first time; the executable links with --as-needed, so
// the library is no longer among those loaded at start. Should a function
// be used that has no forwarding function, the library is simply linked as
// before.
//
// Thread-safe: the first symbol() from any thread opens the libraries once.
class LazyLibrary {
 public:
  // The libraries by their file names (sonames), opened in this order.
  // onOpen, when given, runs once they are all open, before the first
  // symbol() returns (on whichever thread opened them); it looks its
  // functions up with find().
  LazyLibrary(std::initializer_list<const char*> sonames, void (*onOpen)(LazyLibrary&) = nullptr);
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // The address of the named function in these libraries (never one of the
  // program's own forwarding functions), or nullptr when a library cannot be
  // opened or lacks it. Opens the libraries on the first call.
  void* symbol(const char* name);
  // Why opening failed ("" when it has not, or has not been tried).
  std::string error();
  // The named function in libraries already open, else nullptr; for onOpen.
  void* find(const char* name) const;

 private:
  void open();

  std::vector<std::string> mSonames;
  std::vector<void*> mHandles;
  void (*mOnOpen)(LazyLibrary&) = nullptr;
  std::once_flag mOnce;
  std::atomic<bool> mOpen = false;
  std::string mError;
};

}  // namespace platform
