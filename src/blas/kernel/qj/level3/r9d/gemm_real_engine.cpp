// The GEMM entries and loop engines of the real types: the shared entry and engine of
// gemm_engine.hpp on the rules record of real_engine.hpp, one line per exported name.
#include "blas/kernel/qj/level3/r9d/real_engine.hpp"

// clang-format off
VEK_REAL_ENTRY_EXPORT(d, double)    // vek_blas_qj_xdgemm
VEK_REAL_ENGINE_EXPORT(d, double)   // vek_blas_qj_xdgemm_par
VEK_REAL_ENTRY_EXPORT(s, float)     // vek_blas_qj_xsgemm
VEK_REAL_ENGINE_EXPORT(s, float)    // vek_blas_qj_xsgemm_par
// clang-format on
