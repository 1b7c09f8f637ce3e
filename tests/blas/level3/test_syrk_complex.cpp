// Complex symmetric and Hermitian rank-k updates: the entries x?syrk / x?herk with their
// recursion, the plain kernels ?syrk_pst / ?herk_pst and zsyrk_nobufs.
//
// Oracle: the reference ?syrk_ / ?herk_ of the 64-bit-integer reference BLAS, within
// c*(k+2)*eps*(|alpha| sum |op(A)(i,l)||op(A)(j,l)| + |beta||C(i,j)|) per element. The opposite
// strict triangle of C, the rows between n and ldc, the rows of A past its used part and, for
// HERK, the imaginary parts of C's diagonal are NaN-poisoned: the first ones must keep their bits,
// the diagonal must end with an exact zero imaginary part. With beta 0 the triangle starts as NaN.
// zsyrk_nobufs follows the reference loops and is compared bit for bit on data without zeros.
#include <pthread.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using ref_syrk = void(const char*, const char*, const i64*, const i64*, const void*, const void*, const i64*,
                      const void*, void*, const i64*, size_t, size_t);

// Chooses the scalar type, the reference routine, the transposing letter and the treatment of the
// diagonal in every template below. HERK takes real alpha and beta and has a real diagonal, while
// SYRK takes complex ones and has no special diagonal.
enum class kind { symmetric, hermitian };

// Left without a general definition, so a pair of element type and kind that MEMBER does not list
// fails to compile.
template <class T, kind K>
struct member;
// Builds the three routine names by pasting p: csyrk gives "csyrk_", "vek_blas_qj_xcsyrk" and
// "vek_blas_qj_csyrk_pst". S has to be right by hand, because ref_syrk takes the scalars as const
// void* and the compiler cannot notice a complex value passed where HERK reads a real one.
#define MEMBER(T, K, S, p)                                                 \
  template <>                                                              \
  struct member<T, K> {                                                    \
    using scalar = S;                                                      \
    static constexpr const char* ref = #p "_";                             \
    static constexpr const char* entry = "vek_blas_qj_x" #p;               \
    static constexpr const char* pst = "vek_blas_qj_" #p "_pst";           \
  };
MEMBER(vek_complex8, kind::symmetric, vek_complex8, csyrk)
MEMBER(vek_complex16, kind::symmetric, vek_complex16, zsyrk)
MEMBER(vek_complex8, kind::hermitian, float, cherk)
MEMBER(vek_complex16, kind::hermitian, double, zherk)
#undef MEMBER

template <class S>
S scalar(double re, double im) {
  // For a real S the imaginary part is dropped, so the same scalar list serves HERK: {1.25, 0.5,
  // -0.5, 0.75} becomes alpha 1.25 and beta -0.5.
  if constexpr (vt::is_complex<S>)
    return vt::make<S>(re, im);
  else
    return S(re);
}
// Takes matrix elements as well as the scalars of both kinds. Widening comes first, so the error
// bound is computed in more precision than the values it judges.
template <class S>
long double magnitude(const S& v) {
  return std::abs(vt::wide(v));
}

struct scalars {
  double ar, ai, br, bi;
};
// Other code relies on the positions and on the value 1.25: index 5 is the general pair and the
// one the reduced sweeps keep, index 0 has beta 0 and index 1 has beta 1. The pair {0, 0, 1, 0}
// leads to the quick return.
const scalars scalar_list[] = {{1.5, -0.5, 0, 0}, {0.75, 0.25, 1, 0}, {-1, 0, 1, 0},   {0, 0, 0, 0},
                               {0, 0, 0.5, 0.25}, {1.25, 0.5, -0.5, 0.75}, {0, 0, 1, 0}, {1, 0, 2, 1}};

// Builds poisoned inputs, runs the reference and the named routine on copies of the same C, then
// walks every stored element of C, padding included. Each element is judged by exactly one of
// three rules: untouched outside the triangle, untouched on a quick return, or within the error
// bound.
template <class T, kind K>
void check(const char* name, char uplo, char trans, i64 n, i64 k, const scalars& sc, uint64_t seed = 1) {
  using S = typename member<T, K>::scalar;
  using R = vt::real_of<T>;
  const S alpha = scalar<S>(sc.ar, sc.ai), beta = scalar<S>(sc.br, sc.bi);
  const bool upper = vt::is_upper(uplo), tr = !(trans == 'N' || trans == 'n');
  // These flags test both parts of beta although HERK drops the imaginary one. A pair used for
  // HERK must therefore not combine a beta real part of 0 or 1, or an alpha real part of 0, with a
  // nonzero imaginary part.
  const bool herm = K == kind::hermitian, beta0 = sc.br == 0 && sc.bi == 0, beta1 = sc.br == 1 && sc.bi == 0;
  // In these cases C must stay bit for bit as it was. For HERK that includes the NaN imaginary
  // parts on the diagonal, which is why the zero-diagonal test below excludes them.
  const bool quick = n == 0 || ((k == 0 || (sc.ar == 0 && sc.ai == 0)) && beta1);
  const i64 rows = tr ? k : n, cols = tr ? n : k;
  // The extra rows make room for the poison and keep lda positive when k is 0 and A is transposed.
  const i64 lda = rows + 2, ldc = n + 3;
  // The seed depends on the shape but not on the scalars, so all scalar pairs of one shape work on
  // the same A.
  vt::Rng rng(seed + static_cast<uint64_t>(n * 131 + k));
  const R nan = std::numeric_limits<R>::quiet_NaN();
  std::vector<T> a(static_cast<size_t>(lda * (cols > 0 ? cols : 1)) + 1);
  rng.fill(a.data(), a.size());
  // A read past the used rows brings a NaN into the sum, and the final comparison rejects it.
  for (i64 j = 0; j < cols; ++j)
    for (i64 i = rows; i < lda; ++i) a[i + j * lda] = vt::make<T>(nan, nan);
  std::vector<T> c0(static_cast<size_t>(ldc * (n > 0 ? n : 1)));
  rng.fill(c0.data(), c0.size());
  // The test i < n also puts the padding rows outside the triangle, so one predicate covers both
  // poisoned areas.
  auto in_tri = [&](i64 i, i64 j) { return i < n && (upper ? i <= j : i >= j); };
  for (i64 j = 0; j < n; ++j) {
    for (i64 i = 0; i < ldc; ++i)
      if (!in_tri(i, j) || beta0) c0[i + j * ldc] = vt::make<T>(nan, nan);
    if (herm && !beta0) c0[j + j * ldc] = vt::make<T>(vt::re(c0[j + j * ldc]), nan);
  }
  std::vector<T> mine = c0, ref = c0;
  // The reference starts from zeros instead of NaN, so a NaN in the comparison points at the
  // routine under test.
  if (beta0)
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < n; ++i)
        if (in_tri(i, j)) ref[i + j * ldc] = T{};
  // The reference gets upper-case letters, and C becomes T for the symmetric update because the
  // reference SYRK for complex data accepts N and T alone. The tested routine receives the
  // caller's letters unchanged.
  const char ru = upper ? 'U' : 'L', rt = tr ? (herm ? 'C' : 'T') : 'N';
  // The two trailing ones are the hidden lengths Fortran expects for the character arguments uplo
  // and trans.
  oracle::get<ref_syrk>(oracle::lib::ref64, member<T, K>::ref)(&ru, &rt, &n, &k, &alpha, a.data(), &lda, &beta,
                                                               ref.data(), &ldc, 1, 1);
  vt::fn<void(VEK_SYRK_ARGS(S, T))>(name)(&uplo, &trans, &n, &k, &alpha, a.data(), &lda, &beta, mine.data(), &ldc);
  // No conjugation is needed even for HERK, since the result is used for its magnitude alone.
  auto op = [&](i64 i, i64 l) { return tr ? a[l + i * lda] : a[i + l * lda]; };
  const long double eps = std::numeric_limits<R>::epsilon();
  // Row i of op(A) occupies k consecutive entries, so the sum for element (i, j) runs over two
  // contiguous rows without taking absolute values again.
  std::vector<long double> absop(static_cast<size_t>(n * k));
  for (i64 i = 0; i < n; ++i)
    for (i64 l = 0; l < k; ++l) absop[i * k + l] = magnitude(op(i, l));
  // Stops the walk after about five failures, so one broken kernel does not flood the log.
  int bad = 0;
  for (i64 j = 0; j < n && bad < 5; ++j)
    for (i64 i = 0; i < ldc && bad < 5; ++i) {
      const size_t at = static_cast<size_t>(i + j * ldc);
      if (!in_tri(i, j)) {
        if (!vt::same_bits(mine[at], c0[at])) ++bad, ADD_FAILURE() << name << " wrote outside at " << i << "," << j;
        continue;
      }
      // A comparison of bits rather than values: a diagonal that ends with -0 as its imaginary
      // part fails too.
      if (herm && i == j && !quick && !vt::same_bits(vt::im(mine[at]), R(0)))
        ++bad, ADD_FAILURE() << name << " diagonal imaginary part at " << j << " is " << vt::im(mine[at]);
      if (quick) {
        if (!vt::same_bits(mine[at], c0[at])) ++bad, ADD_FAILURE() << name << " quick return wrote " << i << "," << j;
        continue;
      }
      long double mag = 0;
      for (i64 l = 0; l < k; ++l) mag += absop[i * k + l] * absop[j * k + l];
      // On the Hermitian diagonal the old imaginary part is NaN and would make the bound NaN, so
      // the real part stands for the whole element.
      const long double old = beta0 ? 0.0L : herm && i == j ? std::fabs(vt::wide(c0[at]).real()) : std::abs(vt::wide(c0[at]));
      // With k = 48 in double precision the factor is 8 * 50 * 2.2e-16, about 8.9e-14 of the
      // summed magnitudes. The small constant keeps the bound above zero when alpha and beta are
      // both 0.
      const long double bound = 8 * (k + 2) * eps * (magnitude(alpha) * mag + magnitude(beta) * old) + 1e-30L;
      const std::complex<long double> m = vt::wide(mine[at]), r = vt::wide(ref[at]);
      const long double diff = herm && i == j ? std::fabs(m.real() - r.real()) : std::abs(m - r);
      // Written as a negation so that a NaN difference counts as a failure; diff > bound would let
      // it pass.
      if (!(diff <= bound))
        ++bad, ADD_FAILURE() << name << " " << uplo << trans << " n=" << n << " k=" << k << " alpha=" << sc.ar << ","
                             << sc.ai << " beta=" << sc.br << "," << sc.bi << " at " << i << "," << j << ": diff " << diff
                             << " bound " << bound;
    }
}

template <class T, kind K>
void all_letters(const char* name, i64 n, i64 k) {
  // The transposing letter differs by kind: T for the symmetric update, C for the Hermitian one.
  // Symmetric calls with C are made separately in LettersEitherCase.
  const char* ts = K == kind::symmetric ? "NnTt" : "NnCc";
  for (char u : {'U', 'u', 'L', 'l'})
    for (const char* t = ts; *t; ++t) check<T, K>(name, u, *t, n, k, scalars{0.5, 0.25, -0.25, 0.5});
}

// Under the processor emulator the sweeps keep one scalar pair of each kind and the orders at
// the block edges only.
bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

struct shape {
  i64 n, k;
};
// The order 0 and the two shapes with k = 0 reach the paths without a product, where C is left
// alone, cleared or scaled by beta.
const shape shapes[] = {{0, 3}, {1, 1}, {4, 48}, {19, 49}, {20, 48}, {97, 49}, {129, 48}, {130, 49}, {33, 0}, {130, 0}};

template <class T, kind K>
void sweep(const char* name) {
  const char t = K == kind::symmetric ? 'T' : 'C';
  for (char u : {'U', 'L'})
    for (char tr : {'N', t})
      for (const shape& s : shapes)
        for (const scalars& sc : scalar_list) {
          // Picks the general pair by its alpha, so changing 1.25 in scalar_list would silently
          // empty the emulated runs above order 20.
          if (emulated() && s.n > 20 && sc.ar != 1.25) continue;
          check<T, K>(name, u, tr, s.n, s.k, sc);
        }
}

// Runs a few chosen combinations instead of a full sweep, as the work grows with n * n * k.
// Between them the calls still cover a general beta, beta 1 and beta 0, both triangles and both
// forms of op(A).
template <class T, kind K>
void large(const char* name) {
  if (std::getenv("VEK_EMULATED") != nullptr) return;
  const char t = K == kind::symmetric ? 'T' : 'C';
  for (i64 n : {479, 480}) {
    check<T, K>(name, 'U', 'N', n, 49, scalar_list[5]);
    check<T, K>(name, 'L', t, n, 48, scalar_list[5]);
  }
  check<T, K>(name, 'L', 'N', 1000, 48, scalar_list[1]);
  check<T, K>(name, 'U', t, 1000, 49, scalar_list[0]);
}

TEST(SyrkComplex, EntriesMatchReference) {
  sweep<vek_complex8, kind::symmetric>(member<vek_complex8, kind::symmetric>::entry);
  sweep<vek_complex16, kind::symmetric>(member<vek_complex16, kind::symmetric>::entry);
  sweep<vek_complex8, kind::hermitian>(member<vek_complex8, kind::hermitian>::entry);
  sweep<vek_complex16, kind::hermitian>(member<vek_complex16, kind::hermitian>::entry);
}

TEST(SyrkComplex, LargeOrdersMatchReference) {
  large<vek_complex8, kind::symmetric>(member<vek_complex8, kind::symmetric>::entry);
  large<vek_complex16, kind::symmetric>(member<vek_complex16, kind::symmetric>::entry);
  large<vek_complex8, kind::hermitian>(member<vek_complex8, kind::hermitian>::entry);
  large<vek_complex16, kind::hermitian>(member<vek_complex16, kind::hermitian>::entry);
}

TEST(SyrkComplex, LettersEitherCase) {
  all_letters<vek_complex8, kind::symmetric>(member<vek_complex8, kind::symmetric>::entry, 97, 5);
  all_letters<vek_complex16, kind::symmetric>(member<vek_complex16, kind::symmetric>::entry, 97, 5);
  all_letters<vek_complex8, kind::hermitian>(member<vek_complex8, kind::hermitian>::entry, 97, 5);
  all_letters<vek_complex16, kind::hermitian>(member<vek_complex16, kind::hermitian>::entry, 97, 5);
  // The symmetric update never conjugates: C and c give the transpose.
  for (char t : {'C', 'c'}) {
    check<vek_complex16, kind::symmetric>(member<vek_complex16, kind::symmetric>::entry, 'L', t, 130, 5, scalar_list[0]);
    check<vek_complex8, kind::symmetric>(member<vek_complex8, kind::symmetric>::entry, 'U', t, 130, 5, scalar_list[0]);
    check<vek_complex16, kind::symmetric>(member<vek_complex16, kind::symmetric>::pst, 'U', t, 40, 5, scalar_list[0]);
  }
}

TEST(SyrkComplex, PlainKernelsMatchReference) {
  for (const shape s : {shape{1, 1}, shape{9, 49}, shape{17, 48}, shape{129, 3}, shape{130, 5}, shape{300, 2}})
    for (char u : {'U', 'L'})
      for (const scalars& sc : scalar_list) {
        // Order 300 runs with the general scalar pair alone, on real hardware as well.
        if ((s.n == 300 || emulated()) && sc.ar != 1.25) continue;
        for (char t : {'N', 'T'}) {
          check<vek_complex8, kind::symmetric>("vek_blas_qj_csyrk_pst", u, t, s.n, s.k, sc);
          check<vek_complex16, kind::symmetric>("vek_blas_qj_zsyrk_pst", u, t, s.n, s.k, sc);
          check<vek_complex16, kind::symmetric>("vek_blas_qj_zsyrk_nobufs", u, t, s.n, s.k, sc);
        }
        for (char t : {'N', 'C'}) {
          check<vek_complex8, kind::hermitian>("vek_blas_qj_cherk_pst", u, t, s.n, s.k, sc);
          check<vek_complex16, kind::hermitian>("vek_blas_qj_zherk_pst", u, t, s.n, s.k, sc);
        }
      }
}

// The plain loops without work memory are the reference loops: the same bits on data without
// exact zeros.
TEST(SyrkComplex, NoBuffersIsTheReferenceLoops) {
  using T = vek_complex16;
  ref_syrk* ref = oracle::get<ref_syrk>(oracle::lib::ref64, "zsyrk_");
  for (const shape s : {shape{5, 7}, shape{17, 3}, shape{9, 40}})
    for (char u : {'U', 'L'})
      for (char t : {'N', 'T'})
        for (const scalars& sc : scalar_list) {
          const T alpha = vt::make<T>(sc.ar, sc.ai), beta = vt::make<T>(sc.br, sc.bi);
          const i64 lda = (t == 'N' ? s.n : s.k) + 1, ldc = s.n + 2;
          vt::Rng rng(5);
          std::vector<T> a(static_cast<size_t>(lda * (t == 'N' ? s.k : s.n))), c(static_cast<size_t>(ldc * s.n));
          // The range 0.25 to 1.0 keeps zeros out of A, because the lower loops skip a zero factor
          // and bit equality is claimed for data without zeros.
          rng.fill(a.data(), a.size(), 0.25, 1.0);
          rng.fill(c.data(), c.size(), 0.25, 1.0);
          std::vector<T> r = c;
          ref(&u, &t, &s.n, &s.k, &alpha, a.data(), &lda, &beta, r.data(), &ldc, 1, 1);
          VEK_FN(vek_blas_qj_zsyrk_nobufs)(&u, &t, &s.n, &s.k, &alpha, a.data(), &lda, &beta, c.data(), &ldc);
          // Compares the whole array, so a write to the padding or to the opposite triangle shows
          // up as well.
          for (size_t i = 0; i < c.size(); ++i) ASSERT_BITEQ(c[i], r[i]) << u << t << " at " << i;
        }
  // "N": the upper triangle adds every term, the lower skips a zero A(j, l).
  const double inf = std::numeric_limits<double>::infinity();
  const i64 n = 2, k = 1, ld = 2;
  const T one{1, 0};
  // C(0,1) is c[2] in column order and gains A(0,0) * A(1,0), infinity times 0, which is NaN.
  // Seeing the NaN proves that the term was added.
  T a[2] = {{inf, 0}, {0, 0}}, c[4] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
  VEK_FN(vek_blas_qj_zsyrk_nobufs)("U", "N", &n, &k, &one, a, &ld, &one, c, &ld);
  EXPECT_TRUE(std::isnan(c[2].re) || std::isnan(c[2].im));
  // C(1,0) is d[1] and would gain A(1,0) * A(0,0), again infinity times 0. The zero A(0,0) skips
  // the term, so the old value 2 must survive exactly.
  T b[2] = {{0, 0}, {inf, 0}}, d[4] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}};
  VEK_FN(vek_blas_qj_zsyrk_nobufs)("L", "N", &n, &k, &one, b, &ld, &one, d, &ld);
  EXPECT_BITEQ(d[1], (T{2, 0}));
}

// A refused work block: the same result through the loops, and nothing left live.
TEST(SyrkComplex, RefusedWorkBlock) {
  for (int all : {0, 1}) {
    // Declared before the failure is armed and destroyed at the end of each round, after the
    // allocator is back to normal, so it sees the blocks of all calls in the round.
    vt::NoLeakedBlocks none;
    vek_core_test_fail_allocation(1, all);
    for (char u : {'U', 'L'})
      for (char t : {'N', 'T'}) {
        check<vek_complex16, kind::symmetric>("vek_blas_qj_zsyrk_pst", u, t, 130, 49, scalar_list[5]);
        check<vek_complex16, kind::symmetric>("vek_blas_qj_xzsyrk", u, t, 200, 49, scalar_list[0]);
        // Armed again for the next pair of letters; the last arming is undone after the loops so
        // that later tests can allocate.
        vek_core_test_fail_allocation(1, all);
      }
    vek_core_test_fail_allocation(0, 0);
  }
}

// The single-complex work square lives on the stack: 512 KiB of stack is enough for every entry.
TEST(SyrkComplex, RunsOnSmallStack) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t th;
  // The lambda captures nothing, which lets it convert to the plain function pointer
  // pthread_create needs. The matrices of check live in vectors on the heap, so they do not use up
  // the small stack.
  auto body = [](void*) -> void* {
    check<vek_complex8, kind::symmetric>(member<vek_complex8, kind::symmetric>::entry, 'U', 'N', 200, 9, scalar_list[0]);
    check<vek_complex16, kind::symmetric>(member<vek_complex16, kind::symmetric>::entry, 'L', 'T', 200, 9, scalar_list[0]);
    check<vek_complex8, kind::hermitian>(member<vek_complex8, kind::hermitian>::entry, 'U', 'C', 200, 9, scalar_list[0]);
    check<vek_complex16, kind::hermitian>(member<vek_complex16, kind::hermitian>::entry, 'L', 'N', 200, 9, scalar_list[0]);
    return nullptr;
  };
  // Must stop the test on failure, because joining a thread that was not created is undefined.
  ASSERT_EQ(pthread_create(&th, &attr, body, nullptr), 0);
  pthread_join(th, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace
