// Shared pieces of the complex TRMM and TRSM tests: the reference BLAS (64-bit integers) as
// oracle, well-conditioned triangles with NaN outside the triangle, dense op(A) in double, the
// product bound and the solve residual, B at any byte offset. The value type is
// VEK_CTRI_TEST_VALUE (vek_complex8 unless the including test names vek_complex16 first); the
// reference routines, the bounds' epsilon and the NaN fill follow it.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_tri.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace ctri_testing {

using vt::i64;
#ifndef VEK_CTRI_TEST_VALUE
#define VEK_CTRI_TEST_VALUE vek_complex8
#endif
using C = VEK_CTRI_TEST_VALUE;
using R = vt::real_of<C>;
using cd = std::complex<double>;
inline constexpr char letter = vt::value<C>::letter;

// ctrmm_ / ctrsm_: side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb.
using blas3_fn = void(const char*, const char*, const char*, const char*, const i64*, const i64*, const C*, const C*,
                      const i64*, C*, const i64*);
using left_fn = void(const char*, const i64*, const i64*, const C*, const i64*, C*, const i64*);
using right_fn = void(const char*, const i64*, const i64*, const C*, const C*, const i64*, C*, const i64*);

inline blas3_fn* ref_named(const char* rest) {
  const std::string name = std::string(1, letter) + rest;
  return oracle::get<blas3_fn>(oracle::lib::ref64, name.c_str());
}
inline blas3_fn* ref_trmm() { return ref_named("trmm_"); }
inline blas3_fn* ref_trsm() { return ref_named("trsm_"); }

inline bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

inline const R nan_f = std::numeric_limits<R>::quiet_NaN();
inline C cx(double re, double im) { return C{static_cast<R>(re), static_cast<R>(im)}; }
inline cd wide(C v) { return cd(v.re, v.im); }

inline bool is_left(char s) { return s == 'L' || s == 'l'; }
inline bool is_upper(char u) { return u == 'U' || u == 'u'; }
inline bool is_unit(char d) { return d == 'U' || d == 'u'; }
inline int op_of(char t) { return (t == 'N' || t == 'n') ? 0 : (t == 'T' || t == 't') ? 1 : 2; }

// A value with both parts in (-1, -1/16] or [1/16, 1): never zero in a part.
inline double part(vt::Rng& rng) { return (rng.uniform() < 0 ? -1.0 : 1.0) * rng.uniform(0.0625, 1.0); }
inline C nonzero(vt::Rng& rng) { return cx(part(rng), part(rng)); }

// A triangle of order k: diagonal of modulus 1 to 2, off-diagonal parts at most 1/k, none zero;
// NaN outside the triangle and, for a unit diagonal, on the diagonal.
inline std::vector<C> triangle(vt::Rng& rng, i64 k, i64 lda, bool upper, bool unit) {
  std::vector<C> a(static_cast<size_t>(std::max<i64>(lda * k, 1)), C{nan_f, nan_f});
  const double off = 1.0 / static_cast<double>(std::max<i64>(k, 1));
  for (i64 j = 0; j < k; ++j)
    for (i64 i = 0; i < k; ++i) {
      C& v = a[i + j * lda];
      if (i == j) {
        if (!unit) {
          const double r = rng.uniform(1.0, 2.0), t = rng.uniform(-3.14159, 3.14159);
          v = cx(r * std::cos(t), r * std::sin(t));
          if (v.re == 0 || v.im == 0) v = cx(1.5, -0.75);
        }
      } else if ((i < j) == upper) {
        v = cx(off * part(rng), off * part(rng));
      }
    }
  return a;
}

inline void fill_nonzero(vt::Rng& rng, C* p, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const C v = nonzero(rng);
    std::memcpy(p + i, &v, sizeof v);
  }
}

inline C getc(const C* p, i64 i) {
  C v;
  std::memcpy(&v, p + i, sizeof v);
  return v;
}

// op(A) as a dense k x k matrix in double (unit diagonal as 1, zero outside the triangle).
inline std::vector<cd> dense_op(const C* a, i64 k, i64 lda, bool upper, int op, bool unit) {
  std::vector<cd> d(static_cast<size_t>(k * k), 0.0);
  for (i64 j = 0; j < k; ++j)
    for (i64 i = 0; i < k; ++i) {
      cd v = 0;
      if (i == j)
        v = unit ? cd(1) : wide(a[i + j * lda]);
      else if ((i < j) == upper)
        v = wide(a[i + j * lda]);
      if (op == 2) v = std::conj(v);
      (op != 0 ? d[j + i * k] : d[i + j * k]) = v;
    }
  return d;
}

struct Problem {
  char side, uplo, trans, diag;
  i64 m, n;
  C alpha;
};

inline double eps() { return std::numeric_limits<R>::epsilon() / 2; }
inline double mag(cd v) { return std::fabs(v.real()) + std::fabs(v.imag()); }
// The plain product (std::complex's operator* takes the slow path that mends NaN and infinity).
inline cd times(cd a, cd b) {
  return cd(a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real());
}

// Entries of a result R breaking the bound of its kind, over the exact sums in double:
//   product: |R - alpha*op(A)*B| <= c*k*eps*|alpha|*(|op(A)||B|)       (left; right mirrored)
//   solve:   |op(A)*R - alpha*B| <= c*k*eps*(|op(A)||R|) + c*eps*|alpha*B|
enum class kind { product, solve };

template <kind K>
i64 breaks(const C* got, const C* b0, i64 ldb, const Problem& p, const C* a, i64 lda) {
  const bool left = is_left(p.side);
  const i64 k = left ? p.m : p.n;
  const auto op = dense_op(a, k, lda, is_upper(p.uplo), op_of(p.trans), is_unit(p.diag));
  const cd alpha = wide(p.alpha);
  // The operand multiplied by op(A): B on entry (product) or the solution (solve).
  const C* const x = K == kind::product ? b0 : got;
  i64 count = 0;
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = 0; i < p.m; ++i) {
      cd s = 0;
      double mg = 0;
      for (i64 l = 0; l < k; ++l) {
        const cd o = left ? op[i + l * k] : op[l + j * k];
        const cd xv = left ? wide(getc(x, l + j * ldb)) : wide(getc(x, i + l * ldb));
        s += times(o, xv);
        mg += mag(o) * mag(xv);
      }
      const double c = 8.0 * double(k + 2) * eps();
      bool ok;
      if constexpr (K == kind::product) {
        ok = mag(wide(getc(got, i + j * ldb)) - times(alpha, s)) <= c * mag(alpha) * mg + 1e-30;
      } else {
        const cd rhs = times(alpha, wide(getc(b0, i + j * ldb)));
        ok = mag(s - rhs) <= c * mg + 8.0 * eps() * mag(rhs) + 1e-30;
      }
      count += !ok;
    }
  return count;
}
inline i64 product_breaks(const C* got, const C* b0, i64 ldb, const Problem& p, const C* a, i64 lda) {
  return breaks<kind::product>(got, b0, ldb, p, a, lda);
}
inline i64 solve_breaks(const C* got, const C* b0, i64 ldb, const Problem& p, const C* a, i64 lda) {
  return breaks<kind::solve>(got, b0, ldb, p, a, lda);
}

inline std::string describe(const Problem& p) {
  return std::string("side ") + p.side + " uplo " + p.uplo + " trans " + p.trans + " diag " + p.diag + " m " +
      std::to_string(p.m) + " n " + std::to_string(p.n) + " alpha (" + std::to_string(p.alpha.re) + ", " +
      std::to_string(p.alpha.im) + ")";
}

// The letters of every case, upper and lower case alternating.
inline std::vector<Problem> all_letters(i64 m, i64 n, C alpha, int variant) {
  std::vector<Problem> v;
  int q = variant;
  for (char s : {'L', 'R'})
    for (char u : {'U', 'L'})
      for (char t : {'N', 'T', 'C'})
        for (char d : {'N', 'U'}) {
          auto lower_if = [&](char c) { return (q++ % 3 == 0) ? static_cast<char>(std::tolower(c)) : c; };
          v.push_back({lower_if(s), lower_if(u), lower_if(t), lower_if(d), m, n, alpha});
        }
  return v;
}

// A and B of a problem, B at byte offset `offset` with leading dimension ldb.
struct Data {
  i64 k, lda, ldb;
  std::vector<C> a;
  vt::Guarded<C> b;
  std::vector<C> b0;
  Data(vt::Rng& rng, const Problem& p, i64 ldb_extra = 3, size_t offset = 0)
      : k(is_left(p.side) ? p.m : p.n),
        lda(std::max<i64>(k, 1) + 2),
        ldb(std::max<i64>(p.m, 1) + ldb_extra),
        a(triangle(rng, k, lda, is_upper(p.uplo), is_unit(p.diag))),
        b(static_cast<size_t>(ldb * std::max<i64>(p.n, 1)), offset) {
    fill_nonzero(rng, b.data(), b.size());
    b0 = b.values();
  }
  void restore() { b.assign(b0); }
};

inline void run_entry(const Problem& p, Data& d, blas3_fn* f) {
  f(&p.side, &p.uplo, &p.trans, &p.diag, &p.m, &p.n, &p.alpha, d.a.data(), &d.lda, d.b.data(), &d.ldb);
}

// Rows m .. ldb-1 of every column still hold their input.
inline bool sentinels_kept(const Data& d, const Problem& p) {
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = p.m; i < d.ldb; ++i)
      if (std::memcmp(&d.b[i + j * d.ldb], &d.b0[i + j * d.ldb], sizeof(C)) != 0) return false;
  return true;
}

using breaks_fn = i64(const C*, const C*, i64, const Problem&, const C*, i64);

// Every case and shape within the bound, sentinels and canaries kept; the reference lands within
// the same bound on the same data.
inline void check_all_combinations(blas3_fn* ours, blas3_fn* ref, breaks_fn* bound,
                                   const std::vector<std::pair<i64, i64>>& shapes, vt::Rng& rng) {
  int variant = 0;
  for (auto [m, n] : shapes)
    for (C alpha : {cx(1, 0), cx(0.5, 2)})
      for (const Problem& p : all_letters(m, n, alpha, variant++)) {
        Data d(rng, p);
        run_entry(p, d, ours);
        EXPECT_EQ(bound(d.b.data(), d.b0.data(), d.ldb, p, d.a.data(), d.lda), 0) << describe(p);
        EXPECT_TRUE(sentinels_kept(d, p)) << describe(p);
        EXPECT_TRUE(d.b.canaries_intact()) << describe(p);
        if (double(p.m) * double(p.n) * double(d.k) > 1e6) continue;  // the reference's check on the smaller shapes
        d.restore();
        run_entry(p, d, ref);
        EXPECT_EQ(bound(d.b.data(), d.b0.data(), d.ldb, p, d.a.data(), d.lda), 0) << "reference " << describe(p);
      }
}

// alpha zero of either sign: B exactly zero over m by n even where it held NaN or infinity, A (all
// NaN) not read; (1, -0) counts as one; a NaN part is not zero and reaches the result.
inline void check_alpha_values(blas3_fn* ours, breaks_fn* bound, vt::Rng& rng) {
  const R inf = std::numeric_limits<R>::infinity();
  for (i64 n : {4, 12}) {
    for (C alpha : {cx(0, 0), cx(-0.0, 0.0), cx(0.0, -0.0)})
      for (const Problem& p : all_letters(7, n, alpha, 0)) {
        Data d(rng, p);
        for (C& v : d.a) v = C{nan_f, nan_f};
        d.b[0] = C{nan_f, inf};
        run_entry(p, d, ours);
        for (i64 j = 0; j < p.n; ++j)
          for (i64 i = 0; i < p.m; ++i) {
            EXPECT_EQ(d.b[i + j * d.ldb].re, R(0)) << describe(p);
            EXPECT_EQ(d.b[i + j * d.ldb].im, R(0)) << describe(p);
          }
        EXPECT_TRUE(sentinels_kept(d, p));
      }
    for (const Problem& p : all_letters(6, n, cx(1.0, -0.0), 1)) {
      Data d(rng, p);
      run_entry(p, d, ours);
      EXPECT_EQ(bound(d.b.data(), d.b0.data(), d.ldb, p, d.a.data(), d.lda), 0) << describe(p);
    }
    for (const Problem& p : all_letters(6, n, C{nan_f, R(0)}, 2)) {
      Data d(rng, p);
      run_entry(p, d, ours);
      for (i64 j = 0; j < p.n; ++j) EXPECT_TRUE(std::isnan(d.b[j * d.ldb].re)) << describe(p);
    }
  }
}

// n < 0, m or n zero, negative m: B unchanged.
inline void check_empty_sizes(blas3_fn* ours, vt::Rng& rng) {
  for (auto [m, n] : std::vector<std::pair<i64, i64>>{{5, -1}, {0, 9}, {0, 3}, {4, 0}, {-3, 4}, {-2, 12}})
    for (const Problem& p : all_letters(m, n, cx(2, 1), 0)) {
      Data d(rng, Problem{p.side, p.uplo, p.trans, p.diag, std::max<i64>(m, 0), std::max<i64>(n, 0), p.alpha});
      run_entry(p, d, ours);
      EXPECT_EQ(std::memcmp(d.b.data(), d.b0.data(), d.b0.size() * sizeof(C)), 0) << describe(p);
    }
}

// The work block refused (by allocation or by the check), each engine block refused, every
// allocation refused: B still holds its result, and nothing is left live.
inline void check_forced_failure(blas3_fn* ours, breaks_fn* bound, vt::Rng& rng) {
  const std::vector<i64> widths = emulated() ? std::vector<i64>{8, 9, 133} : std::vector<i64>{8, 9, 140};
  const std::vector<int> failing = emulated() ? std::vector<int>{-1, 1, 3} : std::vector<int>{-1, 1, 2, 3, 4};
  for (i64 n : widths)
    for (int nth : failing)
      for (bool by_check : {false, true}) {
        if (by_check && nth != 1) continue;
        for (const Problem& p : all_letters(21, n, cx(0.5, -1), nth + 2)) {
          if (is_left(p.side)) continue;
          vt::NoLeakedBlocks no_leak;
          Data d(rng, p);
          if (by_check)
            vek_core_test_refuse_checks(1);
          else
            vek_core_test_fail_allocation(nth > 0 ? nth : 0, nth < 0);
          run_entry(p, d, ours);
          vek_core_test_fail_allocation(0, 0);
          vek_core_test_refuse_checks(0);
          EXPECT_EQ(bound(d.b.data(), d.b0.data(), d.ldb, p, d.a.data(), d.lda), 0)
              << describe(p) << " nth " << nth << " check " << by_check;
        }
      }
}

// Right side: the values never depend on where B lies or on its leading dimension, and the row
// chunks of 192 are independent: m = 400 equals the calls on rows 0-191, 192-383, 384-399. The
// solve's forward members with a unit diagonal keep an order exception on the rows they solve
// alone (the first step of a piece with alpha one, every later step): they are left to their own
// test.
inline void check_right_independence(blas3_fn* ours, vt::Rng& rng, kind k) {
  const std::vector<i64> widths = emulated() ? std::vector<i64>{9, 130} : std::vector<i64>{5, 9, 130};
  for (i64 n : widths)
    for (const Problem& p : all_letters(400, n, cx(0.5, 2), 0)) {
      if (is_left(p.side)) continue;
      const bool forward = is_upper(p.uplo) == (op_of(p.trans) == 0);
      if (k == kind::solve && forward && is_unit(p.diag)) continue;
      Data d(rng, p, 0, 0);
      run_entry(p, d, ours);
      const std::vector<C> whole = d.b.values();
      // B one part off its usual grid with an odd ldb, and 8 bytes off with the same ldb.
      for (auto [off, extra] : std::vector<std::pair<size_t, i64>>{{sizeof(R), 1}, {8, 0}}) {
        Data e(rng, p, extra, off);
        for (i64 j = 0; j < p.n; ++j)
          for (i64 i = 0; i < p.m; ++i) e.b[i + j * e.ldb] = d.b0[i + j * d.ldb];
        e.a = d.a;
        e.lda = d.lda;
        run_entry(p, e, ours);
        for (i64 j = 0; j < p.n; ++j)
          for (i64 i = 0; i < p.m; ++i)
            ASSERT_EQ(std::memcmp(&e.b[i + j * e.ldb], &whole[i + j * d.ldb], sizeof(C)), 0) << describe(p);
      }
      d.restore();
      for (i64 r0 : {0, 192, 384}) {
        Problem q = p;
        q.m = std::min<i64>(192, p.m - r0);
        ours(&q.side, &q.uplo, &q.trans, &q.diag, &q.m, &q.n, &q.alpha, d.a.data(), &d.lda, d.b.data() + r0, &d.ldb);
      }
      EXPECT_EQ(std::memcmp(d.b.data(), whole.data(), whole.size() * sizeof(C)), 0) << describe(p);
    }
}

// got against want element by element over rows 0..m-1, except where skip(i, j) holds.
template <class Skip>
inline void expect_same_bits(const std::vector<C>& got, const std::vector<C>& want, const Problem& p, i64 ldb,
                             Skip skip, const char* what) {
  for (i64 j = 0; j < p.n; ++j)
    for (i64 i = 0; i < p.m; ++i) {
      if (skip(i, j)) continue;
      const C g = got[i + j * ldb], w = want[i + j * ldb];
      ASSERT_BITEQ(g.re, w.re) << what << " " << describe(p) << " row " << i << " col " << j;
      ASSERT_BITEQ(g.im, w.im) << what << " " << describe(p) << " row " << i << " col " << j;
    }
}

// A with its transpose or its conjugate in a second array of the same leading dimension.
inline std::vector<C> transposed_copy(const Data& d) {
  std::vector<C> t(d.a.size(), C{nan_f, nan_f});
  for (i64 j = 0; j < d.k; ++j)
    for (i64 i = 0; i < d.k; ++i) t[j + i * d.lda] = d.a[i + j * d.lda];
  return t;
}
inline std::vector<C> conjugated_copy(const Data& d) {
  std::vector<C> t = d.a;
  for (C& v : t) v.im = -v.im;
  return t;
}

// One right (left) problem through f with A and through g with A transposed or conjugated
// (twin_of): the same bits everywhere but where skip(i, j) holds.
enum class twin_of { transpose, conjugate };
inline std::vector<C> twin_matrix(const Data& d, twin_of w) {
  return w == twin_of::transpose ? transposed_copy(d) : conjugated_copy(d);
}
template <class Skip>
inline void expect_right_twins(right_fn* f, right_fn* g, twin_of w, const Problem& p, vt::Rng& rng, Skip skip,
                               const char* what) {
  Data d(rng, p, 1, 8);
  f(&p.diag, &p.m, &p.n, &p.alpha, d.a.data(), &d.lda, d.b.data(), &d.ldb);
  const std::vector<C> got = d.b.values();
  d.restore();
  const std::vector<C> a2 = twin_matrix(d, w);
  g(&p.diag, &p.m, &p.n, &p.alpha, a2.data(), &d.lda, d.b.data(), &d.ldb);
  expect_same_bits(got, d.b.values(), p, d.ldb, skip, what);
}
template <class Skip>
inline void expect_left_twins(left_fn* f, left_fn* g, twin_of w, const Problem& p, vt::Rng& rng, Skip skip,
                              const char* what) {
  Data d(rng, p, 1, 8);
  f(&p.diag, &p.m, &p.n, d.a.data(), &d.lda, d.b.data(), &d.ldb);
  const std::vector<C> got = d.b.values();
  d.restore();
  const std::vector<C> a2 = twin_matrix(d, w);
  g(&p.diag, &p.m, &p.n, a2.data(), &d.lda, d.b.data(), &d.ldb);
  expect_same_bits(got, d.b.values(), p, d.ldb, skip, what);
}
inline bool no_skip(i64, i64) { return false; }

}  // namespace ctri_testing
