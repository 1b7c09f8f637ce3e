// What the four staggered kinds' kernels share around their one real DFT of length n: the test of
// a divisor read from the tables (the forward kernels make it on the half-angle sines before they
// store anything) and the success path. Their maps onto the DFT live in half_wave.hpp (kinds 2
// and 3) and quarter_wave.hpp (kinds 4 and 5).
#ifndef VEK_PDETT_STAGGERED_STEPS_HPP
#define VEK_PDETT_STAGGERED_STEPS_HPP

#include "pdett/kernel/default/trig.hpp"

namespace vek::pdett::steps {

// A divisor from the tables that compares equal to zero: code 4, -200 in stat alone.
template <class R> VEK_INLINE bool zero_divisor(R w, i64* pi, const R* tables, i64* stat) {
  if (!(w == R(0))) return false;
  report<R>(4, pi, tables, "");
  *stat = -200;
  return true;
}

template <class R> VEK_INLINE void succeed(i64* pi, i64* stat) {
  *stat = 0;
  pi[6] = 0;
}

}  // namespace vek::pdett::steps

#endif
