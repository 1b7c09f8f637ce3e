// Construction of a modified (square-root-free) Givens rotation: srotmg, drotmg.
//
// Given weights d1, d2 and a vector (x1, y1), the construction finds H with H (x1, y1)' =
// (x1', 0)' and new weights d1', d2' such that the weighted rotation is orthogonal. H is
// returned in param = (flag, h11, h21, h12, h22) in the compact form selected by the flag:
//   -2 identity, -1 full matrix, 0 (1 h12; h21 1), 1 (h11 1; -1 h22).
// After the construction d1' and |d2'| are brought into [rgamsq, gamsq] by powers of gamsq,
// x1' and the matching row of H by powers of gam, so that repeated use never overflows.
//
// Rounding can leave the factor u = 1 - h21*h12 of the first case at zero or below, or so
// small that the weights overflow when divided by it; the weights would then be negative or
// infinite and the range loops would not end. Such inputs (and any NaN, which makes u NaN) take
// the zeroing case: H = 0, d1' = d2' = x1' = 0. The range loops also stop once the value they
// scale is no longer finite, so no input can make them run forever.
#include <cmath>

#include "blas/kernel/qj/level1/level1.h"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::load;
using vek::store;

// The range constants. gam scales x1 and H up, gamsq scales the weights up and bounds them
// above, rgamsq scales the weights down and bounds them below, down scales x1 and H down. The
// values are those of the classic construction, inexact ones included: the double rgamsq lies
// 94 units in the last place below 2^-24, the single down multiplier 13 units above 2^-12.
template <class T>
struct RangeConstants;
template <>
struct RangeConstants<double> {
  static constexpr double gam = 4096.0;
  static constexpr double gamsq = 16777216.0;
  static constexpr double rgamsq = 5.960464477539e-8;
  static constexpr double down = 0.000244140625;
};
template <>
struct RangeConstants<float> {
  static constexpr float gam = 4096.0f;
  static constexpr float gamsq = 16777216.0f;
  static constexpr float rgamsq = 5.9604645e-8f;
  static constexpr float down = 0.000244141f;
};

template <class T>
void rotmg(T* pd1, T* pd2, T* px1, const T* py1, T* param) {
  using K = RangeConstants<T>;
  T d1 = load(pd1);
  T d2 = load(pd2);
  T x1 = load(px1);
  const T y1 = load(py1);

  auto zeroing = [&] {
    store<T>(param + 0, -1);
    for (int i = 1; i <= 4; ++i) store<T>(param + i, 0);
    store<T>(pd1, 0);
    store<T>(pd2, 0);
    store<T>(px1, 0);
  };

  if (d1 < 0) return zeroing();
  const T p2 = y1 * d2;
  if (p2 == 0) return store<T>(param + 0, -2);
  const T p1 = d1 * x1;
  const T q2 = y1 * p2;
  const T q1 = x1 * p1;

  T flag, h11 = 0, h21 = 0, h12 = 0, h22 = 0;
  if (std::fabs(q1) > std::fabs(q2)) {
    const T t = y1 / p1;
    h21 = -(d1 * t);
    h12 = t * d2;
    const T u = 1 - h21 * h12;
    if (!(u > 0)) return zeroing();
    const T new_d1 = d1 * (1 / u);
    const T new_d2 = d2 * (1 / u);
    if (!std::isfinite(new_d1) || !std::isfinite(new_d2)) return zeroing();
    x1 = x1 * u;
    d1 = new_d1;
    d2 = new_d2;
    flag = 0;
  } else {
    if (q2 < 0) return zeroing();
    const T t = x1 / p2;
    h11 = d1 * t;
    h22 = d2 * t;
    const T u = h11 * h22 + 1;
    if (!(u > 0)) return zeroing();
    // The weights change places as they are divided.
    const T new_d1 = d2 * (1 / u);
    const T new_d2 = d1 * (1 / u);
    if (!std::isfinite(new_d1) || !std::isfinite(new_d2)) return zeroing();
    x1 = u * y1;
    d1 = new_d1;
    d2 = new_d2;
    flag = 1;
  }

  // d1 into range. Before the first scaling the implicit entries of H become explicit (flag -1);
  // each pass keeps d1*x1^2 and d1*h1j^2 (up to the inexact constants).
  auto make_full_row1 = [&] {
    if (flag == 0) {
      h11 = 1;
      h22 = 1;
    } else {
      h21 = -1;
      h12 = 1;
    }
    flag = -1;
  };
  if (d1 > K::rgamsq && d1 >= K::gamsq) {
    make_full_row1();
    do {
      d1 = d1 * K::rgamsq;
      x1 = x1 * K::gam;
      h11 = h11 * K::gam;
      h12 = h12 * K::gam;
    } while (d1 >= K::gamsq && std::isfinite(d1));
  } else if (!(d1 > K::rgamsq) && d1 != 0) {
    make_full_row1();
    do {
      d1 = d1 * K::gamsq;
      x1 = x1 * K::down;
      h11 = h11 * K::down;
      h12 = h12 * K::down;
    } while (d1 <= K::rgamsq && std::isfinite(d1));
  }
  store(px1, x1);
  store(pd1, d1);

  // |d2| into range, scaling the second row of H; the flag may already be -1 from the first stage.
  auto make_full_row2 = [&] {
    if (flag > 0) {
      h21 = -1;
      h12 = 1;
      flag = -1;
    } else if (flag == 0) {
      h11 = 1;
      h22 = 1;
      flag = -1;
    }
  };
  if (std::fabs(d2) > K::rgamsq && std::fabs(d2) >= K::gamsq) {
    make_full_row2();
    do {
      d2 = d2 * K::rgamsq;
      h21 = h21 * K::gam;
      h22 = h22 * K::gam;
    } while (std::fabs(d2) >= K::gamsq && std::isfinite(d2));
  } else if (!(std::fabs(d2) > K::rgamsq) && d2 != 0) {
    make_full_row2();
    do {
      d2 = d2 * K::gamsq;
      h21 = h21 * K::down;
      h22 = h22 * K::down;
    } while (std::fabs(d2) <= K::rgamsq && std::isfinite(d2));
  }
  store(pd2, d2);

  // Only the entries that the flag does not fix are stored.
  if (flag < 0) {
    store(param + 1, h11);
    store(param + 2, h21);
    store(param + 3, h12);
    store(param + 4, h22);
  } else if (flag == 0) {
    store(param + 2, h21);
    store(param + 3, h12);
  } else {
    store(param + 1, h11);
    store(param + 4, h22);
  }
  store(param + 0, flag);
}

}  // namespace

VEK_API void vek_blas_qj_srotmg(float* dd1, float* dd2, float* dx1, const float* dy1, float* param) { rotmg(dd1, dd2, dx1, dy1, param); }
VEK_API void vek_blas_qj_drotmg(double* dd1, double* dd2, double* dx1, const double* dy1, double* param) { rotmg(dd1, dd2, dx1, dy1, param); }
