// The two double products on the three-array CSR form (one row_pointers array of m + 1 positions
// instead of row_begin and row_end), both integer builds. Neither takes alpha or beta.
//
// gemvout (per-thread, a gather kind): y_r := (A*x)_r for the rows r of the share. Positions are
// relative to row_pointers[0], columns one-based. Each row sum starts at 0 and adds, for every full
// group of four entries with products Pa..Pd, t = ((Pa + Pb) + Pc) + Pd; then the remainder as one
// t: (Pa + Pb) + Pc, Pa + Pb or Pa. y_r is stored without being read (an empty row stores +0).
//
// symmvs (whole product): y := y + A*x for a symmetric A stored as one triangle with its diagonal.
// row_pointers are zero-based positions, columns are relative to the base cb (column j = c - cb,
// counted from 0), rows and vector elements counted from 0. For row i: the entry at the row's last
// position (diagonal flag nonzero) or first position (flag zero) is its diagonal entry when its
// column is i, giving y_i := v*x_i + y_i; every other entry (j, v) gathers s := s + x_j*v and
// scatters y_j := v*x_i + y_j, in storage order; finally y_i := s + y_i. With eight or more
// off-diagonal entries the first multiple of eight of them are gathered into an even-offset and
// an odd-offset partial sum, s = even + odd, the rest one at a time. Scatters are done one entry at
// a time, so two equal columns next to each other both count.
#pragma once

#include "spblas/kernel/default/mv/csr_mv_common.hpp"

namespace vek::csr::three_array {

template <class I>
inline double gemv_row(const double* values, const I* cols, const double* x, I p0, I k) {
  auto prod = [&](I p) { return load(values, p) * x_at(x, load(cols, p)); };
  double s = 0.0;
  I p = p0;
  const I groups_end = p0 + (k & ~I{3});
  for (; p < groups_end; p += 4) s = s + (((prod(p) + prod(p + 1)) + prod(p + 2)) + prod(p + 3));
  switch (k & 3) {
    case 3: s = s + ((prod(p) + prod(p + 1)) + prod(p + 2)); break;
    case 2: s = s + (prod(p) + prod(p + 1)); break;
    case 1: s = s + prod(p); break;
    default: break;
  }
  return s;
}

template <class I>
inline void gemv_rows(const I* range_first, const I* range_last, const double* values, const I* cols,
                      const I* row_pointers, const double* x, double* y) {
  const I first = load(range_first), last = load(range_last);
  if (last < first) return;
  const I base = load(row_pointers);
  for (I r = first; r <= last; ++r) {
    const I k = static_cast<I>(load(row_pointers, r) - load(row_pointers, r - 1));
    double s = 0.0;
    if (k > 0) s = gemv_row(values, cols, x, static_cast<I>(load(row_pointers, r - 1) - base), k);
    store(y, r - 1, s);
  }
}

template <class I>
inline void symmetric_one_pass(const I* diagonal_last, const I* order, const double* values, const I* cols,
                               const I* row_pointers, const double* x, double* y, const I* column_base) {
  const I n = load(order);
  if (n <= 0) return;
  const bool last_is_diagonal = load(diagonal_last) != 0;
  const I cb = load(column_base);
  I end = load(row_pointers);
  for (I i = 0; i < n; ++i) {
    I p = end;
    end = load(row_pointers, i + 1);
    I q = end;
    if (p >= q) {
      store(y, i, 0.0 + load(y, i));
      continue;
    }
    const double w = load(x, i);
    if (last_is_diagonal) {
      if (static_cast<I>(load(cols, q - 1) - cb) == i) {
        store(y, i, load(values, q - 1) * w + load(y, i));
        --q;
      }
    } else if (static_cast<I>(load(cols, p) - cb) == i) {
      store(y, i, load(values, p) * w + load(y, i));
      ++p;
    }
    double s = 0.0;
    const I k = q - p;
    auto step = [&](I e) {
      const I j = static_cast<I>(load(cols, e) - cb);
      const double v = load(values, e);
      const double g = load(x, j) * v;
      store(y, j, v * w + load(y, j));
      return g;
    };
    if (k >= 8) {
      double even = 0.0, odd = 0.0;
      const I blocks_end = p + (k & ~I{7});
      for (; p < blocks_end; p += 2) {
        even = even + step(p);
        odd = odd + step(p + 1);
      }
      s = even + odd;
    }
    for (; p < q; ++p) s = s + step(p);
    store(y, i, s + load(y, i));
  }
}

}  // namespace vek::csr::three_array
