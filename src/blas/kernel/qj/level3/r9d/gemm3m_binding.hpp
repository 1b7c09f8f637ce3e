// The engines the three-multiplication GEMM and the real-by-complex GEMM run on, bound once per
// precision: the real GEMM engine of that precision (descriptor operations, loop engine, entry)
// and the complex GEMM entry of the matching complex type. Everything the drivers call of the
// engines goes through this record, so a driver is written once over the real type R.
#pragma once

#include <cstdint>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/dgemm.h"
#include "blas/kernel/qj/level3/r9d/sgemm.h"
#include "common/options.hpp"
#include "common/vek_types.hpp"

namespace vek::gemm3m {

template <class R>
struct engine;

template <>
struct engine<double> {
  using complex = vek_complex16;
  static constexpr auto zero_desc = vek_blas_qj_dgemm_zero_desc;
  static constexpr auto api_support = vek_blas_qj_dgemm_api_support;
  static constexpr auto optimal_kernel = vek_blas_qj_dgemm_get_optimal_kernel;
  static constexpr auto set_blks_size = vek_blas_qj_dgemm_set_blks_size;
  static constexpr auto real_par = vek_blas_qj_xdgemm_par;
  static constexpr auto real_entry = vek_blas_qj_xdgemm;
  static constexpr auto complex_entry = vek_blas_qj_xzgemm;
};

template <>
struct engine<float> {
  using complex = vek_complex8;
  static constexpr auto zero_desc = vek_blas_qj_sgemm_zero_desc;
  static constexpr auto api_support = vek_blas_qj_sgemm_api_support;
  static constexpr auto optimal_kernel = vek_blas_qj_sgemm_get_optimal_kernel;
  static constexpr auto set_blks_size = vek_blas_qj_sgemm_set_blks_size;
  static constexpr auto real_par = vek_blas_qj_xsgemm_par;
  static constexpr auto real_entry = vek_blas_qj_xsgemm;
  static constexpr auto complex_entry = vek_blas_qj_xcgemm;
};

// p rounded up to a multiple of the power of two q.
template <class P>
inline P* round_up(void* p, std::uintptr_t q) {
  return reinterpret_cast<P*>((reinterpret_cast<std::uintptr_t>(p) + q - 1) & ~(q - 1));
}

// The canonical letter of a decoded option, for the engine routines that read letters.
inline const char* letter(opt::trans t) { return t == opt::trans::n ? "N" : t == opt::trans::t ? "T" : "C"; }

inline i64 min(i64 x, i64 y) { return x < y ? x : y; }

// alpha and beta classified by ordinary comparisons of both parts: -0.0 counts as zero, a NaN
// part matches nothing. The real part is compared first.
template <class C>
bool is_zero_pair(const C& s) {
  return s.re == 0 && s.im == 0;
}
template <class C>
bool is_one_pair(const C& s) {
  return s.re == 1 && s.im == 0;
}

}  // namespace vek::gemm3m
