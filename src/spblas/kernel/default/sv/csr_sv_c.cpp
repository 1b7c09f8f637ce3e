// The CSR triangular and diagonal solves of value type c: every kind, one and many right-hand
// sides, both index bases, both integer builds. Algorithms in csr_sv.hpp.
#include "spblas/kernel/default/sv/csr_sv.hpp"

using namespace vek::csr::flags;
namespace opt = vek::opt;

VEK_CSR_SV_COMPLEX_KINDS(VEK_CSR_SV_MEMBER, c)
