// The plain complex register kernels: C := C + A*B for a block of whole row groups of C (4 rows
// single complex, 2 rows double complex) and n columns, A read from packed panels of one row
// group (alpha and op folded in), B from packed panels of two columns (one for an odd last
// column).
//
// Both element types share one shape. A k step of an A panel is 32 bytes, two vectors: single
// complex, rows (i, i+1) and (i+2, i+3); double complex, row i and row i+1. The B values of a step
// are, in the panel's order, Re b(s,j), Im b(s,j), Re b(s,j+1), Im b(s,j+1) (two columns) or
// Re b(s,j), Im b(s,j) (one column), each needed as a whole vector of copies: single complex
// first expands each packed B panel into the scratch area, every real filling a vector; double
// complex loads each real into both lanes straight from the packed panel (movddup), which needs
// no more instructions than reading an expanded copy. A register block keeps, for each A vector
// and each column, a Re accumulator (lanes: Re a * Re b, Im a * Re b) and an Im accumulator
// (Re a * Im b, Im a * Im b): eight vectors for two columns. Every lane is a running sum of rounded products
// starting at +0 in increasing k step, and the four partial sums of a complex result meet only
// once, after the whole k block: the Im accumulator's lanes are swapped within each complex and
// an alternating subtract/add gives
//   Re = sum Re a*Re b - sum Im a*Im b,   Im = sum Im a*Re b + sum Re a*Im b,
// which is then added into C. So the result depends on nothing but the data: not on how the k
// steps are grouped into loop iterations, not on the alignment of C, and the full and the
// general variant agree bit for bit at k = 128.
//
// The K sequence is the only difference between the variants: the general one runs exactly 64
// pair units of k steps (k = 128), the full one k/2 units for any even k >= 2 (the sums simply go
// on for as long as the panels are; k = 0 returns at once). Neither reads an A or B value past
// step k-1 of a panel (the general variant is given k = 128 only): there are no loads ahead of
// the step being computed, and the expansion reads the packed B panel of the current columns
// only, from step 0 to k-1.
//
// Loop order: the row groups are taken in slices of at most 256 KiB of A panels; for each slice
// every column pair (then the odd last column) runs over the slice's row groups, so a slice is
// read from the second-level cache once per column pair. Single complex expands each B panel
// again for every slice. The slicing decides only when each element of C is formed, never how.
//
// Memory touched: packed A panels 0 .. m/rows-1, steps 0 .. k-1; packed B panels 0 .. n/2 (the
// last one column wide when n is odd), steps 0 .. k-1; the scratch area from its start, 64*k
// bytes at most (single complex only; double complex leaves it alone); C only at rows below m and
// columns below n. C of the next row group is prefetched (a hint; nothing is read there). alpha,
// beta and the option characters are never read.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas/kernel/qj/level3/r9d/complex_gemm.h"
#include "blas/kernel/qj/level3/r9d/complex_lanes.hpp"
#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"

namespace vek::complex_kern {

// ---- the register sequences of each element type ----

// 16 bytes of C as two 8-byte halves, the first complex (or the real part) first: for columns of
// C that lie on 8-byte boundaries only.
VEK_INLINE sse::f4 load_c_halves(const float* p) {
  return sse::load_high_half(sse::load_low_half(sse::zero<float>(), p), p + 2);
}
VEK_INLINE sse::d2 load_c_halves(const double* p) { return sse::load_halves(p); }
VEK_INLINE void store_c_halves(float* p, sse::f4 v) {
  sse::store_low_pair(p, v);
  sse::store_high_pair(p + 2, v);
}
VEK_INLINE void store_c_halves(double* p, sse::d2 v) { sse::store_halves(p, v); }

// Expands count reals (a multiple of 4) of a packed panel: each becomes a register of copies
// (4 floats, 2 doubles).
VEK_INLINE void expand(const float* src, float* dst, i64 count) {
  for (i64 e = 0; e < count; e += 4, dst += 16) {
    const sse::f4 x = sse::loadu(src + e);
    sse::store(dst, sse::broadcast<0>(x));
    sse::store(dst + 4, sse::broadcast<1>(x));
    sse::store(dst + 8, sse::broadcast<2>(x));
    sse::store(dst + 12, sse::broadcast<3>(x));
  }
}
VEK_INLINE void expand(const double* src, double* dst, i64 count) {
  for (i64 e = 0; e < count; e += 4, dst += 8) {
    sse::store(dst, sse::load_dup(src + e));
    sse::store(dst + 2, sse::load_dup(src + e + 1));
    sse::store(dst + 4, sse::load_dup(src + e + 2));
    sse::store(dst + 6, sse::load_dup(src + e + 3));
  }
}

// Whether the kernel reads B from the packed panel itself (double complex) or from the expanded
// copy in the scratch area (single complex: broadcasting one float of a panel takes a shuffle,
// which runs on the same units as the multiplies and adds; reading the panel in place with pshufd
// measured about a quarter slower than expanding it once per column pair and slice).
template <class R>
inline constexpr bool direct_b = std::is_same_v<R, double>;

// ---- one register block: one row group by NC columns (2, or 1 for the odd last column) ----

// The accumulators of a register block: hi/lo A vector, column q, Re or Im.
template <class R>
struct accumulators {
  using V = sse::reg<R>;
  V u0r, u0i, u1r, u1i, l0r, l0i, l1r, l1i;
};

// One k step: the two A vectors of the step into registers, then for each B vector of the step
// its products with both A vectors, each added into its accumulator: per step 4*NC multiplies
// and 4*NC adds. The first B vectors are loaded once and copied for the second product; the last
// one is the memory operand of both multiplies, which then overwrite the A vectors (not needed
// any more), so a step is 24 instructions (two columns), the fewest the two-operand forms allow.
// a points at the step in the A panel, x at the step in the expanded (single complex) or packed
// (double complex) B panel.
//
// Written as one asm statement per step so that the compiler keeps every accumulator in a
// register and the adds of one accumulator in increasing k step (left to itself it regroups the
// work by accumulator and spills). Every instruction is one rounded operation.
#define CK_B(S, j, re, lo)          \
  "movap" S " %[b" #j "], %[t0]\n\t" \
  "movap" S " %[t0], %[t1]\n\t"      \
  "mulp" S " %[au], %[t0]\n\t"       \
  "mulp" S " %[al], %[t1]\n\t"       \
  "addp" S " %[t0], %[" re "]\n\t"   \
  "addp" S " %[t1], %[" lo "]\n\t"
// The last B vector of a step: the A vectors are not needed after it and take the products.
#define CK_BLAST(S, j, re, lo)       \
  "mulp" S " %[b" #j "], %[au]\n\t"  \
  "mulp" S " %[b" #j "], %[al]\n\t"  \
  "addp" S " %[au], %[" re "]\n\t"   \
  "addp" S " %[al], %[" lo "]\n\t"
#define CK_STEP2(S)                                                                                  \
  "movap" S " %[a0], %[au]\n\t"                                                                     \
  "movap" S " %[a1], %[al]\n\t" CK_B(S, 0, "u0r", "l0r") CK_B(S, 1, "u0i", "l0i") CK_B(S, 2, "u1r", "l1r") \
      CK_BLAST(S, 3, "u1i", "l1i")
#define CK_STEP1(S)                      \
  "movap" S " %[a0], %[au]\n\t"         \
  "movap" S " %[a1], %[al]\n\t" CK_B(S, 0, "u0r", "l0r") CK_BLAST(S, 1, "u0i", "l0i")
#define CK_ASM(CODE)                                                                                           \
  asm(CODE                                                                                                     \
      : [u0r] "+x"(s.u0r), [u0i] "+x"(s.u0i), [u1r] "+x"(s.u1r), [u1i] "+x"(s.u1i), [l0r] "+x"(s.l0r),           \
        [l0i] "+x"(s.l0i), [l1r] "+x"(s.l1r), [l1i] "+x"(s.l1i), [au] "=&x"(au), [al] "=&x"(al), [t0] "=&x"(t0), \
        [t1] "=&x"(t1)                                                                                         \
      : [a0] "m"(av[0]), [a1] "m"(av[1]), [b0] "m"(xv[0]), [b1] "m"(xv[1]), [b2] "m"(xv[J2]), [b3] "m"(xv[J3]))

// Double complex reads B straight from the packed panel: each real is loaded into both lanes
// (movddup) when it is needed, so that there is no expanded copy to write and the panel stays
// half the size in the first-level cache. Per step still 24 instructions: every product needs a
// register that it may overwrite, and the eight such registers come from the two A loads, the
// four B loads and two copies; the last product reads its A vector from memory again.
#define CK_DB2(j, re, lo, t, u)          \
  "movddup %[b" #j "], %[" t "]\n\t"    \
  "movapd %[" t "], %[" u "]\n\t"       \
  "mulpd %[au], %[" t "]\n\t"           \
  "mulpd %[al], %[" u "]\n\t"           \
  "addpd %[" t "], %[" re "]\n\t"       \
  "addpd %[" u "], %[" lo "]\n\t"
#define CK_DSTEP2                                                                                     \
  "movapd %[a0], %[au]\n\t"                                                                         \
  "movapd %[a1], %[al]\n\t" CK_DB2(0, "u0r", "l0r", "t0", "t1") CK_DB2(1, "u0i", "l0i", "t2", "t3") \
  "movddup %[b2], %[t0]\n\t"                                                                        \
  "mulpd %[t0], %[al]\n\t"                                                                          \
  "mulpd %[au], %[t0]\n\t"                                                                          \
  "addpd %[t0], %[u1r]\n\t"                                                                         \
  "addpd %[al], %[l1r]\n\t"                                                                         \
  "movddup %[b3], %[t1]\n\t"                                                                        \
  "mulpd %[t1], %[au]\n\t"                                                                          \
  "mulpd %[a1], %[t1]\n\t"                                                                          \
  "addpd %[au], %[u1i]\n\t"                                                                         \
  "addpd %[t1], %[l1i]\n\t"
#define CK_DSTEP1                                         \
  "movapd %[a0], %[au]\n\t"                             \
  "movapd %[a1], %[al]\n\t" CK_DB2(0, "u0r", "l0r", "t0", "t1") \
  "movddup %[b1], %[t2]\n\t"                            \
  "mulpd %[t2], %[au]\n\t"                              \
  "mulpd %[t2], %[al]\n\t"                              \
  "addpd %[au], %[u0i]\n\t"                             \
  "addpd %[al], %[l0i]\n\t"
#define CK_ASM_D(CODE)                                                                                         \
  asm(CODE                                                                                                     \
      : [u0r] "+x"(s.u0r), [u0i] "+x"(s.u0i), [u1r] "+x"(s.u1r), [u1i] "+x"(s.u1i), [l0r] "+x"(s.l0r),           \
        [l0i] "+x"(s.l0i), [l1r] "+x"(s.l1r), [l1i] "+x"(s.l1i), [au] "=&x"(au), [al] "=&x"(al), [t0] "=&x"(t0), \
        [t1] "=&x"(t1), [t2] "=&x"(t2), [t3] "=&x"(t3)                                                         \
      : [a0] "m"(av[0]), [a1] "m"(av[1]), [b0] "m"(xd[0]), [b1] "m"(xd[1]), [b2] "m"(xd[J2]), [b3] "m"(xd[J3]))

template <class R, int NC>
VEK_INLINE void k_step(const R* __restrict a, const R* __restrict x, accumulators<R>& s) {
  using V = sse::reg<R>;
#if defined(__SANITIZE_ADDRESS__)
  // The same operations in the same order as plain intrinsics, so that the address sanitizer
  // checks every load of the panels (it does not see the operands of an asm statement).
  constexpr int L = direct_b<R> ? 1 : sse::lanes<R>;  // reals from one B vector to the next
  const V au = sse::load(a), al = sse::load(a + sse::lanes<R>);
  auto bload = [](const R* p) {
    if constexpr (direct_b<R>)
      return sse::load_dup(p);
    else
      return sse::load(p);
  };
  V b = bload(x);
  s.u0r = sse::add(s.u0r, sse::mul(au, b));
  s.l0r = sse::add(s.l0r, sse::mul(al, b));
  b = bload(x + L);
  s.u0i = sse::add(s.u0i, sse::mul(au, b));
  s.l0i = sse::add(s.l0i, sse::mul(al, b));
  if constexpr (NC == 2) {
    b = bload(x + 2 * L);
    s.u1r = sse::add(s.u1r, sse::mul(au, b));
    s.l1r = sse::add(s.l1r, sse::mul(al, b));
    b = bload(x + 3 * L);
    s.u1i = sse::add(s.u1i, sse::mul(au, b));
    s.l1i = sse::add(s.l1i, sse::mul(al, b));
  }
#else
  const V* av = reinterpret_cast<const V*>(a);
  const V* xv = reinterpret_cast<const V*>(x);
  constexpr int J2 = NC == 2 ? 2 : 0, J3 = NC == 2 ? 3 : 0;  // the one-column step reads no third vector
  V au, al, t0, t1;
  if constexpr (std::is_same_v<R, float>) {
    if constexpr (NC == 2) CK_ASM(CK_STEP2("s"));
    else CK_ASM(CK_STEP1("s"));
  } else {
    const double* xd = x;
    V t2, t3;
    if constexpr (NC == 2) CK_ASM_D(CK_DSTEP2);
    else CK_ASM_D(CK_DSTEP1);
  }
#endif
}
#undef CK_ASM
#undef CK_ASM_D
#undef CK_DSTEP1
#undef CK_DSTEP2
#undef CK_DB2
#undef CK_STEP1
#undef CK_STEP2
#undef CK_BLAST
#undef CK_B

// C piece (16 bytes) := C piece + result.
template <class R, bool Aligned>
VEK_INLINE void update(R* p, sse::reg<R> r) {
  if constexpr (Aligned)
    sse::store(p, sse::add(sse::load(p), r));
  else
    store_c_halves(p, sse::add(load_c_halves(p), r));
}

// Pair units run per loop iteration: 16 k steps at fixed offsets, then one update of each
// pointer (4 or 8 steps per iteration measured slower).
constexpr i64 unroll_units = 8;

// Units: the pair units of the K sequence, a compile-time constant (the general variant) or the
// k/2 of the call (Units = 0, the full variant). a: the A panel; x: the expanded panel; c: C of
// the row group in column j; ldc in reals.
template <class R, int NC, i64 Units, bool Aligned>
VEK_INLINE void register_block(const R* __restrict a, const R* __restrict x, i64 pairs, R* __restrict c, i64 ldc) {
  constexpr int L = sse::lanes<R>;
  constexpr i64 a_step = 2 * L, x_step = 2 * NC * (direct_b<R> ? 1 : L);  // reals per k step
  const i64 units = Units > 0 ? Units : pairs;

  // The next row group of each column (32 bytes on).
  sse::prefetch_nta(c + 32 / sizeof(R));
  if constexpr (NC == 2) sse::prefetch_nta(c + ldc + 32 / sizeof(R));

  accumulators<R> s;
  s.u0r = s.u0i = s.u1r = s.u1i = s.l0r = s.l0i = s.l1r = s.l1i = sse::zero<R>();
  // Invariant: the accumulators hold the sums over the k steps before a, in increasing order.
  const R* const a_end = a + (units / unroll_units) * (2 * unroll_units * a_step);
  while (a != a_end) {
#pragma GCC unroll 16
    for (int t = 0; t < 2 * unroll_units; ++t) k_step<R, NC>(a + t * a_step, x + t * x_step, s);
    a += 2 * unroll_units * a_step;
    x += 2 * unroll_units * x_step;
  }
  if constexpr (Units == 0 || Units % unroll_units != 0) {
#pragma GCC unroll 1
    for (i64 r = units % unroll_units; r > 0; --r) {
      k_step<R, NC>(a, x, s);
      k_step<R, NC>(a + a_step, x + x_step, s);
      a += 2 * a_step;
      x += 2 * x_step;
    }
  }
  // Pieces in the order: upper in column j, upper in j+1, lower in j, lower in j+1.
  constexpr i64 lower = 16 / sizeof(R);
  update<R, Aligned>(c, cplx::combine(s.u0r, s.u0i));
  if constexpr (NC == 2) update<R, Aligned>(c + ldc, cplx::combine(s.u1r, s.u1i));
  update<R, Aligned>(c + lower, cplx::combine(s.l0r, s.l0i));
  if constexpr (NC == 2) update<R, Aligned>(c + ldc + lower, cplx::combine(s.l1r, s.l1i));
}

// All row groups of one column pair (NC = 2) or of the last column (NC = 1); x is the expanded B
// panel (single complex) or the packed panel itself (double complex).
template <class R, int NC, i64 Units, bool Aligned>
VEK_INLINE void column_block(i64 groups, const R* a, i64 lda, const R* x, i64 pairs, R* c, i64 ldc) {
  constexpr i64 group_reals = 32 / sizeof(R);  // one row group of C, 32 bytes
  for (i64 g = 0; g < groups; ++g, a += lda, c += group_reals)
    register_block<R, NC, Units, Aligned>(a, x, pairs, c, ldc);
}

// Bytes of A that one pass over the columns works on: the row groups of a call are taken in
// slices whose packed panels together stay within this size, so that they remain in the
// second-level cache while every column of B goes past them (a whole A block of the engine is
// larger than that cache on many processors, and would otherwise come from further out once per
// column pair). Each element of C is still formed once, by one register block, so the slicing
// changes no result.
inline constexpr i64 a_slice_bytes = 256 << 10;

// One column pair (NC = 2) or the last column (NC = 1): the B panel at b, expanded into x first
// when the kernel reads the expanded form.
template <class R, int NC, i64 Units, bool Aligned>
VEK_INLINE void columns(i64 groups, const R* a, i64 lda, const R* b, R* x, i64 pairs, R* c, i64 ldc) {
  if constexpr (direct_b<R>) {
    column_block<R, NC, Units, Aligned>(groups, a, lda, b, pairs, c, ldc);
  } else {
    expand(b, x, 4 * NC * pairs);
    column_block<R, NC, Units, Aligned>(groups, a, lda, x, pairs, c, ldc);
  }
}

template <class R, i64 Units, bool Aligned>
inline void run(i64 m, i64 n, i64 pairs, const R* a, i64 lda, const R* b, i64 ldb, R* c, i64 ldc, R* x) {
  constexpr i64 rows = 32 / (2 * sizeof(R));   // rows of C per A panel: 4 single, 2 double complex
  constexpr i64 group_reals = 32 / sizeof(R);  // one row group of C, 32 bytes
  const i64 groups = m / rows;
  if (groups <= 0) {
    // Nothing to compute; the expanding kernel still leaves the first panel in the scratch.
    if constexpr (!direct_b<R>) expand(b, x, 4 * (n >= 2 ? 2 : 1) * pairs);
    return;
  }
  const i64 panel_bytes = 64 * pairs;  // the bytes of one A panel that are read
  const i64 slice = a_slice_bytes / panel_bytes > 0 ? a_slice_bytes / panel_bytes : 1;
  for (i64 g0 = 0; g0 < groups; g0 += slice) {
    const i64 gn = groups - g0 < slice ? groups - g0 : slice;
    const R* const as = a + g0 * lda;
    R* const cs = c + g0 * group_reals;
    const R* bp = b;
    i64 j = 0;
    // Column pairs: 4 reals per k step in the packed panel.
    for (; j + 2 <= n; j += 2, bp += ldb) columns<R, 2, Units, Aligned>(gn, as, lda, bp, x, pairs, cs + j * ldc, ldc);
    // The odd last column: 2 reals per k step.
    if (j < n) columns<R, 1, Units, Aligned>(gn, as, lda, bp, x, pairs, cs + j * ldc, ldc);
  }
}

// The exported kernels' body. Units: 64 for the general variant (k = 128), 0 for the full one.
// Counts arrive in complex elements and are turned into reals here.
template <class R, i64 Units>
inline void register_kernel(const i64* m_, const i64* n_, const i64* k_, const complex_t<R>* a_, const i64* lda_,
                            const complex_t<R>* b_, const i64* ldb_, complex_t<R>* c_, const i64* ldc_,
                            void* scratch) {
  const i64 n = *n_;
  if (n <= 0) return;
  const i64 pairs = *k_ >> 1;
  // No k step at all: nothing to add, nothing to read.
  if (pairs <= 0) return;
  const i64 m = *m_, lda = 2 * *lda_, ldb = 2 * *ldb_, ldc = 2 * *ldc_;
  const R* a = reinterpret_cast<const R*>(a_);
  const R* b = reinterpret_cast<const R*>(b_);
  R* c = reinterpret_cast<R*>(c_);
  R* x = static_cast<R*>(scratch);
  // One test decides for every piece of C: each lies a multiple of 16 bytes after c plus whole
  // columns.
  const bool aligned = (reinterpret_cast<std::uintptr_t>(c) % 16 + std::uint64_t(ldc * sizeof(R)) % 16) == 0;
  if (aligned)
    run<R, Units, true>(m, n, pairs, a, lda, b, ldb, c, ldc, x);
  else
    run<R, Units, false>(m, n, pairs, a, lda, b, ldb, c, ldc, x);
}

// The general variant's fixed K sequence and the full variant's open one.
constexpr i64 general_units = 64;
constexpr i64 full_units = 0;

}  // namespace vek::complex_kern

// Defines the exported register kernel name for element type R and K sequence Units.
#define VEK_COMPLEX_REGISTER_KERNEL(name, C, R, Units)                                                          \
  VEK_API void name(const char* transa, const char* transb, const int64_t* m, const int64_t* n, const int64_t* k, \
                    const C* alpha, const C* a, const int64_t* lda, const C* b, const int64_t* ldb, const C* beta, \
                    C* c, const int64_t* ldc, void* scratch) {                                                   \
    ::vek::complex_kern::register_kernel<R, Units>(m, n, k, a, lda, b, ldb, c, ldc, scratch);                   \
  }
