// The members of the one-based DIA product families, one X-macro line per kind code; the exports
// (dia_mv.cpp, dia_mm.cpp), tests/exports/expected/spblas_dia.txt and the tests' lists of names
// all come from here.
//
//   VEK_DIA_MEMBERS(M) calls M(V, op, k, tri, dia) for every kind code of every value type: t the
//   value letter, op the operation (n: A, t: its transpose, c: its conjugate transpose), k the kind
//   letter (g, d, t, s, a, h), tri the triangle (l, u or _) and dia the diagonal (n, u or _).
//
//   matrix-vector: <prefix><t>dia1<op><k><tri><dia>f__mvout_par;
//   matrix-matrix: <prefix><t>dia1<op><k><tri><dia>f__mmout_par, the same kind codes.
//
// Pure macros: the tests include this header to list the names.
#pragma once

// The kind codes of every value type (19).
#define VEK_DIA_KINDS_ALL(M, V)                                                             \
  M(V, n, g, _, _) M(V, t, g, _, _) M(V, n, d, _, n)                                        \
  M(V, n, a, l, _) M(V, n, a, u, _) M(V, t, a, l, _) M(V, t, a, u, _)                       \
  M(V, n, t, l, n) M(V, n, t, l, u) M(V, n, t, u, n) M(V, n, t, u, u)                       \
  M(V, t, t, l, n) M(V, t, t, l, u) M(V, t, t, u, n) M(V, t, t, u, u)                       \
  M(V, n, s, l, n) M(V, n, s, l, u) M(V, n, s, u, n) M(V, n, s, u, u)
// The kind codes of the complex types only (20 more).
#define VEK_DIA_KINDS_COMPLEX(M, V)                                                         \
  M(V, c, g, _, _) M(V, c, d, _, n) M(V, c, a, l, _) M(V, c, a, u, _)                       \
  M(V, c, t, l, n) M(V, c, t, l, u) M(V, c, t, u, n) M(V, c, t, u, u)                       \
  M(V, c, s, l, n) M(V, c, s, l, u) M(V, c, s, u, n) M(V, c, s, u, u)                       \
  M(V, n, h, l, n) M(V, n, h, l, u) M(V, n, h, u, n) M(V, n, h, u, u)                       \
  M(V, t, h, l, n) M(V, t, h, l, u) M(V, t, h, u, n) M(V, t, h, u, u)

#define VEK_DIA_MEMBERS_REAL(M, V) VEK_DIA_KINDS_ALL(M, V)
#define VEK_DIA_MEMBERS_COMPLEX(M, V) VEK_DIA_KINDS_ALL(M, V) VEK_DIA_KINDS_COMPLEX(M, V)

#define VEK_DIA_MEMBERS(M) \
  VEK_DIA_MEMBERS_REAL(M, s) VEK_DIA_MEMBERS_REAL(M, d) VEK_DIA_MEMBERS_COMPLEX(M, c) VEK_DIA_MEMBERS_COMPLEX(M, z)
