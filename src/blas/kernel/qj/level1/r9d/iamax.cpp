// Position of the element of largest or smallest magnitude: i?amax, i?amin; and the complex
// magnitude measure scabs1, dcabs1.
//
// Result rule: the first (smallest) one-based position whose measure is the extreme of all n
// measures; 0 when n < 1 or incx <= 0; 1 when n = 1 (x is not read). The measure is |x| for real
// elements and |re| + |im|, added in the element's precision, for complex ones.
//
// NaN rule: the result is that of the plain sequential scan "best := v(1); take element k when
// v(k) > best" (< for the minimum). No comparison with a NaN is true, so a NaN is never taken
// after the first element, and a NaN first element keeps position 1 (nothing compares as better
// than it). Equivalently: 1 if v(1) is NaN, otherwise the first position of the extreme among
// the elements that are not NaN. NaN-free vectors give the usual first-extreme position.
//
// Search: the vector is cut into blocks; each block's extreme measure is found with SSE
// max/min over several accumulators that start from the current best (maxps/minps return their
// second operand unless the first is strictly better, which is exactly the scan's rule and keeps
// NaN out of the accumulators). Only when a block's extreme is strictly better than the best so
// far is the block searched again, from its start, for the first element with that measure; a
// block that merely ties keeps the earlier position. The result is therefore the sequential one
// for every alignment, increment and length. With increment 1 the elements before the first
// 16-byte boundary are stepped one at a time so that the blocks use aligned loads.
#include <cmath>
#include <cstdint>

#include "blas/kernel/qj/level1/level1.h"
#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

namespace sse = vek::sse;
using vek::i64;
using vek::load;

// Every lane's magnitude: the sign bits cleared (andnps with -0.0).
template <class V>
VEK_INLINE V abs_lanes(V v) {
  return sse::bit_andnot(sse::sign_mask<sse::elem<V>>(), v);
}

// How a search walks the vector: increment 1 from a 16-byte boundary, increment 1 from any
// address, or any positive increment.
enum class Walk { aligned, unit, strided };

// ---- measures: one element, and `width` elements at stride inc ----
template <class T>
struct Real {
  using E = T;
  using R = T;
  using V = sse::reg<T>;
  static constexpr i64 width = sse::lanes<T>;
  static R one(const E* p) { return std::fabs(load(p)); }
  template <Walk walk>
  static V many(const E* p, i64 inc) {
    if constexpr (walk == Walk::aligned) return abs_lanes(sse::load(p));
    if constexpr (walk == Walk::unit) return abs_lanes(sse::loadu(p));
    if constexpr (width == 4)
      return abs_lanes(sse::set_lanes(load(p), load(p + inc), load(p + 2 * inc), load(p + 3 * inc)));
    else
      return abs_lanes(sse::set_lanes(load(p), load(p + inc)));
  }
};
using RealSingle = Real<float>;
using RealDouble = Real<double>;

// |re| + |im| of the complex element at p, added in its precision.
template <class C>
vek::part_t<C> abs_parts(const C* p) {
  const C v = load(p);
  return std::fabs(v.re) + std::fabs(v.im);
}

struct ComplexSingle {
  using E = vek_complex8;
  using R = float;
  using V = sse::f4;
  static constexpr i64 width = 4;
  static R one(const E* p) { return abs_parts(p); }
  // (|re0|, ..., |re3|) + (|im0|, ..., |im3|).
  static V sum_parts(V a, V b) {
    return sse::add(sse::shuffle<0, 2, 0, 2>(a, b), sse::shuffle<1, 3, 1, 3>(a, b));
  }
  template <Walk walk>
  static V many(const E* p, i64 inc) {
    const float* f = reinterpret_cast<const float*>(p);
    if constexpr (walk == Walk::aligned) return sum_parts(abs_lanes(sse::load(f)), abs_lanes(sse::load(f + 4)));
    if constexpr (walk == Walk::unit) return sum_parts(abs_lanes(sse::loadu(f)), abs_lanes(sse::loadu(f + 4)));
    return sum_parts(abs_lanes(vek::load8x2(p, p + inc)), abs_lanes(vek::load8x2(p + 2 * inc, p + 3 * inc)));
  }
};
struct ComplexDouble {
  using E = vek_complex16;
  using R = double;
  using V = sse::d2;
  static constexpr i64 width = 2;
  static R one(const E* p) { return abs_parts(p); }
  // (|re0|, |re1|) + (|im0|, |im1|).
  static V sum_parts(V a, V b) { return sse::add(sse::unpacklo(a, b), sse::unpackhi(a, b)); }
  template <Walk walk>
  static V many(const E* p, i64 inc) {
    // The parts are reached through double pointers: x need not lie on an 8-byte boundary.
    const double* d = reinterpret_cast<const double*>(p);
    if constexpr (walk == Walk::aligned) return sum_parts(abs_lanes(sse::load(d)), abs_lanes(sse::load(d + 2)));
    return sum_parts(abs_lanes(sse::loadu(d)), abs_lanes(sse::loadu(d + 2 * inc)));
  }
};

// ---- direction of the search ----
struct Largest {
  template <class R>
  static bool better(R v, R best) { return v > best; }
  template <class V>
  static V pick(V v, V m) { return sse::max(v, m); }
};
struct Smallest {
  template <class R>
  static bool better(R v, R best) { return v < best; }
  template <class V>
  static V pick(V v, V m) { return sse::min(v, m); }
};

// One sequential step: element k is taken when its measure is strictly better.
template <class M, class Dir>
void step(const typename M::E* x, i64 k, i64 inc, typename M::R& best, i64& pos) {
  const typename M::R v = M::one(x + k * inc);
  if (Dir::better(v, best)) {
    best = v;
    pos = k;
  }
}

// Examines elements 1 .. n-1 (zero-based) against best, found at pos; leaves the sequential
// scan's best and position.
template <class M, class Dir, Walk walk>
void search(const typename M::E* x, i64 n, i64 inc, typename M::R& best, i64& pos) {
  using R = typename M::R;
  using V = typename M::V;
  constexpr i64 w = M::width;
  constexpr i64 group = 4 * w;        // one step of the four accumulators
  constexpr i64 block = 32 * group;   // elements whose extreme is found before it is compared
  i64 k = 1;
  if constexpr (walk == Walk::aligned) {
    // Elements before the first 16-byte boundary go one at a time.
    for (; k < n && reinterpret_cast<uintptr_t>(x + k) % 16 != 0; ++k) step<M, Dir>(x, k, inc, best, pos);
  }
  while (n - k >= group) {
    const i64 rest = (n - k) / group * group;
    const i64 len = rest < block ? rest : block;
    const V start = sse::splat(best);
    V m0 = start, m1 = start, m2 = start, m3 = start;
    for (i64 j = k; j < k + len; j += group) {
      m0 = Dir::pick(M::template many<walk>(x + j * inc, inc), m0);
      m1 = Dir::pick(M::template many<walk>(x + (j + w) * inc, inc), m1);
      m2 = Dir::pick(M::template many<walk>(x + (j + 2 * w) * inc, inc), m2);
      m3 = Dir::pick(M::template many<walk>(x + (j + 3 * w) * inc, inc), m3);
    }
    R lanes[w];
    sse::storeu(lanes, Dir::pick(Dir::pick(m0, m1), Dir::pick(m2, m3)));
    R extreme = lanes[0];
    for (i64 l = 1; l < w; ++l)
      if (Dir::better(lanes[l], extreme)) extreme = lanes[l];
    if (Dir::better(extreme, best)) {
      // The block holds an element of measure `extreme`; the first one is the new position.
      // Whole groups are compared until one holds it; its first set bit gives the element.
      const V target = sse::splat(extreme);
      for (i64 j = k;; j += group) {
        const V h0 = sse::cmp_eq(M::template many<walk>(x + j * inc, inc), target);
        const V h1 = sse::cmp_eq(M::template many<walk>(x + (j + w) * inc, inc), target);
        const V h2 = sse::cmp_eq(M::template many<walk>(x + (j + 2 * w) * inc, inc), target);
        const V h3 = sse::cmp_eq(M::template many<walk>(x + (j + 3 * w) * inc, inc), target);
        if (sse::movemask(sse::bit_or(sse::bit_or(h0, h1), sse::bit_or(h2, h3)))) {
          // One bit per element of the group, in order.
          const unsigned bits = sse::movemask(h0) | sse::movemask(h1) << w | sse::movemask(h2) << 2 * w | sse::movemask(h3) << 3 * w;
          pos = j + __builtin_ctz(bits);
          break;
        }
      }
      best = extreme;
    }
    k += len;
  }
  for (; k < n; ++k) step<M, Dir>(x, k, inc, best, pos);
}

template <class M, class Dir>
vek_int index_of_extreme(const vek_int* pn, const typename M::E* x, const vek_int* pinc) {
  const i64 n = *pn;
  const i64 inc = *pinc;
  if (n < 1 || inc <= 0) return 0;
  if (n == 1) return 1;
  typename M::R best = M::one(x);
  i64 pos = 0;
  if (best != best) return 1;  // nothing compares as better than a NaN first element
  // With increment 1 the loads are aligned after a peel when an element boundary can meet a
  // 16-byte boundary, that is when x lies on a multiple of the element size.
  if (inc != 1)
    search<M, Dir, Walk::strided>(x, n, inc, best, pos);
  else if (reinterpret_cast<uintptr_t>(x) % sizeof(typename M::E) == 0)
    search<M, Dir, Walk::aligned>(x, n, 1, best, pos);
  else
    search<M, Dir, Walk::unit>(x, n, 1, best, pos);
  return pos + 1;
}

}  // namespace

VEK_API vek_int vek_blas_qj_isamax(const vek_int* n, const float* x, const vek_int* incx) { return index_of_extreme<RealSingle, Largest>(n, x, incx); }
VEK_API vek_int vek_blas_qj_idamax(const vek_int* n, const double* x, const vek_int* incx) { return index_of_extreme<RealDouble, Largest>(n, x, incx); }
VEK_API vek_int vek_blas_qj_icamax(const vek_int* n, const vek_complex8* x, const vek_int* incx) { return index_of_extreme<ComplexSingle, Largest>(n, x, incx); }
VEK_API vek_int vek_blas_qj_izamax(const vek_int* n, const vek_complex16* x, const vek_int* incx) { return index_of_extreme<ComplexDouble, Largest>(n, x, incx); }
VEK_API vek_int vek_blas_qj_isamin(const vek_int* n, const float* x, const vek_int* incx) { return index_of_extreme<RealSingle, Smallest>(n, x, incx); }
VEK_API vek_int vek_blas_qj_idamin(const vek_int* n, const double* x, const vek_int* incx) { return index_of_extreme<RealDouble, Smallest>(n, x, incx); }
VEK_API vek_int vek_blas_qj_icamin(const vek_int* n, const vek_complex8* x, const vek_int* incx) { return index_of_extreme<ComplexSingle, Smallest>(n, x, incx); }
VEK_API vek_int vek_blas_qj_izamin(const vek_int* n, const vek_complex16* x, const vek_int* incx) { return index_of_extreme<ComplexDouble, Smallest>(n, x, incx); }

VEK_API float vek_blas_qj_scabs1(const vek_complex8* z) { return ComplexSingle::one(z); }
VEK_API double vek_blas_qj_dcabs1(const vek_complex16* z) { return ComplexDouble::one(z); }
