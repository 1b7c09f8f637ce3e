// The small-radix forms run in the scalar model (bit for bit the kernels) and counted. The model
// and the counts of each length are units of their own: the build writes two per length, each
// instantiating smallradix_model_forms.hpp for its length, so the tests' copies of the
// straight-line forms are compiled a length at a time like the kernels.
#pragma once

#include <complex>
#include <vector>

namespace srt {

// The forms run in scalar_arith reproduce the kernels bit for bit: the kernels' order of operations
// is the forms'.
template <int N, bool Forward> std::vector<std::complex<double>> model(const std::vector<std::complex<double>>& x,
                                                                      double scale);

// Products by constants (plain and by i·c) and additions or subtractions of complex values of the
// forms of one length; exchanges of halves and negations are exact and not counted.
struct counts {
  long products = 0, additions = 0;
};
template <int N, bool Forward> counts counted();

}  // namespace srt
