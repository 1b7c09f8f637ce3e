// The members of the COO product families, one X-macro line per exported kind; the exports
// (coo0_mv.cpp, coo1_mv.cpp, coo1_mm.cpp) and the tests' lists of names all come from here.
//
//   VEK_COO_KINDS_OF_BASE(M, b) calls M(t, b, op, k, tri, dia) for every kind of base b (0 or 1):
//   t the value letter, op the operation (n: A, s: conj(A)), k the kind letter (g, d, a, h, s, t),
//   tri the triangle (l, u or _) and dia the diagonal (n, u or _).
//
//   matrix-vector (both bases): <prefix><t>coo<b><op><k><tri><dia><layout>__mvout_<mode>, the
//   layout c for b = 0 and f for b = 1, the mode seq for the diagonal kinds and par for all others;
//   matrix-matrix: <prefix><t>coo<b><op><k><tri><dia><layout>__mmout_par, the same kinds as the
//   matrix-vector family of the base (column-major dense operands one-based, row-major zero-based).
//
// Pure macros: the tests include this header to list the names.
#pragma once

// Every value type for A, the complex ones also for conj(A).
#define VEK_COO_MV_NS(M, b, k, tri, dia) \
  M(s, b, n, k, tri, dia) M(d, b, n, k, tri, dia) M(c, b, n, k, tri, dia) M(z, b, n, k, tri, dia) \
  M(c, b, s, k, tri, dia) M(z, b, s, k, tri, dia)
// Every value type for A only.
#define VEK_COO_MV_N(M, b, k, tri, dia) \
  M(s, b, n, k, tri, dia) M(d, b, n, k, tri, dia) M(c, b, n, k, tri, dia) M(z, b, n, k, tri, dia)
// The complex types for A only.
#define VEK_COO_MV_NC(M, b, k, tri, dia) M(c, b, n, k, tri, dia) M(z, b, n, k, tri, dia)

#define VEK_COO_KINDS_OF_BASE(M, b)                                                    \
  VEK_COO_MV_NS(M, b, g, _, _)                                                              \
  VEK_COO_MV_NS(M, b, d, _, n)                                                              \
  VEK_COO_MV_N(M, b, d, _, u)                                                               \
  VEK_COO_MV_NS(M, b, a, l, _) VEK_COO_MV_NS(M, b, a, u, _)                                 \
  VEK_COO_MV_NC(M, b, h, l, n) VEK_COO_MV_NC(M, b, h, l, u)                                 \
  VEK_COO_MV_NC(M, b, h, u, n) VEK_COO_MV_NC(M, b, h, u, u)                                 \
  VEK_COO_MV_NS(M, b, s, l, n) VEK_COO_MV_NS(M, b, s, l, u)                                 \
  VEK_COO_MV_NS(M, b, s, u, n) VEK_COO_MV_NS(M, b, s, u, u)                                 \
  VEK_COO_MV_NS(M, b, t, l, n) VEK_COO_MV_NS(M, b, t, l, u)                                 \
  VEK_COO_MV_NS(M, b, t, u, n) VEK_COO_MV_NS(M, b, t, u, u)

#define VEK_COO_MV_MEMBERS(M) VEK_COO_KINDS_OF_BASE(M, 0) VEK_COO_KINDS_OF_BASE(M, 1)
#define VEK_COO_MM1_MEMBERS(M) VEK_COO_KINDS_OF_BASE(M, 1)
// Zero-based matrix-matrix, row-major form: <prefix><t>coo0<op><k><tri><dia>c__mmout_par.
#define VEK_COO_MM0_MEMBERS(M) VEK_COO_KINDS_OF_BASE(M, 0)
// The one-based general matrix-matrix kinds on row-major work copies, <prefix><t>coo1ng__c__mmout_par:
// M(t) for every value type.
#define VEK_COO_MM1_WORK_MEMBERS(M) M(s) M(d) M(c) M(z)

// The layout letter and the mode of a member, by base and kind letter.
#define VEK_COO_LAYOUT_0 c
#define VEK_COO_LAYOUT_1 f
#define VEK_COO_MODE_g par
#define VEK_COO_MODE_d seq
#define VEK_COO_MODE_a par
#define VEK_COO_MODE_h par
#define VEK_COO_MODE_s par
#define VEK_COO_MODE_t par
