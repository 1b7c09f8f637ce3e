// The loader: what the family's core does before any kernel runs. It opens the kernel library
// by path, checks the edition, and from then on finds kernels by name.
//
// A look-up takes no lock of ours: the library's handle is published once (an atomic pointer,
// set after the library is open and checked, never unset), and dlsym needs nothing else. Only the
// load itself is locked, and that lock is held across fork (fork_guard), so a child forked while
// another thread loads or looks up finds its kernels.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "serv/fork_guard.hpp"
#include "vek/core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

std::mutex load_lock;
const vek::core::fork_guard<load_lock> load_lock_across_fork;
std::atomic<void*> handle{nullptr};  // written once, under load_lock, after loaded_path
std::string loaded_path;
std::string last_error;

// The kernel library sits beside the core: the core's own file names the directory, so no
// search path or environment setting can redirect what is loaded.
std::string beside_core() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&vek_core_load), &info) == 0 || !info.dli_fname) return {};
  std::string self = info.dli_fname;
  auto slash = self.rfind('/');
  if (slash == std::string::npos) return {};
  return self.substr(0, slash + 1) + "libvek_qj.so";
}

}  // namespace

CORE_API int vek_core_load(const char* path) {
  std::lock_guard<std::mutex> g(load_lock);
  if (handle.load(std::memory_order_acquire)) return 0;
  std::string p = path ? path : beside_core();
  if (p.empty() || p[0] != '/') {
    last_error = "kernel library path must be absolute";
    return -1;
  }
  void* h = dlopen(p.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    last_error = e ? e : "dlopen failed";
    return -2;
  }
  auto edition = reinterpret_cast<int (*)(void)>(dlsym(h, "dll_cpu_version"));
  if (!edition) {
    last_error = "kernel library has no dll_cpu_version";
    dlclose(h);
    return -3;
  }
  int cls = edition();
  if (cls != 2) {
    last_error = "kernel library serves processor class " + std::to_string(cls) + ", expected 2";
    dlclose(h);
    return -4;
  }
  loaded_path = p;
  handle.store(h, std::memory_order_release);
  return 0;
}

CORE_API void* vek_core_kernel(const char* name) {
  void* h = handle.load(std::memory_order_acquire);
  if (!h) {
    if (vek_core_load(nullptr) != 0) return nullptr;
    h = handle.load(std::memory_order_acquire);
  }
  return dlsym(h, name);
}

CORE_API const char* vek_core_last_error(void) { return last_error.c_str(); }

CORE_API const char* vek_core_library_path(void) {
  return handle.load(std::memory_order_acquire) ? loaded_path.c_str() : nullptr;
}
