// The small-radix double complex DFT kernels of lengths 2 to 64 and the two exported tables
// vek_dft_qj_zsmallradix_forward / _inverse (entry n - 2 is length n, 63 entries each, no
// terminator, constant-initialised).
//
// Each kernel (input, output, node, workspace) -> 0 computes X_j = scale·sum_k x_k W_n^(jk) on n
// interleaved complex doubles in natural order, W_n = exp(-2 pi i/n) with the node's forward_scale
// (forward) or exp(+2 pi i/n) with its backward_scale (inverse); it reads only that one field of
// the node and never the workspace. Order of work: the scale is read, then all n inputs are loaded
// (each as two 8-byte halves, so only 8-byte alignment is needed), the form of the length
// (forms.hpp, chosen by members.hpp) runs in registers and the kernel's own stack, and each output
// is multiplied by the scale once, as its last operation, and stored as two halves. Because every
// load precedes the first store, input and output may be the same array or overlap in any way.
// No loop, branch, call or allocation; nothing fails.
#include "dft/kernel/smallradix/tables.h"
#include "dft/kernel/smallradix/arith.hpp"
#include "dft/kernel/smallradix/members.hpp"

namespace vek::dft::smallradix {
namespace {

template <int N, direction D> int32_t kernel(void* input, void* output, dft_node* node, void*) {
  const double scale = D == direction::forward ? node->forward_scale : node->backward_scale;
  const double* x = static_cast<const double*>(input);
  double* y = static_cast<double*>(output);
  sse::d2 v[N];
  static_for<N>([&](auto k) VEK_INLINE_LAMBDA { v[k.value] = sse::load_halves(x + 2 * k.value); });
  transform<N, D, simd_arith>(v);
  const sse::d2 s = sse::splat(scale);
  static_for<N>([&](auto k) VEK_INLINE_LAMBDA { sse::store_halves(y + 2 * k.value, sse::mul(v[k.value], s)); });
  return 0;
}

}  // namespace
}  // namespace vek::dft::smallradix


using vek::dft::smallradix::direction;
using vek::dft::smallradix::kernel;

#define VEK_SMALLRADIX_FWD(n, m, p, q) kernel<n, direction::forward>,
#define VEK_SMALLRADIX_INV(n, m, p, q) kernel<n, direction::inverse>,
constinit const kernel_1d_fn vek_dft_qj_zsmallradix_forward[63] = {VEK_SMALLRADIX_MEMBERS(VEK_SMALLRADIX_FWD)};
constinit const kernel_1d_fn vek_dft_qj_zsmallradix_inverse[63] = {VEK_SMALLRADIX_MEMBERS(VEK_SMALLRADIX_INV)};
#undef VEK_SMALLRADIX_FWD
#undef VEK_SMALLRADIX_INV
