// The body of the small-radix kernels (kernel.hpp), included by the generated unit of each length,
// which instantiates both directions of its length:
//   VEK_SMALLRADIX_LENGTH_UNIT(n)
#pragma once

#include "dft/kernel/smallradix/arith.hpp"
#include "dft/kernel/smallradix/kernel.hpp"

namespace vek::dft::smallradix {

template <int N, direction D> int32_t kernel(void* input, void* output, dft_node* node, void*) {
  const double scale = D == direction::forward ? node->forward_scale : node->backward_scale;
  const double* x = static_cast<const double*>(input);
  double* y = static_cast<double*>(output);
  sse::d2 v[N];
  // Element k starts at double 2k because each complex value takes two doubles: with N = 3 the
  // loads begin at x, x + 2 and x + 4.
  static_for<N>([&](auto k) VEK_INLINE_LAMBDA { v[k.value] = sse::load_halves(x + 2 * k.value); });
  // The form overwrites v in place, so afterwards v[k] holds output k, still unscaled, and the
  // inputs survive in v no longer.
  transform<N, D, simd_arith>(v);
  const sse::d2 s = sse::splat(scale);
  static_for<N>([&](auto k) VEK_INLINE_LAMBDA { sse::store_halves(y + 2 * k.value, sse::mul(v[k.value], s)); });
  return 0;
}

}  // namespace vek::dft::smallradix

// Expand this at global scope: the explicit instantiations name the template by its full path and
// may not sit inside an unrelated namespace.
#define VEK_SMALLRADIX_LENGTH_UNIT(n)                                                                        \
  template int32_t vek::dft::smallradix::kernel<n, vek::dft::smallradix::direction::forward>(void*, void*, \
                                                                                              dft_node*, void*); \
  template int32_t vek::dft::smallradix::kernel<n, vek::dft::smallradix::direction::inverse>(void*, void*, \
                                                                                              dft_node*, void*);
