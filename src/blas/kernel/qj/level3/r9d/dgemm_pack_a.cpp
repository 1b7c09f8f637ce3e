// Packing of A blocks (alpha folded in) for both kernel sets.
//
// "N" blocks: the whole micro-panels come from the full-micro-panel loop of the set, which walks
// the depth in groups of 4 k-steps and the rows 8 at a time (two micro-panels per step, 4 columns
// of 8 rows read per step), then a last 4; the last 1 to 3 rows are packed here into a micro-panel
// with zero lanes. The two sets' loops write the same values in the same places and differ only in
// their prefetch hints.
//
// "T" blocks: every micro-panel reads its 4 stored columns along the depth (the columns walk of
// real_pack.hpp); both sets share that routine.
#include "blas/kernel/qj/level3/r9d/real_pack.hpp"

namespace vek::real_pack {
namespace {

// Prefetch hints of the full-micro-panel loops; they change no value.
struct plain_loop {
  static constexpr i64 source_ahead = 256;  // bytes, non-temporal, in each of the 4 source columns
  static constexpr bool prefetch_panels = false;
  static constexpr auto full_panel_loop = &vek_blas_qj_dgemm_copyan_ker0;
};
struct vyr_loop {
  static constexpr i64 source_ahead = 128;
  static constexpr bool prefetch_panels = true;  // 256 and 320 bytes past the write position
  static constexpr auto full_panel_loop = &vek_blas_qj_dgemm_copyan_vyr_ker0;
};

template <class Loop>
VEK_INLINE void prefetch_panel(const double* d) {
  if constexpr (Loop::prefetch_panels) {
    prefetch<_MM_HINT_T0>(d, 256);
    prefetch<_MM_HINT_T0>(d, 320);
  }
}

// One group of 4 k-steps (Cols of them real, the others zero k-steps) for rows 0 .. m4-1.
// a is row 0 of the group's first column; d is the group's first element in micro-panel 0.
template <class Loop, bool AlignedSrc, int Cols>
inline void column_group(i64 m4, const double* a, i64 lda, double* d, i64 L, sse::d2 alpha) {
  const sse::d2 zero = sse::zero<double>();
  i64 r = 0;
  // Rows r .. r+7: lanes 0-3 into micro-panel r/4, lanes 4-7 into the next one.
  for (; r + 8 <= m4; r += 8, d += 2 * L) {
    if constexpr (Cols == 4) {
      #pragma GCC unroll 4
      for (int j = 0; j < 4; ++j) prefetch<_MM_HINT_NTA>(a + r + j * lda, Loop::source_ahead);
      prefetch_panel<Loop>(d);
      prefetch_panel<Loop>(d + L);
    }
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      const double* p = a + r + j * lda;
      sse::d2 v0 = zero, v1 = zero, v2 = zero, v3 = zero;
      if (j < Cols) {
        v0 = sse::mul(alpha, sse::load<AlignedSrc>(p));
        v1 = sse::mul(alpha, sse::load<AlignedSrc>(p + 2));
        v2 = sse::mul(alpha, sse::load<AlignedSrc>(p + 4));
        v3 = sse::mul(alpha, sse::load<AlignedSrc>(p + 6));
      }
      sse::store<true>(d + 4 * j, v0);
      sse::store<true>(d + 4 * j + 2, v1);
      sse::store<true>(d + L + 4 * j, v2);
      sse::store<true>(d + L + 4 * j + 2, v3);
    }
  }
  // The last 4 rows, into one micro-panel.
  if (r < m4) {
    if constexpr (Cols == 4) prefetch_panel<Loop>(d);
    #pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
      const double* p = a + r + j * lda;
      sse::d2 v0 = zero, v1 = zero;
      if (j < Cols) {
        v0 = sse::mul(alpha, sse::load<AlignedSrc>(p));
        v1 = sse::mul(alpha, sse::load<AlignedSrc>(p + 2));
      }
      sse::store<true>(d + 4 * j, v0);
      sse::store<true>(d + 4 * j + 2, v1);
    }
  }
}

// Micro-panels 0 .. m4/4-1 of an "N" block: the full groups of 4 k-steps in increasing depth, then
// the last group of 1 to 3 real k-steps completed with zero k-steps.
template <class Loop, bool AlignedSrc>
void full_panels(i64 m4, i64 k, const double* a, i64 lda, double* d, i64 L, double alpha_value) {
  const sse::d2 alpha = sse::splat(alpha_value);
  const i64 groups = k / 4;
  for (i64 g = 0; g < groups; ++g)
    column_group<Loop, AlignedSrc, 4>(m4, a + 4 * g * lda, lda, d + 16 * g, L, alpha);
  const double* a_tail = a + 4 * groups * lda;
  double* d_tail = d + 16 * groups;
  switch (k & 3) {
    case 1: column_group<Loop, AlignedSrc, 1>(m4, a_tail, lda, d_tail, L, alpha); break;
    case 2: column_group<Loop, AlignedSrc, 2>(m4, a_tail, lda, d_tail, L, alpha); break;
    case 3: column_group<Loop, AlignedSrc, 3>(m4, a_tail, lda, d_tail, L, alpha); break;
    default: break;
  }
}

// The full-micro-panel loop as exported: the row count rounded down to a multiple of 4.
template <class Loop>
void copy_full_panels(const i64* m, const i64* k, const double* a, const i64* lda, double* dst, const i64* L,
                      const double* alpha) {
  const i64 m4 = *m & ~i64{3}, kk = *k, ld = *lda;
  if (m4 <= 0 || kk <= 0) return;
  if (aligned16(a) && ld % 2 == 0)
    full_panels<Loop, true>(m4, kk, a, ld, dst, *L, *alpha);
  else
    full_panels<Loop, false>(m4, kk, a, ld, dst, *L, *alpha);
}

// An "N" block: the set's full-micro-panel loop, then the last 1 to 3 rows.
template <class Loop>
void copy_a_n(const i64* m, const i64* k, const double* a, const i64* lda, double* dst, const i64* L,
              const double* alpha) {
  const i64 mm = *m, kk = *k;
  if (mm <= 0 || kk <= 0) return;
  const i64 m4 = mm & ~i64{3};
  if (m4 > 0) Loop::full_panel_loop(&m4, k, a, lda, dst, L, alpha);
  if (mm > m4) real_block<walk::runs, a_widths>(mm - m4, kk, a + m4, *lda, dst + (m4 / 4) * *L, *L, scale_values(*alpha));
}

// A "T" block: op(A)(i, l) = a[l + i*lda], every micro-panel from its 4 stored columns.
void copy_a_t(const i64* m, const i64* k, const double* a, const i64* lda, double* dst, const i64* L,
              const double* alpha) {
  const i64 mm = *m, kk = *k;
  if (mm <= 0 || kk <= 0) return;
  real_block<walk::columns, a_widths>(mm, kk, a, *lda, dst, *L, scale_values(*alpha));
}

}  // namespace
}  // namespace vek::real_pack

using namespace vek::real_pack;

// clang-format off
VEK_API VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyan_ker0)     { copy_full_panels<plain_loop>(m, k, a, lda, dst, panel_len, alpha); }
VEK_API VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyan_vyr_ker0) { copy_full_panels<vyr_loop>(m, k, a, lda, dst, panel_len, alpha); }
VEK_API VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyan)          { copy_a_n<plain_loop>(m, k, a, lda, dst, panel_len, alpha); }
VEK_API VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyan_vyr)      { copy_a_n<vyr_loop>(m, k, a, lda, dst, panel_len, alpha); }
VEK_API VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyat)          { copy_a_t(m, k, a, lda, dst, panel_len, alpha); }
VEK_API VEK_DGEMM_COPY_A(vek_blas_qj_dgemm_copyat_vyr)      { copy_a_t(m, k, a, lda, dst, panel_len, alpha); }
// clang-format on
