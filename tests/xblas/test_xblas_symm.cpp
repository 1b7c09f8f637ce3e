// The extended-precision symm and hemm members against the gemm member of their types (bit for
// bit): symm with side 141 is gemm on the mirrored A, side 142 gemm with the operands swapped
// (C = B*A), hemm the same on the Hermitian H its stored triangle and the diagonal rule define;
// every side, uplo and prec, NaN in the unstored triangle, the padding and what a branch must not
// read. Also: order 101 = order 102, twin = C form, plain = _x, 213 = 212, the mirror example, an
// unrecognised uplo, and the silent returns (nothing reported, C untouched).
#include "hook_recorder.hpp"
#include "matmul_testing.hpp"

namespace {

using namespace mmt;

const int precs[] = {211, 212, 213, 214};

template <class T, class A, class B>
struct gemm_of;
#define MMT_GEMM_OF(nm, T, A, B, forms, F) \
  template <>                              \
  struct gemm_of<T, A, B> {                \
    static auto get() { return record_##nm(); } \
  };
VEK_XBLAS_GEMM_MEMBERS(MMT_GEMM_OF)
#undef MMT_GEMM_OF

template <class V>
V conj_of(V v) {
  if constexpr (vt::is_complex<V>) v.im = -v.im;
  return v;
}

// The full matrix (column-major, order r) that symm (herm false) or hemm multiplies by, from the
// stored triangle of a column-major A with leading dimension lda.
template <class A>
std::vector<A> full_of(const std::vector<A>& a, i64 r, i64 lda, int side, int uplo, bool herm) {
  std::vector<A> f(static_cast<size_t>(r * r));
  bool upper = uplo == 121;
  for (i64 x = 0; x < r; ++x)
    for (i64 y = 0; y < r; ++y) {
      bool stored = upper ? x <= y : x >= y;
      A v = stored ? a[x + y * lda] : a[y + x * lda];
      if (herm && x != y && !stored) v = conj_of(v);
      if (herm && x == y && ((side == 141 && uplo == 122) || (side == 142 && uplo == 121))) v = conj_of(v);
      f[x + y * r] = v;
    }
  return f;
}

template <class T, class A, class B>
symm_args<T, A, B> problem(vt::Rng& g, int side, int uplo, i64 m, i64 n, T alpha, T beta) {
  symm_args<T, A, B> q;
  q.order = 102;
  q.side = side;
  q.uplo = uplo;
  q.m = m;
  q.n = n;
  q.alpha = alpha;
  q.beta = beta;
  i64 r = side == 141 ? m : n;
  q.lda = r + 1;
  q.a.assign(static_cast<size_t>(q.lda * r), nan_of<A>());
  for (i64 x = 0; x < r; ++x)
    for (i64 y = 0; y < r; ++y)
      if (uplo == 121 ? x <= y : x >= y) q.a[x + y * q.lda] = rnd<A>(g);
  q.ldb = m + 2;
  q.b.assign(static_cast<size_t>(q.ldb * n), nan_of<B>());
  q.ldc = m + 1;
  q.c.assign(static_cast<size_t>(q.ldc * n), nan_of<T>());
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i) {
      q.b[i + j * q.ldb] = rnd<B>(g);
      if (re_of(beta) != 0 || im_of(beta) != 0) q.c[i + j * q.ldc] = rnd<T>(g);
    }
  return q;
}

// C from the gemm member on the full matrix: A*B for side 141, B*A for side 142.
template <class T, class A, class B>
std::vector<T> by_gemm(const symm_args<T, A, B>& q, bool herm, int prec) {
  i64 r = q.side == 141 ? q.m : q.n;
  std::vector<A> f = full_of(q.a, r, q.lda, q.side, q.uplo, herm);
  if (q.side == 141) {
    auto gm = gemm_of<T, A, B>::get();
    gemm_args<T, A, B> p;
    p.m = q.m, p.n = q.n, p.k = r, p.alpha = q.alpha, p.beta = q.beta;
    p.a = f, p.lda = r, p.b = q.b, p.ldb = q.ldb, p.c = q.c, p.ldc = q.ldc;
    gm.call(p, form::x, prec);
    return p.c;
  }
  auto gm = gemm_of<T, B, A>::get();
  gemm_args<T, B, A> p;
  p.m = q.m, p.n = q.n, p.k = r, p.alpha = q.alpha, p.beta = q.beta;
  p.a = q.b, p.lda = q.ldb, p.b = f, p.ldb = r, p.c = q.c, p.ldc = q.ldc;
  gm.call(p, form::x, prec);
  return p.c;
}

// The same call in row-major storage: each matrix transposed into order 101.
template <class T, class A, class B>
std::vector<T> row_major_result(const record<symm_args<T, A, B>>& rec, const symm_args<T, A, B>& q, int prec) {
  auto t = q;
  t.order = 101;
  i64 r = q.side == 141 ? q.m : q.n;
  // A: element (x, y) at x + y*lda in order 102 sits at x*lda + y in order 101.
  for (i64 x = 0; x < r; ++x)
    for (i64 y = 0; y < r; ++y) t.a[x * q.lda + y] = q.a[x + y * q.lda];
  t.ldb = q.n + 1;
  t.ldc = q.n + 2;
  t.b.assign(static_cast<size_t>(t.ldb * q.m), nan_of<B>());
  t.c.assign(static_cast<size_t>(t.ldc * q.m), nan_of<T>());
  for (i64 i = 0; i < q.m; ++i)
    for (i64 j = 0; j < q.n; ++j) {
      t.b[i * t.ldb + j] = q.b[i + j * q.ldb];
      t.c[i * t.ldc + j] = q.c[i + j * q.ldc];
    }
  rec.call(t, form::x, prec);
  std::vector<T> back = q.c;
  for (i64 i = 0; i < q.m; ++i)
    for (i64 j = 0; j < q.n; ++j) back[i + j * q.ldc] = t.c[i * t.ldc + j];
  return back;
}

struct scalars_case {
  double ar, ai, br, bi;
};
const scalars_case cases[] = {{0.75, -0.5, 0.25, 0.5}, {1, 0, 0, 0}, {1, -0.0, 2, 0}, {0, 0, -1.5, 0.5},
                              {0, 0, 0, 0},            {0, 2, 0, 0}, {NAN, 0, 1, 0}};

template <class T, class A, class B>
void check_member(const record<symm_args<T, A, B>>& rec, bool herm) {
  vt::Rng g(17 + rec.name.size());
  const i64 shapes[][2] = {{3, 4}, {5, 2}, {1, 1}, {4, 5}, {2, 9}, {9, 3}};
  for (int side : {141, 142})
    for (int uplo : {121, 122})
      for (const auto& sh : shapes)
        for (const auto& sc : cases) {
          T alpha = value_of<T>(sc.ar, sc.ai), beta = value_of<T>(sc.br, sc.bi);
          auto q0 = problem<T, A, B>(g, side, uplo, sh[0], sh[1], alpha, beta);
          SCOPED_TRACE(::testing::Message() << rec.name << " side " << side << " uplo " << uplo << " m n " << sh[0]
                                            << " " << sh[1] << " alpha (" << sc.ar << "," << sc.ai << ") beta ("
                                            << sc.br << "," << sc.bi << ")");
          std::vector<T> got[4];
          for (int s = 0; s < 4; ++s) {
            auto q = q0;
            rec.call(q, form::x, precs[s]);
            got[s] = q.c;
            EXPECT_TRUE(same_all(q.c, by_gemm(q0, herm, precs[s]))) << "gemm, prec " << precs[s];
            auto t = q0;
            rec.call(t, form::twin_x, precs[s]);
            EXPECT_TRUE(same_all(t.c, q.c)) << "twin, prec " << precs[s];
            EXPECT_TRUE(same_all(row_major_result(rec, q0, precs[s]), q.c)) << "order 101, prec " << precs[s];
          }
          EXPECT_TRUE(same_all(got[1], got[2])) << "213 = 212";
          if (rec.has_plain) {
            auto q = q0;
            rec.call(q, form::plain, 0);
            EXPECT_TRUE(same_all(q.c, got[std::is_same_v<vt::real_of<T>, float> ? 0 : 1])) << "plain";
            auto t = q0;
            rec.call(t, form::twin_plain, 0);
            EXPECT_TRUE(same_all(t.c, q.c)) << "twin of plain";
          }
        }
}

TEST(XblasSymm, EveryMemberIsGemmOnTheMirroredMatrix) {
  auto f = [](const auto& r) { check_member(r, false); };
  MMT_FOR_EACH(VEK_XBLAS_SYMM_MEMBERS)
}

TEST(XblasHemm, EveryMemberIsGemmOnTheHermitianMatrix) {
  auto f = [](const auto& r) { check_member(r, true); };
  MMT_FOR_EACH(VEK_XBLAS_HEMM_MEMBERS)
}

// The mirror example: B the identity, diagonal (1, 2) and (3, 4), stored off-diagonal (5, 6),
// NaN in the unstored element and in C.
TEST(XblasHemm, MirrorExample) {
  auto rec = record_zhemm();
  struct want {
    int side, uplo;
    double c[8];  // rows ((c0, c1), (c2, c3)) and ((c4, c5), (c6, c7))
  };
  const want ws[] = {{141, 121, {1, 2, 5, 6, 5, -6, 3, 4}},
                     {141, 122, {1, -2, 5, -6, 5, 6, 3, -4}},
                     {142, 121, {1, -2, 5, 6, 5, -6, 3, -4}},
                     {142, 122, {1, 2, 5, -6, 5, 6, 3, 4}}};
  double nan = std::numeric_limits<double>::quiet_NaN();
  for (const want& w : ws)
    for (int order : {101, 102})
      for (int prec : precs) {
        symm_args<c16, c16, c16> q;
        q.order = order, q.side = w.side, q.uplo = w.uplo, q.m = q.n = 2, q.lda = q.ldb = q.ldc = 2;
        q.alpha = c16{1, 0}, q.beta = c16{0, 0};
        q.a.assign(4, c16{nan, nan});
        q.a[0] = c16{1, 2};
        q.a[3] = c16{3, 4};
        bool upper_slot = (w.uplo == 121) == (order == 102);  // A(0, 1) at index 2 in order 102
        q.a[upper_slot ? 2 : 1] = c16{5, 6};
        q.b = {c16{1, 0}, c16{0, 0}, c16{0, 0}, c16{1, 0}};
        q.c.assign(4, c16{nan, nan});
        rec.call(q, form::x, prec);
        for (int r = 0; r < 2; ++r)
          for (int s = 0; s < 2; ++s) {
            c16 v = order == 102 ? q.c[r + 2 * s] : q.c[2 * r + s];
            EXPECT_EQ(v.re, w.c[4 * r + 2 * s]) << w.side << " " << w.uplo << " " << order << " " << prec;
            EXPECT_EQ(v.im, w.c[4 * r + 2 * s + 1]) << w.side << " " << w.uplo << " " << order << " " << prec;
          }
      }
}

// A real diagonal: the upper and the lower triangle of one Hermitian matrix give the same C.
TEST(XblasHemm, UpperEqualsLowerWithARealDiagonal) {
  auto rec = record_zhemm_c_z();
  vt::Rng g(5);
  for (int side : {141, 142})
    for (int prec : precs) {
      auto up = problem<c16, c8, c16>(g, side, 121, 4, 3, c16{0.5, 0.25}, c16{1.5, 0});
      i64 r = side == 141 ? up.m : up.n;
      for (i64 x = 0; x < r; ++x) up.a[x + x * up.lda].im = 0;
      auto lo = up;
      lo.uplo = 122;
      for (i64 x = 0; x < r; ++x)
        for (i64 y = 0; y < r; ++y) lo.a[x + y * lo.lda] = x > y ? conj_of(up.a[y + x * up.lda]) : x == y ? up.a[x + x * up.lda] : nan_of<c8>();
      rec.call(up, form::x, prec);
      rec.call(lo, form::x, prec);
      EXPECT_TRUE(same_all(up.c, lo.c)) << side << " " << prec;
    }
}

// An unrecognised uplo reads the second form: order 102 with side 141 as uplo 122.
TEST(XblasSymm, UnrecognisedUploReadsTheSecondForm) {
  vt::Rng g(9);
  auto s = record_zsymm();
  auto h = record_zhemm();
  auto q = problem<c16, c16, c16>(g, 141, 122, 3, 2, c16{0.5, 1}, c16{0.25, 0});
  for (int prec : precs) {
    auto a = q, b = q;
    b.uplo = 0;
    s.call(a, form::x, prec);
    s.call(b, form::x, prec);
    EXPECT_TRUE(same_all(a.c, b.c));
    a = q, b = q;
    b.uplo = 0;
    h.call(a, form::x, prec);
    h.call(b, form::x, prec);
    EXPECT_TRUE(same_all(a.c, b.c));
  }
}

// Nothing is reported and C stays as it was on every silent return, for every member.
template <class T, class A, class B>
void check_silent(xt::hook_recorder& hook, const record<symm_args<T, A, B>>& rec) {
  vt::Rng g(3);
  auto base = problem<T, A, B>(g, 141, 121, 3, 2, value_of<T>(2, 0), value_of<T>(0.5, 0));
  auto expect_untouched = [&](symm_args<T, A, B> q, form f, int prec, const char* what) {
    auto before = q.c;
    hook.clear();
    rec.call(q, f, prec);
    EXPECT_EQ(hook.count(), 0) << rec.name << " " << what;
    EXPECT_TRUE(same_all(q.c, before)) << rec.name << " " << what;
  };
  for (int prec : {0, 210, 215, -1}) {
    auto q = base;
    q.m = -1;
    expect_untouched(q, form::x, prec, "bad prec");
    q = base;
    q.alpha = value_of<T>(0, 0);
    q.beta = value_of<T>(2, 0);
    expect_untouched(q, form::x, prec, "bad prec, alpha 0");
  }
  for (int prec : precs) {
    auto q = base;
    q.m = 0;
    expect_untouched(q, form::x, prec, "m 0");
    q = base;
    q.n = -1;
    expect_untouched(q, form::x, prec, "n -1");
    q = base;
    q.ldc = q.m - 1;
    expect_untouched(q, form::x, prec, "ldc");
    q = base;
    q.ldb = q.m - 1;
    expect_untouched(q, form::x, prec, "ldb");
    q = base;
    q.lda = q.m - 1;
    expect_untouched(q, form::x, prec, "lda");
    q = base;
    q.order = 103;
    expect_untouched(q, form::x, prec, "order");
    q = base;
    q.side = 0;
    expect_untouched(q, form::x, prec, "side");
    q = base;
    q.alpha = value_of<T>(-0.0, 0);
    q.beta = value_of<T>(1, -0.0);
    for (auto& v : q.c) v = nan_of<T>();
    expect_untouched(q, form::x, prec, "alpha 0, beta 1");
    q = base;
    q.m = -1;
    expect_untouched(q, form::twin_x, prec, "twin");
  }
  // A call that runs reports nothing either.
  auto q = base;
  hook.clear();
  rec.call(q, form::x, 214);
  EXPECT_EQ(hook.count(), 0);
}

TEST(XblasSymm, SilentReturnsReportNothingAndTouchNothing) {
  xt::hook_recorder hook;
  ASSERT_TRUE(hook.bound());
  auto f = [&](const auto& r) { check_silent(hook, r); };
  MMT_FOR_EACH(VEK_XBLAS_SYMM_MEMBERS)
  MMT_FOR_EACH(VEK_XBLAS_HEMM_MEMBERS)
}

// The worked values: cancellation is right only in extra precision; the diagonal's imaginary
// part; a zero beta does not read C; alpha = beta = 0 gives +0.
TEST(XblasSymm, WorkedValues) {
  auto d = record_dsymm();
  for (int prec : precs) {
    symm_args<double, double, double> q;
    q.m = 3, q.n = 1, q.lda = q.ldb = q.ldc = 3;
    q.alpha = 1, q.beta = 0;
    q.a = {1, 0, 0, 0x1p-30, 0, 0, -1, 0, 0};
    q.b = {1, 0x1p-30, 1};
    q.c = {NAN, NAN, NAN};
    d.call(q, form::x, prec);
    EXPECT_EQ(q.c[0], prec == 214 ? 0x1p-60 : 0.0);
    q.alpha = 0;
    q.c = {-3, NAN, 4};
    d.call(q, form::x, prec);
    EXPECT_EQ(q.c[0], 0.0);
    EXPECT_FALSE(std::signbit(q.c[0]));
    EXPECT_EQ(q.c[1], 0.0);
  }
  auto h = record_zhemm_c_c();
  for (int side : {141, 142})
    for (int uplo : {121, 122})
      for (int prec : precs) {
        symm_args<c16, c8, c8> q;
        q.side = side, q.uplo = uplo, q.m = q.n = 1, q.lda = q.ldb = q.ldc = 1;
        q.alpha = c16{1, 0}, q.beta = c16{0, 0};
        q.a = {c8{2, 1}};
        q.b = {c8{3, 0}};
        q.c = {c16{NAN, NAN}};
        h.call(q, form::x, prec);
        bool as_read = (side == 141 && uplo == 121) || (side == 142 && uplo == 122);
        EXPECT_EQ(q.c[0].re, 6.0);
        EXPECT_EQ(q.c[0].im, as_read ? 3.0 : -3.0);
      }
}

}  // namespace
