// Complex scal, x := alpha·x, in its three builds. Every build on every path stores real part
// P1 - P2 and imaginary part P3 + P4, both from the old values of the element, so the builds
// differ only in their quick return, in which increments run the contiguous path and in the
// shape of their loops; each difference is a named parameter of the build below.
#include "blas/kernel/qj/level1/level1.h"
#include "blas/kernel/qj/level1/r9d/complex_update.hpp"
#include "common/scalar.hpp"

namespace vek::cupdate {
namespace {

// double complex, processors without the newer feature set
struct zscal_wep_build {
  using R = double;
  static constexpr bool returns_on_one = true;          // alpha = 1 + 0i returns at once
  static constexpr bool reversed_is_contiguous = true;  // incx = -1 runs the contiguous path
  static constexpr int block = 16;                      // largest step of the contiguous path
  static constexpr int straddle_block = 8;              // largest step of straddling pairs (x 8 bytes past)
  static constexpr bool halving_tail = true;            // then once each 8, 4, 2, 1 (else pairs, a last one; single straddling pairs)
  static constexpr int strided_group = 4;               // strided groups of 4, 2, 1 (else one at a time)
};

// double complex, processors with the newer feature set
struct zscal_vyr_build {
  using R = double;
  static constexpr bool returns_on_one = false;
  static constexpr bool reversed_is_contiguous = false;
  static constexpr int block = 16;
  static constexpr int straddle_block = 16;
  static constexpr bool halving_tail = false;
  static constexpr int strided_group = 1;
};

// single complex
struct cscal_wep_build {
  using R = float;
  static constexpr bool returns_on_one = false;
  static constexpr bool reversed_is_contiguous = false;
  static constexpr int block = 32;
  static constexpr int straddle_block = 0;  // no straddling: element 0 alone aligns the rest
  static constexpr bool halving_tail = false;
  static constexpr int strided_group = 1;
};

template <class Build> void scal(const i64* np, const complex_t<typename Build::R>* alpha, complex_t<typename Build::R>* xp, const i64* incxp) {
  using R = typename Build::R;
  const i64 n = *np;
  if (n <= 0) return;
  const R ar = alpha->re, ai = alpha->im;
  if (Build::returns_on_one && is_one(*alpha)) return;
  const scalar_regs<R> a(ar, ai);
  const auto f = [&a](vec_t<R> v) { return product(a, v); };
  const i64 incx = *incxp;
  R* x = reinterpret_cast<R*>(xp);

  const bool unit = incx == 1 || (Build::reversed_is_contiguous && incx == -1);
  if (!unit || !on_8(x)) {
    // Strided: element i at i·incx from the start (from the far end for a negative increment).
    // With incx = 0 each product reads the previous one: x[0] is multiplied n times.
    x += 2 * start_offset(n, incx);
    const i64 s = 2 * incx;
    if (incx == 0 || Build::strided_group == 1) {
      for (i64 i = 0; i < n; ++i, x += s) store_strided<R, 1>(x, s, x, s, f);
      return;
    }
    i64 left = n;
    ladder<Build::strided_group>(left, [&]<int K>(step_of<K>) {
      store_strided<R, K>(x, s, x, s, f);
      x += K * s;
    });
    return;
  }

  // Contiguous, upward from the given address (incx = -1 touches the same elements).
  i64 left = n;
  if (past_8(x)) {
    if constexpr (per<R> == 1) {
      // Straddling pairs, in place: each old real part is carried to the next pair, so that the
      // imaginary part is computed from old values after its real part has been stored.
      const auto loop = [](i64& pairs, auto&& step) {
        if constexpr (Build::halving_tail) ladder<Build::straddle_block>(pairs, step);
        else blocked_singles<Build::straddle_block>(pairs, step);
      };
      product_straddled<true>(n, ar, ai, x, x, loop);
      return;
    } else {
      // A single-complex vector 8 bytes past a boundary scales element 0 alone; the rest is aligned.
      direct_src<R, false> one{x};
      store_run<R, 1, false>(one, x, f);
      x += 2;
      if (--left == 0) return;
    }
  }
  direct_src<R, true> xs{x};
  const auto step = [&]<int K>(step_of<K>) {
    store_run<R, K, true>(xs, x, f);
    x += 2 * K;
  };
  if constexpr (Build::halving_tail) ladder<Build::block>(left, step);
  else blocked<Build::block>(left, step);
}

}  // namespace
}  // namespace vek::cupdate

using vek::cupdate::cscal_wep_build;
using vek::cupdate::scal;
using vek::cupdate::zscal_vyr_build;
using vek::cupdate::zscal_wep_build;

// clang-format off
VEK_API void vek_blas_qj_cscal_wep(const vek_int* n, const vek_complex8* alpha, vek_complex8* x, const vek_int* incx) { scal<cscal_wep_build>(n, alpha, x, incx); }
VEK_API void vek_blas_qj_zscal_wep(const vek_int* n, const vek_complex16* alpha, vek_complex16* x, const vek_int* incx) { scal<zscal_wep_build>(n, alpha, x, incx); }
VEK_API void vek_blas_qj_zscal_vyr(const vek_int* n, const vek_complex16* alpha, vek_complex16* x, const vek_int* incx) { scal<zscal_vyr_build>(n, alpha, x, incx); }
// clang-format on
