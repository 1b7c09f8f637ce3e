// The sparse allocation pair of both builds: blocks of the core's heap pair at alignment 128. A
// request of no bytes calls nothing and answers null; the byte count is 64-bit in both builds.
#include <cstdint>

#include "common/serv.h"
#include "common/vek_types.hpp"

namespace {
void* sparse_malloc(const std::uint64_t* bytes) {
  if (*bytes == 0) return nullptr;
  return vek_serv_malloc(static_cast<std::size_t>(*bytes), 128);
}
// The caller's variable keeps the address it held.
void sparse_free(void* const* block) { vek_serv_free(*block); }
}  // namespace

VEK_API void* vek_spblas_qj_spmalloc(const std::uint64_t* bytes) { return sparse_malloc(bytes); }
VEK_API void* vek_spblas_lp64_qj_spmalloc(const std::uint64_t* bytes) { return sparse_malloc(bytes); }
VEK_API void vek_spblas_qj_spfree(void* const* block) { sparse_free(block); }
VEK_API void vek_spblas_lp64_qj_spfree(void* const* block) { sparse_free(block); }
