// The extended-precision gemm members against the scalar model of their sequences (bit for bit,
// every body, both orders, every transa and transb, every prec, NaN in the padding and in what a
// body must not read), their identities (213 = 212, 211 = 212 for double C, plain = _x at C's
// own precision, twin = C form with column-major order), the contract's worked values, the
// argument reports through the hook, and the export list against the member tables.
#include <fstream>
#include <set>

#include "hook_recorder.hpp"
#include "matmul_testing.hpp"

namespace {

using namespace mmt;

// check_member stores its results by position in this list, got[0] for 211 up to got[3] for 214,
// so reordering the values would break its cross-checks between precisions.
const int precs[] = {211, 212, 213, 214};
const double dnan = std::numeric_limits<double>::quiet_NaN();

// Real and imaginary parts of alpha, then of beta. When a real part is NaN, the imaginary part
// beside it is ignored.
struct scalar_case {
  double ar, ai, br, bi;
};
// NaN marks a random scalar.
const scalar_case scalar_cases[] = {{NAN, 0, NAN, 0}, {0, 0, 0, 0},   {0, 0, 2.5, 0.5}, {-0.0, 0, 1, -0.0},
                                    {1, 0, 0, 0},     {1, -0.0, -0.0, 0}, {1, 0, -0.75, 0.25}, {0, 2, 0, 0},
                                    {NAN, 0, 0, 0},   {1, 0, NAN, 0}};

// Overwrites just the scalars the case fixes. NaN differs from itself, so c.ar == c.ar fails for a
// marked scalar and the random value drawn by the caller stays: {NAN, 0, 0, 0} keeps the random
// alpha and sets beta to zero. Both must therefore be filled before the call.
template <class T>
void set_scalars(T& alpha, T& beta, const scalar_case& c) {
  if (c.ar == c.ar) alpha = value_of<T>(c.ar, c.ai);
  if (c.br == c.br) beta = value_of<T>(c.br, c.bi);
}

// A stored rows x cols matrix in the call's order with ld = lead + 2 and NaN in the padding.
template <class V>
std::vector<V> matrix(vt::Rng& g, int order, i64 rows, i64 cols, i64& ld) {
  // lead is the length of a contiguous line, a column for order 102 and a row otherwise; other is
  // the number of such lines.
  i64 lead = order == 102 ? rows : cols, other = order == 102 ? cols : rows;
  ld = lead + 2;
  // At least one line is allocated, so a matrix with k = 0 still has storage behind its pointer.
  // For a 2 x 0 matrix in order 102, ld is 4 and the vector holds four NaNs.
  std::vector<V> v(static_cast<size_t>(ld * (other > 0 ? other : 1)), nan_of<V>());
  // The last two elements of each line keep their NaN, so a walk that runs past lead or uses the
  // wrong stride picks one up.
  for (i64 s = 0; s < other; ++s)
    for (i64 r = 0; r < lead; ++r) v[r + s * ld] = rnd<V>(g);
  return v;
}

// For a real V the flag has no effect, which makes trans 113 the same as 112 on a real operand.
template <class V>
V conj_if(V v, bool c) {
  if constexpr (vt::is_complex<V>)
    if (c) v.im = -v.im;
  return v;
}

// The model's C for a gemm call on path p.
template <class T, class A, class B>
std::vector<T> model(const record<gemm_args<T, A, B>>& r, path p, const gemm_args<T, A, B>& q) {
  std::vector<T> c = q.c;
  if (q.m == 0 || q.n == 0) return c;
  body bd = body_for(q.alpha, q.beta);
  // An empty sum behaves like alpha = 0 whatever alpha is, so k = 0 replaces the body that
  // body_for chose from the scalars alone.
  bool zero_like = q.k == 0 || bd == body::zero || bd == body::zero_beta0;
  if (zero_like) {
    bool beta_zero = re_of(q.beta) == 0 && im_of(q.beta) == 0;
    // With beta = 1 there is nothing to compute and C comes back bit for bit, NaN and signed zeros
    // included. An imaginary part of -0.0 also compares equal to 0 and takes this exit.
    if (re_of(q.beta) == 1 && im_of(q.beta) == 0) return c;
    bd = beta_zero ? body::zero_beta0 : body::zero;
  }
  // Any order other than 102 counts as row-major, and any trans code other than 111 as transposed.
  bool col = q.order == 102, ta = q.transa != 111, tb = q.transb != 111;
  for (i64 i = 0; i < q.m; ++i)
    for (i64 j = 0; j < q.n; ++j) {
      // The operands of one element are gathered in ascending l. Rounded sums depend on their
      // order, so a bitwise comparison needs the same order here as in the routine.
      std::vector<A> xs;
      std::vector<B> ys;
      if (!zero_like)
        for (i64 l = 0; l < q.k; ++l) {
          // Position of op(A)(i, l). Column-major with lda = 5, i = 2, l = 3 gives 2 + 3*5 = 17
          // untransposed and 3 + 2*5 = 13 transposed. Row-major swaps the two formulas, and ib
          // does the same for op(B)(l, j).
          i64 ia = col ? (ta ? l + i * q.lda : i + l * q.lda) : (ta ? l * q.lda + i : i * q.lda + l);
          i64 ib = col ? (tb ? j + l * q.ldb : l + j * q.ldb) : (tb ? j * q.ldb + l : l * q.ldb + j);
          xs.push_back(conj_if(q.a[ia], q.transa == 113));
          ys.push_back(conj_if(q.b[ib], q.transb == 113));
        }
      i64 ic = col ? i + j * q.ldc : i * q.ldc + j;
      // The old element comes from the untouched q.c and the new one goes into the copy c, whose
      // padding stays as it was.
      c[ic] = model_element(p, bd, r.b_first, xs, ys, q.c[ic], q.alpha, q.beta);
    }
  return c;
}

// Builds one random call. The scalars are settled first, because they decide which operands are
// then overwritten with NaN.
template <class T, class A, class B>
gemm_args<T, A, B> problem(vt::Rng& g, int order, int ta, int tb, i64 m, i64 n, i64 k, const scalar_case& sc) {
  gemm_args<T, A, B> q;
  q.order = order;
  q.transa = ta;
  q.transb = tb;
  q.m = m;
  q.n = n;
  q.k = k;
  q.alpha = rnd<T>(g);
  q.beta = rnd<T>(g);
  set_scalars(q.alpha, q.beta, sc);
  // op(A) is m x k and op(B) is k x n, so a transposed operand is stored with its dimensions
  // swapped.
  q.a = ta == 111 ? matrix<A>(g, order, m, k, q.lda) : matrix<A>(g, order, k, m, q.lda);
  q.b = tb == 111 ? matrix<B>(g, order, k, n, q.ldb) : matrix<B>(g, order, n, k, q.ldb);
  q.c = matrix<T>(g, order, m, n, q.ldc);
  body bd = body_for(q.alpha, q.beta);
  // What the body must not read: A and B for alpha = 0, C for beta = 0 (C keeps NaN padding).
  if (bd == body::zero || bd == body::zero_beta0) {
    for (auto& v : q.a) v = nan_of<A>();
    for (auto& v : q.b) v = nan_of<B>();
  }
  // This applies to any alpha, since a zero beta must keep the old C out of the result even when
  // the product is summed.
  if (re_of(q.beta) == 0 && im_of(q.beta) == 0)
    for (auto& v : q.c) v = nan_of<T>();
  return q;
}

// Runs a member over orders, transposes, shapes and scalar cases, comparing it first with the
// model and then with itself across precisions and call forms. The seed depends on the length of
// the name alone, so runs are repeatable.
template <class T, class A, class B>
void check_member(const record<gemm_args<T, A, B>>& r) {
  vt::Rng g(0x9e3779b9u + r.name.size());
  const i64 shapes[][3] = {{3, 5, 4}, {4, 2, 7}, {1, 1, 1}, {2, 3, 0}, {5, 1, 3}, {2, 9, 3}};
  for (int order : {102, 101})
    for (int ta : {111, 112, 113})
      for (int tb : {111, 112, 113})
        for (const auto& sh : shapes)
          for (const scalar_case& sc : scalar_cases) {
            // q0 stays unchanged; each call works on a copy because gemm overwrites C, and the
            // model needs the original C.
            auto q0 = problem<T, A, B>(g, order, ta, tb, sh[0], sh[1], sh[2], sc);
            SCOPED_TRACE(::testing::Message() << r.name << " order " << order << " trans " << ta << "/" << tb
                                              << " m n k " << sh[0] << " " << sh[1] << " " << sh[2] << " alpha ("
                                              << re_of(q0.alpha) << "," << im_of(q0.alpha) << ") beta ("
                                              << re_of(q0.beta) << "," << im_of(q0.beta) << ")");
            std::vector<T> got[4];
            for (int s = 0; s < 4; ++s) {
              path p{};
              path_for<T>(precs[s], p);
              auto q = q0;
              r.call(q, form::x, precs[s]);
              EXPECT_TRUE(same_all(q.c, model(r, p, q0))) << "prec " << precs[s];
              got[s] = q.c;
              // The twin has no order argument and is column-major, so it can be compared only for
              // order 102.
              if (order == 102) {
                auto t = q0;
                r.call(t, form::twin_x, precs[s]);
                EXPECT_TRUE(same_all(t.c, q.c)) << "twin, prec " << precs[s];
              }
            }
            EXPECT_TRUE(same_all(got[1], got[2])) << "213 = 212";
            // Float is left out because 211 sums it in single precision and 212 in double: 1e8 + 1
            // - 1e8 gives 0 in the first and 1 in the second.
            if (!std::is_same_v<vt::real_of<T>, float>) EXPECT_TRUE(same_all(got[0], got[1])) << "211 = 212";
            if (r.has_plain) {
              auto q = q0;
              r.call(q, form::plain, 0);
              // C's own precision is 211 (got[0]) for single C and 212 (got[1]) for double C.
              EXPECT_TRUE(same_all(q.c, got[std::is_same_v<vt::real_of<T>, float> ? 0 : 1])) << "plain";
              if (order == 102) {
                auto t = q0;
                r.call(t, form::twin_plain, 0);
                EXPECT_TRUE(same_all(t.c, q.c)) << "twin of plain";
              }
            }
          }
}

// The lambda is generic because each table entry yields a record with its own T, A and B.
TEST(XblasGemm, EveryMemberIsItsModel) {
  auto f = [](const auto& r) { check_member(r); };
  MMT_FOR_EACH(VEK_XBLAS_GEMM_MEMBERS)
}

// Rows and columns around the two-element tiles, the extended path included.
TEST(XblasGemm, SizesAroundTheTilesAreTheModel) {
  vt::Rng g(7);
  auto rec = record_dgemm();
  for (i64 n : {1, 2, 3, 4, 5, 8, 9})
    for (int prec : {212, 214}) {
      // Fixed m = 3 and k = 6 with varying n gives both full pairs of columns and an odd one left
      // over.
      auto q0 = problem<double, double, double>(g, 102, 112, 111, 3, n, 6, scalar_cases[0]);
      auto q = q0;
      rec.call(q, form::x, prec);
      path p{};
      path_for<double>(prec, p);
      EXPECT_TRUE(same_all(q.c, model(rec, p, q0))) << "n " << n << " prec " << prec;
    }
}

// ---- the contract's worked values ----

template <class T, class A, class B>
T one_element(const record<gemm_args<T, A, B>>& r, int prec, std::vector<A> row, std::vector<B> col, T alpha,
              T beta, T c0 = T{}) {
  // Computes a 1 x 1 C, so the result is alpha times one dot product plus beta*c0. Row and col
  // must have the same length, since k comes from row; empty ones give k = 0. The order and transb
  // stay at the defaults of gemm_args.
  gemm_args<T, A, B> q;
  q.m = q.n = 1;
  q.k = static_cast<i64>(row.size());
  q.transa = 112;  // op(A)(0, l) at a[l]
  q.lda = q.k;
  q.ldb = q.k;
  q.ldc = 1;
  q.a = row;
  q.b = col;
  q.alpha = alpha;
  q.beta = beta;
  q.c = {c0};
  r.call(q, form::x, prec);
  return q.c[0];
}

// Doubles near 1e16 are 2 apart, so 1e16 + 1 rounds back to 1e16 and the 1 is lost before -1e16
// cancels the rest. A further 1 added after the cancellation survives, hence 1.0 for the four-term
// row.
TEST(XblasGemm, CancellingRowsAreRightOnlyInExtraPrecision) {
  auto d = record_dgemm();
  std::vector<double> ones3{1, 1, 1};
  for (int prec : {211, 212, 213}) {
    EXPECT_EQ(one_element(d, prec, {1e16, 1, -1e16}, ones3, 1.0, 0.0), 0.0);
    EXPECT_EQ(one_element(d, prec, {1e16, 1, -1e16}, ones3, 2.0, 0.0), 0.0);
    EXPECT_EQ(one_element(d, prec, {1e16, 1, -1e16, 1}, {1, 1, 1, 1}, 1.0, 0.0), 1.0);
  }
  EXPECT_EQ(one_element(d, 214, {1e16, 1, -1e16}, ones3, 1.0, 0.0), 1.0);
  EXPECT_EQ(one_element(d, 214, {1e16, 1, -1e16}, ones3, 2.0, 0.0), 2.0);
  auto s = record_sgemm();
  std::vector<float> f3{1, 1, 1};
  // Floats near 1e8 are 8 apart, so single precision loses the 1, while double holds 100000001
  // exactly.
  EXPECT_EQ(one_element(s, 211, {1e8f, 1, -1e8f}, f3, 1.0f, 0.0f), 0.0f);
  for (int prec : {212, 213, 214}) EXPECT_EQ(one_element(s, prec, {1e8f, 1, -1e8f}, f3, 1.0f, 0.0f), 1.0f);
  // The exact sum lies just above the midpoint between 1 and the next float, yet 1 is expected
  // because single C is rounded twice. Rounding to double drops 2^-60 and leaves 1 + 2^-24, an
  // exact tie that then goes to the even value 1.
  EXPECT_EQ(one_element(s, 214, {1, 0x1p-24f, 0x1p-60f}, f3, 1.0f, 0.0f), 1.0f);
  auto ds = record_dgemm_d_s();
  // The float 0.1f is widened exactly, so the result is its double value and not the double 0.1.
  EXPECT_EQ(one_element(ds, 212, {1.0}, {0.1f}, 1.0, 0.0), 0.10000000149011612);
  auto z = record_zgemm();
  // The real part is (1 + 2^-30)(1 - 2^-30) - 1 = -2^-60. In double the product 1 - 2^-60 rounds
  // to 1 and the difference is 0; prec 214 below keeps it. The imaginary part is exactly 2 either
  // way.
  c16 zr = one_element(z, 212, {c16{1 + 0x1p-30, 1}}, {c16{1 - 0x1p-30, 1}}, c16{1, 0}, c16{0, 0});
  EXPECT_EQ(zr.re, 0.0);
  EXPECT_EQ(zr.im, 2.0);
  zr = one_element(z, 214, {c16{1 + 0x1p-30, 1}}, {c16{1 - 0x1p-30, 1}}, c16{1, 0}, c16{0, 0});
  EXPECT_EQ(zr.re, -0x1p-60);
  EXPECT_EQ(zr.im, 2.0);
  auto c = record_cgemm();
  c8 cr = one_element(c, 214, {c8{1 + 0x1p-13f, 1}}, {c8{1 - 0x1p-13f, 1}}, c8{1, 0}, c8{0, 0});
  EXPECT_EQ(cr.re, -0x1p-26f);
  EXPECT_EQ(cr.im, 2.0f);
}

// Extra precision keeps what working precision keeps at the edges of the range.
TEST(XblasGemm, ExtraPrecisionKeepsLargeAndInfiniteValues) {
  auto d = record_dgemm();
  // The product is about 10, but an exact product formed by splitting would multiply 1e301 by 2^27
  // + 1 and pass the largest double, about 1.8e308.
  EXPECT_EQ(one_element(d, 212, {1e301}, {1e-300}, 1.0, 0.0), 1e301 * 1e-300);
  EXPECT_EQ(one_element(d, 214, {1e301}, {1e-300}, 1.0, 0.0), 1e301 * 1e-300);
  double inf = INFINITY;
  // Error terms of an extended sum can form inf - inf, which is NaN; the expected result is still
  // infinity.
  EXPECT_EQ(one_element(d, 214, {1.0}, {2.0}, 1.0, 1.0, inf), inf);
  EXPECT_EQ(one_element(d, 212, {1.0}, {2.0}, 1.0, 1.0, inf), inf);
  auto z = record_zgemm();
  // Multiplying (1, inf) by beta = (1, 0) gives 1 - 0*inf = NaN in the real part and inf in the
  // imaginary part.
  c16 v = one_element(z, 214, {c16{1, 0}}, {c16{2, 0}}, c16{1, 0}, c16{1, 0}, c16{1, inf});
  EXPECT_TRUE(v.re != v.re);
  EXPECT_EQ(v.im, inf);
}

// beta = 0 never reads C; alpha = 0 with beta = 0 stores +0; k = 0 is C := beta*C.
TEST(XblasGemm, ZeroBetaAndEmptySums) {
  auto d = record_dgemm();
  for (int prec : precs) {
    EXPECT_EQ(one_element(d, prec, {2.0}, {3.0}, 2.0, 0.0, dnan), 12.0);
    // The old value is negative on purpose: 0 * -5 would be -0, so the sign test tells a stored +0
    // from a multiplied one.
    double z = one_element(d, prec, {2.0}, {3.0}, 0.0, 0.0, -5.0);
    EXPECT_EQ(std::signbit(z), false);
    EXPECT_EQ(z, 0.0);
    EXPECT_EQ(one_element(d, prec, {NAN}, {NAN}, 0.0, 0.5, 3.0), 1.5);
    // With alpha = 0 and beta = 1 the old NaN must come back, tested by v != v because NaN equals
    // nothing.
    double keep = one_element(d, prec, {NAN}, {NAN}, 0.0, 1.0, dnan);
    EXPECT_TRUE(keep != keep);
    // k = 0.
    EXPECT_EQ(one_element(d, prec, {}, {}, 2.0, 2.0, 3.0), 6.0);
    EXPECT_EQ(one_element(d, prec, {}, {}, 2.0, 1.0, -7.0), -7.0);
    double k0 = one_element(d, prec, {}, {}, 2.0, 0.0, dnan);
    EXPECT_EQ(k0, 0.0);
    EXPECT_FALSE(std::signbit(k0));
  }
}

// ---- argument reports ----

TEST(XblasGemm, ChecksReportInTheirOrder) {
  xt::hook_recorder hook;
  ASSERT_TRUE(hook.bound());
  auto d = record_dgemm();
  gemm_args<double, double, double> q;
  q.a.assign(64, 1.0);
  q.b.assign(64, 1.0);
  q.c.assign(64, 7.0);
  // Takes p by value, so a call cannot disturb the settings the next step builds on. With count 0
  // the expected code and value are not looked at, and C is compared only after a report, when it
  // must be unchanged.
  auto expect = [&](gemm_args<double, double, double> p, form f, int prec, int count, std::int64_t code,
                    std::int64_t value) {
    hook.clear();
    auto before = p.c;
    d.call(p, f, prec);
    EXPECT_EQ(hook.count(), count);
    if (count) {
      // The twin is expected to report under the C form's name too.
      EXPECT_EQ(hook.last().name, "BLAS_dgemm_x");
      EXPECT_EQ(hook.last().code, code);
      EXPECT_EQ(hook.last().value, value);
      EXPECT_EQ(hook.last().format, nullptr);
    }
    if (count) EXPECT_TRUE(same_all(p.c, before));
  };
  auto p = q;
  p.m = -1;
  p.n = -2;
  // Both m and n are bad, but one report comes, for the first of them. The code is minus the
  // argument's position in the C call: order 1, transa 2, transb 3, m 4, n 5, k 6, lda 9, ldb 11,
  // ldc 14.
  expect(p, form::x, 214, 1, -4, -1);
  expect(p, form::twin_x, 214, 1, -4, -1);
  // A prec outside 211 to 214 returns silently even though m is still negative, so prec is judged
  // before the sizes.
  expect(p, form::x, 210, 0, 0, 0);
  expect(p, form::x, 215, 0, 0, 0);
  p = q;
  p.m = 1;
  p.n = -2;
  expect(p, form::x, 212, 1, -5, -2);
  p.n = 1;
  p.k = -3;
  expect(p, form::x, 212, 1, -6, -3);
  p = q;
  p.order = 102;
  p.m = 3;
  p.n = 1;
  p.k = 1;
  p.ldc = 2;
  p.lda = 1;
  // In column-major order ldc must reach m = 3, so 2 is reported at position 14.
  expect(p, form::x, 212, 1, -14, 2);
  p = q;
  p.order = 101;
  p.transa = 111;
  p.m = 2;
  p.n = 1;
  p.k = 5;
  p.lda = 4;
  p.ldb = 1;
  p.ldc = 1;
  // An untransposed row-major A has rows of k = 5 elements, so lda = 4 is too short.
  expect(p, form::x, 212, 1, -9, 4);
  // The same lda = 4 is enough in column-major order, where A's columns have m = 2 elements; ldc
  // and ldb are raised to their own minimums of 2 and 5.
  p.order = 102;
  p.ldc = 2;
  p.ldb = 5;
  expect(p, form::x, 212, 0, 0, 0);
  p.order = 7;  // row-major
  p.ldc = 1;
  p.ldb = 1;
  expect(p, form::x, 212, 1, -9, 4);
  p = q;
  p.order = 102;
  p.m = 1;
  p.n = 2;
  p.k = 3;
  p.transb = 111;
  p.ldb = 2;
  expect(p, form::x, 212, 1, -11, 2);
  p = q;
  // An empty result returns before the leading dimensions are checked, so ldc = 0 goes unreported.
  p.m = 0;
  p.ldc = 0;
  expect(p, form::x, 212, 0, 0, 0);
}

TEST(XblasGemm, EveryMemberReportsItsOwnName) {
  xt::hook_recorder hook;
  ASSERT_TRUE(hook.bound());
// Expanded once per table entry; a negative m triggers the report. Prec 0 must stay silent in the
// _x form, while the plain twin reports under the name without _x.
#define MMT_NAME_CHECK(nm, T, A, B, forms, F)                                \
  {                                                                          \
    auto r = record_##nm();                                                  \
    gemm_args<T, A, B> p;                                                    \
    p.m = -1;                                                                \
    hook.clear();                                                            \
    r.call(p, form::x, 212);                                                 \
    EXPECT_EQ(hook.count(), 1);                                              \
    EXPECT_EQ(hook.last().name, "BLAS_" #nm "_x");                           \
    EXPECT_EQ(hook.last().code, -4);                                         \
    hook.clear();                                                            \
    r.call(p, form::x, 0);                                                   \
    EXPECT_EQ(hook.count(), 0);                                              \
    if (r.has_plain) {                                                       \
      hook.clear();                                                          \
      r.call(p, form::twin_plain, 0);                                        \
      EXPECT_EQ(hook.count(), 1);                                            \
      EXPECT_EQ(hook.last().name, "BLAS_" #nm);                              \
    }                                                                        \
  }
  VEK_XBLAS_GEMM_MEMBERS(MMT_NAME_CHECK)
#undef MMT_NAME_CHECK
}

TEST(XblasGemm, ExportListIsTheMemberTables) {
  std::set<std::string> tables, listed;
// The forms argument is turned into text and compared, so the plain names are added only for
// entries spelled plain_and_x.
#define MMT_NAMES(nm, T, A, B, forms, F)                 \
  tables.insert("vek_xblas_qj_BLAS_" #nm "_x");          \
  tables.insert("vek_xblas_qj_blas_" #nm "_x");          \
  if (std::string(#forms) == "plain_and_x") {            \
    tables.insert("vek_xblas_qj_BLAS_" #nm);             \
    tables.insert("vek_xblas_qj_blas_" #nm);             \
  }
  VEK_XBLAS_GEMM_MEMBERS(MMT_NAMES)
  VEK_XBLAS_SYMM_MEMBERS(MMT_NAMES)
  VEK_XBLAS_HEMM_MEMBERS(MMT_NAMES)
#undef MMT_NAMES
  std::ifstream in(VT_EXPECTED_EXPORTS_DIR + "xblas_gemm.txt");
  ASSERT_TRUE(in);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) listed.insert(line);
  // The fixed count catches a member dropped from both the tables and the list, which the set
  // comparison alone would miss. Adding or removing a member means changing it.
  EXPECT_EQ(tables.size(), 136u);
  EXPECT_EQ(listed, tables);
  // Each name must also resolve to a symbol in the library, since matching lists alone do not show
  // that it is exported.
  for (const std::string& n : tables) EXPECT_NE(vt::kernel_or_die(n.c_str()), nullptr);
}

}  // namespace
