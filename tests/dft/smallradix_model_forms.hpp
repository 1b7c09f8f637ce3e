// The definitions of smallradix_model.hpp, included by the two generated units of each length:
//   VEK_SMALLRADIX_MODEL_UNIT(n)   the model of both directions
//   VEK_SMALLRADIX_COUNT_UNIT(n)   the counts of both directions
#pragma once

#include "dft/kernel/smallradix/arith.hpp"
#include "dft/kernel/smallradix/members.hpp"
#include "smallradix_model.hpp"

namespace srt {

namespace sr = vek::dft::smallradix;

// The transform runs in place on an array of N scalar values, so x must hold at least N entries.
// The scale is applied only afterwards, as one separate product per real and imaginary part;
// folding it into the forms could change the rounding and break the bitwise comparison.
template <int N, bool Forward> std::vector<std::complex<double>> model(const std::vector<std::complex<double>>& x,
                                                                      double scale) {
  sr::scalar_value v[N];
  for (int k = 0; k < N; ++k) v[k] = {x[k].real(), x[k].imag()};
  sr::transform<N, Forward ? sr::direction::forward : sr::direction::inverse, sr::scalar_arith>(v);
  std::vector<std::complex<double>> y(N);
  for (int k = 0; k < N; ++k) y[k] = {v[k].re * scale, v[k].im * scale};
  return y;
}

// The counting arithmetic: the scalar model, counting as it goes.
struct counting_arith {
  using value = sr::scalar_value;
  // One tally serves every length and direction, so counted() must zero it before its run, and two
  // counts must not run at the same time.
  static inline counts tally;
  static value add(value a, value b) { return ++tally.additions, sr::scalar_arith::add(a, b); }
  static value sub(value a, value b) { return ++tally.additions, sr::scalar_arith::sub(a, b); }
  // A complex value times a real constant counts as one product, although it takes two real
  // multiplications.
  static value mulc(value v, double c) { return ++tally.products, sr::scalar_arith::mulc(v, c); }
  static value mul_ic(value v, double c) { return ++tally.products, sr::scalar_arith::mul_ic(v, c); }
  static value times_i(value v) { return sr::scalar_arith::times_i(v); }
  static value neg(value v) { return sr::scalar_arith::neg(v); }
};
// The input is all zeros because only the number of operations matters: the forms are
// straight-line code, so the values do not change what is tallied.
template <int N, bool Forward> counts counted() {
  counting_arith::tally = {};
  sr::scalar_value v[N] = {};
  sr::transform<N, Forward ? sr::direction::forward : sr::direction::inverse, counting_arith>(v);
  return counting_arith::tally;
}

}  // namespace srt

#define VEK_SMALLRADIX_MODEL_UNIT(n)                                                                       \
  template std::vector<std::complex<double>> srt::model<n, true>(const std::vector<std::complex<double>>&, \
                                                                 double);                                  \
  template std::vector<std::complex<double>> srt::model<n, false>(const std::vector<std::complex<double>>&, \
                                                                  double);
#define VEK_SMALLRADIX_COUNT_UNIT(n)          \
  template srt::counts srt::counted<n, true>(); \
  template srt::counts srt::counted<n, false>();
