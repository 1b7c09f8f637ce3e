// The two exported small-radix tables: entry n - 2 is the forward (inverse) kernel of length n,
// n = 2..64, 63 entries each, no terminator.
#pragma once

#include "dft/dft_node.hpp"

VEK_API const kernel_1d_fn vek_dft_qj_zsmallradix_forward[63];
VEK_API const kernel_1d_fn vek_dft_qj_zsmallradix_inverse[63];
