// The solve with an incomplete L*D*L^T factor, x := L^-T * D^-1 * L^-1 * b, in double precision,
// with L unit lower triangular by zero-based columns (the unit diagonal not stored) and D block
// diagonal with 1x1 and 2x2 pivots; b is left holding y = L^-1 * b.
//
//   dcscgss   1x1 pivots only (Algorithm B): forward b[r] := l*(-t) + b[r] over each column, then
//             x[j] := b[j] / d[j]; backward x[j] := x[j] - s with s the column's sum of l*x[r],
//             formed for c >= 8 entries as eight partial sums S0..S7 from zero (S_i takes entries
//             i, 8 + i, ... of the first c - c mod 8) combined ((S0 + S2) + (S4 + S6)) +
//             ((S1 + S3) + (S5 + S7)), the last c mod 8 entries then added one at a time; for
//             c < 8 the entries are added one at a time to zero.
//   vek_ildlt_sv  solve_mode 1: nothing; 0: the general solve (Algorithm A) with the pivots that
//             pivot_mask marks, solve_mode set to 2 when the forward sweep met no 2x2 pivot; any
//             other mode: Algorithm B on the same arrays (32-bit integers in both builds).
//             Algorithm A: 1x1 forward b[r] := b[r] - l*t; 2x2 forward
//             b[r] := (-(l1*t1) - l2*t2) + b[r]; 1x1 backward x[j] := b[j] / d[j], then
//             x[j] := x[j] - l*x[r] term by term; 2x2 backward through the scaled form
//             alpha = d/e, gamma = a/e, t = (1/(alpha*gamma - 1))/e, x1 = (alpha*b1 - b2)*t,
//             x2 = (gamma*b2 - b1)*t, except when e is 0 or alpha*gamma is not finite, where the
//             block is solved directly: x1 = (d*b1 - e*b2)/(a*d - e*e), x2 = (a*b2 - e*b1)/(a*d - e*e).
//
// Memory: none. Positions are formed in 64 bits.
#include <cmath>

#include "spblas/kernel/default/spsp/spsp_common.hpp"

namespace vek::spsp {

// The column sum of Algorithm B's backward sweep, in the order stated above.
template <class I>
VEK_INLINE double column_sum(const double* l_values, const I* l_rows, int64_t from, int64_t to, const double* x) {
  const int64_t c = to - from;
  double s = 0.0;
  int64_t p = from;
  if (c >= 8) {
    double part[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const int64_t body_end = from + (c - c % 8);
    for (; p < body_end; p += 8)
      for (int q = 0; q < 8; ++q) part[q] = part[q] + l_values[p + q] * x[wide(l_rows[p + q])];
    s = ((part[0] + part[2]) + (part[4] + part[6])) + ((part[1] + part[3]) + (part[5] + part[7]));
  }
  for (; p < to; ++p) s = s + l_values[p] * x[wide(l_rows[p])];
  return s;
}

// Algorithm B.
template <class I>
void solve_1x1(int64_t n, const double* l_values, const I* l_rows, const I* l_pointers, double* b, double* x,
               const double* d) {
  for (int64_t j = 0; j < n; ++j) {
    const double t = b[j];
    for (int64_t p = wide(l_pointers[j]); p < wide(l_pointers[j + 1]); ++p) {
      double& target = b[wide(l_rows[p])];
      target = l_values[p] * (-t) + target;
    }
    x[j] = b[j] / d[j];
  }
  for (int64_t j = n - 1; j >= 0; --j)
    x[j] = x[j] - column_sum(l_values, l_rows, wide(l_pointers[j]), wide(l_pointers[j + 1]), x);
}

template <class I>
void dcscgss(const I* n_in, const double* l_values, const I* l_rows, const I* l_pointers, double* b, double* x,
             const double* d) {
  solve_1x1(wide(*n_in), l_values, l_rows, l_pointers, b, x, d);
}

VEK_INLINE bool two_by_two(const std::int32_t* mask, int64_t j) {
  return ((static_cast<std::uint32_t>(mask[j / 32]) >> (j % 32)) & 1u) != 0;
}

// The 2x2 block [[a, e], [e, d]] solved for (b1, b2).
VEK_INLINE void solve_pivot(double a, double d, double e, double b1, double b2, double& x1, double& x2) {
  const double alpha = d / e, gamma = a / e;
  const double ag = alpha * gamma;
  if (e == 0.0 || !std::isfinite(ag)) {
    // The scaled form breaks down (e = 0 gives NaN, an overflowing alpha*gamma gives 0): solve the
    // block directly.
    const double det = a * d - e * e;
    x1 = (d * b1 - e * b2) / det;
    x2 = (a * b2 - e * b1) / det;
    return;
  }
  const double t = (1.0 / (ag - 1.0)) / e;
  x1 = (alpha * b1 - b2) * t;
  x2 = (gamma * b2 - b1) * t;
}

// Algorithm A; answers the number of 2x2 pivots met.
VEK_INLINE int64_t solve_general(int64_t n, const double* l_values, const std::int32_t* l_pointers,
                                 const std::int32_t* l_rows, const double* d, const double* e,
                                 const std::int32_t* mask, double* b, double* x) {
  int64_t pivots = 0;
  for (int64_t j = 0; j < n;) {
    const int64_t from = l_pointers[j], to = l_pointers[j + 1];
    if (!two_by_two(mask, j)) {
      const double t = b[j];
      for (int64_t p = from; p < to; ++p) {
        double& target = b[l_rows[p]];
        target = target - l_values[p] * t;
      }
      j += 1;
    } else {
      const double t1 = b[j], t2 = b[j + 1];
      for (int64_t p = from; p < to; p += 2) {
        double& target = b[l_rows[p]];
        target = (-(l_values[p] * t1) - l_values[p + 1] * t2) + target;
      }
      ++pivots;
      j += 2;
    }
  }
  for (int64_t j = n - 1; j >= 0;) {
    if (!two_by_two(mask, j)) {
      double v = b[j] / d[j];
      for (int64_t p = l_pointers[j]; p < l_pointers[j + 1]; ++p) v = v - l_values[p] * x[l_rows[p]];
      x[j] = v;
      j -= 1;
    } else {
      double x1, x2;
      solve_pivot(d[j - 1], d[j], e[j - 1], b[j - 1], b[j], x1, x2);
      for (int64_t p = l_pointers[j - 1]; p < l_pointers[j]; p += 2) {
        const double xr = x[l_rows[p]];
        x1 = x1 - l_values[p] * xr;
        x2 = x2 - l_values[p + 1] * xr;
      }
      x[j - 1] = x1;
      x[j] = x2;
      j -= 2;
    }
  }
  return pivots;
}

// M is the width of solve_mode: 64-bit in the vek_spblas_qj_ build, 32-bit in the other.
template <class M>
void ildlt_sv(const std::int32_t* n_in, const double* l_values, const std::int32_t* l_pointers,
              const std::int32_t* l_rows, const double* d_diagonal, const double* d_offdiagonal,
              const void* /*reserved*/, const std::int32_t* pivot_mask, double* b, double* x, M* solve_mode) {
  const int64_t mode = wide(*solve_mode), n = wide(*n_in);
  if (mode == 1) return;
  if (mode == 0) {
    if (solve_general(n, l_values, l_pointers, l_rows, d_diagonal, d_offdiagonal, pivot_mask, b, x) == 0)
      *solve_mode = 2;
    return;
  }
  solve_1x1(n, l_values, l_rows, l_pointers, b, x, d_diagonal);
}

}  // namespace vek::spsp

VEK_API void vek_spblas_qj_dcscgss(const std::int64_t* n, const double* l_values, const std::int64_t* l_row_indices,
                                   const std::int64_t* l_column_pointers, double* b, double* x, const double* d_diagonal) {
  vek::spsp::dcscgss(n, l_values, l_row_indices, l_column_pointers, b, x, d_diagonal);
}
VEK_API void vek_spblas_lp64_qj_dcscgss(const std::int32_t* n, const double* l_values, const std::int32_t* l_row_indices,
                                        const std::int32_t* l_column_pointers, double* b, double* x,
                                        const double* d_diagonal) {
  vek::spsp::dcscgss(n, l_values, l_row_indices, l_column_pointers, b, x, d_diagonal);
}
VEK_API void vek_spblas_qj_vek_ildlt_sv(const std::int32_t* n, const double* l_values,
                                        const std::int32_t* l_column_pointers, const std::int32_t* l_row_indices,
                                        const double* d_diagonal, const double* d_offdiagonal, const void* reserved,
                                        const std::int32_t* pivot_mask, double* b, double* x, std::int64_t* solve_mode) {
  vek::spsp::ildlt_sv(n, l_values, l_column_pointers, l_row_indices, d_diagonal, d_offdiagonal, reserved, pivot_mask,
                      b, x, solve_mode);
}
VEK_API void vek_spblas_lp64_qj_vek_ildlt_sv(const std::int32_t* n, const double* l_values,
                                             const std::int32_t* l_column_pointers, const std::int32_t* l_row_indices,
                                             const double* d_diagonal, const double* d_offdiagonal,
                                             const void* reserved, const std::int32_t* pivot_mask, double* b,
                                             double* x, std::int32_t* solve_mode) {
  vek::spsp::ildlt_sv(n, l_values, l_column_pointers, l_row_indices, d_diagonal, d_offdiagonal, reserved, pivot_mask,
                      b, x, solve_mode);
}
