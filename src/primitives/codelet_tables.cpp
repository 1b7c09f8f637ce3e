// Checks, when the library is built, the relations the callers of the codelet tables rely on:
// DFT slot N - 1 is FFT slot log2 N; the lengths 1 and 2 are the same functions in the forward and
// the inverse tables; CDFT and RDFT are the first ten forward then the first ten inverse entries;
// the scaled inverse split-complex table holds the members named without the r. (Every entry is the
// address of a codelet, so none is null; the test checks that too.)
#include "primitives/codelet_tables.hpp"

// The one instance of each table of each precision is emitted here, hidden and read only
// (relocated once at load, then read-only); the callers' uses of the header refer to it.
template struct vek::codelets::dft_tables<double>;
template struct vek::codelets::dft_tables<float>;
template struct vek::fft_small::tables<double>;
template struct vek::fft_small::tables<float>;

namespace vek::codelets {
namespace {

// DFT slot 2^m - 1 against FFT slot m, m = 0 ... 4, for one pair of tables.
template <class D, class F>
constexpr bool fft_slots(const D& dft, const F& fft) {
  for (int m = 0; m <= 4; ++m)
    if (dft[(1 << m) - 1] != fft[m]) return false;
  return true;
}

// Slots 0 and 1 of a forward and an inverse table.
template <class T>
constexpr bool shared_short(const T& fwd, const T& inv) {
  return fwd[0] == inv[0] && fwd[1] == inv[1];
}

template <class P, class T>
constexpr bool pair_of(const P& pair, const T& fwd, const T& inv) {
  for (int i = 0; i < pair_lengths; ++i)
    if (pair[i] != fwd[i] || pair[pair_lengths + i] != inv[i]) return false;
  return true;
}

template <class R>
constexpr bool relations() {
  using d = dft_tables<R>;
  using f = fft_tables<R>;
  return fft_slots(d::tbl_crDFTfwd_small, f::tbl_crFFTfwd_small) &&
      fft_slots(d::tbl_crDFTinv_small, f::tbl_crFFTinv_small) &&
      fft_slots(d::tbl_crDFTfwd_small_scale, f::tbl_crFFTfwd_small_scale) &&
      fft_slots(d::tbl_crDFTinv_small_scale, f::tbl_crFFTinv_small_scale) &&
      fft_slots(d::tbl_rDFTfwd_small, f::tbl_rFFTfwd_small) && fft_slots(d::tbl_rDFTinv_small, f::tbl_rFFTinv_small) &&
      fft_slots(d::tbl_rDFTfwd_small_scale, f::tbl_rFFTfwd_small_scale) &&
      fft_slots(d::tbl_rDFTinv_small_scale, f::tbl_rFFTinv_small_scale) &&
      shared_short(d::tbl_cDFTfwd_small, d::tbl_cDFTinv_small) &&
      shared_short(d::tbl_cDFTfwd_small_scale, d::tbl_cDFTinv_small_scale) &&
      shared_short(d::tbl_crDFTfwd_small, d::tbl_crDFTinv_small) &&
      shared_short(d::tbl_crDFTfwd_small_scale, d::tbl_crDFTinv_small_scale) &&
      shared_short(d::tbl_rDFTfwd_small, d::tbl_rDFTinv_small) &&
      shared_short(d::tbl_rDFTfwd_small_scale, d::tbl_rDFTinv_small_scale) &&
      pair_of(d::CDFT, d::tbl_cDFTfwd_small, d::tbl_cDFTinv_small) &&
      pair_of(d::RDFT, d::tbl_rDFTfwd_small, d::tbl_rDFTinv_small);
}
static_assert(relations<double>() && relations<float>());

// A few entries by name, the exceptions among them.
static_assert(dft_tables<double>::tbl_crDFTinv_small_scale[2] == &zq_ownscDFTinv_3_scale_64f);
static_assert(dft_tables<float>::tbl_crDFTinv_small_scale[14] == &zq_ownscDFTinv_15_scale_32f);
static_assert(dft_tables<double>::tbl_cDFTfwd_small[2] == &zq_ownscDFTfwd_3_64fc);
static_assert(dft_tables<float>::RDFT[18] == &zq_ownsrDFTinv_9_32f);
static_assert(dft_tables<double>::tbl_rDFTinv_small_scale[15] == &zq_zors_rFFTinv_16_scale_64f);

}  // namespace
}  // namespace vek::codelets
