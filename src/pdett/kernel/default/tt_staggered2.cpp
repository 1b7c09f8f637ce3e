// The second staggered cosine and sine transform kernels (kinds 4 and 5), forward (_f) and
// backward (_b), each one real DFT of length n on f[0..n-1]. Both kernels of a kind give, unscaled,
//   scos2: y_k = 2 sum_{j=0}^{n-1} x_j cos(pi (2j+1)(2k+1) / (4n))
//   ssin2: y_k = 2 sum_{j=0}^{n-1} x_j sin(pi (2j+1)(2k+1) / (4n)),
// the forward kernels through the inverses of the backward kernel's steps in reverse order.
// Tables: the pairs from tables[0], the quarter-angle sines q_i = tables[n+i] (i < n), the
// half-angle sines w_j = tables[2n+j] (j < n/2). Backward: weight x_i q_i, fold, forward DFT,
// unpack, running sum V := V + 2 x_j. Forward: differences, build, twiddle, backward DFT, unfold
// dividing by w (zero: code 4, -200), divide by the product 4 q_i (never tested, as a zero q
// gives an infinite entry). The order of each shared step is in staggered_steps.hpp.
// The single-precision kernels compute the same transforms by the direct maps of quarter_wave.hpp
// (one DFT call each as well), and take the steps above only for an odd n whose scratch block the
// core refuses.
#include "pdett/kernel/default/quarter_wave.hpp"
#include "pdett/kernel/default/staggered_steps.hpp"

namespace vek::pdett {
namespace {

using namespace steps;

template <class R> VEK_INLINE void weight(R* x, i64 n, const R* q) {
  for (i64 i = 0; i < n; ++i) x[i] = x[i] * q[i];
}

template <class R> VEK_INLINE void divide(R* x, i64 n, const R* q) {
  for (i64 i = 0; i < n; ++i) x[i] = x[i] / (R(4) * q[i]);
}

// The direct maps where the precision takes them; false when the steps must run.
template <quarter::wave W, quarter::exponent E, class R>
VEK_INLINE bool direct(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  if constexpr (precision<R>::staggered2 == second_staggered::direct)
    return quarter::transform<W, E>(x, handle, pi, tables, stat);
  else
    return false;
}

template <class R> void scos2_backward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  if (direct<quarter::wave::cosine, quarter::exponent::minus>(x, handle, pi, tables, stat)) return;
  const i64 n = pi[0];
  weight(x, n, tables + n);
  fold_with_sum(x, n, tables + 2 * n);
  if (dft_failed<R>(precision<R>::forward(handle, x), pi, tables, stat)) return;
  unpack_running_even(x, n, tables);
  R v = x[n - 1];
  for (i64 j = n - 2; j >= 0; --j) {
    v = v + R(2) * x[j];
    x[j] = v;
  }
  succeed<R>(pi, stat);
}

template <class R> void scos2_forward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  if (direct<quarter::wave::cosine, quarter::exponent::plus>(x, handle, pi, tables, stat)) return;
  const i64 n = pi[0];
  for (i64 i = 0; i + 1 < n; ++i) x[i] = x[i] - x[i + 1];
  x[n - 1] = R(2) * x[n - 1];
  build_from_even_differences(x, n);
  rotate<twiddle::conjugated>(x, n, tables);
  if (dft_failed<R>(precision<R>::backward(handle, x), pi, tables, stat)) return;
  if (!unfold_mirrored(x, n, tables + 2 * n, R(0.5), R(1), pi, tables, stat)) return;
  divide(x, n, tables + n);
  succeed<R>(pi, stat);
}

template <class R> void ssin2_backward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  if (direct<quarter::wave::sine, quarter::exponent::minus>(x, handle, pi, tables, stat)) return;
  const i64 n = pi[0];
  weight(x, n, tables + n);
  fold_with_difference(x, n, tables + 2 * n);
  if (dft_failed<R>(precision<R>::forward(handle, x), pi, tables, stat)) return;
  rotate<twiddle::conjugated>(x, n, tables);
  unpack_running_odd(x, n);
  R v = x[0];
  for (i64 j = 1; j < n; ++j) {
    v = v + R(2) * x[j];
    x[j] = v;
  }
  succeed<R>(pi, stat);
}

template <class R> void ssin2_forward(R* x, vek_dft_handle* handle, i64* pi, R* tables, i64* stat) {
  if (direct<quarter::wave::sine, quarter::exponent::plus>(x, handle, pi, tables, stat)) return;
  const i64 n = pi[0];
  for (i64 j = n - 1; j >= 1; --j) x[j] = x[j] - x[j - 1];
  x[0] = R(2) * x[0];  // R_0 = 2 g_0: the build below takes entry 0 as it stands
  build_from_odd_differences(x, n);
  rotate<twiddle::plain>(x, n, tables);
  if (dft_failed<R>(precision<R>::backward(handle, x), pi, tables, stat)) return;
  if (!unfold_crossed<mean::summed>(x, n, tables + 2 * n, R(0.5), R(2), pi, tables, stat)) return;
  divide(x, n, tables + n);
  succeed<R>(pi, stat);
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
