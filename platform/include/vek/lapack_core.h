/* The core's generic BLAS and LAPACK routines reached by the LAPACK helper kernels: the BLAS ones
   run the loaded library's own kernels, the LAPACK ones Debian's 64-bit-integer reference LAPACK.
   The declarations are the kernels' own view of them. */
#ifndef VEK_CORE_LAPACK_CORE_H
#define VEK_CORE_LAPACK_CORE_H

#include "lapack/kernel/lapack_core.h"

#endif
