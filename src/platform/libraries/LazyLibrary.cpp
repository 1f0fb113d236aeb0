#include "platform/libraries/LazyLibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace platform {

namespace {

using LoadedObjects = std::vector<std::pair<std::string, std::uintptr_t>>;

// Every shared object loaded now, by file name and load address (the program itself and
// the kernel's vDSO, which have no file name, left out).
LoadedObjects loadedObjects() {
  LoadedObjects objects;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && *info->dlpi_name) {
          static_cast<LoadedObjects*>(data)->emplace_back(info->dlpi_name, info->dlpi_addr);
        }
        return 0;
      },
      &objects);
  std::sort(objects.begin(), objects.end());
  return objects;
}

// Whether the object's code is patched at load (text relocations): its read-only segments
// may then hold written pages, which giving back would undo.
bool hasTextRelocations(const dl_phdr_info* info) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
    const auto* entry =
        reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    for (; entry->d_tag != DT_NULL; ++entry) {
      if (entry->d_tag == DT_TEXTREL) return true;
      if (entry->d_tag == DT_FLAGS && (entry->d_un.d_val & DF_TEXTREL) != 0) return true;
    }
  }
  return false;
}

struct Release {
  const LoadedObjects* objects;
  std::uintptr_t pageSize;
  std::size_t bytes;
};

}  // namespace

LazyLibrary::LazyLibrary(std::initializer_list<const char*> sonames) {
  for (const char* s : sonames) {
    mSonames.emplace_back(s);
  }
}

void LazyLibrary::open() {
  std::call_once(mOnce, [this] {
    const LoadedObjects before = loadedObjects();
    for (const std::string& soname : mSonames) {
      void* handle = ::dlopen(soname.c_str(), RTLD_LAZY | RTLD_LOCAL);
      if (!handle) {
        const char* why = ::dlerror();
        mError = why ? why : soname + ": cannot be opened";
        return;
      }
      mHandles.push_back(handle);
    }
    // What another thread loaded meanwhile may be counted in too: its pages would only
    // come back from the file when next used.
    const LoadedObjects after = loadedObjects();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(mBroughtIn));
    const Lookup lookup = [this](const char* name) { return find(name); };
    for (const auto& setUp : mSetUps) setUp(lookup);
    mOpen = true;
    mOpened.store(true, std::memory_order_release);
  });
}

void LazyLibrary::whenOpened(std::function<void(const Lookup&)> setUp) {
  mSetUps.push_back(std::move(setUp));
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

void* LazyLibrary::symbol(const char* name) {
  open();
  if (!mOpen) {
    return nullptr;
  }
  return find(name);
}

std::string LazyLibrary::error() {
  open();
  return mError;
}

std::size_t LazyLibrary::releasePages() {
  if (!mOpened.load(std::memory_order_acquire)) {
    return 0;
  }
  Release release{&mBroughtIn, static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)), 0};
  // The loader's lock is held while the callback runs: no object can be unloaded, and its
  // range taken by another mapping, between finding it and advising on its pages.
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto& r = *static_cast<Release*>(data);
        if (!info->dlpi_name || !*info->dlpi_name) return 0;
        const std::pair<std::string, std::uintptr_t> key(info->dlpi_name, info->dlpi_addr);
        if (!std::binary_search(r.objects->begin(), r.objects->end(), key)) return 0;
        if (hasTextRelocations(info)) return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          // Writable segments hold what the loader and the library wrote (their read-only
          // after relocation part among them): only never-written segments are given back,
          // whole pages inside them.
          if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
          const std::uintptr_t first = info->dlpi_addr + segment.p_vaddr;
          const std::uintptr_t start = (first + r.pageSize - 1) & ~(r.pageSize - 1);
          const std::uintptr_t end = (first + segment.p_memsz) & ~(r.pageSize - 1);
          if (start < end &&
              ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0) {
            r.bytes += end - start;
          }
        }
        return 0;
      },
      &release);
  return release.bytes;
}

}  // namespace platform
