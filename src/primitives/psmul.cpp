// Element-wise complex products of single and double complex arrays: the checked entries
// zq_zorsMul_*, the kernels behind them and the pair products zq_ownps_Mpy2/Mpy3 that the
// spectrum products use. The order of roundings and the sweep are in ps_products.hpp; the kernels
// differ only in their sweep rules:
// - single complex: fewer than 5 elements one at a time, else single elements until the
//   destination is on 16 bytes, then passes of 4 values;
// - double complex, out of place: passes of 2 values; streaming stores when the destination and
//   one source are on 16 bytes and more than 10,922 passes remain (len above 21,845);
// - double complex, in place: streaming stores when the array is on 16 bytes, the source on 8 and
//   more than 16,384 passes remain (len above 32,769);
// - the pair products: passes chosen by the operands' alignment, cached stores.
#include "primitives/ps_products.hpp"

namespace vek::ps {
namespace {

using S = product_rules::stream_if;
constexpr product_rules mul_32fc{.singles_below = 5, .align_dst = true, .stream_when = S::never, .stream_over = 0};
constexpr product_rules mul_64fc{
    .singles_below = 0, .align_dst = false, .stream_when = S::dst_and_a_source_on16, .stream_over = 10922};
constexpr product_rules mul_64fc_in_place{
    .singles_below = 0, .align_dst = false, .stream_when = S::dst_on16_src_on8, .stream_over = 16384};

}  // namespace
}  // namespace vek::ps

using vek::ps::check_args;
using vek::ps::complex_products;
using vek::ps::second;

// An unchecked out-of-place product, an unchecked in-place product (the array is the second
// operand), and the checked entries over them.
#define VEK_PS_PRODUCT3(name, R, rules)                                                               \
  VEK_API void name(const vek::complex_t<R>* a, const vek::complex_t<R>* b, vek::complex_t<R>* d, int n) { \
    complex_products<second::plain, R>(a, b, d, n, vek::ps::rules);                                  \
  }
#define VEK_PS_PRODUCT2(name, R, rules)                                            \
  VEK_API void name(const vek::complex_t<R>* a, vek::complex_t<R>* b, int n) {     \
    complex_products<second::plain, R>(a, b, b, n, vek::ps::rules);                \
  }
#define VEK_PS_CHECKED3(name, kernel, R)                                                             \
  VEK_API int name(const vek::complex_t<R>* a, const vek::complex_t<R>* b, vek::complex_t<R>* d, int n) { \
    const int st = check_args(n, a, b, d);                                                          \
    if (st == vek::ps::ok) kernel(a, b, d, n);                                                      \
    return st;                                                                                      \
  }
#define VEK_PS_CHECKED2(name, kernel, R)                                      \
  VEK_API int name(const vek::complex_t<R>* a, vek::complex_t<R>* b, int n) { \
    const int st = check_args(n, a, b);                                      \
    if (st == vek::ps::ok) kernel(a, b, n);                                  \
    return st;                                                               \
  }

VEK_PS_PRODUCT3(zq_ownsMul_32fc, float, mul_32fc)
VEK_PS_PRODUCT2(zq_ownsMul_32fc_I, float, mul_32fc)
VEK_PS_PRODUCT3(zq_ownsMul_64fc, double, mul_64fc)
VEK_PS_PRODUCT2(zq_ownsMul_64fc_I, double, mul_64fc_in_place)
VEK_PS_PRODUCT3(zq_ownps_Mpy3_32fc, float, pair_rules)
VEK_PS_PRODUCT3(zq_ownps_Mpy3_64fc, double, pair_rules)
VEK_PS_PRODUCT2(zq_ownps_Mpy2_32fc, float, pair_rules)
VEK_PS_PRODUCT2(zq_ownps_Mpy2_64fc, double, pair_rules)

VEK_PS_CHECKED3(zq_zorsMul_32fc, zq_ownsMul_32fc, float)
VEK_PS_CHECKED3(zq_zorsMul_64fc, zq_ownsMul_64fc, double)
VEK_PS_CHECKED2(zq_zorsMul_32fc_I, zq_ownsMul_32fc_I, float)
VEK_PS_CHECKED2(zq_zorsMul_64fc_I, zq_ownsMul_64fc_I, double)
