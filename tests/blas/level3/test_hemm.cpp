// Hermitian matrix products: the entries x?hemm and zhemm_nobufs.
//
// Oracle: the reference ?hemm_ of the 64-bit-integer reference BLAS, within
// c*(ka+2)*eps*(|alpha| sum |A||B| + |beta||C|) per element; zhemm_nobufs runs the reference loops
// and is compared bit for bit on data without zeros. The unnamed triangle of A, the imaginary
// parts of its diagonal, the rows past the used parts and C itself when beta is 0 are
// NaN-poisoned.
#include <pthread.h>

#include <cmath>
#include <limits>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "blas/kernel/qj/level3/r9d/hemm_family.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using ref_hemm = void(const char*, const char*, const i64*, const i64*, const void*, const void*, const i64*,
                      const void*, const i64*, const void*, void*, const i64*, size_t, size_t);

// Only the two specializations below are defined, so using any other element type fails to
// compile. Both strings are symbol names: `ref` is looked up in the reference library, `entry`
// among the entries under test.
template <class T>
struct names;
template <>
struct names<vek_complex8> {
  static constexpr const char* ref = "chemm_";
  static constexpr const char* entry = "vek_blas_qj_xchemm";
};
template <>
struct names<vek_complex16> {
  static constexpr const char* ref = "zhemm_";
  static constexpr const char* entry = "vek_blas_qj_xzhemm";
};

// Under the processor emulator the sweeps keep one scalar pair of each kind and the orders at
// the block edges only.
bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

struct scalars {
  double ar, ai, br, bi;
};
// The order matters: other tests pick entries 0 and 5 by index, and the emulated sweep finds entry
// 5 by its 1.25. Entries 0 and 2 have beta 0 and so poison C; entries 2 to 4 have alpha 0.
const scalars scalar_list[] = {{1.5, -0.5, 0, 0}, {0.75, 0.25, 1, 0}, {0, 0, 0, 0},
                               {0, 0, 2, 0},      {0, 0, 1, 0},       {1.25, 0.5, -0.5, 0.75}};

template <class T>
T nan_of() {
  const auto q = std::numeric_limits<vt::real_of<T>>::quiet_NaN();
  return vt::make<T>(q, q);
}

// One random set of operands, repeatable from the seed. A is square of order `ka`, which is m on
// the left and n on the right. Each leading dimension exceeds its row count, so every column ends
// in padding rows.
template <class T>
struct problem {
  i64 m, n, ka, lda, ldb, ldc;
  std::vector<T> a, b, c0;
  problem(char s, char u, i64 m_, i64 n_, bool poison, uint64_t seed, double lo = -1.0) : m(m_), n(n_) {
    ka = vt::is_left(s) ? m : n;
    lda = ka + 2, ldb = m + 1, ldc = m + 3;
    vt::Rng rng(seed);
    a.resize(static_cast<size_t>(lda * ka) + 1);
    b.resize(static_cast<size_t>(ldb * n) + 1);
    c0.resize(static_cast<size_t>(ldc * n) + 1);
    rng.fill(a.data(), a.size(), lo, 1.0);
    rng.fill(b.data(), b.size(), lo, 1.0);
    rng.fill(c0.data(), c0.size(), lo, 1.0);
    const auto q = std::numeric_limits<vt::real_of<T>>::quiet_NaN();
    const bool upper = vt::is_upper(u);
    for (i64 j = 0; j < ka; ++j) {
      // This happens even without `poison`, so the bit-for-bit test also shows whether the
      // diagonal is taken as real.
      a[j + j * lda] = vt::make<T>(vt::re(a[j + j * lda]), q);  // never read
      if (!poison) continue;
      // The loop runs to lda, not ka, to cover padding too. With upper, ka 3 and lda 5, column 1
      // keeps rows 0 and 1 and loses rows 2, 3 and 4.
      for (i64 i = 0; i < lda; ++i)
        if (i >= ka || (upper ? i > j : i < j)) a[i + j * lda] = nan_of<T>();
    }
    if (!poison) return;
    for (i64 j = 0; j < n; ++j) {
      b[m + j * ldb] = nan_of<T>();
      for (i64 i = m; i < ldc; ++i) c0[i + j * ldc] = nan_of<T>();
    }
  }
};

// Runs the entry and the reference on the same operands and compares each element with a bound
// built from that element's own magnitudes. At most five mismatches are reported per call.
template <class T>
void check(const char* name, char side, char uplo, i64 m, i64 n, const scalars& sc, uint64_t seed = 1) {
  using R = vt::real_of<T>;
  const T alpha = vt::make<T>(sc.ar, sc.ai), beta = vt::make<T>(sc.br, sc.bi);
  const bool beta0 = sc.br == 0 && sc.bi == 0;
  problem<T> p(side, uplo, m, n, true, seed + static_cast<uint64_t>(m * 7 + n));
  if (beta0)
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) p.c0[i + j * p.ldc] = nan_of<T>();
  std::vector<T> mine = p.c0, ref = p.c0;
  // The reference starts from zeros while the entry keeps the NaNs. With beta 0 the entry must
  // overwrite C; multiplying the old values by zero would leave NaN and fail the bound.
  if (beta0)
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) ref[i + j * p.ldc] = T{};
  // The reference gets a plain L/R and U/L chosen by the same helpers that laid out A, while the
  // entry gets the raw letter. A lowercase or unknown letter must therefore act as the helpers
  // classify it.
  const char rs = vt::is_left(side) ? 'L' : 'R', ru = vt::is_upper(uplo) ? 'U' : 'L';
  oracle::get<ref_hemm>(oracle::lib::ref64, names<T>::ref)(&rs, &ru, &m, &n, &alpha, p.a.data(), &p.lda, p.b.data(),
                                                           &p.ldb, &beta, ref.data(), &p.ldc, 1, 1);
  vt::fn<void(VEK_SYMM_ARGS(T))>(name)(&side, &uplo, &m, &n, &alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, &beta,
                                        mine.data(), &p.ldc);
  const bool upper = vt::is_upper(uplo), left = vt::is_left(side);
  // Full square of |A|, with the unnamed half mirrored from the stored one. Conjugation does not
  // change a modulus, so the mirror needs no sign change, and the diagonal counts only its real
  // part.
  std::vector<long double> fa(static_cast<size_t>(p.ka * p.ka));
  for (i64 j = 0; j < p.ka; ++j)
    for (i64 i = 0; i < p.ka; ++i)
      fa[i + j * p.ka] = i == j ? std::fabs(vt::re(p.a[i + i * p.lda]))
                                : std::abs(vt::wide((upper ? i <= j : i >= j) ? p.a[i + j * p.lda] : p.a[j + i * p.lda]));
  const long double eps = std::numeric_limits<R>::epsilon();
  int bad = 0;
  for (i64 j = 0; j < n && bad < 5; ++j)
    for (i64 i = 0; i < p.ldc && bad < 5; ++i) {
      const size_t at = static_cast<size_t>(i + j * p.ldc);
      if (i >= m) {
        // Padding rows hold NaN, which never compares equal to itself, so they are compared by
        // bits.
        if (!vt::same_bits(mine[at], p.c0[at])) ++bad, ADD_FAILURE() << name << " wrote below m";
        continue;
      }
      // The sum of |A||B| over the terms that form C(i, j): row i of A with column j of B on the
      // left, row i of B with column j of A on the right.
      long double mag = 0;
      if (left)
        for (i64 k = 0; k < m; ++k) mag += fa[i + k * p.ka] * std::abs(vt::wide(p.b[k + j * p.ldb]));
      else
        for (i64 k = 0; k < n; ++k) mag += std::abs(vt::wide(p.b[i + k * p.ldb])) * fa[k + j * p.ka];
      const long double old = beta0 ? 0.0L : std::abs(vt::wide(p.c0[at]));
      // For ka 7 the factor is 8 * 9 = 72 eps. The tiny constant keeps the bound above zero when
      // both scalars are 0.
      const long double bound =
          8 * (p.ka + 2) * eps * (std::abs(vt::wide(alpha)) * mag + std::abs(vt::wide(beta)) * old) + 1e-30L;
      const long double diff = std::abs(vt::wide(mine[at]) - vt::wide(ref[at]));
      // Written as a negated `<=` so that a NaN difference counts as a failure. The bit comparison
      // still accepts equal non-finite results, whose difference is NaN.
      if (!(diff <= bound) && !vt::same_bits(mine[at], ref[at]))
        ++bad, ADD_FAILURE() << name << " " << side << uplo << " m=" << m << " n=" << n << " alpha=" << sc.ar
                             << " beta=" << sc.br << " at " << i << "," << j << " diff " << diff << " bound " << bound;
    }
}

template <class T>
void sweep(const char* name) {
  for (char s : {'L', 'R'})
    for (char u : {'U', 'L'})
      for (i64 order : {1, 7, 128, 129, 256, 257, 300})
        for (const scalars& sc : scalar_list) {
          // With alpha 0 the product drops out, so those scalars run only at orders 1 and 7.
          if (order > 7 && sc.ar == 0) continue;
          if (emulated() && (order == 128 || order == 256 || (order > 7 && sc.ar != 1.25))) continue;
          // `order` always sizes A, and the other dimension stays at 6.
          if (s == 'L')
            check<T>(name, s, u, order, 6, sc);
          else
            check<T>(name, s, u, 6, order, sc);
        }
  // Every letter spelling runs on a 9 by 140 C, so A has order 9 on the left and 140 on the right.
  for (char s : {'L', 'l', 'R', 'r', 'X'})
    for (char u : {'U', 'u', 'L', 'l', 'Q'}) check<T>(name, s, u, 9, 140, scalar_list[5]);
}

TEST(Hemm, EntriesMatchReference) {
  sweep<vek_complex8>(names<vek_complex8>::entry);
  sweep<vek_complex16>(names<vek_complex16>::entry);
  if (!emulated()) sweep<vek_complex16>("vek_blas_qj_zhemm_nobufs");
}

TEST(Hemm, NoBuffersIsTheReferenceLoops) {
  using T = vek_complex16;
  ref_hemm* ref = oracle::get<ref_hemm>(oracle::lib::ref64, "zhemm_");
  for (char s : {'L', 'R'})
    for (char u : {'U', 'L'})
      for (const scalars& sc : scalar_list)
        for (i64 m : {1, 5, 17})
          for (i64 n : {1, 2, 4, 9}) {
            const T alpha = vt::make<T>(sc.ar, sc.ai), beta = vt::make<T>(sc.br, sc.bi);
            // Values from 0.25 to 1 hold no zeros, so the reference's skipping of zero multipliers
            // cannot cause a bit difference.
            problem<T> p(s, u, m, n, false, 11, 0.25);
            std::vector<T> mine = p.c0, r = p.c0;
            ref(&s, &u, &m, &n, &alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, &beta, r.data(), &p.ldc, 1, 1);
            VEK_FN(vek_blas_qj_zhemm_nobufs)(&s, &u, &m, &n, &alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, &beta,
                                             mine.data(), &p.ldc);
            for (size_t i = 0; i < mine.size(); ++i) ASSERT_BITEQ(mine[i], r[i]) << s << u << " m=" << m << " n=" << n;
          }
}

TEST(Hemm, WorkBlock) {
  const i64 zero = 0, six = 6;
  const vek_complex16 one{1, 0}, two{2, 0}, nil{0, 0};
  vek_complex16 c[1] = {};
  {
    vt::NoLeakedBlocks none;
    const int64_t before = vek_core_test_allocations();
    // A and B are null, so both calls must return before reading them. The first has m 0; the
    // second has alpha 0 and beta 1, which leaves C as it is.
    VEK_FN(vek_blas_qj_xzhemm)("L", "U", &zero, &six, &two, nullptr, &six, nullptr, &six, &two, c, &six);
    VEK_FN(vek_blas_qj_xzhemm)("L", "U", &six, &six, &nil, nullptr, &six, nullptr, &six, &one, c, &six);
    EXPECT_EQ(vek_core_test_allocations(), before);  // the quick returns ask nothing
    check<vek_complex16>(names<vek_complex16>::entry, 'R', 'L', 5, 9, scalar_list[0]);
    // The size is pinned exactly, so a change to the work block's size has to change this number
    // too.
    EXPECT_EQ(vek_core_test_allocation_bytes(vek_core_test_allocations()), 264192);
  }
  for (int all : {0, 1}) {
    vt::NoLeakedBlocks none;
    for (char s : {'L', 'R'})
      for (char u : {'U', 'L'}) {
        // Armed again before each call. The full accuracy check must still pass when the work
        // block is refused, for both values of `all`.
        vek_core_test_fail_allocation(1, all);
        check<vek_complex16>(names<vek_complex16>::entry, s, u, 300, 7, scalar_list[5]);
      }
    vek_core_test_fail_allocation(0, 0);
  }
}

// alpha 0 with beta 2 doubles C whatever A and B hold.
TEST(Hemm, AlphaZeroScalesOnly) {
  using T = vek_complex16;
  for (char s : {'L', 'R'}) {
    problem<T> p(s, 'U', 140, 140, false, 3);
    // Any product formed with alpha 0 would turn these infinities into NaN, so the exact doubling
    // below fails if A is used.
    for (auto& v : p.a) v = T{std::numeric_limits<double>::infinity(), 0};
    std::vector<T> c = p.c0;
    const T alpha{0, 0}, beta{2, 0};
    VEK_FN(vek_blas_qj_xzhemm)(&s, "U", &p.m, &p.n, &alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, &beta, c.data(),
                               &p.ldc);
    for (i64 j = 0; j < p.n; ++j)
      for (i64 i = 0; i < p.m; ++i) {
        const T o = p.c0[i + j * p.ldc];
        ASSERT_BITEQ(c[i + j * p.ldc], (T{2 * o.re, 2 * o.im}));
      }
  }
}

// The thread has 512 KiB of stack in total, so a large work array held on the stack would overflow
// it at these orders of 200.
TEST(Hemm, RunsOnSmallStack) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t th;
  auto body = [](void*) -> void* {
    check<vek_complex8>(names<vek_complex8>::entry, 'L', 'U', 200, 9, scalar_list[0]);
    check<vek_complex16>(names<vek_complex16>::entry, 'R', 'L', 9, 200, scalar_list[0]);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&th, &attr, body, nullptr), 0);
  pthread_join(th, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace
