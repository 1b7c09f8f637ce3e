// The symmetric and Hermitian band products y := alpha*A*x + beta*y: dsbmv, ssbmv (real), chbmv,
// zhbmv (complex), one template. After the shared prologue (symv_common.hpp: quick returns, beta
// step) the columns run as follows.
//
// Real values: the general path one column at a time; the contiguous path in column pairs, in two
// column ranges (upper: the columns whose band reaches row 1, 1..min(n, k), and the rest; lower: the
// columns whose band holds k rows below the diagonal, 1..n-k, in pairs, then the last columns one at
// a time), with the order of every update and of the dot sums that group_columns states. For
// double values with k >= 5 the pairs whose bands hold k full rows run two at a time in one row
// sweep (pair_pairs), with the same operations in the same order for every y(i) and every sum.
//
// Complex values: the bits of the plain column loop on every path, column j in increasing order
// with t = alpha*x(j) and s from +0, the rows in increasing order:
//   upper: y(i) := y(i) + t*A(i, j) and s := s + conj(A(i, j))*x(i) for the rows above the
//     diagonal, then y(j) := (y(j) + t*Re A(j, j)) + alpha*s;
//   lower: y(j) := y(j) + t*Re A(j, j), then the rows below the diagonal as above, then
//     y(j) := y(j) + alpha*s.
// The loop runs four columns at a time (then single columns): one sweep over the rows that all four
// bands hold reads x(i) and updates y(i) once for the four columns, adding their terms in column
// order; the rows that only some of the four hold, and the rows of the group itself (whose own
// column must finish first: upper, y(j+r) is final for column j+r before columns j+r+1.. add to it;
// lower, the terms of columns j..j+r-1 precede the diagonal term of column j+r), run row by row in
// the loop's order. Each element of y and each s thus receives exactly the loop's operations, in
// the loop's order, with the register forms of symv_common.hpp (term_reg, conj_dot_reg) rounding
// as mul and mul_conj, and creg::mul as mul. The term t*A(i, j) is formed as term_reg's A*t,
// (ar*tr - ai*ti, ar*ti + ai*tr): the products of t*A and its difference, and its sum with the two
// addends swapped, so the same value (both operations commute; only which payload a NaN result
// carries when two NaN operands meet is not fixed), from the parts of A that the dot term already
// holds in registers, which spares the swap of A's parts in every row of every column. Only band elements are read; the imaginary part of a
// diagonal element never. The full-row sweeps hint the band elements some groups of columns ahead
// into the cache (prefetcht0, which never faults and changes no result).
#include "blas/kernel/qj/level2/symv_common.hpp"
#include "blas/kernel/qj/level2/symv_family.h"
#include "common/complex_reg.hpp"
#include "common/serv.h"

namespace {
using namespace vek;
using namespace vek::symv;

// How far ahead the row sweeps hint their band streams: whole groups of columns, at least this.
constexpr std::uintptr_t prefetch_bytes = 8192;
VEK_INLINE std::uintptr_t prefetch_distance(std::uintptr_t group_bytes) {
  return std::max<std::uintptr_t>(1, (prefetch_bytes + group_bytes - 1) / group_bytes) * group_bytes;
}

template <int G, class T, class X, class Y>
void hermitian_band_columns(opt::uplo u, i64 j0, i64 j1, i64 n, i64 k, const band_cols<const T>& A, T alpha, X x,
                            Y y) {
  using V = sse::reg<part_t<T>>;
  using P = part_t<T>;
  const V alv = load_value(&alpha);
  // Everything in registers, so no value is stored in parts and read back whole: t = alpha*x(j)
  // by creg::mul (vek::mul lane by lane), the diagonal term (d*Re t, d*Im t) as the product of d
  // in both parts with t, alpha*s by creg::mul.
  // Whole groups of columns, at least about prefetch_bytes.
  const std::uintptr_t group_bytes = std::uintptr_t(G * A.lda) * sizeof(T);
  const std::uintptr_t distance = prefetch_distance(group_bytes);
  auto group = [&](i64 j, auto width) VEK_INLINE_LAMBDA {
    constexpr int W = decltype(width)::value;
    const T* col[W];
    V tv[W], tsw[W], sv[W];
    static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
      col[c] = A.col(j + c);
      tv[c] = creg::mul(alv, load_value(x.at(j + c)));
      tsw[c] = sse::swap_parts(tv[c]);
      sv[c] = sse::zero<P>();
    });
    auto diagonal = [&](auto r) VEK_INLINE_LAMBDA {
      const P* d = reinterpret_cast<const P*>(static_cast<const void*>(col[r] + j + r));
      return sse::mul(sse::splat(vek::load(d)), tv[r]);  // the arrays may lie off the element grid
    };
    // Row i of the group's columns lo_c..hi_c-1, in column order.
    auto row = [&](i64 i, auto lo_c, auto hi_c) VEK_INLINE_LAMBDA {
      const V xv = load_value(x.at(i));
      V yv = load_value(y.at(i));
      static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
        if (c >= lo_c && c < hi_c) {
          const V av = load_value(col[c] + i);
          yv = sse::add(yv, term_reg<term::a_t>(av, tv[c], tsw[c]));
          sv[c] = sse::add(sv[c], conj_dot_reg(av, xv));
        }
      });
      store_value(y.at(i), yv);
    };
    // One prefetch hint per row, for the columns in turn: each column's stream of band elements
    // is hinted `distance` bytes ahead about once per 64-byte line, the same band row some groups
    // of columns later (hints never fault).
    auto ahead = [&](i64 i) VEK_INLINE_LAMBDA {
      sse::prefetch_t0_at(reinterpret_cast<std::uintptr_t>(col[i % W] + i) + distance);
    };
    using all_lo = std::integral_constant<int, 0>;
    using all_hi = std::integral_constant<int, W>;
    if (u == opt::uplo::upper) {
      // Rows above the group: row i belongs to column c when i >= j+c-k.
      const i64 lo = std::max<i64>(0, j - k), full = std::max<i64>(lo, j + W - 1 - k);
      for (i64 i = lo; i < std::min(full, j); ++i) row(i, all_lo{}, std::min<i64>(W, i - j + k + 1));
      for (i64 i = full; i < j; ++i) {
        ahead(i);
        row(i, all_lo{}, all_hi{});
      }
      // Column j+r ends with its diagonal and its sum; then row j+r of the later columns.
      static_for<W>([&](auto r) VEK_INLINE_LAMBDA {
        const V yv = sse::add(load_value(y.at(j + r)), diagonal(r));
        store_value(y.at(j + r), sse::add(yv, creg::mul(alv, sv[r])));
        static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
          if (c > r && c - r <= k) row(j + r, c, std::integral_constant<int, c + 1>{});
        });
      });
    } else {
      // Row j+r of the earlier columns, then its diagonal term.
      static_for<W>([&](auto r) VEK_INLINE_LAMBDA {
        static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
          if (c < r && r - c <= k) row(j + r, c, std::integral_constant<int, c + 1>{});
        });
        store_value(y.at(j + r), sse::add(load_value(y.at(j + r)), diagonal(r)));
      });
      // Rows below the group: row i belongs to column c when i <= j+c+k.
      const i64 end = std::min(n, j + W + k), full = std::min(end, j + k + 1);
      for (i64 i = j + W; i < full; ++i) {
        ahead(i);
        row(i, all_lo{}, all_hi{});
      }
      for (i64 i = std::max(full, j + W); i < end; ++i) row(i, i - j - k, all_hi{});
      static_for<W>([&](auto c) VEK_INLINE_LAMBDA {
        store_value(y.at(j + c), sse::add(load_value(y.at(j + c)), creg::mul(alv, sv[c])));
      });
    }
  };
  i64 j = j0;
  if constexpr (G > 1)
    for (; j + G <= j1; j += G) group(j, std::integral_constant<int, G>{});
  for (; j < j1; ++j) group(j, std::integral_constant<int, 1>{});
}

// Real values in two lanes (double), contiguous path, k >= 5: the column pairs of group_columns<2>
// two at a time, pair P = (j, j+1) and pair Q = (j+2, j+3), from j0 while j+4 <= j1; returns the
// column where it stopped. Every pair is one whose band holds k full rows (upper: j >= k, the
// second range; lower: j+k+2 <= n, the first range). Each pair does exactly the operations of its
// group in group_columns: the in-group and lone-row steps (pre), a sweep of k-1 rows whose rows
// from the sweep's start go two per register (the dot terms as one partial sum per lane, added
// into s in lane order) and whose last row, when k-1 is odd, goes alone, and the reduction, the
// tail row, the lone row and the diagonal steps (post). Q's register rows are P's shifted by one
// register, so the two sweeps share all registers but P's first and Q's last:
//   P.pre, P's first register, Q.pre, the shared registers for the four columns (y(i) gets P's two
//   terms, then Q's), P.post, Q's last register, Q.post,
// which keeps, for every y(i) and every s, the order of P's group followed by Q's.
template <class T, class X, class Y>
i64 pair_pairs(opt::uplo u, i64 j0, i64 j1, i64 k, const band_cols<const T>& A, T alpha, X x, Y y) {
  using Rg = sse::reg<T>;
  struct pair {
    const T* col[2];
    T t[2], s[2];
    Rg tv[2], acc[2];
  };
  const bool upper = u == opt::uplo::upper;
  const i64 span = (k - 1) / 2 * 2;  // the register rows of a sweep
  const std::uintptr_t distance = prefetch_distance(std::uintptr_t(4 * A.lda) * sizeof(T));
  auto setup = [&](pair& p, i64 j) VEK_INLINE_LAMBDA {
    for (int c = 0; c < 2; ++c) {
      p.col[c] = A.col(j + c);
      p.t[c] = mul(alpha, x(j + c));
      p.s[c] = zero_of<T>();
      p.tv[c] = sse::splat(p.t[c]);
      p.acc[c] = sse::zero<T>();
    }
  };
  // Row i of the pair's columns lo_c..hi_c-1, as group_columns' scalar row.
  auto row = [&](pair& p, i64 i, int lo_c, int hi_c) VEK_INLINE_LAMBDA {
    T yi = y(i);
    const T xi = x(i);
    for (int c = lo_c; c < hi_c; ++c) {
      const T a = vek::load(p.col[c] + i);
      yi = add(yi, column_term<term::t_a>(a, p.t[c]));
      p.s[c] = add(p.s[c], mul_conj(a, xi));
    }
    y.put(i, yi);
  };
  // Rows i, i+1 for the pairs given, in their order.
  auto reg = [&](i64 i, auto&... ps) VEK_INLINE_LAMBDA {
    const Rg xv = sse::loadu(x.at(i));
    Rg yv = sse::loadu(y.at(i));
    auto one = [&](pair& p) VEK_INLINE_LAMBDA {
      for (int c = 0; c < 2; ++c) {
        const Rg av = sse::loadu(p.col[c] + i);
        yv = sse::add(yv, sse::mul(av, p.tv[c]));
        p.acc[c] = sse::add(p.acc[c], sse::mul(av, xv));
      }
    };
    (one(ps), ...);
    sse::storeu(y.at(i), yv);
  };
  auto pre = [&](pair& p, i64 j) VEK_INLINE_LAMBDA {
    if (upper) {
      p.s[1] = mul_conj(vek::load(p.col[1] + j), x(j));
      row(p, j - k, 0, 1);
    } else {
      y.put(j, add(y(j), diagonal_term(p.col[0] + j, p.t[0])));
      const T v = add(y(j + 1), column_term<term::t_a>(vek::load(p.col[0] + j + 1), p.t[0]));
      y.put(j + 1, add(v, diagonal_term(p.col[1] + j + 1, p.t[1])));
      p.s[0] = mul_conj(vek::load(p.col[0] + j + 1), x(j + 1));
    }
  };
  auto post = [&](pair& p, i64 j, i64 tail) VEK_INLINE_LAMBDA {
    for (int c = 0; c < 2; ++c) {
      alignas(16) T part[2];
      sse::store(part, p.acc[c]);
      p.s[c] = add(add(p.s[c], part[0]), part[1]);
    }
    if (upper) {
      for (i64 i = tail; i < j; ++i) row(p, i, 0, 2);
      T v = add(y(j), diagonal_term(p.col[0] + j, p.t[0]));
      v = add(v, column_term<term::t_a>(vek::load(p.col[1] + j), p.t[1]));
      y.put(j, add(v, mul(alpha, p.s[0])));
      v = add(y(j + 1), diagonal_term(p.col[1] + j + 1, p.t[1]));
      y.put(j + 1, add(v, mul(alpha, p.s[1])));
    } else {
      for (i64 i = tail; i < j + k + 1; ++i) row(p, i, 0, 2);
      row(p, j + k + 1, 1, 2);
      y.put(j, add(y(j), mul(alpha, p.s[0])));
      y.put(j + 1, add(y(j + 1), mul(alpha, p.s[1])));
    }
  };
  i64 j = j0;
  for (; j + 4 <= j1; j += 4) {
    pair P, Q;
    setup(P, j);
    setup(Q, j + 2);
    const i64 i0 = upper ? j - k + 1 : j + 2, end = i0 + span;  // P's register rows [i0, end)
    pre(P, j);
    reg(i0, P);
    pre(Q, j + 2);
    for (i64 i = i0 + 2; i < end; i += 2) {
      // One hint per register row, the four column streams in turn (one per 64-byte line each).
      const pair& h = (i & 4) ? Q : P;
      sse::prefetch_t0_at(reinterpret_cast<std::uintptr_t>(h.col[(i >> 1) & 1] + i) + distance);
      reg(i, P, Q);
    }
    post(P, j, end);
    reg(end, Q);
    post(Q, j + 2, end + 2);
  }
  return j;
}

// The triangle letter. The real products read it themselves (U or u upper, every other byte
// lower); the Hermitian ones ask the core, vek_serv_lsame against "U" (zhbmv) or "u" (chbmv), once
// per call, after the beta step and only with alpha nonzero: a nonzero answer is the upper
// triangle. The core's comparison ignores case, so both readings name the same triangle.
template <class T>
VEK_INLINE opt::uplo band_triangle(const char* uplo) {
  if constexpr (is_complex_v<T>) {
    const char* letter = std::is_same_v<T, vek_complex8> ? "u" : "U";
    return vek_serv_lsame(uplo, letter, 1, 1) != 0 ? opt::uplo::upper : opt::uplo::lower;
  } else {
    return opt::decode_uplo(uplo);
  }
}

template <class T>
void band_product(const char* uplo, const i64* n, const i64* k, const T* alpha, const T* a, const i64* lda,
                  const T* x, const i64* incx, const T* beta, T* y, const i64* incy) {
  const i64 nn = *n, kk = *k;
  if (nn == 0 || kk < 0) return;  // a negative band width reads and writes nothing
  const T al = vek::load(alpha);
  if (prologue(false, al, vek::load(beta), nn, y, *incy)) return;
  const opt::uplo u = band_triangle<T>(uplo);
  const band_cols<const T> A{a, *lda, kk, u};
  on_path(nn, x, *incx, y, *incy, [&](auto xv, auto yv) {
    using I = std::integral_constant<int, 1>;
    using II = std::integral_constant<int, 2>;
    auto run = [&](i64 j0, i64 j1, auto g) {
      group_columns<decltype(g)::value, term::t_a>(u, j0, j1, nn, kk, A, al, xv, yv);
    };
    // The pair ranges whose pairs all hold k full rows, two pairs at a time for two-lane registers.
    auto pairs = [&](i64 j0, i64 j1) {
      i64 j = j0;
      if constexpr (std::is_same_v<T, double>)
        if (kk >= 5) j = pair_pairs(u, j0, j1, kk, A, al, xv, yv);
      run(j, j1, II{});
    };
    if constexpr (is_complex_v<T>) {
      hermitian_band_columns<4>(u, 0, nn, nn, kk, A, al, xv, yv);
    } else if constexpr (!decltype(xv)::inc_is_unit) {
      run(0, nn, I{});
    } else if (u == opt::uplo::upper) {
      const i64 m = std::min(nn, kk);
      run(0, m, II{});
      pairs(m, nn);
    } else {
      const i64 p = std::max<i64>(0, nn - kk);
      pairs(0, p);
      run(p, nn, I{});
    }
  });
}
}  // namespace

#define VEK_BAND_PRODUCT(name, T, ...)                                                               \
  VEK_API void name(const char* uplo, const int64_t* n, const int64_t* k, const T* alpha, const T* a,        \
                    const int64_t* lda, const T* x, const int64_t* incx, const T* beta, T* y,               \
                    const int64_t* incy __VA_ARGS__) {                                                       \
    band_product<T>(uplo, n, k, alpha, a, lda, x, incx, beta, y, incy);                                      \
  }

extern "C" {
VEK_BAND_PRODUCT(vek_blas_qj_dsbmv, double)
VEK_BAND_PRODUCT(vek_blas_qj_ssbmv, float)
VEK_BAND_PRODUCT(vek_blas_qj_chbmv, vek_complex8, , int64_t)
VEK_BAND_PRODUCT(vek_blas_qj_zhbmv, vek_complex16, , int64_t)
}
