#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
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
  LazyLibrary(std::initializer_list<const char*> sonames);
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // The address of the named function in these libraries (never one of the
  // program's own forwarding functions), or nullptr when a library cannot be
  // opened or lacks it. Opens the libraries on the first call.
  void* symbol(const char* name);
  // Why opening failed ("" when it has not, or has not been tried).
  std::string error();

  // Looks a function up in the libraries being opened (symbol() would wait for the opening).
  using Lookup = std::function<void*(const char* name)>;
  // Has `setUp` run once the libraries are open, before any symbol() returns, on the thread
  // that opens them: for process-wide settings that must precede every other call (a log
  // callback). To be called before the first symbol(), e.g. while the program starts.
  void whenOpened(std::function<void(const Lookup&)> setUp);

  // Hands the resident pages of the code and read-only data of every library that opening
  // these brought into the process back to the system, as the kernel does under memory
  // pressure: the libraries stay loaded, nothing they wrote (relocated data, variables) is
  // touched, and a page used again comes back from the file, from the page cache as a
  // rule. Libraries the process had loaded before are left alone. Never opens the libraries.
  // Returns the size of the address ranges given back (0 when not open). Any thread, while other
  // threads call the libraries.
  std::size_t releasePages();

 private:
  void open();
  void* find(const char* name) const;

  std::vector<std::string> mSonames;
  std::vector<void*> mHandles;
  std::once_flag mOnce;
  bool mOpen = false;
  std::atomic<bool> mOpened{false};
  std::string mError;
  std::vector<std::function<void(const Lookup&)>> mSetUps;
  // The shared objects that opening these loaded: file name and load address.
  std::vector<std::pair<std::string, std::uintptr_t>> mBroughtIn;
};

}  // namespace platform
