// The panel kernels of the tridiagonal reductions (symmetric and Hermitian matrix-vector, rank-2
// and rank-2k updates on a panel of nb columns): the plain paths bit for bit against the
// reference BLAS where their orders coincide (zhemv lower, dsymv lower for n <= 8, ?syr2, ?her2 off
// the diagonal, ?her2k and ?syr2k with alpha -1 and beta 1), every path and class against a
// densified panel product to a bound, the plain paths unchanged by the placement of the arrays,
// the rank-2k classes agreeing except the folded diagonal entries, the reproducibility question
// counted, and the edge cases.
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "lapack_models.hpp"
#include "oracles.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
template <class T>
using R_of = vt::real_of<T>;
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// Symbol of a kernel for T: the real types take the first stem, the complex types the second. For
// double complex, "hemv_nb" gives vek_lapack_ps_qj_zhemv_nb.
template <class T>
std::string kname(const char* real_stem, const char* complex_stem) {
  return std::string("vek_lapack_ps_qj_") + vt::value<T>::letter + (vt::is_complex<T> ? complex_stem : real_stem);
}

// The reproducibility answer for a scope (1 allows the blocked paths).
struct Mode {
  // The destructor sets the answer to 1, not to the value found before, so scopes don't nest. The
  // object needs a name: an unnamed temporary would reset the answer before the kernel runs.
  explicit Mode(int answer) { vek_core_test_set_cbwr(answer); }
  ~Mode() { vek_core_test_set_cbwr(1); }
};

// Arrays placed a given number of bytes past a 64-byte boundary.
template <class T>
struct Placed {
  // The buffer holds its own copy of the values, so the vector it was built from stays unchanged
  // and can serve as input to the reference or the model after the kernel has run.
  vt::Guarded<T> buf;
  Placed(const std::vector<T>& v, size_t offset) : buf(v.size(), offset) { buf.assign(v); }
  T* data() { return buf.data(); }
  std::vector<T> values() const { return buf.values(); }
};

// The upper panel is the last nb columns on and above the diagonal, the lower panel the first nb
// columns on and below it. For n = 5 and nb = 2 these are columns 3 and 4, or columns 0 and 1.
bool in_panel(bool upper, i64 n, i64 nb, i64 i, i64 j) { return upper ? (j >= n - nb && i <= j) : (j < nb && i >= j); }

// Every entry outside the panel's stored triangle NaN, the diagonal's imaginary parts too.
template <class T>
void poison_outside(std::vector<T>& a, i64 n, i64 lda, i64 nb, bool upper, bool diag_im) {
  // The row loop runs to lda, so the padding below the matrix is poisoned as well. diag_im is for
  // kernels that must ignore the imaginary part of the diagonal; it changes nothing for real
  // types.
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < lda; ++i) {
      T& e = a[i + j * lda];
      if (i >= n || !in_panel(upper, n, nb, i, j))
        e = vt::make<T>(nan_value, nan_value);
      else if (diag_im && i == j && vt::is_complex<T>)
        e = vt::make<T>(vt::re(e), nan_value);
    }
}

// ---------------- matrix-vector ----------------

template <class T>
using mv_call = std::function<void(const char*, i64, i64, T, const T*, i64, const T*, T, T*)>;

// Wraps the kernel in one by-value signature for all four types. The float kernel takes a last
// increment argument that the others lack, so it needs its own branch. The lambdas capture only
// the function pointer and may outlive this call.
template <class T>
mv_call<T> mv_kernel() {
  const std::string name = kname<T>("symv_nb", "hemv_nb");
  if constexpr (std::is_same_v<T, float>) {
    using fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*, const T*,
                    T*, const i64*);
    auto* f = vt::fn<fn>(name.c_str());
    return [f](const char* u, i64 n, i64 nb, T alpha, const T* a, i64 lda, const T* x, T beta, T* y) {
      f(u, &n, &nb, &alpha, a, &lda, x, nullptr, &beta, y, nullptr);  // the increments are not read
    };
  } else {
    using fn =
        void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*, const T*, T*);
    auto* f = vt::fn<fn>(name.c_str());
    return [f](const char* u, i64 n, i64 nb, T alpha, const T* a, i64 lda, const T* x, T beta, T* y) {
      f(u, &n, &nb, &alpha, a, &lda, x, nullptr, &beta, y);  // incx is not read
    };
  }
}

// The densified H_J in double complex: the panel's triangle, its mirror, zero elsewhere.
template <class T>
std::vector<std::complex<double>> dense_panel(const std::vector<T>& a, i64 n, i64 lda, i64 nb, bool upper) {
  std::vector<std::complex<double>> h(n * n, 0.0);
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < n; ++i) {
      // Skipped entries stay zero, so only the panel counts. For n = 3, nb = 1, lower, the result
      // has row 0 and column 0 filled and a zero 2 by 2 block in the remaining corner.
      if (!in_panel(upper, n, nb, i, j)) continue;
      const T e = a[i + j * lda];
      // The diagonal's imaginary part is dropped because poison_outside may have set it to NaN. On
      // the diagonal the two stores below hit the same element with the same real value.
      const std::complex<double> v(vt::re(e), i == j ? 0.0 : double(vt::im(e)));
      h[i + j * n] = v;
      h[j + i * n] = std::conj(v);
    }
  return h;
}

// Widens to double complex, so for the single precision types the expected value has far less
// rounding error than the kernel's result.
template <class T>
std::complex<double> wide(T v) {
  return {double(vt::re(v)), double(vt::im(v))};
}

template <class T>
class PanelMv : public ::testing::Test {};
using AllTypes = ::testing::Types<float, double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(PanelMv, AllTypes);

TYPED_TEST(PanelMv, EveryPathAndClassMatchesTheDensePanel) {
  using T = TypeParam;
  using R = R_of<T>;
  auto f = mv_kernel<T>();
  const T alpha = vt::make<T>(0.75, -0.5), beta = vt::make<T>(-1.25, 0.25);
  for (int answer : {0, 1})
    for (bool upper : {true, false})
      for (i64 n : {1, 2, 3, 5, 8, 9, 13, 20})
        for (i64 nb : {i64{1}, i64{2}, i64{3}, i64{4}, i64{5}, i64{7}, i64{8}, n}) {
          // The list holds fixed widths besides n itself; those beyond n are left to a test of
          // their own at the end.
          if (nb > n) continue;
          for (i64 lda : {n, n + 1})
            for (size_t shift : {size_t{0}, size_t{8}}) {
              Mode mode(answer);
              auto a = model::random_values<T>(lda * n, n * 31 + nb), x = model::random_values<T>(n, 5),
                   y = model::random_values<T>(n, 6);
              poison_outside(a, n, lda, nb, upper, true);
              // The dense matrix can be taken from the poisoned array, since dense_panel reads
              // panel entries only and ignores the diagonal's imaginary parts.
              const auto h = dense_panel(a, n, lda, nb, upper);
              Placed<T> pa(a, shift), px(x, shift), py(y, shift);
              f(upper ? "U" : "l", n, nb, alpha, pa.data(), lda, px.data(), beta, py.data());
              const auto got = py.values();
              // One error for the whole vector: the largest deviation over the largest expected
              // magnitude. The added 1 keeps the divisor away from zero when results cancel, and
              // the bound grows with n like the number of terms in a sum.
              double worst = 0, scale = 0;
              for (i64 i = 0; i < n; ++i) {
                std::complex<double> s = wide(beta) * wide(y[i]);
                for (i64 k = 0; k < n; ++k) s += wide(alpha) * h[i + k * n] * wide(x[k]);
                worst = std::max(worst, std::abs(s - wide(got[i])));
                scale = std::max(scale, std::abs(s) + 1.0);
              }
              EXPECT_LT(worst / scale, 32 * n * std::numeric_limits<R>::epsilon())
                  << "answer " << answer << " upper " << upper << " n " << n << " nb " << nb << " lda " << lda;
            }
        }
}

TYPED_TEST(PanelMv, PlainPathIgnoresPlacement) {
  using T = TypeParam;
  auto f = mv_kernel<T>();
  Mode mode(0);
  const T alpha = vt::make<T>(1.5, 0.25), beta = vt::make<T>(0.5, -1);
  for (bool upper : {true, false})
    for (i64 n : {7, 19, 33})
      for (i64 nb : {i64{3}, i64{8}, n}) {
        // The results for all leading dimensions and shifts, each compared with the first. For n =
        // 7 the width 8 exceeds the order and acts as 7.
        std::vector<std::vector<T>> results;
        for (i64 lda : {n + 1, n + 2})
          for (size_t shift : {size_t{0}, size_t{4}, size_t{8}, size_t{12}}) {
            if (shift % alignof(T)) continue;
            auto a = model::random_values<T>((n + 2) * n, n + nb), x = model::random_values<T>(n, 2),
                 y = model::random_values<T>(n, 3);
            // The matrix is always generated with leading dimension n + 2 and then copied to the
            // one under test, so every run sees the same values.
            std::vector<T> packed(lda * n);
            for (i64 j = 0; j < n; ++j)
              for (i64 i = 0; i < n; ++i) packed[i + j * lda] = a[i + j * (n + 2)];
            // For an odd lda, y is placed 4 bytes further than a and x, wrapped at 16 and rounded
            // down to the type's alignment. Shift 12 gives 0, and shift 0 gives 4, or 0 for a type
            // aligned to 8.
            Placed<T> pa(packed, shift), px(x, shift), py(y, (shift + 4 * (lda & 1)) % 16 / alignof(T) * alignof(T));
            f(upper ? "u" : "L", n, nb, alpha, pa.data(), lda, px.data(), beta, py.data());
            results.push_back(py.values());
          }
        for (size_t r = 1; r < results.size(); ++r)
          EXPECT_TRUE(model::same(results[r], results[0])) << "upper " << upper << " n " << n << " nb " << nb;
      }
}

// The plain orders coincide with the reference's: zhemv lower and dsymv lower (n <= 8).
TEST(PanelMv, PlainLowerMatchesReference) {
  Mode mode(0);
  {
    using T = vek_complex16;
    using fn = void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, const T*, T*,
                    const i64*, size_t);
    auto* ref = oracle::get<fn>(oracle::lib::ref64, "zhemv_");
    auto f = mv_kernel<T>();
    for (i64 n : {1, 2, 5, 17, 40}) {
      // The width passed below is n, so the panel is the whole lower triangle and the reference
      // routine does the same operation.
      const i64 lda = n + 1, one = 1;
      auto a = model::random_values<T>(lda * n, n), x = model::random_values<T>(n, 1),
           y = model::random_values<T>(n, 2), r = y;
      const T alpha{0.5, -0.75}, beta{1.25, 0.5};
      f("L", n, n, alpha, a.data(), lda, x.data(), beta, y.data());
      ref("L", &n, &alpha, a.data(), &lda, x.data(), &one, &beta, r.data(), &one, 1);
      for (i64 i = 0; i < n; ++i) {
        EXPECT_EQ(y[i].re, r[i].re) << n << " " << i;
        EXPECT_EQ(y[i].im, r[i].im) << n << " " << i;
      }
    }
  }
  {
    using fn = void(const char*, const i64*, const double*, const double*, const i64*, const double*, const i64*,
                    const double*, double*, const i64*, size_t);
    auto* ref = oracle::get<fn>(oracle::lib::ref64, "dsymv_");
    auto f = mv_kernel<double>();
    // Up to n = 8 the longest column has 7 rows below the diagonal. The plain dot sum gathers rows
    // in groups of eight, so here it stays one running sum in row order, as in the reference. At n
    // = 9 the first column would fill a group.
    for (i64 n : {1, 2, 3, 5, 8}) {
      const i64 lda = n, one = 1;
      auto a = model::random_values<double>(lda * n, n), x = model::random_values<double>(n, 1),
           y = model::random_values<double>(n, 2), r = y;
      f("L", n, n, 0.625, a.data(), lda, x.data(), -1.5, y.data());
      const double alpha = 0.625, beta = -1.5;
      ref("L", &n, &alpha, a.data(), &lda, x.data(), &one, &beta, r.data(), &one, 1);
      for (i64 i = 0; i < n; ++i) EXPECT_EQ(y[i], r[i]) << n << " " << i;
    }
  }
}

TYPED_TEST(PanelMv, BetaAndQuickReturn) {
  using T = TypeParam;
  auto f = mv_kernel<T>();
  const i64 n = 6, lda = 6;
  auto a = model::random_values<T>(lda * n, 1), x = model::random_values<T>(n, 2);
  struct Case {
    double br, bi;
    bool cleared;  // y's NaN gone
  };
  for (int answer : {0, 1}) {
    Mode mode(answer);
    // A beta of zero, with either sign, has to store zeros, because multiplying would keep NaN
    // alive (0*NaN is NaN). One, or a NaN in either part, must not be taken for zero.
    for (Case c : {Case{0, 0, true}, Case{-0.0, 0, true}, Case{1, 0, false}, Case{nan_value, 0, false},
                   Case{1, nan_value, false}}) {
      // Real types have no imaginary part of beta. NaN != 0 holds, so the last case is skipped for
      // them too.
      if (!vt::is_complex<T> && c.bi != 0) continue;
      std::vector<T> y(n, vt::make<T>(nan_value, nan_value));
      f("U", n, 3, vt::make<T>(1, 0), a.data(), lda, x.data(), vt::make<T>(c.br, c.bi), y.data());
      for (i64 i = 0; i < n; ++i) EXPECT_EQ(std::isnan(vt::re(y[i])), !c.cleared) << c.br << " " << c.bi;
    }
    // n or nb <= 0: y keeps its bits even with beta 0
    for (auto [nn, nb] : {std::pair<i64, i64>{0, 3}, {6, 0}, {-1, 2}, {6, -1}}) {
      // Beta is 0 here, so a kernel that scaled y before checking the sizes would wipe the NaN.
      // The null a and x must not be read, and the reproducibility question must not be asked.
      std::vector<T> y(n, vt::make<T>(nan_value, 2));
      const auto before = y;
      const int64_t calls = vek_core_test_cbwr_calls();
      f("L", nn, nb, vt::make<T>(1, 0), nullptr, lda, nullptr, vt::make<T>(0, 0), y.data());
      EXPECT_TRUE(model::same(y, before));
      EXPECT_EQ(vek_core_test_cbwr_calls(), calls);
    }
    // one question per call
    std::vector<T> y(n, vt::make<T>(1, 1));
    const int64_t calls = vek_core_test_cbwr_calls();
    f("x", n, 2, vt::make<T>(1, 0), a.data(), lda, x.data(), vt::make<T>(1, 0), y.data());
    EXPECT_EQ(vek_core_test_cbwr_calls(), calls + 1);
  }
}

// Lower, n = nb = 1, aligned arrays, alpha (inf, 0): the plain path adds alpha*s with s = 0 and
// gives (NaN, NaN); the aligned class leaves that term out and gives (inf, NaN).
TEST(PanelMv, SingleComplexInfiniteAlphaExample) {
  using T = vek_complex8;
  auto f = mv_kernel<T>();
  // Traced: t = x*alpha = (inf, NaN), since inf*0 enters the imaginary part, and times the real
  // diagonal 1 it is still (inf, NaN). The plain path then adds alpha*0, whose inf*0 turns the
  // real part to NaN as well.
  const T alpha{std::numeric_limits<float>::infinity(), 0};
  for (int answer : {0, 1}) {
    Mode mode(answer);
    // The leading dimension 2 is even and the arrays sit on the boundary, which puts the call in
    // the aligned class when the answer is 1.
    Placed<T> a({T{1, 0}, T{0, 0}}, 0), x({T{1, 0}}, 0), y({T{0, 0}}, 0);
    f("L", 1, 1, alpha, a.data(), 2, x.data(), T{1, 0}, y.data());
    const T got = y.values()[0];
    EXPECT_TRUE(std::isnan(got.im));
    if (answer == 1)
      EXPECT_TRUE(std::isinf(got.re));
    else
      EXPECT_TRUE(std::isnan(got.re));
  }
}


// ---- a model of the blocked orders of dsymv_nb, chemv_nb and zhemv_nb ----
// cls: 0 aligned, 1 offset, 2 general. Written from the order of operations: groups of four
// columns, row pairs into two lanes (double complex: one running sum), peeled first rows, the
// block orders, then the remaining columns with the plain sums.
template <class T>
struct MvModel {
  // Also 's' when run_plain is checked for float. The blocked orders in run are compared for the
  // other three kinds only.
  char kind;  // 'd', 'c' or 'z'
  int cls;
  bool upper;
  i64 n, nb, lda;
  T alpha;
  // Borrowed from the caller, which must keep both vectors alive. They hold the plain inputs, not
  // the placed copies given to the kernel.
  const std::vector<T>* a;
  const std::vector<T>* x;

  T A(i64 i, i64 j) const { return (*a)[i + j * lda]; }
  T re_only(T v) const { return vt::make<T>(vt::re(v), 0); }
  T rowt(T e, T t) const { return model::mul(e, t); }
  // The mirrored entry: a stored A(i, j) also stands for its conjugate at (j, i), which is what
  // the dot sums and the other half of a diagonal block need.
  T dott(T e, T v) const { return model::mul(model::conj(e), v); }
  // Multiplies both parts of t by the real part of e only. A full complex product with (1, 0)
  // would bring in NaN*0 and turn (inf, NaN) into (NaN, NaN).
  T diagt(T e, T t) const {
    if constexpr (vt::is_complex<T>)
      return T{t.re * e.re, t.im * e.re};
    else
      return e * t;
  }
  // Tells whether the first row is handled alone so that the following pairs start on a 16-byte
  // boundary. With 8-byte elements and an even leading dimension those are the even rows in the
  // aligned class and the odd rows in the offset class. Double complex elements are 16 bytes and
  // form no pairs.
  bool peel(i64 first) const {
    if (kind == 'z') return false;
    if (cls == 0) return first % 2 == 1;
    if (cls == 1) return first % 2 == 0;
    return false;
  }
  // the plain dot sum with an optional peeled first row
  T plain_sum(i64 j, i64 lo, i64 hi, bool pl) const {
    const T z = vt::make<T>(0, 0);
    if (kind == 'z') {
      T s = z;
      for (i64 i = lo; i < hi; ++i) s = model::add(s, dott(A(i, j), (*x)[i]));
      return s;
    }
    // Rows per group: four for single complex, eight for the real types. Rows that don't fill a
    // group are added one by one at the end.
    const i64 step = kind == 'c' ? 4 : 8;
    if (kind == 's') {  // P rows 0..3, Q rows 4..7 of each eight; (R0 + R2) + (R1 + R3)
      T p4[4] = {z, z, z, z}, q4[4] = {z, z, z, z};
      i64 i = lo;
      T s = z;
      if (hi - lo >= 8) {
        for (; hi - i >= 8; i += 8)
          for (int r = 0; r < 4; ++r) {
            p4[r] = model::add(p4[r], dott(A(i + r, j), (*x)[i + r]));
            q4[r] = model::add(q4[r], dott(A(i + 4 + r, j), (*x)[i + 4 + r]));
          }
        // The P and Q sums are joined lane by lane before the four lanes are folded, and rows left
        // over are added after that. Of 19 rows, 16 go through the lanes and 3 follow singly.
        T r4[4];
        for (int r = 0; r < 4; ++r) r4[r] = model::add(p4[r], q4[r]);
        s = model::add(model::add(r4[0], r4[2]), model::add(r4[1], r4[3]));
      }
      for (; i < hi; ++i) s = model::add(s, dott(A(i, j), (*x)[i]));
      return s;
    }
    // First index the accumulator, second the lane. Double sends rows 0, 1, 4, 5 of a group to
    // accumulator 0 and rows 2, 3, 6, 7 to accumulator 1; single complex uses accumulator 0 alone,
    // with even and odd rows in its two lanes.
    T acc[2][2] = {{z, z}, {z, z}};
    i64 i = lo;
    bool grouped = false;
    // The peeled row starts lane 0 and marks the sum as grouped, so the lanes are folded even if
    // no full group follows. For double with rows 1 to 10, row 1 is peeled, rows 2 to 9 make a
    // group and row 10 is added last.
    if (pl && i < hi) {
      acc[0][0] = dott(A(i, j), (*x)[i]);
      ++i;
      grouped = true;
    }
    for (; hi - i >= step; i += step) {
      grouped = true;
      for (i64 r = 0; r < step; ++r) {
        const int w = kind == 'c' ? 0 : int((r / 2) % 2);
        acc[w][r % 2] = model::add(acc[w][r % 2], dott(A(i + r, j), (*x)[i + r]));
      }
    }
    T s = z;
    // Double first joins the two accumulators within each lane, then the lanes. Another order
    // would round differently and break the bitwise comparison.
    if (grouped)
      s = kind == 'c' ? model::add(acc[0][0], acc[0][1])
                      : model::add(model::add(acc[0][0], acc[1][0]), model::add(acc[0][1], acc[1][1]));
    for (; i < hi; ++i) s = model::add(s, dott(A(i, j), (*x)[i]));
    return s;
  }
  // Term of column i in row r of the 4 by 4 block on the diagonal. It reads the stored triangle
  // only: an entry on the other side comes from its mirror, conjugated.
  T block(const i64* c, int r, int i, const T* t) const {
    if (r == i) return diagt(A(c[r], c[r]), t[i]);
    if (upper ? r < i : r > i) return rowt(A(c[r], c[i]), t[i]);
    return dott(A(c[i], c[r]), t[i]);
  }
  // One column at a time, from the last one backwards for upper and from the first one forwards
  // for lower. The diagonal term comes first for lower and last for upper. Beta is not applied, so
  // callers compare with beta 1.
  void run_plain(std::vector<T>& y) const {
    for (i64 q = 0; q < nb; ++q) {
      const i64 j = upper ? n - 1 - q : q;
      const T t = model::mul((*x)[j], alpha);
      const i64 lo = upper ? 0 : j + 1, hi = upper ? j : n;
      if (!upper) y[j] = model::add(y[j], diagt(A(j, j), t));
      for (i64 i = lo; i < hi; ++i) y[i] = model::add(y[i], rowt(A(i, j), t));
      y[j] = model::add(y[j], model::mul(alpha, plain_sum(j, lo, hi, false)));
      if (upper) y[j] = model::add(y[j], diagt(A(j, j), t));
    }
  }
  void run(std::vector<T>& y) const {
    const i64 groups = nb / 4;
    auto t_of = [&](i64 j) { return model::mul((*x)[j], alpha); };
    for (i64 g = 0; g < groups; ++g) {
      // Upper groups are taken from the right end. For n = 11 and nb = 7 the group is columns 7 to
      // 10 and columns 6, 5, 4 follow singly; for lower it is columns 0 to 3, then 4, 5, 6.
      const i64 c0 = upper ? n - 4 * g - 4 : 4 * g;
      const i64 c[4] = {c0, c0 + 1, c0 + 2, c0 + 3};
      T t[4], s[4], l0[4], l1[4];
      for (int r = 0; r < 4; ++r) {
        t[r] = t_of(c[r]);
        l0[r] = l1[r] = vt::make<T>(0, 0);
      }
      // Adds the four column terms to y(k) one after the other, each addition rounding on its own.
      // Double complex goes from the last column of the group to the first, the other kinds from
      // first to last.
      auto terms = [&](i64 k) {
        for (int q = 0; q < 4; ++q) {
          const int ci = kind == 'z' ? 3 - q : q;
          y[k] = model::add(y[k], rowt(A(k, c[ci]), t[ci]));
        }
      };
      // Handles the rows outside the diagonal block: each updates its y from the four columns and
      // feeds the four dot sums s. These read x only, so the updates of y in between don't disturb
      // them.
      auto rows = [&](i64 lo, i64 hi) {
        i64 k = lo;
        if (peel(lo) && k < hi) {
          // In this class the peeled row sums its four products first and adds y last, while
          // elsewhere y takes the products one at a time. The values agree only up to rounding.
          if (upper && cls == 1) {
            T p = rowt(A(k, c[0]), t[0]);
            for (int q = 1; q < 4; ++q) p = model::add(p, rowt(A(k, c[q]), t[q]));
            y[k] = model::add(p, y[k]);
          } else {
            terms(k);
          }
          for (int q = 0; q < 4; ++q) l0[q] = dott(A(k, c[q]), (*x)[k]);
          ++k;
        }
        // Double complex keeps one running sum per column. Its rows are never peeled, so l0 is
        // still zero here.
        if (kind == 'z') {
          for (int q = 0; q < 4; ++q) s[q] = l0[q];
          for (; k < hi; ++k) {
            terms(k);
            for (int q = 0; q < 4; ++q) s[q] = model::add(s[q], dott(A(k, c[q]), (*x)[k]));
          }
          return;
        }
        for (; k + 1 < hi; k += 2) {
          terms(k);
          terms(k + 1);
          for (int q = 0; q < 4; ++q) {
            l0[q] = model::add(l0[q], dott(A(k, c[q]), (*x)[k]));
            l1[q] = model::add(l1[q], dott(A(k + 1, c[q]), (*x)[k + 1]));
          }
        }
        // The two lanes are joined before an odd last row is added, so that row goes to the joined
        // sum and not to lane 0.
        for (int q = 0; q < 4; ++q) s[q] = model::add(l0[q], l1[q]);
        if (k < hi) {
          terms(k);
          for (int q = 0; q < 4; ++q) s[q] = model::add(s[q], dott(A(k, c[q]), (*x)[k]));
        }
      };
      // For upper, the rows above the block come first, then alpha*s, then the block's own terms.
      // Lower reverses this: block terms, rows below, and alpha*s last.
      if (upper) {
        rows(0, c0);
        // Only the aligned class starts at column 1 of the block and adds column 0 last; the other
        // classes go from 0 to 3.
        const int aligned_order[4] = {1, 2, 3, 0};
        for (int r = 0; r < 4; ++r) {
          y[c[r]] = model::add(y[c[r]], model::mul(alpha, s[r]));
          for (int q = 0; q < 4; ++q) y[c[r]] = model::add(y[c[r]], block(c, r, cls == 0 ? aligned_order[q] : q, t));
        }
      } else {
        for (int r = 0; r < 4; ++r)
          for (int i = 0; i < 4; ++i) y[c[r]] = model::add(y[c[r]], block(c, r, i, t));
        rows(c0 + 4, n);
        for (int r = 0; r < 4; ++r) y[c[r]] = model::add(y[c[r]], model::mul(alpha, s[r]));
      }
    }
    auto single = [&](i64 j) {
      const T t = t_of(j);
      const i64 lo = upper ? 0 : j + 1, hi = upper ? j : n;
      // A column with no rows off the diagonal has s = 0. The aligned class omits alpha*s then for
      // lower, and the offset class does so for both triangles. This shows when alpha is infinite,
      // since inf*0 is NaN.
      const bool skip = lo >= hi && ((!upper && cls == 0) || (cls == 1 && kind != 'z'));
      if (!upper) y[j] = model::add(y[j], diagt(A(j, j), t));
      for (i64 i = lo; i < hi; ++i) y[i] = model::add(y[i], rowt(A(i, j), t));
      // The peel follows the first row of this column: row 0 for upper, row j + 1 for lower.
      const T s = plain_sum(j, lo, hi, peel(lo));
      if (!skip) y[j] = model::add(y[j], model::mul(alpha, s));
      if (upper) y[j] = model::add(y[j], diagt(A(j, j), t));
    };
    if (upper)
      for (i64 j = n - 4 * groups - 1; j >= n - nb; --j) single(j);
    else
      for (i64 j = 4 * groups; j < nb; ++j) single(j);
  }
};

TYPED_TEST(PanelMv, PlainPathFollowsItsOrder) {
  using T = TypeParam;
  auto f = mv_kernel<T>();
  Mode mode(0);
  // Beta is 1 because the model adds to y without scaling it.
  const T alpha = vt::make<T>(-0.6, 0.45), beta = vt::make<T>(1, 0);
  for (bool upper : {true, false})
    for (i64 n : {1, 3, 8, 9, 17, 40})
      for (i64 nb : {i64{1}, i64{5}, n}) {
        if (nb > n) continue;
        const i64 lda = n + 1;
        auto a = model::random_values<T>(lda * n, n * 7 + nb), x = model::random_values<T>(n, 4),
             y = model::random_values<T>(n, 5);
        // Copied before the call, since the kernel overwrites y and the model has to start from
        // the same values.
        auto want = y;
        f(upper ? "U" : "L", n, nb, alpha, a.data(), lda, x.data(), beta, y.data());
        // The class given is 2, but run_plain takes no notice of it: it never peels a row.
        MvModel<T>{vt::value<T>::letter, 2, upper, n, nb, lda, alpha, &a, &x}.run_plain(want);
        EXPECT_TRUE(model::same(y, want)) << "upper " << upper << " n " << n << " nb " << nb;
      }
}

template <class T>
class BlockedMv : public ::testing::Test {};
using FixedOrderTypes = ::testing::Types<double, vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(BlockedMv, FixedOrderTypes);

TYPED_TEST(BlockedMv, EveryClassFollowsItsOrder) {
  using T = TypeParam;
  auto f = mv_kernel<T>();
  Mode mode(1);
  const char kind = vt::value<T>::letter;
  const T alpha = vt::make<T>(0.7, -0.3), beta = vt::make<T>(1, 0);
  // pad is added to n to give the leading dimension, and shift is the byte offset of all three
  // arrays.
  struct Place {
    i64 pad;
    size_t shift;
  };
  for (Place p : {Place{0, 0}, Place{2, 8}, Place{1, 0}, Place{0, 8}, Place{1, 8}})
    for (bool upper : {true, false})
      for (i64 n : {1, 4, 5, 8, 11, 22})
        for (i64 nb : {i64{1}, i64{3}, i64{4}, i64{5}, i64{7}, i64{8}, n}) {
          if (nb > n) continue;
          if (kind == 'z' && p.shift == 8) continue;  // 16-byte elements: placements 0 mod 16 only
          const i64 lda = n + p.pad;
          // an odd leading dimension makes the general class of 8-byte elements; 16-byte elements
          // placed at 0 mod 16 are aligned whatever the leading dimension
          const int cls = kind == 'z' ? 0 : (lda % 2 ? 2 : p.shift == 8 ? 1 : 0);
          // For 8-byte elements an odd leading dimension decides before the shift does. With n =
          // 5, pad 0 gives lda 5 and the general class, while pad 1 gives lda 6 and the class
          // named by the shift.
          auto a = model::random_values<T>(lda * n, 3 * n + nb), x = model::random_values<T>(n, 8),
               y = model::random_values<T>(n, 9);
          Placed<T> pa(a, p.shift), px(x, p.shift), py(y, p.shift);
          f(upper ? "U" : "L", n, nb, alpha, pa.data(), lda, px.data(), beta, py.data());
          std::vector<T> want = y;
          MvModel<T>{kind, cls, upper, n, nb, lda, alpha, &a, &x}.run(want);
          EXPECT_TRUE(model::same(py.values(), want))
              << "class " << cls << " upper " << upper << " n " << n << " nb " << nb << " lda " << lda;
        }
  if (kind == 'z') {  // the general class of the double complex kernel: one array off 16
    const i64 n = 9, nb = 9, lda = 9;
    for (bool upper : {true, false}) {
      auto a = model::random_values<T>(lda * n, 1), x = model::random_values<T>(n, 2),
           y = model::random_values<T>(n, 3);
      // Only the matrix is moved off the 16-byte boundary, and that alone has to lead to the
      // general class. With nb = 9 the run covers two groups of four and one single column.
      Placed<T> pa(a, 8), px(x, 0), py(y, 0);
      f(upper ? "U" : "L", n, nb, alpha, pa.data(), lda, px.data(), beta, py.data());
      std::vector<T> want = y;
      MvModel<T>{kind, 2, upper, n, nb, lda, alpha, &a, &x}.run(want);
      EXPECT_TRUE(model::same(py.values(), want)) << upper;
    }
  }
}

// ---------------- rank-2 ----------------

template <class T>
using rank2_fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*,
                      const i64*);

template <class T>
class PanelRank2 : public ::testing::Test {};
TYPED_TEST_SUITE(PanelRank2, AllTypes);

TYPED_TEST(PanelRank2, PlainMatchesReferenceAndBlockedToRounding) {
  using T = TypeParam;
  using R = R_of<T>;
  auto* f = vt::fn<rank2_fn<T>>(kname<T>("syr2_nb", "her2_nb").c_str());
  using ref_fn =
      void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*, const i64*, size_t);
  auto* ref =
      oracle::get<ref_fn>(oracle::lib::ref64,
                          (std::string(1, vt::value<T>::letter) + (vt::is_complex<T> ? "her2_" : "syr2_")).c_str());
  const T alpha = vt::make<T>(0.625, -0.375);
  for (int answer : {0, 1})
    for (bool upper : {true, false})
      for (i64 n : {1, 2, 3, 6, 9, 16})
        for (i64 nb : {i64{1}, i64{2}, i64{3}, i64{4}, n}) {
          if (nb > n) continue;
          for (i64 lda : {n, n + 1})
            for (size_t shift : {size_t{0}, size_t{8}}) {
              Mode mode(answer);
              auto a = model::random_values<T>(lda * n, n + 7 * nb), x = model::random_values<T>(n, 3),
                   y = model::random_values<T>(n, 4);
              // The reference gets the full matrix, taken before the poisoning, because it updates
              // the whole triangle. Each entry of a rank-2 update depends on its own row and
              // column only, so the panel's entries can be compared directly.
              auto full = a;
              // The diagonal keeps its imaginary parts here, so the check that they come out as 0
              // shows that the kernel clears them.
              poison_outside(a, n, lda, nb, upper, false);
              Placed<T> pa(a, shift), px(x, shift), py(y, shift);
              const i64 one = 1;
              f(upper ? "U" : "L", &n, &nb, &alpha, px.data(), nullptr, py.data(), nullptr, pa.data(), &lda);
              ref(upper ? "U" : "L", &n, &alpha, x.data(), &one, y.data(), &one, full.data(), &lda, 1);
              const auto got = pa.values();
              for (i64 j = 0; j < n; ++j)
                for (i64 i = 0; i < lda; ++i) {
                  const T g = got[i + j * lda];
                  if (i >= n || !in_panel(upper, n, nb, i, j)) {
                    EXPECT_TRUE(std::isnan(vt::re(g)));  // untouched
                    continue;
                  }
                  const T w = full[i + j * lda];
                  if (i == j && vt::is_complex<T>) EXPECT_EQ(vt::im(g), 0.0);
                  // Bits are compared on the plain path only, and not on a complex diagonal, where
                  // the real parts are held to a bound instead.
                  const bool exact = answer == 0 && !(i == j && vt::is_complex<T>);
                  if (exact) {
                    EXPECT_EQ(vt::re(g), vt::re(w)) << n << " " << nb << " " << i << " " << j;
                    EXPECT_EQ(vt::im(g), vt::im(w));
                  } else {
                    EXPECT_NEAR(vt::re(g), vt::re(w), 8 * std::numeric_limits<R>::epsilon());
                  }
                }
            }
        }
}

TYPED_TEST(PanelRank2, EdgeCases) {
  using T = TypeParam;
  auto* f = vt::fn<rank2_fn<T>>(kname<T>("syr2_nb", "her2_nb").c_str());
  const i64 n = 4, lda = 4, inc = 1;
  auto x = model::random_values<T>(n, 1), y = model::random_values<T>(n, 2);
  for (int answer : {0, 1}) {
    Mode mode(answer);
    // quick return keeps every bit, no question asked
    auto a = model::random_values<T>(lda * n, 3);
    const auto before = a;
    const int64_t calls = vek_core_test_cbwr_calls();
    // An order of zero, a width of zero and a negative order all have to return before anything is
    // written or the question is asked.
    for (auto [nn, nb] : {std::pair<i64, i64>{0, 1}, {4, 0}, {-2, 1}}) {
      const T alpha = vt::make<T>(1, 0);
      f("U", &nn, &nb, &alpha, x.data(), &inc, y.data(), &inc, a.data(), &lda);
    }
    EXPECT_TRUE(model::same(a, before));
    EXPECT_EQ(vek_core_test_cbwr_calls(), calls);
    // alpha 0: the panel's values stay, the Hermitian diagonal loses its imaginary part
    const T zero = vt::make<T>(0, 0);
    const i64 nb = 2;
    // The letter is neither U nor L and the panel is taken as lower: with nb = 2 the diagonal
    // entries 0 and 1 lose their imaginary part and entries 2 and 3 keep it.
    f("x", &n, &nb, &zero, x.data(), &inc, y.data(), &inc, a.data(), &lda);
    EXPECT_EQ(vek_core_test_cbwr_calls(), calls + 1);
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < n; ++i) {
        const T g = a[i + j * lda], w = before[i + j * lda];
        EXPECT_EQ(vt::re(g), vt::re(w));
        if (vt::is_complex<T>) EXPECT_EQ(vt::im(g), (i == j && j < nb) ? 0.0 : double(vt::im(w)));
      }
  }
}


// The blocked forms of dsyr2_nb and cher2_nb: F1 = (A + p1) + p2, F2 = (p1 + p2) + A,
// F3 = (A + p2) + p1 by position in the pairs and classes.
TEST(PanelRank2, BlockedFormsFollowTheirPositions) {
  // The argument serves only to name the type, so one body can check both double and single
  // complex.
  auto check = [](auto zero) {
    using T = decltype(zero);
    auto* f = vt::fn<rank2_fn<T>>(kname<T>("syr2_nb", "her2_nb").c_str());
    Mode mode(1);
    const T alpha = vt::make<T>(0.8125, 0.3);
    for (auto [pad, shift] : {std::pair<i64, size_t>{0, 0}, {0, 8}, {1, 0}, {0, 4}})
      for (bool upper : {true, false})
        for (i64 n : {2, 5, 8, 11})
          for (i64 nb : {i64{1}, i64{2}, i64{3}, i64{4}, n}) {
            if (nb > n || shift % alignof(T)) continue;
            // Pad 0 rounds the leading dimension up to an even number: n = 5 gives 6 and n = 8
            // gives 8. Pad 1 adds one whatever n is, so n = 8 gives 9 and the general class.
            const i64 lda = n + pad + (n + pad) % 2 * (pad == 0);  // pad 0: even, pad 1: odd or even
            auto a = model::random_values<T>(lda * n, 5 * n + nb), x = model::random_values<T>(n, 1),
                 y = model::random_values<T>(n, 2);
            Placed<T> pa(a, shift), px(x, shift), py(y, shift);
            const i64 inc = 1;
            f(upper ? "U" : "L", &n, &nb, &alpha, px.data(), &inc, py.data(), &inc, pa.data(), &lda);
            // An odd leading dimension or a shift of 4 means the general class. Otherwise shift 0
            // is the aligned class and shift 8 the offset one.
            const int cls = lda % 2 ? 2 : shift == 0 ? 0 : shift == 8 ? 1 : 2;
            auto want = a;
            // Column factors of the update A + x*t1 + y*t2. In the complex case t1 =
            // alpha*conj(y(j)) and t2 = conj(alpha*x(j)), which keeps the result Hermitian.
            auto t12 = [&](i64 j, T& t1, T& t2) {
              if constexpr (vt::is_complex<T>) {
                t1 = model::mul(alpha, model::conj(y[j]));
                t2 = model::conj(model::mul(alpha, x[j]));
              } else {
                t1 = alpha * y[j];
                t2 = alpha * x[j];
              }
            };
            // Updates one entry in place. The three forms add the same numbers in different
            // orders, so only the right one gives the kernel's bits.
            auto entry = [&](i64 i, i64 j, int form) {
              T t1, t2;
              t12(j, t1, t2);
              T& e = want[i + j * lda];
              const T p1 = model::mul(x[i], t1), p2 = model::mul(y[i], t2);
              e = form == 1   ? model::add(model::add(e, p1), p2)
                  : form == 2 ? model::add(model::add(p1, p2), e)
                              : model::add(model::add(e, p2), p1);
            };
            auto real_diag = [&](i64 j) {
              if constexpr (vt::is_complex<T>) want[j + j * lda].im = 0;
            };
            for (i64 p = 0; p < nb / 2; ++p) {
              // Upper pairs are taken from the right end: n = 5 and nb = 3 gives the pair 3, 4 and
              // then the single column 2. Lower takes 0, 1 and then 2.
              const i64 j0 = upper ? n - 2 - 2 * p : 2 * p, j1 = j0 + 1;
              if (upper) {
                // Rows 0 to j0 are common to both columns of the pair; the corner (j1, j1) belongs
                // to the second column alone and is done last. In the general class an odd last
                // common row has no partner and takes form 2.
                const i64 count = j0 + 1;
                for (i64 i = 0; i < count; ++i) {
                  const int form = cls != 2 ? 2 : (count % 2 && i == count - 1 ? 2 : 1);
                  entry(i, j0, form);
                  entry(i, j1, form);
                }
                entry(j1, j1, cls != 2 ? 1 : 3);
              } else {
                entry(j0, j0, 2);
                // After the corner (j0, j0) both columns share the rows from j1 on. j1 is odd, so
                // the aligned class takes one row alone to reach a boundary. For n = 8 and the
                // first pair, that leaves rows 2 to 7 in pairs, while without it row 7 is the one
                // left alone.
                const i64 first = j1, peeled = cls == 0 ? 1 : 0;
                for (i64 i = first; i < n; ++i) {
                  const bool alone = (i < first + peeled) || ((n - first - peeled) % 2 && i == n - 1);
                  entry(i, j0, alone ? 2 : 1);
                  entry(i, j1, alone ? 2 : 1);
                }
              }
              real_diag(j0);
              real_diag(j1);
            }
            // An odd width leaves one column, the leftmost for upper and the rightmost for lower,
            // which uses form 1 throughout in every class.
            if (nb % 2) {
              const i64 j = upper ? n - nb : nb - 1;
              for (i64 i = upper ? 0 : j; i < (upper ? j + 1 : n); ++i) entry(i, j, 1);
              real_diag(j);
            }
            EXPECT_TRUE(model::same(pa.values(), want))
                << "class " << cls << " upper " << upper << " n " << n << " nb " << nb << " lda " << lda;
          }
  };
  check(0.0);
  check(vek_complex8{0, 0});
}

// ---------------- rank-2k ----------------

template <class T>
using rank2k_fn = void(const char*, const void*, const i64*, const i64*, const i64*, const void*, const T*, const i64*,
                       const T*, const i64*, const void*, T*, const i64*);

template <class T>
class PanelRank2k : public ::testing::Test {};
TYPED_TEST_SUITE(PanelRank2k, AllTypes);

TYPED_TEST(PanelRank2k, MatchesReferenceInEveryClass) {
  using T = TypeParam;
  using R = R_of<T>;
  auto* f = vt::fn<rank2k_fn<T>>(kname<T>("syr2k_nb", "her2k_nb").c_str());
  using ref_fn = void(const char*, const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*,
                      const i64*, const void*, T*, const i64*, size_t, size_t);
  auto* ref =
      oracle::get<ref_fn>(oracle::lib::ref64,
                          (std::string(1, vt::value<T>::letter) + (vt::is_complex<T> ? "her2k_" : "syr2k_")).c_str());
  // Alpha and beta go to the reference only. The kernel gets null pointers for them, as its update
  // is fixed at alpha -1 and beta 1.
  const T minus_one = vt::make<T>(-1, 0);
  const R one_r = 1;
  const T one_t = vt::make<T>(1, 0);
  // The Hermitian reference routine takes a real beta, the symmetric one a beta of type T, hence
  // the untyped pointer.
  const void* beta = vt::is_complex<T> ? static_cast<const void*>(&one_r) : static_cast<const void*>(&one_t);
  if (vt::is_complex<T>) beta = &one_r;
  int vek_core_calls_before = static_cast<int>(vek_core_test_cbwr_calls());
  for (bool upper : {true, false})
    for (i64 n : {1, 2, 5, 8, 13})
      for (i64 k : {1, 3, 4, 6, 9})
        for (i64 nb : {i64{1}, i64{2}, i64{3}, n}) {
          if (nb > n) continue;
          struct Place {
            i64 pad;
            size_t shift;
          };
          std::vector<std::vector<T>> results;
          std::vector<bool> folded_class;
          for (Place p : {Place{0, 0}, Place{4, 4}, Place{0, 8}, Place{4, 12}, Place{1, 0}, Place{4, 0}}) {
            if (p.shift % alignof(T)) continue;
            const i64 ld = n + p.pad;
            auto a = model::random_values<T>(ld * k, n + k), b = model::random_values<T>(ld * k, 2 * n + k);
            auto c = model::random_values<T>(ld * n, nb);
            auto full = c;
            poison_outside(c, n, ld, nb, upper, false);
            Placed<T> pa(a, p.shift), pb(b, p.shift), pc(c, p.shift);
            f(upper ? "U" : "L", "?", &n, &k, &nb, nullptr, pa.data(), &ld, pb.data(), &ld, nullptr, pc.data(), &ld);
            ref(upper ? "U" : "L", "N", &n, &k, &minus_one, a.data(), &ld, b.data(), &ld, beta, full.data(), &ld, 1, 1);
            const auto got = pc.values();
            std::vector<T> panel;
            // The real classes whose pair corners are summed in another order. Double needs an
            // even leading dimension, float one divisible by 4; n = 5 with pad 4 gives 9 and meets
            // neither.
            const bool real_aligned = !vt::is_complex<T> &&
                (sizeof(T) == 8 ? (ld % 2 == 0 && p.shift % 8 == 0) : (ld % 4 == 0 && p.shift % 4 == 0));
            for (i64 j = 0; j < n; ++j)
              for (i64 i = 0; i < ld; ++i) {
                const T g = got[i + j * ld];
                if (i >= n || !in_panel(upper, n, nb, i, j)) {
                  EXPECT_TRUE(std::isnan(vt::re(g)));
                  continue;
                }
                panel.push_back(g);
                const T w = full[i + j * ld];
                const i64 q = upper ? n - 1 - j : j;  // position of the column in the panel
                // The folded entry is the diagonal of the first column in each complete pair,
                // counted from the panel's outer edge. With nb = 5 these are positions 0 and 2;
                // position 4 has no partner and must match exactly.
                const bool folded = real_aligned && i == j && q < 2 * (nb / 2) && q % 2 == 0;
                if (i == j && vt::is_complex<T>) {
                  // The bound grows with k, the number of products pairs summed into the entry.
                  EXPECT_NEAR(vt::re(g), vt::re(w), 16 * k * std::numeric_limits<R>::epsilon());
                } else if (folded) {
                  EXPECT_NEAR(vt::re(g), vt::re(w), 16 * k * std::numeric_limits<R>::epsilon());
                } else {
                  EXPECT_EQ(vt::re(g), vt::re(w)) << upper << " n " << n << " k " << k << " nb " << nb << " (" << i
                                                  << ", " << j << ") pad " << p.pad << " shift " << p.shift;
                  EXPECT_EQ(vt::im(g), vt::im(w));
                }
              }
          }
        }
  // Unlike the matrix-vector and rank-2 kernels, this one chooses its path without the
  // reproducibility question, so the count must not move over all these calls.
  EXPECT_EQ(vek_core_test_cbwr_calls(), vek_core_calls_before);  // never asks
}

TYPED_TEST(PanelRank2k, ComplexDiagonalAndQuickReturn) {
  using T = TypeParam;
  auto* f = vt::fn<rank2k_fn<T>>(kname<T>("syr2k_nb", "her2k_nb").c_str());
  const i64 n = 5, k = 3, ld = 5;
  std::vector<T> a(ld * k), b(ld * k), c(ld * n);
  for (size_t i = 0; i < a.size(); ++i) {
    // Small integers keep every product and sum exact, so the imaginary parts can be compared
    // without a tolerance.
    a[i] = vt::make<T>(double(i % 3), double(i % 2));
    b[i] = vt::make<T>(double(i % 4) - 1, 1);
  }
  for (size_t i = 0; i < c.size(); ++i) c[i] = vt::make<T>(3, 7);
  auto before = c;
  // Here a zero k also returns at once, besides a zero width and an order of zero or less.
  for (auto [nn, kk, nb] : {std::tuple<i64, i64, i64>{0, 3, 1}, {5, 0, 2}, {5, 3, 0}, {-1, 3, 1}})
    f("U", nullptr, &nn, &kk, &nb, nullptr, a.data(), &ld, b.data(), &ld, nullptr, c.data(), &ld);
  EXPECT_TRUE(model::same(c, before));
  const i64 nb = n;
  f("L", nullptr, &n, &k, &nb, nullptr, a.data(), &ld, b.data(), &ld, nullptr, c.data(), &ld);
  // Each step subtracts z + conj(z) from a diagonal entry, whose imaginary part cancels exactly in
  // these integers. The 7 therefore survives, where the rank-2 kernel would store 0.
  if (vt::is_complex<T>)
    for (i64 j = 0; j < n; ++j) EXPECT_EQ(vt::im(c[j + j * ld]), 7.0);  // exact: the diagonal keeps its part
}

// The real members' aligned classes fold each pair's corner: d + t(l+3) + t(l+2) + t(l+1) + t(l)
// per group of four, then + t(l) for the rest, t(m) = ((-B(j,m)) - B(j,m))*A(j,m).
TEST(PanelRank2k, RealCornersFoldInTheAlignedClasses) {
  auto check = [](auto zero) {
    using T = decltype(zero);
    auto* f = vt::fn<rank2k_fn<T>>(kname<T>("syr2k_nb", "her2k_nb").c_str());
    for (size_t shift : {size_t{0}, size_t{4}, size_t{8}, size_t{12}})
      for (bool upper : {true, false})
        for (i64 k : {3, 4, 9}) {
          if (shift % alignof(T)) continue;
          // A leading dimension of 8 is divisible by 4, so both types stay in the aligned class at
          // each shift tried. The width 5 gives two full pairs and a single column.
          const i64 n = 7, nb = 5, ld = 8;
          auto a = model::random_values<T>(ld * k, k), b = model::random_values<T>(ld * k, k + 1),
               c = model::random_values<T>(ld * n, 2);
          Placed<T> pa(a, shift), pb(b, shift), pc(c, shift);
          f(upper ? "U" : "L", nullptr, &n, &k, &nb, nullptr, pa.data(), &ld, pb.data(), &ld, nullptr, pc.data(), &ld);
          const auto got = pc.values();
          // Visits the first column of the two pairs, positions 0 and 2 from the panel's outer
          // edge: columns 6 and 4 for upper, 0 and 2 for lower.
          for (i64 q = 0; q < 4; q += 2) {
            const i64 j = upper ? n - 1 - q : q;
            auto t = [&](i64 m) { return ((-b[j + m * ld]) - b[j + m * ld]) * a[j + m * ld]; };
            T d = c[j + j * ld];
            const i64 k4 = k / 4 * 4;
            // Within a group the terms are added from the highest index down, while the groups
            // themselves go up. For k = 9 the order is 3, 2, 1, 0, 7, 6, 5, 4 and then 8; for k =
            // 3 it is simply 0, 1, 2.
            for (i64 l = 0; l < k4; l += 4) d = (((d + t(l + 3)) + t(l + 2)) + t(l + 1)) + t(l);
            for (i64 l = k4; l < k; ++l) d = d + t(l);
            EXPECT_BITEQ(got[j + j * ld], d) << upper << " k " << k << " column " << j;
          }
        }
  };
  check(0.0);
  check(0.0f);
}

// nb beyond n is taken as n: the panel is the whole triangle, nothing outside the matrix is touched.
TYPED_TEST(PanelMv, WidthBeyondTheOrderIsTheWholeTriangle) {
  using T = TypeParam;
  auto f = mv_kernel<T>();
  auto* r2 = vt::fn<rank2_fn<T>>(kname<T>("syr2_nb", "her2_nb").c_str());
  auto* r2k = vt::fn<rank2k_fn<T>>(kname<T>("syr2k_nb", "her2k_nb").c_str());
  const T alpha = vt::make<T>(0.5, 0.25), beta = vt::make<T>(1, 0);
  for (int answer : {0, 1}) {
    Mode mode(answer);
    for (bool upper : {true, false}) {
      // wide is 12 for an order of 9. Taken literally, an upper panel would start at column -3 and
      // a lower one would run past the last column.
      const i64 n = 9, lda = 9, k = 5, wide = n + 3;
      auto a = model::random_values<T>(lda * n, 1), x = model::random_values<T>(n, 2),
           y = model::random_values<T>(n, 3);
      auto y2 = y;
      // The arrays used with the excess width have guards around them and hold exactly n columns,
      // so a write just outside the matrix shows in the canaries.
      Placed<T> ga(a, 0);
      f(upper ? "U" : "L", n, n, alpha, a.data(), lda, x.data(), beta, y.data());
      f(upper ? "U" : "L", n, wide, alpha, ga.data(), lda, x.data(), beta, y2.data());
      EXPECT_TRUE(model::same(y, y2));
      auto c = a, c2 = a;
      Placed<T> gc(c2, 0);
      r2(upper ? "U" : "L", &n, &n, &alpha, x.data(), nullptr, y.data(), nullptr, c.data(), &lda);
      r2(upper ? "U" : "L", &n, &wide, &alpha, x.data(), nullptr, y.data(), nullptr, gc.data(), &lda);
      EXPECT_TRUE(model::same(c, gc.values()));
      EXPECT_TRUE(gc.buf.canaries_intact());
      auto b = model::random_values<T>(lda * k, 4), ak = model::random_values<T>(lda * k, 5);
      auto d = a;
      Placed<T> gd(a, 0);
      // The rank-2k kernel gets the same treatment: one run with the width n and one with the
      // excess width, from the same starting matrix, have to agree in every bit.
      r2k(upper ? "U" : "L", nullptr, &n, &k, &n, nullptr, ak.data(), &lda, b.data(), &lda, nullptr, d.data(), &lda);
      r2k(upper ? "U" : "L", nullptr, &n, &k, &wide, nullptr, ak.data(), &lda, b.data(), &lda, nullptr, gd.data(),
          &lda);
      EXPECT_TRUE(model::same(d, gd.values()));
      EXPECT_TRUE(gd.buf.canaries_intact());
    }
  }
}

}  // namespace
