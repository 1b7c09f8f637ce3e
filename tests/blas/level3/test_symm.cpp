// Symmetric and Hermitian matrix products: the entries x?symm with their drivers, the plain kernels
// ?symm_pst and the expansion and scaling helpers, for the four value types; the entries x?hemm and
// zhemm_nobufs.
//
// Oracle: the reference ?symm_ / ?hemm_ of the 64-bit-integer reference BLAS, within
// c*(ka+2)*eps*(|alpha| sum |A||B| + |beta||C|) per element; the plain kernels run the reference
// loops and are compared bit for bit on data without zeros. The triangle of A that is not named,
// the rows of A, B and C past their used parts, and C itself when beta is 0 are NaN-poisoned.
#include <cmath>
#include <cstring>
#include <limits>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include <pthread.h>

#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using ref_symm = void(const char*, const char*, const i64*, const i64*, const void*, const void*, const i64*,
                      const void*, const i64*, const void*, void*, const i64*, size_t, size_t);

// Maps a value type to its kernel names and to the work block size expected of its entry, so that
// the templated tests below need only T.
template <class T>
struct names;
// The letter p is turned into text and joined to its neighbours, so s yields vek_blas_qj_xssymm
// for the entry. A wrong letter still compiles and shows only when the kernel is looked up or
// called.
#define NAMES(T, p, bytes_left, bytes_right)                                    \
  template <>                                                                 \
  struct names<T> {                                                           \
    static constexpr const char* ref = #p "symm_";                            \
    static constexpr const char* entry = "vek_blas_qj_x" #p "symm";           \
    static constexpr const char* pst = "vek_blas_qj_" #p "symm_pst";          \
    static constexpr const char* copyal = "vek_blas_qj_" #p "symm_copyal";    \
    static constexpr const char* copyau = "vek_blas_qj_" #p "symm_copyau";    \
    static constexpr const char* scal = "vek_blas_qj_" #p "symm_scal";        \
    static constexpr int64_t work_left = bytes_left, work_right = bytes_right; \
  };
// The last two columns are bytes for the left and the right side. 262144 bytes hold 256 * 256
// floats, and 1048576 hold as many vek_complex16, whose right side has room for 128 * 128 only.
NAMES(float, s, 262144, 262144)
NAMES(double, d, 524288, 524288)
NAMES(vek_complex8, c, 524288, 524288)
NAMES(vek_complex16, z, 1048576, 262144)
#undef NAMES

template <class T>
T value(double re, double im) {
  // For real types the imaginary part is dropped, so one scalar list serves all four: {1.5, -0.5}
  // is simply 1.5 for float.
  if constexpr (vt::is_complex<T>)
    return vt::make<T>(re, im);
  else
    return T(re);
}
template <class T>
T twice(const T& v) {
  // Doubles each part instead of multiplying by 2 + 0i. Doubling is exact short of overflow, so
  // the result can be compared bit for bit.
  if constexpr (vt::is_complex<T>)
    return vt::make<T>(2 * vt::re(v), 2 * vt::im(v));
  else
    return 2 * v;
}
// One rounded product: (ar*xr - ai*xi) + i(ar*xi + ai*xr) for the complex types.
template <class T>
T scalar_mul(const T& a, const T& x) {
  if constexpr (vt::is_complex<T>)
    return vt::make<T>(vt::re(a) * vt::re(x) - vt::im(a) * vt::im(x), vt::re(a) * vt::im(x) + vt::im(a) * vt::re(x));
  else
    return a * x;
}
template <class T>
T nan_of() {
  // Sets both parts of a complex value to NaN, so that a read of either one shows.
  const auto q = std::numeric_limits<vt::real_of<T>>::quiet_NaN();
  return value<T>(q, q);
}

// Under the processor emulator the sweeps keep one scalar pair of each kind and the orders at
// the block edges only.
bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

struct scalars {
  double ar, ai, br, bi;
};
// Positions matter: several tests take [0] for a beta of zero and [5] for two general scalars. The
// emulated sweeps recognise [5] by its alpha of 1.25, so that value must stay unique in the list.
const scalars scalar_list[] = {{1.5, -0.5, 0, 0}, {0.75, 0.25, 1, 0}, {0, 0, 0, 0},
                               {0, 0, 2, 0},      {0, 0, 1, 0},       {1.25, 0.5, -0.5, 0.75}};

// The symmetric products, and the Hermitian ones (their A's diagonal imaginary parts are never read
// and are NaN-poisoned; the oracle is ?hemm_).
enum class kind { symmetric, hermitian };

template <class T, kind K = kind::symmetric>
struct problem {
  // ka is the order of A, which is m on the left side and n on the right. The leading dimensions
  // exceed the used rows by 2, 1 and 3, so mixing them up shows.
  char side, uplo;
  i64 m, n, ka, lda, ldb, ldc;
  std::vector<T> a, b, c0;
  problem(char s, char u, i64 m_, i64 n_, bool poison, uint64_t seed, double lo = -1.0)
      : side(s), uplo(u), m(m_), n(n_) {
    ka = vt::is_left(s) ? m : n;
    lda = ka + 2, ldb = m + 1, ldc = m + 3;
    // The data depend only on the seed and the shape, so a failing case can be repeated. A lo of
    // 0.25 keeps the entries away from zero for the bit-for-bit tests.
    vt::Rng rng(seed);
    a.resize(static_cast<size_t>(lda * ka) + 1);
    b.resize(static_cast<size_t>(ldb * n) + 1);
    c0.resize(static_cast<size_t>(ldc * n) + 1);
    rng.fill(a.data(), a.size(), lo, 1.0);
    rng.fill(b.data(), b.size(), lo, 1.0);
    rng.fill(c0.data(), c0.size(), lo, 1.0);
    // Runs before the early return, so the imaginary parts of the diagonal are NaN even in a
    // problem built without poison.
    if constexpr (K == kind::hermitian)
      for (i64 j = 0; j < ka; ++j) a[j + j * lda] = vt::make<T>(vt::re(a[j + j * lda]), vt::re(nan_of<T>()));
    if (!poison) return;
    const bool upper = vt::is_upper(u);
    // Covers the unnamed triangle and the two spare rows below A. The diagonal always stays, as
    // both conditions are strict.
    for (i64 j = 0; j < ka; ++j)
      for (i64 i = 0; i < lda; ++i)
        if (i >= ka || (upper ? i > j : i < j)) a[i + j * lda] = nan_of<T>();
    for (i64 j = 0; j < n; ++j) {
      b[m + j * ldb] = nan_of<T>();
      for (i64 i = m; i < ldc; ++i) c0[i + j * ldc] = nan_of<T>();
    }
  }
};

template <class T, kind K = kind::symmetric>
void check(const char* name, char side, char uplo, i64 m, i64 n, const scalars& sc, uint64_t seed = 1) {
  using R = vt::real_of<T>;
  const T alpha = value<T>(sc.ar, sc.ai), beta = value<T>(sc.br, sc.bi);
  const bool beta0 = sc.br == 0 && sc.bi == 0;
  // The shape enters the seed, so different shapes mostly get different data.
  problem<T, K> p(side, uplo, m, n, true, seed + static_cast<uint64_t>(m * 7 + n));
  // With beta 0 the kernel gets a C full of NaN, and a kernel that multiplies C by zero instead of
  // overwriting it would keep them. The reference starts from zeros a few lines below.
  if (beta0)
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) p.c0[i + j * p.ldc] = nan_of<T>();
  std::vector<T> mine = p.c0, ref = p.c0;
  if (beta0)
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) ref[i + j * p.ldc] = T{};
  // The reference gets plain capitals chosen by vt::is_left and vt::is_upper, while the kernel
  // sees the raw letter. For X and Q this checks that the library reads them as those helpers do.
  const char rs = vt::is_left(side) ? 'L' : 'R', ru = vt::is_upper(uplo) ? 'U' : 'L';
  // Only the complex types have a Hermitian product, and an element size of 8 bytes tells
  // vek_complex8 from vek_complex16.
  const char* oracle_name = K == kind::hermitian ? (sizeof(T) == 8 ? "chemm_" : "zhemm_") : names<T>::ref;
  // The two trailing ones are the string lengths that Fortran calling conventions append for the
  // character arguments.
  oracle::get<ref_symm>(oracle::lib::ref64, oracle_name)(&rs, &ru, &m, &n, &alpha, p.a.data(), &p.lda, p.b.data(),
                                                           &p.ldb, &beta, ref.data(), &p.ldc, 1, 1);
  vt::fn<void(VEK_SYMM_ARGS(T))>(name)(&side, &uplo, &m, &n, &alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, &beta,
                                        mine.data(), &p.ldc);
  const bool upper = vt::is_upper(uplo), left = vt::is_left(side);
  // Magnitude of the full matrix entry, read from the stored triangle only. The Hermitian diagonal
  // uses its real part alone, because the NaN beside it would turn the error bound into NaN.
  auto full = [&](i64 i, i64 j) -> long double {
    if (K == kind::hermitian && i == j) return std::fabs(vt::re(p.a[i + i * p.lda]));
    return std::abs(vt::wide((upper ? i <= j : i >= j) ? p.a[i + j * p.lda] : p.a[j + i * p.lda]));
  };
  std::vector<long double> fa(static_cast<size_t>(p.ka * p.ka));
  for (i64 j = 0; j < p.ka; ++j)
    for (i64 i = 0; i < p.ka; ++i) fa[i + j * p.ka] = full(i, j);
  const long double eps = std::numeric_limits<R>::epsilon();
  int bad = 0;
  // Stops after five failures, so that one broken kernel does not flood the log with an entry per
  // element.
  for (i64 j = 0; j < n && bad < 5; ++j)
    for (i64 i = 0; i < p.ldc && bad < 5; ++i) {
      const size_t at = static_cast<size_t>(i + j * p.ldc);
      if (i >= m) {
        // These rows hold NaN, which never compares equal to itself, so only a comparison of bits
        // can prove them untouched.
        if (!vt::same_bits(mine[at], p.c0[at])) ++bad, ADD_FAILURE() << name << " wrote below m";
        continue;
      }
      long double mag = 0;
      if (left)
        for (i64 k = 0; k < m; ++k) mag += fa[i + k * p.ka] * std::abs(vt::wide(p.b[k + j * p.ldb]));
      else
        for (i64 k = 0; k < n; ++k) mag += std::abs(vt::wide(p.b[i + k * p.ldb])) * fa[k + j * p.ka];
      // The poisoned C must stay out of the bound when beta is 0, or the bound would be NaN.
      const long double old = beta0 ? 0.0L : std::abs(vt::wide(p.c0[at]));
      // The bound grows with the order of A, since each element sums ka products. The tiny
      // constant keeps it above zero when alpha and beta are both 0.
      const long double bound =
          8 * (p.ka + 2) * eps * (std::abs(vt::wide(alpha)) * mag + std::abs(vt::wide(beta)) * old) + 1e-30L;
      const long double diff = std::abs(vt::wide(mine[at]) - vt::wide(ref[at]));
      // The negated test also catches a NaN difference. Equal bits are accepted on their own,
      // which matters where both results are the same infinity and their difference is NaN.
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
          // An alpha of zero never needs A, so the small orders are enough for it.
          if (order > 7 && sc.ar == 0) continue;
          if (emulated() && (order == 128 || order == 256 || (order > 7 && sc.ar != 1.25))) continue;
          const i64 other = 6;
          // order is always the order of A, so m and n change places with the side, and the other
          // dimension stays at 6.
          if (s == 'L')
            check<T>(name, s, u, order, other, sc);
          else
            check<T>(name, s, u, other, order, sc);
        }
}

template <class T>
void chunks(const char* name) {
  if (emulated() && !std::is_same_v<T, double>) return;
  for (char u : {'U', 'L'}) {
    // Here A stays tiny and the long dimension is the one A does not span, so the work has to be
    // cut along B and C. The lengths 5003 and 1003 leave a short last piece for any round chunk
    // length.
    check<T>(name, 'L', u, 3, 5003, scalar_list[5]);
    check<T>(name, 'R', u, 5003, 3, scalar_list[5]);
    // A beta of zero over a long C: a piece that missed its scaling would still show the NaN
    // planted by check.
    check<T>(name, 'L', u, 5, 1003, scalar_list[0]);
  }
}

template <class T>
void letters(const char* name) {
  // m and n differ, so a side letter read the wrong way would change the order of A and not just
  // the result.
  for (char s : {'L', 'l', 'R', 'r', 'X'})
    for (char u : {'U', 'u', 'L', 'l', 'Q'}) check<T>(name, s, u, 9, 8, scalar_list[5]);
}

TEST(Symm, EntriesMatchReference) {
  sweep<float>(names<float>::entry);
  sweep<double>(names<double>::entry);
  sweep<vek_complex8>(names<vek_complex8>::entry);
  sweep<vek_complex16>(names<vek_complex16>::entry);
}

TEST(Symm, ChunksMatchReference) {
  chunks<float>(names<float>::entry);
  chunks<double>(names<double>::entry);
  chunks<vek_complex8>(names<vek_complex8>::entry);
  chunks<vek_complex16>(names<vek_complex16>::entry);
}

// Two types go through the entries and two through the plain kernels, so both layers have their
// letters tested without running every pairing.
TEST(Symm, LettersEitherCase) {
  letters<float>(names<float>::entry);
  letters<double>(names<double>::pst);
  letters<vek_complex8>(names<vek_complex8>::pst);
  letters<vek_complex16>(names<vek_complex16>::entry);
}

// The plain kernels are the reference loops: the same bits on data without exact zeros.
template <class T>
void plain_bits() {
  ref_symm* ref = oracle::get<ref_symm>(oracle::lib::ref64, names<T>::ref);
  for (char s : {'L', 'R'})
    for (char u : {'U', 'L'})
      for (const scalars& sc : scalar_list)
        for (i64 m : {1, 5, 17})
          for (i64 n : {1, 4, 9}) {
            const T alpha = value<T>(sc.ar, sc.ai), beta = value<T>(sc.br, sc.bi);
            // No poison here: A, B and C hold numbers of at least 0.25 throughout, so neither side
            // meets an exact zero in the matrices.
            problem<T> p(s, u, m, n, false, 11, 0.25);
            std::vector<T> mine = p.c0, r = p.c0;
            ref(&s, &u, &m, &n, &alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb, &beta, r.data(), &p.ldc, 1, 1);
            vt::fn<void(VEK_SYMM_ARGS(T))>(names<T>::pst)(&s, &u, &m, &n, &alpha, p.a.data(), &p.lda, p.b.data(),
                                                          &p.ldb, &beta, mine.data(), &p.ldc);
            // Runs over the whole vector, so the rows below m are held to the same bits as well.
            for (size_t i = 0; i < mine.size(); ++i) ASSERT_BITEQ(mine[i], r[i]) << s << u << " m=" << m << " n=" << n;
          }
}

TEST(Symm, PlainKernelsAreTheReferenceLoops) {
  plain_bits<float>();
  plain_bits<double>();
  plain_bits<vek_complex8>();
  plain_bits<vek_complex16>();
}

// alpha 0 adds nothing: C is scaled by beta and neither A nor B is read, infinities included.
template <class T>
void alpha_zero() {
  for (char s : {'L', 'R'})
    for (char u : {'U', 'L'})
      for (const char* name : {names<T>::entry, names<T>::pst}) {
        // Order 300 exceeds a block of 256, so the scaling has to be right across more than one
        // block.
        problem<T> p(s, u, 300, 300, false, 3);
        const auto inf = std::numeric_limits<vt::real_of<T>>::infinity();
        // A product of zero and infinity is NaN, so a kernel that still forms alpha * A * B spoils
        // C visibly instead of adding a harmless zero.
        for (auto& v : p.a) v = value<T>(inf, 0);
        p.b[5] = value<T>(inf, inf);
        std::vector<T> c = p.c0;
        const T alpha = T{}, beta = value<T>(2, 0);
        vt::fn<void(VEK_SYMM_ARGS(T))>(name)(&s, &u, &p.m, &p.n, &alpha, p.a.data(), &p.lda, p.b.data(), &p.ldb,
                                              &beta, c.data(), &p.ldc);
        for (i64 j = 0; j < p.n; ++j)
          for (i64 i = 0; i < p.ldc; ++i) {
            const size_t at = static_cast<size_t>(i + j * p.ldc);
            // Only the first m rows are doubled; the three rows below must keep their old bits.
            const T want = i < p.m ? twice(p.c0[at]) : p.c0[at];
            ASSERT_BITEQ(c[at], want) << name << s << u;
          }
      }
}

TEST(Symm, AlphaZeroScalesOnly) {
  alpha_zero<float>();
  alpha_zero<double>();
  alpha_zero<vek_complex8>();
  alpha_zero<vek_complex16>();
}

// One work block per call, of the size of one expanded block; refused, the plain kernel runs and
// nothing stays live.
template <class T>
void work_block() {
  for (char s : {'L', 'l', 'R', 'X'}) {
    vt::NoLeakedBlocks none;
    // With m = 0 the null A and B are never followed, yet the call still has to ask for its block.
    // The expected size is thus fixed per type and side and does not shrink with the order.
    const i64 zero = 0, six = 6;
    const T alpha = value<T>(1, 0), beta = value<T>(1, 0);
    T c[1] = {};
    vt::fn<void(VEK_SYMM_ARGS(T))>(names<T>::entry)(&s, "U", &zero, &six, &alpha, nullptr, &six, nullptr, &six, &beta,
                                                     c, &six);
    // The running count doubles as the number of the latest allocation, so this must be read
    // directly after the call, before anything else allocates.
    const int64_t call = vek_core_test_allocations();
    EXPECT_EQ(vek_core_test_allocation_bytes(call), vt::is_left(s) ? names<T>::work_left : names<T>::work_right);
  }
  for (int all : {0, 1}) {
    vt::NoLeakedBlocks none;
    for (char s : {'L', 'R'})
      for (char u : {'U', 'L'}) {
        // Arms the hook ahead of each pair of checks, with all choosing between refusing one
        // allocation and refusing them all. The results must stay within the usual bound either
        // way.
        vek_core_test_fail_allocation(1, all);
        check<T>(names<T>::entry, s, u, 300, 7, scalar_list[5]);
        // Swaps the shape and lets uplo choose the side, so that A of order 7 and of order 300 are
        // both met on each side.
        check<T>(names<T>::entry, u == 'U' ? 'L' : 'R', u, 7, 300, scalar_list[0]);
      }
    // Disarmed while the leak guard is still alive, so later tests start with a normal allocator.
    vek_core_test_fail_allocation(0, 0);
  }
}

TEST(Symm, WorkBlock) {
  work_block<float>();
  work_block<double>();
  work_block<vek_complex8>();
  work_block<vek_complex16>();
}

// The expansion: alpha times the full symmetric block, mirrors bit-identical, nothing past nb*nb
// written, the other triangle never read.
template <class T>
void expansion() {
  using expand_t = void(const i64*, const T*, const i64*, T*, const T*);
  for (bool upper : {true, false})
    for (i64 nb : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 33, 44, 256}) {
      const i64 lda = nb + 3;
      vt::Rng rng(static_cast<uint64_t>(nb));
      std::vector<T> a(static_cast<size_t>(lda * nb));
      rng.fill(a.data(), a.size());
      for (i64 j = 0; j < nb; ++j)
        for (i64 i = 0; i < lda; ++i)
          if (i >= nb || (upper ? i > j : i < j)) a[i + j * lda] = nan_of<T>();
      // The target holds exactly nb * nb elements with leading dimension nb, not lda, so one write
      // past the block lands on a canary.
      vt::Guarded<T> e(static_cast<size_t>(nb * nb));
      const T alpha = value<T>(0.75, -1.25);
      vt::fn<expand_t>(upper ? names<T>::copyau : names<T>::copyal)(&nb, a.data(), &lda, e.data(), &alpha);
      EXPECT_TRUE(e.canaries_intact());
      for (i64 j = 0; j < nb; ++j)
        for (i64 i = 0; i < nb; ++i) {
          const bool stored = upper ? i <= j : i >= j;
          // The mirrored element is taken as it is, without conjugation, also for the complex
          // types. Both halves use the same product, so the mirrors must agree in every bit.
          const T want = scalar_mul(alpha, stored ? a[i + j * lda] : a[j + i * lda]);
          ASSERT_BITEQ(e[static_cast<size_t>(i + j * nb)], want) << nb << " " << i << "," << j;
        }
    }
}

TEST(Symm, Expansion) {
  expansion<float>();
  expansion<double>();
  expansion<vek_complex8>();
  expansion<vek_complex16>();
}

// Checks the scaling helper against three rules: beta 1 leaves C alone, beta 0 of either sign
// stores positive zeros, and any other beta multiplies each element once.
template <class T>
void scaling() {
  using scal_t = void(const i64*, const i64*, const T*, T*, const i64*);
  const i64 m = 5, n = 3, ldc = 7;
  for (const T beta : {value<T>(1, 0), value<T>(0, 0), value<T>(-0.0, -0.0), value<T>(0.5, 2)}) {
    std::vector<T> c(static_cast<size_t>(ldc * n));
    vt::Rng rng(2);
    rng.fill(c.data(), c.size());
    // Lies within the first m rows. With beta 0 it must become zero, which a multiplication could
    // not achieve, and with beta 1 it must come back unchanged.
    c[1] = nan_of<T>();
    std::vector<T> c0 = c;
    vt::fn<scal_t>(names<T>::scal)(&m, &n, &beta, c.data(), &ldc);
    const bool zero = vt::re(beta) == 0 && vt::im(beta) == 0, one = vt::re(beta) == 1 && vt::im(beta) == 0;
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < ldc; ++i) {
        const size_t at = static_cast<size_t>(i + j * ldc);
        // The order of the cases counts: rows from m on stay as they were whatever beta is, and
        // only then do one, zero and the product apply.
        const T want = i >= m || one ? c0[at] : zero ? T{} : scalar_mul(beta, c0[at]);
        ASSERT_BITEQ(c[at], want);
      }
  }
}

TEST(Symm, Scaling) {
  scaling<float>();
  scaling<double>();
  scaling<vek_complex8>();
  scaling<vek_complex16>();
}

// ---- the Hermitian products ----

template <class T>
void hermitian_sweep(const char* name) {
  for (char s : {'L', 'R'})
    for (char u : {'U', 'L'})
      for (i64 order : {1, 7, 128, 129, 256, 257, 300})
        for (const scalars& sc : scalar_list) {
          if (order > 7 && sc.ar == 0) continue;
          // Under the emulator the orders above 7 shrink to 129, 257 and 300, each with the one
          // scalar pair whose alpha is 1.25.
          if (emulated() && (order == 128 || order == 256 || (order > 7 && sc.ar != 1.25))) continue;
          if (s == 'L')
            check<T, kind::hermitian>(name, s, u, order, 6, sc);
          else
            check<T, kind::hermitian>(name, s, u, 6, order, sc);
        }
  // With n = 140 the right side gets an A of order 140, past 128, so the letters are also tried on
  // an order beyond one such block, while the left side stays at 9.
  for (char s : {'L', 'l', 'R', 'r', 'X'})
    for (char u : {'U', 'u', 'L', 'l', 'Q'}) check<T, kind::hermitian>(name, s, u, 9, 140, scalar_list[5]);
}

TEST(Hemm, EntriesMatchReference) {
  hermitian_sweep<vek_complex8>("vek_blas_qj_xchemm");
  hermitian_sweep<vek_complex16>("vek_blas_qj_xzhemm");
  // Goes through the same sweep as the buffered entry but is left out under the emulator; the
  // bit-for-bit test below still runs there on small shapes.
  if (!emulated()) hermitian_sweep<vek_complex16>("vek_blas_qj_zhemm_nobufs");
}

TEST(Hemm, NoBuffersIsTheReferenceLoops) {
  using T = vek_complex16;
  ref_symm* ref = oracle::get<ref_symm>(oracle::lib::ref64, "zhemm_");
  for (char s : {'L', 'R'})
    for (char u : {'U', 'L'})
      for (const scalars& sc : scalar_list)
        for (i64 m : {1, 5, 17})
          for (i64 n : {1, 2, 4, 9}) {
            const T alpha = vt::make<T>(sc.ar, sc.ai), beta = vt::make<T>(sc.br, sc.bi);
            // Although built without poison, A still has NaN in the imaginary parts of its
            // diagonal, so the kernel must take those entries as real to match the reference.
            problem<T, kind::hermitian> p(s, u, m, n, false, 11, 0.25);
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
  // A single element although the second call passes m = n = 6, so a quick return that touched C
  // would write outside this array.
  vek_complex16 c[1] = {};
  {
    vt::NoLeakedBlocks none;
    const int64_t before = vek_core_test_allocations();
    VEK_FN(vek_blas_qj_xzhemm)("L", "U", &zero, &six, &two, nullptr, &six, nullptr, &six, &two, c, &six);
    // An alpha of 0 with a beta of 1 leaves C as it is, so nothing may be read or allocated. The
    // ?symm entries differ here: work_block expects a block from them even when m is 0.
    VEK_FN(vek_blas_qj_xzhemm)("L", "U", &six, &six, &nil, nullptr, &six, nullptr, &six, &one, c, &six);
    EXPECT_EQ(vek_core_test_allocations(), before);  // the quick returns ask nothing
    check<vek_complex16, kind::hermitian>("vek_blas_qj_xzhemm", 'R', 'L', 5, 9, scalar_list[0]);
    // check runs the reference first and the kernel after it, so the latest allocation counted
    // here is the one made by xzhemm.
    EXPECT_EQ(vek_core_test_allocation_bytes(vek_core_test_allocations()), 264192);
  }
  for (int all : {0, 1}) {
    vt::NoLeakedBlocks none;
    for (char s : {'L', 'R'})
      for (char u : {'U', 'L'}) {
        // Armed anew for every side and uplo, so that each of the four calls meets a refusal of
        // its own.
        vek_core_test_fail_allocation(1, all);
        check<vek_complex16, kind::hermitian>("vek_blas_qj_xzhemm", s, u, 300, 7, scalar_list[5]);
      }
    vek_core_test_fail_allocation(0, 0);
  }
}

// alpha 0 with beta 2 doubles C whatever A and B hold.
TEST(Hemm, AlphaZeroScalesOnly) {
  using T = vek_complex16;
  for (char s : {'L', 'R'}) {
    problem<T, kind::hermitian> p(s, 'U', 140, 140, false, 3);
    // Overwrites all of A, including the NaN parts of the diagonal, so any use of A with the zero
    // alpha would turn C into NaN.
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

TEST(Hemm, RunsOnSmallStack) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 512 KiB is no more than one 256 * 256 block of vek_complex8, so a kernel that kept such a
  // block on the stack would overrun it and crash the run. The vectors of check live on the heap
  // and hardly count.
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t th;
  // The lambda captures nothing, which is what lets it convert to the plain function pointer that
  // pthread_create takes.
  auto body = [](void*) -> void* {
    check<vek_complex8, kind::hermitian>("vek_blas_qj_xchemm", 'L', 'U', 200, 9, scalar_list[0]);
    check<vek_complex16, kind::hermitian>("vek_blas_qj_xzhemm", 'R', 'L', 9, 200, scalar_list[0]);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&th, &attr, body, nullptr), 0);
  // The join waits for both checks, so their failures are recorded before this test ends.
  pthread_join(th, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace
