// The plain-named complex entries: the twelve processor-variant dispatchers and the six entries
// that hand unit-stride complex vectors to a real kernel as 2n reals.
//
// A dispatcher must ask the processor class on every call, ask the feature query only for class
// 2, and run the _vyr build only for class 2 with a nonzero feature answer. The builds are told
// apart by their results on inputs where they differ (checked), and the core's call counters
// show which queries were made. The reducing entries are compared bit for bit with the real
// kernel on 2n reals for unit strides, and with scalar models of their own loops otherwise.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

// Index of logical element 0. For n = 4 and inc = -2 it is (1 - 4) * -2 = 6, and the walk then
// goes 6, 4, 2, 0.
i64 first(i64 n, i64 inc) { return inc < 0 ? (1 - n) * inc : 0; }
// Elements needed to hold the walk: n = 4 with inc = -2 needs 1 + 3 * 2 = 7, and inc = 0 needs
// one. An empty vector still gets one element, so buffers have a valid first element that a call
// with n = 0 must leave alone.
i64 span(i64 n, i64 inc) { return n <= 0 ? 1 : 1 + (n - 1) * std::abs(inc); }

// The contents depend on the seed alone, which lets separate runs of one case start from equal
// input.
template <class C>
std::vector<C> random_vector(i64 len, uint64_t seed) {
  std::vector<C> v(len);
  vt::Rng(seed).fill(v.data(), v.size());
  return v;
}

// Results are compared as raw bytes, so equal NaNs match and zeros of opposite sign do not.
template <class T>
std::vector<unsigned char> bytes(const T* p, size_t count) {
  std::vector<unsigned char> b(count * sizeof(T));
  std::memcpy(b.data(), p, b.size());
  return b;
}

// ---------------------------------------------------------------------------------------------
// Dispatch.

enum build { entry, wep, vyr };

// One dispatcher with a fixed input: run(b) calls the entry or one of its builds on a fresh copy
// of the input and answers the bytes of everything it writes.
struct variant_case {
  const char* name;
  // When this is false the _vyr pointer is null, so run(vyr) must not be called.
  bool has_vyr;
  std::function<std::vector<unsigned char>(build)> run;
};

// The type_identity_t keeps v out of template deduction; F comes from e and w, and a plain nullptr
// can then be passed for a missing _vyr build.
template <class C, class F>
variant_case dot_case(const char* name, F* e, F* w, std::type_identity_t<F>* v, i64 incx, i64 incy) {
  // Pointers and increments are captured by value because the case outlives this call.
  return {name, v != nullptr, [=](build b) {
            const i64 n = 37;
            const std::vector<C> x = random_vector<C>(span(n, incx), 1), y = random_vector<C>(span(n, incy), 2);
            C r;
            (b == entry ? e : b == wep ? w : v)(&r, &n, x.data(), &incx, y.data(), &incy);
            return bytes(&r, 1);
          }};
}

template <class C, class F>
variant_case axpy_case(const char* name, F* e, F* w, std::type_identity_t<F>* v, i64 incx, i64 incy) {
  return {name, v != nullptr, [=](build b) {
            const i64 n = 37;
            const C alpha{0.3f, -0.7f};
            const std::vector<C> x = random_vector<C>(span(n, incx), 3);
            std::vector<C> y = random_vector<C>(span(n, incy), 4);
            (b == entry ? e : b == wep ? w : v)(&n, &alpha, x.data(), &incx, y.data(), &incy);
            // The whole of y is returned, so a wrong write to any of its elements shows up, not
            // only a wrong sum.
            return bytes(y.data(), y.size());
          }};
}

template <class C, class F>
variant_case axpby_case(const char* name, F* e, F* w, std::type_identity_t<F>* v) {
  return {name, v != nullptr, [=](build b) {
            // With increments 1 and -1 both vectors span exactly n elements, and y is walked from
            // its far end.
            const i64 n = 37, incx = 1, incy = -1;
            const C alpha{0.3f, -0.7f}, beta{1.1f, 0.2f};
            const std::vector<C> x = random_vector<C>(n, 5);
            std::vector<C> y = random_vector<C>(n, 6);
            (b == entry ? e : b == wep ? w : v)(&n, &alpha, x.data(), &incx, &beta, y.data(), &incy);
            return bytes(y.data(), y.size());
          }};
}

// alpha = 1 + 0i: the _wep build of zscal returns at once, the _vyr build multiplies and turns
// (5, inf) into (NaN, inf).
template <class C, class F>
variant_case scal_case(const char* name, F* e, F* w, std::type_identity_t<F>* v) {
  return {name, v != nullptr, [=](build b) {
            const i64 n = 9, incx = 1;
            const C alpha{1.0f, 0.0f};
            std::vector<C> x = random_vector<C>(n, 7);
            // Multiplying out by 1 + 0i gives a real part of 5 * 1 - inf * 0 = NaN and an
            // imaginary part of 5 * 0 + inf * 1 = inf, while an early return leaves the 5 in
            // place.
            x[4] = C{5.0f, std::numeric_limits<float>::infinity()};
            (b == entry ? e : b == wep ? w : v)(&n, &alpha, x.data(), &incx);
            return bytes(x.data(), x.size());
          }};
}

// The six single-complex entries pass nullptr for the _vyr build, so the dispatch test expects
// their _wep build under every processor answer.
std::vector<variant_case> variant_cases() {
  using c8 = vek_complex8;
  using c16 = vek_complex16;
  // Double-complex inputs are chosen where the builds differ: increments (-1, -1) for the dots
  // and axpys (the _vyr builds take their strided paths there), alpha = 1 for zscal.
  return {
      dot_case<c8>("cdotu", VEK_FN(vek_blas_qj_cdotu), VEK_FN(vek_blas_qj_cdotu_wep), nullptr, 1, 1),
      dot_case<c8>("xcdotc", VEK_FN(vek_blas_qj_xcdotc), VEK_FN(vek_blas_qj_xcdotc_wep), nullptr, 1, 1),
      axpby_case<c8>("caxpby", VEK_FN(vek_blas_qj_caxpby), VEK_FN(vek_blas_qj_caxpby_wep), nullptr),
      scal_case<c8>("cscal", VEK_FN(vek_blas_qj_cscal), VEK_FN(vek_blas_qj_cscal_wep), nullptr),
      axpy_case<c8>("xcaxpy", VEK_FN(vek_blas_qj_xcaxpy), VEK_FN(vek_blas_qj_xcaxpy_wep), nullptr, 1, 1),
      axpy_case<c8>("xcaxpy_a", VEK_FN(vek_blas_qj_xcaxpy_a), VEK_FN(vek_blas_qj_xcaxpy_a_wep), nullptr, 1, 1),
      dot_case<c16>("zdotc", VEK_FN(vek_blas_qj_zdotc), VEK_FN(vek_blas_qj_zdotc_wep), VEK_FN(vek_blas_qj_zdotc_vyr), -1, -1),
      dot_case<c16>("zdotu", VEK_FN(vek_blas_qj_zdotu), VEK_FN(vek_blas_qj_zdotu_wep), VEK_FN(vek_blas_qj_zdotu_vyr), -1, -1),
      axpy_case<c16>("xzaxpy", VEK_FN(vek_blas_qj_xzaxpy), VEK_FN(vek_blas_qj_xzaxpy_wep), VEK_FN(vek_blas_qj_xzaxpy_vyr), -1, -1),
      axpy_case<c16>("xzaxpy_a", VEK_FN(vek_blas_qj_xzaxpy_a), VEK_FN(vek_blas_qj_xzaxpy_a_wep),
                     VEK_FN(vek_blas_qj_xzaxpy_a_vyr), -1, -1),
      axpby_case<c16>("zaxpby", VEK_FN(vek_blas_qj_zaxpby), VEK_FN(vek_blas_qj_zaxpby_wep), VEK_FN(vek_blas_qj_zaxpby_vyr)),
      scal_case<c16>("zscal", VEK_FN(vek_blas_qj_zscal), VEK_FN(vek_blas_qj_zscal_wep), VEK_FN(vek_blas_qj_zscal_vyr)),
  };
}

struct cpu_answer {
  int cls, haskql;
};
// The pair {2, 7} checks that any nonzero feature answer counts, not just 1. The pairs with
// classes 0, 1 and 3 and a feature answer of 1 check that this answer has no effect outside class
// 2.
const cpu_answer cpu_answers[] = {{2, 1}, {2, 7}, {2, 0}, {1, 1}, {0, 1}, {3, 1}, {1, 0}, {0, 0}};

TEST(ComplexEntriesDispatch, RunsTheBuildTheProcessorAnswersChoose) {
  for (const variant_case& c : variant_cases()) {
    // The expected bytes come from calling the builds directly, before any processor answer is
    // set, so they do not pass through the dispatcher under test.
    const auto by_wep = c.run(wep);
    // Cases without a _vyr build reuse the _wep bytes, which avoids a call through the null
    // pointer.
    const auto by_vyr = c.has_vyr ? c.run(vyr) : by_wep;
    for (cpu_answer a : cpu_answers) {
      vt::ScopedCpu cpu(a.cls, a.haskql);
      // The counters are running totals, so they are read after the answers are set and again
      // right after the entry returns; the differences belong to that one call.
      const int detect0 = vek_core_test_cpu_detect_calls(), haskql0 = vek_core_test_haskql_calls();
      const auto got = c.run(entry);
      const int detects = vek_core_test_cpu_detect_calls() - detect0, haskqls = vek_core_test_haskql_calls() - haskql0;
      const bool wants_vyr = c.has_vyr && a.cls == 2 && a.haskql != 0;
      const std::string ctx = std::string(c.name) + " class " + std::to_string(a.cls) + " haskql " + std::to_string(a.haskql);
      EXPECT_EQ(got, wants_vyr ? by_vyr : by_wep) << ctx << (wants_vyr ? ": expected the _vyr build" : ": expected the _wep build");
      EXPECT_EQ(detects, 1) << ctx;
      // Class 2 must ask the feature query once even for entries that have no _vyr build, where
      // the answer cannot change the choice.
      EXPECT_EQ(haskqls, a.cls == 2 ? 1 : 0) << ctx;
    }
  }
}

// The dispatch test tells the builds apart only where their results differ.
TEST(ComplexEntriesDispatch, InputsSeparateTheDoubleComplexBuilds) {
  for (const variant_case& c : variant_cases()) {
    if (!c.has_vyr || std::string(c.name) == "zaxpby") continue;  // the axpby builds agree bit for bit
    // A single differing bit is enough, since the operands are byte vectors.
    EXPECT_NE(c.run(wep), c.run(vyr)) << c.name;
  }
}

TEST(ComplexEntriesDispatch, QueriesAreRepeatedOnEveryCall) {
  auto zdotc = VEK_FN(vek_blas_qj_zdotc);
  auto cdotu = VEK_FN(vek_blas_qj_cdotu);
  const i64 n = 4, inc = 1;
  const std::vector<vek_complex16> x = random_vector<vek_complex16>(n, 8);
  const std::vector<vek_complex8> y = random_vector<vek_complex8>(n, 9);
  vek_complex16 r;
  vek_complex8 s;
  // Class 2 is needed here, since other classes would leave the feature counter at zero.
  vt::ScopedCpu cpu(2, 1);
  const int detect0 = vek_core_test_cpu_detect_calls(), haskql0 = vek_core_test_haskql_calls();
  for (int i = 0; i < 5; ++i) {
    zdotc(&r, &n, x.data(), &inc, x.data(), &inc);
    cdotu(&s, &n, y.data(), &inc, y.data(), &inc);
  }
  // Five rounds of two entries make 10 calls with one query each; an answer cached after the first
  // call would give a smaller count.
  EXPECT_EQ(vek_core_test_cpu_detect_calls() - detect0, 10);
  EXPECT_EQ(vek_core_test_haskql_calls() - haskql0, 10);
}

TEST(ComplexEntriesDispatch, DotEntriesWriteZeroForEmptyVectors) {
  auto zdotc = VEK_FN(vek_blas_qj_zdotc);
  auto zdotu = VEK_FN(vek_blas_qj_zdotu);
  auto cdotu = VEK_FN(vek_blas_qj_cdotu);
  auto xcdotc = VEK_FN(vek_blas_qj_xcdotc);
  const i64 inc = 1;
  // For the double-complex entries the first answer leads to the _vyr build and the other two to
  // the _wep build, so both must handle empty vectors.
  for (cpu_answer a : {cpu_answer{2, 1}, cpu_answer{2, 0}, cpu_answer{1, 1}})
    for (i64 n : {i64{0}, i64{-4}}) {
      vt::ScopedCpu cpu(a.cls, a.haskql);
      vek_complex16 r{1.0, 1.0};
      vek_complex8 s{1.0f, 1.0f};
      for (auto f : {zdotc, zdotu}) {
        // The result is refilled with nonzero parts before each call, so an entry that returns
        // without writing fails. The bitwise check also demands +0 in both parts.
        r = {1.0, -1.0};
        // Null vectors show that x and y are not read when n <= 0.
        f(&r, &n, nullptr, &inc, nullptr, &inc);
        EXPECT_BITEQ(r, (vek_complex16{0.0, 0.0}));
      }
      for (auto f : {cdotu, xcdotc}) {
        s = {1.0f, -1.0f};
        f(&s, &n, nullptr, &inc, nullptr, &inc);
        EXPECT_BITEQ(s, (vek_complex8{0.0f, 0.0f}));
      }
    }
}

// ---------------------------------------------------------------------------------------------
// The reducing entries.

// The family's facts of each complex type: the offsets past a 16-byte boundary its vectors are
// tried at (and the oracle's result type).
template <class C> struct cx;
template <> struct cx<vek_complex8> {
  // The last offset, 2, is not a multiple of the part size, so even the single floats are
  // misaligned there.
  static constexpr size_t offsets[] = {0, 4, 8, 12, 2};
};
template <> struct cx<vek_complex16> {
  // Offset 4 puts the doubles themselves off their natural alignment, while 8 only breaks the
  // 16-byte one.
  static constexpr size_t offsets[] = {0, 8, 4};
};
template <class C> using part = vt::real_of<C>;

// Increment 1 is left out because the unit-stride loops cover it. Increment -1 belongs here: it is
// checked against the scalar models, not against the real kernel.
const i64 strided_incs[] = {-1, 2, -2, 3, -3, 0};

// Equality is bitwise, so NaN payloads and the signs of zeros count.
template <class C>
bool same(const std::vector<C>& a, const std::vector<C>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(C)) == 0;
}

// ---- scaling by a real ----

template <class C>
void model_scale(i64 n, part<C> alpha, std::vector<C>& x, i64 incx) {
  // The walk starts at x[0] and uses the magnitude of incx, unlike the sum and copy models, which
  // start a negative increment at the far end. With incx = 0 the same element is multiplied n
  // times, each product rounded in turn.
  for (i64 k = 0; k < n; ++k) {
    C& e = x[k * std::abs(incx)];
    e.re = e.re * alpha;
    e.im = e.im * alpha;
  }
}

template <class C>
using scale_fn = void(const i64*, const part<C>*, C*, const i64*);
template <class R>
using real_scal_fn = void(const i64*, const R*, R*, const i64*);

template <class C>
void check_scale(scale_fn<C>* entry, real_scal_fn<part<C>>* real, const char* ref_name) {
  using R = part<C>;
  auto ref = oracle::get<scale_fn<C>>(oracle::lib::ref64, ref_name);
  const R alpha = R(-0.7318);
  for (size_t off : cx<C>::offsets)
    for (i64 n = 0; n <= 70; ++n) {
      // unit stride: the real kernel on 2n reals, bit for bit
      const std::vector<C> x0 = random_vector<C>(span(n, 1), 10 + n);
      // At n = 0 the buffer still holds one element, which must come back unchanged.
      vt::Guarded<C> x(x0.size(), off);
      x.assign(x0);
      const i64 one = 1, reals = 2 * n;
      entry(&n, &alpha, x.data(), &one);
      std::vector<C> want = x0;
      // The real kernel works on an ordinary vector while the entry works at offset off, so the
      // match also requires that alignment does not change the result.
      real(&reals, &alpha, reinterpret_cast<R*>(want.data()), &one);
      EXPECT_TRUE(same(x.values(), want)) << "n=" << n << " off=" << off;
      EXPECT_TRUE(x.canaries_intact());
    }
  for (i64 inc : strided_incs)
    for (size_t off : cx<C>::offsets)
      for (i64 n = 0; n <= 20; ++n) {
        const std::vector<C> x0 = random_vector<C>(span(n, inc), 20 + n);
        vt::Guarded<C> x(x0.size(), off);
        x.assign(x0);
        entry(&n, &alpha, x.data(), &inc);
        std::vector<C> want = x0;
        model_scale(n, alpha, want, inc);
        EXPECT_TRUE(same(x.values(), want)) << "n=" << n << " inc=" << inc << " off=" << off;
        EXPECT_TRUE(x.canaries_intact());
        // The reference is consulted for positive increments only; for zero and negative ones the
        // model alone sets the expected result.
        if (inc > 0) {
          // The reference forms the same two products per element.
          std::vector<C> r = x0;
          ref(&n, &alpha, r.data(), &inc);
          EXPECT_TRUE(same(x.values(), r)) << "reference, n=" << n << " inc=" << inc;
        }
      }
}

TEST(ComplexEntriesReal, CsscalPassesUnitStridesToSscalAndLoopsOtherwise) {
  check_scale<vek_complex8>(VEK_FN(vek_blas_qj_csscal), VEK_FN(vek_blas_qj_sscal), "csscal_");
}
TEST(ComplexEntriesReal, ZdscalPassesUnitStridesToDscalAndLoopsOtherwise) {
  check_scale<vek_complex16>(VEK_FN(vek_blas_qj_zdscal), VEK_FN(vek_blas_qj_dscal), "zdscal_");
}

TEST(ComplexEntriesReal, ScaleIncrementsEdgeCases) {
  auto f = VEK_FN(vek_blas_qj_csscal);
  const float alpha = 3.0f;
  // incx = -2 scales the same elements as incx = 2
  std::vector<vek_complex8> a{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}, b = a;
  const i64 n = 3, plus = 2, minus = -2, zero = 0;
  f(&n, &alpha, a.data(), &plus);
  f(&n, &alpha, b.data(), &minus);
  EXPECT_TRUE(same(a, b));
  // Increment 2 with n = 3 touches elements 0, 2 and 4. Element 1 keeps its 3, which scaling would
  // have made 9, and the last imaginary part becomes 10 * 3 = 30.
  EXPECT_EQ(a[1].re, 3.0f);
  EXPECT_EQ(a[4].im, 30.0f);
  // incx = 0 scales x[0] n times
  std::vector<vek_complex8> c{{1, -2}, {5, 5}};
  f(&n, &alpha, c.data(), &zero);
  // Three passes over one element multiply it by 3 * 3 * 3 = 27, giving 27 and -54, and the
  // neighbour stays at 5.
  EXPECT_EQ(c[0].re, 27.0f);
  EXPECT_EQ(c[0].im, -54.0f);
  EXPECT_EQ(c[1].re, 5.0f);
  // nothing for n <= 0
  for (i64 m : {i64{0}, i64{-1}}) {
    f(&m, &alpha, nullptr, &plus);
    // Here alpha is null as well, so n has to be tested before alpha is read.
    VEK_FN(vek_blas_qj_zdscal)(&m, nullptr, nullptr, &plus);
  }
}

// ---- sums of absolute parts ----

template <class C>
part<C> model_asum(i64 n, const std::vector<C>& x, i64 incx) {
  using R = part<C>;
  if (n <= 0) return R(0);
  // The two absolute parts of an element are added first and enter the sum as one rounded term;
  // adding them to the sum separately could change the last bits.
  auto t = [&](i64 k) {
    // A negative increment starts at the far end. This matters for a sum, because the order of the
    // terms affects the rounding.
    const C e = x[first(n, incx) + k * incx];
    return std::fabs(e.re) + std::fabs(e.im);
  };
  R s = R(0);
  if constexpr (sizeof(R) == 4) {
    // two partial sums over pairs; the last term of odd n after combining
    R p0 = 0, p1 = 0;
    // For n = 5, p0 takes terms 0 and 2, p1 takes terms 1 and 3, and term 4 is added to p0 + p1
    // afterwards.
    for (i64 j = 0; j < n / 2; ++j) {
      p0 = p0 + t(2 * j);
      p1 = p1 + t(2 * j + 1);
    }
    s = p0 + p1;
    if (n % 2) s = s + t(n - 1);
  } else {
    // With fewer than eight terms, or a zero increment, the terms are added one after another.
    if (incx == 0 || n < 8) {
      for (i64 k = 0; k < n; ++k) s = s + t(k);
    } else {
      R p[8] = {};
      // For n = 19 two full groups feed the eight partial sums, and terms 16, 17 and 18 are added
      // one by one after the partial sums are combined.
      for (i64 g = 0; g < n / 8; ++g)
        for (int r = 0; r < 8; ++r) p[r] = p[r] + t(8 * g + r);
      // Even-numbered partial sums are combined first, then the odd ones, then the two halves. The
      // grouping must stay as written, since the comparison is bit for bit.
      s = ((p[0] + p[2]) + (p[4] + p[6])) + ((p[1] + p[3]) + (p[5] + p[7]));
      for (i64 k = 8 * (n / 8); k < n; ++k) s = s + t(k);
    }
  }
  return s;
}

template <class C>
using asum_fn = part<C>(const i64*, const C*, const i64*);

template <class C>
void check_asum(asum_fn<C>* entry, part<C> (*real)(const i64*, const part<C>*, const i64*), const char* ref_name) {
  using R = part<C>;
  auto ref = oracle::get<asum_fn<C>>(oracle::lib::ref64, ref_name);
  const i64 one = 1;
  for (size_t off : cx<C>::offsets)
    for (i64 n = 0; n <= 70; ++n) {
      const std::vector<C> x0 = random_vector<C>(span(n, 1), 30 + n);
      vt::Guarded<C> x(x0.size(), off);
      x.assign(x0);
      const i64 reals = 2 * n;
      const R got = entry(&n, x.data(), &one);
      // The input is only read, so the real kernel can run on the very same address and sees the
      // same alignment as the entry.
      EXPECT_BITEQ(got, real(&reals, reinterpret_cast<const R*>(x.data()), &one)) << "n=" << n << " off=" << off;
    }
  for (i64 inc : strided_incs)
    for (size_t off : cx<C>::offsets)
      for (i64 n = 0; n <= 40; ++n) {
        const std::vector<C> x0 = random_vector<C>(span(n, inc), 40 + n);
        vt::Guarded<C> x(x0.size(), off);
        x.assign(x0);
        const R got = entry(&n, x.data(), &inc);
        EXPECT_BITEQ(got, model_asum(n, x0, inc)) << "n=" << n << " inc=" << inc << " off=" << off;
        if (inc > 0) {
          const R r = ref(&n, x0.data(), &inc);
          // The reference may add in another order, so only closeness is required. The terms are
          // not negative, so nothing cancels and a bound relative to the sum works: at n = 40 it
          // is 82 epsilons times r. At n = 0 both sides are zero and the tolerance is zero too.
          EXPECT_NEAR(got, r, 2 * (n + 1) * std::numeric_limits<R>::epsilon() * r) << "n=" << n << " inc=" << inc;
        }
      }
}

TEST(ComplexEntriesReal, ScasumPassesUnitStridesToSasumAndPairsOtherwise) {
  check_asum<vek_complex8>(VEK_FN(vek_blas_qj_scasum), VEK_FN(vek_blas_qj_sasum), "scasum_");
}
TEST(ComplexEntriesReal, DzasumPassesUnitStridesToDasumAndUsesEightSumsOtherwise) {
  check_asum<vek_complex16>(VEK_FN(vek_blas_qj_dzasum), VEK_FN(vek_blas_qj_dasum), "dzasum_");
}

TEST(ComplexEntriesReal, AsumQuickReturnsAndOrders) {
  auto s = VEK_FN(vek_blas_qj_scasum);
  auto d = VEK_FN(vek_blas_qj_dzasum);
  for (i64 inc : {i64{1}, i64{2}, i64{0}, i64{-1}})
    for (i64 n : {i64{0}, i64{-1}, i64{-9}}) {
      // Vectors are null, so the zero must be returned without a read, also for increments 0 and
      // -1.
      EXPECT_BITEQ(s(&n, nullptr, &inc), 0.0f);
      EXPECT_BITEQ(d(&n, nullptr, &inc), 0.0);
    }
  // The orders the models distinguish do change the bits for the sweep's data: a running sum
  // against the eight partial sums for dzasum, and the combined pair against one running sum
  // for scasum.
  int d_differs = 0, s_differs = 0;
  // Seeds and spans repeat those of the increment 2 sweep in check_asum. The loop starts at 8
  // because below that the double model is itself a running sum.
  for (i64 n = 8; n <= 40; ++n) {
    const std::vector<vek_complex16> z = random_vector<vek_complex16>(span(n, 2), 40 + n);
    std::vector<vek_complex16> once(n);
    for (i64 k = 0; k < n; ++k) once[k] = z[2 * k];
    double run = 0;
    for (const auto& e : once) run = run + (std::fabs(e.re) + std::fabs(e.im));
    // Counts the lengths at which the two orders disagree; one is enough for the sweep to notice a
    // wrong order.
    d_differs += !vt::same_bits(run, model_asum(n, z, 2));
    const std::vector<vek_complex8> c = random_vector<vek_complex8>(span(n, 2), 40 + n);
    float srun = 0;
    for (i64 k = 0; k < n; ++k) srun = srun + (std::fabs(c[2 * k].re) + std::fabs(c[2 * k].im));
    s_differs += !vt::same_bits(srun, model_asum(n, c, 2));
  }
  EXPECT_GT(d_differs, 0);
  EXPECT_GT(s_differs, 0);
  // dzasum with incx = 0 and n = 8 sums one term after another
  const vek_complex16 e{0.1, -0.7};
  const i64 eight = 8, zero = 0;
  double run = 0;
  // Eight equal terms spread over eight partial sums would only be doubled, giving exactly 8 times
  // the term, while the running sum can round on the way.
  for (int k = 0; k < 8; ++k) run = run + (0.1 + 0.7);
  EXPECT_BITEQ(d(&eight, &e, &zero), run);
}

// ---- copy ----

template <class C>
void model_copy(i64 n, const std::vector<C>& x, i64 incx, std::vector<C>& y, i64 incy) {
  // Elements are written in increasing i, so with incy = 0 each write replaces the one before and
  // the last element of x remains.
  for (i64 i = 0; i < n; ++i) y[first(n, incy) + i * incy] = x[first(n, incx) + i * incx];
}

// Random bit patterns: NaNs with payloads, signalling NaNs, negative zeros, subnormals.
template <class C>
std::vector<C> random_bits(i64 len, uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::vector<C> v(len);
  for (auto& e : v) {
    unsigned char b[sizeof(C)];
    for (auto& c : b) c = static_cast<unsigned char>(gen());
    std::memcpy(&e, b, sizeof e);
  }
  // Forces a signalling NaN into the first element of each vector, which relies on len being at
  // least 1, as span guarantees. Arithmetic on such a value would set its quiet bit, and the
  // bitwise comparison would notice.
  if constexpr (sizeof(part<C>) == 4)
    v[0].re = std::bit_cast<float>(0x7f800001u);
  else
    v[0].re = std::bit_cast<double>(0x7ff0000000000001ull);
  return v;
}

template <class C>
using copy_fn = void(const i64*, const C*, const i64*, C*, const i64*);

template <class C>
void check_copy(copy_fn<C>* entry) {
  struct incs {
    i64 x, y;
  };
  // The pairs cover equal and opposite directions, gaps on both sides, and a zero increment on
  // either side or both.
  const incs pairs[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {2, 3}, {-2, 1}, {1, 0}, {0, 1}, {0, 0}};
  for (incs inc : pairs)
    for (size_t offx : cx<C>::offsets)
      for (size_t offy : cx<C>::offsets)
        for (i64 n = 0; n <= (inc.x == 1 && inc.y == 1 ? 70 : 12); ++n) {
          const std::vector<C> x0 = random_bits<C>(span(n, inc.x), 50 + n), y0 = random_bits<C>(span(n, inc.y), 60 + n);
          vt::Guarded<C> x(x0.size(), offx), y(y0.size(), offy);
          x.assign(x0);
          y.assign(y0);
          entry(&n, x.data(), &inc.x, y.data(), &inc.y);
          // The expected y starts from the original contents, so elements in the gaps between
          // strides must keep their old bits.
          std::vector<C> want = y0;
          model_copy(n, x0, inc.x, want, inc.y);
          EXPECT_TRUE(same(y.values(), want)) << "n=" << n << " incx=" << inc.x << " incy=" << inc.y << " x+" << offx
                                              << " y+" << offy;
          // The source must come back untouched, bit for bit.
          EXPECT_TRUE(same(x.values(), x0));
          EXPECT_TRUE(x.canaries_intact() && y.canaries_intact());
        }
}

TEST(ComplexEntriesReal, CcopyMovesEveryBitPattern) { check_copy<vek_complex8>(VEK_FN(vek_blas_qj_xccopy)); }
TEST(ComplexEntriesReal, ZcopyMovesEveryBitPattern) { check_copy<vek_complex16>(VEK_FN(vek_blas_qj_xzcopy)); }

TEST(ComplexEntriesReal, CopyEdgeCases) {
  auto f = VEK_FN(vek_blas_qj_xzcopy);
  const std::vector<vek_complex16> x{{1, 2}, {3, 4}, {5, 6}};
  std::vector<vek_complex16> y(3);
  const i64 n = 3, plus = 1, minus = -1, zero = 0;
  // With incx = -1 reading starts at x[2], so y becomes (5, 6), (3, 4), (1, 2).
  f(&n, x.data(), &minus, y.data(), &plus);  // reversed
  EXPECT_EQ(y[0].re, 5);
  EXPECT_EQ(y[2].im, 2);
  std::vector<vek_complex16> one(1);
  f(&n, x.data(), &plus, one.data(), &zero);  // the last element remains
  EXPECT_EQ(one[0].re, 5);
  EXPECT_EQ(one[0].im, 6);
  for (i64 m : {i64{0}, i64{-2}}) {
    // Null vectors with n <= 0 show that the entry returns before touching either one.
    f(&m, nullptr, &plus, nullptr, &plus);
    VEK_FN(vek_blas_qj_xccopy)(&m, nullptr, &plus, nullptr, &plus);
  }
}

}  // namespace
