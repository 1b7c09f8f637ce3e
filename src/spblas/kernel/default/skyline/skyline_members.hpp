// The members of the skyline family, one X-macro line each; the exports (the ?skyline.cpp
// sources), tests/exports/expected/spblas_skyline.txt and the tests' lists of names all come from
// here.
//
//   VEK_SKYLINE_MEMBERS(M, V)   M(V, kind) for every kernel of value letter V: <prefix><V>sky<kind>,
//     kind mmgk (one triangle), mmkk (skew-symmetric), mmsk (symmetric) or svk (the solve);
//   VEK_SKYLINE_VALUES(M)       M(V) for the value letters s, d, c and z;
//
// each in both builds (prefix vek_spblas_qj_ and vek_spblas_lp64_qj_). Pure macros: the tests
// include this header to list the names.
#pragma once

#define VEK_SKYLINE_MEMBERS(M, V) M(V, mmgk) M(V, mmkk) M(V, mmsk) M(V, svk)
#define VEK_SKYLINE_VALUES(M) M(s) M(d) M(c) M(z)
