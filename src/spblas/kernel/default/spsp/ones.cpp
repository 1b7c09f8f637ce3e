// The scalar helpers of the sparse layer, both integer builds:
//   ones       stores 1 (complex: (1, +0)),
//   neones     negates in place by flipping the sign bit of each part (+0 becomes -0, a NaN keeps
//              its payload),
//   zerocheck  stores 0 in an integer flag of the build's width when the value compares equal to
//              zero (-0 included; complex: both parts), else 1 (a NaN part gives 1).
#include <cstring>

#include "spblas/kernel/default/spsp/spsp_common.hpp"

namespace vek::spsp {

template <class R>
VEK_INLINE R flip_sign(R x) {
  using bits_t = std::conditional_t<sizeof(R) == 4, std::uint32_t, std::uint64_t>;
  bits_t u;
  std::memcpy(&u, &x, sizeof u);
  u ^= bits_t{1} << (8 * sizeof(R) - 1);
  std::memcpy(&x, &u, sizeof u);
  return x;
}

template <class T, class I>
void ones(T* x) {
  *x = one_of<T>();
}

template <class T, class I>
void neones(T* x) {
  if constexpr (is_complex_v<T>) *x = T{flip_sign(x->re), flip_sign(x->im)};
  else *x = flip_sign(*x);
}

template <class T, class I>
void zerocheck(const T* x, I* flag) {
  *flag = is_zero(*x) ? 0 : 1;
}

}  // namespace vek::spsp

#define VEK_SPSP_PARAMS_ones(T, I) T *x
#define VEK_SPSP_ARGS_ones x
#define VEK_SPSP_PARAMS_neones(T, I) T *x
#define VEK_SPSP_ARGS_neones x
#define VEK_SPSP_PARAMS_zerocheck(T, I) const T *x, I *flag
#define VEK_SPSP_ARGS_zerocheck x, flag

VEK_SPSP_ALL(ones)
VEK_SPSP_ALL(neones)
VEK_SPSP_ALL(zerocheck)
