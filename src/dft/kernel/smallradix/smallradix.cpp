// The two exported tables of the small-radix kernels, vek_dft_qj_zsmallradix_forward / _inverse:
// entry n - 2 is the kernel of length n (kernel.hpp), 63 entries each, no terminator,
// constant-initialised. The kernels themselves are compiled one length to a unit.
#include "dft/kernel/smallradix/tables.h"
#include "dft/kernel/smallradix/kernel.hpp"

using vek::dft::smallradix::direction;
using vek::dft::smallradix::kernel;

#define VEK_SMALLRADIX_FWD(n, m, p, q) kernel<n, direction::forward>,
#define VEK_SMALLRADIX_INV(n, m, p, q) kernel<n, direction::inverse>,
constinit const kernel_1d_fn vek_dft_qj_zsmallradix_forward[63] = {VEK_SMALLRADIX_MEMBERS(VEK_SMALLRADIX_FWD)};
constinit const kernel_1d_fn vek_dft_qj_zsmallradix_inverse[63] = {VEK_SMALLRADIX_MEMBERS(VEK_SMALLRADIX_INV)};
#undef VEK_SMALLRADIX_FWD
#undef VEK_SMALLRADIX_INV
