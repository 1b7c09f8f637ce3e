// Construction of a Givens rotation: real (srotg, drotg) and complex (crotg, zrotg).
//
// Both constructions evaluate their classic formulas directly whenever every intermediate
// square and the results lie in the normal range, so ordinary inputs get exactly the bits of
// those formulas. Only when a square or a sum overflows, or underflows below the normal range
// while the inputs are finite and nonzero, are the inputs rescaled by a power of two (exact) and
// the rotation computed on the rescaled values; c and s are ratios and do not change, r (or the
// new ca) is scaled back.
#include <cmath>
#include <limits>

#include "blas/kernel/qj/level1/level1.h"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::load;
using vek::store;

template <class T>
bool in_normal_range(T v) {
  return v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max();
}

// ---- real rotation ----

template <class T>
struct RealRotation {
  T r, c, s;
};

// r = scale * sqrt((a/scale)^2 + (b/scale)^2) with scale = |a| + |b|, given roe's sign (a
// negative zero or a NaN roe counts as positive), then c = a/r and s = b/r.
template <class T>
RealRotation<T> real_rotation(T a, T b, T roe) {
  const T scale = std::fabs(a) + std::fabs(b);
  const T as = a / scale;
  const T bs = b / scale;
  T r = scale * std::sqrt(as * as + bs * bs);
  if (roe < 0) r = -r;
  return {r, a / r, b / r};
}

template <class T>
void rotg_real(T* pa, T* pb, T* pc, T* ps) {
  const T a = load(pa);
  const T b = load(pb);
  const bool a_dominates = std::fabs(a) > std::fabs(b);
  const T roe = a_dominates ? a : b;
  if (std::fabs(a) + std::fabs(b) == 0) {
    store<T>(pc, 1);
    store<T>(ps, 0);
    store<T>(pa, 0);
    store<T>(pb, 0);
    return;
  }
  RealRotation<T> rot = real_rotation(a, b, roe);
  // |a| + |b| overflowed, or r fell below the normal range and lost digits: redo the
  // computation with the larger magnitude brought to [1, 2).
  if (!in_normal_range(std::fabs(rot.r)) && std::isfinite(a) && std::isfinite(b)) {
    const int e = std::ilogb(std::fmax(std::fabs(a), std::fabs(b)));
    rot = real_rotation(std::scalbn(a, -e), std::scalbn(b, -e), roe);
    rot.r = std::scalbn(rot.r, e);
  }
  // z lets the caller rebuild c and s from one number. The comparisons are ordered, so a NaN
  // input (neither |a| > |b| nor |b| >= |a|) leaves z = 1.
  T z = 1;
  if (a_dominates)
    z = rot.s;
  else if (std::fabs(b) >= std::fabs(a) && rot.c != 0)
    z = 1 / rot.c;
  store(pc, rot.c);
  store(ps, rot.s);
  store(pa, rot.r);
  store(pb, z);
}

// ---- complex rotation ----

// Both parts compare equal to zero. A plain function of the parts rather than the forced-inline
// vek::is_zero: that changes how the compiler schedules the rotation around the test, and with
// it which NaN payload the results carry.
template <class R>
bool is_zero(R re, R im) {
  return re == 0 && im == 0;
}

// The rotation for ca and cb when a sum of squares left the normal range. Each value's phase
// and modulus are taken at its own scale (the larger part brought to [1, 2)); the norm, c and s
// are formed at the scale of the larger value, where the smaller one may underflow harmlessly;
// the new ca is scaled back.
template <class R>
void rotg_complex_rescaled(R ar, R ai, R br, R bi, R& c, R& sr, R& si, R& car, R& cai) {
  const int ea = std::ilogb(std::fmax(std::fabs(ar), std::fabs(ai)));
  const R arn = std::scalbn(ar, -ea);
  const R ain = std::scalbn(ai, -ea);
  const R an = std::sqrt(arn * arn + ain * ain);
  const R alr = arn / an;
  const R ali = ain / an;

  R bn = 0;
  int eb = ea;
  if (!is_zero(br, bi)) {
    eb = std::ilogb(std::fmax(std::fabs(br), std::fabs(bi)));
    const R brn = std::scalbn(br, -eb);
    const R bin = std::scalbn(bi, -eb);
    bn = std::sqrt(brn * brn + bin * bin);
  }
  const int e = ea > eb ? ea : eb;
  const R a_e = std::scalbn(an, ea - e);
  const R b_e = std::scalbn(bn, eb - e);
  const R norm_e = std::sqrt(a_e * a_e + b_e * b_e);
  const R br_e = std::scalbn(br, -e);
  const R bi_e = std::scalbn(bi, -e);
  c = a_e / norm_e;
  sr = (alr * br_e + ali * bi_e) / norm_e;
  si = (ali * br_e - alr * bi_e) / norm_e;
  car = std::scalbn(norm_e * alr, e);
  cai = std::scalbn(norm_e * ali, e);
}

template <class R>
void rotg_complex(vek::complex_t<R>* pca, const vek::complex_t<R>* pcb, R* pc, vek::complex_t<R>* ps) {
  using C = vek::complex_t<R>;
  const C ca = load(pca);
  const C cb = load(pcb);
  const R ar = ca.re, ai = ca.im, br = cb.re, bi = cb.im;
  const R ssa = ar * ar + ai * ai;
  const R ssb = br * br + bi * bi;

  const bool finite = std::isfinite(ar) && std::isfinite(ai) && std::isfinite(br) && std::isfinite(bi);
  const bool a_nonzero = !is_zero(ar, ai);
  const bool b_nonzero = !is_zero(br, bi);
  if (finite && a_nonzero && (!in_normal_range(ssa) || (b_nonzero && !in_normal_range(ssb)))) {
    R c, sr, si, car, cai;
    rotg_complex_rescaled(ar, ai, br, bi, c, sr, si, car, cai);
    store(pc, c);
    store(ps, C{sr, si});
    store(pca, C{car, cai});
    return;
  }

  const R abs_ca = std::sqrt(ssa);
  if (abs_ca == 0) {
    store<R>(pc, 0);
    store(ps, C{1, 0});
    store(pca, cb);
    return;
  }
  const R abs_cb = std::sqrt(ssb);
  const R scale = abs_cb + abs_ca;
  const R x1 = ar / scale, x2 = ai / scale, x3 = br / scale, x4 = bi / scale;
  // The four squares are added left to right.
  const R norm = scale * std::sqrt(x1 * x1 + x2 * x2 + x3 * x3 + x4 * x4);
  const R alr = ar / abs_ca;
  const R ali = ai / abs_ca;
  // s = alpha * conj(cb) / norm, the real part's products first.
  store(pc, abs_ca / norm);
  store(ps, C{(alr * br + ali * bi) / norm, (ali * br - alr * bi) / norm});
  store(pca, C{norm * alr, norm * ali});
}

}  // namespace

VEK_API void vek_blas_qj_srotg(float* a, float* b, float* c, float* s) { rotg_real(a, b, c, s); }
VEK_API void vek_blas_qj_drotg(double* a, double* b, double* c, double* s) { rotg_real(a, b, c, s); }
VEK_API void vek_blas_qj_crotg(vek_complex8* ca, const vek_complex8* cb, float* c, vek_complex8* s) { rotg_complex<float>(ca, cb, c, s); }
VEK_API void vek_blas_qj_zrotg(vek_complex16* ca, const vek_complex16* cb, double* c, vek_complex16* s) { rotg_complex<double>(ca, cb, c, s); }
