#include "oracles.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace oracle {

namespace {
std::mutex lock;
void* handles[3] = {};
bool tried[3] = {};

// OpenBLAS picks its kernels by OPENBLAS_CORETYPE when that is set. A machine may name a newer
// processor there than the one the tests run on (the emulated Core 2 of the instruction-set run),
// and OpenBLAS would then fault on its own kernels: on a processor without AVX2 it is told what the
// processor really is. Natively nothing changes.
void prepare_openblas() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") && std::getenv("OPENBLAS_CORETYPE")) setenv("OPENBLAS_CORETYPE", "Core2", 1);
}
}  // namespace

const char* path(lib which) {
  switch (which) {
    case lib::ref32: return "/usr/lib/x86_64-linux-gnu/blas/libblas.so.3";
    case lib::ref64: return "/usr/lib/x86_64-linux-gnu/blas64/libblas64.so.3";
    case lib::openblas: return "/usr/lib/x86_64-linux-gnu/openblas-pthread/libopenblas.so.0";
  }
  return "";
}

void* find(lib which, const char* name) {
  int i = static_cast<int>(which);
  std::lock_guard<std::mutex> g(lock);
  if (!tried[i]) {
    tried[i] = true;
    if (which == lib::openblas) prepare_openblas();
    handles[i] = dlopen(path(which), RTLD_NOW | RTLD_LOCAL);
    if (handles[i] && which == lib::openblas) {
      if (auto set = reinterpret_cast<void (*)(int)>(dlsym(handles[i], "openblas_set_num_threads"))) set(1);
    }
  }
  return handles[i] ? dlsym(handles[i], name) : nullptr;
}

void* need(lib which, const char* name) {
  void* p = find(which, name);
  if (!p) {
    std::fprintf(stderr, "oracle %s has no %s (run tools/install-deps.sh)\n", path(which), name);
    std::abort();
  }
  return p;
}

const char* lapack_path(lib which) {
  return which == lib::ref32 ? "/usr/lib/x86_64-linux-gnu/lapack/liblapack.so.3"
                             : "/usr/lib/x86_64-linux-gnu/lapack64/liblapack64.so.3";
}

void* lapack(lib which) {
  static void* handles[2] = {};
  static bool tried[2] = {};
  const int i = which == lib::ref32 ? 0 : 1;
  // The reference BLAS first (find takes the lock), so that it holds the soname when the LAPACK
  // asks for it.
  const bool blas = find(which == lib::ref32 ? lib::ref32 : lib::ref64, "dgemm_") != nullptr;
  std::lock_guard<std::mutex> g(lock);
  if (!tried[i]) {
    tried[i] = true;
    handles[i] = blas ? dlopen(lapack_path(which), RTLD_NOW | RTLD_LOCAL) : nullptr;
  }
  return handles[i];
}

void* lapack_need(lib which, const char* name) {
  void* h = lapack(which);
  void* p = h ? dlsym(h, name) : nullptr;
  if (!p) {
    std::fprintf(stderr, "oracle %s (after %s) has no %s (run tools/install-deps.sh)\n", lapack_path(which),
                 path(which == lib::ref32 ? lib::ref32 : lib::ref64), name);
    std::abort();
  }
  return p;
}

}  // namespace oracle
