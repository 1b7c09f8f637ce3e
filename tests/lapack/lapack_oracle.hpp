// Debian's reference LAPACK in its 64-bit-integer build, the oracle of the LAPACK helper kernels,
// opened by its full path (the soname may be bound to another implementation by the system's
// alternatives). Routine names are the Fortran ones with the trailing underscore; hidden character
// lengths are size_t by value.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "values.hpp"

namespace lapack_oracle {

inline const char* path() { return "/usr/lib/x86_64-linux-gnu/lapack64/liblapack64.so.3"; }

inline void* need(const std::string& name) {
  static void* handle = dlopen(path(), RTLD_NOW | RTLD_LOCAL);
  void* p = handle ? dlsym(handle, name.c_str()) : nullptr;
  if (!p) {
    std::fprintf(stderr, "oracle %s has no %s (run tools/install-deps.sh)\n", path(), name.c_str());
    std::abort();
  }
  return p;
}

// The routine of value type T named by its letterless stem: get<T, F>("lange") is ?lange_.
template <class T, class F>
F* get(const char* stem) {
  return reinterpret_cast<F*>(need(std::string(1, vt::value<T>::letter) + stem + "_"));
}

}  // namespace lapack_oracle
