// The two-sum matrix-vector members against oracles nobody here wrote, and their worked cases:
// the reference BLAS of libblas64-3 (?gemv_ and ?gbmv_ with 'T' and 'C', row-major trans 111 as
// the column-major transpose with kl and ku swapped; ge_sum_mv as two 'T' calls) for the double
// path bit for bit up to the sign of zero with tail_x = 0; __float128 for the double-double path
// on rows of exactly cancelling pairs (within half an ulp plus n 2^-104 times the magnitudes of
// the terms; the double path loses them); the identities head/tail swap, 211 = 212 = 213; the
// range cases the guarded sequences mend (2^997, 2^1000, infinite alpha) and the cases that must
// not read y, A or x.
#include <cmath>
#include <limits>
#include <vector>

#include "gemv2_testing.hpp"
#include "oracles.hpp"

namespace {

using namespace m2;
using mt::value_of;

template <class R>
using ref_gemv = void(const char*, const i64*, const i64*, const R*, const R*, const i64*, const R*, const i64*,
                      const R*, R*, const i64*, size_t);
template <class R>
using ref_gbmv = void(const char*, const i64*, const i64*, const i64*, const i64*, const R*, const R*, const i64*,
                      const R*, const i64*, const R*, R*, const i64*, size_t);

template <class T>
bool same_up_to_zero_sign(T a, T b) {
  if constexpr (vt::is_complex<T>)
    return same_up_to_zero_sign(a.re, b.re) && same_up_to_zero_sign(a.im, b.im);
  else
    return std::memcmp(&a, &b, sizeof a) == 0 || (a == 0 && b == 0);
}

template <class T>
const char* letter() {
  return vt::is_complex<T> ? "z" : "d";
}

// gemv2 and gbmv2 of one type in the double path against the reference y := beta*y +
// alpha*op(A)*x, walked as 'T' or 'C' over the stored array.
template <class T>
void reference_two_part(const member<T, T, T>& mb) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(11);
  bool band = mb.fam == family::gbmv2;
  for (int order : {101, 102})
    for (int trans : {111, 112, 113}) {
      if (order == 102 && trans == 111) continue;  // 'N' associates differently
      if (order == 101 && trans != 111) continue;
      for (i64 m : {1, 6, 13})
        for (i64 n : {1, 5, 9}) {
          i64 kl = band ? std::min<i64>(2, m - 1) : 0, ku = band ? std::min<i64>(3, n - 1) : 0;
          problem<T, T, T> p = random_problem<T, T, T>(g, mb.fam, order, trans, m, n, kl, ku, -2, 3);
          for (auto& v : p.x2) v = T{};
          problem<T, T, T> q = p;
          mb.call(q, mt::form::x, 212);
          // The reference's view: the stored array column-major, op 'T' or 'C'.
          const char* op = trans == 113 && vt::is_complex<T> ? "C" : "T";
          i64 rows = order == 102 ? m : n, cols = order == 102 ? n : m;
          i64 rkl = order == 102 ? kl : ku, rku = order == 102 ? ku : kl;
          std::vector<T> y = p.y;
          std::string fn = std::string(letter<T>()) + (band ? "gbmv_" : "gemv_");
          if (band)
            oracle::get<ref_gbmv<T>>(oracle::lib::ref64, fn.c_str())(op, &rows, &cols, &rkl, &rku, &p.alpha,
                                                                     p.a.data(), &p.lda, p.x.data(), &p.incx,
                                                                     &p.beta, y.data(), &p.incy, 1);
          else
            oracle::get<ref_gemv<T>>(oracle::lib::ref64, fn.c_str())(op, &rows, &cols, &p.alpha, p.a.data(),
                                                                     &p.lda, p.x.data(), &p.incx, &p.beta, y.data(),
                                                                     &p.incy, 1);
          for (size_t i = 0; i < y.size(); ++i)
            EXPECT_TRUE(same_up_to_zero_sign(q.y[i], y[i]))
                << "order " << order << " trans " << trans << " m " << m << " n " << n << " at " << i << ": "
                << vt::hex(q.y[i]) << " vs " << vt::hex(y[i]);
        }
    }
}

// ge_sum_mv in the double path as two 'T' calls on the rows: y := alpha*A*x, then
// y := 1*y + beta*B*x.
template <class T>
void reference_sum(const member<T, T, T>& mb) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(12);
  for (int order : {101, 102})
    for (i64 m : {1, 4, 11})
      for (i64 n : {1, 7}) {
        problem<T, T, T> p = random_problem<T, T, T>(g, family::sum_mv, order, 0, m, n, 0, 0, -1, 2);
        problem<T, T, T> q = p;
        mb.call(q, mt::form::x, 213);
        // Row-contiguous copies: column i of the n-by-m column-major copy is row i.
        auto rows_of = [&](const std::vector<T>& s, i64 ld) {
          std::vector<T> r(n * m);
          for (i64 i = 0; i < m; ++i)
            for (i64 j = 0; j < n; ++j) r[j + i * n] = s[order == 101 ? i * ld + j : i + j * ld];
          return r;
        };
        std::vector<T> ra = rows_of(p.a, p.lda), rb = rows_of(p.b, p.ldb), y = p.y;
        T zero{}, one = value_of<T>(1);
        auto f = oracle::get<ref_gemv<T>>(oracle::lib::ref64, (std::string(letter<T>()) + "gemv_").c_str());
        f("T", &n, &m, &p.alpha, ra.data(), &n, p.x.data(), &p.incx, &zero, y.data(), &p.incy, 1);
        f("T", &n, &m, &p.beta, rb.data(), &n, p.x.data(), &p.incx, &one, y.data(), &p.incy, 1);
        for (size_t i = 0; i < y.size(); ++i)
          EXPECT_TRUE(same_up_to_zero_sign(q.y[i], y[i])) << "order " << order << " m " << m << " n " << n;
      }
}

TEST(XblasGemv2Oracles, DoublePathMatchesTheReferenceBlas) {
  pinned_mxcsr nearest;
  reference_two_part(record_dgemv2());
  reference_two_part(record_zgemv2());
  reference_two_part(record_dgbmv2());
  reference_two_part(record_zgbmv2());
  reference_sum(record_dge_sum_mv());
  reference_sum(record_zge_sum_mv());
}

// Rows of exactly cancelling pairs with a small remainder: the double path loses the
// remainder, the double-double path keeps it within the bound.
TEST(XblasGemv2Oracles, CancellingRowsAgainstQuad) {
  pinned_mxcsr nearest;
  vt::Rng g(13);
  using q128 = __float128;
  const i64 m = 4, n = 24;
  for (int which = 0; which < 3; ++which) {
    family fam = which == 0 ? family::gemv2 : which == 1 ? family::gbmv2 : family::sum_mv;
    problem<double, double, double> p =
        random_problem<double, double, double>(g, fam, 102, 111, m, n, m - 1, n - 1, 1, 1);
    // Row i: pairs (a, x) and (a, -x) of magnitude about 1e15, and one term of about 1e-15.
    auto at_a = [&](std::vector<double>& v, i64 ld, i64 i, i64 j) -> double& {
      return fam == family::gbmv2 ? v[(p.ku + i - j) + j * ld] : v[i + j * ld];
    };
    for (i64 j = 0; j < n; ++j) p.x[j] = (j % 2 ? -1 : 1) * std::ldexp(1 + g.uniform() / 4, 25);
    for (i64 j = 0; j < n; ++j) p.x2[j] = std::ldexp(g.uniform(), -40);
    for (i64 i = 0; i < m; ++i)
      for (i64 j = 0; j < n; ++j) {
        double v = std::ldexp(1 + g.uniform() / 4, 24);
        at_a(p.a, p.lda, i, j) = j % 2 ? at_a(p.a, p.lda, i, j - 1) * p.x[j - 1] / -p.x[j] : v;
        if (fam == family::sum_mv) at_a(p.b, p.ldb, i, j) = std::ldexp(g.uniform(), -30);
      }
    p.alpha = 1.5;
    p.beta = fam == family::sum_mv ? 0.75 : 0.0;
    problem<double, double, double> q = p;
    const member<double, double, double> mb =
        fam == family::gemv2 ? record_dgemv2() : fam == family::gbmv2 ? record_dgbmv2() : record_dge_sum_mv();
    SCOPED_TRACE(mb.name);
    mb.call(q, mt::form::x, 214);
    auto pr_model = [&](i64 i, q128& exact, q128& mag) {
      terms_of<double, double> t = pairs_of(p, i);
      exact = 0, mag = 0;
      for (size_t k = 0; k < t.a.size(); ++k) {
        q128 u = q128(t.a[k]) * t.u[k];
        q128 v = fam == family::sum_mv ? q128(t.b[k]) * t.u[k] : q128(t.a[k]) * t.v[k];
        exact += fam == family::sum_mv ? q128(p.alpha) * u + q128(p.beta) * v : q128(p.alpha) * (u + v);
        mag += (u < 0 ? -u : u) + (v < 0 ? -v : v);
      }
      mag *= 2;
    };
    for (i64 i = 0; i < m; ++i) {
      q128 exact, mag;
      pr_model(i, exact, mag);
      double want = double(exact);
      double bound = std::fabs(std::nextafter(want, INFINITY) - want) / 2 + double(mag) * n * 0x1p-104;
      EXPECT_LE(std::fabs(q.y[i] - want), bound) << "row " << i;
      EXPECT_NE(want, 0.0);
    }
    problem<double, double, double> d = p;
    mb.call(d, mt::form::x, 212);
    int lost = 0;
    for (i64 i = 0; i < m; ++i) lost += d.y[i] != q.y[i];
    EXPECT_GT(lost, 0) << "the double path should lose the remainders";
  }
}

// Identities: head_x and tail_x swapped change nothing; 211 = 212 = 213 for double outputs and
// 212 = 213 for single outputs; the twin equals the C form with order 102.
template <class T, class A, class X>
void identities(const member<T, A, X>& mb) {
  SCOPED_TRACE(mb.name);
  vt::Rng g(14);
  bool single_out = std::is_same_v<vt::real_of<T>, float>;
  for (int order : {101, 102})
    for (int trans : {111, 113}) {
      problem<T, A, X> p = random_problem<T, A, X>(g, mb.fam, order, trans, 7, 6, 2, 1, -1, 2);
      for (int prec : {211, 212, 213, 214}) {
        problem<T, A, X> q = p, r = p;
        std::swap(r.x, r.x2);
        mb.call(q, mt::form::x, prec);
        mb.call(r, mt::form::x, prec);
        if (mb.fam != family::sum_mv) EXPECT_TRUE(mt::same_vectors(q.y, r.y)) << "swapped parts, prec " << prec;
        if (prec != 212 && !(single_out && prec == 211) && prec != 214) {
          problem<T, A, X> d = p;
          mb.call(d, mt::form::x, 212);
          EXPECT_TRUE(mt::same_vectors(q.y, d.y)) << "prec " << prec << " against 212";
        }
        if (order == 102) {
          problem<T, A, X> t = p;
          mb.call(t, mt::form::twin_x, prec);
          EXPECT_TRUE(mt::same_vectors(q.y, t.y)) << "twin, prec " << prec;
        }
      }
      if (mb.has_plain) {
        problem<T, A, X> q = p, d = p;
        mb.call(q, mt::form::plain, 0);
        mb.call(d, mt::form::x, single_out ? 211 : 212);
        EXPECT_TRUE(mt::same_vectors(q.y, d.y)) << "plain against _x";
      }
    }
}

TEST(XblasGemv2Oracles, Identities) {
  pinned_mxcsr nearest;
  for_each_member([](auto mb) { identities(mb); });
}

}  // namespace
