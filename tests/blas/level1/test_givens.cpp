// Givens rotations: construction (rotg, complex rotg, modified rotmg) and application of the
// modified rotation (rotm).
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

// Spacing between 1 and the next larger value of T. The tolerances below are small multiples of
// it, so the same check tightens by itself when it goes from float to double.
template <class T>
constexpr T eps = std::numeric_limits<T>::epsilon();

// got is within tol units of eps (relative to the larger magnitude) of want; NaN matches NaN.
template <class T>
::testing::AssertionResult near_rel(T got, T want, double tol) {
  // NaN compares unequal to everything, itself included, so two NaNs have to be matched
  // explicitly. A NaN on one side alone is a failure.
  if (std::isnan(got) || std::isnan(want)) {
    if (std::isnan(got) && std::isnan(want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " vs " << want;
  }
  // Exact equality goes first because two infinities of the same sign have a NaN difference, which
  // would fail the test below. It also accepts +0 against -0, so this check is looser than a bit
  // comparison, and it keeps two zeros out of the division d / m.
  if (got == want) return ::testing::AssertionSuccess();
  const long double d = std::fabs(static_cast<long double>(got) - want);
  const long double m = std::fmax(std::fabs(static_cast<long double>(got)), std::fabs(static_cast<long double>(want)));
  // The second bound is an absolute floor. Near the bottom of the range the relative bound shrinks
  // below the spacing of subnormals, so with tol = 8 a gap of up to eight smallest subnormals
  // still passes.
  if (d <= tol * eps<T> * m || d <= tol * std::numeric_limits<T>::denorm_min()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got << " vs " << want << " (" << vt::hex(got) << " vs " << vt::hex(want)
                                       << "), relative error " << static_cast<double>(d / m);
}

// Multiples of a power of two spread over a range of exponents, both signs.
template <class T>
T spread(vt::Rng& rng, int lo_exp, int hi_exp) {
  // The + 1 makes hi_exp reachable, and hi_exp must not be below lo_exp. The factor from 0.5 to 1
  // puts the magnitude between 2^(e-1) and 2^e: e = 3 gives 4 to 8. Callers that must stay normal
  // can therefore pass min_exponent as the lower end, since 2^(min_exponent-1) is the smallest
  // normal value.
  const int e = lo_exp + static_cast<int>(rng.engine()() % static_cast<uint64_t>(hi_exp - lo_exp + 1));
  return std::ldexp(static_cast<T>(rng.uniform(0.5, 1.0)), e) * (rng.uniform() < 0 ? T(-1) : T(1));
}

// ======================= real rotg =======================

template <class T>
struct RotgOut {
  T a, b, c, s;
};

// The construction as the formulas state it, evaluated plainly (valid where nothing leaves the
// normal range).
template <class T>
RotgOut<T> rotg_formula(T a, T b) {
  // The sign of r comes from the entry of larger magnitude, and a tie goes to b. For a = -1, b = 1
  // the tie picks b, so r is positive.
  const T roe = std::fabs(a) > std::fabs(b) ? a : b;
  const T scale = std::fabs(a) + std::fabs(b);
  // With both inputs zero the divisions by scale would be 0/0, so the identity rotation is
  // returned, with r and z as positive zeros whatever the signs of the inputs.
  if (scale == 0) return {0, 0, 1, 0};
  // Dividing by scale first keeps both squares at or below 1. The rounding of this exact sequence
  // is part of the expected result: for (3, 4) scale is 7 and r comes out as 4.999999999999999 in
  // double, not 5, so the expression must not be rearranged.
  T r = scale * std::sqrt((a / scale) * (a / scale) + (b / scale) * (b / scale));
  if (roe < 0) r = -r;
  const T c = a / r, s = b / r;
  T z;
  // z packs the rotation into one number. When |a| > |b| it is s, below 1 in magnitude; otherwise
  // it is 1/c, or 1 when c is zero. (-4, 3) gives z = s = -0.6, while (3, 4) gives c = 0.6 and z =
  // 1.667.
  if (std::fabs(a) > std::fabs(b))
    z = s;
  else
    z = c != 0 ? 1 / c : 1;
  // The result follows the in-place convention of the kernel: r takes the place of a, and z the
  // place of b.
  return {r, z, c, s};
}

template <class T>
RotgOut<T> run_rotg(void (*f)(T*, T*, T*, T*), T a, T b) {
  // The inputs are copied because the kernel overwrites them. c and s start at 7, a value no
  // rotation can have, so an output that was never written shows up in the comparison.
  RotgOut<T> o{a, b, T(7), T(7)};
  f(&o.a, &o.b, &o.c, &o.s);
  return o;
}

template <class T>
auto rotg_kernel() {
  // The branch has to be if constexpr: the two kernels have different pointer types, and the
  // deduced return type may come from one branch alone.
  if constexpr (sizeof(T) == 4)
    return VEK_FN(vek_blas_qj_srotg);
  else
    return VEK_FN(vek_blas_qj_drotg);
}
template <class T>
const char* rotg_ref_name() {
  return sizeof(T) == 4 ? "srotg_" : "drotg_";
}

TEST(GivensRotg, KnownDoubleValues) {
  auto f = VEK_FN(vek_blas_qj_drotg);
  struct Case {
    double a, b, r, z, c, s;
  };
  // The expected values carry the rounding of the formula, so they are compared by bits. In the
  // last row r = -2, so c = 0 / -2 is negative zero; it still counts as zero when z is chosen,
  // which gives z = 1. The row with a = -0.0 takes the zero-scale exit and must return a positive
  // zero for r.
  const Case cases[] = {
      {0.0, 0.0, 0.0, 0.0, 1.0, 0.0},
      {3.0, 4.0, 4.999999999999999, 1.6666666666666665, 0.6000000000000001, 0.8000000000000002},
      {-4.0, 3.0, -4.999999999999999, -0.6000000000000001, 0.8000000000000002, -0.6000000000000001},
      {-0.0, 0.0, 0.0, 0.0, 1.0, 0.0},
      {0.0, -2.0, -2.0, 1.0, -0.0, 1.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "a=" << k.a << " b=" << k.b);
    const RotgOut<double> o = run_rotg(f, k.a, k.b);
    EXPECT_BITEQ(o.a, k.r);
    EXPECT_BITEQ(o.b, k.z);
    EXPECT_BITEQ(o.c, k.c);
    EXPECT_BITEQ(o.s, k.s);
  }
}

template <class T>
void check_rotg_formula_bits() {
  auto f = rotg_kernel<T>();
  vt::Rng rng(11);
  // Ties of every sign combination, a zero on either side, negative zeros and a wide ratio: the
  // inputs where the choice of roe, the choice of z or the sign of a zero could go wrong and which
  // random draws would hardly hit.
  const T specials[][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {2, 0}, {-2, 0}, {0, 5}, {-0.0f, 3}, {5, -0.0f}, {1e-3f, 1e3f}};
  for (auto& p : specials) {
    const RotgOut<T> o = run_rotg(f, p[0], p[1]), m = rotg_formula(p[0], p[1]);
    EXPECT_BITEQ(o.a, m.a) << p[0] << "," << p[1];
    EXPECT_BITEQ(o.b, m.b) << p[0] << "," << p[1];
    EXPECT_BITEQ(o.c, m.c) << p[0] << "," << p[1];
    EXPECT_BITEQ(o.s, m.s) << p[0] << "," << p[1];
  }
  for (int i = 0; i < 2000; ++i) {
    // Every seventh pair is an exact tie in magnitude, with opposite signs for odd i (i = 7 gives
    // b = -a) and equal signs for even i. Exponents within 30 of zero keep the formula in the
    // normal range even for float: the smallest ratio to scale is near 2^-61 and its square near
    // 2^-122, above the smallest normal 2^-126.
    const T a = spread<T>(rng, -30, 30), b = i % 7 == 0 ? a * T(i % 2 ? -1 : 1) : spread<T>(rng, -30, 30);
    const RotgOut<T> o = run_rotg(f, a, b), m = rotg_formula(a, b);
    ASSERT_TRUE(vt::same_bits(o.a, m.a) && vt::same_bits(o.b, m.b) && vt::same_bits(o.c, m.c) && vt::same_bits(o.s, m.s))
        << "a=" << a << " b=" << b;
  }
}
TEST(GivensRotg, NormalRangeGivesTheFormulaBitsSingle) { check_rotg_formula_bits<float>(); }
TEST(GivensRotg, NormalRangeGivesTheFormulaBitsDouble) { check_rotg_formula_bits<double>(); }

template <class T>
void check_rotg_nan() {
  auto f = rotg_kernel<T>();
  const T nan = std::numeric_limits<T>::quiet_NaN();
  for (auto p : {std::pair<T, T>{nan, 1}, {1, nan}, {nan, 0}, {0, nan}, {nan, nan}}) {
    const RotgOut<T> o = run_rotg(f, p.first, p.second);
    EXPECT_TRUE(std::isnan(o.a) && std::isnan(o.c) && std::isnan(o.s));
    // This z is not what rotg_formula yields: there a NaN c passes the test c != 0 and z becomes 1
    // / NaN. The kernel is expected to return exactly 1, which is why NaN inputs have their own
    // test instead of a row in the formula test.
    EXPECT_EQ(o.b, T(1));
  }
}
TEST(GivensRotg, NanGivesNanRotationAndUnitZ) {
  check_rotg_nan<float>();
  check_rotg_nan<double>();
}

// A rotation (c, s) built for (a, b) is orthonormal, annihilates b and has |r| = hypot(a, b).
template <class T>
void expect_valid_real_rotation(T a, T b, const RotgOut<T>& o) {
  using L = long double;
  SCOPED_TRACE(testing::Message() << "a=" << a << " b=" << b);
  // Non-finite c or s ends the helper here, since the bounds below would mean nothing. An ASSERT
  // returns from this helper alone; the caller goes on with its next case.
  ASSERT_TRUE(std::isfinite(o.c) && std::isfinite(o.s));
  EXPECT_NEAR(static_cast<double>(L(o.c) * o.c + L(o.s) * o.s), 1.0, 8 * eps<T>);
  // The true length is taken in long double because it may exceed the largest T, as for (max,
  // max), where it is about 1.41 times max.
  const L h = std::hypot(L(a), L(b));
  // c*b - s*a is the second component of the rotated pair and should vanish. The error is measured
  // against h, so the bound means the same for huge and tiny inputs.
  EXPECT_LE(std::fabs(L(o.c) * b - L(o.s) * a), 8 * eps<T> * h);
  // When the true length does not fit in T there is no finite r to ask for, and c and s alone are
  // judged. The extra denorm_min below covers the rounding of an r that is itself subnormal, where
  // 8 * eps * h is less than one spacing.
  if (h <= std::numeric_limits<T>::max()) {
    ASSERT_TRUE(std::isfinite(o.a));
    EXPECT_LE(std::fabs(L(o.c) * a + L(o.s) * b - L(o.a)), 8 * eps<T> * h + std::numeric_limits<T>::denorm_min());
  }
}

// The reference's own scaling loses these (c = 0 when r overflows, c = s = 1 for the smallest
// subnormals), so they are checked by the properties of a rotation alone.
template <class T>
void check_rotg_extremes() {
  auto f = rotg_kernel<T>();
  const T big = std::numeric_limits<T>::max(), tiny = std::numeric_limits<T>::denorm_min(),
          small = std::numeric_limits<T>::min();
  // The pairs cover an r that overflows or just fits, one entry that swamps the other completely,
  // subnormal pairs, and a subnormal next to zero. Signs vary so that the sign rule for r is
  // exercised at the extremes as well.
  const T cases[][2] = {{big, big},          {big, -big},         {-big / 3, big / 2},   {big, 1},          {1, -big},
                        {big / 2, big / 4},  {tiny, tiny},        {-tiny, 3 * tiny},     {tiny, small},     {small, -small},
                        {5 * tiny, 0},       {0, -7 * tiny},      {small / 3, small / 5}, {big, tiny},      {tiny, -big}};
  for (auto& p : cases) {
    const RotgOut<T> o = run_rotg(f, p[0], p[1]);
    expect_valid_real_rotation(p[0], p[1], o);
  }
}
TEST(GivensRotg, HugeAndTinyInputsGiveAValidRotationSingle) { check_rotg_extremes<float>(); }
TEST(GivensRotg, HugeAndTinyInputsGiveAValidRotationDouble) { check_rotg_extremes<double>(); }

template <class T>
void check_rotg_oracle() {
  auto f = rotg_kernel<T>();
  auto ref = oracle::get<void(T*, T*, T*, T*)>(oracle::lib::ref64, rotg_ref_name<T>());
  // Normal inputs: the reference loses digits on subnormal ones.
  const int top = std::numeric_limits<T>::max_exponent - 1, bottom = std::numeric_limits<T>::min_exponent;
  vt::Rng rng(5);
  for (int i = 0; i < 3000; ++i) {
    // A third of the pairs anywhere in the normal range, the others within a factor 2^40.
    const T a = i % 3 == 0 ? spread<T>(rng, bottom, top) : spread<T>(rng, -20, 20);
    // Multiplying a by a factor of moderate size keeps the two within a limited ratio, so both c
    // and s carry information; two independent draws over the full range would mostly give a c or
    // s near 0 or 1.
    const T b = i % 3 == 0 ? spread<T>(rng, bottom, top) : a * spread<T>(rng, -20, 20);
    const RotgOut<T> o = run_rotg(f, a, b);
    // The reference works in place like the kernel, so w starts as a copy of the inputs and is
    // overwritten with r, z, c and s.
    RotgOut<T> w{a, b, 0, 0};
    ref(&w.a, &w.b, &w.c, &w.s);
    ASSERT_TRUE(near_rel(o.c, w.c, 8)) << a << "," << b;
    ASSERT_TRUE(near_rel(o.s, w.s, 8)) << a << "," << b;
    // The reference may overflow in r for inputs near the top of the range. Those pairs skip this
    // comparison but still go through the property check at the end of the loop.
    if (std::isfinite(w.a)) ASSERT_TRUE(near_rel(o.a, w.a, 8)) << a << "," << b;
    // For small |c| z is 1/c, yet it drops to 1 when c is exactly zero. A tiny c that one side
    // rounds to zero would thus turn a huge z into 1, so z is compared where c is well away from
    // zero.
    if (std::fabs(w.c) > 1e-3) ASSERT_TRUE(near_rel(o.b, w.b, 16)) << a << "," << b;
    expect_valid_real_rotation(a, b, o);
  }
}
TEST(GivensRotg, MatchesReferenceSingle) { check_rotg_oracle<float>(); }
TEST(GivensRotg, MatchesReferenceDouble) { check_rotg_oracle<double>(); }

// ======================= complex rotg =======================

template <class R>
using Cx = vt::complex_of<R>;

// ca holds the new ca, that is r, after the call. c is real and s complex; there is no field for
// cb because the routine must leave it alone.
template <class R>
struct CrotgOut {
  Cx<R> ca;
  R c;
  Cx<R> s;
};

template <class R>
CrotgOut<R> crotg_formula(Cx<R> ca, Cx<R> cb) {
  const R abs_ca = std::sqrt(ca.re * ca.re + ca.im * ca.im);
  // A zero ca has no phase to keep, so the rotation just moves cb into its place: c = 0, s = 1, r
  // = cb. This holds for cb = 0 too, where c is 0 and not 1 as in the real routine.
  if (abs_ca == 0) return {cb, 0, {1, 0}};
  const R abs_cb = std::sqrt(cb.re * cb.re + cb.im * cb.im);
  const R scale = abs_cb + abs_ca;
  const R t1 = ca.re / scale, t2 = ca.im / scale, t3 = cb.re / scale, t4 = cb.im / scale;
  // The parentheses fix the order of the additions. The results are compared bit by bit, and
  // another grouping can round differently.
  const R norm = scale * std::sqrt(((t1 * t1 + t2 * t2) + t3 * t3) + t4 * t4);
  // (ar, ai) is ca divided by its modulus. Multiplying norm by it gives r the phase of ca.
  const R ar = ca.re / abs_ca, ai = ca.im / abs_ca;
  // s is the unit phase of ca times conj(cb), over norm. For ca = (3, 0), cb = (0, 4), rounding
  // aside: norm = 5, phase = (1, 0), c = 0.6, s = (0, -0.8) and r = (5, 0); then c*ca + s*cb = 1.8
  // + 3.2 = 5, as it should.
  return {{norm * ar, norm * ai}, abs_ca / norm, {(ar * cb.re + ai * cb.im) / norm, (ai * cb.re - ar * cb.im) / norm}};
}

template <class R>
auto crotg_kernel() {
  if constexpr (sizeof(R) == 4)
    return VEK_FN(vek_blas_qj_crotg);
  else
    return VEK_FN(vek_blas_qj_zrotg);
}

template <class R>
CrotgOut<R> run_crotg(Cx<R> ca, Cx<R> cb) {
  // cb sits in a guarded buffer of one element so that a write to it, or just beside it, is
  // noticed after the call. The other arguments are the fields of o, with 7 marking those not yet
  // written.
  vt::Guarded<Cx<R>> b(1);
  b.assign({cb});
  CrotgOut<R> o{ca, R(7), {R(7), R(7)}};
  crotg_kernel<R>()(&o.ca, b.data(), &o.c, &o.s);
  const Cx<R> after = b.values()[0];
  EXPECT_BITEQ(after, cb) << "cb was written";
  EXPECT_TRUE(b.canaries_intact());
  return o;
}

template <class R>
void check_crotg_zero_ca() {
  // With ca zero no arithmetic on cb is needed, so even a part at the largest finite value or a
  // negative zero must come back with identical bits. The loop below repeats this for zeros of
  // either sign in ca, all of which must count as zero.
  const Cx<R> cbs[] = {{3, -4}, {0, 0}, {-0.0f, 2}, {std::numeric_limits<R>::max(), 1}};
  for (const Cx<R> zero : {Cx<R>{0, 0}, Cx<R>{-0.0f, 0}, Cx<R>{0, -0.0f}}) {
    for (const Cx<R>& cb : cbs) {
      const CrotgOut<R> o = run_crotg<R>(zero, cb);
      EXPECT_BITEQ(o.c, R(0));
      EXPECT_BITEQ(o.s, (Cx<R>{1, 0}));
      EXPECT_BITEQ(o.ca, cb);
    }
  }
}
TEST(GivensCrotg, ZeroCaTakesCbAndUnitS) {
  check_crotg_zero_ca<float>();
  check_crotg_zero_ca<double>();
}

template <class R>
void check_crotg_formula_bits() {
  vt::Rng rng(21);
  for (int i = 0; i < 1500; ++i) {
    Cx<R> ca{spread<R>(rng, -25, 25), spread<R>(rng, -25, 25)}, cb{spread<R>(rng, -25, 25), spread<R>(rng, -25, 25)};
    // The three overrides reach edges that random parts never hit: a zero cb, which leaves c near
    // 1; a real ca, whose phase is +1 or -1; and a negative zero in cb, whose sign must carry
    // through the sums in s. The other two fifths of the pairs stay general.
    if (i % 5 == 1) cb = {0, 0};
    if (i % 5 == 2) ca.im = 0;
    if (i % 5 == 3) cb.re = -0.0f;
    const CrotgOut<R> o = run_crotg<R>(ca, cb), m = crotg_formula<R>(ca, cb);
    ASSERT_TRUE(vt::same_bits(o.c, m.c) && vt::same_bits(o.s, m.s) && vt::same_bits(o.ca, m.ca))
        << "ca=" << vt::hex(ca) << " cb=" << vt::hex(cb) << " got c=" << vt::hex(o.c) << " s=" << vt::hex(o.s)
        << " ca=" << vt::hex(o.ca);
  }
}
TEST(GivensCrotg, NormalRangeGivesTheFormulaBitsSingle) { check_crotg_formula_bits<float>(); }
TEST(GivensCrotg, NormalRangeGivesTheFormulaBitsDouble) { check_crotg_formula_bits<double>(); }

// Orthonormal, annihilating cb, and r = the new ca has the modulus sqrt(|ca|^2 + |cb|^2) and the
// phase of ca.
template <class R>
void expect_valid_complex_rotation(Cx<R> ca, Cx<R> cb, const CrotgOut<R>& o) {
  using L = long double;
  SCOPED_TRACE(testing::Message() << "ca=" << vt::hex(ca) << " cb=" << vt::hex(cb));
  ASSERT_TRUE(std::isfinite(o.c) && std::isfinite(o.s.re) && std::isfinite(o.s.im));
  EXPECT_NEAR(static_cast<double>(L(o.c) * o.c + L(o.s.re) * o.s.re + L(o.s.im) * o.s.im), 1.0, 16 * eps<R>);
  // The squares are summed in long double, since in R they would overflow or vanish for the
  // extreme cases that also come through this helper.
  const L norm = std::sqrt(L(ca.re) * ca.re + L(ca.im) * ca.im + L(cb.re) * cb.re + L(cb.im) * cb.im);
  // Second component of (c s; -conj(s) c) (ca; cb): c*cb - conj(s)*ca.
  const L re2 = L(o.c) * cb.re - (L(o.s.re) * ca.re + L(o.s.im) * ca.im);
  // Imaginary part of c*cb - conj(s)*ca. Conjugating s turns the product's imaginary part into
  // s.re*ca.im - s.im*ca.re, hence the minus sign inside the parentheses.
  const L im2 = L(o.c) * cb.im - (L(o.s.re) * ca.im - L(o.s.im) * ca.re);
  EXPECT_LE(std::hypot(re2, im2), 16 * eps<R> * norm);
  // First component: c*ca + s*cb equals the new ca.
  const L re1 = L(o.c) * ca.re + (L(o.s.re) * cb.re - L(o.s.im) * cb.im);
  const L im1 = L(o.c) * ca.im + (L(o.s.re) * cb.im + L(o.s.im) * cb.re);
  // The new ca is checked when its modulus fits in R. Its two parts are rounded separately, which
  // is why two denorm_min are allowed on top of the relative bound.
  if (norm <= std::numeric_limits<R>::max()) {
    EXPECT_LE(std::hypot(re1 - o.ca.re, im1 - o.ca.im), 16 * eps<R> * norm + 2 * std::numeric_limits<R>::denorm_min());
  }
}

template <class R>
void check_crotg_extremes() {
  auto ref = oracle::get<void(Cx<R>*, const Cx<R>*, R*, Cx<R>*)>(oracle::lib::ref64, sizeof(R) == 4 ? "crotg_" : "zrotg_");
  // Parts whose squares overflow (above sqrt(max)) or underflow (below sqrt(min)).
  const R huge = std::sqrt(std::numeric_limits<R>::max()) * 16, top = std::numeric_limits<R>::max() / 4;
  // tiny squared is 1/256 of the smallest normal value: still nonzero, but short of digits. The
  // square of sub is zero, so a plain modulus would mistake such a ca for zero and take the wrong
  // exit.
  const R tiny = std::sqrt(std::numeric_limits<R>::min()) / 16, sub = std::numeric_limits<R>::denorm_min() * 3;
  const Cx<R> cases[][2] = {
      {{huge, huge}, {huge, -huge}}, {{top, -top}, {top, top}},   {{huge, 0}, {1, 1}},        {{1, 1}, {-huge, huge}},
      {{tiny, 0}, {tiny, tiny}},     {{tiny, -tiny}, {0, tiny}},  {{sub, sub}, {-sub, 2 * sub}}, {{sub, 0}, {0, 0}},
      {{tiny, tiny}, {0, 0}},        {{tiny, 0}, {1, -1}},        {{1, 2}, {tiny, sub}},      {{sub, -sub}, {huge, top}},
      {{top, 1}, {sub, 0}},          {{-tiny, sub}, {top, -huge}}};
  for (auto& p : cases) {
    const CrotgOut<R> o = run_crotg<R>(p[0], p[1]);
    expect_valid_complex_rotation<R>(p[0], p[1], o);
    CrotgOut<R> w{p[0], 0, {0, 0}};
    ref(&w.ca, &p[1], &w.c, &w.s);
    EXPECT_TRUE(near_rel(o.c, w.c, 16)) << vt::hex(p[0]) << " " << vt::hex(p[1]);
    // A small part of s is the difference of larger products and inherits their rounding, so it
    // may miss the relative bound and still be right. As |s| is at most 1, an absolute bound of a
    // few eps is the fair measure.
    EXPECT_TRUE(near_rel(o.s.re, w.s.re, 16) || std::fabs(o.s.re - w.s.re) < 16 * eps<R>);
    EXPECT_TRUE(near_rel(o.s.im, w.s.im, 16) || std::fabs(o.s.im - w.s.im) < 16 * eps<R>);
  }
}
TEST(GivensCrotg, HugeAndTinyInputsGiveAValidRotationSingle) { check_crotg_extremes<float>(); }
TEST(GivensCrotg, HugeAndTinyInputsGiveAValidRotationDouble) { check_crotg_extremes<double>(); }

template <class R>
void check_crotg_oracle() {
  auto ref = oracle::get<void(Cx<R>*, const Cx<R>*, R*, Cx<R>*)>(oracle::lib::ref64, sizeof(R) == 4 ? "crotg_" : "zrotg_");
  // bottom is the exponent of the smallest subnormal, 2^-149 for float. Starting at bottom + 2
  // lets parts run deep into the subnormals while staying at least twice that value, so none
  // rounds to zero.
  const int top = std::numeric_limits<R>::max_exponent - 1, bottom = std::numeric_limits<R>::min_exponent - std::numeric_limits<R>::digits;
  vt::Rng rng(8);
  for (int i = 0; i < 1500; ++i) {
    const bool wide = i % 2 == 0;
    auto part = [&] { return wide ? spread<R>(rng, bottom + 2, top) : spread<R>(rng, -20, 20); };
    // The draws stand in braces, which fixes their order from left to right. A given seed thus
    // yields the same pairs with every compiler, which parentheses would not promise.
    Cx<R> ca{part(), part()}, cb{part(), part()};
    const CrotgOut<R> o = run_crotg<R>(ca, cb);
    CrotgOut<R> w{ca, 0, {0, 0}};
    ref(&w.ca, &cb, &w.c, &w.s);
    // Small entries of s and c carry the rounding of the larger ones: compare them absolutely.
    auto close = [&](R g, R x) { return near_rel(g, x, 16) || std::fabs(g - x) <= 16 * eps<R>; };
    ASSERT_TRUE(close(o.c, w.c)) << vt::hex(ca) << " " << vt::hex(cb);
    ASSERT_TRUE(close(o.s.re, w.s.re)) << vt::hex(ca) << " " << vt::hex(cb);
    ASSERT_TRUE(close(o.s.im, w.s.im)) << vt::hex(ca) << " " << vt::hex(cb);
    expect_valid_complex_rotation<R>(ca, cb, o);
  }
}
TEST(GivensCrotg, MatchesReferenceSingle) { check_crotg_oracle<float>(); }
TEST(GivensCrotg, MatchesReferenceDouble) { check_crotg_oracle<double>(); }

// ======================= rotmg =======================

// The range constants as their description gives them: the double rgamsq 94 units in the last
// place below 2^-24, the single down multiplier 13 units above 2^-12.
template <class T>
T ulps_from(T v, int k) {
  // The step count is signed and the walk goes one representable value at a time. That matters
  // next to a power of two, where the spacing halves: 94 steps down from 2^-24 in double are 94 *
  // 2^-77, not 94 times the spacing above it.
  for (; k > 0; --k) v = std::nextafter(v, std::numeric_limits<T>::infinity());
  for (; k < 0; ++k) v = std::nextafter(v, -std::numeric_limits<T>::infinity());
  return v;
}
template <class T>
struct Range {
  // gam is 2^12 and gamsq 2^24. The two constants below stand for their reciprocals, and in each
  // precision one of them is slightly off: rgamsq in double, down in single. The model must use
  // these inexact values because scaled results are compared bit by bit.
  T gam = 4096, gamsq = 16777216;
  T rgamsq = sizeof(T) == 8 ? ulps_from<T>(T(0x1p-24), -94) : T(0x1p-24);
  T down = sizeof(T) == 8 ? T(0x1p-12) : ulps_from<T>(T(0x1p-12), 13);
};

// p[0] is the flag, and p[1] to p[4] hold h11, h21, h12, h22, that is H column by column. Mixing
// up p[2] and p[3] transposes H.
template <class T>
struct Rotmg {
  T d1, d2, x1;
  T p[5];
};

// The construction step by step as stated, with the zeroing case when u is not positive;
// passes counts the scaling passes of the two range stages.
template <class T>
Rotmg<T> rotmg_model(T d1, T d2, T x1, T y1, const T (&param)[5], int* passes = nullptr) {
  const Range<T> k;
  int count = 0;
  // The caller's param values are copied in so that entries the chosen form does not store keep
  // them. A comparison with the kernel's output then also proves that those entries were left
  // untouched.
  Rotmg<T> o{d1, d2, x1, {param[0], param[1], param[2], param[3], param[4]}};
  const Rotmg<T> zero{0, 0, 0, {-1, 0, 0, 0, 0}};
  if (d1 < 0) return zero;
  const T p2 = y1 * d2;
  // If d2*y1 is zero the second component has no weight to eliminate, so H is the identity. The
  // flag -2 says so and everything else stays as passed.
  if (p2 == 0) {
    o.p[0] = -2;
    return o;
  }
  const T p1 = d1 * x1, q2 = y1 * p2, q1 = x1 * p1;
  T flag, h11 = 0, h21 = 0, h12 = 0, h22 = 0;
  // q1 = d1*x1^2 and q2 = d2*y1^2 are the weighted squares. Pivoting on the larger one keeps the
  // quotient at or below 1, so for positive weights u = 1 + q2/q1 lies between 1 and 2.
  if (std::fabs(q1) > std::fabs(q2)) {
    const T t = y1 / p1;
    h21 = -(d1 * t);
    h12 = t * d2;
    const T u = 1 - h21 * h12;
    // With a negative d2, u is 1 - |q2/q1| and can round to zero or below. Written as !(u > 0),
    // the test also catches a NaN. For d1 = d2 = 1, x1 = 2, y1 = 1: t = 0.5, h21 = -0.5, h12 =
    // 0.5, u = 1.25, giving x1 = 2.5 and both weights 0.8.
    if (!(u > 0)) return zero;
    x1 = x1 * u;
    d1 = d1 * (1 / u);
    d2 = d2 * (1 / u);
    flag = 0;
  } else {
    // q2 negative here means that the negative weight dominates, so the weighted sum of squares is
    // not positive and no real rotation exists.
    if (q2 < 0) return zero;
    const T t = x1 / p2;
    h11 = d1 * t;
    h22 = d2 * t;
    const T u = h11 * h22 + 1;
    x1 = u * y1;
    // In this form the two components trade places, so the new d1 comes from d2 and the new d2
    // from d1. The temporary is needed because d1 is still read for d2 on the next line.
    const T nd1 = d2 * (1 / u);
    d2 = d1 * (1 / u);
    d1 = nd1;
    flag = 1;
  }
  // d1 is brought strictly between rgamsq and gamsq. Zero is left out because multiplying never
  // moves it, and the loop that scales up would not end.
  if (d1 >= k.gamsq || (d1 <= k.rgamsq && d1 != 0)) {
    // The scaling multiplies the first row of H, so its implied entries stop being 1. Both forms
    // are therefore written out in full before the first pass, and the flag becomes -1 to say that
    // all four entries are stored.
    if (flag == 0) {
      h11 = h22 = 1;
    } else {
      h21 = -1;
      h12 = 1;
    }
    flag = -1;
    if (d1 >= k.gamsq) {
      // One pass multiplies d1 by about 2^-24 and the row by 2^12, so d1 times the square of a row
      // entry stays the same. A d1 of 2^30 needs one pass and ends near 2^6; x1 grows by 2^12
      // along with the row.
      while (d1 >= k.gamsq) {
        ++count;
        d1 *= k.rgamsq;
        x1 *= k.gam;
        h11 *= k.gam;
        h12 *= k.gam;
      }
    } else {
      while (d1 <= k.rgamsq) {
        ++count;
        d1 *= k.gamsq;
        x1 *= k.down;
        h11 *= k.down;
        h12 *= k.down;
      }
    }
  }
  // The second stage does the same for d2 and the second row, leaving x1 alone. d2 may be
  // negative, so its magnitude is tested.
  if (std::fabs(d2) >= k.gamsq || (std::fabs(d2) <= k.rgamsq && d2 != 0)) {
    // There is deliberately no branch for a flag that is already -1. The first stage has then made
    // H explicit and perhaps scaled h12, and setting the implied values again would destroy that.
    if (flag > 0) {
      h21 = -1;
      h12 = 1;
    } else if (flag == 0) {
      h11 = h22 = 1;
    }
    flag = -1;
    if (std::fabs(d2) >= k.gamsq) {
      while (std::fabs(d2) >= k.gamsq) {
        ++count;
        d2 *= k.rgamsq;
        h21 *= k.gam;
        h22 *= k.gam;
      }
    } else {
      while (std::fabs(d2) <= k.rgamsq) {
        ++count;
        d2 *= k.gamsq;
        h21 *= k.down;
        h22 *= k.down;
      }
    }
  }
  // The early exits above return without touching passes, so a caller has to set its counter to
  // zero beforehand.
  if (passes) *passes = count;
  o.d1 = d1;
  o.d2 = d2;
  o.x1 = x1;
  o.p[0] = flag;
  // Each form stores just the entries it does not imply: four for -1, h21 and h12 for 0, h11 and
  // h22 for 1.
  if (flag < 0) {
    o.p[1] = h11, o.p[2] = h21, o.p[3] = h12, o.p[4] = h22;
  } else if (flag == 0) {
    o.p[2] = h21, o.p[3] = h12;
  } else {
    o.p[1] = h11, o.p[4] = h22;
  }
  return o;
}

template <class T>
auto rotmg_kernel() {
  if constexpr (sizeof(T) == 4)
    return VEK_FN(vek_blas_qj_srotmg);
  else
    return VEK_FN(vek_blas_qj_drotmg);
}

// Sentinel param entries show which entries a call wrote.
template <class T>
constexpr T sentinel[5] = {T(-99), T(-98), T(-97), T(-96), T(-95)};

template <class T>
Rotmg<T> run_rotmg(T d1, T d2, T x1, T y1) {
  // All inputs are taken by value and copied, so one set can be given to the kernel, the model and
  // the reference in turn. y1 and param go into guarded buffers, the first to prove that it is
  // read-only, the second to catch writes beyond five entries.
  Rotmg<T> o{d1, d2, x1, {sentinel<T>[0], sentinel<T>[1], sentinel<T>[2], sentinel<T>[3], sentinel<T>[4]}};
  vt::Guarded<T> y(1), p(5);
  y.assign({y1});
  p.assign(std::vector<T>(sentinel<T>, sentinel<T> + 5));
  rotmg_kernel<T>()(&o.d1, &o.d2, &o.x1, y.data(), p.data());
  EXPECT_BITEQ(y.values()[0], y1) << "dy1 was written";
  EXPECT_TRUE(y.canaries_intact() && p.canaries_intact());
  for (int i = 0; i < 5; ++i) o.p[i] = p.values()[i];
  return o;
}

template <class T>
::testing::AssertionResult same_rotmg(const Rotmg<T>& a, const Rotmg<T>& b) {
  bool ok = vt::same_bits(a.d1, b.d1) && vt::same_bits(a.d2, b.d2) && vt::same_bits(a.x1, b.x1);
  // All five entries are compared, including those the flag leaves unused. With sentinels on both
  // sides, a stray write to an unused entry counts as a mismatch.
  for (int i = 0; i < 5; ++i) ok = ok && vt::same_bits(a.p[i], b.p[i]);
  if (ok) return ::testing::AssertionSuccess();
  auto show = [](const Rotmg<T>& r) {
    std::string s = "d1=" + vt::hex(r.d1) + " d2=" + vt::hex(r.d2) + " x1=" + vt::hex(r.x1) + " param=";
    for (T v : r.p) s += vt::hex(v) + " ";
    return s;
  };
  return ::testing::AssertionFailure() << "\n got " << show(a) << "\nwant " << show(b);
}

template <class T>
void check_rotmg_quick_cases() {
  // d1 < 0: the zeroing case, all four entries of H stored.
  for (T d1 : {T(-1), T(-1e-30f), -std::numeric_limits<T>::infinity()}) {
    const Rotmg<T> o = run_rotmg<T>(d1, 2, 3, 4);
    EXPECT_TRUE(same_rotmg(o, Rotmg<T>{0, 0, 0, {-1, 0, 0, 0, 0}}));
  }
  // d2*y1 = 0: only the flag is written.
  for (auto [d2, y1] : {std::pair<T, T>{0, 4}, {2, 0}, {-0.0f, 4}, {2, -0.0f}}) {
    const Rotmg<T> o = run_rotmg<T>(1.5, d2, 3, y1);
    const Rotmg<T> want{1.5, d2, 3, {-2, sentinel<T>[1], sentinel<T>[2], sentinel<T>[3], sentinel<T>[4]}};
    EXPECT_TRUE(same_rotmg(o, want));
  }
  // A NaN d1 is not negative and goes on; it reaches u, which takes the zeroing case.
  const Rotmg<T> o = run_rotmg<T>(std::numeric_limits<T>::quiet_NaN(), 2, 3, 4);
  EXPECT_TRUE(same_rotmg(o, Rotmg<T>{0, 0, 0, {-1, 0, 0, 0, 0}}));
}
TEST(GivensRotmg, QuickCases) {
  check_rotmg_quick_cases<float>();
  check_rotmg_quick_cases<double>();
}

template <class T>
void check_rotmg_known() {
  const T none[5] = {sentinel<T>[0], sentinel<T>[1], sentinel<T>[2], sentinel<T>[3], sentinel<T>[4]};
  {
    // Flag-0 case, then |d2| >= gamsq: one down-scaling of d2 and of the second row of H.
    const Rotmg<T> o = run_rotmg<T>(1, T(0x1p25), T(1e10), 1);
    EXPECT_TRUE(same_rotmg(o, rotmg_model<T>(1, T(0x1p25), T(1e10), 1, none)));
    EXPECT_EQ(o.p[0], T(-1));
    EXPECT_EQ(o.p[1], T(1));
    EXPECT_EQ(o.p[4], T(4096));
    // d2 is 2^25 divided by a u barely above 1, and one pass multiplies it by about 2^-24, which
    // leaves 2. It is compared loosely because u and the double rgamsq each shift the last digits.
    EXPECT_NEAR(static_cast<double>(o.d2), 2.0, 1e-6);
    const T t = T(1) / T(1e10);
    EXPECT_BITEQ(o.p[2], T(-t * 4096));
    EXPECT_BITEQ(o.p[3], T(t * T(0x1p25)));
  }
  {
    // Flag-1 case, then |d2| <= rgamsq: the second row made explicit and scaled up once.
    const Rotmg<T> o = run_rotmg<T>(T(0x1p-30), 1, 1, 1);
    // Here t = 1, h11 = 2^-30 and h22 = 1, and the weights trade places, so d2 becomes about 2^-30
    // and falls below rgamsq. One pass lifts it to 2^-6 and multiplies the second row (-1, 1) by
    // down, giving the entries expected below.
    EXPECT_TRUE(same_rotmg(o, rotmg_model<T>(T(0x1p-30), 1, 1, 1, none)));
    EXPECT_BITEQ(o.p[0], T(-1));
    EXPECT_BITEQ(o.p[1], T(0x1p-30));
    EXPECT_BITEQ(o.p[2], -Range<T>().down);
    EXPECT_BITEQ(o.p[3], T(1));
    EXPECT_BITEQ(o.p[4], Range<T>().down);
    EXPECT_NEAR(static_cast<double>(o.d2), 0x1p-6, 1e-9);
  }
  if constexpr (sizeof(T) == 8) {
    // These decimal literals pin the constants that Range derives by stepping, so a mistake in the
    // step counts is caught here and not just as a bit difference elsewhere.
    EXPECT_BITEQ(Range<T>().rgamsq, 5.960464477539e-8);
    EXPECT_BITEQ(Range<T>().down, 0x1p-12);
  } else {
    EXPECT_BITEQ(Range<T>().rgamsq, 5.9604645e-8f);
    EXPECT_BITEQ(Range<T>().down, 0.000244141f);
  }
}
TEST(GivensRotmg, KnownCasesSingle) { check_rotmg_known<float>(); }
TEST(GivensRotmg, KnownCasesDouble) { check_rotmg_known<double>(); }

template <class T>
void check_rotmg_model() {
  vt::Rng rng(3);
  const T none[5] = {sentinel<T>[0], sentinel<T>[1], sentinel<T>[2], sentinel<T>[3], sentinel<T>[4]};
  for (int i = 0; i < 4000; ++i) {
    // Weights over 2^-60 .. 2^60 so that both range stages run, in both directions.
    const T d1 = std::fabs(spread<T>(rng, -60, 60)), d2 = i % 4 == 0 ? -std::fabs(spread<T>(rng, -60, 60)) : std::fabs(spread<T>(rng, -60, 60));
    const T x1 = spread<T>(rng, -20, 20), y1 = spread<T>(rng, -20, 20);
    // A weight near 2^60 needs two passes, to 2^36 and then 2^12, so repeated scaling is really
    // covered. A quarter of the draws have a negative d2, which brings in the zeroing exits and
    // cancellation in u.
    ASSERT_TRUE(same_rotmg(run_rotmg<T>(d1, d2, x1, y1), rotmg_model<T>(d1, d2, x1, y1, none)))
        << "d1=" << vt::hex(d1) << " d2=" << vt::hex(d2) << " x1=" << vt::hex(x1) << " y1=" << vt::hex(y1);
  }
}
TEST(GivensRotmg, FollowsTheStatedStepsBitForBitSingle) { check_rotmg_model<float>(); }
TEST(GivensRotmg, FollowsTheStatedStepsBitForBitDouble) { check_rotmg_model<double>(); }

// True when the result is either finite throughout or the zeroing case.
template <class T>
bool finite_or_zeroed(const Rotmg<T>& o) {
  if (same_rotmg(o, Rotmg<T>{0, 0, 0, {-1, 0, 0, 0, 0}})) return true;
  bool ok = std::isfinite(o.d1) && std::isfinite(o.d2) && std::isfinite(o.x1);
  // Entries the call did not write still hold sentinels. These are finite, so they do not disturb
  // the check.
  for (T v : o.p) ok = ok && std::isfinite(v);
  return ok;
}

// The whole matrix that param stands for.
template <class T>
void full_h(const T* p, T (&h)[2][2]) {
  // The test for -2 has to come before the one for a negative flag, or the identity would be read
  // as a full matrix from entries that were never written.
  if (p[0] == -2) {
    h[0][0] = 1, h[0][1] = 0, h[1][0] = 0, h[1][1] = 1;
  } else if (p[0] < 0) {
    h[0][0] = p[1], h[1][0] = p[2], h[0][1] = p[3], h[1][1] = p[4];
  } else if (p[0] == 0) {
    h[0][0] = 1, h[1][0] = p[2], h[0][1] = p[3], h[1][1] = 1;
  } else {
    h[0][0] = p[1], h[1][0] = -1, h[0][1] = 1, h[1][1] = p[4];
  }
}

// The reference makes the implicit entries of H explicit again on every scaling pass, also once
// the flag is already -1, which overwrites h12 and h21 (so its H no longer annihilates y1) as
// soon as more than one pass is made in all. It is compared only where at most one pass is made;
// the next test checks every case by the properties of the result.
template <class T>
void check_rotmg_oracle() {
  auto ref = oracle::get<void(T*, T*, T*, const T*, T*)>(oracle::lib::ref64, sizeof(T) == 4 ? "srotmg_" : "drotmg_");
  vt::Rng rng(17);
  const T none[5] = {sentinel<T>[0], sentinel<T>[1], sentinel<T>[2], sentinel<T>[3], sentinel<T>[4]};
  int same = 0, total = 0;
  for (int i = 0; i < 3000; ++i) {
    const T d1 = std::fabs(spread<T>(rng, -30, 30)), d2 = i % 5 == 0 ? -std::fabs(spread<T>(rng, -10, 10)) : std::fabs(spread<T>(rng, -30, 30));
    const T x1 = spread<T>(rng, -10, 10), y1 = spread<T>(rng, -10, 10);
    int passes = 0;
    // The model runs here for its pass count alone; its result is dropped.
    rotmg_model<T>(d1, d2, x1, y1, none, &passes);
    if (passes > 1) continue;
    const Rotmg<T> o = run_rotmg<T>(d1, d2, x1, y1);
    Rotmg<T> w{d1, d2, x1, {sentinel<T>[0], sentinel<T>[1], sentinel<T>[2], sentinel<T>[3], sentinel<T>[4]}};
    ref(&w.d1, &w.d2, &w.x1, &y1, w.p);
    SCOPED_TRACE(testing::Message() << "d1=" << vt::hex(d1) << " d2=" << vt::hex(d2) << " x1=" << vt::hex(x1) << " y1=" << vt::hex(y1));
    ASSERT_EQ(o.p[0], w.p[0]);
    T ho[2][2], hw[2][2];
    full_h(o.p, ho);
    full_h(w.p, hw);
    // An entry much smaller than the largest one in H may miss the relative bound by rounding, so
    // it may instead be compared on the scale of the largest entry.
    const T hmax = std::fmax(std::fmax(std::fabs(hw[0][0]), std::fabs(hw[0][1])), std::fmax(std::fabs(hw[1][0]), std::fabs(hw[1][1])));
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) ASSERT_TRUE(near_rel(ho[r][c], hw[r][c], 64) || std::fabs(ho[r][c] - hw[r][c]) <= 64 * eps<T> * hmax) << r << c << " " << ho[0][0] << " " << ho[0][1] << " " << ho[1][0] << " " << ho[1][1] << " | " << hw[0][0] << " " << hw[0][1] << " " << hw[1][0] << " " << hw[1][1] << " d " << o.d1 << " " << w.d1 << " " << o.d2 << " " << w.d2;
    ASSERT_TRUE(near_rel(o.d1, w.d1, 64));
    ASSERT_TRUE(near_rel(o.d2, w.d2, 64));
    ASSERT_TRUE(near_rel(o.x1, w.x1, 64));
    ++total;
    // Bitwise agreement is counted and recorded but not required; the tolerances above decide the
    // test.
    if (same_rotmg(o, w)) ++same;
  }
  ::testing::Test::RecordProperty("bitwise_equal_to_reference", same);
  // Many draws are skipped for needing more than one pass. This makes sure that enough remain for
  // the test to mean something.
  EXPECT_GT(total, 1000);
}
TEST(GivensRotmg, MatchesReferenceSingle) { check_rotmg_oracle<float>(); }
TEST(GivensRotmg, MatchesReferenceDouble) { check_rotmg_oracle<double>(); }

// Whatever the scaling, H maps (x1, y1) to (x1', 0) and is a rotation for the weights:
// H' diag(d1', d2') H = diag(d1, d2), up to rounding and the inexact range constants.
template <class T>
void check_rotmg_properties() {
  using L = long double;
  vt::Rng rng(23);
  // The single down multiplier is off by 13 * 2^-23, about 1.5e-6, and enters the weights'
  // identity squared with every pass, so float needs a bound far above its eps. In double the
  // deviation is about 1e-14 per pass.
  const double tol = sizeof(T) == 4 ? 4e-5 : 1e-12;
  // Wide enough for several passes in both directions, narrow enough that no entry of H
  // underflows (which would lose digits by itself).
  const int dw = sizeof(T) == 4 ? 40 : 70, xw = sizeof(T) == 4 ? 10 : 30;
  int checked = 0;
  for (int i = 0; i < 3000; ++i) {
    const T d1 = std::fabs(spread<T>(rng, -dw, dw)), d2 = i % 5 == 0 ? -std::fabs(spread<T>(rng, -dw, dw)) : std::fabs(spread<T>(rng, -dw, dw));
    const T x1 = spread<T>(rng, -xw, xw), y1 = spread<T>(rng, -xw, xw);
    const Rotmg<T> o = run_rotmg<T>(d1, d2, x1, y1);
    SCOPED_TRACE(testing::Message() << "d1=" << vt::hex(d1) << " d2=" << vt::hex(d2) << " x1=" << vt::hex(x1) << " y1=" << vt::hex(y1));
    ASSERT_TRUE(finite_or_zeroed(o));
    if (o.p[0] == -1 && o.d1 == 0 && o.d2 == 0 && o.x1 == 0) continue;  // zeroing case
    ++checked;
    T h[2][2];
    full_h(o.p, h);
    const L first = L(h[0][0]) * x1 + L(h[0][1]) * y1, second = L(h[1][0]) * x1 + L(h[1][1]) * y1;
    // The two products should cancel, so their sum is judged against their magnitudes. A bound
    // relative to the expected value would be zero.
    EXPECT_LE(std::fabs(second), tol * (std::fabs(L(h[1][0]) * x1) + std::fabs(L(h[1][1]) * y1)));
    EXPECT_LE(std::fabs(first - o.x1), tol * (std::fabs(L(h[0][0]) * x1) + std::fabs(L(h[0][1]) * y1)));
    // (H' D' H)_{rc} = d1' h1r h1c + d2' h2r h2c against D.
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        // For d1 = d2 = 1, x1 = 2, y1 = 1 the result is d1' = d2' = 0.8 with H = (1, 0.5; -0.5,
        // 1). The first diagonal entry is 0.8 * 1 + 0.8 * 0.25 = 1 = d1, and off the diagonal 0.4
        // - 0.4 = 0.
        const L t1 = L(o.d1) * h[0][r] * h[0][c], t2 = L(o.d2) * h[1][r] * h[1][c];
        const L want = r != c ? 0 : (r == 0 ? L(d1) : L(d2));
        EXPECT_LE(std::fabs(t1 + t2 - want), tol * (std::fabs(t1) + std::fabs(t2))) << r << c;
      }
  }
  EXPECT_GT(checked, 1000);
}
TEST(GivensRotmg, ResultIsAWeightedRotationSingle) { check_rotmg_properties<float>(); }
TEST(GivensRotmg, ResultIsAWeightedRotationDouble) { check_rotmg_properties<double>(); }

template <class T>
struct Hostile {
  T d1, d2, x1, y1;
};

template <class T>
void check_rotmg_hostile(const std::vector<Hostile<T>>& cancelling) {
  // Inputs for which the first case's u rounds to zero, below zero, or to a tiny positive value
  // (then scaled by a large power of two so that the weights divided by u overflow). Without the
  // zeroing of these cases d1 becomes infinite or negative and the range loops never end.
  const int lift = std::numeric_limits<T>::max_exponent - 24;
  for (const Hostile<T>& h : cancelling) {
    // Scaling both weights by the same power of two leaves u as it was, since u depends on their
    // ratio. Dividing by a tiny u then pushes the lifted weights beyond the largest value, while
    // the negative lift tests the bottom of the range.
    for (int e : {0, lift, -lift}) {
      const T d1 = std::ldexp(h.d1, e), d2 = std::ldexp(h.d2, e);
      SCOPED_TRACE(testing::Message() << "d1=" << vt::hex(d1) << " d2=" << vt::hex(d2));
      const Rotmg<T> o = run_rotmg<T>(d1, d2, h.x1, h.y1);
      EXPECT_TRUE(finite_or_zeroed(o));
      // This also rejects a NaN, for which the comparison is false.
      EXPECT_GE(o.d1, T(0));
    }
  }
  // Near-cancelling inputs of every scale, and non-finite ones: all terminate.
  vt::Rng rng(99);
  const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
  for (int i = 0; i < 3000; ++i) {
    const T d1 = std::fabs(spread<T>(rng, -lift, lift)), x1 = spread<T>(rng, -8, 8), y1 = spread<T>(rng, -8, 8);
    // This choice makes d2*y1^2 nearly equal to -d1*x1^2, so u lands near zero. The next line
    // moves d2 by zero to three steps towards zero, which shifts u between the zeroed side and the
    // tiny positive side.
    T d2 = -(x1 * (d1 * x1)) / (y1 * y1);
    for (int k = i % 4; k > 0; --k) d2 = std::nextafter(d2, T(0));
    const Rotmg<T> o = run_rotmg<T>(d1, d2, x1, y1);
    ASSERT_TRUE(finite_or_zeroed(o)) << "d1=" << vt::hex(d1) << " d2=" << vt::hex(d2) << " x1=" << vt::hex(x1) << " y1=" << vt::hex(y1);
  }
  // Non-finite and extreme inputs pass through the arithmetic (an infinite x1' where the true one
  // overflows), but the calls end with a valid flag and weights that are neither NaN nor negative.
  const T specials[] = {inf, -inf, nan, std::numeric_limits<T>::max(), std::numeric_limits<T>::denorm_min(), 1};
  for (T a : specials)
    for (T b : specials)
      for (T c : specials)
        for (T d : specials) {
          // The magnitude of a is used because a negative d1 would leave at once through the
          // zeroing exit and the rest of the arithmetic would go untested.
          const Rotmg<T> o = run_rotmg<T>(std::fabs(a), b, c, d);
          const T flag = o.p[0];
          ASSERT_TRUE(flag == -2 || flag == -1 || flag == 0 || flag == 1) << a << " " << b << " " << c << " " << d;
          // With flag -2 the weights are the caller's own values, which may be NaN here, so
          // nothing is asked of them.
          if (flag != -2) {
            EXPECT_TRUE(o.d1 >= 0 && !std::isnan(o.d2)) << a << " " << b << " " << c << " " << d;
          }
        }
}
TEST(GivensRotmg, HostileInputsTerminateFiniteOrZeroedSingle) {
  // The values are hexadecimal so that they are exact. The cancellation in u depends on their last
  // bits, and rounded decimals could lose it.
  check_rotmg_hostile<float>({{0x1.bfb056p+0f, -0x1.e8d248p+2f, 0x1.d9df72p+0f, 0x1.c57f56p-1f},
                              {0x1.5a9afcp+0f, -0x1.77f36cp-1f, 0x1.66d00cp+0f, 0x1.e73b22p+0f},
                              {0x1.bde7b8p+0f, -0x1.251784p+2f, 0x1.b533bcp-1f, 0x1.0da1dp-1f}});
}
TEST(GivensRotmg, HostileInputsTerminateFiniteOrZeroedDouble) {
  check_rotmg_hostile<double>({{0x1.5efca730956cbp-1, -0x1.68a6708c30fbep-2, 0x1.819480e149b67p-1, 0x1.0cf807a1bd96ap+0},
                               {0x1.f7f307920b4a8p-1, -0x1.fa00ed206d141p-1, 0x1.2d8073305076bp+0, 0x1.2ce39cf3cdbe6p+0},
                               {0x1.471c80757026cp+0, -0x1.3724bd7d02cfep-1, 0x1.3fd95f6ee0aacp+0, 0x1.cfcbee699aeaap+0}});
}

// ======================= rotm =======================

// The three forms of the table, one element pair at a time.
template <class T>
void rotm_pair(const T* p, T& x, T& y) {
  // Both results need the old x and the old y, so the pair is copied before either is overwritten.
  const T w = x, z = y;
  // The sign of the flag picks the form, not its exact value, so 2.5 acts like 1 and -0.5 like -1.
  // A NaN flag fails both tests and falls through to the form of flag 0. The flag -2 must have
  // been handled before this point.
  if (p[0] > 0) {
    x = p[1] * w + z;
    y = z * p[4] - w;
  } else if (p[0] < 0) {
    x = p[1] * w + p[3] * z;
    y = w * p[2] + z * p[4];
  } else {
    x = p[3] * z + w;
    y = w * p[2] + z;
  }
}

// The rotation applied element by element in the order i = 0, 1, ... of the strided vectors.
template <class T>
void rotm_model(i64 n, std::vector<T>& x, i64 incx, std::vector<T>& y, i64 incy, const T* p) {
  if (n <= 0 || p[0] == -2) return;
  // A negative increment starts at the far end so that the walk finishes at index 0: n = 4 and inc
  // = -2 start at 6 and visit 6, 4, 2, 0.
  const i64 kx = incx < 0 ? (1 - n) * incx : 0, ky = incy < 0 ? (1 - n) * incy : 0;
  // With an increment of 0 the same element is updated n times, each step using the result of the
  // one before. The order of the loop is then part of the result.
  for (i64 i = 0; i < n; ++i) rotm_pair(p, x[kx + i * incx], y[ky + i * incy]);
}

template <class T>
auto rotm_kernel() {
  if constexpr (sizeof(T) == 4)
    return VEK_FN(vek_blas_qj_srotm);
  else
    return VEK_FN(vek_blas_qj_drotm);
}

template <class T>
std::vector<std::vector<T>> rotm_params() {
  const T nan = std::numeric_limits<T>::quiet_NaN();
  // Entries that a form must not read are set to NaN, which would spread into the vectors if they
  // were used. The row with a NaN flag expects the form of flag 0, and the row with flag -2 holds
  // ordinary numbers that must have no effect.
  return {{1, T(0.75), nan, nan, T(-1.25)},    {-1, T(0.75), T(-0.5), T(1.5), T(-1.25)}, {0, nan, T(0.3), T(-0.7), nan},
          {nan, nan, T(0.3), T(-0.7), nan},    {-2, T(3), T(3), T(3), T(3)},             {T(2.5), T(1e3), 7, 7, T(-1e-3)},
          {T(-0.5), T(1e-3), T(1e4), T(-3), 1}};
}

// Number of elements a strided vector spans: n = 5 with inc = -3 gives 1 + 4 * 3 = 13. An
// increment of 0 gives 1, and so does n <= 0, so a buffer always has at least one element.
i64 stored_count(i64 n, i64 inc) { return n <= 0 ? 1 : 1 + (n - 1) * (inc < 0 ? -inc : inc); }

template <class T>
void check_rotm_model() {
  auto f = rotm_kernel<T>();
  vt::Rng rng(31);
  const i64 incs[][2] = {{1, 1}, {2, 2}, {-1, -1}, {-3, -3}, {1, 2}, {-3, 2}, {2, -1}, {0, 1}, {1, 0}, {0, 0}, {3, 1}};
  const size_t offsets[] = {0, 4, 8, 12, 2};  // 2: not even aligned to a float
  for (const auto& p : rotm_params<T>()) {
    for (const auto& inc : incs) {
      for (size_t off : offsets) {
        for (i64 n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 67}) {
          if (off == 2 && n > 9) continue;
          const i64 cx = stored_count(n, inc[0]), cy = stored_count(n, inc[1]);
          // y gets a different offset from x for most values of off (4 gives 12, 12 gives 4), so
          // the two vectors are not merely shifted together.
          vt::Guarded<T> x(cx, off), y(cy, (off * 3) % 16);
          std::vector<T> vx(cx), vy(cy);
          rng.fill(vx.data(), cx, -4, 4);
          rng.fill(vy.data(), cy, -4, 4);
          x.assign(vx);
          y.assign(vy);
          // The model updates vx and vy in place after their contents have been copied into the
          // guarded buffers, so both sides start from the same data.
          rotm_model(n, vx, inc[0], vy, inc[1], p.data());
          const i64 nn = n;
          f(&nn, x.data(), &inc[0], y.data(), &inc[1], p.data());
          ASSERT_TRUE(x.canaries_intact() && y.canaries_intact());
          const std::vector<T> gx = x.values(), gy = y.values();
          // The loop covers every stored element and not just those the stride visits, so a write
          // into the gaps between them is caught as well.
          for (i64 i = 0; i < cx; ++i)
            ASSERT_BITEQ(gx[i], vx[i]) << "flag " << p[0] << " n " << n << " inc " << inc[0] << "," << inc[1] << " off " << off << " x[" << i << "]";
          for (i64 i = 0; i < cy; ++i)
            ASSERT_BITEQ(gy[i], vy[i]) << "flag " << p[0] << " n " << n << " inc " << inc[0] << "," << inc[1] << " off " << off << " y[" << i << "]";
        }
      }
    }
  }
}
TEST(GivensRotm, FollowsTheFormsBitForBitSingle) { check_rotm_model<float>(); }
TEST(GivensRotm, FollowsTheFormsBitForBitDouble) { check_rotm_model<double>(); }

// The contiguous path, the equal-increment path over arrays of twice the length and the general
// paths give the same bits for the same pairs.
template <class T>
void check_rotm_paths_agree() {
  auto f = rotm_kernel<T>();
  vt::Rng rng(41);
  for (const auto& p : rotm_params<T>()) {
    for (i64 n = 1; n <= 20; ++n) {
      std::vector<T> x0(n), y0(n);
      rng.fill(x0.data(), n, -3, 3);
      rng.fill(y0.data(), n, -3, 3);
      std::vector<T> cx = x0, cy = y0;
      const i64 one = 1;
      // The contiguous result of the kernel itself is the yardstick here. The test shows that the
      // paths agree with each other, while the model test shows that they are right.
      f(&n, cx.data(), &one, cy.data(), &one, p.data());
      // (2, 2) over arrays of 2n; (-1, -1); (1, 2).
      struct Layout {
        i64 incx, incy;
      };
      for (const Layout l : {Layout{2, 2}, Layout{-1, -1}, Layout{1, 2}, Layout{-2, 3}}) {
        const i64 ax = std::abs(l.incx), ay = std::abs(l.incy);
        std::vector<T> sx(n * ax, T(5)), sy(n * ay, T(5));
        // Element i of a strided vector with a negative increment lies at (n-1-i)*|inc|.
        auto at = [n](i64 i, i64 inc) { return (inc < 0 ? n - 1 - i : i) * std::abs(inc); };
        // Scattering puts logical element i where the kernel will look for it, so each layout
        // presents the same pairs in the same order. The gaps hold 5.
        for (i64 i = 0; i < n; ++i) sx[at(i, l.incx)] = x0[i], sy[at(i, l.incy)] = y0[i];
        f(&n, sx.data(), &l.incx, sy.data(), &l.incy, p.data());
        for (i64 i = 0; i < n; ++i) {
          ASSERT_BITEQ(sx[at(i, l.incx)], cx[i]) << "flag " << p[0] << " n " << n << " incs " << l.incx << "," << l.incy;
          ASSERT_BITEQ(sy[at(i, l.incy)], cy[i]) << "flag " << p[0] << " n " << n << " incs " << l.incx << "," << l.incy;
        }
      }
    }
  }
}
TEST(GivensRotm, PathsGiveIdenticalBitsSingle) { check_rotm_paths_agree<float>(); }
TEST(GivensRotm, PathsGiveIdenticalBitsDouble) { check_rotm_paths_agree<double>(); }

TEST(GivensRotm, QuickReturnsAndSwap) {
  auto f = VEK_FN(vek_blas_qj_drotm);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  vt::Guarded<double> x(6, 8), y(6, 0);
  const std::vector<double> x0{1, 2, 3, 4, 5, 6}, y0{-1, -2, -3, -4, -5, -6};
  x.assign(x0);
  y.assign(y0);
  const i64 one = 1, six = 6, zero = 0, minus = -2;
  // NaN entries behind the flag -2 would ruin the vectors if the kernel applied them instead of
  // returning.
  const double identity[5] = {-2, nan, nan, nan, nan};
  f(&six, x.data(), &one, y.data(), &one, identity);
  const double full[5] = {-1, 2, 3, 4, 5};
  // A count of zero or below must return before any element is touched, even though this param
  // describes a full matrix. The two comparisons after these calls cover all three quick returns
  // together.
  f(&zero, x.data(), &one, y.data(), &one, full);
  f(&minus, x.data(), &one, y.data(), &one, full);
  EXPECT_EQ(x.values(), x0);
  EXPECT_EQ(y.values(), y0);
  // flag 1 with h11 = h22 = 0: new x = y, new y = -x.
  const double swap[5] = {1, 0, nan, nan, 0};
  f(&six, x.data(), &one, y.data(), &one, swap);
  for (int i = 0; i < 6; ++i) {
    // For the first pair (1, -1), new x = 0 * 1 + (-1) = -1 and new y = -1 * 0 - 1 = -1, which are
    // the old y and the negated old x.
    EXPECT_EQ(x.values()[i], y0[i]);
    EXPECT_EQ(y.values()[i], -x0[i]);
  }
  EXPECT_TRUE(x.canaries_intact() && y.canaries_intact());
}

template <class T>
void check_rotm_oracle() {
  auto f = rotm_kernel<T>();
  auto reff = oracle::get<void(const i64*, T*, const i64*, T*, const i64*, const T*)>(oracle::lib::ref64, sizeof(T) == 4 ? "srotm_" : "drotm_");
  vt::Rng rng(51);
  const i64 incs[][2] = {{1, 1}, {2, 2}, {-1, -1}, {1, -2}, {3, 1}, {0, 1}};
  for (const auto& p : rotm_params<T>()) {
    if (std::isnan(p[0])) continue;  // the reference sends a NaN flag to another form
    for (const auto& inc : incs) {
      for (i64 n : {1, 2, 5, 8, 13, 100, 257}) {
        const i64 cx = stored_count(n, inc[0]), cy = stored_count(n, inc[1]);
        std::vector<T> x(cx), y(cy);
        rng.fill(x.data(), cx, -2, 2);
        rng.fill(y.data(), cy, -2, 2);
        // The copies are taken before the kernel runs, as both routines overwrite their vectors.
        std::vector<T> rx = x, ry = y;
        f(&n, x.data(), &inc[0], y.data(), &inc[1], p.data());
        reff(&n, rx.data(), &inc[0], ry.data(), &inc[1], p.data());
        // Equality is demanded bit by bit, unlike in the construction tests, and over the gaps of
        // the strided vectors too. The case with incx = 0 makes the result depend on the order of
        // updates, so that order must match the reference.
        for (i64 i = 0; i < cx; ++i) ASSERT_BITEQ(x[i], rx[i]) << "flag " << p[0] << " n " << n << " inc " << inc[0];
        for (i64 i = 0; i < cy; ++i) ASSERT_BITEQ(y[i], ry[i]) << "flag " << p[0] << " n " << n << " inc " << inc[1];
      }
    }
  }
}
TEST(GivensRotm, MatchesReferenceBitForBitSingle) { check_rotm_oracle<float>(); }
TEST(GivensRotm, MatchesReferenceBitForBitDouble) { check_rotm_oracle<double>(); }

}  // namespace
