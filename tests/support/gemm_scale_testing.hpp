// Tests of the scaling of C (mscale) and of the plain GEMM (pst), shared by both precisions.
//
// Every call is compared bit for bit (NaN matching any NaN) with a plain scalar model of the
// rounding order the precision follows; the rows below m and the columns beyond n must stay
// untouched, every canary intact, and the reference BLAS must agree within a rounding-error bound.
// The rules common to both precisions:
//   - mscale: C := beta*C, or +0.0 without reading C when beta compares equal to zero; no shortcut
//     for beta = 1;
//   - pst, m or n not positive: nothing; k <= 0: only the beta pass (beta = 1 leaves C, beta = 0
//     stores +0.0, anything else gives beta*C);
//   - pst, update form (NN, NT): beta pass, then for each column and each l in increasing order
//     t = alpha*b(l, j) once and C(i, j) += t*A(i, l) (the precision's model adds its exceptions);
//   - pst, dot form (TN, TT): a split sum s of the products, then beta*C + alpha*s, or alpha*s for
//     beta = 0 (the precision's model says how the sum is split);
//   - every option character other than 'N' and 'n' means transposed.
//
// The tests are type-parameterised over a traits struct that a precision's test program defines
// and instantiates them with (GEMM_SCALE_TESTS(Prefix, Traits)). The traits hold:
//   value, precision            the element type and "double" / "single" (the test names)
//   pst_fn, mscale_fn           the types of the exports; pst(), mscale() the exports themselves
//   oracle_name                 the reference BLAS routine ("dgemm_" / "sgemm_")
//   denormal                    a subnormal value of the type
//   oracle_floor                an absolute slack added to the reference bound (underflow)
//   sweep_max                   the largest m and n of the small-size sweep
//   larger_shapes[]             the shapes beyond the sweep (common_larger_shapes)
//   draw_placement(rng)         the placements the sweeps draw (offsets and paddings that matter)
//   model_pst(operands, C)      the model of pst applied to C
#ifndef VEK_TEST_GEMM_SCALE_TESTING_HPP
#define VEK_TEST_GEMM_SCALE_TESTING_HPP

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace gemm_scale_testing {

using vt::i64;

template <class T>
bool same(T x, T y) {
  return vt::same_bits(x, y) || (std::isnan(x) && std::isnan(y));
}
inline unsigned phase16(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 15u); }

template <class T>
struct special {
  static constexpr T qnan = std::numeric_limits<T>::quiet_NaN();
  static constexpr T inf = std::numeric_limits<T>::infinity();
  static constexpr T snan = std::numeric_limits<T>::signaling_NaN();
};

// Names the instantiations after the precision: Prefix/Suite/double.Test.
struct traits_name {
  template <class P>
  static std::string GetName(int) {
    return P::precision;
  }
};

template <class P>
typename P::pst_fn* oracle_gemm() {
  static typename P::pst_fn* f = oracle::get<typename P::pst_fn>(oracle::lib::ref64, P::oracle_name);
  return f;
}

// A shape of pst beyond the small-size sweep.
struct shape {
  i64 m, n, k;
};

// ---- one call of pst ----

// Operands of one call: values (as the routine sees them) and the addresses they lie at.
template <class T>
struct operands {
  char ta, tb;
  i64 m, n, k;
  T alpha, beta;
  std::vector<T> a;
  const T* a_at;
  i64 lda;
  std::vector<T> b;
  const T* b_at;
  i64 ldb;
  const T* c_at;
  i64 ldc;
};

// Where the operands lie: byte offsets past a 64-byte boundary and leading-dimension padding.
struct placement {
  size_t off_a = 0, off_b = 0, off_c = 0;
  i64 pad_a = 0, pad_b = 0, pad_c = 0;
};

// The shapes beyond the sweep that both precisions run: several blocks of depth for few rows
// (3 x 9 by 150, 2 x 11 by 200, 2 x 2, 1 x 17 by 130), the rows taken in several chunks in the dot
// form (61 x 3 by 700, 70 x 5 by 400), unrolled blocks of 16 rows with peels (37, 21), the
// short-depth form (150, 131, 262 rows with k < 8), and wider blocks of every kind.
inline constexpr shape common_larger_shapes[] = {
    {17, 13, 67}, {33, 7, 100}, {64, 65, 9},  {5, 40, 129}, {100, 3, 50},  {3, 100, 33},
    {2, 2, 1000}, {3, 9, 150},  {2, 11, 200}, {1, 17, 130}, {61, 3, 700},  {70, 5, 400},
    {37, 6, 21},  {21, 21, 21}, {150, 5, 3},  {131, 3, 7},  {262, 2, 5},   {9, 6, 4}};

// A placement with each offset, then each padding, drawn uniformly from the given tables.
template <size_t NO, size_t NP>
placement draw_placement_from(vt::Rng& rng, const size_t (&offs)[NO], const i64 (&pads)[NP]) {
  auto pick = [&](auto& arr) { return arr[rng.engine()() % (sizeof arr / sizeof arr[0])]; };
  placement p;
  p.off_a = pick(offs), p.off_b = pick(offs), p.off_c = pick(offs);
  p.pad_a = pick(pads), p.pad_b = pick(pads), p.pad_c = pick(pads);
  return p;
}

// How C is filled before the call.
enum class c_fill { random, specials };

template <class T>
struct call {
  char ta = 'N', tb = 'N';
  i64 m = 0, n = 0, k = 0;
  T alpha = 1, beta = 1;
  placement at;
  c_fill fill = c_fill::random;
  bool oracle = true;
};

template <class T>
std::string describe(const call<T>& cl) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "pst(%c%c m=%lld n=%lld k=%lld alpha=%g beta=%g; A +%zu pad %lld, B +%zu pad %lld, C +%zu pad %lld)",
                cl.ta, cl.tb, (long long)cl.m, (long long)cl.n, (long long)cl.k, double(cl.alpha), double(cl.beta),
                cl.at.off_a, (long long)cl.at.pad_a, cl.at.off_b, (long long)cl.at.pad_b, cl.at.off_c,
                (long long)cl.at.pad_c);
  return buf;
}

// C after the call, and the model's C.
template <class T>
struct outcome {
  std::vector<T> got, want;
};

// A prepared call: operand buffers filled from rng at their placements; run() calls pst and checks
// the model, the untouched parts of C, every canary and (optionally) the reference BLAS.
template <class P>
class pst_case {
 public:
  using T = typename P::value;

  pst_case(const call<T>& cl, vt::Rng& rng)
      : cl_(cl),
        rows_a_(!vt::transposed(cl.ta) ? cl.m : cl.k),
        cols_a_(!vt::transposed(cl.ta) ? cl.k : cl.m),
        rows_b_(!vt::transposed(cl.tb) ? cl.k : cl.n),
        cols_b_(!vt::transposed(cl.tb) ? cl.n : cl.k),
        lda_(std::max<i64>(rows_a_, 1) + cl.at.pad_a),
        ldb_(std::max<i64>(rows_b_, 1) + cl.at.pad_b),
        ldc_(std::max<i64>(cl.m, 1) + cl.at.pad_c),
        a_(static_cast<size_t>(lda_ * std::max<i64>(cols_a_, 0)), cl.at.off_a),
        b_(static_cast<size_t>(ldb_ * std::max<i64>(cols_b_, 0)), cl.at.off_b),
        c_(static_cast<size_t>(ldc_ * (std::max<i64>(cl.n, 0) + 1)), cl.at.off_c) {
    std::vector<T> v(a_.size());
    rng.fill(v.data(), v.size());
    a_.assign(v);
    v.resize(b_.size());
    rng.fill(v.data(), v.size());
    b_.assign(v);
    v.resize(c_.size());
    rng.fill(v.data(), v.size());
    if (cl.fill == c_fill::specials) {
      using S = special<T>;
      const T specials[] = {S::qnan, S::inf, -S::inf, T(-0.0), S::snan};
      for (size_t q = 0; q < v.size(); ++q)
        if (q % 2 == 0) v[q] = specials[(q / 2) % 5];
    }
    c_.assign(v);
  }

  std::vector<T> a_values() const { return a_.values(); }
  std::vector<T> b_values() const { return b_.values(); }
  vt::Guarded<T>& a() { return a_; }
  vt::Guarded<T>& b() { return b_; }
  vt::Guarded<T>& c() { return c_; }
  i64 lda() const { return lda_; }
  i64 ldb() const { return ldb_; }
  i64 ldc() const { return ldc_; }
  const call<T>& the_call() const { return cl_; }

  operands<T> model_operands() const {
    return operands<T>{cl_.ta,    cl_.tb, cl_.m,       cl_.n,     cl_.k, cl_.alpha, cl_.beta, a_.values(),
                       a_.data(), lda_,   b_.values(), b_.data(), ldb_,  c_.data(), ldc_};
  }

  // Calls pst and checks everything; fills out with C after the call and the model's C.
  ::testing::AssertionResult run(outcome<T>* out = nullptr) {
    const std::vector<T> before = c_.values();
    std::vector<T> want = before;
    P::model_pst(model_operands(), want);

    const char ta = cl_.ta, tb = cl_.tb;
    P::pst()(&ta, &tb, &cl_.m, &cl_.n, &cl_.k, &cl_.alpha, a_.data(), &lda_, b_.data(), &ldb_, &cl_.beta, c_.data(),
             &ldc_);
    const std::vector<T> got = c_.values();
    if (out) *out = outcome<T>{got, want};

    if (!a_.canaries_intact() || !b_.canaries_intact() || !c_.canaries_intact())
      return ::testing::AssertionFailure() << describe(cl_) << ": wrote outside the operands";
    for (i64 j = 0; j <= std::max<i64>(cl_.n, 0); ++j) {
      for (i64 i = 0; i < ldc_; ++i) {
        const size_t q = static_cast<size_t>(i + j * ldc_);
        const bool inside = i < cl_.m && j < cl_.n;
        if (!inside && !vt::same_bits(got[q], before[q]))
          return ::testing::AssertionFailure() << describe(cl_) << ": C(" << i << ", " << j
                                               << ") outside the block changed";
        if (inside && !same(got[q], want[q]))
          return ::testing::AssertionFailure() << describe(cl_) << ": C(" << i << ", " << j << ") = " << vt::hex(got[q])
                                               << ", model " << vt::hex(want[q]);
      }
    }
    if (cl_.oracle && cl_.fill == c_fill::random && cl_.m > 0 && cl_.n > 0) return check_oracle(before, got);
    return ::testing::AssertionSuccess();
  }

 private:
  // The reference BLAS on the same operands, within a rounding-error bound per element (worked out
  // in double).
  ::testing::AssertionResult check_oracle(const std::vector<T>& before, const std::vector<T>& got) {
    std::vector<T> ref = before;
    const char ta = !vt::transposed(cl_.ta) ? 'N' : 'T', tb = !vt::transposed(cl_.tb) ? 'N' : 'T';
    const i64 ldc = ldc_;
    oracle_gemm<P>()(&ta, &tb, &cl_.m, &cl_.n, &cl_.k, &cl_.alpha, a_.data(), &lda_, b_.data(), &ldb_, &cl_.beta,
                     ref.data(), &ldc);
    const std::vector<T> av = a_.values(), bv = b_.values();
    const double eps = std::numeric_limits<T>::epsilon();
    for (i64 j = 0; j < cl_.n; ++j) {
      for (i64 i = 0; i < cl_.m; ++i) {
        const size_t q = static_cast<size_t>(i + j * ldc_);
        double mag = 0.0;
        for (i64 l = 0; l < cl_.k; ++l) {
          const double x = !vt::transposed(cl_.ta) ? av[static_cast<size_t>(i + l * lda_)] : av[static_cast<size_t>(l + i * lda_)];
          const double y = !vt::transposed(cl_.tb) ? bv[static_cast<size_t>(l + j * ldb_)] : bv[static_cast<size_t>(j + l * ldb_)];
          mag += std::fabs(x * y);
        }
        const double bound = 2.0 * (std::max<i64>(cl_.k, 0) + 4) * eps *
                                 (std::fabs(double(cl_.alpha)) * mag + std::fabs(double(cl_.beta) * before[q])) +
                             P::oracle_floor;
        if (std::isnan(ref[q]) || std::isnan(got[q])) {
          if (std::isnan(ref[q]) != std::isnan(got[q]))
            return ::testing::AssertionFailure() << describe(cl_) << ": C(" << i << ", " << j << ") = " << got[q]
                                                 << ", reference " << ref[q];
          continue;
        }
        if (!(std::fabs(double(got[q]) - double(ref[q])) <= bound))
          return ::testing::AssertionFailure() << describe(cl_) << ": C(" << i << ", " << j << ") = " << got[q]
                                               << ", reference " << ref[q] << " beyond " << bound;
      }
    }
    return ::testing::AssertionSuccess();
  }

  call<T> cl_;
  i64 rows_a_, cols_a_, rows_b_, cols_b_, lda_, ldb_, ldc_;
  vt::Guarded<T> a_, b_, c_;
};

template <class P>
::testing::AssertionResult run_pst(const call<typename P::value>& cl, vt::Rng& rng,
                                   outcome<typename P::value>* out = nullptr) {
  pst_case<P> pc(cl, rng);
  return pc.run(out);
}

// ---- one call of mscale ----

template <class T>
struct scale_case {
  i64 m, n, pad;
  size_t off;
  T beta;
};

template <class P>
::testing::AssertionResult run_mscale(const scale_case<typename P::value>& sc, vt::Rng& rng) {
  using T = typename P::value;
  using S = special<T>;
  const i64 ldc = std::max<i64>(sc.m, 1) + sc.pad;
  const i64 cols = std::max<i64>(sc.n, 0) + 1;
  vt::Guarded<T> c(static_cast<size_t>(ldc * cols), sc.off);
  std::vector<T> v(c.size());
  rng.fill(v.data(), v.size());
  const T specials[] = {S::qnan, S::inf, -S::inf, T(-0.0), T(0.0), P::denormal};
  for (size_t q = 0; q < v.size(); q += 3) v[q] = specials[(q / 3) % 6];
  c.assign(v);
  P::mscale()(&sc.m, &sc.n, &sc.beta, c.data(), &ldc);
  const std::vector<T> got = c.values();
  char what[128];
  std::snprintf(what, sizeof what, "mscale(m=%lld n=%lld beta=%g ldc=%lld, C +%zu)", (long long)sc.m, (long long)sc.n,
                double(sc.beta), (long long)ldc, sc.off);
  if (!c.canaries_intact()) return ::testing::AssertionFailure() << what << ": wrote outside C";
  for (i64 j = 0; j < cols; ++j) {
    for (i64 i = 0; i < ldc; ++i) {
      const size_t q = static_cast<size_t>(i + j * ldc);
      const bool inside = i < sc.m && j < sc.n;
      if (!inside) {
        if (!vt::same_bits(got[q], v[q]))
          return ::testing::AssertionFailure() << what << ": C(" << i << ", " << j << ") outside the block changed";
        continue;
      }
      const T want = sc.beta == T(0) ? T(0) : sc.beta * v[q];
      if (!same(got[q], want))
        return ::testing::AssertionFailure() << what << ": C(" << i << ", " << j << ") = " << vt::hex(got[q])
                                             << ", want " << vt::hex(want);
    }
  }
  return ::testing::AssertionSuccess();
}

// ---- the four cases of pst ----

struct form {
  const char* name;
  char ta, tb;
  const char* spellings_a;
  const char* spellings_b;
};
inline constexpr form forms[] = {
    {"NN", 'N', 'N', "Nn", "Nn"},
    {"NT", 'N', 'T', "Nn", "TtCc"},
    {"TN", 'T', 'N', "TtCc", "Nn"},
    {"TT", 'T', 'T', "TtCc", "TtCc"},
};

// ======================================================================================
// mscale
// ======================================================================================

template <class P>
class Mscale : public ::testing::Test {};
TYPED_TEST_SUITE_P(Mscale);

// Rows across every peel, vector and unrolled-block boundary of either precision; n = 3 and n = 5
// around a group of four columns; C anywhere in the line, off the element grid included.
TYPED_TEST_P(Mscale, EveryElementScaledOrClearedAcrossShapesAndPlacements) {
  using T = typename TypeParam::value;
  using S = special<T>;
  vt::Rng rng(11);
  const T betas[] = {T(0.0), T(-0.0), T(1.0), T(2.5), T(-1.5), S::qnan, S::inf, TypeParam::denormal};
  const i64 ms[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 19, 20, 33, 36};
  int failures = 0;
  for (i64 m : ms)
    for (i64 n = 0; n <= 5; ++n)
      for (i64 pad : {0, 1, 2, 3})
        for (size_t off : {0u, 4u, 8u, 12u, 2u})
          for (T beta : betas) {
            auto r = run_mscale<TypeParam>({m, n, pad, off, beta}, rng);
            EXPECT_TRUE(r);
            if (!r && ++failures > 5) return;
          }
}

// No shortcut for beta = 1: every element is multiplied, which a signalling NaN shows by coming
// back quiet, while the other elements keep their bits.
TYPED_TEST_P(Mscale, UnitBetaStillMultiplies) {
  using T = typename TypeParam::value;
  using S = special<T>;
  {
    vt::Guarded<T> c(10, sizeof(T));  // one element past a 16-byte boundary (element access: on its grid)
    const T vals[] = {S::snan, T(1.5), T(-0.0), S::snan, S::inf, T(3.0), TypeParam::denormal, S::snan, T(-2.0), S::snan};
    for (int q = 0; q < 10; ++q) c[q] = vals[q];
    const i64 m = 5, n = 2, ldc = 5;
    const T beta = 1;
    TypeParam::mscale()(&m, &n, &beta, c.data(), &ldc);
    for (int q = 0; q < 10; ++q) {
      if (std::isnan(vals[q])) EXPECT_FALSE(vt::same_bits(c[q], vals[q])) << "element " << q << " was not multiplied";
      else EXPECT_BITEQ(c[q], vals[q]);
    }
    EXPECT_TRUE(c.canaries_intact());
  }
}

TYPED_TEST_P(Mscale, EmptyOrNegativeSizesTouchNothing) {
  using T = typename TypeParam::value;
  vt::Rng rng(12);
  for (auto [m, n] : {std::pair<i64, i64>{0, 3}, {3, 0}, {-1, 3}, {3, -2}, {0, 0}})
    for (T beta : {T(0.0), special<T>::qnan, T(2.0)}) EXPECT_TRUE(run_mscale<TypeParam>({m, n, 1, 8, beta}, rng));
}

REGISTER_TYPED_TEST_SUITE_P(Mscale, EveryElementScaledOrClearedAcrossShapesAndPlacements, UnitBetaStillMultiplies,
                            EmptyOrNegativeSizesTouchNothing);

// ======================================================================================
// pst
// ======================================================================================

template <class P>
class Pst : public ::testing::Test {};
TYPED_TEST_SUITE_P(Pst);

// Every size of m and n up to the precision's limit with k 0..40, in all four cases with the
// option spellings, placements and scalars drawn at random.
TYPED_TEST_P(Pst, ModelOrderForEverySmallSizeByDepth40) {
  using T = typename TypeParam::value;
  const T alphas[] = {T(1.0), T(-1.0), T(0.75), T(0.0)};
  const T betas[] = {T(0.0), T(-0.0), T(1.0), T(2.5), special<T>::qnan};
  for (const form& f : forms) {
    SCOPED_TRACE(f.name);
    vt::Rng rng(100 + f.ta * 3 + f.tb);
    int failures = 0;
    for (i64 m = 0; m <= TypeParam::sweep_max && failures <= 5; ++m)
      for (i64 n = 0; n <= TypeParam::sweep_max && failures <= 5; ++n)
        for (i64 k = 0; k <= 40 && failures <= 5; ++k) {
          call<T> cl;
          cl.ta = f.spellings_a[rng.engine()() % std::strlen(f.spellings_a)];
          cl.tb = f.spellings_b[rng.engine()() % std::strlen(f.spellings_b)];
          cl.m = m, cl.n = n, cl.k = k;
          cl.alpha = alphas[rng.engine()() % 4];
          cl.beta = betas[rng.engine()() % 5];
          cl.at = TypeParam::draw_placement(rng);
          auto r = run_pst<TypeParam>(cl, rng);
          EXPECT_TRUE(r);
          failures += !r;
        }
  }
}

TYPED_TEST_P(Pst, ModelOrderForLargerShapes) {
  using T = typename TypeParam::value;
  for (const form& f : forms) {
    SCOPED_TRACE(f.name);
    vt::Rng rng(200 + f.ta * 3 + f.tb);
    for (const auto& s : TypeParam::larger_shapes)
      for (int rep = 0; rep < 2; ++rep) {
        call<T> cl;
        cl.ta = f.ta, cl.tb = f.tb, cl.m = s.m, cl.n = s.n, cl.k = s.k;
        cl.alpha = rep ? T(-0.75) : T(1.0);
        cl.beta = rep ? T(2.5) : T(1.0);
        cl.at = TypeParam::draw_placement(rng);
        EXPECT_TRUE(run_pst<TypeParam>(cl, rng));
      }
  }
}

// With k = 0 only beta acts: C unchanged bit for bit for beta = 1 (signalling NaNs and -0.0
// included), +0.0 for beta = 0 whatever C holds and whatever alpha is, beta*C otherwise (so -0.0
// stays -0.0 for beta = 2.5, where adding alpha*0 would turn it into +0.0, and an infinite alpha
// makes no NaN).
TYPED_TEST_P(Pst, ZeroDepthAppliesOnlyBeta) {
  using T = typename TypeParam::value;
  using S = special<T>;
  for (const form& f : forms) {
    SCOPED_TRACE(f.name);
    vt::Rng rng(300);
    for (i64 k : {0, -1})
      for (T alpha : {T(0.75), T(-1.0), S::inf})
        for (T beta : {T(1.0), T(0.0), T(-0.0), T(2.5), S::qnan}) {
          call<T> cl;
          cl.ta = f.ta, cl.tb = f.tb, cl.m = 5, cl.n = 3, cl.k = k, cl.alpha = alpha, cl.beta = beta;
          cl.at.pad_c = 2;
          cl.fill = c_fill::specials;
          pst_case<TypeParam> pc(cl, rng);
          const std::vector<T> before = pc.c().values();
          outcome<T> out;
          EXPECT_TRUE(pc.run(&out));
          for (i64 j = 0; j < cl.n; ++j)
            for (i64 i = 0; i < cl.m; ++i) {
              const size_t q = static_cast<size_t>(i + j * pc.ldc());
              const T c0 = before[q];
              if (beta == T(1.0)) EXPECT_TRUE(vt::same_bits(out.got[q], c0)) << "beta 1 must leave C alone";
              else if (beta == T(0.0)) EXPECT_BITEQ(out.got[q], T(0.0));
              else if (beta == T(2.5)) EXPECT_TRUE(same(out.got[q], T(T(2.5) * c0)));
              else EXPECT_TRUE(std::isnan(out.got[q]));
            }
        }
  }
}

// beta = 0: C is never read, so NaN and infinities in it vanish; a NaN beta makes every element NaN.
TYPED_TEST_P(Pst, ZeroBetaNeverReadsCAndNanBetaPoisons) {
  using T = typename TypeParam::value;
  for (const form& f : forms) {
    SCOPED_TRACE(f.name);
    vt::Rng rng(400);
    for (auto [m, n, k] :
         {std::tuple<i64, i64, i64>{1, 1, 1}, {5, 3, 9}, {8, 5, 17}, {11, 7, 4}, {2, 9, 3}, {19, 2, 6}})
      for (T beta : {T(0.0), T(-0.0), special<T>::qnan}) {
        call<T> cl;
        cl.ta = f.ta, cl.tb = f.tb, cl.m = m, cl.n = n, cl.k = k, cl.alpha = T(-1.0), cl.beta = beta;
        cl.at.pad_c = 1;
        cl.fill = c_fill::specials;
        pst_case<TypeParam> pc(cl, rng);
        outcome<T> out;
        EXPECT_TRUE(pc.run(&out));
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) {
            const T v = out.got[static_cast<size_t>(i + j * pc.ldc())];
            if (beta == T(0.0)) EXPECT_TRUE(std::isfinite(v)) << "C(" << i << ", " << j << ") = " << v;
            else EXPECT_TRUE(std::isnan(v));
          }
      }
  }
}

// alpha = 0 is not special: an infinite element of A or B still meets a zero multiplier and
// makes NaN (the update form forms t = 0*Inf; the dot form 0*Inf after the sum).
TYPED_TEST_P(Pst, ZeroAlphaStillReadsTheOperands) {
  using T = typename TypeParam::value;
  for (const form& f : forms) {
    SCOPED_TRACE(f.name);
    vt::Rng rng(500);
    const i64 m = 5, n = 3, k = 6, i0 = 2, j0 = 1, l0 = 4;
    for (bool in_a : {true, false}) {
      call<T> cl;
      cl.ta = f.ta, cl.tb = f.tb, cl.m = m, cl.n = n, cl.k = k, cl.alpha = T(0.0), cl.beta = T(1.0);
      cl.oracle = false;
      pst_case<TypeParam> pc(cl, rng);
      if (in_a) pc.a()[static_cast<size_t>(!vt::transposed(f.ta) ? i0 + l0 * pc.lda() : l0 + i0 * pc.lda())] = special<T>::inf;
      else pc.b()[static_cast<size_t>(!vt::transposed(f.tb) ? l0 + j0 * pc.ldb() : j0 + l0 * pc.ldb())] = special<T>::inf;
      outcome<T> out;
      EXPECT_TRUE(pc.run(&out));
      for (i64 j = 0; j < n; ++j)
        for (i64 i = 0; i < m; ++i) {
          const bool hit = in_a ? i == i0 : j == j0;
          EXPECT_EQ(std::isnan(out.got[static_cast<size_t>(i + j * pc.ldc())]), hit)
              << (in_a ? "Inf in A" : "Inf in B") << ", C(" << i << ", " << j << ")";
        }
    }
  }
}

TYPED_TEST_P(Pst, EmptySizesTouchNothing) {
  using T = typename TypeParam::value;
  vt::Rng rng(600);
  for (const form& f : forms)
    for (auto [m, n] : {std::pair<i64, i64>{0, 4}, {4, 0}, {0, 0}, {-1, 3}, {3, -1}})
      for (T beta : {special<T>::qnan, T(0.0)}) {
        call<T> cl;
        cl.ta = f.ta, cl.tb = f.tb, cl.m = m, cl.n = n, cl.k = 3, cl.beta = beta;
        cl.at.pad_c = 3;
        EXPECT_TRUE(run_pst<TypeParam>(cl, rng));
      }
}

// Every character other than 'N' and 'n' means transposed: the spellings of one case give the same
// bits on the same operands, padding of C and canaries untouched.
TYPED_TEST_P(Pst, OptionSpellingsAgree) {
  using T = typename TypeParam::value;
  vt::Rng rng(700);
  const std::vector<char> as_is = {'N', 'n'};
  const std::vector<char> transposed = {'T', 't', 'C', 'c', 'X', '?'};
  for (bool ta : {false, true})
    for (bool tb : {false, true}) {
      call<T> cl;
      cl.ta = ta ? 'T' : 'N', cl.tb = tb ? 'T' : 'N', cl.m = 7, cl.n = 5, cl.k = 19, cl.alpha = T(0.75),
      cl.beta = T(2.5);
      cl.at.pad_c = 1;
      pst_case<TypeParam> first(cl, rng);
      const std::vector<T> c0 = first.c().values();
      outcome<T> ref;
      ASSERT_TRUE(first.run(&ref));
      const i64 lda = first.lda(), ldb = first.ldb(), ldc = first.ldc();
      for (char sa : ta ? transposed : as_is)
        for (char sb : tb ? transposed : as_is) {
          first.c().assign(c0);
          TypeParam::pst()(&sa, &sb, &cl.m, &cl.n, &cl.k, &cl.alpha, first.a().data(), &lda, first.b().data(), &ldb,
                           &cl.beta, first.c().data(), &ldc);
          EXPECT_TRUE(first.a().canaries_intact() && first.b().canaries_intact() && first.c().canaries_intact())
              << "options " << sa << sb;
          const std::vector<T> got = first.c().values();
          for (size_t q = 0; q < got.size(); ++q)
            ASSERT_TRUE(vt::same_bits(got[q], ref.got[q])) << "options " << sa << sb << ", element " << q;
        }
    }
}

// Signed zeros: with products of -0.0 the sums start from +0.0 (a partial sum or a short sum that
// takes only -0.0 products is +0.0), and the beta pass of beta = 0 stores +0.0. Operands made of
// +0.0, -0.0 and +-1 give zero sums of either sign in every order.
TYPED_TEST_P(Pst, SignedZerosFollowTheOrder) {
  using T = typename TypeParam::value;
  vt::Rng rng(950);
  const T values[] = {T(-0.0), T(0.0), T(-0.0), T(1.0), T(-1.0), T(-0.0)};
  int failures = 0;
  for (const form& f : forms)
    for (i64 k = 1; k <= 12; ++k)
      for (T beta : {T(0.0), T(1.0), T(-1.0)})
        for (int rep = 0; rep < 4; ++rep) {
          call<T> cl;
          cl.ta = f.ta, cl.tb = f.tb, cl.m = 9, cl.n = 5, cl.k = k, cl.alpha = rep % 2 ? T(-1.0) : T(1.0), cl.beta = beta;
          cl.oracle = false;
          pst_case<TypeParam> pc(cl, rng);
          for (size_t q = 0; q < pc.a().size(); ++q) pc.a()[q] = values[rng.engine()() % 6];
          for (size_t q = 0; q < pc.b().size(); ++q) pc.b()[q] = values[rng.engine()() % 6];
          for (size_t q = 0; q < pc.c().size(); ++q) pc.c()[q] = rep < 2 ? T(-0.0) : T(0.0);
          auto r = pc.run();
          EXPECT_TRUE(r) << f.name;
          if (!r && ++failures > 5) return;
        }
}

// Single row, single column, one step of eight and one of one in the update form; the same product
// in the dot form.
TYPED_TEST_P(Pst, OneByOneDepthNine) {
  using T = typename TypeParam::value;
  vt::Rng rng(1000);
  for (const form& f : forms) {
    call<T> cl;
    cl.ta = f.ta, cl.tb = f.tb, cl.m = 1, cl.n = 1, cl.k = 9, cl.alpha = T(-0.75), cl.beta = T(2.5);
    EXPECT_TRUE(run_pst<TypeParam>(cl, rng)) << f.name;
  }
}

REGISTER_TYPED_TEST_SUITE_P(Pst, ModelOrderForEverySmallSizeByDepth40, ModelOrderForLargerShapes,
                            ZeroDepthAppliesOnlyBeta, ZeroBetaNeverReadsCAndNanBetaPoisons,
                            ZeroAlphaStillReadsTheOperands, EmptySizesTouchNothing, OptionSpellingsAgree,
                            SignedZerosFollowTheOrder, OneByOneDepthNine);

}  // namespace gemm_scale_testing

// Instantiates the shared tests for a precision: Prefix/Mscale/double.Test and so on.
#define GEMM_SCALE_TESTS(Prefix, Traits)                                      \
  namespace gemm_scale_testing {                                              \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Mscale, Traits, traits_name);        \
  INSTANTIATE_TYPED_TEST_SUITE_P(Prefix, Pst, Traits, traits_name);           \
  }

#endif  // VEK_TEST_GEMM_SCALE_TESTING_HPP
