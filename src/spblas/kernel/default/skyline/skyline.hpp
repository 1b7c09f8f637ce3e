// Skyline kernels of every value type, both integer builds (sparse_core.hpp: skyline_profiles):
// products C := C + alpha*op(A)*B and the triangular solve in place, all vector work handed to the
// core's level-1 routines, one call per profile (and column), with increment 1 on contiguous runs.
//
// Profile i (ascending, the outer loop) has `off` off-diagonal elements at positions start ..
// start + off - 1 of the values, belonging to the indices first .. i - 1 (first = i - off), then
// its diagonal d_i at start + off. The dense columns j (the inner loop) of B and C lie ldb and ldc
// apart. dot(k, x, p) is the core's dot of the piece x of a column with the profile's first k
// elements (the piece first); axpy(k, a, p, y) adds a times them into the piece y.
//
//   mmgk  k = off + 1 with the diagonal (nonunit_flag nonzero), off without it.
//         along (the orientation flags agree): t := dot(k, B(first.., j)); C(i, j) := C(i, j) + t*alpha
//         (every C(i, j) is rewritten, with t = 0 when k = 0);
//         across: a := alpha*B(i, j); axpy(k, a, C(first.., j)).
//   mmkk  k = off; a profile with k = 0 makes no call. s := alpha (flags agree) or -alpha, once.
//         t := dot(k, B(first.., j)); C(i, j) := C(i, j) + t*s; a := (-s)*B(i, j); axpy(k, a, C(first.., j)).
//   mmsk  t := dot(off + 1 or off, B(first.., j)); C(i, j) := C(i, j) + t*alpha;
//         a := alpha*B(i, j); axpy(off, a, C(first.., j)).
//   svk   forward (flags agree), i = 1 .. m: v := x(i) - dot(off, x(first..)); v := v / d_i
//         (nonunit_flag nonzero); x(i) := v.
//         backward, i = m .. 1: v := x(i); v := v / d_i (nonunit); axpy(off, -v, x(first..));
//         x(i) := v.
//
// Products are vek::mul in the operand order written above ((ar*br - ai*bi, ar*bi + ai*br)), sums
// part by part, negation of both parts; nothing is conjugated. Divisions come from
// sparse_divide.hpp (c through double, z through the extended format). With alpha = 0 every call
// is still made (the core's axpy has no quick return). A profile whose length is 0 or less is read
// as empty with a missing diagonal (sparse_core.hpp): k = 0 for every call, and a non-unit solve
// divides by zero, the family's rule for a missing diagonal; no value of such a profile is read.
//
// The 64-bit build calls vek_blas_sdot, vek_blas_ddot, the library's vek_blas_qj_cdotu and
// vek_blas_qj_zdotu and vek_blas_?axpy; the 32-bit build the core's vek_blas_lp64_ forms, which
// call the same routines, so both builds give the same bits. Every position is formed in 64 bits;
// counts go to the core at the build's width.
#pragma once

#include <cstdint>

#include "blas/kernel/qj/level1/level1.h"
#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"
#include "spblas/kernel/default/sparse_core.hpp"
#include "spblas/kernel/default/sparse_divide.hpp"

// The core's dot dispatchers (the axpy ones are declared with core_axpy).
extern "C" {
float vek_blas_sdot(const std::int64_t*, const float*, const std::int64_t*, const float*, const std::int64_t*);
double vek_blas_ddot(const std::int64_t*, const double*, const std::int64_t*, const double*, const std::int64_t*);
float vek_blas_lp64_sdot(const std::int32_t*, const float*, const std::int32_t*, const float*, const std::int32_t*);
double vek_blas_lp64_ddot(const std::int32_t*, const double*, const std::int32_t*, const double*, const std::int32_t*);
void vek_blas_lp64_cdotu(vek_complex8*, const std::int32_t*, const vek_complex8*, const std::int32_t*,
                         const vek_complex8*, const std::int32_t*);
void vek_blas_lp64_zdotu(vek_complex16*, const std::int32_t*, const vek_complex16*, const std::int32_t*,
                         const vek_complex16*, const std::int32_t*);
}

namespace vek::sparse::skyline {

// ---------------------------------------------------------------------------------------------
// The level-1 calls of a build
// ---------------------------------------------------------------------------------------------

// The complex dots write their sum through a result pointer: F is the routine of the build.
template <class C, class I, auto F>
VEK_INLINE C result_of(const I* n, const C* x, const I* one, const C* y) {
  C r;
  F(&r, n, x, one, y, one);
  return r;
}

VEK_INLINE float core_dot(const i64* n, const float* x, const i64* one, const float* y) { return vek_blas_sdot(n, x, one, y, one); }
VEK_INLINE double core_dot(const i64* n, const double* x, const i64* one, const double* y) { return vek_blas_ddot(n, x, one, y, one); }
VEK_INLINE vek_complex8 core_dot(const i64* n, const vek_complex8* x, const i64* one, const vek_complex8* y) { return result_of<vek_complex8, i64, vek_blas_qj_cdotu>(n, x, one, y); }
VEK_INLINE vek_complex16 core_dot(const i64* n, const vek_complex16* x, const i64* one, const vek_complex16* y) { return result_of<vek_complex16, i64, vek_blas_qj_zdotu>(n, x, one, y); }
VEK_INLINE float core_dot(const i32* n, const float* x, const i32* one, const float* y) { return vek_blas_lp64_sdot(n, x, one, y, one); }
VEK_INLINE double core_dot(const i32* n, const double* x, const i32* one, const double* y) { return vek_blas_lp64_ddot(n, x, one, y, one); }
VEK_INLINE vek_complex8 core_dot(const i32* n, const vek_complex8* x, const i32* one, const vek_complex8* y) { return result_of<vek_complex8, i32, vek_blas_lp64_cdotu>(n, x, one, y); }
VEK_INLINE vek_complex16 core_dot(const i32* n, const vek_complex16* x, const i32* one, const vek_complex16* y) { return result_of<vek_complex16, i32, vek_blas_lp64_zdotu>(n, x, one, y); }

// The two calls with a count held at the build's width I and the constant increment 1.
template <class T, class I>
struct level1 {
  static constexpr I one = 1;
  VEK_INLINE static T dot(i64 count, const T* x, const T* profile) {
    const I n = static_cast<I>(count);
    return core_dot(&n, x, &one, profile);
  }
  VEK_INLINE static void axpy(i64 count, T a, const T* profile, T* y) {
    const I n = static_cast<I>(count);
    core_axpy(&n, &a, profile, &one, y);
  }
};

// ---------------------------------------------------------------------------------------------
// Kinds
// ---------------------------------------------------------------------------------------------

// The product kinds: the stored triangle itself, the skew-symmetric and the symmetric matrix.
enum class product_kind : std::uint8_t { triangle, skew, symmetric };

// How a call walks the profiles: along them (each profile a row of the operator) when the two
// orientation flags agree, across them (each profile a column) when they differ. Each flag is read
// for being zero or not; only their agreement counts.
enum class walk : std::uint8_t { along, across };
template <class I>
VEK_INLINE walk walk_of(const I* orientation_a, const I* orientation_b) {
  return (load(orientation_a) != 0) == (load(orientation_b) != 0) ? walk::along : walk::across;
}
// The diagonal: stored (nonunit_flag nonzero) or unit, taken as one (solve) or left out (products).
template <class I>
VEK_INLINE diag diag_of(const I* nonunit_flag) {
  return load(nonunit_flag) != 0 ? diag::non_unit : diag::unit;
}

// ---------------------------------------------------------------------------------------------
// Products
// ---------------------------------------------------------------------------------------------

// W is read by mmgk and mmkk, D by mmgk and mmsk.
template <class T, class I, product_kind K>
void product(walk W, diag D, const I* m, const I* n, const T* alpha, const T* values, const I* pointers,
             const T* b, const I* ldb, T* c, const I* ldc) {
  using call = level1<T, I>;
  const i64 rows = load(m);
  if (rows <= 0) return;
  const i64 cols = load(n), lb = load(ldb), lc = load(ldc);
  const T a = load(alpha);
  // mmkk's signed factor, fixed once per call.
  const T s = W == walk::along ? a : neg(a);
  const skyline_profiles<I> P(pointers);
  for (i64 i = 1; i <= rows; ++i) {
    const auto pr = P(i);
    const T* p = values + pr.start;
    // The dot's count: the diagonal joins unless the kind never reads it or the diagonal is unit.
    const i64 with_diagonal = pr.has_diagonal ? pr.off + 1 : 0;
    const i64 k_dot = K == product_kind::skew || is_unit(D) ? pr.off : with_diagonal;
    if (K == product_kind::skew && pr.off == 0) continue;
    for (i64 j = 0; j < cols; ++j) {
      const T* bj = b + j * lb;
      T* cj = c + j * lc;
      const i64 ci = i - 1, cf = pr.first - 1;
      if constexpr (K == product_kind::triangle) {
        if (W == walk::along) {
          const T t = call::dot(k_dot, bj + cf, p);
          store(cj, ci, add(load(cj, ci), mul(t, a)));
        } else {
          call::axpy(k_dot, mul(a, load(bj, ci)), p, cj + cf);
        }
      } else if constexpr (K == product_kind::skew) {
        const T t = call::dot(k_dot, bj + cf, p);
        store(cj, ci, add(load(cj, ci), mul(t, s)));
        call::axpy(pr.off, mul(neg(s), load(bj, ci)), p, cj + cf);
      } else {
        const T t = call::dot(k_dot, bj + cf, p);
        store(cj, ci, add(load(cj, ci), mul(t, a)));
        call::axpy(pr.off, mul(a, load(bj, ci)), p, cj + cf);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The solve
// ---------------------------------------------------------------------------------------------

template <class T, class I>
void solve(walk W, diag D, const I* m, const T* values, const I* pointers, T* x) {
  using call = level1<T, I>;
  const i64 rows = load(m);
  if (rows <= 0) return;
  const skyline_profiles<I> P(pointers);
  // The divisor of profile i: its diagonal, or zero when the profile holds none.
  const auto diagonal = [&](const typename skyline_profiles<I>::profile& pr) VEK_INLINE_LAMBDA {
    return pr.has_diagonal ? load(values, pr.start + pr.off) : zero_of<T>();
  };
  if (W == walk::along) {
    for (i64 i = 1; i <= rows; ++i) {
      const auto pr = P(i);
      const T t = call::dot(pr.off, x + (pr.first - 1), values + pr.start);
      T v = sub(load(x, i - 1), t);
      if (!is_unit(D)) v = division::quotient(v, diagonal(pr));
      store(x, i - 1, v);
    }
  } else {
    for (i64 i = rows; i >= 1; --i) {
      const auto pr = P(i);
      T v = load(x, i - 1);
      if (!is_unit(D)) v = division::quotient(v, diagonal(pr));
      call::axpy(pr.off, neg(v), values + pr.start, x + (pr.first - 1));
      store(x, i - 1, v);
    }
  }
}

}  // namespace vek::sparse::skyline

// ---------------------------------------------------------------------------------------------
// Export macros
// ---------------------------------------------------------------------------------------------
//
// VEK_SKYLINE_EXPORT(V, kind) defines one member in both builds (skyline_members.hpp lists them);
// the argument slot that no kernel reads is a const void*.
#define VEK_SKYLINE_ONE_mmgk(prefix, B, V)                                                                        \
  VEK_API void prefix##V##skymmgk(const B::index* orientation_a, const void*, const B::index* m,                 \
                                  const B::index* n, const B::index* orientation_b,                              \
                                  const B::index* nonunit_flag, const VEK_CSR_VALUE_##V* alpha,                  \
                                  const VEK_CSR_VALUE_##V* values, const B::index* pointers,                     \
                                  const VEK_CSR_VALUE_##V* b, const B::index* ldb, VEK_CSR_VALUE_##V* c,         \
                                  const B::index* ldc) {                                                         \
    namespace sky = ::vek::sparse::skyline;                                                                       \
    sky::product<VEK_CSR_VALUE_##V, B::index, sky::product_kind::triangle>(                                       \
        sky::walk_of(orientation_a, orientation_b), sky::diag_of(nonunit_flag), m, n, alpha, values, pointers,     \
        b, ldb, c, ldc);                                                                                          \
  }
#define VEK_SKYLINE_ONE_mmkk(prefix, B, V)                                                                        \
  VEK_API void prefix##V##skymmkk(const B::index* orientation_a, const void*, const B::index* m,                 \
                                  const B::index* n, const B::index* orientation_b,                              \
                                  const VEK_CSR_VALUE_##V* alpha, const VEK_CSR_VALUE_##V* values,               \
                                  const B::index* pointers, const VEK_CSR_VALUE_##V* b, const B::index* ldb,     \
                                  VEK_CSR_VALUE_##V* c, const B::index* ldc) {                                   \
    namespace sky = ::vek::sparse::skyline;                                                                       \
    sky::product<VEK_CSR_VALUE_##V, B::index, sky::product_kind::skew>(                                           \
        sky::walk_of(orientation_a, orientation_b), ::vek::sparse::diag::unit /* not read */, m, n, alpha, values, \
        pointers, b, ldb, c, ldc);                                                                                \
  }
#define VEK_SKYLINE_ONE_mmsk(prefix, B, V)                                                                        \
  VEK_API void prefix##V##skymmsk(const void*, const B::index* m, const B::index* n, const B::index* nonunit_flag, \
                                  const VEK_CSR_VALUE_##V* alpha, const VEK_CSR_VALUE_##V* values,               \
                                  const B::index* pointers, const VEK_CSR_VALUE_##V* b, const B::index* ldb,     \
                                  VEK_CSR_VALUE_##V* c, const B::index* ldc) {                                   \
    namespace sky = ::vek::sparse::skyline;                                                                       \
    sky::product<VEK_CSR_VALUE_##V, B::index, sky::product_kind::symmetric>(                                      \
        sky::walk::along /* not read */, sky::diag_of(nonunit_flag), m, n, alpha, values, pointers, b, ldb, c, ldc); \
  }
#define VEK_SKYLINE_ONE_svk(prefix, B, V)                                                                         \
  VEK_API void prefix##V##skysvk(const B::index* orientation_a, const void*, const B::index* orientation_b,      \
                                 const B::index* nonunit_flag, const B::index* m, const VEK_CSR_VALUE_##V* values, \
                                 const B::index* pointers, VEK_CSR_VALUE_##V* x) {                               \
    namespace sky = ::vek::sparse::skyline;                                                                       \
    sky::solve<VEK_CSR_VALUE_##V, B::index>(sky::walk_of(orientation_a, orientation_b), sky::diag_of(nonunit_flag), \
                                            m, values, pointers, x);                                             \
  }

#define VEK_SKYLINE_EXPORT(V, kind)                                    \
  VEK_SKYLINE_ONE_##kind(vek_spblas_qj_, ::vek::sparse::build_ilp64, V) \
  VEK_SKYLINE_ONE_##kind(vek_spblas_lp64_qj_, ::vek::sparse::build_lp64, V)
