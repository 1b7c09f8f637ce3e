// The symmetric and Hermitian rank-1 and rank-2 updates (xdsyr, xssyr, xdsyr2, xssyr2 and their
// slice bodies, dspr, sspr, dspr2, sspr2, cher, zher, cher2, zher2, chpr, zhpr, chpr2, zhpr2):
//   - against the 64-bit-integer reference BLAS on finite data without exact zeros, both
//     triangles in both letter cases, increments 1, -1, 2, -3 and mixed, lda above its minimum,
//     arrays at odd byte addresses, NaN in the other triangle, the Hermitian diagonal imaginary
//     parts and the packed tail: bit for bit for syr, spr, spr2, the syr2 elements outside the
//     unpaired lower diagonal, her/hpr on the general path, the her2/hpr2 off-diagonals on unit
//     increments; everything else within eps*(|A| + |alpha||x||y|) and bit for bit against a
//     scalar model of the stated formulas (her/hpr on the contiguous path through the same level-1
//     axpy, under both kernel sets);
//   - slices of random and odd widths against the whole entry, negative increments counted from m;
//     a slice alone touches only its m vector elements and its n columns: vectors and columns
//     against a no-access page on either side give the bits of the same call on open memory;
//   - the zero rules and quick returns.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "blas/kernel/qj/level1/level1.h"
#include "page_guard.hpp"
#include "test_symv_support.hpp"

namespace {

using namespace symt;

// One calling form: (uplo, n, alpha, x, incx, y, incy, a, lda); alpha is a T, of which a rank-1
// Hermitian kernel reads the real part.
template <class T>
using update = std::function<void(char, i64, T, const T*, i64, const T*, i64, T*, i64)>;

template <class T>
struct kernel {
  const char* name;
  bool packed, rank2;
  update<T> ours, ref;
};

template <class A>
struct args {};

// Adapters from the by-address argument lists, with or without the hidden length.
template <class T, class F>
update<T> rank1_full(F* f) {
  return [f](char u, i64 n, T al, const T* x, i64 ix, const T*, i64, T* a, i64 lda) {
    const R<T> ar = vt::re(al);
    if constexpr (vt::is_complex<T>) {
      if constexpr (std::is_invocable_v<F, const char*, const i64*, const R<T>*, const T*, const i64*, T*, const i64*>) f(&u, &n, &ar, x, &ix, a, &lda);
      else f(&u, &n, &ar, x, &ix, a, &lda, 1);
    } else {
      if constexpr (std::is_invocable_v<F, const char*, const i64*, const T*, const T*, const i64*, T*, const i64*>) f(&u, &n, &al, x, &ix, a, &lda);
      else f(&u, &n, &al, x, &ix, a, &lda, 1);
    }
  };
}
template <class T, class F>
update<T> rank1_packed(F* f) {
  return [f](char u, i64 n, T al, const T* x, i64 ix, const T*, i64, T* a, i64) {
    const R<T> ar = vt::re(al);
    if constexpr (vt::is_complex<T>) {
      if constexpr (std::is_invocable_v<F, const char*, const i64*, const R<T>*, const T*, const i64*, T*>) f(&u, &n, &ar, x, &ix, a);
      else f(&u, &n, &ar, x, &ix, a, 1);
    } else {
      if constexpr (std::is_invocable_v<F, const char*, const i64*, const T*, const T*, const i64*, T*>) f(&u, &n, &al, x, &ix, a);
      else f(&u, &n, &al, x, &ix, a, 1);
    }
  };
}
template <class T, class F>
update<T> rank2_full(F* f) {
  return [f](char u, i64 n, T al, const T* x, i64 ix, const T* y, i64 iy, T* a, i64 lda) {
    if constexpr (std::is_invocable_v<F, const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*, const i64*>) f(&u, &n, &al, x, &ix, y, &iy, a, &lda);
    else f(&u, &n, &al, x, &ix, y, &iy, a, &lda, 1);
  };
}
template <class T, class F>
update<T> rank2_packed(F* f) {
  return [f](char u, i64 n, T al, const T* x, i64 ix, const T* y, i64 iy, T* a, i64) {
    if constexpr (std::is_invocable_v<F, const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*>) f(&u, &n, &al, x, &ix, y, &iy, a);
    else f(&u, &n, &al, x, &ix, y, &iy, a, 1);
  };
}

template <class T>
using ref1f = void(const char*, const i64*, const std::conditional_t<vt::is_complex<T>, R<T>, T>*, const T*, const i64*, T*, const i64*, size_t);
template <class T>
using ref1p = void(const char*, const i64*, const std::conditional_t<vt::is_complex<T>, R<T>, T>*, const T*, const i64*, T*, size_t);
template <class T>
using ref2f = void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*, const i64*, size_t);
template <class T>
using ref2p = void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*, size_t);

template <class T>
std::string rn(const char* base) {
  return std::string(1, vt::value<T>::letter) + base;
}

template <class T>
std::vector<kernel<T>> kernels() {
  using namespace oracle;
  std::vector<kernel<T>> k;
  if constexpr (std::is_same_v<T, double>) {
    k.push_back({"xdsyr", false, false, rank1_full<T>(VEK_FN(vek_blas_qj_xdsyr)), rank1_full<T>(get<ref1f<T>>(lib::ref64, "dsyr_"))});
    k.push_back({"xdsyr2", false, true, rank2_full<T>(VEK_FN(vek_blas_qj_xdsyr2)), rank2_full<T>(get<ref2f<T>>(lib::ref64, "dsyr2_"))});
    k.push_back({"dspr", true, false, rank1_packed<T>(VEK_FN(vek_blas_qj_dspr)), rank1_packed<T>(get<ref1p<T>>(lib::ref64, "dspr_"))});
    k.push_back({"dspr2", true, true, rank2_packed<T>(VEK_FN(vek_blas_qj_dspr2)), rank2_packed<T>(get<ref2p<T>>(lib::ref64, "dspr2_"))});
  } else if constexpr (std::is_same_v<T, float>) {
    k.push_back({"xssyr", false, false, rank1_full<T>(VEK_FN(vek_blas_qj_xssyr)), rank1_full<T>(get<ref1f<T>>(lib::ref64, "ssyr_"))});
    k.push_back({"xssyr2", false, true, rank2_full<T>(VEK_FN(vek_blas_qj_xssyr2)), rank2_full<T>(get<ref2f<T>>(lib::ref64, "ssyr2_"))});
    k.push_back({"sspr", true, false, rank1_packed<T>(VEK_FN(vek_blas_qj_sspr)), rank1_packed<T>(get<ref1p<T>>(lib::ref64, "sspr_"))});
    k.push_back({"sspr2", true, true, rank2_packed<T>(VEK_FN(vek_blas_qj_sspr2)), rank2_packed<T>(get<ref2p<T>>(lib::ref64, "sspr2_"))});
  } else if constexpr (std::is_same_v<T, c8>) {
    k.push_back({"cher", false, false, rank1_full<T>(VEK_FN(vek_blas_qj_cher)), rank1_full<T>(get<ref1f<T>>(lib::ref64, "cher_"))});
    k.push_back({"cher2", false, true, rank2_full<T>(VEK_FN(vek_blas_qj_cher2)), rank2_full<T>(get<ref2f<T>>(lib::ref64, "cher2_"))});
    k.push_back({"chpr", true, false, rank1_packed<T>(VEK_FN(vek_blas_qj_chpr)), rank1_packed<T>(get<ref1p<T>>(lib::ref64, "chpr_"))});
    k.push_back({"chpr2", true, true, rank2_packed<T>(VEK_FN(vek_blas_qj_chpr2)), rank2_packed<T>(get<ref2p<T>>(lib::ref64, "chpr2_"))});
  } else {
    k.push_back({"zher", false, false, rank1_full<T>(VEK_FN(vek_blas_qj_zher)), rank1_full<T>(get<ref1f<T>>(lib::ref64, "zher_"))});
    k.push_back({"zher2", false, true, rank2_full<T>(VEK_FN(vek_blas_qj_zher2)), rank2_full<T>(get<ref2f<T>>(lib::ref64, "zher2_"))});
    k.push_back({"zhpr", true, false, rank1_packed<T>(VEK_FN(vek_blas_qj_zhpr)), rank1_packed<T>(get<ref1p<T>>(lib::ref64, "zhpr_"))});
    k.push_back({"zhpr2", true, true, rank2_packed<T>(VEK_FN(vek_blas_qj_zhpr2)), rank2_packed<T>(get<ref2p<T>>(lib::ref64, "zhpr2_"))});
  }
  return k;
}

// ---- scalar models of the stated formulas (dense indices into the stored array) ----

template <class T>
T cm(T a, T b) {
  if constexpr (vt::is_complex<T>)
    return T{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  else
    return a * b;
}
template <class T>
T ca(T a, T b) {
  if constexpr (vt::is_complex<T>)
    return T{a.re + b.re, a.im + b.im};
  else
    return a + b;
}
template <class T>
bool zero(T a) {
  return vt::re(a) == 0 && vt::im(a) == 0;
}

// Position of A(i, j) in the stored array.
inline i64 at(bool packed, bool upper, i64 n, i64 lda, i64 i, i64 j) {
  if (!packed) return i + j * lda;
  return upper ? i + j * (j + 1) / 2 : (j * n - j * (j - 1) / 2) + (i - j);
}

// The Hermitian updates: rank 1 (contiguous through the level-1 axpy of the library, on the same
// stored array) and rank 2 (both associations, the diagonal formula).
template <class T>
void model_hermitian(bool rank2, bool packed, bool upper, i64 n, T alpha, const std::vector<T>& x, i64 incx,
                     const std::vector<T>& y, i64 incy, T* a, i64 lda, const T* x_placed) {
  const bool unit = rank2 ? (incx == 1 && incy == 1) : incx == 1;
  auto X = [&](i64 i) { return x[size_t(incx > 0 ? i * incx : (i - n + 1) * incx)]; };
  auto Y = [&](i64 i) { return y[size_t(incy > 0 ? i * incy : (i - n + 1) * incy)]; };
  using P = R<T>;
  for (i64 j = 0; j < n; ++j) {
    T* d = a + at(packed, upper, n, lda, j, j);
    T dv;
    std::memcpy(&dv, d, sizeof(T));
    const T xj = X(j), yj = rank2 ? Y(j) : T{};
    if (zero(xj) && (!rank2 || zero(yj))) {
      dv.im = 0;
      std::memcpy(d, &dv, sizeof(T));
      continue;
    }
    const i64 lo = upper ? 0 : j + 1, hi = upper ? j : n;
    T t1, t2;
    P dnew;
    if (!rank2) {
      t1 = T{alpha.re * xj.re, alpha.re * (-xj.im)};
      dnew = (xj.re * t1.re - xj.im * t1.im) + dv.re;
    } else {
      t1 = cm(T{yj.re, -yj.im}, alpha);
      const T ax = cm(xj, alpha);
      t2 = T{ax.re, -ax.im};
      dnew = ((xj.re * t1.re - xj.im * t1.im) + dv.re) + (yj.re * t2.re - yj.im * t2.im);
    }
    if (!rank2 && unit) {
      const i64 count = hi - lo, one = 1;
      T* col = a + at(packed, upper, n, lda, lo, j);
      if constexpr (sizeof(P) == 4)
        VEK_FN(vek_blas_qj_xcaxpy)(&count, &t1, x_placed + lo, &one, col, &one);
      else
        VEK_FN(vek_blas_qj_xzaxpy)(&count, &t1, x_placed + lo, &one, col, &one);
    } else {
      for (i64 i = lo; i < hi; ++i) {
        T* p = a + at(packed, upper, n, lda, i, j);
        T v;
        std::memcpy(&v, p, sizeof(T));
        if (!rank2) v = ca(v, cm(X(i), t1));
        else if (unit) v = ca(ca(v, cm(X(i), t1)), cm(Y(i), t2));
        else v = ca(ca(cm(X(i), t1), cm(Y(i), t2)), v);
        std::memcpy(p, &v, sizeof(T));
      }
    }
    std::memcpy(&dv, d, sizeof(T));  // unchanged by the column update
    dv.re = dnew;
    dv.im = 0;
    std::memcpy(d, &dv, sizeof(T));
  }
}

struct ucase {
  char uplo;
  i64 n, incx, incy, extra;
  size_t off;
};

template <class T>
void sweep(int cpu_class) {
  vt::Rng rng(23);
  const T alphas[] = {vt::make<T>(0.75, -0.5), vt::make<T>(-1.25, 0.25)};
  const i64 incs[][2] = {{1, 1}, {-1, -1}, {2, -3}, {-3, 2}, {1, 2}, {2, 1}};
  int counter = 0;
  for (const auto& kr : kernels<T>())
    for (char u : {'U', 'u', 'L', 'l'})
      for (i64 n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 31})
        for (const auto& inc : incs)
          for (const T& alpha : alphas) {
            const ucase c{u, n, inc[0], inc[1], counter % 3, size_t(counter % 2 ? 3 : 0)};
            ++counter;
            if (!kr.rank2 && inc[1] != inc[0] && inc[0] != 1) continue;
            const bool upper = vt::is_upper(u);
            const auto M = random_matrix<T>(rng, n, n);
            const i64 lda = std::max<i64>(1, n) + c.extra;
            const auto A0 = store(M, n, n, kr.packed ? storage::packed : storage::full, upper, lda);
            const T nan = nan_value<T>();
            const auto X = spread(random_vector<T>(rng, n), c.incx, nan), Y = spread(random_vector<T>(rng, n), c.incy, nan);
            placed<T> a(A0, c.off), x(X, c.off), y(Y, c.off);
            kr.ours(u, n, alpha, x.data(), c.incx, y.data(), c.incy, a.data(), lda);
            EXPECT_TRUE(a.g.canaries_intact() && x.g.canaries_intact() && y.g.canaries_intact());
            const auto Ao = a.values();
            auto Ar = A0;
            kr.ref(u, n, alpha, X.data(), c.incx, Y.data(), c.incy, Ar.data(), lda);
            const std::string what = std::string(kr.name) + " uplo=" + u + " n=" + std::to_string(n) + " incx=" +
                                     std::to_string(c.incx) + " incy=" + std::to_string(c.incy) + " cpu=" + std::to_string(cpu_class);
            const bool unit = kr.rank2 ? (c.incx == 1 && c.incy == 1) : c.incx == 1;
            // The model, on a copy placed at the same byte offset.
            std::vector<T> Am;
            if constexpr (vt::is_complex<T>) {
              placed<T> m(A0, c.off), mx(X, c.off);
              model_hermitian(kr.rank2, kr.packed, upper, n, alpha, X, c.incx, Y, c.incy, m.data(), lda, mx.data());
              Am = m.values();
            }
            for (size_t p = 0; p < Ao.size(); ++p) {
              // Is p the diagonal element, or on the real lone lower diagonal of a paired syr2?
              bool diag = false, lone = false;
              for (i64 j = 0; j < n; ++j)
                if (i64(p) == at(kr.packed, upper, n, lda, j, j)) {
                  diag = true;
                  lone = !vt::is_complex<T> && kr.rank2 && !kr.packed && !upper && unit && n % 2 == 1 && j == n - 1;
                }
              bool bits;
              if constexpr (vt::is_complex<T>)
                bits = kr.rank2 ? (unit && !diag) : !unit;
              else
                bits = !lone;
              if (is_nan(Ar[p]) || bits) {
                EXPECT_TRUE(vt::same_bits(Ao[p], Ar[p])) << what << " p=" << p << " " << vt::hex(Ao[p]) << " ref " << vt::hex(Ar[p]);
              } else {
                const double d = std::fabs(double(vt::re(Ao[p]) - vt::re(Ar[p]))) + std::fabs(double(vt::im(Ao[p]) - vt::im(Ar[p])));
                EXPECT_LE(d, 8 * eps<T>() * (mag(Ar[p]) + 4 * mag(alpha))) << what << " p=" << p;
              }
              if constexpr (vt::is_complex<T>) EXPECT_TRUE(vt::same_bits(Ao[p], Am[p])) << what << " model p=" << p;
            }
            if (::testing::Test::HasFailure()) return;
          }
}

TEST(RankUpdates, AgainstReferenceDouble) { sweep<double>(-1); }
TEST(RankUpdates, AgainstReferenceFloat) { sweep<float>(-1); }
TEST(RankUpdates, AgainstReferenceAndModelComplex) {
  // Under both kernel sets of the level-1 axpy.
  // Class 2 with the feature answer 1 takes the double-complex vyr build, class 0 the wep builds.
  for (int cls : {0, 2}) {
    vt::ScopedCpu cpu(cls, cls == 2 ? 1 : 0);
    sweep<c8>(cls);
    sweep<c16>(cls);
  }
}

// The zero rules: alpha = 0 leaves everything (NaN imaginary diagonal parts included); a zero x
// (and y) with alpha != 0 only clears the diagonal imaginary parts; a real update leaves the
// matrix unchanged; x(j) = 0 with y(j) = 1 updates the column of a rank-2 update.
template <class T>
void zero_rules() {
  vt::Rng rng(29);
  for (const auto& kr : kernels<T>())
    for (char u : {'U', 'L'})
      for (i64 n : {1, 4, 7}) {
        const bool upper = u == 'U';
        const i64 lda = n + 1;
        const auto M = random_matrix<T>(rng, n, n);
        const auto A0 = store(M, n, n, kr.packed ? storage::packed : storage::full, upper, lda);
        const T inf = vt::make<T>(std::numeric_limits<R<T>>::infinity(), 0);
        std::vector<T> zx(size_t(n), vt::make<T>(0, -0.0)), zy = zx;
        // alpha = 0 with infinite x: nothing changes.
        {
          auto A = A0;
          std::vector<T> x(size_t(n), inf);
          kr.ours(u, n, vt::make<T>(0, 0), x.data(), 1, x.data(), 1, A.data(), lda);
          EXPECT_EQ(0, std::memcmp(A.data(), A0.data(), A.size() * sizeof(T))) << kr.name;
        }
        // alpha != 0 and x = y = 0: only the diagonal imaginary parts become +0.
        for (i64 inc : {1, -1}) {
          auto A = A0;
          kr.ours(u, n, vt::make<T>(1.5, 0.5), zx.data(), inc, zy.data(), inc, A.data(), lda);
          for (size_t p = 0; p < A.size(); ++p) {
            T expect = A0[p];
            for (i64 j = 0; j < n; ++j)
              if (i64(p) == at(kr.packed, upper, n, lda, j, j)) expect = vt::make<T>(vt::re(A0[p]), 0);
            EXPECT_TRUE(vt::same_bits(A[p], expect)) << kr.name << " p=" << p;
          }
        }
        // x(j) = 0 with an infinite x elsewhere: column j stays; rank 2 with y(j) = 1 updates it.
        if (n > 1) {
          // Upper: column n-1, the infinity in row 0; lower: column 0, the infinity in row n-1.
          const i64 j = upper ? n - 1 : 0, far = upper ? 0 : n - 1;
          auto A = A0;
          std::vector<T> x(size_t(n), vt::make<T>(0.5, 0.25)), y(size_t(n), vt::make<T>(0, 0));
          x[size_t(j)] = vt::make<T>(0, 0);
          x[size_t(far)] = inf;
          kr.ours(u, n, vt::make<T>(1, 0), x.data(), 1, y.data(), 1, A.data(), lda);
          const i64 lo = upper ? 0 : j, hi = upper ? j + 1 : n;
          for (i64 i = lo; i < hi; ++i) {
            const i64 p = at(kr.packed, upper, n, lda, i, j);
            T expect = A0[size_t(p)];
            if (i == j) expect = vt::make<T>(vt::re(expect), 0);
            EXPECT_TRUE(vt::same_bits(A[size_t(p)], expect)) << kr.name << " i=" << i;
          }
          if (kr.rank2) {
            auto B = A0;
            y[size_t(j)] = vt::make<T>(1, 0);
            kr.ours(u, n, vt::make<T>(1, 0), x.data(), 1, y.data(), 1, B.data(), lda);
            const i64 p = at(kr.packed, upper, n, lda, far, j);
            EXPECT_FALSE(std::isfinite(double(vt::re(B[size_t(p)])))) << kr.name << ": the column is updated";
          }
        }
      }
}

TEST(RankUpdates, ZeroRules) {
  zero_rules<double>();
  zero_rules<float>();
  zero_rules<c8>();
  zero_rules<c16>();
}

// Slices: N columns split into bands of random and odd widths, each given the pointers and column
// offset of its band, reproduce the whole entry: rank 1 bit for bit, rank 2 to rounding (the
// unpaired columns of the contiguous lower path move with the split).
template <class T>
using slice1 = void(const char*, const i64*, const T*, const T*, const i64*, T*, const i64*, const i64*);
template <class T>
using slice2 = void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, T*, const i64*,
                    const i64*);

// The rank-1 and rank-2 slice bodies of the type.
template <class T>
struct slice_pair {
  slice1<T>* rank1;
  slice2<T>* rank2;
};
template <class T>
slice_pair<T> slice_bodies() {
  if constexpr (std::is_same_v<T, double>)
    return {VEK_FN(vek_blas_qj_xdsyr_in_thread), VEK_FN(vek_blas_qj_xdsyr2_in_thread)};
  else
    return {VEK_FN(vek_blas_qj_xssyr_in_thread), VEK_FN(vek_blas_qj_xssyr2_in_thread)};
}

template <class T>
void slices() {
  auto* const s1 = slice_bodies<T>().rank1;
  auto* const s2 = slice_bodies<T>().rank2;
  const auto ks = kernels<T>();
  vt::Rng rng(31);
  for (char u : {'U', 'L'})
    for (i64 N : {1, 2, 5, 9, 17, 40})
      for (i64 inc : {1, -1, 2, -3})
        for (int split = 0; split < 4; ++split) {
          const bool upper = u == 'U';
          const i64 lda = N + 2;
          const auto M = random_matrix<T>(rng, N, N);
          const auto A0 = store(M, N, N, storage::full, upper, lda);
          auto xv = random_vector<T>(rng, N), yv = random_vector<T>(rng, N);
          xv[size_t(N / 2)] = vt::make<T>(0, 0);  // a skipped column, inside some slice
          const T nan = nan_value<T>();
          const auto X = spread(xv, inc, nan), Y = spread(yv, inc, nan);
          const T alpha = vt::make<T>(0.625, 0);
          for (int rank : {1, 2}) {
            auto whole = A0;
            ks[rank == 1 ? 0 : 1].ours(u, N, alpha, X.data(), inc, Y.data(), inc, whole.data(), lda);
            auto parts = A0;
            i64 s = 0;
            while (s < N) {
              i64 w = split == 0 ? N : split == 1 ? 1 : split == 2 ? 3 : 1 + i64(rng.uniform(0, 1) * 6);
              w = std::min(w, N - s);
              // Upper: columns s..s+w-1, offset s, vectors 1..s+w from the start. Lower: the slice
              // starts at A(s, s), vectors s..N-1, offset N-s-w.
              const i64 c = upper ? s : N - s - w, m = w + c;
              T* a = parts.data() + (upper ? s * lda : s + s * lda);
              // The lowest address of the m vector elements the slice sees.
              auto lowest = [&](const std::vector<T>& v) {
                const i64 first = upper ? 0 : s;  // logical index of the slice's element 0
                const i64 last = first + m - 1;
                const i64 pos = inc > 0 ? first * inc : (last - N + 1) * inc;
                return v.data() + pos;
              };
              if (rank == 1) s1(&u, &w, &alpha, lowest(X), &inc, a, &lda, &c);
              else s2(&u, &w, &alpha, lowest(X), &inc, lowest(Y), &inc, a, &lda, &c);
              s += w;
            }
            for (size_t p = 0; p < whole.size(); ++p) {
              if (rank == 1 || is_nan(whole[p])) {
                EXPECT_TRUE(vt::same_bits(parts[p], whole[p])) << "rank " << rank << " uplo=" << u << " N=" << N << " inc=" << inc << " split=" << split << " p=" << p;
              } else {
                EXPECT_LE(std::fabs(double(vt::re(parts[p]) - vt::re(whole[p]))), 8 * eps<T>() * (mag(A0[p]) + 4)) << "rank 2 p=" << p;
              }
            }
            if (::testing::Test::HasFailure()) return;
          }
        }
}

TEST(RankUpdates, SlicesReproduceTheWholeEntry) {
  slices<double>();
  slices<float>();
}

// A slice of width n and column offset c reads exactly its m = n + c elements of x and y and the
// rows of its n columns that the triangle names: with each array against a no-access page (either
// side) it gives the bits of the same call on open memory.
template <class T>
void slice_bounds() {
  auto* const s1 = slice_bodies<T>().rank1;
  auto* const s2 = slice_bodies<T>().rank2;
  vt::Rng rng(37);
  const T alpha = vt::make<T>(0.75, 0);
  for (char u : {'U', 'L'})
    for (i64 w : {1, 2, 3, 8, 9})
      for (i64 c : {0, 1, 6})
        for (i64 inc : {1, -2})
          for (vt::page_side side : vt::page_sides)
            for (int rank : {1, 2}) {
              SCOPED_TRACE(testing::Message() << u << " w=" << w << " c=" << c << " inc=" << inc << " rank " << rank);
              const i64 m = w + c, lda = m;
              const size_t span = size_t(1 + (m - 1) * std::abs(inc));
              const auto xv = random_vector<T>(rng, i64(span)), yv = random_vector<T>(rng, i64(span));
              const auto a0 = random_vector<T>(rng, lda * w);
              // The slice's columns: the upper slice holds rows 0..c+k of column k, the lower one
              // rows k..m-1, so the whole m-by-w block is the array.
              vt::PageGuarded<T> x(span, side), y(span, side), a(size_t(lda * w), side);
              ASSERT_TRUE(x && y && a);
              x.assign(xv);
              y.assign(yv);
              a.assign(a0);
              auto open = a0;
              if (rank == 1) {
                s1(&u, &w, &alpha, xv.data(), &inc, open.data(), &lda, &c);
                s1(&u, &w, &alpha, x.data(), &inc, a.data(), &lda, &c);
              } else {
                s2(&u, &w, &alpha, xv.data(), &inc, yv.data(), &inc, open.data(), &lda, &c);
                s2(&u, &w, &alpha, x.data(), &inc, y.data(), &inc, a.data(), &lda, &c);
              }
              for (size_t p = 0; p < open.size(); ++p) ASSERT_TRUE(vt::same_bits(a[p], open[p])) << "at " << p;
              EXPECT_TRUE(a.canaries_intact() && x.canaries_intact() && y.canaries_intact());
            }
}

TEST(RankUpdates, SliceTouchesOnlyItsVectorsAndColumns) {
  slice_bounds<double>();
  slice_bounds<float>();
}

// The upper contiguous rank-1 slice tests x(j) like every other path: a zero x(c+k) leaves its
// column unchanged even when other elements of x are infinite.
TEST(RankUpdates, UpperContiguousSliceSkipsZeroColumns) {
  auto* s1 = VEK_FN(vek_blas_qj_xdsyr_in_thread);
  const i64 N = 6, lda = 6, w = 3, c = 3, inc = 1;
  std::vector<double> A(size_t(lda * N), -0.0), x(size_t(N), 1.0);
  x[0] = std::numeric_limits<double>::infinity();
  x[4] = 0.0;
  const double alpha = 2.0;
  const char u = 'U';
  s1(&u, &w, &alpha, x.data(), &inc, A.data() + c * lda, &lda, &c);
  for (i64 i = 0; i <= 4; ++i) EXPECT_TRUE(vt::same_bits(A[size_t(i + 4 * lda)], -0.0)) << i;
  EXPECT_TRUE(std::isinf(A[size_t(0 + 3 * lda)]));
}

}  // namespace
