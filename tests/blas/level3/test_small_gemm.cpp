// Small-matrix real GEMM kernels and their dispatchers.
//
// Each call is compared bit for bit with a plain scalar model of the rules the kernels follow:
//   - m or n not positive: nothing happens;
//   - alpha = 0 or k = 0: C := beta*C (beta = 1 leaves C, beta = 0 stores +0.0 without reading it);
//   - beta = 1 and k equal to the kernel's depth K: the fixed-depth formula (alpha = 1: C joins
//     the chain right after the first product; alpha != 1: the products summed left to right, then
//     scaled once; K = 1: alpha applied to the element of B first);
//   - anything else: s = left-to-right sum of the k products, C := alpha*s + beta*C (alpha*s for
//     beta = 0).
// The sweeps cover every loop layout the kernels have (register tiles of one or two vectors of
// rows by up to four columns, the part-filled vectors of the rows left over, column blocks, the
// copied panels of a transposed A, aligned and unaligned operands), every form and spelling
// of the option letters, and leading dimensions above the sizes, whose gap rows must stay
// untouched. The reference BLAS checks the same products within a rounding-error bound.
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/small/small_gemm.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

// ---- the entries of one precision ----

template <class T>
struct api;
template <>
struct api<double> {
  using kernel_t = decltype(vek_blas_qj_dgemm_sm_01);
  using dispatch_t = decltype(vek_blas_qj_dgemm_sm_01_10);
  static constexpr const char* kernel_prefix = "vek_blas_qj_dgemm_sm_";
  static constexpr const char* oracle_name = "dgemm_";
  static dispatch_t* dispatcher() { return VEK_FN(vek_blas_qj_dgemm_sm_01_10); }
};
template <>
struct api<float> {
  using kernel_t = decltype(vek_blas_qj_sgemm_sm_01);
  using dispatch_t = decltype(vek_blas_qj_sgemm_sm_01_10);
  static constexpr const char* kernel_prefix = "vek_blas_qj_sgemm_sm_";
  static constexpr const char* oracle_name = "sgemm_";
  static dispatch_t* dispatcher() { return VEK_FN(vek_blas_qj_sgemm_sm_01_10); }
};

// The exported kernel for depth K, found by name.
template <class T>
typename api<T>::kernel_t* kernel(int K) {
  static typename api<T>::kernel_t* found[11] = {};
  if (!found[K]) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%02d", api<T>::kernel_prefix, K);
    found[K] = vt::fn<typename api<T>::kernel_t>(name);
  }
  return found[K];
}

template <class T>
constexpr T nan_v = std::numeric_limits<T>::quiet_NaN();
template <class T>
constexpr T inf_v = std::numeric_limits<T>::infinity();

// ---- placement of the operands ----

// How a leading dimension follows the rows it must hold.
enum class ld { exact, plus1, plus3, pad16 };

template <class T>
i64 leading(i64 rows, ld mode) {
  constexpr i64 per16 = 16 / sizeof(T);
  i64 v = rows;
  switch (mode) {
    case ld::exact: break;
    case ld::plus1: v = rows + 1; break;
    case ld::plus3: v = rows + 3; break;
    case ld::pad16: v = (rows + per16 - 1) / per16 * per16 + per16; break;
  }
  return std::max<i64>(v, 1);
}

// Byte offsets of A, B and C past a 64-byte boundary and their leading dimensions.
struct placement {
  size_t c_off, a_off, b_off;
  ld lda, ldb, ldc;
};

// Double: C on a 16-byte boundary (peel 0), 8 bytes past one (peel 1), and not on an 8-byte
// boundary (no vectors); A aligned with C (the aligned-A path) or not; A and B even off their
// element boundary. Odd ldc alternates the peel from column to column.
const placement double_placements[] = {
    {0, 0, 0, ld::pad16, ld::exact, ld::exact},
    {8, 8, 8, ld::pad16, ld::plus1, ld::pad16},
    {0, 8, 0, ld::plus1, ld::exact, ld::plus1},
    {4, 4, 2, ld::exact, ld::plus1, ld::plus1},
};
// Single: C at every 4-byte offset within 16 bytes (peels 0 to 3) and off its 4-byte boundary.
const placement float_placements[] = {
    {0, 0, 0, ld::pad16, ld::exact, ld::exact},   {4, 4, 8, ld::pad16, ld::plus1, ld::pad16},
    {8, 0, 4, ld::plus1, ld::exact, ld::plus1},   {12, 12, 0, ld::exact, ld::pad16, ld::exact},
    {2, 6, 2, ld::plus3, ld::plus1, ld::exact},   {0, 8, 12, ld::pad16, ld::plus3, ld::plus3},
};

template <class T>
const std::vector<placement>& placements() {
  static const std::vector<placement> v = sizeof(T) == 8
                                              ? std::vector<placement>(std::begin(double_placements), std::end(double_placements))
                                              : std::vector<placement>(std::begin(float_placements), std::end(float_placements));
  return v;
}

// ---- one call ----

template <class T>
struct call {
  char ta = 'N', tb = 'N';
  i64 m = 0, n = 0, k = 0;
  T alpha = 1, beta = 1;
  placement where{};
  int entry = 0;  // 0: the dispatcher; K: the kernel for depth K, called directly
};

template <class T>
std::string describe(const call<T>& c) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "transa=%c transb=%c m=%lld n=%lld k=%lld alpha=%g beta=%g entry=%d c_off=%zu a_off=%zu b_off=%zu",
                c.ta, c.tb, (long long)c.m, (long long)c.n, (long long)c.k, (double)c.alpha, (double)c.beta, c.entry,
                c.where.c_off, c.where.a_off, c.where.b_off);
  return buf;
}

// The operands of a call in guarded buffers. Unused rows of A and B (leading dimension above the
// rows) hold NaN, so a kernel that reads them shows it in C.
template <class T>
struct operands {
  bool nota, notb;
  i64 rows_a, cols_a, rows_b, cols_b, lda, ldb, ldc;
  vt::Guarded<T> a, b, c;
  operands(const call<T>& p)
      : nota(!vt::transposed(p.ta)),
        notb(!vt::transposed(p.tb)),
        rows_a(std::max<i64>(nota ? p.m : p.k, 0)),
        cols_a(std::max<i64>(nota ? p.k : p.m, 0)),
        rows_b(std::max<i64>(notb ? p.k : p.n, 0)),
        cols_b(std::max<i64>(notb ? p.n : p.k, 0)),
        lda(leading<T>(rows_a, p.where.lda)),
        ldb(leading<T>(rows_b, p.where.ldb)),
        ldc(leading<T>(std::max<i64>(p.m, 0), p.where.ldc)),
        a(lda * cols_a, p.where.a_off),
        b(ldb * cols_b, p.where.b_off),
        // C ends right after element (m, n): the canary behind it catches a write past the block.
        c(p.m > 0 && p.n > 0 ? ldc * (p.n - 1) + p.m : 0, p.where.c_off) {}

  // Random values in the used parts (or NaN everywhere when A and B must not be read).
  void fill(vt::Rng& rng, bool poison_ab) {
    fill_matrix(a, rows_a, cols_a, lda, rng, poison_ab);
    fill_matrix(b, rows_b, cols_b, ldb, rng, poison_ab);
    for (size_t i = 0; i < c.size(); ++i) set(c.data() + i, static_cast<T>(rng.uniform(-1, 1)));
  }
  static void set(T* p, T v) { std::memcpy(p, &v, sizeof v); }
  static T at(const T* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void fill_matrix(vt::Guarded<T>& g, i64 rows, i64 cols, i64 ldx, vt::Rng& rng, bool poison) {
    for (i64 j = 0; j < cols; ++j)
      for (i64 i = 0; i < ldx; ++i)
        set(g.data() + i + j * ldx, poison || i >= rows ? nan_v<T> : static_cast<T>(rng.uniform(-1, 1)));
  }
};

// The rules the kernels follow, element by element. K is the depth of the kernel called (the
// dispatcher calls the one for k when 1 <= k <= 10; 0 means no kernel has the given depth).
template <class T>
void model(int K, const call<T>& p, const operands<T>& o, std::vector<T>& c) {
  if (p.m <= 0 || p.n <= 0) return;
  auto A = [&](i64 i, i64 l) { return operands<T>::at(o.nota ? o.a.data() + i + l * o.lda : o.a.data() + l + i * o.lda); };
  auto B = [&](i64 l, i64 j) { return operands<T>::at(o.notb ? o.b.data() + l + j * o.ldb : o.b.data() + j + l * o.ldb); };
  for (i64 j = 0; j < p.n; ++j) {
    for (i64 i = 0; i < p.m; ++i) {
      T& cij = c[i + j * o.ldc];
      if (p.alpha == T(0) || p.k <= 0) {
        if (p.beta == T(1)) continue;
        cij = p.beta == T(0) ? T(0) : cij * p.beta;
      } else if (p.beta == T(1) && p.k == K) {
        if (p.alpha == T(1)) {
          T s = cij;
          for (i64 l = 0; l < K; ++l) s = s + A(i, l) * B(l, j);
          cij = s;
        } else if (K == 1) {
          const T t = p.alpha * B(0, j);
          cij = cij + A(i, 0) * t;
        } else {
          T s = A(i, 0) * B(0, j);
          for (i64 l = 1; l < K; ++l) s = s + A(i, l) * B(l, j);
          cij = cij + p.alpha * s;
        }
      } else {
        T s = A(i, 0) * B(0, j);
        for (i64 l = 1; l < p.k; ++l) s = s + A(i, l) * B(l, j);
        const T t = p.alpha * s;
        cij = p.beta == T(0) ? t : t + p.beta * cij;
      }
    }
  }
}

// Bit-equal, except that any NaN matches any NaN: which NaN an operation on two NaNs gives depends
// on the operand order of a commutative operation, which the compiler is free to swap.
template <class T>
bool same_value(T x, T y) {
  return vt::same_bits(x, y) || (std::isnan(x) && std::isnan(y));
}

template <class T>
void invoke(const call<T>& p, operands<T>& o, int entry) {
  const T* a = o.a.data();
  const T* b = o.b.data();
  T* c = o.c.data();
  if (entry == 0)
    api<T>::dispatcher()(&p.ta, &p.tb, &p.m, &p.n, &p.k, &p.alpha, a, &o.lda, b, &o.ldb, &p.beta, c, &o.ldc);
  else
    kernel<T>(entry)(&p.ta, &p.tb, &p.m, &p.n, &p.k, &p.alpha, a, &o.lda, b, &o.ldb, &p.beta, c, &o.ldc, 1, 1);
}

// Runs one call and compares all of C (gap rows included) with the model.
template <class T>
::testing::AssertionResult run(const call<T>& p, vt::Rng& rng, bool special_c = false) {
  operands<T> o(p);
  o.fill(rng, p.alpha == T(0));
  if (special_c && o.c.size() > 0) {
    // A NaN and an infinity in C: beta = 0 must clear them, every other beta carries them.
    o.set(o.c.data(), nan_v<T>);
    o.set(o.c.data() + o.c.size() - 1, -inf_v<T>);
  }
  std::vector<T> expect = o.c.values();
  const int K = p.entry != 0 ? p.entry : (p.k >= 1 && p.k <= 10 ? static_cast<int>(p.k) : 0);
  model(K, p, o, expect);
  invoke(p, o, p.entry);
  if (!o.a.canaries_intact() || !o.b.canaries_intact() || !o.c.canaries_intact())
    return ::testing::AssertionFailure() << "write outside the operands: " << describe(p);
  for (size_t e = 0; e < expect.size(); ++e) {
    const T got = operands<T>::at(o.c.data() + e);
    if (!same_value(got, expect[e]))
      return ::testing::AssertionFailure() << "C[" << e << "] = " << vt::hex(got) << ", model " << vt::hex(expect[e])
                                           << ": " << describe(p);
  }
  return ::testing::AssertionSuccess();
}

// Spellings of the option letters: N and n mean as stored, any other letter transposed.
const char plain_letters[] = {'N', 'n'};
const char trans_letters[] = {'T', 't', 'C', 'c'};

char letter(bool trans, unsigned counter) {
  return trans ? trans_letters[counter % 4] : plain_letters[counter % 2];
}

// ---- the fixed-depth formula over every layout ----

// beta = 1 and k = K: every depth, m in 0 .. 10 and 17, n in 0 .. 10, both alpha variants, every
// placement; the dispatcher and the exported kernels take turns.
template <class T>
void sweep_fixed_depth(bool trans_a, bool trans_b) {
  vt::Rng rng(1000 + 2 * trans_a + trans_b);
  const i64 ms[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17};
  const T alphas[] = {T(1), T(2.5)};
  unsigned counter = 0;
  for (int K = 1; K <= 10; ++K)
    for (i64 m : ms)
      for (i64 n = 0; n <= 10; ++n)
        for (T alpha : alphas)
          for (const placement& where : placements<T>()) {
            call<T> p;
            p.ta = letter(trans_a, counter);
            p.tb = letter(trans_b, counter / 2);
            p.m = m;
            p.n = n;
            p.k = K;
            p.alpha = alpha;
            p.beta = 1;
            p.where = where;
            p.entry = counter % 2 ? K : 0;
            ++counter;
            ASSERT_TRUE(run(p, rng));
          }
}

// clang-format off
TEST(SmallGemm, DoubleFixedDepthNN) { sweep_fixed_depth<double>(false, false); }
TEST(SmallGemm, DoubleFixedDepthNT) { sweep_fixed_depth<double>(false, true); }
TEST(SmallGemm, DoubleFixedDepthTN) { sweep_fixed_depth<double>(true, false); }
TEST(SmallGemm, DoubleFixedDepthTT) { sweep_fixed_depth<double>(true, true); }
TEST(SmallGemm, SingleFixedDepthNN) { sweep_fixed_depth<float>(false, false); }
TEST(SmallGemm, SingleFixedDepthNT) { sweep_fixed_depth<float>(false, true); }
TEST(SmallGemm, SingleFixedDepthTN) { sweep_fixed_depth<float>(true, false); }
TEST(SmallGemm, SingleFixedDepthTT) { sweep_fixed_depth<float>(true, true); }
// clang-format on

// ---- special alpha and beta through the dispatcher ----

// alpha and beta in {1, 2.5 or 3, 0, -0.0, NaN}, depths 0 to 13 (beyond the kernels too), C
// holding a NaN and an infinity; with alpha = 0 A and B hold only NaN, which must not be read.
template <class T>
void sweep_scalars() {
  vt::Rng rng(77);
  const T alphas[] = {T(1), T(2.5), T(0), -T(0), nan_v<T>};
  const T betas[] = {T(1), T(0), -T(0), T(3), nan_v<T>};
  const i64 depths[] = {0, 1, 2, 3, 4, 5, 7, 10, 11, 13};
  const i64 shapes[][2] = {{1, 1}, {3, 2}, {8, 5}, {9, 4}, {17, 3}};
  unsigned counter = 0;
  for (T alpha : alphas)
    for (T beta : betas)
      for (i64 k : depths)
        for (int form = 0; form < 4; ++form)
          for (const auto& mn : shapes) {
            call<T> p;
            p.ta = letter(form & 2, counter);
            p.tb = letter(form & 1, counter / 2);
            p.m = mn[0];
            p.n = mn[1];
            p.k = k;
            p.alpha = alpha;
            p.beta = beta;
            p.where = placements<T>()[counter % placements<T>().size()];
            ++counter;
            ASSERT_TRUE(run(p, rng, true));
          }
}

TEST(SmallGemm, DoubleSpecialScalars) { sweep_scalars<double>(); }
TEST(SmallGemm, SingleSpecialScalars) { sweep_scalars<float>(); }

// ---- a kernel called with a depth other than its own ----

// The kernel for depth K called with k != K forms the true product over the given k.
template <class T>
void sweep_other_depths() {
  vt::Rng rng(5);
  const T alphas[] = {T(1), T(2.5)};
  const T betas[] = {T(1), T(0), T(3)};
  const i64 shapes[][2] = {{1, 1}, {9, 3}, {4, 5}};
  unsigned counter = 0;
  for (int K = 1; K <= 10; ++K)
    for (i64 k = 0; k <= 12; ++k) {
      if (k == K) continue;
      for (T alpha : alphas)
        for (T beta : betas)
          for (int form = 0; form < 4; ++form)
            for (const auto& mn : shapes) {
              call<T> p;
              p.ta = letter(form & 2, counter);
              p.tb = letter(form & 1, counter / 2);
              p.m = mn[0];
              p.n = mn[1];
              p.k = k;
              p.alpha = alpha;
              p.beta = beta;
              p.where = placements<T>()[counter % placements<T>().size()];
              p.entry = K;
              ++counter;
              ASSERT_TRUE(run(p, rng));
            }
    }
}

TEST(SmallGemm, DoubleKernelOtherDepth) { sweep_other_depths<double>(); }
TEST(SmallGemm, SingleKernelOtherDepth) { sweep_other_depths<float>(); }

// ---- against the reference BLAS ----

template <class T>
void compare_reference() {
  auto ref = oracle::get<typename api<T>::kernel_t>(oracle::lib::ref64, api<T>::oracle_name);
  vt::Rng rng(99);
  const T eps = std::numeric_limits<T>::epsilon();
  const i64 sizes[] = {1, 3, 10};
  const T alphas[] = {T(1), T(2.5), T(0), T(-0.75)};
  const T betas[] = {T(1), T(0), T(3), T(-0.5)};
  unsigned counter = 0;
  for (int form = 0; form < 4; ++form)
    for (i64 k = 0; k <= 12; ++k)
      for (i64 m : sizes)
        for (i64 n : sizes)
          for (T alpha : alphas)
            for (T beta : betas) {
              call<T> p;
              p.ta = letter(form & 2, counter);
              p.tb = letter(form & 1, counter / 2);
              p.m = m;
              p.n = n;
              p.k = k;
              p.alpha = alpha;
              p.beta = beta;
              p.where = placements<T>()[counter % 3];  // element-aligned: the reference needs it
              ++counter;
              operands<T> o(p);
              o.fill(rng, false);
              std::vector<T> c0 = o.c.values();
              std::vector<T> expect = c0;
              ref(&p.ta, &p.tb, &p.m, &p.n, &p.k, &p.alpha, o.a.data(), &o.lda, o.b.data(), &o.ldb, &p.beta,
                  expect.data(), &o.ldc, 1, 1);
              invoke(p, o, 0);
              ASSERT_TRUE(o.c.canaries_intact()) << describe(p);
              for (i64 j = 0; j < n; ++j)
                for (i64 i = 0; i < m; ++i) {
                  // |error| <= (k + 2)*eps*(|alpha|*sum |op(A)||op(B)| + |beta*C|), with room to spare.
                  T mag = 0;
                  for (i64 l = 0; l < k; ++l) {
                    const T av = o.nota ? o.a[i + l * o.lda] : o.a[l + i * o.lda];
                    const T bv = o.notb ? o.b[l + j * o.ldb] : o.b[j + l * o.ldb];
                    mag += std::fabs(av * bv);
                  }
                  const T cv = c0[i + j * o.ldc];
                  const T bound = 2 * (k + 2) * eps * (std::fabs(alpha) * mag + std::fabs(beta * cv));
                  const T got = o.c[i + j * o.ldc];
                  ASSERT_LE(std::fabs(got - expect[i + j * o.ldc]), bound)
                      << "C(" << i << "," << j << ") " << describe(p);
                }
            }
}

TEST(SmallGemm, DoubleMatchesReference) { compare_reference<double>(); }
TEST(SmallGemm, SingleMatchesReference) { compare_reference<float>(); }

// ---- worked examples ----

// One element, transa = transb = N (for m = n = 1 every form reads the same storage, so all four
// forms are run), through the dispatcher or the kernel for depth `entry`.
template <class T>
T one_element(std::vector<T> a, std::vector<T> b, T alpha, T beta, T c, int entry = 0) {
  T result = 0;
  for (int form = 0; form < 4; ++form) {
    const char ta = form & 2 ? 'T' : 'N', tb = form & 1 ? 'T' : 'N';
    const i64 one = 1, k = static_cast<i64>(a.size());
    const i64 lda = (form & 2) ? k : 1, ldb = (form & 1) ? 1 : k;
    T cv = c;
    if (entry == 0)
      api<T>::dispatcher()(&ta, &tb, &one, &one, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, &cv, &one);
    else
      kernel<T>(entry)(&ta, &tb, &one, &one, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta, &cv, &one, 1, 1);
    if (form == 0)
      result = cv;
    else
      EXPECT_BITEQ(cv, result) << "form " << ta << tb;
  }
  return result;
}

template <class T>
void worked_examples() {
  // 2^24 in single precision, 2^53 in double: the first power of two where adding 1 is lost.
  const T big = std::ldexp(T(1), std::numeric_limits<T>::digits);
  // alpha = 1 adds the products to C one at a time: big + 1 rounds back to big, twice.
  EXPECT_BITEQ(one_element<T>({1, 1}, {1, 1}, T(1), T(1), big), big);
  // alpha = 2 sums first: 2*(0.5 + 0.5) = 2 joins C at once.
  EXPECT_BITEQ(one_element<T>({0.5, 0.5}, {1, 1}, T(2), T(1), big), big + 2);
  // Left to right before scaling: (1 + big) - big = 0, not 1.
  EXPECT_BITEQ(one_element<T>({1, big, -big}, {1, 1, 1}, T(2), T(1), T(0)), T(0));
  // K = 1 applies alpha to B first: 10*0.1 rounds to 1, so the result is 0.1 itself, not the
  // next value above it that 10*(0.1*0.1) would give.
  const T tenth = T(0.1);
  EXPECT_BITEQ(one_element<T>({tenth}, {tenth}, T(10), T(1), T(0)), tenth);
  EXPECT_FALSE(vt::same_bits(T(10) * (tenth * tenth), tenth));

  // The true product outside the fixed-depth case.
  // alpha = 2, k = K, beta = 0.5: 2*(1*3 + 2*4) + 0.5*8 = 26.
  EXPECT_BITEQ(one_element<T>({1, 2}, {3, 4}, T(2), T(0.5), T(8)), T(26));
  EXPECT_BITEQ(one_element<T>({1, 2}, {3, 4}, T(2), T(0.5), T(8), 2), T(26));
  // The kernel for depth 4 called with k = 7 sums seven products: 7 + 1.
  EXPECT_BITEQ(one_element<T>(std::vector<T>(7, 1), std::vector<T>(7, 1), T(1), T(1), T(1), 4), T(8));
  // The dispatcher with k = 11 and k = 25 computes the product.
  EXPECT_BITEQ(one_element<T>(std::vector<T>(11, 1), std::vector<T>(11, 2), T(1), T(1), T(1)), T(23));
  EXPECT_BITEQ(one_element<T>(std::vector<T>(25, 1), std::vector<T>(25, 1), T(0.5), T(0), nan_v<T>), T(12.5));
  // k = 0: beta = 1 leaves C, beta = 0 clears it (even a NaN), beta = 3 triples it.
  EXPECT_BITEQ(one_element<T>({}, {}, T(2), T(1), T(5)), T(5));
  EXPECT_BITEQ(one_element<T>({}, {}, T(2), T(0), nan_v<T>), T(0));
  EXPECT_BITEQ(one_element<T>({}, {}, T(2), T(3), T(5)), T(15));
}

// The scaled form's sum of products keeps the sign of a zero: (-0) + (-0) = -0 joins C = -0 as
// -0, in every lane of a vector tile and in the rows left over.
template <class T>
void signed_zero_sums() {
  const T nz = -T(0);
  for (int K : {1, 2, 5, 10})
    for (T alpha : {T(1), T(2.5)}) {
      EXPECT_TRUE(vt::same_bits(one_element<T>(std::vector<T>(K, nz), std::vector<T>(K, 1), alpha, T(1), nz), nz))
          << "K=" << K << " alpha=" << alpha;
      // Nine rows by five columns: whole vectors, part-filled ones and column blocks of 4 + 1.
      const i64 m = 9, n = 5, k = K;
      const T one = 1;
      std::vector<T> a(m * K, nz), b(K * n, T(1)), c(m * n, nz);
      api<T>::dispatcher()("N", "N", &m, &n, &k, &alpha, a.data(), &m, b.data(), &k, &one, c.data(), &m);
      for (i64 e = 0; e < m * n; ++e) ASSERT_TRUE(vt::same_bits(c[e], nz)) << "K=" << K << " element " << e;
    }
}

TEST(SmallGemm, DoubleSignedZeroSums) { signed_zero_sums<double>(); }
TEST(SmallGemm, SingleSignedZeroSums) { signed_zero_sums<float>(); }

// Taller than the kernels' local tables: several row panels of a transposed A, every form, both
// alpha variants, part-filled vectors at the bottom.
template <class T>
void sweep_tall() {
  vt::Rng rng(4242);
  for (int K : {1, 3, 10})
    for (i64 m : {16, 33, 47})
      for (int form = 0; form < 4; ++form)
        for (T alpha : {T(1), T(-0.75)}) {
          call<T> p;
          p.ta = form & 2 ? 'T' : 'N';
          p.tb = form & 1 ? 'T' : 'N';
          p.m = m;
          p.n = 6;
          p.k = K;
          p.alpha = alpha;
          p.where = placements<T>()[1];
          p.entry = K;
          ASSERT_TRUE(run(p, rng));
        }
}

TEST(SmallGemm, DoubleTall) { sweep_tall<double>(); }
TEST(SmallGemm, SingleTall) { sweep_tall<float>(); }

// ldc = 0: every column of C is the same storage, so column j + 1 starts from what column j left.
template <class T>
void shared_column() {
  vt::Rng rng(99);
  for (int K : {2, 7})
    for (T alpha : {T(1), T(1.5)})
      for (char ta : {'N', 'T'}) {
        const i64 m = 5, n = 6, k = K, ldc = 0;
        const i64 lda = ta == 'N' ? m : K;
        std::vector<T> a(m * K), b(K * n), c(m);
        for (T& v : a) v = static_cast<T>(rng.uniform(-1, 1));
        for (T& v : b) v = static_cast<T>(rng.uniform(-1, 1));
        for (T& v : c) v = static_cast<T>(rng.uniform(-1, 1));
        std::vector<T> expect = c;
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < m; ++i) {
            auto A = [&](i64 l) { return ta == 'N' ? a[i + l * lda] : a[l + i * lda]; };
            if (alpha == T(1)) {
              T s = expect[i];
              for (i64 l = 0; l < K; ++l) s = s + A(l) * b[l + j * K];
              expect[i] = s;
            } else {
              T s = A(0) * b[j * K];
              for (i64 l = 1; l < K; ++l) s = s + A(l) * b[l + j * K];
              expect[i] = expect[i] + alpha * s;
            }
          }
        const T one = 1;
        kernel<T>(K)(&ta, "N", &m, &n, &k, &alpha, a.data(), &lda, b.data(), &k, &one, c.data(), &ldc, 1, 1);
        for (i64 i = 0; i < m; ++i) EXPECT_BITEQ(c[i], expect[i]) << "K=" << K << " transa=" << ta << " row " << i;
      }
}

TEST(SmallGemm, DoubleSharedColumn) { shared_column<double>(); }
TEST(SmallGemm, SingleSharedColumn) { shared_column<float>(); }

// The rows below the last whole vector raise no exception flag that their own operations do not:
// an infinity in B times finite A is no invalid operation, whatever the row count.
template <class T>
void no_stray_flags() {
  for (i64 m : {1, 2, 3, 5, 6, 7, 9})
    for (T alpha : {T(1), T(2)})
      for (char ta : {'N', 'T'}) {
        const i64 n = 5, k = 3;
        const T one = 1;
        std::vector<T> a(m * k, T(1)), b(k * n, T(1)), c(m * n, T(0.5));
        b[0] = inf_v<T>;
        const i64 lda = ta == 'N' ? m : k;
        std::feclearexcept(FE_ALL_EXCEPT);
        api<T>::dispatcher()(&ta, "N", &m, &n, &k, &alpha, a.data(), &lda, b.data(), &k, &one, c.data(), &m);
        const bool invalid = std::fetestexcept(FE_INVALID) != 0;
        EXPECT_FALSE(invalid) << "m=" << m << " alpha=" << alpha << " transa=" << ta;
        for (i64 i = 0; i < m; ++i) EXPECT_EQ(c[i], inf_v<T>);
        EXPECT_EQ(c[m], T(0.5) + alpha * T(3));
      }
}

TEST(SmallGemm, DoubleNoStrayFlags) { no_stray_flags<double>(); }
TEST(SmallGemm, SingleNoStrayFlags) { no_stray_flags<float>(); }

TEST(SmallGemm, DoubleWorkedExamples) { worked_examples<double>(); }
TEST(SmallGemm, SingleWorkedExamples) { worked_examples<float>(); }

// ---- what is not read ----

template <class T>
void quick_returns() {
  auto dispatch = api<T>::dispatcher();
  const i64 lda = 10, ldb = 10, ldc = 12;
  const T one = 1, zero = 0, three = 3;
  // m = 0 or n = 0: nothing is read or written, whatever alpha, beta and k.
  for (i64 mn : {i64{0}, i64{-1}}) {
    const i64 five = 5, k = 3;
    dispatch("N", "N", &mn, &five, &k, &three, nullptr, &lda, nullptr, &ldb, &three, nullptr, &ldc);
    dispatch("T", "T", &five, &mn, &k, &three, nullptr, &lda, nullptr, &ldb, &zero, nullptr, &ldc);
    for (int K = 1; K <= 10; ++K)
      kernel<T>(K)("N", "T", &mn, &mn, &k, &three, nullptr, &lda, nullptr, &ldb, &three, nullptr, &ldc, 1, 1);
  }
  // alpha = 0 (or -0.0) or k = 0 (a negative k counts as 0): A and B are not read; beta = 1 leaves
  // C, beta = 0 stores +0.0 (NaN included) and leaves the rows below m alone.
  const i64 m = 9, n = 3;
  for (T alpha : {zero, -zero, three})
    for (i64 k : {i64{-1}, i64{0}, i64{4}, i64{12}}) {
      if (alpha == three && k > 0) continue;
      for (T beta : {one, zero, -zero}) {
        vt::Guarded<T> c(ldc * (n - 1) + m, 8);
        for (size_t e = 0; e < c.size(); ++e) c[e] = e % 5 == 0 ? nan_v<T> : T(e);
        const std::vector<T> before = c.values();
        dispatch("N", "T", &m, &n, &k, &alpha, nullptr, &lda, nullptr, &ldb, &beta, c.data(), &ldc);
        ASSERT_TRUE(c.canaries_intact());
        for (i64 j = 0; j < n; ++j)
          for (i64 i = 0; i < ldc && i + j * ldc < static_cast<i64>(c.size()); ++i) {
            const size_t e = i + j * ldc;
            if (i >= m || beta == one)
              EXPECT_TRUE(vt::same_bits(c[e], before[e])) << "element " << e;
            else
              EXPECT_BITEQ(c[e], T(0));
          }
      }
    }
}

TEST(SmallGemm, DoubleQuickReturns) { quick_returns<double>(); }
TEST(SmallGemm, SingleQuickReturns) { quick_returns<float>(); }

// ---- every byte as an option letter ----

// N and n mean as stored; every other byte of either option, letters, digits, controls and bytes
// above 0x7f included, reads as T. A square product whose four forms give four different results
// shows which form each byte chose, through the dispatcher and a kernel alike.
template <class T>
void letter_bytes() {
  vt::Rng rng(17);
  const i64 n = 3;
  T a[9], b[9], c0[9];
  rng.fill(a, 9);
  rng.fill(b, 9);
  rng.fill(c0, 9);
  const T alpha = T(0.75), beta = 1;
  auto product = [&](char ta, char tb, int entry) {
    std::vector<T> c(c0, c0 + 9);
    if (entry == 0)
      api<T>::dispatcher()(&ta, &tb, &n, &n, &n, &alpha, a, &n, b, &n, &beta, c.data(), &n);
    else
      kernel<T>(entry)(&ta, &tb, &n, &n, &n, &alpha, a, &n, b, &n, &beta, c.data(), &n, 1, 1);
    return c;
  };
  for (int entry : {0, 3}) {
    const std::vector<T> as_stored = product('N', 'N', entry), a_trans = product('T', 'N', entry),
                         b_trans = product('N', 'T', entry);
    ASSERT_NE(as_stored, a_trans);
    ASSERT_NE(as_stored, b_trans);
    for (int byte = 0; byte < 256; ++byte) {
      const char ch = static_cast<char>(byte);
      const bool plain = ch == 'N' || ch == 'n';
      const std::vector<T> got_a = product(ch, 'N', entry), got_b = product('N', ch, entry);
      for (int e = 0; e < 9; ++e) {
        ASSERT_BITEQ(got_a[e], (plain ? as_stored : a_trans)[e]) << "transa byte " << byte << " entry " << entry;
        ASSERT_BITEQ(got_b[e], (plain ? as_stored : b_trans)[e]) << "transb byte " << byte << " entry " << entry;
      }
    }
  }
}

TEST(SmallGemm, DoubleLetterBytes) { letter_bytes<double>(); }
TEST(SmallGemm, SingleLetterBytes) { letter_bytes<float>(); }

}  // namespace
