// The staggered cosine and staggered sine transform kernels, forward (_f) and backward (_b), each
// one real DFT of length n on the n entries x it is given. Results, unscaled:
//   scos_f: y_k = 2 [x_0/2 + sum_{j=1}^{n-1} x_j cos(pi j (2k+1) / (2n))]
//   scos_b: y_k = 2 sum_{j=0}^{n-1} x_j cos(pi (2j+1) k / (2n))
//   ssin_f: y_k = 2 [sum_{j=0}^{n-2} x_j sin(pi (j+1) (2k+1) / (2n)) + (-1)^k x_{n-1}/2]
//   ssin_b: y_k = 2 sum_{j=0}^{n-1} x_j sin(pi (2j+1) (k+1) / (2n))
// Tables: the pairs from tables[0], the half-angle sines w_j = tables[n+j]. The backward kernels
// fold with w, run the forward DFT and unpack with running sums; the forward kernels build a
// Perm spectrum with differences, twiddle, run the backward DFT and unfold dividing by w (a w
// equal to zero: code 4, -200). The order of each step is in staggered_steps.hpp.
#include "pdett/kernel/default/staggered_steps.hpp"

namespace vek::pdett {
namespace {

using namespace steps;

template <class R> void scos_backward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  const i64 n = pi[0];
  fold_with_difference(x, n, tables + n);
  if (dft_failed<R>(precision<R>::forward(handle, x), pi, tables, stat)) return;
  rotate<twiddle::conjugated>(x, n, tables);
  unpack_running_odd(x, n);
  succeed<R>(pi, stat);
}

template <class R> void scos_forward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  const i64 n = pi[0];
  build_from_odd_differences(x, n);
  rotate<twiddle::plain>(x, n, tables);
  if (dft_failed<R>(precision<R>::backward(handle, x), pi, tables, stat)) return;
  if (!unfold_crossed<mean::halved>(x, n, tables + n, R(0.25), R(1), pi, tables, stat)) return;
  succeed<R>(pi, stat);
}

template <class R> void ssin_backward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  const i64 n = pi[0];
  fold_with_sum(x, n, tables + n);
  if (dft_failed<R>(precision<R>::forward(handle, x), pi, tables, stat)) return;
  unpack_running_even(x, n, tables);
  succeed<R>(pi, stat);
}

template <class R> void ssin_forward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  const i64 n = pi[0];
  build_from_even_differences(x, n);
  rotate<twiddle::conjugated>(x, n, tables);
  if (dft_failed<R>(precision<R>::backward(handle, x), pi, tables, stat)) return;
  if (n % 2 != 0) x[n / 2] = x[n / 2] * R(0.5);
  if (!unfold_mirrored(x, n, tables + n, R(0.25), R(0.5), pi, tables, stat)) return;
  succeed<R>(pi, stat);
}

}  // namespace
}  // namespace vek::pdett

VEK_TT_KERNEL(dptk_dft_scos_f, double, scos_forward)
VEK_TT_KERNEL(sptk_dft_scos_f, float, scos_forward)
VEK_TT_KERNEL(dptk_dft_scos_b, double, scos_backward)
VEK_TT_KERNEL(sptk_dft_scos_b, float, scos_backward)
VEK_TT_KERNEL(dptk_dft_ssin_f, double, ssin_forward)
VEK_TT_KERNEL(sptk_dft_ssin_f, float, ssin_forward)
VEK_TT_KERNEL(dptk_dft_ssin_b, double, ssin_backward)
VEK_TT_KERNEL(sptk_dft_ssin_b, float, ssin_backward)
