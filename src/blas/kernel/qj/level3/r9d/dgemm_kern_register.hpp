// The double-precision register kernel: C := C + A*B (or C := A*B without reading C) for a block
// of m rows (a multiple of 4) and n columns, A read from 4-row packed panels (alpha folded in),
// B from packed 4-column panels or from the caller's matrix.
//
// One register block is 4 rows by 4 columns of C in eight two-lane accumulators: for column j,
// one holds (c(0,j), c(1,j)) and one (c(2,j), c(3,j)). For an inner index r the two A pairs
// (A(0,r), A(1,r)) and (A(2,r), A(3,r)) are loaded from the panel and each B(r,j) as a doubled
// pair (B(r,j), B(r,j)); the eight lane-wise products go into the eight accumulators. So every
// element's sum starts at +0.0 and takes its products in increasing r over 0 .. kpad-1, the
// zero-padded inner indices included, and the old C is added once after the whole sum. Neither
// the kernel set, nor the form of B, nor the alignment of C, nor the position of a column in a
// full block or in the last partial one changes a single bit of the result.
//
// The twelve exported kernels are instances of one template, with as parameters:
//   - the kernel set (plain or vyr): width of the last packed B panel;
//   - whether B comes packed or in the caller's layout (then copied, one 4-column slice at a
//     time, into the scratch area before the row blocks use it, in both sets in the layout of the
//     vyr set's packed panels: each value once, 32 bytes per inner index, so that a slice and
//     the A panels streaming past it share the first-level cache with room to spare);
//   - whether beta is zero (C is then stored without being read);
//   - the access to C: 16-byte loads and stores (c 16-byte aligned, ldc even), 8-byte halves, or
//     chosen by testing c and ldc on entry (the plain set).
//
// Memory touched: packed A panels 0 .. m/4-1, each from element 0 to 4*kpad-1; packed B panels
// up to their filled length; the caller's B only at inner indices below k and columns below n; the
// scratch area only from its start, 32*kpad bytes at most (within the 64*kpad of the plain set's
// area and the 32*kpad of the vyr set's); C only
// at rows below m and columns below n. Prefetch hints may point further, but nothing is read there.
#pragma once

#include "blas/kernel/qj/level3/r9d/real_kern_register.hpp"

namespace vek::dgemm_kern {

using real_kern::c_access;
using real_kern::plain_set;
using real_kern::prefetch;
using real_kern::register_args_of;
using real_kern::round_up4;
using real_kern::vyr_set;
using register_args = register_args_of<double>;
using next_slice_hints = real_kern::next_slice_hints_of<double>;

// ---- where the inner loop finds B(r, j) ----

// A panel of W values per inner index, B(r, j) at p[W*r + j]: one broadcasting 8-byte load.
template <int W>
struct single_panel {
  const double* p;
  VEK_INLINE const double* row(i64 r) const { return p + W * r; }
};

// ---- access to C ----


// Writes the two-row pair s = (sum(i), sum(i+1)) to p[0], p[1]: s + C when C is read, s alone
// when it is not. The halved form moves two 8-byte halves as raw bytes (movq, movhps), so p may
// lie at any byte address, off the grid of doubles included.
template <bool ReadC, c_access CA>
VEK_INLINE void write_pair(double* p, sse::d2 s) {
  if constexpr (CA == c_access::aligned) {
    if constexpr (ReadC) s = sse::add(s, sse::load(p));
    sse::store(p, s);
  } else {
    if constexpr (ReadC) s = sse::add(s, sse::as_d2(sse::load_high_half(sse::load_pair(p), p + 1)));
    sse::store_pair(p, sse::as_f4(s));
    sse::store_high_pair(p + 1, sse::as_f4(s));
  }
}

// ---- one register block: 4 rows of C by NC columns (NC = 4, or 1 to 3 in the column tail) ----

// One inner index r of a register block: both A pairs (A(0,r), A(1,r)) and (A(2,r), A(3,r))
// into registers, then for each column j the doubled pair of B(r, j) and its two products, one
// with each A pair, each added into the column's accumulator. The last column uses the first A
// pair for the last time, so its product overwrites it instead of a copy of the B pair. That is
// 25 instructions and 6 loads for 16 multiply-adds per inner index. Reading (A(2,r), A(3,r)) as
// a memory operand of every column's multiply would save one instruction but cost 9 loads, and
// the loads, not the instructions, are what holds a 4 x 4 block back on processors that dispatch
// six instructions per cycle. Each product has the same destination operand as with the memory
// operand (the B pair, but the first A pair in the last column's first product), as a NaN result
// keeps the payload of its destination.
//
// Written as one asm statement so that the compiler can neither hoist the loads of later steps
// nor spill an accumulator. Each instruction is one rounded operation; the accumulators of
// columns beyond a tail block's width are carried through untouched.
#define DK_COLUMN(LOAD, j, lo, hi)        \
  LOAD " %[b" #j "], %[t0]\n\t"          \
  "movapd %[t0], %[t1]\n\t"              \
  "mulpd %[a01], %[t0]\n\t"              \
  "mulpd %[a23], %[t1]\n\t"              \
  "addpd %[t0], %[c" #lo "]\n\t"         \
  "addpd %[t1], %[c" #hi "]\n\t"
#define DK_LAST(LOAD, j, lo, hi)          \
  LOAD " %[b" #j "], %[t0]\n\t"          \
  "mulpd %[t0], %[a01]\n\t"              \
  "mulpd %[a23], %[t0]\n\t"              \
  "addpd %[a01], %[c" #lo "]\n\t"        \
  "addpd %[t0], %[c" #hi "]\n\t"
#define DK_COLUMNS1(LOAD) DK_LAST(LOAD, 0, 0, 1)
#define DK_COLUMNS2(LOAD) DK_COLUMN(LOAD, 0, 0, 1) DK_LAST(LOAD, 1, 2, 3)
#define DK_COLUMNS3(LOAD) DK_COLUMN(LOAD, 0, 0, 1) DK_COLUMN(LOAD, 1, 2, 3) DK_LAST(LOAD, 2, 4, 5)
#define DK_COLUMNS4(LOAD) \
  DK_COLUMN(LOAD, 0, 0, 1) DK_COLUMN(LOAD, 1, 2, 3) DK_COLUMN(LOAD, 2, 4, 5) DK_LAST(LOAD, 3, 6, 7)
#define DK_STEP(COLUMNS, ap, bp)                                                                            \
  asm("movapd %[A0], %[a01]\n\t"                                                                           \
      "movapd %[A2], %[a23]\n\t" COLUMNS                                                                   \
      : [c0] "+x"(c0), [c1] "+x"(c1), [c2] "+x"(c2), [c3] "+x"(c3), [c4] "+x"(c4), [c5] "+x"(c5),             \
        [c6] "+x"(c6), [c7] "+x"(c7), [a01] "=&x"(a01), [a23] "=&x"(a23), [t0] "=&x"(t0), [t1] "=&x"(t1)      \
      : [A0] "m"((ap)[0]), [A2] "m"((ap)[1]), [b0] "m"((bp)[0]), [b1] "m"((bp)[J1]), [b2] "m"((bp)[J2]),     \
        [b3] "m"((bp)[J3]))

template <int NC, bool ReadC, c_access CA, class Panel>
VEK_INLINE void register_block(const double* __restrict a, Panel b, i64 kpad, double* __restrict c,
                                      i64 ldc) {
  // Columns beyond NC are not read; their operands name column 0.
  constexpr int J1 = NC > 1 ? 1 : 0, J2 = NC > 2 ? 2 : 0, J3 = NC > 3 ? 3 : 0;
  // The C block is read or written once kpad inner indices later; fetch its lines now.
  for (int j = 0; j < NC; ++j) {
    prefetch(c + j * ldc, 0);
    prefetch(c + j * ldc, 24);
  }
  // c(2j) holds rows 0 and 1 of column j, c(2j+1) rows 2 and 3.
  sse::d2 c0 = sse::zero<double>(), c1 = c0, c2 = c0, c3 = c0, c4 = c0, c5 = c0, c6 = c0, c7 = c0;
  sse::d2 a01, a23, t0, t1;
  // Invariant: the accumulators hold the sums over the inner indices below r, in increasing order.
  for (i64 r = 0; r < kpad; r += 4) {
#pragma GCC unroll 4
    for (int u = 0; u < 4; ++u) {
      const sse::d2* ap = reinterpret_cast<const sse::d2*>(a + 4 * (r + u));
      const double* bp = b.row(r + u);
      if constexpr (NC == 4) DK_STEP(DK_COLUMNS4("movddup"), ap, bp);
      if constexpr (NC == 3) DK_STEP(DK_COLUMNS3("movddup"), ap, bp);
      if constexpr (NC == 2) DK_STEP(DK_COLUMNS2("movddup"), ap, bp);
      if constexpr (NC == 1) DK_STEP(DK_COLUMNS1("movddup"), ap, bp);
    }
  }
  const sse::d2 acc[8] = {c0, c1, c2, c3, c4, c5, c6, c7};
  for (int j = 0; j < NC; ++j) {
    write_pair<ReadC, CA>(c + j * ldc, acc[2 * j]);
    write_pair<ReadC, CA>(c + j * ldc + 2, acc[2 * j + 1]);
  }
}
#undef DK_STEP
#undef DK_COLUMNS4
#undef DK_COLUMNS3
#undef DK_COLUMNS2
#undef DK_COLUMNS1
#undef DK_LAST
#undef DK_COLUMN

// ---- the copy of a slice of the caller's B ----

// Copies columns 0 .. NC-1 of op(B) at inner indices 0 .. k-1 into dst, in the layout the row
// blocks read: W lanes per inner index, B(r, j) at dst[W*r + j], the pad lanes NC .. W-1 at +0.0.
// Inner indices k .. kpad-1 are +0.0. The
// element (r, j) of op(B) lies at b[r*rs + j*cs]; B stored by columns (rs = 1) is read down each
// column, B stored transposed across each row, so that the reads are consecutive.
template <int NC, int W>
inline void copy_slice(const double* b, i64 rs, i64 cs, i64 k, i64 kpad, double* __restrict dst) {
  static_assert(W % 2 == 0 && W >= NC, "copy layout");
  constexpr i64 step = W;  // doubles per inner index
  auto place = [&](i64 r, int j, double v) { dst[step * r + j] = v; };
  i64 r0 = 0;  // inner indices below r0 are copied
  if constexpr (NC == 4) {
    // Whole 4-column slices two inner indices at a time: a 16-byte load gives two consecutive
    // values of one column (stored by columns) or two columns of one inner index (transposed),
    // rearranged by lane moves only.
    const i64 pairs = k > 0 ? k / 2 : 0;
    for (i64 h = 0; h < pairs; ++h) {
      const i64 r = 2 * h;
      sse::d2 x0, x1, x2, x3;  // stored by columns: x_j = (B(r, j), B(r+1, j))
      if (rs == 1) {
        x0 = sse::loadu(b + r);
        x1 = sse::loadu(b + r + cs);
        x2 = sse::loadu(b + r + 2 * cs);
        x3 = sse::loadu(b + r + 3 * cs);
      } else {  // transposed: (B(r, 0), B(r, 1)), (B(r, 2), B(r, 3)), then the same for r+1
        const sse::d2 p01 = sse::loadu(b + r * rs), p23 = sse::loadu(b + r * rs + 2);
        const sse::d2 q01 = sse::loadu(b + (r + 1) * rs), q23 = sse::loadu(b + (r + 1) * rs + 2);
        x0 = sse::unpacklo(p01, q01);
        x1 = sse::unpackhi(p01, q01);
        x2 = sse::unpacklo(p23, q23);
        x3 = sse::unpackhi(p23, q23);
      }
      sse::store(dst + step * r, sse::unpacklo(x0, x1));
      sse::store(dst + step * r + 2, sse::unpacklo(x2, x3));
      sse::store(dst + step * (r + 1), sse::unpackhi(x0, x1));
      sse::store(dst + step * (r + 1) + 2, sse::unpackhi(x2, x3));
    }
    r0 = 2 * pairs;
  }
  if (rs == 1) {
    for (int j = 0; j < NC; ++j)
      for (i64 r = r0; r < k; ++r) place(r, j, vek::load(b + r + j * cs));
  } else {
    for (i64 r = r0; r < k; ++r)
      for (int j = 0; j < NC; ++j) place(r, j, vek::load(b + r * rs + j * cs));
  }
  for (i64 r = 0; r < k; ++r)
    for (int j = NC; j < W; ++j) place(r, j, 0.0);
  for (i64 e = step * (k > 0 ? k : 0); e < step * kpad; e += 2) sse::store(dst + e, sse::zero<double>());
}

// The mblocks row blocks of one slice of NC columns whose B starts at b (a packed panel, or
// op(B)(0, j0) in the caller's matrix) and whose C block starts at c. next is the start of the
// next slice of the caller's B (null if none), of next_cols columns.
template <class Set, bool BPacked, bool ReadC, c_access CA, int NC>
inline void column_slice(const register_args& g, i64 mblocks, const double* b, double* c, const double* next,
                         i64 next_cols) {
  constexpr int W = NC == 4 ? 4 : static_cast<int>(Set::tail_width(NC));
  if constexpr (BPacked) {
    const single_panel<W> panel{b};
    for (i64 p = 0; p < mblocks; ++p) register_block<NC, ReadC, CA>(g.a + p * g.lda, panel, g.kpad, c + 4 * p, g.ldc);
  } else {
    const i64 rs = g.by_columns ? 1 : g.ldb;
    const i64 cs = g.by_columns ? g.ldb : 1;
    next_slice_hints hints(next, rs, cs, next_cols, g.k, mblocks);
    // Both sets copy in the layout of the vyr set's packed panels.
    constexpr int CW = NC == 4 ? 4 : static_cast<int>(vyr_set::tail_width(NC));
    copy_slice<NC, CW>(b, rs, cs, g.k, g.kpad, g.work);
    for (i64 p = 0; p < mblocks; ++p) {
      hints.step();
      register_block<NC, ReadC, CA>(g.a + p * g.lda, single_panel<CW>{g.work}, g.kpad, c + 4 * p, g.ldc);
    }
  }
}

struct double_family {
  using value_type = double;
  static constexpr i64 rows = 4;  // rows of one register block
  template <class Set, bool BPacked, bool ReadC, c_access CA, int NC>
  static VEK_INLINE void slice(const register_args& g, i64 mblocks, const double* b, double* c,
                                      const double* next, i64 next_cols) {
    column_slice<Set, BPacked, ReadC, CA, NC>(g, mblocks, b, c, next, next_cols);
  }
};

// The register kernel with the fourteen arguments of the register-kernel contract.
template <class Set, bool BPacked, bool Beta0, c_access CA>
inline void register_kernel(const char* transb, const i64* m, const i64* n, const i64* k, const double* a,
                            const i64* lda, const double* b, const i64* ldb, double* c, const i64* ldc,
                            double* work) {
  real_kern::register_kernel<Set, BPacked, Beta0, CA, double_family>(transb, m, n, k, a, lda, b, ldb, c, ldc, work);
}

}  // namespace vek::dgemm_kern
