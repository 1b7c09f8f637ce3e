// The second staggered cosine and sine transform kernels (kinds 4 and 5), forward (_f) and
// backward (_b), each one real DFT of length n on f[0..n-1]. Both kernels of a kind give, unscaled,
//   scos2: y_k = 2 sum_{j=0}^{n-1} x_j cos(pi (2j+1)(2k+1) / (4n))
//   ssin2: y_k = 2 sum_{j=0}^{n-1} x_j sin(pi (2j+1)(2k+1) / (4n)),
// the backward kernels through the forward DFT, the forward kernels through the backward DFT, as
// their names and the DFT calls go. Around that one call both precisions take the direct maps of
// quarter_wave.hpp in place of the recursive steps these kernels first took (weight, fold, running
// sums, divisions by small sines), whose rounding grew like n^1.5; that file says what is kept
// and what is mended.
#include "pdett/kernel/default/quarter_wave.hpp"

namespace vek::pdett {
namespace {

using quarter::exponent;
using quarter::wave;

template <class R> void scos2_backward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  quarter::transform<wave::cosine, exponent::minus>(x, handle, pi, tables, stat);
}

template <class R> void scos2_forward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  quarter::transform<wave::cosine, exponent::plus>(x, handle, pi, tables, stat);
}

template <class R> void ssin2_backward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  quarter::transform<wave::sine, exponent::minus>(x, handle, pi, tables, stat);
}

template <class R> void ssin2_forward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  quarter::transform<wave::sine, exponent::plus>(x, handle, pi, tables, stat);
}

}  // namespace
}  // namespace vek::pdett

VEK_TT_KERNEL(dptk_dft_scos2_f, double, scos2_forward)
VEK_TT_KERNEL(sptk_dft_scos2_f, float, scos2_forward)
VEK_TT_KERNEL(dptk_dft_scos2_b, double, scos2_backward)
VEK_TT_KERNEL(sptk_dft_scos2_b, float, scos2_backward)
VEK_TT_KERNEL(dptk_dft_ssin2_f, double, ssin2_forward)
VEK_TT_KERNEL(sptk_dft_ssin2_f, float, ssin2_forward)
VEK_TT_KERNEL(dptk_dft_ssin2_b, double, ssin2_backward)
VEK_TT_KERNEL(sptk_dft_ssin2_b, float, ssin2_backward)
