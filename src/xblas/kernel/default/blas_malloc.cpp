// Work buffers of the extended-precision solves: the core's allocator, 128-byte aligned, with
// nothing added (no header, no count, no report; a null block is the caller's to report).
#include "common/serv.h"
#include "xblas/kernel/default/xblas_api.hpp"

VEK_API void* vek_xblas_qj_blas_malloc(std::uint64_t bytes) { return vek_serv_allocate(bytes, 128); }
VEK_API void vek_xblas_qj_blas_free(void* block) { vek_serv_deallocate(block); }
