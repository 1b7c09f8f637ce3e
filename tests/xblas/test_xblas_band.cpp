// The extended-precision symmetric and Hermitian band products: every member against the literal
// row model of band_testing.hpp bit for bit (all storages, increments, cases and precisions, C
// form and twin), the argument checks through the hook recorder, the export list against the
// member tables, and the contract's worked examples.
#include <fstream>
#include <set>

#include "band_testing.hpp"
#include "hook_recorder.hpp"

namespace {

using namespace bt;

// Draws a, x and y from g in that order, so a fixed seed gives the same problem every run. alpha
// and beta are not set here: the caller assigns them before the call. Each buffer ends at the last
// element the shape needs, and at least one element is kept.
template <class T, class A, class X>
problem<T, A, X> random_problem(vt::Rng& g, int order, int uplo, i64 n, i64 k, i64 lda, i64 incx, i64 incy) {
  problem<T, A, X> p;
  p.order = order;
  p.uplo = uplo;
  p.n = n;
  p.k = k;
  p.lda = lda;
  p.incx = incx;
  p.incy = incy;
  p.a.resize(static_cast<size_t>(std::max<i64>(1, n * lda)));
  for (auto& v : p.a) v = rnd<A>(g);
  // A negative increment spans as much memory as a positive one, hence the absolute value: n = 23
  // with incx = -3 takes 1 + 22 * 3 = 67 elements.
  p.x.resize(static_cast<size_t>(std::max<i64>(1, 1 + (n - 1) * std::abs(incx))));
  for (auto& v : p.x) v = rnd<X>(g);
  p.y.resize(static_cast<size_t>(std::max<i64>(1, 1 + (n - 1) * std::abs(incy))));
  for (auto& v : p.y) v = rnd<T>(g);
  return p;
}

// Compares bytes, not values: +0 and -0 differ, and a NaN equals itself when its bits match. The
// sizes are tested first, so memcmp never runs past the shorter vector.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Every member against the model: the four storages, two increments, the six cases, every prec.
template <class T, class A, class X>
void against_model(const member<T, A, X>& mb) {
  SCOPED_TRACE(mb.name);
  // One generator feeds all the loops below, so every combination sees different data, and adding
  // or moving a case changes the data of those after it.
  vt::Rng g(11);
  const T scalars[][2] = {{value_of<T>(0), value_of<T>(0)},      {value_of<T>(0), value_of<T>(-0.75, 0.5)},
                          {value_of<T>(1), value_of<T>(0)},      {value_of<T>(1), value_of<T>(1)},
                          {value_of<T>(-0.5, 2), value_of<T>(0)}, {value_of<T>(1.25, -0.5), value_of<T>(0.5, 0.25)}};
  // A member without a prec argument gets a single dummy 0, so the prec loop still runs once.
  std::vector<int> precs = mb.has_prec ? std::vector<int>{211, 212, 213, 214} : std::vector<int>{0};
  // The shapes cover the edges of the band: 9/3/5 has one padding element per column or row (k + 1
  // = 4), 7/7/8 and 1/1/2 have k = n, where part of the stored band falls outside the matrix, and
  // 5/0/1 is a bare diagonal.
  for (int order : {101, 102})
    for (int uplo : {121, 122})
      for (auto [n, k, lda, incx, incy] : {std::tuple<i64, i64, i64, i64, i64>{9, 3, 5, 1, 1},
                                           {7, 7, 8, -2, 3},
                                           {23, 4, 5, -3, -1},
                                           {5, 0, 1, 1, -2},
                                           {1, 1, 2, 1, 1}})
        for (auto& sc : scalars)
          for (int prec : precs)
            for (form f : {form::c, form::twin}) {
              // The twin is run for order 102 only.
              if (f == form::twin && order == 101) continue;
              // y is overwritten by the call, so each form gets a problem of its own; the two
              // forms are compared with the model, not with each other.
              auto p = random_problem<T, A, X>(g, order, uplo, n, k, lda, incx, incy);
              p.alpha = sc[0];
              p.beta = sc[1];
              if (vt::is_complex<A> && mb.hermitian)  // the diagonal's stored imaginary part is never read
                for (i64 i = 0; i < n; ++i) {
                  // The test on A is repeated with if constexpr because a real A has no member im
                  // to compile against. If a kernel did read the NaN, it would spread into y and
                  // break the comparison.
                  if constexpr (vt::is_complex<A>) p.a[position(p, i, i)].im = std::numeric_limits<float>::quiet_NaN();
                }
              // The model has to run before the call, which replaces the y that the model takes as
              // input.
              std::vector<T> want = model(mb, p, prec);
              mb.call(p, f, prec);
              // The whole buffer is compared, so with incy = 3 a stray write into the gaps between
              // elements fails as well.
              EXPECT_TRUE(same_bits(p.y, want)) << "order " << order << " uplo " << uplo << " n " << n << " k " << k
                                                << " prec " << prec << " twin " << (f == form::twin);
            }
}

// One test per table row; the variadic part swallows the columns that are not needed here, as
// record_nm() carries the member's details.
#define BAND_MODEL(nm, ...) \
  TEST(XblasBandModel, nm) { against_model(record_##nm()); }
VEK_XBLAS_SBMV_MEMBERS(BAND_MODEL)
VEK_XBLAS_HBMV_MEMBERS(BAND_MODEL)

// The order of tests and the values reported, for every member and its twin.
template <class T, class A, class X>
void checks(const member<T, A, X>& mb) {
  SCOPED_TRACE(mb.name);
  xt::hook_recorder hook;
  ASSERT_TRUE(hook.bound());
  vt::Rng g(3);
  // A valid problem that every case copies and then spoils. Its alpha = 2 and beta = 0.5 keep it
  // clear of the silent return for alpha = 0 with beta = 1.
  auto base = random_problem<T, A, X>(g, 102, 121, 4, 1, 2, 1, 1);
  base.alpha = value_of<T>(2);
  base.beta = value_of<T>(0.5);
  // code is minus the argument's position in the C form: order 1, uplo 2, k 4, lda 7, incx 9, incy
  // 12, prec 13. value is the rejected argument itself.
  struct case_ {
    std::function<void(problem<T, A, X>&)> edit;
    int prec;
    i64 code, value;  // code 0: no report
  };
  // Cases with two bad arguments fix the order of the tests: the lower position wins. An order of
  // -1 is reported as its unsigned 32-bit value, 2^32 - 1. n <= 0, and alpha = 0 with beta = 1,
  // return before the other arguments are looked at, so those cases stay silent. The last case
  // needs n * lda = 4 * 5 = 20 elements, more than base holds.
  std::vector<case_> cases = {
      {[](auto& p) { p.order = 7; }, 212, -1, 7},
      {[](auto& p) { p.order = -1; }, 212, -1, 4294967295},
      {[](auto& p) { p.uplo = 0; }, 212, -2, 0},
      {[](auto& p) { p.uplo = 0, p.k = -1; }, 212, -2, 0},
      {[](auto& p) { p.k = -1; }, 212, -4, -1},
      {[](auto& p) { p.k = 5; }, 212, -4, 5},
      {[](auto& p) { p.k = 1, p.lda = 1; }, 212, -7, 1},
      {[](auto& p) { p.incx = 0; }, 212, -9, 0},
      {[](auto& p) { p.incx = 0, p.incy = 0; }, 212, -9, 0},
      {[](auto& p) { p.incy = 0; }, 212, -12, 0},
      {[](auto& p) { p.n = 0, p.order = 7; }, 212, 0, 0},
      {[](auto& p) { p.n = -3, p.uplo = 1; }, 212, 0, 0},
      {[](auto& p) { p.alpha = value_of<T>(-0.0), p.beta = value_of<T>(1), p.uplo = 0, p.incx = 0; }, 212, 0, 0},
      {[](auto& p) { p.k = 4, p.lda = 5, p.a.resize(20); }, 212, 0, 0},  // k = n is accepted
  };
  // prec is tested ahead of everything else: it is reported even when n = 0 would end the call
  // silently or when order or uplo is bad too. 210 and 215 are the values just outside the
  // accepted range.
  if (mb.has_prec) {
    cases.push_back({[](auto& p) { p.n = 0; }, 210, -13, 210});
    cases.push_back({[](auto& p) { p.order = 7; }, 215, -13, 215});
    cases.push_back({[](auto& p) { p.uplo = 7; }, -1, -13, 4294967295});
  }
  for (const auto& c : cases)
    for (form f : {form::c, form::twin}) {
      auto p = base;
      c.edit(p);
      if (f == form::twin && p.order != 102) continue;
      std::vector<T> before = p.y;
      hook.clear();
      mb.call(p, f, c.prec);
      // y is not compared here, because the k = n case is a valid call that does compute.
      if (c.code == 0) {
        EXPECT_EQ(hook.count(), 0);
        continue;
      }
      // A fatal check, since the lines after it read the last report. The twin must report under
      // the same name as the C form.
      ASSERT_EQ(hook.count(), 1) << c.code;
      EXPECT_EQ(hook.last().name, mb.hook);
      EXPECT_EQ(hook.last().code, c.code);
      EXPECT_EQ(hook.last().value, c.value);
      EXPECT_EQ(hook.last().format, nullptr);
      EXPECT_TRUE(same_bits(p.y, before));
    }
}

#define BAND_CHECKS(nm, ...) \
  TEST(XblasBandChecks, nm) { checks(record_##nm()); }
VEK_XBLAS_SBMV_MEMBERS(BAND_CHECKS)
VEK_XBLAS_HBMV_MEMBERS(BAND_CHECKS)

TEST(XblasBandExports, ListIsTheMemberTables) {
  std::set<std::string> tables, listed;
// Each row adds two names, the C form (BLAS) and its twin (blas).
#define BAND_NAME(nm, ...)                    \
  tables.insert("vek_xblas_qj_BLAS_" #nm); \
  tables.insert("vek_xblas_qj_blas_" #nm);
  VEK_XBLAS_SBMV_MEMBERS(BAND_NAME)
  VEK_XBLAS_HBMV_MEMBERS(BAND_NAME)
  std::ifstream in(VT_EXPECTED_EXPORTS_DIR + "xblas_band_tri.txt");
  ASSERT_TRUE(in);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) listed.insert(line);
  // 40 members times two forms; a name occurring twice would collapse in the set and lower the
  // count.
  EXPECT_EQ(tables.size(), 80u);
  for (const std::string& n : tables) EXPECT_EQ(listed.count(n), 1u) << n;
  for (const std::string& n : tables) EXPECT_NE(vt::kernel_or_die(n.c_str()), nullptr);
}

// ---- the contract's examples ----

TEST(XblasBandExamples, WorkedLayouts) {
  auto f = VEK_FN(vek_xblas_qj_BLAS_dsbmv_x);
  // With k = 1 and lda = 3, upper by columns puts the diagonal 1, 3, 5, 7 in slots 1, 4, 7, 10 and
  // the superdiagonal 2, 4, 6 in slots 3, 6, 9. With x all ones the rows sum to 1+2, 2+3+4, 4+5+6
  // and 6+7. The 9s are slots this layout must not read.
  std::vector<double> a{9, 1, 9, 2, 3, 9, 4, 5, 9, 6, 7, 9}, x{1, 1, 1, 1}, y(4);
  for (int prec : {211, 212, 214}) {
    f(102, 121, 4, 1, 1.0, a.data(), 3, x.data(), 1, 0.0, y.data(), 1, prec);
    EXPECT_EQ(y, (std::vector<double>{3, 9, 15, 13}));
    // Lower by rows uses the same slots as upper by columns, so the result is the same.
    f(101, 122, 4, 1, 1.0, a.data(), 3, x.data(), 1, 0.0, y.data(), 1, prec);
    EXPECT_EQ(y, (std::vector<double>{3, 9, 15, 13}));
    // Lower by columns starts each column at its diagonal: 9, 2, 4, 6, with 1, 3, 5 below it. The
    // rows sum to 9+1, 1+2+3, 3+4+5 and 5+6.
    f(102, 122, 4, 1, 1.0, a.data(), 3, x.data(), 1, 0.0, y.data(), 1, prec);
    EXPECT_EQ(y, (std::vector<double>{10, 6, 12, 11}));
  }
}

TEST(XblasBandExamples, WideningAndCancellation) {
  double y1;
  // 4097 squared is 16785409, which needs 25 bits; a product formed in float would give 16785408.
  float a1 = 4097, x1 = 4097;
  VEK_FN(vek_xblas_qj_BLAS_dsbmv_s_s)(102, 121, 1, 0, 1.0, &a1, 1, &x1, 1, 0.0, &y1, 1);
  EXPECT_EQ(y1, 16785409.0);
  // 1e16 (+) 1 rounds back to 1e16 in double; the double-double sum keeps the 1.
  std::vector<double> a{0, 0, 1e16, 0, 1, 0, -1e16, 0, 0}, x{1, 1, 1}, y(3);
  auto f = VEK_FN(vek_xblas_qj_BLAS_dsbmv_x);
  for (int prec : {211, 212, 213}) {
    // Row 0 adds 1e16, 1 and -1e16 in that order.
    f(102, 121, 3, 2, 1.0, a.data(), 3, x.data(), 1, 0.0, y.data(), 1, prec);
    EXPECT_EQ(y, (std::vector<double>{0, 1, -1e16}));
  }
  f(102, 121, 3, 2, 1.0, a.data(), 3, x.data(), 1, 0.0, y.data(), 1, 214);
  EXPECT_EQ(y, (std::vector<double>{1, 1, -1e16}));
  // Float against double accumulation.
  std::vector<float> af{0, 4097, 4096, 0}, xf{4097, -4098}, yf(2);
  // Row 0 is 4097 * 4097 - 4096 * 4098 = 16785409 - 16785408. In float the first product rounds to
  // 16785408 and the 1 is gone; in double both products are exact.
  VEK_FN(vek_xblas_qj_BLAS_ssbmv_x)(102, 121, 2, 1, 1.0f, af.data(), 2, xf.data(), 1, 0.0f, yf.data(), 1, 211);
  EXPECT_EQ(yf, (std::vector<float>{0, 16781312.0f}));
  for (int prec : {212, 213, 214}) {
    VEK_FN(vek_xblas_qj_BLAS_ssbmv_x)(102, 121, 2, 1, 1.0f, af.data(), 2, xf.data(), 1, 0.0f, yf.data(), 1, prec);
    EXPECT_EQ(yf, (std::vector<float>{1, 16781312.0f}));
  }
}

TEST(XblasBandExamples, ComplexSymmetricIsNotConjugated) {
  // Lower by columns: the only nonzero element is i at (1, 0), and the 7+7i slot lies outside the
  // matrix. Row 0 uses the mirrored element, so a conjugating kernel would give -i there.
  std::vector<c16> a{{0, 0}, {0, 1}, {0, 0}, {7, 7}}, y(2);
  std::vector<double> x{1, 1};
  c16 one{1, 0}, zero{0, 0};
  VEK_FN(vek_xblas_qj_BLAS_zsbmv_z_d)(102, 122, 2, 1, &one, a.data(), 2, x.data(), 1, &zero, y.data(), 1);
  EXPECT_EQ(y[0].re, 0.0);
  EXPECT_EQ(y[0].im, 1.0);
  EXPECT_EQ(y[1].re, 0.0);
  EXPECT_EQ(y[1].im, 1.0);
}

// beta = 0 never reads y; alpha = 0 never reads A or x; both zero store +0.
TEST(XblasBandExamples, ZeroScalarsReadNothing) {
  double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
  std::vector<double> a{inf, nan}, x{nan};
  std::vector<double> y{nan};
  auto f = VEK_FN(vek_xblas_qj_BLAS_dsbmv_x);
  for (int prec : {212, 214}) {
    y = {nan};
    f(102, 121, 1, 0, 0.0, a.data(), 1, x.data(), 1, 0.0, y.data(), 1, prec);
    EXPECT_EQ(y[0], 0.0);
    // The equality above also accepts -0, so the sign is checked apart.
    EXPECT_FALSE(std::signbit(y[0]));
    y = {-3.0};
    f(102, 121, 1, 0, 0.0, a.data(), 1, x.data(), 1, 2.0, y.data(), 1, prec);
    EXPECT_EQ(y[0], -6.0);
    std::vector<double> a2{3}, x2{2};
    y = {nan};
    f(102, 121, 1, 0, 2.0, a2.data(), 1, x2.data(), 1, 0.0, y.data(), 1, prec);
    EXPECT_EQ(y[0], 12.0);
  }
  c16 ynan{nan, nan}, z0{0, 0}, two{2, 0};
  // The NaN is the diagonal's imaginary part, which a Hermitian product ignores: 2 * 3 * 2 = 12
  // with imaginary part 0.
  std::vector<c16> ha{{3, nan}};
  std::vector<c16> hx{{2, 0}};
  for (int prec : {212, 214}) {
    c16 yv = ynan;
    VEK_FN(vek_xblas_qj_BLAS_zhbmv_x)(102, 121, 1, 0, &two, ha.data(), 1, hx.data(), 1, &z0, &yv, 1, prec);
    EXPECT_EQ(yv.re, 12.0);
    EXPECT_EQ(yv.im, 0.0);
  }
}

// At prec 214 a value past the split's limit, or an infinity, keeps the double path's result.
TEST(XblasBandExamples, ExtremeValuesAtExtra) {
  auto f = VEK_FN(vek_xblas_qj_BLAS_dsbmv_x);
  // Splitting with the usual factor 2^27 + 1 would take 1e301 to about 1.3e309, beyond the range
  // of double.
  double a = 1e301, x = 1, y = 0;
  f(102, 121, 1, 0, 1.0, &a, 1, &x, 1, 0.0, &y, 1, 214);
  EXPECT_EQ(y, 1e301);
  a = HUGE_VAL;
  f(102, 121, 1, 0, 1.0, &a, 1, &x, 1, 0.0, &y, 1, 214);
  EXPECT_EQ(y, HUGE_VAL);
  c16 one{1, 0}, zero{0, 0}, yz;
  c16 ad{1, 0};
  // The imaginary part must stay 0: a full complex product with alpha = (1, 0) would form inf * 0,
  // a NaN.
  double xi = HUGE_VAL;
  VEK_FN(vek_xblas_qj_BLAS_zhbmv_z_d_x)(102, 121, 1, 0, &one, &ad, 1, &xi, 1, &zero, &yz, 1, 214);
  EXPECT_EQ(yz.re, HUGE_VAL);
  EXPECT_EQ(yz.im, 0.0);
}

// One Hermitian matrix in its four storages, every stored element the conjugate of its mirror,
// gives the same bits.
TEST(XblasBandIdentities, HermitianFourLayouts) {
  vt::Rng g(5);
  const i64 n = 11, k = 3, lda = 5;
  std::vector<c16> full(n * n);
  for (i64 i = 0; i < n; ++i)
    for (i64 c = i; c < n; ++c) {
      c16 v = rnd<c16>(g);
      if (c == i) v.im = 0;
      full[i * n + c] = v;
      full[c * n + i] = {v.re, -v.im};
    }
  std::vector<c16> x(n);
  for (auto& v : x) v = rnd<c16>(g);
  c16 alpha{0.75, -0.25}, beta{0.5, 0.5};
  std::vector<c16> y0(n);
  for (auto& v : y0) v = rnd<c16>(g);
  std::vector<std::vector<c16>> results;
  for (int order : {101, 102})
    for (int uplo : {121, 122}) {
      // Slots outside the stored band hold 99+99i, so reading one would make the layouts disagree.
      std::vector<c16> a(n * lda, c16{99, 99});
      for (i64 i = 0; i < n; ++i)
        for (i64 c = std::max<i64>(0, i - k); c <= std::min(n - 1, i + k); ++c) {
          bool upper = c >= i;
          // Keeps the diagonal and the one triangle that uplo names.
          if (c != i && upper != (uplo == 121)) continue;
          // For k = 3 and lda = 5, element (2, 4) goes to slot 3+2-4+20 = 21 by columns and 4-2+10
          // = 12 by rows; its mirror (4, 2) goes to 12 by columns and 21 by rows.
          i64 pos = order == 102 ? (uplo == 121 ? k + i - c + c * lda : i - c + c * lda)
                                 : (uplo == 121 ? c - i + i * lda : k + c - i + i * lda);
          a[pos] = full[i * n + c];
        }
      for (int prec : {211, 214}) {
        std::vector<c16> y = y0;
        VEK_FN(vek_xblas_qj_BLAS_zhbmv_x)(order, uplo, n, k, &alpha, a.data(), lda, x.data(), 1, &beta, y.data(), 1,
                                          prec);
        results.push_back(y);
      }
    }
  // Results come in pairs, 211 then 214, so i % 2 picks the first layout's result at the same
  // prec.
  for (size_t i = 2; i < results.size(); ++i) EXPECT_TRUE(same_bits(results[i], results[i % 2])) << i;
}

}  // namespace
