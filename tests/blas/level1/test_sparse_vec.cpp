// The sparse-vector kernels: axpyi, the sparse dot products, gthr, gthrz, sctr and roti.
//
// The element arithmetic and the order in which the dot products accumulate are fixed, so every
// kernel is compared bit for bit with a plain model written below from that description, over
// lengths 0..40, index arrays on, 8 bytes past and 4 bytes past a 16-byte boundary, several
// placements of the value arrays, and index lists with and without repeats. Hand-made cases with
// cancelling terms pin the accumulation orders independently of the models, and dense oracles
// (the reference BLAS on the gathered vector, a long-double dot) check the values.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <type_traits>
#include <vector>

#include "oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
using c8 = vek_complex8;
using c16 = vek_complex16;

// ---- value types ----

template <class T> using part_t = vt::real_of<T>;
using vt::im;
using vt::make;
using vt::re;

// Byte offsets past a 64-byte boundary at which the value arrays are placed: every 4-byte step
// within 16 bytes for single parts, the two 8-byte steps and one misaligned step for doubles.
template <class T> std::vector<size_t> offsets() {
  if constexpr (std::is_same_v<part_t<T>, float>) return {0, 4, 8, 12};
  else return {0, 8, 4};
}
// Index arrays: on a 16-byte boundary, 8 bytes past one, and off the 8-byte boundary.
const size_t index_offsets[] = {0, 8, 4};

// ---- the model's arithmetic, one rounded operation at a time in the stated operand order ----

template <class T> T add(const T& a, const T& b) {
  if constexpr (vt::is_complex<T>) return T{a.re + b.re, a.im + b.im};
  else return a + b;
}

// Term of a dot product: x*y, or conj(x)*y.
template <class T> T term(const T& x, const T& y, bool conj) {
  if constexpr (vt::is_complex<T>) {
    if (!conj) return T{y.re * x.re - y.im * x.im, y.re * x.im + y.im * x.re};
    return T{y.re * x.re + y.im * x.im, y.im * x.re - y.re * x.im};
  } else {
    return x * y;
  }
}

// One axpyi update of the dense element y: x*a + y for reals, y + a*x for complex.
template <class T> T axpyi_step(const T& y, const T& a, const T& x) {
  if constexpr (vt::is_complex<T>) {
    const auto pr = a.re * x.re - a.im * x.im;
    const auto pi = a.re * x.im + a.im * x.re;
    return T{y.re + pr, y.im + pi};
  } else {
    return x * a + y;
  }
}

// ---- data ----

// Values over a wide range of magnitudes, so that a different order of summation shows in the
// last bits.
template <class T> std::vector<T> random_values(i64 n, vt::Rng& rng) {
  auto one = [&] { return static_cast<part_t<T>>(std::ldexp(rng.uniform(), static_cast<int>(rng.uniform(-10, 10)))); };
  std::vector<T> v(n);
  for (auto& e : v) {
    const auto r = one();
    e = make<T>(r, one());
  }
  return v;
}

// Arbitrary bit patterns (NaNs with payloads, subnormals, negative zeros among them) for the
// kernels that only move values.
template <class T> std::vector<T> random_bits(i64 n, vt::Rng& rng) {
  std::vector<T> v(n);
  auto* bytes = reinterpret_cast<unsigned char*>(v.data());
  for (size_t i = 0; i < v.size() * sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(rng.engine()());
  return v;
}

// nz indices into a dense vector of length m (counted from 1): all different, or drawn from a
// short range so that most of them repeat.
std::vector<i64> make_indices(i64 nz, i64 m, bool distinct, vt::Rng& rng) {
  std::vector<i64> idx(nz);
  if (distinct) {
    std::vector<i64> all(m);
    std::iota(all.begin(), all.end(), i64{1});
    std::shuffle(all.begin(), all.end(), rng.engine());
    std::copy(all.begin(), all.begin() + nz, idx.begin());
  } else {
    const i64 range = std::min(m, nz / 3 + 2);
    for (auto& k : idx) k = 1 + static_cast<i64>(rng.engine()() % static_cast<uint64_t>(range));
  }
  return idx;
}

// Guarded::assign and Guarded::values hand memcpy a null pointer for empty arrays, which UBSan
// rejects; empty arrays are therefore neither filled nor read back.
template <class T> vt::Guarded<T> guarded(const std::vector<T>& v, size_t offset) {
  vt::Guarded<T> g(v.size(), offset);
  if (!v.empty()) g.assign(v);
  return g;
}
template <class T> std::vector<T> contents(const vt::Guarded<T>& g) {
  return g.size() == 0 ? std::vector<T>{} : g.values();
}

template <class T> std::string show(const T& v) {
  if constexpr (std::is_integral_v<T>) return std::to_string(v);
  else return vt::hex(v);
}

// Reports the first element whose bits differ.
template <class T>
::testing::AssertionResult same_bits(const std::vector<T>& got, const std::vector<T>& want) {
  if (got.size() != want.size()) return ::testing::AssertionFailure() << "sizes " << got.size() << " and " << want.size();
  for (size_t i = 0; i < got.size(); ++i)
    if (!vt::same_bits(got[i], want[i]))
      return ::testing::AssertionFailure() << "element " << i << ": " << show(got[i]) << " but expected " << show(want[i]);
  return ::testing::AssertionSuccess();
}

std::string where(i64 nz, size_t xoff, size_t ioff, size_t yoff, bool distinct) {
  return "nz=" + std::to_string(nz) + " x+" + std::to_string(xoff) + " indx+" + std::to_string(ioff) + " y+" +
         std::to_string(yoff) + (distinct ? " distinct" : " repeated");
}

// Runs body(nz, xoff, ioff, yoff, distinct) over the whole sweep of lengths and placements.
template <class T, class Body> void sweep(Body body) {
  const auto xo = offsets<T>();
  for (bool distinct : {true, false})
    for (size_t ioff : index_offsets)
      for (size_t k = 0; k < xo.size(); ++k)
        for (i64 nz = 0; nz <= 40; ++nz) body(nz, xo[k], ioff, xo[(k + nz) % xo.size()], distinct);
}

constexpr i64 dense_len = 48;

// ---- the kernels of each value type ----

template <class T> struct kernels;
template <> struct kernels<float> {
  static auto axpyi() { return VEK_FN(vek_blas_qj_saxpyi); }
  static auto gthr() { return VEK_FN(vek_blas_qj_sgthr); }
  static auto gthrz() { return VEK_FN(vek_blas_qj_sgthrz); }
  static auto sctr() { return VEK_FN(vek_blas_qj_ssctr); }
  static auto roti() { return VEK_FN(vek_blas_qj_sroti); }
  static constexpr const char* ref_axpy = "saxpy_";
  static constexpr const char* ref_rot = "srot_";
};
template <> struct kernels<double> {
  static auto axpyi() { return VEK_FN(vek_blas_qj_daxpyi); }
  static auto gthr() { return VEK_FN(vek_blas_qj_dgthr); }
  static auto gthrz() { return VEK_FN(vek_blas_qj_dgthrz); }
  static auto sctr() { return VEK_FN(vek_blas_qj_dsctr); }
  static auto roti() { return VEK_FN(vek_blas_qj_droti); }
  static constexpr const char* ref_axpy = "daxpy_";
  static constexpr const char* ref_rot = "drot_";
};
template <> struct kernels<c8> {
  static auto axpyi() { return VEK_FN(vek_blas_qj_caxpyi); }
  static auto gthr() { return VEK_FN(vek_blas_qj_cgthr); }
  static auto gthrz() { return VEK_FN(vek_blas_qj_cgthrz); }
  static auto sctr() { return VEK_FN(vek_blas_qj_csctr); }
  static constexpr const char* ref_axpy = "caxpy_";
};
template <> struct kernels<c16> {
  static auto axpyi() { return VEK_FN(vek_blas_qj_zaxpyi); }
  static auto gthr() { return VEK_FN(vek_blas_qj_zgthr); }
  static auto gthrz() { return VEK_FN(vek_blas_qj_zgthrz); }
  static auto sctr() { return VEK_FN(vek_blas_qj_zsctr); }
  static constexpr const char* ref_axpy = "zaxpy_";
};

template <class T> using ref_axpy_t = void(const vek_int*, const T*, const T*, const vek_int*, T*, const vek_int*);
template <class T> using ref_rot_t = void(const vek_int*, T*, const vek_int*, T*, const vek_int*, const T*, const T*);

using AllTypes = ::testing::Types<float, double, c8, c16>;
using RealTypes = ::testing::Types<float, double>;

// =====================================================================================
// Dot products
// =====================================================================================

enum class rule {
  eight_sums_tail_down,   // sdoti
  four_pairs_after_peel,  // ddoti
  one_pair_after_peel,    // cdotui, cdotci
  four_sums,              // zdotui
  one_sum,                // zdotci
};

// The stated order of accumulation, written out plainly.
template <class T>
T model_dot(rule order, bool conj, const std::vector<T>& x, const std::vector<i64>& idx, const std::vector<T>& y,
            std::uintptr_t idx_addr) {
  const i64 nz = static_cast<i64>(x.size());
  auto t = [&](i64 i) { return term(x[i], y[idx[i] - 1], conj); };
  auto in_order = [&](T s, i64 from, i64 to) {
    for (i64 i = from; i < to; ++i) s = add(s, t(i));
    return s;
  };
  switch (order) {
    case rule::one_sum:
      return in_order(T{}, 0, nz);
    case rule::eight_sums_tail_down: {
      T s[8] = {};
      const i64 whole = nz / 8 * 8;
      for (i64 i = 0; i < whole; ++i) s[i % 8] = add(s[i % 8], t(i));
      T sum = s[0];
      for (int k = 1; k < 8; ++k) sum = add(sum, s[k]);
      for (i64 i = nz - 1; i >= whole; --i) sum = add(sum, t(i));
      return sum;
    }
    case rule::four_sums: {
      T s[4] = {};
      const i64 whole = nz / 4 * 4;
      for (i64 i = 0; i < whole; ++i) s[i % 4] = add(s[i % 4], t(i));
      return in_order(add(add(add(s[0], s[1]), s[2]), s[3]), whole, nz);
    }
    case rule::four_pairs_after_peel:
    case rule::one_pair_after_peel: {
      const i64 p = idx_addr % 16 == 8 ? 1 : 0;
      if (nz < 8 || idx_addr % 8 != 0 || nz < p + 8) return in_order(T{}, 0, nz);
      const T P = in_order(T{}, 0, p);
      i64 i = p;
      if (order == rule::four_pairs_after_peel) {
        T A[4] = {P, T{}, T{}, T{}}, B[4] = {};
        for (; nz - i >= 8; i += 8)
          for (int j = 0; j < 4; ++j) {
            A[j] = add(A[j], t(i + 2 * j));
            B[j] = add(B[j], t(i + 2 * j + 1));
          }
        const T a = add(add(A[0], A[1]), add(A[2], A[3]));
        const T b = add(add(B[0], B[1]), add(B[2], B[3]));
        return in_order(add(a, b), i, nz);
      }
      T A = P, B{};
      for (; nz - i >= 8; i += 8)
        for (int k = 0; k < 8; k += 2) {
          A = add(A, t(i + k));
          B = add(B, t(i + k + 1));
        }
      return in_order(add(A, B), i, nz);
    }
  }
  return T{};
}

// A dot kernel reached through one calling shape: the complex ones write through the result
// pointer, which starts out holding NaNs so that a missing store shows.
template <class T> struct dot_kernel {
  const char* name;
  rule order;
  bool conj;
  T (*call)(i64 nz, const T* x, const vek_int* indx, const T* y);
};

template <class T> T poisoned() {
  const auto q = std::numeric_limits<part_t<T>>::quiet_NaN();
  return make<T>(q, q);
}

const dot_kernel<float> sdoti{"sdoti", rule::eight_sums_tail_down, false,
                              [](i64 n, const float* x, const vek_int* ix, const float* y) { return VEK_FN(vek_blas_qj_sdoti)(&n, x, ix, y); }};
const dot_kernel<double> ddoti{"ddoti", rule::four_pairs_after_peel, false,
                               [](i64 n, const double* x, const vek_int* ix, const double* y) { return VEK_FN(vek_blas_qj_ddoti)(&n, x, ix, y); }};
const dot_kernel<c8> cdotui{"cdotui", rule::one_pair_after_peel, false, [](i64 n, const c8* x, const vek_int* ix, const c8* y) {
                              c8 r = poisoned<c8>();
                              VEK_FN(vek_blas_qj_cdotui)(&r, &n, x, ix, y);
                              return r;
                            }};
const dot_kernel<c8> cdotci{"cdotci", rule::one_pair_after_peel, true, [](i64 n, const c8* x, const vek_int* ix, const c8* y) {
                              c8 r = poisoned<c8>();
                              VEK_FN(vek_blas_qj_cdotci)(&r, &n, x, ix, y);
                              return r;
                            }};
const dot_kernel<c16> zdotui{"zdotui", rule::four_sums, false, [](i64 n, const c16* x, const vek_int* ix, const c16* y) {
                               c16 r = poisoned<c16>();
                               VEK_FN(vek_blas_qj_zdotui)(&r, &n, x, ix, y);
                               return r;
                             }};
const dot_kernel<c16> zdotci{"zdotci", rule::one_sum, true, [](i64 n, const c16* x, const vek_int* ix, const c16* y) {
                               c16 r = poisoned<c16>();
                               VEK_FN(vek_blas_qj_zdotci)(&r, &n, x, ix, y);
                               return r;
                             }};

// The exact dot in long double and the bound (nz + 2) * eps * sum |products| per part.
template <class T>
::testing::AssertionResult near_exact_dot(const T& got, bool conj, const std::vector<T>& x, const std::vector<i64>& idx,
                                          const std::vector<T>& y) {
  using L = long double;
  L er = 0, ei = 0, mr = 0, mi = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const L xr = re(x[i]), xi = (conj ? -1 : 1) * L(im(x[i])), yr = re(y[idx[i] - 1]), yi = im(y[idx[i] - 1]);
    er += xr * yr - xi * yi;
    ei += xr * yi + xi * yr;
    mr += std::fabs(xr * yr) + std::fabs(xi * yi);
    mi += std::fabs(xr * yi) + std::fabs(xi * yr);
  }
  const L eps = std::numeric_limits<part_t<T>>::epsilon();
  const L n = static_cast<L>(x.size()) + 2;
  if (std::fabs(re(got) - er) <= n * eps * mr && std::fabs(im(got) - ei) <= n * eps * mi) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << vt::hex(got) << " is not within the rounding bound of (" << static_cast<double>(er)
                                       << ", " << static_cast<double>(ei) << ")";
}

template <class T> void check_dot_sweep(const dot_kernel<T>& k) {
  vt::Rng rng(0x5eed0000u + static_cast<unsigned>(k.order));
  sweep<T>([&](i64 nz, size_t xoff, size_t ioff, size_t yoff, bool distinct) {
    const auto xv = random_values<T>(nz, rng);
    const auto yv = random_values<T>(dense_len, rng);
    const auto iv = make_indices(nz, dense_len, distinct, rng);
    auto x = guarded(xv, xoff);
    auto y = guarded(yv, yoff);
    auto ix = guarded(iv, ioff);
    const T got = k.call(nz, x.data(), ix.data(), y.data());
    const T want = model_dot(k.order, k.conj, xv, iv, yv, reinterpret_cast<std::uintptr_t>(ix.data()));
    EXPECT_BITEQ(got, want) << k.name << " " << where(nz, xoff, ioff, yoff, distinct);
    EXPECT_TRUE(near_exact_dot(got, k.conj, xv, iv, yv)) << k.name << " " << where(nz, xoff, ioff, yoff, distinct);
    EXPECT_TRUE(same_bits(contents(x), xv) && same_bits(contents(y), yv) && same_bits(contents(ix), iv)) << "inputs changed";
    EXPECT_TRUE(x.canaries_intact() && y.canaries_intact() && ix.canaries_intact());
  });
}

TEST(SparseVecDot, SdotiFollowsEightSumsWithTailFromTheLast) { check_dot_sweep(sdoti); }
TEST(SparseVecDot, DdotiFollowsFourPairsAfterTheIndexPeel) { check_dot_sweep(ddoti); }
TEST(SparseVecDot, CdotuiFollowsOnePairAfterTheIndexPeel) { check_dot_sweep(cdotui); }
TEST(SparseVecDot, CdotciFollowsOnePairAfterTheIndexPeel) { check_dot_sweep(cdotci); }
TEST(SparseVecDot, ZdotuiFollowsFourSums) { check_dot_sweep(zdotui); }
TEST(SparseVecDot, ZdotciSumsInOrder) { check_dot_sweep(zdotci); }

// Hand-made cases: the terms t[i] (real, y = 1 at distinct indices) cancel so that only the
// stated order gives the expected value. S is 2^(mantissa bits), so 1 + S rounds back to S.
template <class T> T dot_of_terms(const dot_kernel<T>& k, const std::vector<part_t<T>>& t, size_t index_offset) {
  const i64 nz = static_cast<i64>(t.size());
  std::vector<T> xv(nz), yv(nz, make<T>(1));
  std::vector<i64> iv(nz);
  for (i64 i = 0; i < nz; ++i) {
    xv[i] = make<T>(t[i]);
    iv[i] = nz - i;  // unsorted on purpose: the order follows i, not the index
  }
  auto x = guarded(xv, 0);
  auto y = guarded(yv, 0);
  auto ix = guarded(iv, index_offset);
  return k.call(nz, x.data(), ix.data(), y.data());
}

template <class R> constexpr R big() { return std::ldexp(R(1), std::numeric_limits<R>::digits); }

TEST(SparseVecDot, SdotiAddsShortVectorsFromTheLastTermDown) {
  const float S = big<float>();
  // ((0 + t2) + t1) + t0 = 1, while the increasing order would give 0.
  EXPECT_EQ(dot_of_terms(sdoti, {1, S, -S}, 0), 1.0f);
  // The tail after one block of eight also runs downwards.
  EXPECT_EQ(dot_of_terms(sdoti, {0, 0, 0, 0, 0, 0, 0, 0, 1, S, -S}, 0), 1.0f);
}

TEST(SparseVecDot, SdotiCombinesItsEightSumsLeftToRight) {
  const float S = big<float>();
  // ((S + 1) + 1) - S = 0; a pairwise combination would give 1.
  EXPECT_EQ(dot_of_terms(sdoti, {S, 1, 1, -S, 0, 0, 0, 0}, 0), 0.0f);
  // The ninth term joins after the combination: (S - S) + 1 = 1, not (S + 1) - S = 0.
  EXPECT_EQ(dot_of_terms(sdoti, {S, -S, 0, 0, 0, 0, 0, 0, 1}, 0), 1.0f);
}

TEST(SparseVecDot, ZdotuiCombinesFourSumsThenAddsTheFifthTerm) {
  const double S = big<double>();
  EXPECT_EQ(dot_of_terms(zdotui, {S, -S, 0, 0, 1}, 0).re, 1.0);
  EXPECT_EQ(dot_of_terms(zdotui, {S, 1, 1, -S}, 0).re, 0.0);
}

TEST(SparseVecDot, ZdotciAddsInIncreasingOrder) {
  const double S = big<double>();
  EXPECT_EQ(dot_of_terms(zdotci, {1, S, -S}, 0).re, 0.0);
  EXPECT_EQ(dot_of_terms(zdotci, {0, 0, 0, 0, 0, 0, 0, 0, 1, S, -S}, 0).re, 0.0);
}

// ddoti, cdotui and cdotci group their terms by the address of the index array: nine terms
// whose value is 0 or 1 depending on whether one term is peeled (index array 8 bytes past a
// 16-byte boundary), none (on the boundary), or all are summed in order (off an 8-byte boundary).
template <class T> void check_peel_by_index_address(const dot_kernel<T>& k) {
  const auto S = big<part_t<T>>();
  const std::vector<part_t<T>> peeled_wins = {1, 0, S, 0, 0, 0, 0, 0, -S};
  const std::vector<part_t<T>> unpeeled_wins = {1, S, -S, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(re(dot_of_terms(k, peeled_wins, 8)), 1) << k.name;
  EXPECT_EQ(re(dot_of_terms(k, peeled_wins, 0)), 0) << k.name;
  EXPECT_EQ(re(dot_of_terms(k, peeled_wins, 4)), 0) << k.name;
  EXPECT_EQ(re(dot_of_terms(k, unpeeled_wins, 0)), 1) << k.name;
  EXPECT_EQ(re(dot_of_terms(k, unpeeled_wins, 8)), 0) << k.name;
  EXPECT_EQ(re(dot_of_terms(k, unpeeled_wins, 4)), 0) << k.name;
  // Eight terms: one whole group without a peel, the plain order when one term would be peeled.
  const std::vector<part_t<T>> eight = {1, S, -S, 0, 0, 0, 0, 0};
  EXPECT_EQ(re(dot_of_terms(k, eight, 0)), 1) << k.name;
  EXPECT_EQ(re(dot_of_terms(k, eight, 8)), 0) << k.name;
}

TEST(SparseVecDot, DdotiGroupsByTheIndexArrayAddress) { check_peel_by_index_address(ddoti); }
TEST(SparseVecDot, CdotuiGroupsByTheIndexArrayAddress) { check_peel_by_index_address(cdotui); }
TEST(SparseVecDot, CdotciGroupsByTheIndexArrayAddress) { check_peel_by_index_address(cdotci); }

// The conjugated products take the conjugate of x, not of y.
TEST(SparseVecDot, ConjugatedProductsConjugateTheSparseValues) {
  const std::vector<c8> xv = {{1, 2}};
  const std::vector<c8> yv = {{0, 0}, {3, 5}};
  const std::vector<i64> iv = {2};
  auto x = guarded(xv, 0);
  auto y = guarded(yv, 0);
  auto ix = guarded(iv, 0);
  const c8 u = cdotui.call(1, x.data(), ix.data(), y.data());
  const c8 c = cdotci.call(1, x.data(), ix.data(), y.data());
  EXPECT_EQ(u.re, -7.0f);  // (1 + 2i)(3 + 5i) = -7 + 11i
  EXPECT_EQ(u.im, 11.0f);
  EXPECT_EQ(c.re, 13.0f);  // (1 - 2i)(3 + 5i) = 13 - 1i
  EXPECT_EQ(c.im, -1.0f);
}

// =====================================================================================
// axpyi
// =====================================================================================

template <class T> class SparseVecAxpyi : public ::testing::Test {};
TYPED_TEST_SUITE(SparseVecAxpyi, AllTypes);

template <class T> std::vector<T> model_axpyi(std::vector<T> y, const T& a, const std::vector<T>& x, const std::vector<i64>& idx) {
  for (size_t i = 0; i < x.size(); ++i) y[idx[i] - 1] = axpyi_step(y[idx[i] - 1], a, x[i]);
  return y;
}

TYPED_TEST(SparseVecAxpyi, MatchesTheSequentialModel) {
  using T = TypeParam;
  auto f = kernels<T>::axpyi();
  vt::Rng rng(11);
  sweep<T>([&](i64 nz, size_t xoff, size_t ioff, size_t yoff, bool distinct) {
    const auto xv = random_values<T>(nz, rng);
    const auto yv = random_values<T>(dense_len, rng);
    const auto iv = make_indices(nz, dense_len, distinct, rng);
    const T a = random_values<T>(1, rng)[0];
    auto x = guarded(xv, xoff);
    auto y = guarded(yv, yoff);
    auto ix = guarded(iv, ioff);
    f(&nz, &a, x.data(), ix.data(), y.data());
    EXPECT_TRUE(same_bits(contents(y), model_axpyi(yv, a, xv, iv))) << where(nz, xoff, ioff, yoff, distinct);
    EXPECT_TRUE(same_bits(contents(x), xv) && same_bits(contents(ix), iv)) << "inputs changed";
    EXPECT_TRUE(y.canaries_intact() && x.canaries_intact() && ix.canaries_intact());
  });
}

// For distinct indices, the update equals the dense axpy of the reference BLAS applied to the
// gathered vector.
TYPED_TEST(SparseVecAxpyi, DistinctIndicesAgreeWithTheDenseAxpy) {
  using T = TypeParam;
  auto f = kernels<T>::axpyi();
  auto ref = oracle::get<ref_axpy_t<T>>(oracle::lib::ref64, kernels<T>::ref_axpy);
  vt::Rng rng(12);
  const vek_int one = 1;
  for (i64 nz = 1; nz <= 40; ++nz) {
    const auto xv = random_values<T>(nz, rng);
    auto yv = random_values<T>(dense_len, rng);
    const auto iv = make_indices(nz, dense_len, true, rng);
    const T a = random_values<T>(1, rng)[0];
    std::vector<T> dense(nz);
    for (i64 i = 0; i < nz; ++i) dense[i] = yv[iv[i] - 1];
    ref(&nz, &a, xv.data(), &one, dense.data(), &one);
    const auto before = yv;
    f(&nz, &a, xv.data(), iv.data(), yv.data());
    const auto eps = std::numeric_limits<part_t<T>>::epsilon();
    for (i64 i = 0; i < nz; ++i) {
      const T& g = yv[iv[i] - 1];
      const T& y0 = before[iv[i] - 1];
      const auto scale_r = std::fabs(re(y0)) + std::fabs(re(a) * re(xv[i])) + std::fabs(im(a) * im(xv[i]));
      const auto scale_i = std::fabs(im(y0)) + std::fabs(re(a) * im(xv[i])) + std::fabs(im(a) * re(xv[i]));
      EXPECT_LE(std::fabs(re(g) - re(dense[i])), 4 * eps * scale_r) << "nz=" << nz << " i=" << i;
      EXPECT_LE(std::fabs(im(g) - im(dense[i])), 4 * eps * scale_i) << "nz=" << nz << " i=" << i;
    }
  }
}

// A factor that compares equal to zero returns at once, even where x holds NaN or infinity.
TYPED_TEST(SparseVecAxpyi, ZeroFactorLeavesTheDenseVectorAlone) {
  using T = TypeParam;
  using R = part_t<T>;
  auto f = kernels<T>::axpyi();
  const R nan = std::numeric_limits<R>::quiet_NaN(), inf = std::numeric_limits<R>::infinity();
  const std::vector<T> xv = {make<T>(nan, nan), make<T>(inf, -inf), make<T>(1, 2)};
  const std::vector<i64> iv = {1, 2, 3};
  std::vector<T> zeros = {make<T>(0, 0), make<T>(-R(0), 0)};
  if constexpr (vt::is_complex<T>) {
    zeros.push_back(make<T>(0, -R(0)));
    zeros.push_back(make<T>(-R(0), -R(0)));
  }
  vt::Rng rng(13);
  const auto yv = random_values<T>(4, rng);
  const i64 nz = 3;
  for (const T& a : zeros) {
    auto y = guarded(yv, 0);
    f(&nz, &a, xv.data(), iv.data(), y.data());
    EXPECT_TRUE(same_bits(contents(y), yv)) << "a = " << vt::hex(a);
    EXPECT_TRUE(y.canaries_intact());
  }
}

// Only a factor that compares equal to zero in every part returns: (0, 1), (1, -0) and NaN run.
TYPED_TEST(SparseVecAxpyi, NonZeroOrNaNFactorRuns) {
  using T = TypeParam;
  using R = part_t<T>;
  auto f = kernels<T>::axpyi();
  const R nan = std::numeric_limits<R>::quiet_NaN();
  std::vector<T> factors = {make<T>(nan, 0), make<T>(1, 0)};
  if constexpr (vt::is_complex<T>) {
    factors.push_back(make<T>(0, 1));
    factors.push_back(make<T>(0, nan));
    factors.push_back(make<T>(1, -R(0)));
  }
  vt::Rng rng(14);
  const auto xv = random_values<T>(5, rng);
  const auto yv = random_values<T>(8, rng);
  const std::vector<i64> iv = {3, 1, 8, 3, 5};
  const i64 nz = 5;
  for (const T& a : factors) {
    auto y = guarded(yv, 0);
    f(&nz, &a, xv.data(), iv.data(), y.data());
    const auto want = model_axpyi(yv, a, xv, iv);
    EXPECT_TRUE(same_bits(contents(y), want)) << "a = " << vt::hex(a);
    EXPECT_FALSE(same_bits(contents(y), yv)) << "a = " << vt::hex(a) << " returned at once";
  }
}

// =====================================================================================
// gthr, gthrz, sctr
// =====================================================================================

template <class T> class SparseVecMove : public ::testing::Test {};
TYPED_TEST_SUITE(SparseVecMove, AllTypes);

TYPED_TEST(SparseVecMove, GthrCopiesTheNamedBitPatterns) {
  using T = TypeParam;
  auto f = kernels<T>::gthr();
  vt::Rng rng(21);
  sweep<T>([&](i64 nz, size_t xoff, size_t ioff, size_t yoff, bool distinct) {
    const auto yv = random_bits<T>(dense_len, rng);
    const auto iv = make_indices(nz, dense_len, distinct, rng);
    const auto x0 = random_bits<T>(nz, rng);
    auto x = guarded(x0, xoff);
    auto y = guarded(yv, yoff);
    auto ix = guarded(iv, ioff);
    f(&nz, y.data(), x.data(), ix.data());
    std::vector<T> want(nz);
    for (i64 i = 0; i < nz; ++i) want[i] = yv[iv[i] - 1];
    EXPECT_TRUE(same_bits(contents(x), want)) << where(nz, xoff, ioff, yoff, distinct);
    EXPECT_TRUE(same_bits(contents(y), yv) && same_bits(contents(ix), iv)) << "inputs changed";
    EXPECT_TRUE(x.canaries_intact() && y.canaries_intact() && ix.canaries_intact());
  });
}

// gthrz reads, then clears with +0 bits, one element after the other: a repeated index gathers
// the value at its first occurrence and the cleared zero at the later ones.
TYPED_TEST(SparseVecMove, GthrzGathersThenClearsInOrder) {
  using T = TypeParam;
  auto f = kernels<T>::gthrz();
  vt::Rng rng(22);
  sweep<T>([&](i64 nz, size_t xoff, size_t ioff, size_t yoff, bool distinct) {
    const auto yv = random_bits<T>(dense_len, rng);
    const auto iv = make_indices(nz, dense_len, distinct, rng);
    auto x = guarded(random_bits<T>(nz, rng), xoff);
    auto y = guarded(yv, yoff);
    auto ix = guarded(iv, ioff);
    f(&nz, y.data(), x.data(), ix.data());
    std::vector<T> want_x(nz), want_y = yv;
    T cleared;
    std::memset(&cleared, 0, sizeof cleared);
    for (i64 i = 0; i < nz; ++i) {
      want_x[i] = want_y[iv[i] - 1];
      want_y[iv[i] - 1] = cleared;
    }
    EXPECT_TRUE(same_bits(contents(x), want_x)) << "x " << where(nz, xoff, ioff, yoff, distinct);
    EXPECT_TRUE(same_bits(contents(y), want_y)) << "y " << where(nz, xoff, ioff, yoff, distinct);
    EXPECT_TRUE(same_bits(contents(ix), iv)) << "indices changed";
    EXPECT_TRUE(x.canaries_intact() && y.canaries_intact() && ix.canaries_intact());
  });
}

// sctr stores in increasing i: the last occurrence of a repeated index stays.
TYPED_TEST(SparseVecMove, SctrStoresInOrderSoTheLastOccurrenceStays) {
  using T = TypeParam;
  auto f = kernels<T>::sctr();
  vt::Rng rng(23);
  sweep<T>([&](i64 nz, size_t xoff, size_t ioff, size_t yoff, bool distinct) {
    const auto xv = random_bits<T>(nz, rng);
    const auto yv = random_bits<T>(dense_len, rng);
    const auto iv = make_indices(nz, dense_len, distinct, rng);
    auto x = guarded(xv, xoff);
    auto y = guarded(yv, yoff);
    auto ix = guarded(iv, ioff);
    f(&nz, x.data(), ix.data(), y.data());
    auto want = yv;
    for (i64 i = 0; i < nz; ++i) want[iv[i] - 1] = xv[i];
    EXPECT_TRUE(same_bits(contents(y), want)) << where(nz, xoff, ioff, yoff, distinct);
    EXPECT_TRUE(same_bits(contents(x), xv) && same_bits(contents(ix), iv)) << "inputs changed";
    EXPECT_TRUE(x.canaries_intact() && y.canaries_intact() && ix.canaries_intact());
  });
}

// =====================================================================================
// roti
// =====================================================================================

template <class T> class SparseVecRoti : public ::testing::Test {};
TYPED_TEST_SUITE(SparseVecRoti, RealTypes);

template <class T>
void model_roti(std::vector<T>& x, const std::vector<i64>& idx, std::vector<T>& y, T c, T s) {
  for (size_t i = 0; i < x.size(); ++i) {
    const T w = x[i], z = y[idx[i] - 1];
    x[i] = c * w + s * z;
    y[idx[i] - 1] = z * c - w * s;
  }
}

TYPED_TEST(SparseVecRoti, MatchesTheSequentialModel) {
  using T = TypeParam;
  auto f = kernels<T>::roti();
  vt::Rng rng(31);
  sweep<T>([&](i64 nz, size_t xoff, size_t ioff, size_t yoff, bool distinct) {
    auto xv = random_values<T>(nz, rng);
    auto yv = random_values<T>(dense_len, rng);
    const auto iv = make_indices(nz, dense_len, distinct, rng);
    const T c = static_cast<T>(rng.uniform()), s = static_cast<T>(rng.uniform());
    auto x = guarded(xv, xoff);
    auto y = guarded(yv, yoff);
    auto ix = guarded(iv, ioff);
    f(&nz, x.data(), ix.data(), y.data(), &c, &s);
    model_roti(xv, iv, yv, c, s);
    EXPECT_TRUE(same_bits(contents(x), xv)) << "x " << where(nz, xoff, ioff, yoff, distinct);
    EXPECT_TRUE(same_bits(contents(y), yv)) << "y " << where(nz, xoff, ioff, yoff, distinct);
    EXPECT_TRUE(same_bits(contents(ix), iv)) << "indices changed";
    EXPECT_TRUE(x.canaries_intact() && y.canaries_intact() && ix.canaries_intact());
  });
}

TYPED_TEST(SparseVecRoti, DistinctIndicesAgreeWithTheDenseRotation) {
  using T = TypeParam;
  auto f = kernels<T>::roti();
  auto ref = oracle::get<ref_rot_t<T>>(oracle::lib::ref64, kernels<T>::ref_rot);
  vt::Rng rng(32);
  const vek_int one = 1;
  for (i64 nz = 1; nz <= 40; ++nz) {
    auto xv = random_values<T>(nz, rng);
    auto yv = random_values<T>(dense_len, rng);
    const auto iv = make_indices(nz, dense_len, true, rng);
    const T c = static_cast<T>(rng.uniform()), s = static_cast<T>(rng.uniform());
    auto dx = xv;
    std::vector<T> dy(nz);
    for (i64 i = 0; i < nz; ++i) dy[i] = yv[iv[i] - 1];
    ref(&nz, dx.data(), &one, dy.data(), &one, &c, &s);
    const auto x0 = xv;
    const auto y0 = yv;
    f(&nz, xv.data(), iv.data(), yv.data(), &c, &s);
    const T eps = std::numeric_limits<T>::epsilon();
    for (i64 i = 0; i < nz; ++i) {
      const T scale = std::fabs(c) * (std::fabs(x0[i]) + std::fabs(y0[iv[i] - 1])) +
                      std::fabs(s) * (std::fabs(x0[i]) + std::fabs(y0[iv[i] - 1]));
      EXPECT_LE(std::fabs(xv[i] - dx[i]), 2 * eps * scale) << "nz=" << nz << " i=" << i;
      EXPECT_LE(std::fabs(yv[iv[i] - 1] - dy[i]), 2 * eps * scale) << "nz=" << nz << " i=" << i;
    }
  }
}

// c == 1 and s == 0 (either sign of zero) returns at once: a computed rotation would turn the
// -0.0 in x into +0.0 and the infinity in y into NaN.
TYPED_TEST(SparseVecRoti, IdentityRotationChangesNothing) {
  using T = TypeParam;
  auto f = kernels<T>::roti();
  const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
  const std::vector<T> xv = {-T(0), 1, nan};
  const std::vector<T> yv = {inf, -T(0), 2};
  const std::vector<i64> iv = {2, 1, 3};
  const i64 nz = 3;
  const T c = 1;
  for (T s : {T(0), -T(0)}) {
    auto x = guarded(xv, 0);
    auto y = guarded(yv, 0);
    f(&nz, x.data(), iv.data(), y.data(), &c, &s);
    EXPECT_TRUE(same_bits(contents(x), xv) && same_bits(contents(y), yv)) << "s = " << vt::hex(s);
    EXPECT_TRUE(x.canaries_intact() && y.canaries_intact());
  }
}

// Only the pair (1, 0) returns at once: c = 1 with a non-zero s, or s = 0 with c other than 1,
// rotates.
TYPED_TEST(SparseVecRoti, AnyOtherPairRotates) {
  using T = TypeParam;
  auto f = kernels<T>::roti();
  vt::Rng rng(33);
  const std::vector<T> xv = random_values<T>(6, rng);
  const std::vector<T> yv = random_values<T>(9, rng);
  const std::vector<i64> iv = {9, 2, 2, 5, 1, 7};
  const i64 nz = 6;
  const std::pair<T, T> pairs[] = {{1, T(0.5)}, {1, -T(1e-3)}, {T(0.5), 0}, {-1, 0}, {2, -T(0)}};
  for (const auto& [c, s] : pairs) {
    auto x = guarded(xv, 0);
    auto y = guarded(yv, 0);
    f(&nz, x.data(), iv.data(), y.data(), &c, &s);
    auto wx = xv;
    auto wy = yv;
    model_roti(wx, iv, wy, c, s);
    EXPECT_TRUE(same_bits(contents(x), wx) && same_bits(contents(y), wy)) << "c = " << c << ", s = " << s;
    EXPECT_FALSE(same_bits(contents(x), xv)) << "c = " << c << ", s = " << s << " returned at once";
  }
}

// c = 0, s = 1 with finite non-zero values swaps and negates: x takes the old y element, the y
// element the negated old x. A NaN c does not return at once.
TYPED_TEST(SparseVecRoti, QuarterTurnAndNaNCosine) {
  using T = TypeParam;
  auto f = kernels<T>::roti();
  const std::vector<T> x0 = {1.5, -2.25, 3};
  const std::vector<T> y0 = {7, 8, 9, 10};
  const std::vector<i64> iv = {4, 1, 2};
  const i64 nz = 3;
  {
    auto x = x0;
    auto y = y0;
    const T c = 0, s = 1;
    f(&nz, x.data(), iv.data(), y.data(), &c, &s);
    EXPECT_TRUE(same_bits(x, std::vector<T>{10, 7, 8}));
    EXPECT_TRUE(same_bits(y, std::vector<T>{2.25, -3, 9, -1.5}));
  }
  {
    auto x = x0;
    auto y = y0;
    const T c = std::numeric_limits<T>::quiet_NaN(), s = 0;
    f(&nz, x.data(), iv.data(), y.data(), &c, &s);
    for (T v : x) EXPECT_TRUE(std::isnan(v));
    EXPECT_TRUE(std::isnan(y[0]) && std::isnan(y[1]) && std::isnan(y[3]));
    EXPECT_EQ(y[2], 9);
  }
}

// =====================================================================================
// Repeated indices, the worked cases: indx = (2, 2), x = (1, 2)
// =====================================================================================

TEST(SparseVecRepeated, AxpyiAddsEveryTerm) {
  const std::vector<i64> iv = {2, 2};
  const std::vector<double> xv = {1, 2};
  std::vector<double> y = {10, 20, 30};
  const i64 nz = 2;
  const double a = 1;
  VEK_FN(vek_blas_qj_daxpyi)(&nz, &a, xv.data(), iv.data(), y.data());
  EXPECT_TRUE(same_bits(y, std::vector<double>{10, 23, 30}));
}

TEST(SparseVecRepeated, SctrKeepsTheLastOccurrence) {
  const std::vector<i64> iv = {2, 2};
  const std::vector<double> xv = {1, 2};
  std::vector<double> y = {10, 20, 30};
  const i64 nz = 2;
  VEK_FN(vek_blas_qj_dsctr)(&nz, xv.data(), iv.data(), y.data());
  EXPECT_TRUE(same_bits(y, std::vector<double>{10, 2, 30}));
}

TEST(SparseVecRepeated, GthrzGivesTheValueOnceThenPositiveZero) {
  const std::vector<i64> iv = {2, 2};
  std::vector<double> x = {1, 2};
  std::vector<double> y = {10, -20, 30};
  const i64 nz = 2;
  VEK_FN(vek_blas_qj_dgthrz)(&nz, y.data(), x.data(), iv.data());
  EXPECT_TRUE(same_bits(x, std::vector<double>{-20, 0}));
  EXPECT_TRUE(same_bits(y, std::vector<double>{10, 0, 30}));
}

TEST(SparseVecRepeated, RotiSeesTheEarlierWrite) {
  const std::vector<i64> iv = {2, 2};
  std::vector<double> x = {1, 2};
  std::vector<double> y = {10, 20, 30};
  const i64 nz = 2;
  const double c = 0, s = 1;
  VEK_FN(vek_blas_qj_droti)(&nz, x.data(), iv.data(), y.data(), &c, &s);
  // First: x0 := 20, y1 := -1. Second sees y1 = -1: x1 := -1, y1 := -2.
  EXPECT_TRUE(same_bits(x, std::vector<double>{20, -1}));
  EXPECT_TRUE(same_bits(y, std::vector<double>{10, -2, 30}));
}

// =====================================================================================
// Empty and negative lengths
// =====================================================================================

// Nothing but nz is read and nothing is written (every array is null); the dot products answer
// +0, the complex ones through the result pointer.
TEST(SparseVecQuick, EmptyOrNegativeLengthTouchesNothing) {
  for (i64 nz : {i64{0}, i64{-1}, std::numeric_limits<i64>::min()}) {
    VEK_FN(vek_blas_qj_saxpyi)(&nz, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_daxpyi)(&nz, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_caxpyi)(&nz, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_zaxpyi)(&nz, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_sgthr)(&nz, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_dgthr)(&nz, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_cgthr)(&nz, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_zgthr)(&nz, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_sgthrz)(&nz, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_dgthrz)(&nz, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_cgthrz)(&nz, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_zgthrz)(&nz, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_ssctr)(&nz, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_dsctr)(&nz, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_csctr)(&nz, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_zsctr)(&nz, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_sroti)(&nz, nullptr, nullptr, nullptr, nullptr, nullptr);
    VEK_FN(vek_blas_qj_droti)(&nz, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_BITEQ(VEK_FN(vek_blas_qj_sdoti)(&nz, nullptr, nullptr, nullptr), 0.0f);
    EXPECT_BITEQ(VEK_FN(vek_blas_qj_ddoti)(&nz, nullptr, nullptr, nullptr), 0.0);
    EXPECT_BITEQ(cdotui.call(nz, nullptr, nullptr, nullptr), (c8{0, 0}));
    EXPECT_BITEQ(cdotci.call(nz, nullptr, nullptr, nullptr), (c8{0, 0}));
    EXPECT_BITEQ(zdotui.call(nz, nullptr, nullptr, nullptr), (c16{0, 0}));
    EXPECT_BITEQ(zdotci.call(nz, nullptr, nullptr, nullptr), (c16{0, 0}));
  }
}

}  // namespace
