// The peers that serve as oracles: the reference BLAS of Debian in its 32-bit-integer build and
// its 64-bit-integer build, and OpenBLAS. Each is opened by its full path, since the soname
// libblas.so.3 may be bound to any implementation by the system's alternatives. The reference
// LAPACK of either build is opened the same way, after the reference BLAS of its build: LAPACK's
// own BLAS calls go through the soname libblas.so.3 / libblas64.so.3, and the dynamic linker
// satisfies that dependency by the object already loaded under the soname, so they reach the
// reference BLAS whatever the alternatives name (OpenBLAS, whose bits differ).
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

// The reference LAPACK of the build of which (ref32 or ref64): its full path, and its handle,
// opened once after the reference BLAS of that build (null when either is missing).
const char* lapack_path(lib which);
void* lapack(lib which);
// A LAPACK symbol; fails the test binary when it is missing, as need does.
void* lapack_need(lib which, const char* name);

}  // namespace oracle

// Fortran-style complex results of the reference dot functions.
struct f77_complex8 { float re, im; };
struct f77_complex16 { double re, im; };
