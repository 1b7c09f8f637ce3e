// The error hook of the extended-precision routines. Every routine reports a bad argument here
// (its routine_name, minus the argument's position, the argument's value, a null format) and
// returns; the hook reads nothing, writes nothing, keeps nothing and stops nothing.
//
// It lives in a source of its own and the routines call it by its exported name: the library is
// built with -fno-semantic-interposition, so a call from the same source could be bound locally,
// while a call from another source goes through the dynamic symbol, which a test may rebind.
#include "xblas/kernel/default/xblas_api.hpp"

VEK_API void vek_xblas_qj_BLAS_error(const char*, vek::i64, vek::i64, const char*, ...) {}
