// The entries of the symmetric and Hermitian products, one template per storage, instantiated by
// the per-storage sources: full (symv, hemv) and packed (spmv, hpmv); the band products (sbmv,
// hbmv) are in sbmv_band.cpp. The column grouping of each kernel and path:
//   full storage, real and complex: groups of four on both paths;
//   packed, real: pairs on the contiguous path, single columns on the general path;
//   packed, complex: groups of four, except pairs for the double-complex lower triangle on the
//     general path;
// The association of every update and the order of the dot sums are those of group_columns.
#pragma once

#include "blas/kernel/qj/level2/symv_common.hpp"

namespace vek::symv {

// The column grouping of the packed and band kernels, by path.
struct grouping {
  int contiguous_upper, contiguous_lower, general_upper, general_lower;
};

template <class T>
void full_product(const char* uplo, const i64* n, const T* alpha, const T* a, const i64* lda, const T* x,
                  const i64* incx, const T* beta, T* y, const i64* incy) {
  const opt::uplo u = opt::decode_uplo(uplo);
  const i64 nn = *n;
  if (nn == 0) return;
  const T al = vek::load(alpha);
  if (prologue(false, al, vek::load(beta), nn, y, *incy)) return;
  const full_cols<const T> A{a, *lda};
  on_path(nn, x, *incx, y, *incy,
          [&](auto xv, auto yv) { group_columns<4, term::a_t>(u, 0, nn, nn, nn, A, al, xv, yv); });
}

template <grouping Gr, class T>
void packed_product(const char* uplo, const i64* n, const T* alpha, const T* ap, const T* x, const i64* incx,
                    const T* beta, T* y, const i64* incy) {
  const i64 nn = *n;
  if (nn == 0) return;
  const T al = vek::load(alpha);
  if (prologue(false, al, vek::load(beta), nn, y, *incy)) return;
  const opt::uplo u = opt::decode_uplo(uplo);
  const packed_cols<const T> A{ap, nn, u};
  auto run = [&](auto g, auto xv, auto yv) {
    group_columns<decltype(g)::value, term::a_t>(u, 0, nn, nn, nn, A, al, xv, yv);
  };
  using I = std::integral_constant<int, 1>;
  using II = std::integral_constant<int, 2>;
  using IV = std::integral_constant<int, 4>;
  on_path(nn, x, *incx, y, *incy, [&](auto xv, auto yv) {
    constexpr bool unit = decltype(xv)::inc_is_unit;
    const int g = u == opt::uplo::upper ? (unit ? Gr.contiguous_upper : Gr.general_upper)
                                        : (unit ? Gr.contiguous_lower : Gr.general_lower);
    if (g == 4) run(IV{}, xv, yv);
    else if (g == 2) run(II{}, xv, yv);
    else run(I{}, xv, yv);
  });
}

}  // namespace vek::symv
