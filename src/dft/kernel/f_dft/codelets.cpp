// Straight-line single-complex transforms of length 2 and 4, forward and backward, for the node's
// 1-D slots. Every input is read before any output is written (in place works); the scale of the
// direction multiplies the inputs first, unless it compares equal to 1 (NaN multiplies). Order:
// length 2: X0 = x0 + x1, X1 = x0 - x1; length 4: t1 = x0 + x2, t2 = x0 - x2, t3 = x1 + x3,
// t4 = x1 - x3, X0 = t1 + t3, X2 = t1 - t3, forward X1 = t2 - i t4, X3 = t2 + i t4 (backward the
// two exchanged); all in single precision, part by part.
#include <cmath>
#include <cstring>

#include "dft/dft_node.hpp"

namespace {

enum class way { forward, backward };

template <int N, way W>
int32_t codelet(void* in, void* out, dft_node* node, void*) {
  float x[2 * N];
  std::memcpy(x, in, sizeof x);
  const float s = W == way::forward ? node->forward_scale_f : node->backward_scale_f;
  if (s != 1.0f || std::isnan(s))
    for (float& v : x) v = v * s;
  float X[2 * N];
  if constexpr (N == 2) {
    X[0] = x[0] + x[2], X[1] = x[1] + x[3];
    X[2] = x[0] - x[2], X[3] = x[1] - x[3];
  } else {
    const float t1r = x[0] + x[4], t1i = x[1] + x[5];
    const float t2r = x[0] - x[4], t2i = x[1] - x[5];
    const float t3r = x[2] + x[6], t3i = x[3] + x[7];
    const float t4r = x[2] - x[6], t4i = x[3] - x[7];
    X[0] = t1r + t3r, X[1] = t1i + t3i;
    X[4] = t1r - t3r, X[5] = t1i - t3i;
    if constexpr (W == way::forward) {
      X[2] = t2r + t4i, X[3] = t2i - t4r;
      X[6] = t2r - t4i, X[7] = t2i + t4r;
    } else {
      X[2] = t2r - t4i, X[3] = t2i + t4r;
      X[6] = t2r + t4i, X[7] = t2i - t4r;
    }
  }
  std::memcpy(out, X, sizeof X);
  return 0;
}

}  // namespace

VEK_API int32_t vek_dft_qj_xc_f2_1df(void* i, void* o, dft_node* n, void* w) { return codelet<2, way::forward>(i, o, n, w); }
VEK_API int32_t vek_dft_qj_xc_f2_1db(void* i, void* o, dft_node* n, void* w) { return codelet<2, way::backward>(i, o, n, w); }
VEK_API int32_t vek_dft_qj_xc_f4_1df(void* i, void* o, dft_node* n, void* w) { return codelet<4, way::forward>(i, o, n, w); }
VEK_API int32_t vek_dft_qj_xc_f4_1db(void* i, void* o, dft_node* n, void* w) { return codelet<4, way::backward>(i, o, n, w); }
