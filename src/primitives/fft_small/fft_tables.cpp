// Checks, when the library is built, that the FFT codelet tables hold the members their names
// promise: slot k the member of 2^k points, the same function for 1 and 2 points in the forward and
// the inverse tables, the scaled twin in the same slot of the _scale table.
#include "primitives/fft_small/fft_tables.hpp"

namespace vek::fft_small {
namespace {

using d = tables<double>;
using s = tables<float>;

static_assert(d::tbl_cFFTfwd_small[0] == &zq_zors_cFFT_1_64fc && d::tbl_cFFTinv_small[0] == &zq_zors_cFFT_1_64fc);
static_assert(d::tbl_cFFTfwd_small[1] == &zq_zors_cFFT_2_64fc && d::tbl_cFFTinv_small[1] == &zq_zors_cFFT_2_64fc);
static_assert(d::tbl_cFFTfwd_small[2] == &zq_zors_cFFTfwd_4_64fc && d::tbl_cFFTinv_small[5] == &zq_zors_cFFTinv_32_64fc);
static_assert(d::tbl_cFFTinv_small_scale[5] == &zq_zors_cFFTinv_32_scale_64fc);
static_assert(d::tbl_cFFTfwd_small_scale[0] == &zq_zors_cFFT_1_scale_64fc);
static_assert(d::tbl_crFFTfwd_small[3] == &zq_zors_crFFTfwd_8_64f && d::tbl_crFFTinv_small[1] == &zq_zors_crFFT_2_64f);
static_assert(d::tbl_crFFTfwd_small_scale[2] == &zq_zors_crFFTfwd_4_scale_64f);
static_assert(d::tbl_rFFTfwd_small[4] == &zq_zors_rFFTfwd_16_64f && d::tbl_rFFTinv_small[0] == &zq_zors_rFFT_1_64f);
static_assert(d::tbl_rFFTinv_small_scale[4] == &zq_zors_rFFTinv_16_scale_64f);
static_assert(s::tbl_cFFTfwd_small[5] == &zq_zors_cFFTfwd_32_32fc && s::tbl_cFFTinv_small[1] == &zq_zors_cFFT_2_32fc);
static_assert(s::tbl_cFFTinv_small_scale[3] == &zq_zors_cFFTinv_8_scale_32fc);
static_assert(s::tbl_crFFTinv_small[4] == &zq_zors_crFFTinv_16_32f && s::tbl_crFFTfwd_small_scale[0] == &zq_zors_crFFT_1_scale_32f);
static_assert(s::tbl_rFFTinv_small[5] == &zq_zors_rFFTinv_32_32f && s::tbl_rFFTfwd_small_scale[1] == &zq_zors_rFFT_2_scale_32f);

}  // namespace
}  // namespace vek::fft_small
