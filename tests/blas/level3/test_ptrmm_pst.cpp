// Tests of the packed-storage TRMM pieces in both precisions: the unpacking against the packed
// index formulas, and the plain packed routine bit for bit against the reference dtrmm_/strmm_
// on the unpacked triangle where its order is the reference's (right side, left no-transpose
// single columns; data without exact zeros, since the reference skips zero multipliers), against
// a scalar model of its row pairing and of the grouped sums (rules G and U) elsewhere, at both
// alignments of the packed array and of B, and within rounding of the reference everywhere.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "blas/kernel/qj/level3/r9d/ptrmm.h"
#include "dtrsm_testing.hpp"
#include "oracles/oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;

template <class T>
using trmm_ref = void(const char*, const char*, const char*, const char*, const i64*, const i64*, const T*,
                      const T*, const i64*, T*, const i64*);
template <class T>
trmm_ref<T>* reference() {
  return oracle::get<trmm_ref<T>>(oracle::lib::ref64, sizeof(T) == 8 ? "dtrmm_" : "strmm_");
}

// Gives both precisions the same two static calls, so the templated checks below can be written
// once.
template <class T>
struct api;
template <>
struct api<double> {
  static constexpr auto pst = "vek_blas_qj_dptrmm_pst";
  static void copya(const char* u, const char* d, int32_t kind, i64 a, i64 r, i64 c, const double* s, double* t,
                    i64 ldd) {
    VEK_FN(vek_blas_qj_dptrmm_copya)(u, d, kind, a, r, c, s, t, ldd);
  }
  static void run(const char* sd, const char* u, const char* t, const char* d, const i64* m, const i64* n,
                  const double* al, const double* ap, double* b, const i64* ldb) {
    VEK_FN(vek_blas_qj_dptrmm_pst)(sd, u, t, d, m, n, al, ap, b, ldb);
  }
};
template <>
struct api<float> {
  static void copya(const char* u, const char* d, int32_t kind, i64 a, i64 r, i64 c, const float* s, float* t,
                    i64 ldd) {
    VEK_FN(vek_blas_qj_sptrmm_copya)(u, d, kind, a, r, c, s, t, ldd);
  }
  static void run(const char* sd, const char* u, const char* t, const char* d, const i64* m, const i64* n,
                  const float* al, const float* ap, float* b, const i64* ldb) {
    VEK_FN(vek_blas_qj_sptrmm_pst)(sd, u, t, d, m, n, al, ap, b, ldb);
  }
};

// Position of A(i, j), counted from 0, in packed column storage of order N.
i64 pos(bool upper, i64 N, i64 i, i64 j) { return upper ? i + j * (j + 1) / 2 : i + j * (2 * N - j - 1) / 2; }

// The magnitude lies between 0.25 and 1 and the sign is drawn separately, so no operand is zero
// and the reference never skips a column.
template <class T>
T nonzero(vt::Rng& rng) {
  const double v = rng.uniform(0.25, 1.0);
  return T(rng.uniform() < 0 ? -v : v);
}

// A packed triangle (NaN on a unit diagonal) and its dense copy (NaN in the other triangle).
template <class T>
struct triangle {
  i64 N;
  bool upper;
  std::vector<T> ap, dense;
  // Both arrays hold at least one element even for order 0. The dense copy starts as all NaN and
  // only the named triangle is filled in, so a read from the other half shows up in the result.
  triangle(vt::Rng& rng, i64 order, bool up, bool unit)
      : N(order), upper(up), ap(size_t(std::max<i64>(order * (order + 1) / 2, 1))),
        dense(size_t(std::max<i64>(order * order, 1)), std::numeric_limits<T>::quiet_NaN()) {
    for (i64 j = 0; j < N; ++j)
      for (i64 i = 0; i < N; ++i) {
        if (up ? i > j : i < j) continue;
        const T v = i == j && unit ? std::numeric_limits<T>::quiet_NaN() : nonzero<T>(rng);
        // For order 5, upper (1, 3) lands at 1 + 3*4/2 = 7 and lower (3, 1) at 3 + 1*8/2 = 7.
        ap[size_t(pos(up, N, i, j))] = v;
        dense[size_t(i + j * N)] = v;
      }
  }
};

template <class T>
void check_unpacking() {
  vt::Rng rng(31);
  const T nan_t = std::numeric_limits<T>::quiet_NaN();
  for (bool upper : {true, false})
    for (bool unit : {false, true}) {
      const i64 N = 23;
      triangle<T> tr(rng, N, upper, unit);
      const char* u = upper ? "u" : "L";
      const char* d = unit ? "U" : "n";
      // Strips: rows r.. of columns c.., inside the triangle.
      for (auto [r, c, rows, cols] : {std::tuple<i64, i64, i64, i64>{0, 5, 3, 7}, {2, 9, 6, 14}, {0, 22, 1, 1}}) {
        // For lower, the strip starts r rows past the row numbered like its last column: {0, 5, 3,
        // 7} gives row 11 for columns 5 to 11. {2, 9, 6, 14} would start at row 24 of 23 and is
        // skipped.
        const i64 row0 = upper ? r : c + cols + r - 1, col0 = upper ? c : c;  // strip below the diagonal when lower
        if (!upper && row0 + rows > N) continue;
        // The distance in packed storage from an element to its neighbour in the next column, at
        // column col0. It grows by one per column when upper and shrinks by one when lower: with N
        // 23 and col0 5 it is 6 or 17.
        const i64 a = upper ? col0 + 1 : N - col0 - 1, ldd = rows + 3;  // c = col0 + 1 counted from 1
        std::vector<T> panel(size_t(ldd * cols), T(-7));
        api<T>::copya(u, d, 1, a, rows, cols, tr.ap.data() + pos(upper, N, row0, col0), panel.data(), ldd);
        // With kind 1 the stored values come through unchanged, whatever the unit flag says. The
        // three rows past the strip must keep their -7.
        for (i64 q = 0; q < cols; ++q)
          for (i64 i = 0; i < ldd; ++i)
            EXPECT_BITEQ(panel[size_t(i + q * ldd)], i < rows ? tr.ap[size_t(pos(upper, N, row0 + i, col0 + q))] : T(-7))
                << upper << " strip col " << q << " row " << i;
      }
      // Diagonal blocks at (p, p).
      for (auto [p, b] : {std::pair<i64, i64>{0, 1}, {3, 8}, {10, 13}}) {
        // For kind 0 this is the number of stored elements in column p: with N 23 and p 3 it is 4
        // for upper and 20 for lower.
        const i64 a = upper ? p + 1 : N - p, ldd = b + 2;  // p + 1 counted from 1
        std::vector<T> panel(size_t(ldd * b), T(-7));
        api<T>::copya(u, d, 0, a, b, b, tr.ap.data() + pos(upper, N, p, p), panel.data(), ldd);
        for (i64 q = 0; q < b; ++q)
          for (i64 i = 0; i < ldd; ++i) {
            T want = T(-7);
            if (i < b) {
              // A diagonal block unpacks to a full square: zeros in the other triangle and ones on
              // a unit diagonal, so the stored NaN there must not come through.
              const bool inside = upper ? i <= q : i >= q;
              want = !inside ? T(0) : (i == q && unit) ? T(1) : tr.ap[size_t(pos(upper, N, p + i, p + q))];
            }
            EXPECT_BITEQ(panel[size_t(i + q * ldd)], want) << upper << unit << " block " << p << " " << q << " " << i;
            if (i < b) EXPECT_FALSE(std::isnan(panel[size_t(i + q * ldd)]) && unit);
          }
      }
      // A strip with no columns or no rows must write nothing.
      std::vector<T> untouched(8, T(-7));
      api<T>::copya(u, d, 1, 3, 2, 0, tr.ap.data(), untouched.data(), 2);
      api<T>::copya(u, d, 1, 3, 0, 2, tr.ap.data(), untouched.data(), 2);
      for (T v : untouched) EXPECT_BITEQ(v, T(-7));
      (void)nan_t;
    }
}

TEST(PtrmmCopya, MatchesThePackedIndexFormulas) {
  check_unpacking<double>();
  check_unpacking<float>();
}

// ---- the plain packed routine ----

// Memory placed `shift` elements past a 64-byte boundary.
template <class T>
struct placed {
  std::vector<T> raw;
  size_t shift;
  // `data()` is already used here, so `raw` and `shift` must stay the first things initialized.
  // The 32 spare elements cover the step to the boundary (at most 15 floats) plus the shift.
  placed(const std::vector<T>& v, size_t s) : raw(v.size() + 32), shift(s) {
    std::memcpy(data(), v.data(), v.size() * sizeof(T));
  }
  T* data() {
    const auto p = reinterpret_cast<std::uintptr_t>(raw.data());
    // The offset is worked out from the buffer's current address on each call, so a `placed` must
    // not be copied: its contents would sit at the old offset in a buffer that may be aligned
    // differently.
    return raw.data() + ((64 - p % 64) % 64) / sizeof(T) + shift;
  }
  std::vector<T> values(size_t n) { return std::vector<T>(data(), data() + n); }
};

// Sum rules of the model: G by lanes of w, U by vectors of w inside blocks of 8.
template <class T>
T model_rule(bool rule_u, int sets, T s, const std::vector<T>& p, const void* e) {
  const i64 w = 16 / sizeof(T), c = i64(p.size());
  const auto addr = reinterpret_cast<std::uintptr_t>(e);
  const i64 need = rule_u ? 8 : w;
  // The number of leading terms added one by one until the address reaches a 16-byte boundary. A
  // float at 4 past the boundary gives 12/4 = 3. An address that is not a multiple of the element
  // size gives -1, which forces the plain loop.
  i64 q = addr % sizeof(T) != 0 ? -1 : i64((16 - addr % 16) % 16 / sizeof(T));
  auto seq = [&](T t, i64 from) {
    for (i64 k = from; k < c; ++k) t = t + p[size_t(k)];
    return t;
  };
  // Too few terms for one whole block after the leading ones means a plain sum in order.
  if (q < 0 || c < need || c < q + need) return seq(s, 0);
  for (i64 k = 0; k < q; ++k) s = s + p[size_t(k)];
  // The sum so far enters lane 0 and the other lanes start at zero. Doubles under rule G with q 1
  // and 6 terms: p0 joins s, lane 0 takes p1 and p3, lane 1 takes p2 and p4, and p5 is added after
  // the lanes are joined.
  std::vector<T> set1(size_t(w), T(0)), set2(size_t(w), T(0));
  set1[0] = s;
  const i64 blocks = (c - q) / need;
  for (i64 g = 0; g < blocks; ++g)
    for (i64 x = 0; x < need; ++x) {
      const i64 vec = x / w, lane = x % w;
      // With two sets under rule U, even vectors of a block go to the first and odd ones to the
      // second. The sets are added lane by lane before the lanes are joined.
      auto& set = (rule_u && sets == 2 && vec % 2 == 1) ? set2 : set1;
      set[size_t(lane)] = set[size_t(lane)] + p[size_t(q + g * need + x)];
    }
  if (rule_u && sets == 2)
    for (i64 l = 0; l < w; ++l) set1[size_t(l)] = set1[size_t(l)] + set2[size_t(l)];
  // The grouping is part of the result: for floats, lanes 0 and 2 and lanes 1 and 3 are paired
  // first, and another order could round differently.
  s = w == 2 ? set1[0] + set1[1] : (set1[0] + set1[2]) + (set1[1] + set1[3]);
  return seq(s, q + blocks * need);
}

// The left side after the scaling, one column, as the tables state.
template <class T>
void model_left(bool upper, bool notrans, bool nonunit, bool four, i64 m, const T* ap, T* b) {
  auto A = [&](i64 i, i64 j) { return ap[pos(upper, m, i, j)]; };
  // The address matters as well as the value, because its alignment decides how `model_rule`
  // splits the sum. `ap` must therefore be the very array the kernel was given.
  auto Aat = [&](i64 i, i64 j) { return static_cast<const void*>(ap + pos(upper, m, i, j)); };
  if (notrans && upper) {
    // Columns go upward, so b[k] still holds its scaled input when it is spread over the rows
    // above. With `four`, two columns are combined before being added to b[i], which rounds
    // differently from two separate updates.
    i64 k = 0;
    if (four)
      for (; k + 1 < m; k += 2) {
        const T x = b[k], y = b[k + 1];
        for (i64 i = 0; i < k; ++i) b[i] = (x * A(i, k) + y * A(i, k + 1)) + b[i];
        b[k] = nonunit ? x * A(k, k) + y * A(k, k + 1) : x + y * A(k, k + 1);
        if (nonunit) b[k + 1] = y * A(k + 1, k + 1);
      }
    for (; k < m; ++k) {
      const T x = b[k];
      for (i64 i = 0; i < k; ++i) b[i] = x * A(i, k) + b[i];
      if (nonunit) b[k] = x * A(k, k);
    }
  } else if (notrans) {
    // The mirror image for lower: columns go from the last to the first, since each one updates
    // only the rows below it. After the pairs, at most column 0 is left.
    i64 k = m - 1;
    if (four)
      for (; k >= 1; k -= 2) {
        const T x = b[k - 1], y = b[k];
        for (i64 i = k + 1; i < m; ++i) b[i] = (x * A(i, k - 1) + y * A(i, k)) + b[i];
        b[k] = nonunit ? y * A(k, k) + x * A(k, k - 1) : y + x * A(k, k - 1);
        if (nonunit) b[k - 1] = x * A(k - 1, k - 1);
      }
    for (; k >= 0; --k) {
      const T x = b[k];
      if (nonunit) b[k] = x * A(k, k);
      for (i64 i = k + 1; i < m; ++i) b[i] = x * A(i, k) + b[i];
    }
  } else if (upper) {
    // Rows are finished in pairs from the bottom, because each needs the untouched values above
    // it. For m 5, r takes 3 and 1 and ends at -1, which leaves row 0 alone.
    i64 r = m - 2;
    for (; r >= 0; r -= 2) {
      const i64 i = r + 1;
      std::vector<T> pr, pi;
      for (i64 k = 0; k < r; ++k) pr.push_back(A(k, r) * b[k]), pi.push_back(A(k, i) * b[k]);
      // The array whose alignment splits the sum is A's column i with `four` and B's column
      // otherwise. Both rows of the pair use the same address.
      const void* e = four ? Aat(0, i) : static_cast<const void*>(b);
      const T sr = model_rule<T>(!four, 2, T(0), pr, e), si = model_rule<T>(!four, 1, T(0), pi, e);
      // Row i needs the old b[r], which the next line overwrites.
      const T x = b[r];
      b[r] = nonunit ? A(r, r) * b[r] + sr : b[r] + sr;
      b[i] = nonunit ? A(i, i) * b[i] + (A(r, i) * x + si) : b[i] + (A(r, i) * x + si);
    }
    // The added +0 is kept because it changes a result of -0 into +0.
    if (r == -1) b[0] = nonunit ? A(0, 0) * b[0] + T(0) : b[0] + T(0);
  } else {
    // Lower runs from the top down, as each row needs the untouched values below it. Here the
    // terms inside the pair start the sum, whereas the upper case adds them last.
    i64 r = 0;
    for (; r + 1 < m; r += 2) {
      const i64 i = r + 1;
      const T s0 = nonunit ? A(r, r) * b[r] + A(i, r) * b[i] : b[r] + A(i, r) * b[i];
      const T s1 = nonunit ? A(i, i) * b[i] : b[i];
      std::vector<T> pr, pi;
      for (i64 k = r + 2; k < m; ++k) pr.push_back(A(k, r) * b[k]), pi.push_back(A(k, i) * b[k]);
      // The last pair of an even m has no further terms; the null address is then harmless, since
      // an empty list returns the starting sum.
      const void* e = r + 2 < m ? (four ? Aat(r + 2, i) : static_cast<const void*>(b + r + 2)) : nullptr;
      b[r] = model_rule<T>(!four, 2, s0, pr, e);
      b[i] = model_rule<T>(!four, 1, s1, pi, e);
    }
    if (r < m && nonunit) b[r] = A(r, r) * b[r];
  }
}

template <class T>
void check_plain(i64 m, i64 n, char side, char uplo, char trans, char diag, T alpha, size_t ap_shift,
                 size_t b_shift, vt::Rng& rng) {
  const bool left = side == 'L', upper = uplo == 'U', notrans = trans == 'N', unit = diag == 'U';
  const i64 N = left ? m : n, ldb = m + 2;
  triangle<T> tr(rng, N, upper, unit);
  std::vector<T> b0(size_t(ldb * n));
  for (auto& v : b0) v = nonzero<T>(rng);
  placed<T> ap(tr.ap, ap_shift);
  placed<T> b(b0, b_shift);
  const char s[2] = {side, 0}, u[2] = {uplo, 0}, t[2] = {trans, 0}, d[2] = {diag, 0};
  api<T>::run(s, u, t, d, &m, &n, &alpha, ap.data(), b.data(), &ldb);
  const auto got = b.values(b0.size());
  auto ref = b0;
  reference<T>()(s, u, t, d, &m, &n, &alpha, tr.dense.data(), &N, ref.data(), &ldb);
  const std::string what = dtrsm_testing::letters(side, uplo, trans, diag) + " m " + std::to_string(m) + " n " +
                           std::to_string(n) + " shifts " + std::to_string(ap_shift) + "/" + std::to_string(b_shift);
  // The model: right side and left no-transpose single columns are the reference's own order.
  std::vector<T> want = ref;
  if (left) {
    // The model's copy of B has the same shift as the kernel's, because the sum rules look at its
    // addresses.
    placed<T> mb(b0, b_shift);
    T* col0 = mb.data();
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) col0[i + j * ldb] = alpha == T(1) ? col0[i + j * ldb] : alpha * col0[i + j * ldb];
    // Whole groups of four columns follow one set of rules and the leftovers another: with n 7,
    // columns 0 to 3 are grouped and 4 to 6 are single.
    for (i64 j = 0; j < n; ++j)
      model_left<T>(upper, notrans, !unit, j < n - n % 4, m, ap.data(), col0 + j * ldb);
    want = mb.values(b0.size());
    if (notrans)
      for (i64 j = n - n % 4; j < n; ++j)
        for (i64 i = 0; i < m; ++i) ASSERT_BITEQ(got[size_t(i + j * ldb)], ref[size_t(i + j * ldb)]) << what;
  }
  // This covers the two padding rows of each column as well, so a write past row m fails here.
  for (size_t i = 0; i < got.size(); ++i) ASSERT_BITEQ(got[i], want[i]) << what << " at " << i;
  // Just above the machine epsilon of each type. The tolerance is absolute and grows with the
  // order of A: for N 5 it is 24 times this value.
  const double eps = sizeof(T) == 8 ? 2.3e-16 : 1.2e-7;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < m; ++i)
      ASSERT_NEAR(double(got[size_t(i + j * ldb)]), double(ref[size_t(i + j * ldb)]), 4.0 * double(N + 1) * eps)
          << what;
}

template <class T>
void check_all_cases() {
  vt::Rng rng(33);
  const size_t w = 16 / sizeof(T);
  for (char side : {'L', 'R'})
    for (char uplo : {'U', 'L'})
      for (char trans : {'N', 'T'})
        for (char diag : {'N', 'U'})
          for (auto [m, n] : {std::pair<i64, i64>{1, 1}, {3, 4}, {4, 3}, {5, 7}, {12, 8}, {20, 5}, {33, 9}, {64, 6}})
            for (T alpha : {T(1), T(0.7)})
              for (size_t ap_shift = 0; ap_shift < w; ++ap_shift)
                for (size_t b_shift : {size_t(0), size_t(1), w - 1})
                  check_plain<T>(side == 'L' ? m : n, side == 'L' ? n : m, side, uplo, trans, diag, alpha, ap_shift,
                                 b_shift, rng);
}

TEST(PtrmmPst, DoubleMatchesTheReferenceAndTheModel) { check_all_cases<double>(); }
TEST(PtrmmPst, SingleMatchesTheReferenceAndTheModel) { check_all_cases<float>(); }

TEST(PtrmmPst, EdgeCases) {
  vt::Rng rng(34);
  const double nan_v = std::numeric_limits<double>::quiet_NaN();
  triangle<double> tr(rng, 5, true, false);
  const i64 ldb = 6;
  std::vector<double> b0(size_t(ldb * 5));
  for (auto& v : b0) v = nonzero<double>(rng);
  // Neither an empty nor a negative column count may touch B.
  for (i64 n : {0, -1}) {
    auto b = b0;
    const i64 m = 5;
    const double alpha = 0.5;
    api<double>::run("L", "U", "N", "N", &m, &n, &alpha, tr.ap.data(), b.data(), &ldb);
    for (size_t i = 0; i < b.size(); ++i) EXPECT_BITEQ(b[i], b0[i]);
  }
  // Left, alpha 0: NaN in B vanishes, the product runs on +0.
  {
    auto b = b0;
    b[2] = nan_v;
    const i64 m = 5, n = 5;
    const double alpha = 0.0;
    api<double>::run("L", "U", "T", "N", &m, &n, &alpha, tr.ap.data(), b.data(), &ldb);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) EXPECT_BITEQ(b[size_t(i + j * ldb)], 0.0);
  }
  // Left, upper, transposed, unit: B(1, j) = -0 becomes +0.
  {
    auto b = b0;
    b[0] = -0.0;
    const i64 m = 5, n = 1;
    const double alpha = 1.0;
    // Lowercase letters and 'c' must be accepted, with 'c' acting as a transpose. With m 5 the
    // first row is the one left without a partner, so its only operation is adding +0.
    api<double>::run("l", "u", "c", "u", &m, &n, &alpha, tr.ap.data(), b.data(), &ldb);
    EXPECT_BITEQ(b[0], 0.0);
  }
}

}  // namespace
