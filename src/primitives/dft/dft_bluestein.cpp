// Bluestein's chirp-z method inside a DFT record: an n-point DFT as a cyclic convolution of
// length M ≥ 2n − 1 through the nested interleaved complex record `conv_dft` of length M (built
// with scale flag 8). Nothing here scales; the public transforms apply the record's scale.
//
// Set-up: conv_length M first (dft_plan.hpp's convolution_length); chirp[j] = base[j² mod 2n]
// copied from a table of 2n roots (the caller's when its base length is 2n, else one made and
// released here), the index stepped as k ← k + 2j + 1 less 2n; chirp_spectrum holds the kernel
// b = conj(chirp) on 0 … n−1, mirrored to M−j, zero between, is transformed forward by conv_dft
// and multiplied by 1/M (1 divided by M in the record's precision); work_size = the nested size +
// M complex values + 64. Each block is stored in the record as soon as it exists; the builder's
// clean-up releases whatever a failing set-up left.
//
// Transform (work: M values of convolution area, then the nested record's buffer):
// w = chirp·src, zero-padded; forward conv_dft in place; w ·= chirp_spectrum; inverse conv_dft in
// place; dst = chirp·w. direction < 0 then reverses dst[1 … n−1]. A nested failure is returned at
// once with dst unwritten. The real forward forms w = src·chirp and ends with w ·= chirp before
// writing Perm; the real inverse starts from the conjugate Hermitian spectrum and writes Re(w·chirp).
#include "common/scalar.hpp"
#include "primitives/dft/dft_calls.hpp"
#include "primitives/dft/dft_plan.hpp"
#include "primitives/ps_common.hpp"

namespace vek::dft {
namespace {

template <class R>
using cx = complex_t<R>;

template <class R>
ps::status setup(dft_spec<R>* rec, int n, const void* base_v, int base_length) {
  using C = calls<R>;
  const int m = convolution_length(n);
  rec->conv_length = m;
  rec->chirp = reinterpret_cast<cx<R>*>(zq_zorsMalloc_8u(n * static_cast<int>(sizeof(cx<R>))));
  if (!rec->chirp) return ps::no_memory;
  rec->chirp_spectrum = reinterpret_cast<cx<R>*>(zq_zorsMalloc_8u(m * static_cast<int>(sizeof(cx<R>))));
  if (!rec->chirp_spectrum) return ps::no_memory;
  const cx<R>* base = static_cast<const cx<R>*>(base_v);
  void* own = nullptr;
  if (base_length == n) {
    own = C::base(2 * n);
    if (!own) return ps::no_memory;
    base = static_cast<const cx<R>*>(own);
  }
  for (int j = 0, k = 0; j < n; ++j) {
    rec->chirp[j] = base[k];
    k += 2 * j + 1;
    if (k >= 2 * n) k -= 2 * n;
  }
  if (own) zq_zorsFree(own);
  cx<R>* b = rec->chirp_spectrum;
  C::conj(rec->chirp, b, n);
  C::zero(b + n, m - n);
  for (int j = 1; j < n; ++j) b[m - j] = b[j];
  void* nested = nullptr;
  ps::status st = C::init_c(&nested, m, 8, 0);
  if (st != ps::ok) return st;
  rec->conv_dft = static_cast<dft_spec<R>*>(nested);
  st = C::fwd_c(b, b, rec->conv_dft, nullptr);
  if (st != ps::ok) return st;
  C::scale(R(1) / static_cast<R>(m), reinterpret_cast<R*>(b), 2 * m);
  std::int32_t size = 0;
  C::buffer_size_c(rec->conv_dft, &size);
  rec->work_size = size + m * static_cast<int>(sizeof(cx<R>)) + 64;
  return ps::ok;
}

// Steps 2 to 5 of the convolution on w (n values written, M in all).
template <class R>
ps::status convolve(const dft_spec<R>* rec, cx<R>* w, int n) {
  using C = calls<R>;
  const int m = rec->conv_length;
  auto* nested = reinterpret_cast<std::uint8_t*>(w + m);
  if (n < m) C::zero(w + n, m - n);
  ps::status st = C::fwd_c(w, w, rec->conv_dft, nested);
  if (st != ps::ok) return st;
  C::mul_in_place(rec->chirp_spectrum, w, m);
  return C::inv_c(w, w, rec->conv_dft, nested);
}

template <class T>
void reverse_tail(T* d, int n) {
  for (int j = 1; j < n - j; ++j) {
    const T t = d[j];
    d[j] = d[n - j];
    d[n - j] = t;
  }
}

template <class R>
ps::status complex_transform(const void* rec_v, const cx<R>* src, cx<R>* dst, int n, int dir, void* work) {
  const auto* rec = static_cast<const dft_spec<R>*>(rec_v);
  auto* w = static_cast<cx<R>*>(work);
  calls<R>::mul(rec->chirp, src, w, n);
  const ps::status st = convolve(rec, w, n);
  if (st != ps::ok) return st;
  calls<R>::mul(rec->chirp, w, dst, n);
  if (dir < 0) reverse_tail(dst, n);
  return ps::ok;
}

template <class R>
ps::status split_transform(const void* rec_v, const R* sre, const R* sim, R* dre, R* dim, int dir, void* work) {
  const auto* rec = static_cast<const dft_spec<R>*>(rec_v);
  const int n = rec->length;
  auto* w = static_cast<cx<R>*>(work);
  for (int j = 0; j < n; ++j) w[j] = vek::mul(cx<R>{sre[j], sim[j]}, rec->chirp[j]);
  const ps::status st = convolve(rec, w, n);
  if (st != ps::ok) return st;
  for (int j = 0; j < n; ++j) {
    const cx<R> v = vek::mul(w[j], rec->chirp[j]);
    dre[j] = v.re;
    dim[j] = v.im;
  }
  if (dir < 0) {
    reverse_tail(dre, n);
    reverse_tail(dim, n);
  }
  return ps::ok;
}

// The position of Re X_k (1 ≤ k ≤ (n−1)/2) in the Perm layout of n reals.
constexpr int perm_position(int k, int n) { return n % 2 ? 2 * k - 1 : 2 * k; }

template <class R>
ps::status real_forward(const void* rec_v, const R* src, R* dst, void* work) {
  const auto* rec = static_cast<const dft_spec<R>*>(rec_v);
  const int n = rec->length;
  auto* w = static_cast<cx<R>*>(work);
  for (int j = 0; j < n; ++j) w[j] = vek::mul(rec->chirp[j], src[j]);
  const ps::status st = convolve(rec, w, n);
  if (st != ps::ok) return st;
  calls<R>::mul_in_place(rec->chirp, w, n);
  dst[0] = w[0].re;
  if (n % 2 == 0) dst[1] = w[n / 2].re;
  for (int k = 1; k <= (n - 1) / 2; ++k) {
    dst[perm_position(k, n)] = w[k].re;
    dst[perm_position(k, n) + 1] = w[k].im;
  }
  return ps::ok;
}

template <class R>
ps::status real_inverse(const void* rec_v, const R* src, R* dst, void* work) {
  const auto* rec = static_cast<const dft_spec<R>*>(rec_v);
  const int n = rec->length;
  auto* w = static_cast<cx<R>*>(work);
  w[0] = {src[0], R(0)};
  if (n % 2 == 0) w[n / 2] = {src[1], R(0)};
  for (int k = 1; k <= (n - 1) / 2; ++k) {
    const R re = src[perm_position(k, n)], im = src[perm_position(k, n) + 1];
    w[k] = {re, -im};
    w[n - k] = {re, im};
  }
  calls<R>::mul_in_place(rec->chirp, w, n);
  const ps::status st = convolve(rec, w, n);
  if (st != ps::ok) return st;
  for (int j = 0; j < n; ++j) dst[j] = w[j].re * rec->chirp[j].re - w[j].im * rec->chirp[j].im;
  return ps::ok;
}

}  // namespace
}  // namespace vek::dft

using namespace vek::dft;

VEK_API int zq_ownsInitAllocDftConv_64f(void* record, int n, const void* base, int base_length) {
  return setup<double>(static_cast<dft_spec<double>*>(record), n, base, base_length);
}
VEK_API int zq_ownsInitAllocDftConv_32f(void* record, int n, const void* base, int base_length) {
  return setup<float>(static_cast<dft_spec<float>*>(record), n, base, base_length);
}
VEK_API int zq_ownscDft_Conv_64fc(const void* record, const vek_complex16* src, vek_complex16* dst, int n, int dir,
                                  void* work) {
  return complex_transform<double>(record, src, dst, n, dir, work);
}
VEK_API int zq_ownscDft_Conv_32fc(const void* record, const vek_complex8* src, vek_complex8* dst, int n, int dir,
                                  void* work) {
  return complex_transform<float>(record, src, dst, n, dir, work);
}
VEK_API int zq_ownscDft_Conv_64f(const void* record, const double* srcRe, const double* srcIm, double* dstRe,
                                 double* dstIm, int dir, void* work) {
  return split_transform<double>(record, srcRe, srcIm, dstRe, dstIm, dir, work);
}
VEK_API int zq_ownscDft_Conv_32f(const void* record, const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                                 int dir, void* work) {
  return split_transform<float>(record, srcRe, srcIm, dstRe, dstIm, dir, work);
}
VEK_API int zq_ownsrDftFwd_Conv_64f(const void* record, const double* src, double* dst, void* work) {
  return real_forward<double>(record, src, dst, work);
}
VEK_API int zq_ownsrDftFwd_Conv_32f(const void* record, const float* src, float* dst, void* work) {
  return real_forward<float>(record, src, dst, work);
}
VEK_API int zq_ownsrDftInv_Conv_64f(const void* record, const double* src, double* dst, void* work) {
  return real_inverse<double>(record, src, dst, work);
}
VEK_API int zq_ownsrDftInv_Conv_32f(const void* record, const float* src, float* dst, void* work) {
  return real_inverse<float>(record, src, dst, work);
}
