// Descriptor operations of the double-complex GEMM: the shared descriptor code bound to the
// double-complex table, 16-byte elements and the double-complex block limits.
#include "blas/kernel/qj/level3/r9d/complex_engine.hpp"

namespace {

// Plain set: depth blocks of 224 (128, or half of k for 225..447), A blocks of at most 56,320
// elements (901,120 bytes), at most 2000 columns. vyr set: 256 rows with a cache of at most
// 3 MiB, 512 otherwise, at most 5000 columns.
constexpr vek::gemm_desc::complex_limits limits{
    .kb_wide = 224,
    .half_lo = 225,
    .a_elems = 56320,
    .nb_plain = 2000,
    .mb_small_cache = 256,
    .mb_large_cache = 512,
    .nb_vyr = 5000,
};

}  // namespace

VEK_COMPLEX_DESC_EXPORTS(z, vek_complex16, limits)
