// Real symmetric rank-k update: the entries x?syrk with their recursion, the plain kernels
// ?syrk_pst, the four-column kernels ?syrk_4k and the standalone dsyrk_n4 with its buffer pair.
//
// Oracle: the reference ?syrk_ of the 64-bit-integer reference BLAS, within
// c*(k+2)*eps*(|alpha| sum |op(A)(i,l)||op(A)(j,l)| + |beta||C(i,j)|) per element. The opposite
// strict triangle of C and the rows between n and ldc are NaN-poisoned and must keep their bits;
// with beta 0 the triangle itself starts as NaN and must not be read. dsyrk_n4's lower "N" path
// runs the reference loops and is compared bit for bit.
#include <pthread.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using ref_syrk = void(const char*, const char*, const i64*, const i64*, const void*, const void*, const i64*,
                      const void*, void*, const i64*, size_t, size_t);

// Maps the element type to routine names, so each check and sweep needs the type alone. Types
// other than double and float have no definition and fail to compile.
template <class T>
struct names;
template <>
struct names<double> {
  static constexpr const char* ref = "dsyrk_";
  static constexpr const char* entry = "vek_blas_qj_xdsyrk";
  static constexpr const char* pst = "vek_blas_qj_dsyrk_pst";
  static constexpr const char* four = "vek_blas_qj_dsyrk_4k";
};
template <>
struct names<float> {
  static constexpr const char* ref = "ssyrk_";
  static constexpr const char* entry = "vek_blas_qj_xssyrk";
  static constexpr const char* pst = "vek_blas_qj_ssyrk_pst";
  static constexpr const char* four = "vek_blas_qj_ssyrk_4k";
};

// For real data the scalars and the matrix elements share one type, so one parameter fixes the
// whole signature.
template <class T>
using syrk_t = void(VEK_SYRK_ARGS(T, T));

struct shape {
  i64 n, k;
};

// One call of routine `name` against the reference on random data; returns nothing, asserts.
template <class T>
void check(const char* name, char uplo, char trans, i64 n, i64 k, T alpha, T beta, uint64_t seed = 1) {
  // States how the letters are to be read: everything except N and n transposes, so C means the
  // same as T here. The shape of A and the expected triangle follow from these two flags.
  const bool upper = vt::is_upper(uplo), tr = !(trans == 'N' || trans == 'n');
  const i64 rows = tr ? k : n, cols = tr ? n : k;
  // Two spare rows in A and three in C hold the NaN poison.
  const i64 lda = rows + 2, ldc = n + 3;
  vt::Rng rng(seed + static_cast<uint64_t>(n * 131 + k));
  std::vector<T> a(static_cast<size_t>(lda * (cols > 0 ? cols : 1)) + 1);
  rng.fill(a.data(), a.size());
  const T nan = std::numeric_limits<T>::quiet_NaN();
  for (i64 j = 0; j < cols; ++j)
    for (i64 i = rows; i < lda; ++i) a[i + j * lda] = nan;
  std::vector<T> c0(static_cast<size_t>(ldc * (n > 0 ? n : 1)));
  rng.fill(c0.data(), c0.size());
  auto in_tri = [&](i64 i, i64 j) { return i < n && (upper ? i <= j : i >= j); };
  // With beta 0 the triangle is poisoned too, so a kernel that computes beta * C instead of
  // overwriting it yields NaN and fails.
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < ldc; ++i)
      if (!in_tri(i, j) || beta == T(0)) c0[i + j * ldc] = nan;
  std::vector<T> mine = c0, ref = c0;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < n; ++i)
      if (in_tri(i, j) && beta == T(0)) ref[i + j * ldc] = T(0);  // the reference reads nothing either
  // The reference sees normalized letters while the tested routine gets the original ones, so a
  // wrongly read lower-case letter shows as a difference.
  const char ru = upper ? 'U' : 'L', rt = tr ? 'T' : 'N';
  oracle::get<ref_syrk>(oracle::lib::ref64, names<T>::ref)(&ru, &rt, &n, &k, &alpha, a.data(), &lda, &beta,
                                                           ref.data(), &ldc, 1, 1);
  vt::fn<syrk_t<T>>(name)(&uplo, &trans, &n, &k, &alpha, a.data(), &lda, &beta, mine.data(), &ldc);
  auto op = [&](i64 i, i64 l) { return tr ? a[l + i * lda] : a[i + l * lda]; };
  const long double eps = std::numeric_limits<T>::epsilon();
  // Limits the report to five failures per call.
  int bad = 0;
  for (i64 j = 0; j < n && bad < 5; ++j)
    for (i64 i = 0; i < ldc && bad < 5; ++i) {
      const size_t at = static_cast<size_t>(i + j * ldc);
      if (!in_tri(i, j)) {
        if (!vt::same_bits(mine[at], c0[at])) ++bad, ADD_FAILURE() << name << " wrote outside at " << i << "," << j;
        continue;
      }
      long double mag = 0;
      for (i64 l = 0; l < k; ++l) mag += std::fabs(static_cast<long double>(op(i, l)) * op(j, l));
      const long double old = beta == T(0) ? 0.0L : std::fabs(static_cast<long double>(c0[at]));
      // The bound scales with the sum of absolute products, not with the result, so cancellation
      // between terms causes no false alarm. For k = 72 in double precision the factor is 4 * 74 *
      // 2.2e-16, about 6.6e-14.
      const long double bound = 4 * (k + 2) * eps * (std::fabs(alpha) * mag + std::fabs(beta) * old);
      const long double diff = std::fabs(static_cast<long double>(mine[at]) - ref[at]);
      // The negated comparison catches a NaN difference. Equal bits are accepted as well, which
      // covers elements where both sides hold the same non-finite value and their difference is
      // NaN.
      if (!(diff <= bound) && !vt::same_bits(mine[at], ref[at]))
        ++bad, ADD_FAILURE() << name << " " << uplo << trans << " n=" << n << " k=" << k << " alpha=" << alpha
                             << " beta=" << beta << " at " << i << "," << j << ": " << mine[at] << " vs " << ref[at];
    }
}

// The plain kernel sums in chunks of 72 terms, so k = 72 is one full chunk and k = 73 leaves a
// single term for a second one. The shapes with k = 0 leave nothing but the scaling by beta.
const shape real_shapes[] = {{0, 5}, {1, 1}, {4, 1}, {4, 72}, {12, 73}, {19, 1}, {20, 72}, {23, 73}, {24, 1},
                             {33, 72}, {70, 73}, {100, 1}, {120, 72}, {120, 73}, {12, 0}, {33, 0}, {70, 0}};
// Covers beta 0, 1 and general values, each with alpha zero and nonzero. The value 1.5 appears
// once and is what the emulated sweep selects by.
const double scalars[][2] = {{1.5, 0.0}, {0.75, 1.0}, {-1.0, 1.0}, {0.0, 0.0}, {0.0, 0.5}, {1.25, -0.5}, {0.0, 1.0}};

template <class T>
void sweep(const char* name) {
  const bool quick = std::getenv("VEK_EMULATED") != nullptr;
  for (char u : {'U', 'L'})
    for (char t : {'N', 'T'})
      for (const shape& s : real_shapes)
        for (const auto& ab : scalars) {
          // Under emulation, orders above 40 run with alpha 1.5 and beta 0 alone.
          if (quick && s.n > 40 && ab[0] != 1.5) continue;
          check<T>(name, u, t, s.n, s.k, T(ab[0]), T(ab[1]));
        }
}

template <class T>
void letters(const char* name, i64 n, i64 k) {
  // The blank is neither U nor L; the triangle expected for it is whatever vt::is_upper says, and
  // the routine has to agree.
  for (char u : {'U', 'u', 'L', 'l', ' '})
    for (char t : {'N', 'n', 'T', 't', 'C', 'c'}) check<T>(name, u, t, n, k, T(0.5), T(-0.25));
}

TEST(SyrkReal, EntriesMatchReference) {
  sweep<double>(names<double>::entry);
  sweep<float>(names<float>::entry);
}

TEST(SyrkReal, EntryLettersEitherCase) {
  letters<double>(names<double>::entry, 70, 9);
  letters<float>(names<float>::entry, 120, 9);
}

TEST(SyrkReal, PlainKernelsMatchReference) {
  // Orders 31, 32 and 33 step across a block edge, and k = 145 is two full chunks of 72 and one
  // term more.
  for (const shape s : {shape{1, 1}, shape{31, 7}, shape{32, 72}, shape{33, 73}, shape{70, 145}, shape{9, 0}})
    for (char u : {'U', 'L'})
      for (char t : {'N', 'T'})
        for (const auto& ab : scalars) {
          check<double>(names<double>::pst, u, t, s.n, s.k, ab[0], ab[1]);
          check<float>(names<float>::pst, u, t, s.n, s.k, float(ab[0]), float(ab[1]));
        }
  letters<double>(names<double>::pst, 33, 5);
  letters<float>(names<float>::pst, 33, 5);
}

TEST(SyrkReal, FourColumnKernelsMatchReference) {
  // The order is fixed at 4 for these kernels, so just k, the letters and the scalars vary.
  for (i64 k : {1, 2, 7})
    for (char u : {'U', 'L'})
      for (char t : {'N', 'T'})
        for (const auto& ab : scalars) {
          check<double>(names<double>::four, u, t, 4, k, ab[0], ab[1]);
          check<float>(names<float>::four, u, t, 4, k, float(ab[0]), float(ab[1]));
        }
  letters<double>(names<double>::four, 4, 3);
}

// The order of the plain kernel's sums, modelled in the scalar type: lanes over consecutive terms
// of a chunk of 72, combined, the rest added one by one; beta fused with the first chunk.
template <class T>
T model_dot(const T* x, const T* y, int kc) {
  // The number of lanes in 16 bytes: 2 for double, 4 for float.
  constexpr int L = 16 / sizeof(T);
  // Terms that fill whole groups of lanes. For float and kc = 7 this is 4: terms 0 to 3 go to the
  // lanes, terms 4 to 6 are added one by one afterwards.
  const int full = kc / L * L;
  T lane[L] = {};
  for (int q = 0; q < full; ++q) lane[q % L] = lane[q % L] + x[q] * y[q];
  T v;
  int q = full;
  // With fewer terms than lanes the sum starts from the first product and not from zero, so a
  // product of -0 keeps its sign.
  if (full == 0)
    v = x[0] * y[0], q = 1;
  else if (L == 2)
    v = lane[0] + lane[1];
  else
    v = (lane[0] + lane[1]) + (lane[2] + lane[3]);
  for (; q < kc; ++q) v = v + x[q] * y[q];
  return v;
}

// Predicts every element of the triangle with model_dot and demands the same bits from the plain
// kernel. A tolerance would hide a change in summation order; this does not.
template <class T>
void plain_bits(char uplo, char trans, i64 n, i64 k, T alpha, T beta) {
  const bool upper = vt::is_upper(uplo), tr = trans != 'N';
  const i64 lda = (tr ? k : n) + 1, ldc = n + 1;
  vt::Rng rng(7);
  std::vector<T> a(static_cast<size_t>(lda * (tr ? n : k))), c(static_cast<size_t>(ldc * n));
  rng.fill(a.data(), a.size());
  rng.fill(c.data(), c.size());
  std::vector<T> model = c;
  std::vector<T> x(72), y(72);
  for (i64 j = 0; j < n; ++j)
    for (i64 i = upper ? 0 : j; i < (upper ? j + 1 : n); ++i) {
      T& e = model[i + j * ldc];
      // For k = 145 the chunks start at 0, 72 and 144 and hold 72, 72 and 1 terms. Each chunk is
      // multiplied by alpha and added to the element before the next one starts.
      for (i64 l0 = 0; l0 < k; l0 += 72) {
        const int kc = static_cast<int>(std::min<i64>(72, k - l0));
        for (int q = 0; q < kc; ++q) {
          x[q] = tr ? a[(l0 + q) + i * lda] : a[i + (l0 + q) * lda];
          y[q] = tr ? a[(l0 + q) + j * lda] : a[j + (l0 + q) * lda];
        }
        const T s = model_dot(x.data(), y.data(), kc);
        // Beta enters with the first chunk alone; applying it again later would scale the terms
        // already added. With beta 0 the old element is not read.
        e = l0 > 0 ? e + alpha * s : beta == T(0) ? alpha * s : beta * e + alpha * s;
      }
    }
  vt::fn<syrk_t<T>>(names<T>::pst)(&uplo, &trans, &n, &k, &alpha, a.data(), &lda, &beta, c.data(), &ldc);
  // The model leaves the opposite triangle and the padding row as they were, so this also proves
  // that the kernel does not write there.
  for (size_t i = 0; i < c.size(); ++i) ASSERT_BITEQ(c[i], model[i]) << uplo << trans << " n=" << n << " k=" << k << " at " << i;
}

TEST(SyrkReal, PlainKernelDiagonalBlockOrder) {
  // The bitwise model is applied up to order 32; larger orders are held to the error bound in
  // check instead.
  for (i64 n : {1, 2, 5, 9, 31, 32})
    for (i64 k : {1, 2, 3, 5, 72, 73, 145})
      for (char u : {'U', 'L'})
        for (char t : {'N', 'T'}) {
          plain_bits<double>(u, t, n, k, 1.25, 0.5);
          // Beta 0 takes the overwriting branch of the model, while the double call above takes
          // the scaling one.
          plain_bits<float>(u, t, n, k, -0.75f, 0.0f);
        }
}

TEST(SyrkReal, NegativeKAndZeroOrderTouchNothing) {
  for (i64 n : {0, 5}) {
    // The two rounds are n = 0 with k = 3 and n = 5 with k = -1.
    const i64 k = n == 0 ? 3 : -1, lda = 8, ldc = 8;
    std::vector<double> a(64, std::nan("")), c(64, std::nan(""));
    // Beta 0 would clear C if the call did any work, so the NaNs still being there shows that it
    // returned early.
    const double alpha = 1, beta = 0;
    VEK_FN(vek_blas_qj_xdsyrk)("U", "N", &n, &k, &alpha, a.data(), &lda, &beta, c.data(), &ldc);
    for (double v : c) EXPECT_TRUE(std::isnan(v));
  }
}

TEST(SyrkReal, StandaloneKernelMatchesReference) {
  const char* name = "vek_blas_qj_dsyrk_n4";
  for (char t : {'N', 'T', 'c'})
    for (const auto& ab : scalars) {
      // Orders divisible by 4 with k = 4 in the upper triangle meet the rank-4 conditions; the
      // shapes below miss at least one of them.
      for (i64 n : {4, 8, 16}) check<double>(name, 'U', t, n, 4, ab[0], ab[1]);
      // Outside the rank-4 conditions the plain loops run.
      for (const shape s : {shape{6, 4}, shape{8, 3}, shape{8, 5}, shape{5, 7}}) check<double>(name, 'U', t, s.n, s.k, ab[0], ab[1]);
      for (const shape s : {shape{5, 7}, shape{16, 4}, shape{1, 1}}) check<double>(name, 'l', t, s.n, s.k, ab[0], ab[1]);
    }
}

TEST(SyrkReal, StandaloneLowerNIsTheReferenceLoops) {
  ref_syrk* ref = oracle::get<ref_syrk>(oracle::lib::ref64, "dsyrk_");
  for (const shape s : {shape{5, 7}, shape{17, 3}, shape{9, 40}})
    for (const auto& ab : scalars) {
      const i64 lda = s.n + 1, ldc = s.n + 2;
      vt::Rng rng(3);
      std::vector<double> a(static_cast<size_t>(lda * s.k)), c(static_cast<size_t>(ldc * s.n));
      rng.fill(a.data(), a.size());
      rng.fill(c.data(), c.size());
      // Zeroes A(2,1), which the lower loops skip as a factor for column 2. The index is valid for
      // all three shapes, as each has n of at least 5 and k of at least 3.
      a[2 + 1 * lda] = 0.0;  // a skipped term
      std::vector<double> r = c;
      ref("L", "N", &s.n, &s.k, &ab[0], a.data(), &lda, &ab[1], r.data(), &ldc, 1, 1);
      VEK_FN(vek_blas_qj_dsyrk_n4)("L", "n", &s.n, &s.k, &ab[0], a.data(), &lda, &ab[1], c.data(), &ldc);
      for (size_t i = 0; i < c.size(); ++i) ASSERT_BITEQ(c[i], r[i]);
    }
  // A zero A(j, l) skips the whole term, so an infinite A(i, l) of the same column stays out.
  const i64 n = 2, k = 1, ld = 2;
  // C(1,0) is c[1] and would gain infinity times 0, a NaN, if the zero A(0,0) did not skip the
  // term.
  double a[2] = {0.0, std::numeric_limits<double>::infinity()}, c[4] = {1, 2, 3, 4};
  const double one = 1;
  VEK_FN(vek_blas_qj_dsyrk_n4)("L", "N", &n, &k, &one, a, &ld, &one, c, &ld);
  EXPECT_EQ(c[1], 2.0);
}

TEST(SyrkReal, WorkBufferPair) {
  vt::NoLeakedBlocks none;
  auto* get = VEK_FN(vek_blas_qj_dsyrk_getbufs);
  auto* put = VEK_FN(vek_blas_qj_dsyrk_freebufs);
  for (uint64_t bytes : {uint64_t{1000000}, uint64_t{5128704}, uint64_t{10000000}}) {
    void *aligned = nullptr, *raw = nullptr;
    void* r = get(&aligned, &raw, bytes);
    const int64_t call = vek_core_test_allocations();
    // The gap for alignment comes out of the requested size and is not added to it, so callers
    // must ask for 4096 bytes more than they use.
    EXPECT_EQ(vek_core_test_allocation_bytes(call), static_cast<int64_t>(bytes));  // the whole request
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(r, aligned);
    const uintptr_t ra = reinterpret_cast<uintptr_t>(raw), al = reinterpret_cast<uintptr_t>(aligned);
    EXPECT_EQ(al % 4096, 0u);
    // Strictly greater: the aligned pointer moves up by 1 to 4096 bytes, a full page when raw
    // already lies on a page boundary.
    EXPECT_GT(al, ra);
    EXPECT_LE(al - ra, 4096u);
    // Subtracts the largest possible gap: of 1000000 bytes, 995904 are usable whatever address the
    // allocator returned.
    std::memset(aligned, 1, bytes - 4096);  // everything promised is usable
    // The pair is released through raw, the address the allocator gave out, and not through
    // aligned.
    put(raw);
  }
  vek_core_test_fail_allocation(1, 0);
  // Both pointers start as non-null, so finding null afterwards proves that the failed call wrote
  // them.
  void *aligned = reinterpret_cast<void*>(1), *raw = reinterpret_cast<void*>(1);
  EXPECT_EQ(get(&aligned, &raw, 4096 * 3), nullptr);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(aligned, nullptr);
  // Turns the forced failure off before the leak check ends and later tests allocate.
  vek_core_test_fail_allocation(0, 0);
}

// The plain kernel's work array lives on the caller's stack: a thread with 512 KiB is enough.
TEST(SyrkReal, RunsOnSmallStack) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t th;
  // Captures nothing, as pthread_create needs a plain function pointer. With k = 73 both calls go
  // past one chunk of 72 terms.
  auto body = [](void*) -> void* {
    check<double>(names<double>::entry, 'U', 'N', 100, 73, 1.5, 0.5);
    check<float>(names<float>::entry, 'L', 'T', 100, 73, 1.5f, 0.5f);
    return nullptr;
  };
  // Ends the test if no thread was created, because th would then be invalid to join.
  ASSERT_EQ(pthread_create(&th, &attr, body, nullptr), 0);
  pthread_join(th, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace
