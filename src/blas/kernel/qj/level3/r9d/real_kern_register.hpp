// The loops of the real register kernels, shared by both precisions: the column slices over the
// row blocks, the grouping of row blocks that keeps their A panels in the second-level cache, the
// hints for the next slice of the caller's B, the choice of the access to C and the fourteen
// arguments of the register-kernel contract. A register-block family names the value type, the
// height of one register block and the work on one column slice over all row blocks:
// dgemm_kern::double_family (dgemm_kern_register.hpp), sgemm_kern::single_family
// (sgemm_kern_register.hpp).
#pragma once

#include "blas/kernel/qj/level3/r9d/real_kern.hpp"

namespace vek::real_kern {

// ---- access to C ----

// 16-byte loads and stores (c 16-byte aligned, ldc a multiple of 16 bytes), 8-byte halves (any
// address), or chosen by testing c and ldc on entry.
enum class c_access { aligned, halved, tested };

// ---- the kernel ----

template <class T>
struct register_args_of {
  i64 kpad;  // inner length of the packed operands
  i64 k;     // true inner length (caller's B)
  const T* a;
  i64 lda;          // distance between A panels
  i64 ldb;          // distance between packed B panels, or the caller's leading dimension
  bool by_columns;  // caller's B stored by columns (else transposed)
  i64 ldc;
  T* work;
};
// Fetches the lines of the next slice of the caller's B while the row blocks of the current one
// run, a few per row block, so that its copy finds them in cache. Only hints: nothing is read.
template <class T>
struct next_slice_hints_of {
  static constexpr i64 max_per_block = 4;
  const T* b = nullptr;  // op(B)(0, j0) of the next slice, or null when there is none
  i64 rs = 0, cs = 0;         // element (r, j) at b[r*rs + j*cs]
  i64 cols = 0, k = 0;
  i64 per_column = 0;  // lines per column (by columns) or 1 row per hint (transposed)
  i64 total = 0, per_block = 0, done = 0;

  next_slice_hints_of(const T* next, i64 rs_, i64 cs_, i64 cols_, i64 k_, i64 blocks)
      : b(next), rs(rs_), cs(cs_), cols(cols_), k(k_) {
    if (b == nullptr || k <= 0 || blocks <= 0) return;
    per_column = rs == 1 ? (i64{sizeof(T)} * k + 63) / 64 + 1 : k;
    total = rs == 1 ? cols * per_column : k;
    // Spread over the row blocks, but never a burst: with few row blocks the hardware's own
    // prefetch does the rest.
    per_block = (total + blocks - 1) / blocks;
    if (per_block > max_per_block) per_block = max_per_block;
  }
  VEK_INLINE void step() {
    for (i64 e = 0; e < per_block && done < total; ++e, ++done) {
      if (rs == 1) {
        prefetch(b + (done / per_column) * cs, 64 * (done % per_column));
      } else {
        prefetch(b + done * rs, 0);
        prefetch(b + done * rs + (cols - 1), 0);
      }
    }
  }
};
// Column slices from the left, each over the mblocks row blocks at a and c: a slice of B (a
// packed panel, or the copy of the caller's B) is read by every one of those row blocks while it
// sits in the first-level cache.
template <class Family, class Set, bool BPacked, bool ReadC, c_access CA, class T = typename Family::value_type>
inline void column_slices(const register_args_of<T>& g, i64 mblocks, const T* b, T* c, i64 n) {
  // Where the next slice of B starts: the next packed panel, or 4 columns on in the caller's B.
  const i64 slice_step = BPacked ? g.ldb : (g.by_columns ? 4 * g.ldb : 4);
  const i64 full = n / 4, rc = n - 4 * full;
  for (i64 s = 0; s < full; ++s, b += slice_step, c += 4 * g.ldc) {
    const i64 after = s + 1 < full ? 4 : rc;  // columns of the next slice
    Family::template slice<Set, BPacked, ReadC, CA, 4>(g, mblocks, b, c, after != 0 ? b + slice_step : nullptr,
                                                       after);
  }
  switch (rc) {
    case 3: Family::template slice<Set, BPacked, ReadC, CA, 3>(g, mblocks, b, c, nullptr, 0); break;
    case 2: Family::template slice<Set, BPacked, ReadC, CA, 2>(g, mblocks, b, c, nullptr, 0); break;
    case 1: Family::template slice<Set, BPacked, ReadC, CA, 1>(g, mblocks, b, c, nullptr, 0); break;
    default: break;
  }
}

// The A panels one group of row blocks may fill: about half of the second-level cache.
inline constexpr i64 a_slice_bytes = 256 << 10;

// The row blocks are taken in groups whose A panels (Family::rows * kpad values each) stay within
// a_slice_bytes; every column slice runs over one group before the next group starts, so a group
// is read from the second-level cache once per column slice instead of from further out. The
// grouping decides only when each element of C is formed, never how.
template <class Family, class Set, bool BPacked, bool ReadC, c_access CA, class T = typename Family::value_type>
inline void all_columns(const register_args_of<T>& g, i64 mblocks, const T* b, T* c, i64 n) {
  const i64 panel_bytes = Family::rows * g.kpad * i64{sizeof(T)};
  i64 group = panel_bytes > 0 ? a_slice_bytes / panel_bytes : mblocks;
  if (group < 1) group = 1;
  for (i64 p0 = 0; p0 < mblocks; p0 += group) {
    register_args_of<T> gs = g;
    gs.a = g.a + p0 * g.lda;
    column_slices<Family, Set, BPacked, ReadC, CA>(gs, mblocks - p0 < group ? mblocks - p0 : group, b,
                                                   c + p0 * Family::rows, n);
  }
}

// The register kernel with the fourteen arguments of the register-kernel contract. transa,
// alpha and beta are not read; transb only when B is the caller's. m is taken in whole register
// blocks of Family::rows rows.
template <class Set, bool BPacked, bool Beta0, c_access CA, class Family, class T = typename Family::value_type>
inline void register_kernel(const char* transb, const i64* m, const i64* n, const i64* k, const T* a, const i64* lda,
                            const T* b, const i64* ldb, T* c, const i64* ldc, T* work) {
  const i64 nn = *n, kk = *k, mblocks = *m / Family::rows;
  if (nn <= 0 || mblocks <= 0) return;
  const register_args_of<T> g{BPacked ? kk : round_up4(kk), kk, a, *lda, *ldb, BPacked || as_stored(decode_real_trans(transb)), *ldc,
                              work};
  if constexpr (CA == c_access::tested) {
    if (columns_aligned(c, g.ldc))
      all_columns<Family, Set, BPacked, !Beta0, c_access::aligned>(g, mblocks, b, c, nn);
    else
      all_columns<Family, Set, BPacked, !Beta0, c_access::halved>(g, mblocks, b, c, nn);
  } else {
    all_columns<Family, Set, BPacked, !Beta0, CA>(g, mblocks, b, c, nn);
  }
}

}  // namespace vek::real_kern
