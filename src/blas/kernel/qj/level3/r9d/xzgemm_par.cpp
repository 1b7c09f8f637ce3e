// The double-complex loop engine: the shared loop engine run on the double-complex rules.
#include "blas/kernel/qj/level3/r9d/complex_engine.hpp"

VEK_COMPLEX_ENGINE_EXPORT(z, vek_complex16)
