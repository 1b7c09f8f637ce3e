// Debian's reference LAPACK in its 64-bit-integer build, the oracle of the LAPACK helper kernels,
// opened by its full path after the reference BLAS of the same build (oracles.hpp), so that both
// the LAPACK and the BLAS it calls are the reference ones whatever the system's alternatives bind
// the sonames to. Routine names are the Fortran ones with the trailing underscore; hidden character
// lengths are size_t by value.
#pragma once

#include <string>

#include "oracles.hpp"
#include "values.hpp"

namespace lapack_oracle {

inline const char* path() { return oracle::lapack_path(oracle::lib::ref64); }

inline void* need(const std::string& name) { return oracle::lapack_need(oracle::lib::ref64, name.c_str()); }

// The routine of value type T named by its letterless stem: get<T, F>("lange") is ?lange_.
template <class T, class F>
F* get(const char* stem) {
  return reinterpret_cast<F*>(need(std::string(1, vt::value<T>::letter) + stem + "_"));
}

}  // namespace lapack_oracle
