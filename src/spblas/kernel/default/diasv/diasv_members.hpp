// The members of the DIA solve family, one X-macro line per kind code; the exports (the
// ?dia1_solves.cpp sources), tests/exports/expected/spblas_diasv.txt and the tests' lists of names
// all come from here.
//
//   VEK_DIASV_TRI_MEMBERS(M, V)   M(V, op, tri, dia) for every triangular kind code of value letter
//     V: <prefix><V>dia1<op>t<tri><dia>f__smout_par and <prefix><V>dia1<op>t<tri><dia>f__svout_seq;
//   VEK_DIASV_DIAG_MEMBERS(M, V)  M(V, op) for every diagonal kind code:
//     <prefix><V>dia1<op>d_nf__smout_seq and <prefix><V>dia1<op>d_nf__svout_seq;
//   VEK_DIASV_SEARCHES(M)         M(tri, dia): <prefix>find_diag_par_<tri><dia>;
//
// each in both builds (prefix vek_spblas_qj_ and vek_spblas_lp64_qj_). Pure macros: the tests
// include this header to list the names.
#pragma once

#define VEK_DIASV_TRI_REAL(M, V)                                                        \
  M(V, n, l, n) M(V, n, l, u) M(V, n, u, n) M(V, n, u, u) M(V, t, l, n) M(V, t, l, u) \
  M(V, t, u, n) M(V, t, u, u)
#define VEK_DIASV_TRI_CONJUGATE(M, V) M(V, c, l, n) M(V, c, l, u) M(V, c, u, n) M(V, c, u, u)

#define VEK_DIASV_TRI_MEMBERS_REAL(M, V) VEK_DIASV_TRI_REAL(M, V)
#define VEK_DIASV_TRI_MEMBERS_COMPLEX(M, V) VEK_DIASV_TRI_REAL(M, V) VEK_DIASV_TRI_CONJUGATE(M, V)
#define VEK_DIASV_DIAG_MEMBERS_REAL(M, V) M(V, n)
#define VEK_DIASV_DIAG_MEMBERS_COMPLEX(M, V) M(V, n) M(V, c)

#define VEK_DIASV_TRI_MEMBERS(M)                                                                 \
  VEK_DIASV_TRI_MEMBERS_REAL(M, s) VEK_DIASV_TRI_MEMBERS_REAL(M, d) VEK_DIASV_TRI_MEMBERS_COMPLEX(M, c) \
  VEK_DIASV_TRI_MEMBERS_COMPLEX(M, z)
#define VEK_DIASV_DIAG_MEMBERS(M)                                                                  \
  VEK_DIASV_DIAG_MEMBERS_REAL(M, s) VEK_DIASV_DIAG_MEMBERS_REAL(M, d) VEK_DIASV_DIAG_MEMBERS_COMPLEX(M, c) \
  VEK_DIASV_DIAG_MEMBERS_COMPLEX(M, z)
#define VEK_DIASV_SEARCHES(M) M(l, n) M(l, u) M(u, n) M(u, u)
