// Real triangular solve of one diagonal block, x := inv(op(A))*x, the sixteen kernels
// vek_blas_qj_{s,d}trsv_<uplo><op><diag>, from one template over (type, triangle, op, diagonal).
//
// Every non-unit step divides by the diagonal element (a true division, no reciprocal); a unit
// kernel leaves the division out and never reads the diagonal. Every product is rounded, then
// subtracted and rounded; nothing is fused.
//
// Column form (ln?, un?): x_j := x_j / A(j,j), then x_i -= x_j*A(i,j) over the rest of the column.
// Each x_i receives its updates in column order, so the grouping of one column's rows into vectors
// changes no bit. The run of a column goes in vectors of 8 elements after a peel that brings x to a
// 16-byte boundary (x not element-aligned: the whole run one by one).
//
// Row form (lt?, ut?): x_i := (x_i - sum over solved k of A(k,i)*x_k) / A(i,i), the products taken
// in the walk order (ut: x_1 upward, lt: x_n downward). The order of the subtractions is fixed:
//  - incx = 1: rows in pairs P, Q sharing one sweep. Double: after a peel (ut: 0 or 1 rows that
//    bring &A(1,Q) to 16 bytes; lt: none), groups of 8 into two-lane U = (t_P, 0) taking pairs 1, 3
//    and V = 0 taking pairs 2, 4 for row P, W = (t_Q, 0) taking all four for row Q; t_P := lanes of
//    U + V, t_Q := lanes of W. Single ut: U = (t_P,0,0,0) takes unknowns 1-4 and V 5-8 of a group,
//    W = (t_Q,0,0,0) 1-4 then 5-8. Single lt: no vectors, the unknowns of each step alternate
//    between (t_P, t_Q) and (B_P, B_Q) = 0, added at the end. Then x_P := t_P / A(P,P),
//    t_Q -= A(P,Q)*x_P, x_Q := t_Q / A(Q,Q). A leftover odd row takes its products ascending, after
//    a peel that aligns its first x, in groups of 8 into four two-lane (double) or two four-lane
//    (single) accumulators, the first holding t.
//  - other increments: one row at a time. Double: groups of 8 (ut after a peel aligning &A(1,i),
//    lt none) into four two-lane accumulators, x gathered in pairs. Single: eight scalar sums S1 = t,
//    S2..S8 = 0 taking the m-th unknown of each group of 8, added S1 + ... + S8; the rest one by one
//    from the unknown nearest the diagonal back to the first one after the groups.
// Accumulators are combined as ((A1 + A2) + (A3 + A4)) or (L + M); a two-lane total is lane 1 +
// lane 2, a four-lane total (X1 + X3) + (X2 + X4), lanes in walk order.
//
// Elements may lie at any byte address: scalar steps use unaligned access, and a vector loop runs
// only after its alignment test. Memory touched: the kernel's triangle of A (the diagonal only for
// non-unit kernels) and the n elements of x.
#include <cstdint>

#include "blas/kernel/qj/level2/trsv.h"
#include "blas/kernel/qj/level2/trsv_family.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
using vek::opt::diag;
using vek::opt::trans;
using vek::opt::uplo;
namespace sse = vek::sse;

template <class R>
constexpr int lanes = sse::lanes<R>;

// Elements before p reaches a 16-byte boundary, or -1 when p is not a multiple of the element size.
template <class R>
VEK_INLINE i64 peel_to_16(const void* p) {
  auto u = reinterpret_cast<std::uintptr_t>(p);
  if (u % sizeof(R) != 0) return -1;
  return static_cast<i64>(((16 - u % 16) % 16) / sizeof(R));
}

// Total of the lanes of v: lane 1 + lane 2, or (lane 1 + lane 3) + (lane 2 + lane 4).
template <class R>
VEK_INLINE R lane_total(sse::reg<R> v) {
  alignas(16) R l[lanes<R>];
  sse::store(l, v);
  if constexpr (lanes<R> == 2) {
    return l[0] + l[1];
  } else {
    return (l[0] + l[2]) + (l[1] + l[3]);
  }
}

template <class R>
VEK_INLINE R ld(const R* p, i64 i) {
  return vek::load(p, i);
}
template <class R>
VEK_INLINE void st(R* p, i64 i, R v) {
  vek::store(p, i, v);
}

// x[i] -= xj*col[i] for i in [0, c), x contiguous.
template <class R, bool AlignedA>
VEK_INLINE void update_run_vectors(R* x, const R* col, i64 i, i64 end, sse::reg<R> xj) {
  constexpr int L = lanes<R>;
  for (; i < end; i += 8) {
    vek::static_for<8 / L>([&](auto v) VEK_INLINE_LAMBDA {
      constexpr int o = decltype(v)::value * L;
      sse::store(x + i + o, sse::sub(sse::load(x + i + o), sse::mul(xj, sse::load<AlignedA>(col + i + o))));
    });
  }
}

template <class R>
void update_run(R* x, const R* col, i64 c, R xj) {
  i64 i = 0;
  if (c >= 8) {
    i64 p = peel_to_16<R>(x);
    if (p >= 0 && c >= p + 8) {
      for (; i < p; ++i) st(x, i, ld(x, i) - xj * ld(col, i));
      i64 end = p + (c - p) / 8 * 8;
      auto vj = sse::splat(xj);
      if (peel_to_16<R>(col + p) == 0) {
        update_run_vectors<R, true>(x, col, i, end, vj);
      } else {
        update_run_vectors<R, false>(x, col, i, end, vj);
      }
      i = end;
    }
  }
  for (; i < c; ++i) st(x, i, ld(x, i) - xj * ld(col, i));
}

// Lanes (t, 0, ...) in walk order: the walk's first element of every vector lands in lane 1. A
// descending walk loads its vectors from the lower address, so its first element sits in the
// highest lane.
template <class R, int Dir>
VEK_INLINE sse::reg<R> seed(R t) {
  auto v = sse::set_low(t);
  if constexpr (Dir < 0) {
    if constexpr (lanes<R> == 2) {
      v = sse::swap_halves(v);
    } else {
      static_assert(lanes<R> == 2, "descending vector walks are double only");
    }
  }
  return v;
}

// The L consecutive walk elements w..w+L-1 of an array walked in direction Dir from p, in address
// order.
template <class R, int Dir, bool Aligned = false>
VEK_INLINE sse::reg<R> walk_load(const R* p, i64 w) {
  if constexpr (Dir > 0) {
    return sse::load<Aligned>(p + w);
  } else {
    return sse::loadu(p - w - (lanes<R> - 1));
  }
}

// The odd row: t minus col[k]*x[k] over k in [0, c), both contiguous and ascending.
template <class R>
R odd_row(R t, const R* col, const R* x, i64 c) {
  constexpr int L = lanes<R>;
  i64 w = 0;
  if (c >= 8) {
    i64 p = peel_to_16<R>(x);
    if (p >= 0 && c >= p + 8) {
      for (; w < p; ++w) t = t - ld(col, w) * ld(x, w);
      i64 end = p + (c - p) / 8 * 8;
      if constexpr (L == 2) {
        auto a1 = seed<R, 1>(t), a2 = sse::zero<R>(), a3 = sse::zero<R>(), a4 = sse::zero<R>();
        for (; w < end; w += 8) {
          a1 = sse::sub(a1, sse::mul(sse::loadu(col + w), sse::load(x + w)));
          a2 = sse::sub(a2, sse::mul(sse::loadu(col + w + 2), sse::load(x + w + 2)));
          a3 = sse::sub(a3, sse::mul(sse::loadu(col + w + 4), sse::load(x + w + 4)));
          a4 = sse::sub(a4, sse::mul(sse::loadu(col + w + 6), sse::load(x + w + 6)));
        }
        t = lane_total<R>(sse::add(sse::add(a1, a2), sse::add(a3, a4)));
      } else {
        auto l = seed<R, 1>(t), m = sse::zero<R>();
        for (; w < end; w += 8) {
          l = sse::sub(l, sse::mul(sse::loadu(col + w), sse::load(x + w)));
          m = sse::sub(m, sse::mul(sse::loadu(col + w + 4), sse::load(x + w + 4)));
        }
        t = lane_total<R>(sse::add(l, m));
      }
    }
  }
  for (; w < c; ++w) t = t - ld(col, w) * ld(x, w);
  return t;
}

// One strided row: t minus col[Dir*w]*x[w*step] over the walk w in [0, c).
template <class R, int Dir, bool PeelOnColumn>
R strided_row(R t, const R* col, const R* x, i64 step, i64 c) {
  i64 w = 0;
  if constexpr (lanes<R> == 2) {
    if (c >= 8) {
      i64 p = PeelOnColumn ? peel_to_16<R>(col) : 0;
      if (p >= 0 && c >= p + 8) {
        for (; w < p; ++w) t = t - ld(col, Dir * w) * ld(x, w * step);
        i64 end = p + (c - p) / 8 * 8;
        auto a1 = seed<R, Dir>(t), a2 = sse::zero<R>(), a3 = sse::zero<R>(), a4 = sse::zero<R>();
        // The pair of walk elements w, w+1 gathered in the lane order of the column's load.
        auto gather = [&](i64 v) VEK_INLINE_LAMBDA {
          R e0 = ld(x, v * step), e1 = ld(x, (v + 1) * step);
          return Dir > 0 ? sse::set_lanes(e0, e1) : sse::set_lanes(e1, e0);
        };
        for (; w < end; w += 8) {
          a1 = sse::sub(a1, sse::mul(walk_load<R, Dir, PeelOnColumn>(col, w), gather(w)));
          a2 = sse::sub(a2, sse::mul(walk_load<R, Dir, PeelOnColumn>(col, w + 2), gather(w + 2)));
          a3 = sse::sub(a3, sse::mul(walk_load<R, Dir, PeelOnColumn>(col, w + 4), gather(w + 4)));
          a4 = sse::sub(a4, sse::mul(walk_load<R, Dir, PeelOnColumn>(col, w + 6), gather(w + 6)));
        }
        t = lane_total<R>(sse::add(sse::add(a1, a2), sse::add(a3, a4)));
      }
    }
    for (; w < c; ++w) t = t - ld(col, Dir * w) * ld(x, w * step);
  } else {
    R s[8] = {t, 0, 0, 0, 0, 0, 0, 0};
    i64 groups = c / 8 * 8;
    for (; w < groups; w += 8) {
      for (int m = 0; m < 8; ++m) s[m] = s[m] - ld(col, Dir * (w + m)) * ld(x, (w + m) * step);
    }
    t = s[0];
    for (int m = 1; m < 8; ++m) t = t + s[m];
    for (i64 v = c - 1; v >= groups; --v) t = t - ld(col, Dir * v) * ld(x, v * step);
  }
  return t;
}

// Two rows P, Q over the same c solved unknowns: t_P -= colP[k]*x[k], t_Q -= colQ[k]*x[k] in walk
// order, contiguous x.
template <class R, int Dir>
void pair_rows(R& tp, R& tq, const R* cp, const R* cq, const R* x, i64 c) {
  constexpr int L = lanes<R>;
  i64 w = 0;
  auto one = [&](i64 v) VEK_INLINE_LAMBDA {
    R xv = ld(x, Dir * v);
    tp = tp - ld(cp, Dir * v) * xv;
    tq = tq - ld(cq, Dir * v) * xv;
  };
  if constexpr (L == 4 && Dir < 0) {
    // Single, descending: two scalar sums per row, alternating unknowns.
    R bp = 0, bq = 0;
    for (; w + 1 < c; w += 2) {
      R x0 = ld(x, -w), x1 = ld(x, -(w + 1));
      tp = tp - ld(cp, -w) * x0;
      tq = tq - ld(cq, -w) * x0;
      bp = bp - ld(cp, -(w + 1)) * x1;
      bq = bq - ld(cq, -(w + 1)) * x1;
    }
    for (; w < c; ++w) one(w);
    tp = tp + bp;
    tq = tq + bq;
    return;
  } else {
    if (c >= 8) {
      i64 p = Dir > 0 ? peel_to_16<R>(cq) : 0;
      if (p >= 0 && c >= p + 8) {
        for (; w < p; ++w) one(w);
        i64 end = p + (c - p) / 8 * 8;
        auto u = seed<R, Dir>(tp), v = sse::zero<R>(), wq = seed<R, Dir>(tq);
        for (; w < end; w += 8) {
          if constexpr (L == 2) {
            vek::static_for<4>([&](auto k) VEK_INLINE_LAMBDA {
              constexpr int o = decltype(k)::value * 2;
              auto xv = walk_load<R, Dir>(x, w + o);
              auto pa = sse::mul(walk_load<R, Dir>(cp, w + o), xv);
              if constexpr (o % 4 == 0) {
                u = sse::sub(u, pa);
              } else {
                v = sse::sub(v, pa);
              }
              wq = sse::sub(wq, sse::mul(walk_load<R, Dir>(cq, w + o), xv));
            });
          } else {
            auto x0 = sse::loadu(x + w), x1 = sse::loadu(x + w + 4);
            u = sse::sub(u, sse::mul(sse::loadu(cp + w), x0));
            v = sse::sub(v, sse::mul(sse::loadu(cp + w + 4), x1));
            wq = sse::sub(wq, sse::mul(sse::load(cq + w), x0));
            wq = sse::sub(wq, sse::mul(sse::load(cq + w + 4), x1));
          }
        }
        tp = lane_total<R>(sse::add(u, v));
        tq = lane_total<R>(wq);
      }
    }
    for (; w < c; ++w) one(w);
  }
}

template <class R, diag D>
VEK_INLINE R solve(R t, const R* a, i64 lda, i64 j) {
  if constexpr (D == diag::non_unit) {
    return t / ld(a, (j - 1) + (j - 1) * lda);
  } else {
    return t;
  }
}

template <class R, uplo U, trans O, diag D>
void trsv_block(const i64* pn, const R* a, const i64* plda, R* xarg, const i64* pincx) {
  const i64 n = *pn;
  if (n <= 0) return;
  const i64 lda = *plda, inc = *pincx;
  // x_k at x1[(k-1)*inc].
  R* x1 = vek::trsv::convention_of(U, O) == vek::trsv::x_convention::strided ? xarg + vek::start_offset(n, inc) : xarg;
  auto A = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return a + (i - 1) + (j - 1) * lda; };
  auto X = [&](i64 k) VEK_INLINE_LAMBDA { return x1 + (k - 1) * inc; };

  if constexpr (O == trans::n) {
    if constexpr (U == uplo::lower) {
      for (i64 j = 1; j <= n; ++j) {
        R xj = solve<R, D>(ld(X(j), 0), a, lda, j);
        st(X(j), 0, xj);
        if (inc == 1) {
          update_run(X(j + 1), A(j + 1, j), n - j, xj);
        } else {
          for (i64 i = j + 1; i <= n; ++i) st(X(i), 0, ld(X(i), 0) - xj * ld(A(i, j), 0));
        }
      }
    } else {
      for (i64 j = n; j >= 1; --j) {
        R xj = solve<R, D>(ld(X(j), 0), a, lda, j);
        st(X(j), 0, xj);
        if (inc == 1) {
          update_run(X(1), A(1, j), j - 1, xj);
        } else {
          for (i64 i = j - 1; i >= 1; --i) st(X(i), 0, ld(X(i), 0) - xj * ld(A(i, j), 0));
        }
      }
    }
  } else if (inc == 1) {
    if constexpr (U == uplo::upper) {
      i64 j = 1;
      for (; j + 1 <= n; j += 2) {
        R tp = ld(X(j), 0), tq = ld(X(j + 1), 0);
        pair_rows<R, 1>(tp, tq, A(1, j), A(1, j + 1), X(1), j - 1);
        R xp = solve<R, D>(tp, a, lda, j);
        tq = tq - ld(A(j, j + 1), 0) * xp;
        R xq = solve<R, D>(tq, a, lda, j + 1);
        st(X(j), 0, xp);
        st(X(j + 1), 0, xq);
      }
      if (j == n) st(X(n), 0, solve<R, D>(odd_row(ld(X(n), 0), A(1, n), X(1), n - 1), a, lda, n));
    } else {
      i64 j = n;
      for (; j >= 2; j -= 2) {
        R tp = ld(X(j), 0), tq = ld(X(j - 1), 0);
        pair_rows<R, -1>(tp, tq, A(n, j), A(n, j - 1), X(n), n - j);
        R xp = solve<R, D>(tp, a, lda, j);
        tq = tq - ld(A(j, j - 1), 0) * xp;
        R xq = solve<R, D>(tq, a, lda, j - 1);
        st(X(j), 0, xp);
        st(X(j - 1), 0, xq);
      }
      if (j == 1) st(X(1), 0, solve<R, D>(odd_row(ld(X(1), 0), A(2, 1), X(2), n - 1), a, lda, 1));
    }
  } else {
    if constexpr (U == uplo::upper) {
      for (i64 i = 1; i <= n; ++i)
        st(X(i), 0, solve<R, D>(strided_row<R, 1, true>(ld(X(i), 0), A(1, i), X(1), inc, i - 1), a, lda, i));
    } else {
      for (i64 i = n; i >= 1; --i)
        st(X(i), 0, solve<R, D>(strided_row<R, -1, false>(ld(X(i), 0), A(n, i), X(n), -inc, n - i), a, lda, i));
    }
  }
}

}  // namespace

#define VEK_TRSV_REAL(TYPE, R, NAME, U, O, D)                                                                 \
  VEK_API void vek_blas_qj_##TYPE##trsv_##NAME(const i64* n, const R* a, const i64* lda, R* x, const i64* incx) { \
    trsv_block<R, uplo::U, trans::O, diag::D>(n, a, lda, x, incx);                                      \
  }
#define VEK_TRSV_REAL_TYPE(TYPE, R)                   \
  VEK_TRSV_REAL(TYPE, R, lnn, lower, n, non_unit)     \
  VEK_TRSV_REAL(TYPE, R, lnu, lower, n, unit)         \
  VEK_TRSV_REAL(TYPE, R, ltn, lower, t, non_unit)     \
  VEK_TRSV_REAL(TYPE, R, ltu, lower, t, unit)         \
  VEK_TRSV_REAL(TYPE, R, unn, upper, n, non_unit)     \
  VEK_TRSV_REAL(TYPE, R, unu, upper, n, unit)         \
  VEK_TRSV_REAL(TYPE, R, utn, upper, t, non_unit)     \
  VEK_TRSV_REAL(TYPE, R, utu, upper, t, unit)

VEK_TRSV_REAL_TYPE(d, double)
VEK_TRSV_REAL_TYPE(s, float)
