// Four-step method: a long 1-D transform computed as a 2-D one.
#include "dft/dft_node.hpp"

using namespace vek::dft;

VEK_API int32_t vek_dft_qj_xz_init_data_1d_via_2d(dft_node*, dft_node*) { return status_no_split; }
VEK_API int32_t vek_dft_qj_xc_init_data_1d_via_2d(dft_node*, dft_node*) { return status_no_split; }
VEK_API int32_t vek_dft_qj_xz_1d_via_2d_f(void*, void*, dft_node*, void*) { return status_internal; }
VEK_API int32_t vek_dft_qj_xz_1d_via_2d_b(void*, void*, dft_node*, void*) { return status_internal; }
VEK_API int32_t vek_dft_qj_xc_1d_via_2d_f(void*, void*, dft_node*, void*) { return status_internal; }
VEK_API int32_t vek_dft_qj_xc_1d_via_2d_b(void*, void*, dft_node*, void*) { return status_internal; }
