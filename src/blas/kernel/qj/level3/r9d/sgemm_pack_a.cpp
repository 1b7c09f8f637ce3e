// Packing of single-precision A blocks (alpha folded in) into panels of 8 rows, for both kernel
// sets: the plain set keeps the rows of a k-step in natural order, the vyr set exchanges rows 1
// and 2 and rows 5 and 6 of every k-step (a8_vyr_widths).
//
// Plain "N" blocks take the walk below: every column of A is read in runs of 16 rows that fill the
// same k-step of two panels, and with alpha exactly 1 the values are moved without arithmetic.
// The last 1 to 7 rows of a plain "N" block go through the panel walk of real_pack.hpp with the
// same value rule; the vyr "N" blocks and all "T" blocks go through those walks too, and always
// multiply by alpha.
#include "blas/kernel/qj/level3/r9d/real_pack.hpp"
#include "blas/kernel/qj/level3/r9d/sgemm.h"

namespace vek::real_pack {
namespace {


// Panels 0 .. panels-1 of an "N" block, two at a time: every column of A gives a run of 16 rows,
// the same k-step of both panels. Invariant of the depth loop: after column c, k-steps 0 .. c of
// the pair are written. Walking the whole depth for one pair before the next keeps the writes
// sequential within two panels and uses each 64-byte run of a column completely.
template <bool AlignedSrc, bool AlignedDst, class Values>
void full_panels_in_pairs(i64 panels, i64 k, const float* a, i64 lda, float* d, i64 L, Values values) {
  i64 p = 0;
  for (; p + 2 <= panels; p += 2) {
    const float* rows = a + 8 * p;
    float* d0 = d + p * L;
    float* d1 = d0 + L;
    for (i64 c = 0; c < k; ++c) {
      const float* r = rows + c * lda;
      const sse::f4 v0 = values(sse::load<AlignedSrc>(r)), v1 = values(sse::load<AlignedSrc>(r + 4));
      const sse::f4 v2 = values(sse::load<AlignedSrc>(r + 8)), v3 = values(sse::load<AlignedSrc>(r + 12));
      sse::store<AlignedDst>(d0 + 8 * c, v0);
      sse::store<AlignedDst>(d0 + 8 * c + 4, v1);
      sse::store<AlignedDst>(d1 + 8 * c, v2);
      sse::store<AlignedDst>(d1 + 8 * c + 4, v3);
    }
  }
  // An odd number of full panels: the last one takes runs of 8 rows.
  if (p < panels) {
    const float* rows = a + 8 * p;
    float* d0 = d + p * L;
    for (i64 c = 0; c < k; ++c) {
      sse::store<AlignedDst>(d0 + 8 * c, values(sse::load<AlignedSrc>(rows + c * lda)));
      sse::store<AlignedDst>(d0 + 8 * c + 4, values(sse::load<AlignedSrc>(rows + c * lda + 4)));
    }
  }
  for (p = 0; p < panels; ++p) zero_steps<8, AlignedDst>(d + p * L, k);
}

template <class Values>
void plain_a_n(i64 m, i64 k, const float* a, i64 lda, float* d, i64 L, Values values) {
  const i64 panels = m / 8;
  if (panels > 0)
    with_alignment(source_alignment<walk::runs>(a, lda), aligned_destination(d, L), [&](auto sa, auto ad) {
      full_panels_in_pairs<decltype(sa)::value == src_align::aligned, decltype(ad)::value>(panels, k, a, lda, d, L,
                                                                                            values);
    });
  if (m > 8 * panels) real_block<walk::runs, a8_widths>(m - 8 * panels, k, a + 8 * panels, lda, d + panels * L, L, values);
}

// Plain "N": alpha 1.0 copies the bits (a NaN alpha compares unequal and multiplies).
void copy_a_n_plain(const i64* m, const i64* k, const float* a, const i64* lda, float* dst, const i64* L,
                    const float* alpha) {
  const i64 mm = *m, kk = *k;
  if (mm <= 0 || kk <= 0) return;
  if (*alpha == 1.0f)
    plain_a_n(mm, kk, a, *lda, dst, *L, copy_values{});
  else
    plain_a_n(mm, kk, a, *lda, dst, *L, scale_values(*alpha));
}

// Every other A packer: op(A) walked panel by panel ("N": runs down the stored columns; "T":
// op(A)(i, c) = a[c + i*lda], each row of a panel a stored column), always times alpha.
template <walk W, class Shape>
void copy_a(const i64* m, const i64* k, const float* a, const i64* lda, float* dst, const i64* L,
            const float* alpha) {
  const i64 mm = *m, kk = *k;
  if (mm <= 0 || kk <= 0) return;
  real_block<W, Shape>(mm, kk, a, *lda, dst, *L, scale_values(*alpha));
}

}  // namespace
}  // namespace vek::real_pack

using namespace vek::real_pack;

// clang-format off
VEK_API VEK_SGEMM_COPY_A(vek_blas_qj_sgemm_copyan)     { copy_a_n_plain(m, k, a, lda, dst, panel_len, alpha); }
VEK_API VEK_SGEMM_COPY_A(vek_blas_qj_sgemm_copyat)     { copy_a<walk::columns, a8_widths>(m, k, a, lda, dst, panel_len, alpha); }
VEK_API VEK_SGEMM_COPY_A(vek_blas_qj_sgemm_copyan_vyr) { copy_a<walk::runs, a8_vyr_widths>(m, k, a, lda, dst, panel_len, alpha); }
VEK_API VEK_SGEMM_COPY_A(vek_blas_qj_sgemm_copyat_vyr) { copy_a<walk::columns, a8_vyr_widths>(m, k, a, lda, dst, panel_len, alpha); }
// clang-format on
