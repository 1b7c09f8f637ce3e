// The extended-precision general and band matrix-vector members against the scalar model of
// their sequences (bit for bit, every body, every order and trans, increments of both signs,
// band widths from 0 to full, empty band rows, the special scalars with NaN-filled operands),
// and their identities: 213 = 212, plain = _x at the output's own precision, twin = C form with
// column-major order, a negative increment = the mirrored vector, a full band = the general
// member on the densified matrix.
#include <algorithm>
#include <vector>

#include "matvec_testing.hpp"

namespace {

using namespace mt;

const int precs[] = {211, 212, 213, 214};

struct scalar_case {
  double ar, ai, br, bi;
};
// Random scalars (marked by NaN), then the special ones.
const scalar_case scalar_cases[] = {
    {NAN, 0, NAN, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {-0.0, 0, 1, -0.0}, {0, 0, 3, 0.5},
    {1, 0, 0, 0},     {1, -0.0, 0, 0}, {-2, 0, 0, 0}, {2, 0.25, 0, 0}, {1, 0, 2, -1}};

template <class T>
void set_scalars(T& alpha, T& beta, const scalar_case& c) {
  if (c.ar == c.ar) alpha = value_of<T>(c.ar, c.ai);
  if (c.br == c.br) beta = value_of<T>(c.br, c.bi);
}

// Fills what a case must not read with NaN: y when beta = 0 (general members), A and x when
// alpha = 0.
template <class T, class A, class X>
void poison_unread(problem<T, A, X>& p) {
  if (is_zero_value(p.alpha)) {
    std::fill(p.a.begin(), p.a.end(), nan_of<A>());
    std::fill(p.x.begin(), p.x.end(), nan_of<X>());
  }
  if (is_zero_value(p.beta)) std::fill(p.y.begin(), p.y.end(), nan_of<T>());
}

template <class T, class A, class X>
void check_against_model(const member<T, A, X>& mb, const problem<T, A, X>& p0, const char* what) {
  SCOPED_TRACE(::testing::Message() << mb.name << " " << what << " order " << p0.order << " trans " << p0.trans
                                    << " m " << p0.m << " n " << p0.n << " kl " << p0.kl << " ku " << p0.ku
                                    << " incx " << p0.incx << " incy " << p0.incy);
  std::vector<T> got[4];
  for (int k = 0; k < 4; ++k) {
    body b{};
    body_for<T>(precs[k], b);
    problem<T, A, X> p = p0;
    mb.call(p, form::x, precs[k]);
    EXPECT_TRUE(same_vectors(p.y, model(mb, b, p0))) << "prec " << precs[k];
    got[k] = p.y;
    if (p0.order == 102) {
      problem<T, A, X> q = p0;
      mb.call(q, form::twin_x, precs[k]);
      EXPECT_TRUE(same_vectors(q.y, p.y)) << "twin, prec " << precs[k];
    }
  }
  EXPECT_TRUE(same_vectors(got[2], got[1]));
  if (mb.has_plain) {
    problem<T, A, X> p = p0;
    mb.call(p, form::plain, 0);
    EXPECT_TRUE(same_vectors(p.y, got[plain_body<T>() == body::single ? 0 : 1])) << "plain";
    if (p0.order == 102) {
      problem<T, A, X> q = p0;
      mb.call(q, form::twin_plain, 0);
      EXPECT_TRUE(same_vectors(q.y, p.y)) << "plain twin";
    }
  }
}

// The same problem with x and y mirrored and their increments negated gives the same outputs.
template <class T, class A, class X>
void check_mirrored(const member<T, A, X>& mb, const problem<T, A, X>& p0) {
  if (p0.incx != 1 && p0.incx != -1) return;
  if (p0.incy != 1 && p0.incy != -1) return;
  for (int prec : precs) {
    problem<T, A, X> p = p0, q = p0;
    std::reverse(q.x.begin(), q.x.end());
    std::reverse(q.y.begin(), q.y.end());
    q.incx = -q.incx, q.incy = -q.incy;
    mb.call(p, form::x, prec);
    mb.call(q, form::x, prec);
    std::reverse(q.y.begin(), q.y.end());
    EXPECT_TRUE(same_vectors(q.y, p.y)) << mb.name << " mirrored, prec " << prec;
  }
}

template <class T, class A, class X>
void general_sweep(const member<T, A, X>& mb) {
  vt::Rng g(11);
  struct dims {
    i64 m, n;
  };
  const dims shapes[] = {{5, 7}, {8, 3}, {1, 1}, {0, 4}, {9, 9}, {70, 9}, {9, 70}, {262, 5}, {5, 262}};
  const i64 incs[][2] = {{1, 1}, {-1, 1}, {3, -3}, {-3, -1}};
  for (int order : {101, 102, 7})
    for (int trans : {111, 112, 113, 114, 0})
      for (auto d : shapes)
        for (auto inc : incs) {
          auto p = general_problem<T, A, X>(g, order, trans, d.m, d.n, inc[0], inc[1]);
          check_against_model(mb, p, "random");
          check_mirrored(mb, p);
        }
  // the special scalars, with whatever the case must not read filled with NaN
  for (int order : {101, 102})
    for (int trans : {111, 113})
      for (const auto& sc : scalar_cases) {
        auto p = general_problem<T, A, X>(g, order, trans, 6, 5, 1, -2);
        set_scalars(p.alpha, p.beta, sc);
        poison_unread(p);
        check_against_model(mb, p, "scalars");
      }
}

template <class T, class A, class X>
void band_sweep(const member<T, A, X>& mb) {
  vt::Rng g(13);
  struct dims {
    i64 m, n, kl, ku;
  };
  const dims shapes[] = {{6, 4, 2, 1}, {4, 7, 0, 3}, {10, 2, 3, 0}, {5, 5, 4, 4}, {1, 1, 0, 0},
                         {7, 9, 6, 8}, {9, 6, 0, 0}, {5, 12, 1, 2}, {12, 5, 2, 1}, {13, 11, 3, 5}};
  const i64 incs[][2] = {{1, 1}, {-1, 1}, {3, -3}, {-3, -1}};
  for (int order : {101, 102})
    for (int trans : {111, 112, 113})
      for (auto d : shapes)
        for (auto inc : incs) {
          auto p = band_problem<T, A, X>(g, order, trans, d.m, d.n, d.kl, d.ku, inc[0], inc[1]);
          check_against_model(mb, p, "random");
          check_mirrored(mb, p);
        }
  // every band width 0 .. n - 1 with m != n
  for (i64 w = 0; w < 6; ++w) {
    auto p = band_problem<T, A, X>(g, 102, 111, 8, 6, std::min<i64>(w, 7), w, 1, 1);
    check_against_model(mb, p, "widths");
    auto q = band_problem<T, A, X>(g, 101, 112, 8, 6, std::min<i64>(w, 7), w, 1, 1);
    check_against_model(mb, q, "widths");
  }
  for (int order : {101, 102})
    for (int trans : {111, 113})
      for (const auto& sc : scalar_cases) {
        auto p = band_problem<T, A, X>(g, order, trans, 10, 2, 3, 0, 1, -2);
        set_scalars(p.alpha, p.beta, sc);
        poison_unread(p);
        check_against_model(mb, p, "scalars");
      }
}

// A full band (kl = m - 1, ku = n - 1) equals the general member on the densified matrix.
template <class T, class A, class X>
void full_band_is_general(const member<T, A, X>& band, const member<T, A, X>& general) {
  vt::Rng g(17);
  for (int order : {101, 102})
    for (int trans : {111, 112, 113})
      for (auto [m, n] : {std::pair<i64, i64>{5, 3}, {3, 6}, {7, 7}}) {
        auto bp = band_problem<T, A, X>(g, order, trans, m, n, m - 1, n - 1, 1, -1, 0);
        auto gp = general_problem<T, A, X>(g, order, trans, m, n, 1, -1, 0);
        gp.x = bp.x, gp.y = bp.y, gp.alpha = bp.alpha, gp.beta = bp.beta;
        for (i64 i = 0; i < m; ++i)
          for (i64 j = 0; j < n; ++j)
            gp.a[order == 101 ? i * gp.lda + j : i + j * gp.lda] =
                bp.a[order == 102 ? (bp.ku + i - j) + j * bp.lda : (bp.kl + j - i) + i * bp.lda];
        for (int prec : precs) {
          auto b = bp, q = gp;
          band.call(b, form::x, prec);
          general.call(q, form::x, prec);
          EXPECT_TRUE(same_vectors(b.y, q.y)) << band.name << " order " << order << " trans " << trans << " prec "
                                              << prec;
        }
      }
}

#define MT_GEMV_SWEEP(name, T, A, X, forms, O) \
  TEST(XblasGemv, Model_##name) { general_sweep(record_##name()); }
VEK_XBLAS_GEMV_MEMBERS(MT_GEMV_SWEEP)

#define MT_GBMV_SWEEP(name, T, A, X, forms, O) \
  TEST(XblasGbmv, Model_##name) { band_sweep(record_##name()); }
VEK_XBLAS_GBMV_MEMBERS(MT_GBMV_SWEEP)

// The band and general tables list the same type combinations in the same order.
#define MT_FULL_BAND(gb, gg)                                               \
  TEST(XblasGbmv, FullBandIsGeneral_##gb) { full_band_is_general(record_##gb(), record_##gg()); }
MT_FULL_BAND(dgbmv_d_s, dgemv_d_s)
MT_FULL_BAND(dgbmv_s_d, dgemv_s_d)
MT_FULL_BAND(dgbmv_s_s, dgemv_s_s)
MT_FULL_BAND(dgbmv, dgemv)
MT_FULL_BAND(cgbmv_c_s, cgemv_c_s)
MT_FULL_BAND(cgbmv_s_c, cgemv_s_c)
MT_FULL_BAND(cgbmv_s_s, cgemv_s_s)
MT_FULL_BAND(cgbmv, cgemv)
MT_FULL_BAND(zgbmv_c_c, zgemv_c_c)
MT_FULL_BAND(zgbmv_c_z, zgemv_c_z)
MT_FULL_BAND(zgbmv_d_d, zgemv_d_d)
MT_FULL_BAND(zgbmv_d_z, zgemv_d_z)
MT_FULL_BAND(zgbmv_z_c, zgemv_z_c)
MT_FULL_BAND(zgbmv_z_d, zgemv_z_d)
MT_FULL_BAND(zgbmv, zgemv)
MT_FULL_BAND(sgbmv, sgemv)

}  // namespace
