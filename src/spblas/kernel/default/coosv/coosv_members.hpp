// The members of the COO triangular and diagonal solves and of the triangle fill, one X-macro line
// per exported kind; the exports (coo_sv.cpp, coo_fill.cpp) and the tests' lists of names all come
// from here.
//
//   VEK_COOSV_SV_MEMBERS(M) calls M(t, b, op, k, tri, dia) for every one-vector member of both
//   builds: t the value letter, b the index base (0: layout c, 1: layout f), op the operation (n: A,
//   s: conj(A)), k the kind (d diagonal, t triangular), tri the triangle (l, u or _) and dia the
//   diagonal (n stored, u unit). The name is <prefix><t>coo<b><op><k><tri><dia><layout>__svout_seq.
//
//   VEK_COOSV_FILL_MEMBERS(M) calls M(b, tri, dia) for the eight fill routines of each build,
//   <prefix>scoofill_<0coo2csr | coo2csr>_data_<tri><dia>.
//
// Pure macros: the tests include this header to list the names.
#pragma once

// The kinds of A: the diagonal and the four triangular kinds.
#define VEK_COOSV_KINDS_OF(M, type, base, op) \
  M(type, base, op, d, _, n) M(type, base, op, t, l, n) M(type, base, op, t, l, u) M(type, base, op, t, u, n) \
  M(type, base, op, t, u, u)
// Real values: A only; complex values: A and conj(A).
#define VEK_COOSV_REAL_OF_BASE(M, base) VEK_COOSV_KINDS_OF(M, s, base, n) VEK_COOSV_KINDS_OF(M, d, base, n)
#define VEK_COOSV_COMPLEX_OF_BASE(M, base)                               \
  VEK_COOSV_KINDS_OF(M, c, base, n) VEK_COOSV_KINDS_OF(M, c, base, s)    \
  VEK_COOSV_KINDS_OF(M, z, base, n) VEK_COOSV_KINDS_OF(M, z, base, s)

#define VEK_COOSV_SV_MEMBERS(M)                                    \
  VEK_COOSV_REAL_OF_BASE(M, 0) VEK_COOSV_REAL_OF_BASE(M, 1)        \
  VEK_COOSV_COMPLEX_OF_BASE(M, 0) VEK_COOSV_COMPLEX_OF_BASE(M, 1)

//   VEK_COOSV_SM_MEMBERS(M) calls M(t, b, op, k, tri, dia) for every many-right-hand-side member of
//   both builds, <prefix><t>coo<b><op><k><tri><dia><layout>__smout_par: the one-vector kinds and, for
//   the real types, the triangular kinds of conj(A) as well (they compute what the n kinds compute).
#define VEK_COOSV_TRIANGLES_OF(M, type, base, op) \
  M(type, base, op, t, l, n) M(type, base, op, t, l, u) M(type, base, op, t, u, n) M(type, base, op, t, u, u)
#define VEK_COOSV_SM_REAL_OF(M, type, base) VEK_COOSV_KINDS_OF(M, type, base, n) VEK_COOSV_TRIANGLES_OF(M, type, base, s)
#define VEK_COOSV_SM_MEMBERS(M)                                                                 \
  VEK_COOSV_SM_REAL_OF(M, s, 0) VEK_COOSV_SM_REAL_OF(M, d, 0) VEK_COOSV_SM_REAL_OF(M, s, 1)    \
  VEK_COOSV_SM_REAL_OF(M, d, 1) VEK_COOSV_COMPLEX_OF_BASE(M, 0) VEK_COOSV_COMPLEX_OF_BASE(M, 1)

#define VEK_COOSV_FILL_MEMBERS(M) \
  M(0, l, n) M(0, l, u) M(0, u, n) M(0, u, u) M(1, l, n) M(1, l, u) M(1, u, n) M(1, u, u)
