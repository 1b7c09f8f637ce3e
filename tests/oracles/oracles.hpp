// The peers that serve as oracles: the reference BLAS of Debian in its 32-bit-integer build and
// its 64-bit-integer build, and OpenBLAS. Each is opened by its full path, since the soname
// libblas.so.3 may be bound to any implementation by the system's alternatives.
#pragma once

#include <cstdint>

namespace oracle {

enum class lib { ref32, ref64, openblas };

// Full path of a peer library.
const char* path(lib which);
// The symbol name of a peer, or null when the library or the symbol is missing.
void* find(lib which, const char* name);
// Like find, but fails the test binary when the symbol is missing: the oracles are installed by
// the repository's dependency script, so their absence is an error of the machine, not a skip.
void* need(lib which, const char* name);

template <class F>
F* get(lib which, const char* name) {
  return reinterpret_cast<F*>(need(which, name));
}

}  // namespace oracle

// Fortran-style complex results of the reference dot functions.
struct f77_complex8 { float re, im; };
struct f77_complex16 { double re, im; };
