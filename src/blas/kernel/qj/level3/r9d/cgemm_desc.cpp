// Descriptor operations of the single-complex GEMM: the shared descriptor code bound to the
// single-complex table, 8-byte elements and the single-complex block limits.
#include "blas/kernel/qj/level3/r9d/complex_engine.hpp"

namespace {

// Plain set: depth blocks of 256 (128, or half of k for 257..511), A blocks of at most 112,640
// elements (901,120 bytes), at most 5000 columns. vyr set: 448 rows with a cache of at most
// 3 MiB, 1000 otherwise, at most 5000 columns.
constexpr vek::gemm_desc::complex_limits limits{
    .kb_wide = 256,
    .half_lo = 257,
    .a_elems = 112640,
    .nb_plain = 5000,
    .mb_small_cache = 448,
    .mb_large_cache = 1000,
    .nb_vyr = 5000,
};

}  // namespace

VEK_COMPLEX_DESC_EXPORTS(c, vek_complex8, limits)
