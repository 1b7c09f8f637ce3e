// The block limits of the complex GEMM family, both types in one place (the kernel tables and the
// processor choice between the two kernel sets are in complex_desc_tables.c).
//
// Plain set: the depth block for depths it divides and the fallback (kb_wide), the depths that
// take half of k (half_lo .. 2*half_lo - 3), the elements of one packed A block at most (the same
// 901,120 bytes for both types), the columns of a block at most. vyr set: the rows of a block by
// the cache the core reports (at most 3 MiB, or more), the columns of a block at most.
#pragma once

#include "blas/kernel/qj/level3/r9d/gemm_desc_ops.hpp"
#include "common/vek_kernel_types.h"

namespace vek::complex_gemm {

template <class T>
inline constexpr gemm_desc::complex_limits limits_of = {};

template <>
inline constexpr gemm_desc::complex_limits limits_of<vek_complex8> = {
    .kb_wide = 256,
    .half_lo = 257,
    .a_elems = 112640,
    .nb_plain = 5000,
    .mb_small_cache = 448,
    .mb_large_cache = 1000,
    .nb_vyr = 5000,
};

template <>
inline constexpr gemm_desc::complex_limits limits_of<vek_complex16> = {
    .kb_wide = 224,
    .half_lo = 225,
    .a_elems = 56320,
    .nb_plain = 2000,
    .mb_small_cache = 256,
    .mb_large_cache = 512,
    .nb_vyr = 5000,
};

}  // namespace vek::complex_gemm
