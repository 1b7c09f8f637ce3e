// clarfx and dlarfx: the members of larfx (lapack/kernel/tuned/larfx.hpp) with their orders of
// straight-line code (single complex: left 1 to 10, right 1 and 2; double: left 1 to 8, right 1
// to 10). The hidden length of side is not read.
#include "lapack/kernel/tuned/larfx.hpp"

namespace {
constexpr vek::lapack::tuned::larfx_rules clarfx_orders{.left_max = 10, .right_max = 2};
constexpr vek::lapack::tuned::larfx_rules dlarfx_orders{.left_max = 8, .right_max = 10};
}  // namespace

#define VEK_LARFX(name, T, orders)                                                                         \
  VEK_API void vek_lapack_ps_qj_##name(const char* side, const vek::i64* m, const vek::i64* n, const T* v, \
                                       const T* tau, T* c, const vek::i64* ldc, T* work, size_t) {         \
    vek::lapack::tuned::larfx<T, orders>(side, m, n, v, tau, c, ldc, work);                                \
  }

VEK_LARFX(clarfx, vek_complex8, clarfx_orders)
VEK_LARFX(dlarfx, double, dlarfx_orders)
