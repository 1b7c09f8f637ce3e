// Symmetric and Hermitian rank-2k updates: x?syr2k for the four types and x?her2k.
//
// Oracle: the reference ?syr2k_ / ?her2k_ of the 64-bit-integer reference BLAS, within
// c*(k+2)*eps*(|alpha| sum (|opA(i,l)||opB(j,l)| + |opB(i,l)||opA(j,l)|) + |beta||C|) per element.
// The opposite strict triangle of C, the rows past the used parts and, for HER2K, the imaginary
// parts of the diagonal are NaN-poisoned; the first keep their bits, the diagonal ends with exact
// zero imaginary parts. Identities: syr2k(A, A) = 2 syrk(A), her2k(A, A, real alpha) = 2 herk(A).
#include <pthread.h>

#include <cmath>
#include <limits>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using ref_syr2k = void(const char*, const char*, const i64*, const i64*, const void*, const void*, const i64*,
                       const void*, const i64*, const void*, void*, const i64*, size_t, size_t);

enum class kind { symmetric, hermitian };

// Declared without a body, so an element type and kind with no MEMBER line below fails to compile
// instead of testing a wrong routine.
template <class T, kind K>
struct member;
// Builds both routine names by stringizing: dsyr2k gives the oracle symbol dsyr2k_ and the entry
// vek_blas_qj_xdsyr2k. S is the type of beta, real for HER2K even though alpha is complex there.
// nb is 64 for 16-byte elements and 128 for smaller ones; sweep() uses it to pick orders at and
// just past the block edge.
#define MEMBER(T, K, S, p, rank_k)                                         \
  template <>                                                              \
  struct member<T, K> {                                                    \
    using beta = S;                                                        \
    static constexpr const char* ref = #p "_";                             \
    static constexpr const char* entry = "vek_blas_qj_x" #p;               \
    static constexpr const char* syrk = "vek_blas_qj_x" #rank_k;           \
    static constexpr i64 nb = sizeof(T) == 16 ? 64 : 128;                  \
  };
MEMBER(float, kind::symmetric, float, ssyr2k, ssyrk)
MEMBER(double, kind::symmetric, double, dsyr2k, dsyrk)
MEMBER(vek_complex8, kind::symmetric, vek_complex8, csyr2k, csyrk)
MEMBER(vek_complex16, kind::symmetric, vek_complex16, zsyr2k, zsyrk)
MEMBER(vek_complex8, kind::hermitian, float, cher2k, cherk)
MEMBER(vek_complex16, kind::hermitian, double, zher2k, zherk)
#undef MEMBER

template <class S>
S scalar(double re, double im) {
  // Real types drop the imaginary part, so one scalar list serves every type: {1.5, -0.5} becomes
  // plain 1.5 for double.
  if constexpr (vt::is_complex<S>)
    return vt::make<S>(re, im);
  else
    return S(re);
}

// Under the processor emulator the sweeps keep one scalar pair of each kind and the orders at
// the block edges only.
bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

struct scalars {
  double ar, ai, br, bi;
};
// The pairs cover beta zero, beta one, alpha zero with beta 0, 2 and 1, and general values. The
// last entry alone has a complex beta, which HER2K sees as real 0.5.
const scalars scalar_list[] = {{1.5, -0.5, 0, 0}, {0.75, 0.25, 1, 0}, {0, 0, 0, 0},  {0, 0, 2, 0},
                               {0, 0, 1, 0},      {1.25, 0.5, -0.5, 0}, {1, 0, 3, 0}, {-1, 0.5, 0.5, 0.25}};

// Runs the oracle and the tested entry on copies of the same C, then judges each element by its
// position: bit-exact where nothing may be written, within the rounding bound elsewhere.
template <class T, kind K>
void check(char uplo, char trans, i64 n, i64 k, const scalars& sc, uint64_t seed = 1) {
  using R = vt::real_of<T>;
  using S = typename member<T, K>::beta;
  const char* name = member<T, K>::entry;
  const T alpha = scalar<T>(sc.ar, sc.ai);
  const S beta = scalar<S>(sc.br, sc.bi);
  // Every letter other than N or n counts as transposed.
  const bool herm = K == kind::hermitian, upper = vt::is_upper(uplo), tr = !(trans == 'N' || trans == 'n');
  const bool beta0 = sc.br == 0 && (herm || sc.bi == 0), beta1 = sc.br == 1 && (herm || sc.bi == 0);
  const bool alpha0 = sc.ar == 0 && (sc.ai == 0 || !vt::is_complex<T>);
  // With nothing to add and beta one, C must come back bit for bit. For HER2K that includes the
  // NaN imaginary parts of the diagonal, which are cleared only when real work is done.
  const bool quick = n == 0 || ((k == 0 || alpha0) && beta1);
  // The three leading dimensions differ in their padding, so passing one in place of another shows
  // up as wrong elements. They stay positive when rows is 0.
  const i64 rows = tr ? k : n, cols = tr ? n : k, lda = rows + 2, ldb = rows + 1, ldc = n + 3;
  vt::Rng rng(seed + static_cast<uint64_t>(n * 31 + k));
  const R q = std::numeric_limits<R>::quiet_NaN();
  std::vector<T> a(static_cast<size_t>(lda * (cols > 0 ? cols : 1))), b(static_cast<size_t>(ldb * (cols > 0 ? cols : 1)));
  rng.fill(a.data(), a.size());
  rng.fill(b.data(), b.size());
  for (i64 j = 0; j < cols; ++j) {
    // A routine that reads past the used rows picks up a NaN, which spreads into C and fails the
    // comparison.
    a[rows + j * lda] = scalar<T>(q, q);
    b[rows + j * ldb] = scalar<T>(q, q);
  }
  std::vector<T> c0(static_cast<size_t>(ldc * (n > 0 ? n : 1)));
  rng.fill(c0.data(), c0.size());
  auto in_tri = [&](i64 i, i64 j) { return i < n && (upper ? i <= j : i >= j); };
  for (i64 j = 0; j < n; ++j) {
    // With beta zero the used triangle is poisoned too: old values must be overwritten, not
    // multiplied by zero, because 0 * NaN is still NaN.
    for (i64 i = 0; i < ldc; ++i)
      if (!in_tri(i, j) || beta0) c0[i + j * ldc] = scalar<T>(q, q);
    if constexpr (vt::is_complex<T>)
      if (herm && !beta0) c0[j + j * ldc] = vt::make<T>(vt::re(c0[j + j * ldc]), q);
  }
  std::vector<T> mine = c0, ref = c0;
  // The oracle starts from zeros here, so its result does not depend on how it treats NaN under a
  // zero beta.
  if (beta0)
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < n; ++i)
        if (in_tri(i, j)) ref[i + j * ldc] = T{};
  // The oracle gets normalized letters, while the tested entry gets the caller's own. So 'C' on a
  // symmetric update is expected to act as a plain 'T', and 'T' on a Hermitian one as 'C'.
  const char ru = upper ? 'U' : 'L', rt = tr ? (herm ? 'C' : 'T') : 'N';
  // The two trailing ones are the hidden Fortran lengths of the character arguments.
  oracle::get<ref_syr2k>(oracle::lib::ref64, member<T, K>::ref)(&ru, &rt, &n, &k, &alpha, a.data(), &lda, b.data(),
                                                                &ldb, &beta, ref.data(), &ldc, 1, 1);
  vt::fn<void(VEK_SYR2K_ARGS(T, S, T))>(name)(&uplo, &trans, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta,
                                               mine.data(), &ldc);
  // Magnitudes of op(A) and op(B), stored by rows as i * k + l. Conjugation does not change a
  // magnitude, so the same tables serve 'T' and 'C'.
  std::vector<long double> abs_a(static_cast<size_t>(n * k)), abs_b(abs_a.size());
  for (i64 i = 0; i < n; ++i)
    for (i64 l = 0; l < k; ++l) {
      abs_a[i * k + l] = std::abs(vt::wide(tr ? a[l + i * lda] : a[i + l * lda]));
      abs_b[i * k + l] = std::abs(vt::wide(tr ? b[l + i * ldb] : b[i + l * ldb]));
    }
  auto opa = [&](i64 i, i64 l) { return abs_a[i * k + l]; };
  auto opb = [&](i64 i, i64 l) { return abs_b[i * k + l]; };
  const long double eps = std::numeric_limits<R>::epsilon();
  int bad = 0;
  // Stops after five failures, so one broken case does not flood the log.
  for (i64 j = 0; j < n && bad < 5; ++j)
    for (i64 i = 0; i < ldc && bad < 5; ++i) {
      const size_t at = static_cast<size_t>(i + j * ldc);
      // Compared by bits because the poison is NaN, and NaN never equals itself.
      if (!in_tri(i, j) || quick) {
        if (!vt::same_bits(mine[at], c0[at])) ++bad, ADD_FAILURE() << name << " wrote " << i << "," << j;
        continue;
      }
      if constexpr (vt::is_complex<T>)
        if (herm && i == j && !vt::same_bits(vt::im(mine[at]), R(0)))
          ++bad, ADD_FAILURE() << name << " diagonal imaginary part at " << j;
      long double mag = 0;
      for (i64 l = 0; l < k; ++l) mag += opa(i, l) * opb(j, l) + opb(i, l) * opa(j, l);
      const std::complex<long double> o = vt::wide(c0[at]);
      // The old value enters the bound only where it is a number: not at all for beta zero, and by
      // its real part on a Hermitian diagonal, whose imaginary part is poison.
      const long double old = beta0 ? 0.0L : herm && i == j ? std::fabs(o.real()) : std::abs(o);
      // For float with k = 48 the factor is 8 * 50 * 1.19e-7, about 4.8e-5 of the summed
      // magnitudes. The tiny constant keeps the bound above zero when both scalars are zero.
      const long double bound =
          8 * (k + 2) * eps * (std::abs(vt::wide(alpha)) * mag + std::abs(vt::wide(beta)) * old) + 1e-30L;
      const std::complex<long double> m = vt::wide(mine[at]), r = vt::wide(ref[at]);
      const long double diff = herm && i == j ? std::fabs(m.real() - r.real()) : std::abs(m - r);
      // Written as a negated <= so that a NaN difference fails; diff > bound would let it pass.
      if (!(diff <= bound))
        ++bad, ADD_FAILURE() << name << " " << uplo << trans << " n=" << n << " k=" << k << " alpha=" << sc.ar
                             << " beta=" << sc.br << " at " << i << "," << j << " diff " << diff << " bound " << bound;
    }
}

template <class T, kind K>
void sweep() {
  const i64 nb = member<T, K>::nb;
  const char t = K == kind::symmetric ? 'T' : 'C';
  for (char u : {'U', 'L'})
    for (char tr : {'N', t})
      for (i64 n : {i64{0}, i64{1}, nb, nb + 1, i64{200}})
        for (i64 k : {0, 1, 48})
          for (const scalars& sc : scalar_list) {
            // The largest order keeps only pairs that do a full update: with k of 1 or 48, the
            // four entries whose alpha is nonzero and whose beta is not one.
            if (n == 200 && (sc.ar == 0 || k == 0 || sc.br == 1)) continue;
            // For orders above 1 this leaves the 1.25 pair and the three with alpha zero.
            if (emulated() && n > 1 && sc.ar != 1.25 && sc.ar != 0) continue;
            check<T, K>(u, tr, n, k, sc);
          }
  // Both cases of each letter, including the transpose letter that is not the kind's own; check()
  // maps them for the oracle.
  const char* letters = K == kind::symmetric ? "NnTtCc" : "NnCcTt";
  // 'Q' is neither triangle letter; vt::is_upper decides which triangle is expected for it.
  for (char u : {'U', 'u', 'L', 'l', 'Q'})
    for (const char* tr = letters; *tr; ++tr) check<T, K>(u, *tr, 70, 5, scalar_list[7]);
}

TEST(Syr2k, MatchesReference) {
  sweep<float, kind::symmetric>();
  sweep<double, kind::symmetric>();
  sweep<vek_complex8, kind::symmetric>();
  sweep<vek_complex16, kind::symmetric>();
  sweep<vek_complex8, kind::hermitian>();
  sweep<vek_complex16, kind::hermitian>();
}

// syr2k(A, A) = 2 syrk(A) and her2k(A, A, real alpha) = 2 herk(A), to rounding.
template <class T, kind K>
void identity() {
  using R = vt::real_of<T>;
  using S = typename member<T, K>::beta;
  const i64 n = 150, k = 40, ld = n + 1;
  const char t = K == kind::symmetric ? 'T' : 'C';
  for (char u : {'U', 'L'})
    for (char tr : {'N', t}) {
      const i64 lda = tr == 'N' ? ld : k + 1, cols = tr == 'N' ? k : n;
      vt::Rng rng(9);
      std::vector<T> a(static_cast<size_t>(lda * cols)), c(static_cast<size_t>(ld * n));
      rng.fill(a.data(), a.size());
      rng.fill(c.data(), c.size());
      // A Hermitian C has a real diagonal, so both routines start from valid input.
      for (i64 j = 0; j < n; ++j)
        if constexpr (vt::is_complex<T>)
          if (K == kind::hermitian) c[j + j * ld] = vt::make<T>(vt::re(c[j + j * ld]), 0);
      std::vector<T> two = c, once = c;
      const T alpha = scalar<T>(0.75, 0);
      const S beta = scalar<S>(0.5, 0);
      vt::fn<void(VEK_SYR2K_ARGS(T, S, T))>(member<T, K>::entry)(&u, &tr, &n, &k, &alpha, a.data(), &lda, a.data(),
                                                                  &lda, &beta, two.data(), &ld);
      // Twice the 0.75 above. Both values are exact in binary, so the scalars add no rounding of
      // their own.
      const S alpha2 = scalar<S>(1.5, 0);
      vt::fn<void(VEK_SYRK_ARGS(S, T))>(member<T, K>::syrk)(&u, &tr, &n, &k, &alpha2, a.data(), &lda, &beta,
                                                            once.data(), &ld);
      // With k = 40 this is 8 * 42 * 61 = 20496 eps, about 2.4e-3 for float and 4.6e-12 for
      // double.
      const long double tol = 8 * (k + 2) * std::numeric_limits<R>::epsilon() * (1.5L * k + 1);
      // Covers the whole buffer. The opposite triangle and the padding row began as equal copies,
      // so a stray write by one routine shows here as well.
      for (size_t i = 0; i < c.size(); ++i)
        ASSERT_LE(std::abs(vt::wide(two[i]) - vt::wide(once[i])), tol) << u << tr << " at " << i;
    }
}

TEST(Syr2k, TwiceTheRankKUpdate) {
  identity<float, kind::symmetric>();
  identity<double, kind::symmetric>();
  identity<vek_complex8, kind::symmetric>();
  identity<vek_complex16, kind::symmetric>();
  identity<vek_complex8, kind::hermitian>();
  identity<vek_complex16, kind::hermitian>();
}

// beta one multiplies nothing: an infinite element of C stays infinite instead of gaining a NaN
// part from (Inf + 0i)(1 + 0i); HER2K still clears the diagonal's imaginary parts.
template <class T, kind K>
void beta_one_keeps_infinity() {
  using S = typename member<T, K>::beta;
  using R = vt::real_of<T>;
  // k = 1 with a nonzero alpha keeps this off the quick return, so the beta-one path really runs.
  // The update adds only finite values, 0.5 for double, and infinity must survive it.
  const i64 n = 3, k = 1, ld = 3;
  const R inf = std::numeric_limits<R>::infinity();
  std::vector<T> a(3, scalar<T>(0.5, 0.25)), c(9, scalar<T>(1, 0));
  c[3] = scalar<T>(inf, 0);  // C(0, 1), upper
  // C(1, 1) gets imaginary part 7, which the Hermitian update has to replace with exact zero.
  if constexpr (vt::is_complex<T>) c[4] = vt::make<T>(2, 7);
  const T alpha = scalar<T>(1, 0);
  const S beta = scalar<S>(1, 0);
  vt::fn<void(VEK_SYR2K_ARGS(T, S, T))>(member<T, K>::entry)("U", "N", &n, &k, &alpha, a.data(), &ld, a.data(), &ld,
                                                              &beta, c.data(), &ld);
  EXPECT_EQ(vt::re(c[3]), inf);
  if constexpr (vt::is_complex<T>) {
    EXPECT_FALSE(std::isnan(vt::im(c[3])));
    if (K == kind::hermitian) EXPECT_BITEQ(vt::im(c[4]), R(0));
  }
}

TEST(Syr2k, BetaOneKeepsInfinity) {
  beta_one_keeps_infinity<double, kind::symmetric>();
  beta_one_keeps_infinity<vek_complex8, kind::symmetric>();
  beta_one_keeps_infinity<vek_complex16, kind::symmetric>();
  beta_one_keeps_infinity<vek_complex8, kind::hermitian>();
  beta_one_keeps_infinity<vek_complex16, kind::hermitian>();
}

// The product squares (up to 128 KiB) live on the stack: 512 KiB is enough.
TEST(Syr2k, RunsOnSmallStack) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // The limit applies to the thread's whole stack. A square of 128 x 128 elements of 8 bytes is
  // 128 KiB, a quarter of it.
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t th;
  auto body = [](void*) -> void* {
    // Order 200 exceeds both values of nb, and the four calls cover both triangles, both kinds and
    // both transpose settings.
    check<double, kind::symmetric>('U', 'N', 200, 9, scalar_list[0]);
    check<vek_complex8, kind::symmetric>('L', 'T', 200, 9, scalar_list[0]);
    check<vek_complex8, kind::hermitian>('U', 'C', 200, 9, scalar_list[0]);
    check<vek_complex16, kind::hermitian>('L', 'N', 200, 9, scalar_list[0]);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&th, &attr, body, nullptr), 0);
  pthread_join(th, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace
