// The staggered cosine and staggered sine transform kernels, forward (_f) and backward (_b), each
// one real DFT of length n on the n entries x it is given. Results, unscaled:
//   scos_f: y_k = 2 [x_0/2 + sum_{j=1}^{n-1} x_j cos(pi j (2k+1) / (2n))]
//   scos_b: y_k = 2 sum_{j=0}^{n-1} x_j cos(pi (2j+1) k / (2n))
//   ssin_f: y_k = 2 [sum_{j=0}^{n-2} x_j sin(pi (j+1) (2k+1) / (2n)) + (-1)^k x_{n-1}/2]
//   ssin_b: y_k = 2 sum_{j=0}^{n-1} x_j sin(pi (2j+1) (k+1) / (2n))
// The kernels follow the index maps of half_wave.hpp: scos_b is dct2 (forward DFT), scos_f is
// dct3 (backward DFT); the sine kernels reduce to them by sin(pi (2j+1)(k+1)/(2n)) =
// (-1)^j cos(pi (2j+1)(n-1-k)/(2n)): ssin_b = dct2 of (-1)^j x_j, written backwards, ssin_f =
// (-1)^k dct3 of x read backwards. The older steps (fold with the half-angle sines, unpack with
// running sums, unfold dividing by the half-angle sines) are not used here: their running sums
// carry each rounding of the DFT across the array, and the divisions by sines as small as
// pi/(2n) amplify it by up to 2n/pi. The forward kernels still test the half-angle sines they
// divided by (a zero one: code 4, -200), before anything is stored. In place, no allocation: the
// reordering moves blocks through one block of 8 KiB on the stack.
#include "pdett/kernel/default/half_wave.hpp"
#include "pdett/kernel/default/staggered_steps.hpp"

namespace vek::pdett {
namespace {

using half::order;
using half::parity_sign;

template <class R> void scos_backward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  const i64 n = pi[0];
  if (!half::dct2<parity_sign::none, order::natural>(x, n, handle, pi, tables, stat)) return;
  steps::succeed<R>(pi, stat);
}

template <class R> void scos_forward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  const i64 n = pi[0];
  if (half::divisor_missing(n, tables, pi, stat)) return;
  if (!half::dct3<parity_sign::none, order::natural>(x, n, handle, pi, tables, stat)) return;
  steps::succeed<R>(pi, stat);
}

template <class R> void ssin_backward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  const i64 n = pi[0];
  if (!half::dct2<parity_sign::alternate, order::reversed>(x, n, handle, pi, tables, stat)) return;
  steps::succeed<R>(pi, stat);
}

template <class R> void ssin_forward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  const i64 n = pi[0];
  if (half::divisor_missing(n, tables, pi, stat)) return;
  if (!half::dct3<parity_sign::alternate, order::reversed>(x, n, handle, pi, tables, stat)) return;
  steps::succeed<R>(pi, stat);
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
