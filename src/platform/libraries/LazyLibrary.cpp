#include "platform/libraries/LazyLibrary.h"

#include <dlfcn.h>

namespace platform {

LazyLibrary::LazyLibrary(std::initializer_list<const char*> sonames, void (*onOpen)(LazyLibrary&))
    : mOnOpen(onOpen) {
  for (const char* s : sonames) {
    mSonames.emplace_back(s);
  }
}

void LazyLibrary::open() {
  std::call_once(mOnce, [this] {
    for (const std::string& soname : mSonames) {
      void* handle = ::dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL);
      if (!handle) {
        const char* why = ::dlerror();
        mError = why ? why : soname + ": cannot be opened";
        return;
      }
      mHandles.push_back(handle);
    }
    if (mOnOpen) {
      mOnOpen(*this);
    }
    mOpen = true;
  });
}

void* LazyLibrary::symbol(const char* name) {
  open();
  if (!mOpen) {
    return nullptr;
  }
  return find(name);
}

void* LazyLibrary::find(const char* name) const {
  // A handle's lookup covers that library and its own dependencies, never
  // the executable, so a forwarding function cannot find itself.
  for (void* handle : mHandles) {
    if (void* address = ::dlsym(handle, name)) {
      return address;
    }
  }
  return nullptr;
}

std::string LazyLibrary::error() {
  open();
  return mError;
}

}  // namespace platform
