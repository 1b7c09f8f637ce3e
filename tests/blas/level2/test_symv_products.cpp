// The symmetric and Hermitian products in full, packed and band storage (xdsymv, xssymv, dspmv,
// sspmv, dsbmv, ssbmv, chemv, zhemv, chpmv, zhpmv, chbmv, zhbmv):
//   - against the 64-bit-integer reference BLAS within n*eps*(|alpha||A||x| + |beta||y|), for both
//     triangles in both letter cases, increments 1, -1, 2, -3 and mixed, lda above its minimum,
//     band widths 0..n+2, arrays at odd byte addresses, NaN in every position that must not be
//     read and between the vector elements; zhbmv bit for bit on both triangles and paths;
//   - identities: full, packed and band (k >= n-1) storage, upper and lower triangle, contiguous
//     and general path agree to rounding;
//   - the prologue: quick returns, the beta step without reading y, the zero rules;
//   - chbmv and zhbmv ask the core (vek_serv_lsame) for the triangle once, only with a product
//     to form; the real band products never do.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "page_guard.hpp"
#include "test_symv_support.hpp"

namespace {

using namespace symt;

// One calling form for every product: (uplo, n, k, alpha, a, lda, x, incx, beta, y, incy).
template <class T>
using product = std::function<void(char, i64, i64, T, const T*, i64, const T*, i64, T, T*, i64)>;

template <class T>
using full_fn = void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, const T*, T*,
                     const i64*);
template <class T>
using full_ref = void(const char*, const i64*, const T*, const T*, const i64*, const T*, const i64*, const T*, T*,
                      const i64*, size_t);
template <class T>
using packed_fn = void(const char*, const i64*, const T*, const T*, const T*, const i64*, const T*, T*, const i64*);
template <class T>
using packed_ref = void(const char*, const i64*, const T*, const T*, const T*, const i64*, const T*, T*, const i64*,
                        size_t);
template <class T>
using band_fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*,
                     const T*, T*, const i64*);
template <class T>
using band_ref = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*,
                      const T*, T*, const i64*, size_t);

template <class T, class F>
product<T> full_form(F* f) {
  return [f](char u, i64 n, i64, T al, const T* a, i64 lda, const T* x, i64 ix, T be, T* y, i64 iy) {
    if constexpr (std::is_same_v<F, full_fn<T>>)
      f(&u, &n, &al, a, &lda, x, &ix, &be, y, &iy);
    else
      f(&u, &n, &al, a, &lda, x, &ix, &be, y, &iy, 1);
  };
}
template <class T, class F>
product<T> packed_form(F* f) {
  return [f](char u, i64 n, i64, T al, const T* a, i64, const T* x, i64 ix, T be, T* y, i64 iy) {
    if constexpr (std::is_same_v<F, packed_fn<T>>)
      f(&u, &n, &al, a, x, &ix, &be, y, &iy);
    else
      f(&u, &n, &al, a, x, &ix, &be, y, &iy, 1);
  };
}
template <class T, class F>
product<T> band_form(F* f) {
  return [f](char u, i64 n, i64 k, T al, const T* a, i64 lda, const T* x, i64 ix, T be, T* y, i64 iy) {
    if constexpr (std::is_same_v<F, band_fn<T>>)
      f(&u, &n, &k, &al, a, &lda, x, &ix, &be, y, &iy);
    else
      f(&u, &n, &k, &al, a, &lda, x, &ix, &be, y, &iy, 1);
  };
}

template <class T>
struct kernel {
  const char* name;
  storage s;
  product<T> ours, ref;
  bool bit_exact;  // the reference's order
};

template <class T>
std::vector<kernel<T>> kernels();
template <>
std::vector<kernel<double>> kernels() {
  using T = double;
  return {{"xdsymv", storage::full, full_form<T>(VEK_FN(vek_blas_qj_xdsymv)), full_form<T>(oracle::get<full_ref<T>>(oracle::lib::ref64, "dsymv_")), false},
          {"dspmv", storage::packed, packed_form<T>(VEK_FN(vek_blas_qj_dspmv)), packed_form<T>(oracle::get<packed_ref<T>>(oracle::lib::ref64, "dspmv_")), false},
          {"dsbmv", storage::band, band_form<T>(VEK_FN(vek_blas_qj_dsbmv)), band_form<T>(oracle::get<band_ref<T>>(oracle::lib::ref64, "dsbmv_")), false}};
}
template <>
std::vector<kernel<float>> kernels() {
  using T = float;
  return {{"xssymv", storage::full, full_form<T>(VEK_FN(vek_blas_qj_xssymv)), full_form<T>(oracle::get<full_ref<T>>(oracle::lib::ref64, "ssymv_")), false},
          {"sspmv", storage::packed, packed_form<T>(VEK_FN(vek_blas_qj_sspmv)), packed_form<T>(oracle::get<packed_ref<T>>(oracle::lib::ref64, "sspmv_")), false},
          {"ssbmv", storage::band, band_form<T>(VEK_FN(vek_blas_qj_ssbmv)), band_form<T>(oracle::get<band_ref<T>>(oracle::lib::ref64, "ssbmv_")), false}};
}
template <class T>
using hbmv_fn = void(const char*, const i64*, const i64*, const T*, const T*, const i64*, const T*, const i64*,
                     const T*, T*, const i64*, int64_t);
template <>
std::vector<kernel<c8>> kernels() {
  using T = c8;
  return {{"chemv", storage::full, full_form<T>(VEK_FN(vek_blas_qj_chemv)), full_form<T>(oracle::get<full_ref<T>>(oracle::lib::ref64, "chemv_")), false},
          {"chpmv", storage::packed, packed_form<T>(VEK_FN(vek_blas_qj_chpmv)), packed_form<T>(oracle::get<packed_ref<T>>(oracle::lib::ref64, "chpmv_")), false},
          {"chbmv", storage::band, band_form<T>(reinterpret_cast<band_ref<T>*>(VEK_FN(vek_blas_qj_chbmv))), band_form<T>(oracle::get<band_ref<T>>(oracle::lib::ref64, "chbmv_")), false}};
}
template <>
std::vector<kernel<c16>> kernels() {
  using T = c16;
  return {{"zhemv", storage::full, full_form<T>(VEK_FN(vek_blas_qj_zhemv)), full_form<T>(oracle::get<full_ref<T>>(oracle::lib::ref64, "zhemv_")), false},
          {"zhpmv", storage::packed, packed_form<T>(VEK_FN(vek_blas_qj_zhpmv)), packed_form<T>(oracle::get<packed_ref<T>>(oracle::lib::ref64, "zhpmv_")), false},
          {"zhbmv", storage::band, band_form<T>(reinterpret_cast<band_ref<T>*>(VEK_FN(vek_blas_qj_zhbmv))), band_form<T>(oracle::get<band_ref<T>>(oracle::lib::ref64, "zhbmv_")), true}};
}

template <class T>
struct pcase {
  char uplo;
  i64 n, k, incx, incy, extra;
  T alpha, beta;
  size_t off;
};

template <class T>
std::string describe(const kernel<T>& kr, const pcase<T>& c) {
  return std::string(kr.name) + " uplo=" + c.uplo + " n=" + std::to_string(c.n) + " k=" + std::to_string(c.k) +
         " incx=" + std::to_string(c.incx) + " incy=" + std::to_string(c.incy) + " beta=" + vt::hex(c.beta) +
         " off=" + std::to_string(c.off);
}

// Runs one case on the kernel and on the reference (or on a second form of ours) and returns the
// result vector of ours; checks canaries, the untouched operands and the gaps of y.
template <class T>
struct outcome {
  std::vector<T> ours, ref, bound;  // logical elements
};

template <class T>
outcome<T> run(const kernel<T>& kr, storage s, const product<T>& other, const pcase<T>& c,
               const std::vector<T>& M, const std::vector<T>& xv, const std::vector<T>& yv) {
  const bool upper = vt::is_upper(c.uplo);
  const i64 k = s == storage::band ? c.k : c.n;
  const i64 lda = s == storage::full ? std::max<i64>(1, c.n) + c.extra : s == storage::band ? c.k + 1 + c.extra : 1;
  const auto A = store(M, c.n, k, s, upper, lda);
  const T poison = nan_value<T>();
  const auto X = spread(xv, c.incx, poison);
  auto Y0 = spread(yv, c.incy, poison);
  const bool beta_zero = vt::re(c.beta) == 0 && vt::im(c.beta) == 0;
  if (beta_zero) std::fill(Y0.begin(), Y0.end(), poison);
  placed<T> a(A, c.off), x(X, c.off), y(Y0, c.off);
  kr.ours(c.uplo, c.n, c.k, c.alpha, a.data(), lda, x.data(), c.incx, c.beta, y.data(), c.incy);
  EXPECT_TRUE(a.g.canaries_intact() && x.g.canaries_intact() && y.g.canaries_intact());
  const auto a_after = a.values(), x_after = x.values();
  EXPECT_EQ(0, std::memcmp(a_after.data(), A.data(), A.size() * sizeof(T)));
  EXPECT_EQ(0, std::memcmp(x_after.data(), X.data(), X.size() * sizeof(T)));
  auto Yr = Y0;
  auto Ar = A;
  other(c.uplo, c.n, c.k, c.alpha, Ar.data(), lda, X.data(), c.incx, c.beta, Yr.data(), c.incy);
  const auto Yo = y.values();
  // The gaps between the elements of y are never written.
  std::vector<bool> logical(Yo.size(), false);
  for (i64 i = 0; i < c.n; ++i) logical[size_t(c.incy > 0 ? i * c.incy : (i - c.n + 1) * c.incy)] = true;
  for (size_t p = 0; p < Yo.size(); ++p)
    if (!logical[p] && c.n > 0) EXPECT_TRUE(vt::same_bits(Yo[p], Y0[p])) << "gap " << p;
  outcome<T> out{gather(Yo, c.n, c.incy), gather(Yr, c.n, c.incy), {}};
  for (i64 i = 0; i < c.n; ++i) {
    double ax = 0;
    for (i64 l = 0; l < c.n; ++l) ax += mag(M[size_t(i + l * c.n)]) * mag(xv[size_t(l)]);
    const double b = 8.0 * double(c.n + 2) * eps<T>() * (mag(c.alpha) * ax + (beta_zero ? 0.0 : mag(c.beta) * mag(yv[size_t(i)])));
    out.bound.push_back(vt::make<T>(b, 0));
  }
  return out;
}

template <class T>
void expect_close(const outcome<T>& o, bool bits, const std::string& what) {
  for (size_t i = 0; i < o.ours.size(); ++i) {
    if (bits) {
      EXPECT_BITEQ(o.ours[i], o.ref[i]) << what << " i=" << i;
      continue;
    }
    const double d = mag(vt::make<T>(vt::re(o.ours[i]) - vt::re(o.ref[i]), vt::im(o.ours[i]) - vt::im(o.ref[i])));
    EXPECT_FALSE(is_nan(o.ours[i])) << what << " i=" << i;
    EXPECT_LE(d, vt::re(o.bound[i]) + 1e-300) << what << " i=" << i;
  }
}

constexpr i64 incs[][2] = {{1, 1}, {-1, -1}, {2, -3}, {-3, 2}, {1, 2}, {2, 1}, {1, -1}};

template <class T>
void sweep_reference() {
  vt::Rng rng(7);
  const T scalars[][2] = {{vt::make<T>(1.25, 0.5), vt::make<T>(0.75, -0.25)},
                          {vt::make<T>(-0.5, 1.0), vt::make<T>(0, 0)},
                          {vt::make<T>(1, 0), vt::make<T>(1, 0)}};
  const i64 ns[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 31};
  int counter = 0;
  for (const auto& kr : kernels<T>())
    for (char u : {'U', 'u', 'L', 'l'})
      for (i64 n : ns) {
        std::vector<i64> ks{0};
        if (kr.s == storage::band) ks = {0, 1, 2, 3, 4, 5, n - 1, n, n + 2};
        for (i64 k : ks) {
          if (k < 0) continue;
          const auto M = random_matrix<T>(rng, n, kr.s == storage::band ? k : n);
          for (const auto& inc : incs)
            for (const auto& sc : scalars) {
              const pcase<T> c{u, n, k, inc[0], inc[1], (counter % 3), sc[0], sc[1], size_t(counter % 2 ? 0 : 3)};
              ++counter;
              const auto xv = random_vector<T>(rng, n), yv = random_vector<T>(rng, n);
              const auto o = run(kr, kr.s, kr.ref, c, M, xv, yv);
              expect_close(o, kr.bit_exact, describe(kr, c));
              if (::testing::Test::HasFailure()) return;
            }
        }
      }
}

TEST(SymvProducts, AgainstReferenceDouble) { sweep_reference<double>(); }
TEST(SymvProducts, AgainstReferenceFloat) { sweep_reference<float>(); }
TEST(SymvProducts, AgainstReferenceSingleComplex) { sweep_reference<c8>(); }
TEST(SymvProducts, AgainstReferenceDoubleComplex) { sweep_reference<c16>(); }


// ---- the scalar model of the column grouping ----
// Columns in ranges, each in groups of G then single columns; per group the in-group dot terms
// first, one sweep over the rows outside the group, the diagonal block; single running sums, except
// that the real contiguous kernels sum the rows every column of a group holds in L lanes (when at
// least 2L such rows), added in lane order. Dense indices, the stored values.
template <class T>
T mm(T a, T b) {
  if constexpr (vt::is_complex<T>) return T{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  else return a * b;
}
template <class T>
T mc(T a, T b) {
  if constexpr (vt::is_complex<T>) return T{a.re * b.re + a.im * b.im, a.re * b.im - a.im * b.re};
  else return a * b;
}
template <class T>
T pl(T a, T b) {
  if constexpr (vt::is_complex<T>) return T{a.re + b.re, a.im + b.im};
  else return a + b;
}
template <class T>
T dterm(T d, T t) {
  if constexpr (vt::is_complex<T>) return T{d.re * t.re, d.re * t.im};
  else return d * t;
}

struct range {
  i64 j0, j1;
  int g;
};

template <class T>
void model_product(bool upper, i64 n, i64 k, const std::vector<range>& ranges, bool t_first, int lanes,
                   T alpha, const std::vector<T>& M, const std::vector<T>& x, std::vector<T>& y) {
  auto A = [&](i64 i, i64 j) { return M[size_t(i + j * n)]; };
  auto term = [&](T a, T t) { return t_first ? mm(t, a) : mm(a, t); };
  auto group = [&](i64 j, int W) {
    std::vector<T> t(W), s(W, vt::make<T>(0, 0));
    std::vector<bool> first(W, true);
    for (int c = 0; c < W; ++c) t[c] = mm(alpha, x[size_t(j + c)]);
    auto acc = [&](int c, T p) { s[c] = first[c] ? p : pl(s[c], p); first[c] = false; };
    auto rows = [&](i64 i0, i64 i1, bool all, auto in_band) {
      i64 i = i0;
      if (all && lanes > 0 && i1 - i0 >= 2 * lanes) {
        for (int c = 0; c < W; ++c) {
          std::vector<T> part(lanes, vt::make<T>(0, 0));
          i64 r = i0;
          for (; r + lanes <= i1; r += lanes)
            for (int l = 0; l < lanes; ++l) part[l] = pl(part[l], mc(A(r + l, j + c), x[size_t(r + l)]));
          for (int l = 0; l < lanes; ++l) s[c] = pl(s[c], part[l]);
        }
        const i64 end = i0 + (i1 - i0) / lanes * lanes;
        for (; i < end; ++i) {
          T yi = y[size_t(i)];
          for (int c = 0; c < W; ++c) yi = pl(yi, term(A(i, j + c), t[c]));
          y[size_t(i)] = yi;
        }
      }
      for (; i < i1; ++i) {
        T yi = y[size_t(i)];
        for (int c = 0; c < W; ++c)
          if (in_band(i, c)) {
            yi = pl(yi, term(A(i, j + c), t[c]));
            s[c] = pl(s[c], mc(A(i, j + c), x[size_t(i)]));
          }
        y[size_t(i)] = yi;
      }
    };
    if (upper) {
      for (int c = 1; c < W; ++c)
        for (i64 r = std::max<i64>(0, c - k); r < c; ++r) acc(c, mc(A(j + r, j + c), x[size_t(j + r)]));
      const i64 lo = std::max<i64>(0, j - k), full = std::max<i64>(lo, j + W - 1 - k);
      rows(lo, std::min(full, j), false, [&](i64 i, int c) { return i >= j + c - k; });
      rows(full, j, true, [](i64, int) { return true; });
      for (int r = 0; r < W; ++r) {
        T v = pl(y[size_t(j + r)], dterm(A(j + r, j + r), t[r]));
        for (int c = r + 1; c < W; ++c)
          if (c - r <= k) v = pl(v, term(A(j + r, j + c), t[c]));
        y[size_t(j + r)] = pl(v, mm(alpha, s[r]));
      }
    } else {
      for (int r = 0; r < W; ++r) {
        T v = y[size_t(j + r)];
        for (int c = 0; c < r; ++c)
          if (r - c <= k) v = pl(v, term(A(j + r, j + c), t[c]));
        y[size_t(j + r)] = pl(v, dterm(A(j + r, j + r), t[r]));
      }
      for (int c = 0; c + 1 < W; ++c)
        for (int r = c + 1; r < W && r - c <= k; ++r) acc(c, mc(A(j + r, j + c), x[size_t(j + r)]));
      const i64 end = std::min(n, j + W + k), full = std::min(end, j + k + 1);
      rows(j + W, full, true, [](i64, int) { return true; });
      rows(std::max(full, j + W), end, false, [&](i64 i, int c) { return i <= j + c + k; });
      for (int c = 0; c < W; ++c) y[size_t(j + c)] = pl(y[size_t(j + c)], mm(alpha, s[c]));
    }
  };
  for (const range& r : ranges) {
    i64 j = r.j0;
    if (r.g > 1)
      for (; j + r.g <= r.j1; j += r.g) group(j, r.g);
    for (; j < r.j1; ++j) group(j, 1);
  }
}

// The grouping of each kernel and path, as its header states it.
template <class T>
std::vector<range> grouping_of(const kernel<T>& kr, bool upper, bool unit, i64 n, i64 k) {
  const bool cx = vt::is_complex<T>;
  switch (kr.s) {
    case storage::full: return {{0, n, 4}};
    case storage::packed:
      if (!cx) return {{0, n, unit ? 2 : 1}};
      if (sizeof(T) == 16 && !upper && !unit) return {{0, n, 2}};
      return {{0, n, 4}};
    case storage::band:
      if (cx || !unit) return {{0, n, 1}};
      if (upper) return {{0, std::min(n, k), 2}, {std::min(n, k), n, 2}};
      return {{0, std::max<i64>(0, n - k), 2}, {std::max<i64>(0, n - k), n, 1}};
  }
  return {};
}

template <class T>
void against_model() {
  vt::Rng rng(41);
  for (const auto& kr : kernels<T>())
    for (char u : {'U', 'L'})
      for (i64 n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 19, 40})
        for (i64 k : {0, 1, 2, 3, 5, 8, 40}) {
          if (kr.s != storage::band && k != 0) continue;
          const i64 kk = kr.s == storage::band ? k : n;
          const auto M = random_matrix<T>(rng, n, kk);
          for (const auto& inc : incs) {
            const auto xv = random_vector<T>(rng, n), yv = random_vector<T>(rng, n);
            const pcase<T> c{u, n, k, inc[0], inc[1], 1, vt::make<T>(0.75, -0.5), vt::make<T>(1.5, 0.25), 1};
            const auto o = run(kr, kr.s, kr.ref, c, M, xv, yv);
            const bool unit = inc[0] == 1 && inc[1] == 1;
            // The model starts from the beta step's y: the reference's beta*y is the same product.
            std::vector<T> y(static_cast<size_t>(n));
            for (i64 i = 0; i < n; ++i) y[size_t(i)] = mm(yv[size_t(i)], c.beta);
            const int lanes = !vt::is_complex<T> && unit ? int(16 / sizeof(T)) : 0;
            model_product(u == 'U', n, kk, grouping_of(kr, u == 'U', unit, n, kk), kr.s == storage::band, lanes,
                          c.alpha, M, xv, y);
            for (i64 i = 0; i < n; ++i) EXPECT_BITEQ(o.ours[size_t(i)], y[size_t(i)]) << describe(kr, c) << " i=" << i;
            if (::testing::Test::HasFailure()) return;
          }
        }
}

TEST(SymvProducts, BitForBitAgainstTheModelOfTheGrouping) {
  against_model<double>();
  against_model<float>();
  against_model<c8>();
  against_model<c16>();
}

// The band products on the sizes of their register bodies: the column pairs taken two at a time
// (double; k from 5, k-1 even and odd), the four-column complex groups and their partial first and
// last rows, n over every residue modulo 8 beyond k and bands of 64 and 130 (the prefetch distance
// spans several groups); A, x and y each against a no-access page on either side, at both 8-byte
// alignments (4-byte ones too for 4-byte parts), on the contiguous path and on a general one. Every
// y(i) bit for bit against the model of the grouping.
template <class T>
void band_bodies_guarded() {
  vt::Rng rng(53);
  const kernel<T> kr = kernels<T>()[2];
  const i64 incs2[][2] = {{1, 1}, {2, -1}};
  std::vector<size_t> shifts{0, 8};
  if (sizeof(R<T>) == 4) shifts.push_back(4);
  int counter = 0;
  struct nk {
    i64 n, k;
  };
  std::vector<nk> shapes;
  for (i64 k : {4, 5, 6, 7, 8, 9, 16, 17})
    for (i64 d = 1; d <= 8; ++d) shapes.push_back({2 * k + 8 + d, k});
  shapes.push_back({301, 64});
  shapes.push_back({270, 130});
  for (const nk& sh : shapes)
    for (char u : {'U', 'L'})
      for (const auto& inc : incs2) {
        const i64 n = sh.n, k = sh.k, lda = k + 1 + counter % 2;
        const vt::page_side side = vt::page_sides[(counter / 2) % 2];
        const size_t shift = side == vt::page_side::start ? shifts[size_t(counter) % shifts.size()] : 0;
        ++counter;
        const auto M = random_matrix<T>(rng, n, k);
        const auto A = store(M, n, k, storage::band, u == 'U', lda);
        const auto xv = random_vector<T>(rng, n), yv = random_vector<T>(rng, n);
        const T poison = nan_value<T>();
        const auto X = spread(xv, inc[0], poison), Y0 = spread(yv, inc[1], poison);
        vt::PageGuarded<T> a(A.size(), side, shift), x(X.size(), side, shift), y(Y0.size(), side, shift);
        a.assign(A);
        x.assign(X);
        y.assign(Y0);
        const T alpha = vt::make<T>(0.75, -0.5), beta = vt::make<T>(1, 0);
        kr.ours(u, n, k, alpha, a.data(), lda, x.data(), inc[0], beta, y.data(), inc[1]);
        const bool unit = inc[0] == 1 && inc[1] == 1;
        std::vector<T> ym = yv;
        const int lanes = !vt::is_complex<T> && unit ? int(16 / sizeof(T)) : 0;
        model_product(u == 'U', n, k, grouping_of(kr, u == 'U', unit, n, k), true, lanes, alpha, M, xv, ym);
        const auto got = gather(y.values(), n, inc[1]);
        const pcase<T> c{u, n, k, inc[0], inc[1], lda - k - 1, alpha, beta, shift};
        for (i64 i = 0; i < n; ++i) ASSERT_BITEQ(got[size_t(i)], ym[size_t(i)]) << describe(kr, c) << " i=" << i;
        EXPECT_TRUE(a.canaries_intact() && x.canaries_intact() && y.canaries_intact()) << describe(kr, c);
      }
}

TEST(SymvProducts, BandBodiesOnGuardedPagesBitForBit) {
  band_bodies_guarded<double>();
  band_bodies_guarded<float>();
  band_bodies_guarded<c8>();
  band_bodies_guarded<c16>();
}

// Full against packed against band storage (k >= n-1), upper against lower, contiguous against
// general: the same matrix and vectors give the same y to rounding.
template <class T>
void identities() {
  vt::Rng rng(11);
  const auto ks = kernels<T>();
  for (i64 n : {1, 4, 7, 12, 33}) {
    const auto M = random_matrix<T>(rng, n, n);
    const auto xv = random_vector<T>(rng, n), yv = random_vector<T>(rng, n);
    for (const auto& kr : ks)
      for (char u : {'U', 'L'})
        for (const auto& inc : incs) {
          for (i64 k : {n - 1, n + 1}) {
            if (kr.s != storage::band && k != n - 1) continue;
            const pcase<T> c{u, n, kr.s == storage::band ? k : 0, inc[0], inc[1], 1, vt::make<T>(0.5, 0.25),
                             vt::make<T>(-1.5, 0.5), 1};
            // Against the full-storage kernel of the other triangle on unit increments.
            const pcase<T> base{u == 'U' ? 'L' : 'U', n, 0, 1, 1, 0, c.alpha, c.beta, 0};
            const auto o = run(kr, kr.s, kr.ours, c, M, xv, yv);
            const auto b = run(ks[0], storage::full, ks[0].ours, base, M, xv, yv);
            outcome<T> cmp{o.ours, b.ours, o.bound};
            for (auto& e : cmp.bound) e = vt::make<T>(2 * vt::re(e), 0);
            expect_close(cmp, false, describe(kr, c) + " against full storage");
          }
        }
  }
}

TEST(SymvProducts, StoragesTrianglesAndPathsAgree) {
  identities<double>();
  identities<float>();
  identities<c8>();
  identities<c16>();
}

// The prologue and the zero rules, on every kernel and both triangles.
template <class T>
void prologue_rules() {
  vt::Rng rng(3);
  const T nan = nan_value<T>();
  for (const auto& kr : kernels<T>())
    for (char u : {'U', 'L'})
      for (i64 n : {0, 1, 5}) {
        const i64 k = 2, lda = kr.s == storage::band ? k + 1 : std::max<i64>(n, 1);
        const size_t len = size_t(std::max<i64>(1, lda * n) + 4);
        std::vector<T> A(len, nan), X(size_t(std::max<i64>(n, 1)), nan), Y(size_t(std::max<i64>(n, 1)), nan);
        // n = 0: nothing happens, whatever beta is.
        // alpha = 0 and beta = 1 with NaN everywhere: y unchanged.
        for (T beta : {vt::make<T>(1, 0), vt::make<T>(1, -0.0)}) {
          if (!vt::is_complex<T> && vt::im(beta) != 0) continue;
          auto y = Y;
          kr.ours(u, n, k, vt::make<T>(0, 0), A.data(), lda, X.data(), 1, beta, y.data(), 1);
          for (size_t i = 0; i < y.size(); ++i) EXPECT_TRUE(vt::same_bits(y[i], Y[i])) << kr.name;
        }
        // alpha = 0 and beta = 0: y becomes +0 without being read; A and x are not read.
        {
          auto y = Y;
          kr.ours(u, n, k, vt::make<T>(0, -0.0), A.data(), lda, X.data(), 1, vt::make<T>(0, 0), y.data(), 1);
          for (i64 i = 0; i < n; ++i) EXPECT_TRUE(vt::same_bits(y[size_t(i)], vt::make<T>(0, 0))) << kr.name;
          if (n == 0) EXPECT_TRUE(vt::same_bits(y[0], Y[0])) << kr.name;
        }
        if (n == 0) continue;
        // alpha = (0, NaN) is not zero: the product runs and y turns NaN.
        if constexpr (vt::is_complex<T>) {
          const auto M = random_matrix<T>(rng, n, n);
          const auto a = store(M, n, k, kr.s, u == 'U', lda);
          std::vector<T> x(size_t(n), vt::make<T>(0.5, 0.5)), y(size_t(n), vt::make<T>(1, 1));
          kr.ours(u, n, k, vt::make<T>(0, nan.im), a.data(), lda, x.data(), 1, vt::make<T>(1, 0), y.data(), 1);
          for (auto& e : y) EXPECT_TRUE(is_nan(e)) << kr.name;
        }
        // Products never skip: x(j) = 0 with an infinity in column j reaches y.
        {
          auto M = random_matrix<T>(rng, n, n);
          const T inf = vt::make<T>(std::numeric_limits<R<T>>::infinity(), 0);
          M[size_t(0 + 0 * n)] = inf;  // the first diagonal element, in every storage
          const auto a = store(M, n, k, kr.s, u == 'U', lda);
          std::vector<T> x(size_t(n), vt::make<T>(0.5, 0)), y(size_t(n), vt::make<T>(1, 0));
          x[0] = vt::make<T>(0, 0);
          kr.ours(u, n, k, vt::make<T>(1, 0), a.data(), lda, x.data(), 1, vt::make<T>(1, 0), y.data(), 1);
          EXPECT_TRUE(is_nan(y[0])) << kr.name;
        }
      }
}

TEST(SymvProducts, PrologueAndZeroRules) {
  prologue_rules<double>();
  prologue_rules<float>();
  prologue_rules<c8>();
  prologue_rules<c16>();
}

// The Hermitian band products ask the core for the triangle: one vek_serv_lsame call, uplo against
// "u" (chbmv) or "U" (zhbmv), when there is a product to form; none for n = 0, nor for alpha zero
// (with beta one, zero or any other value). The real band products read the letter themselves.
template <class T>
void band_triangle_asked() {
  vt::Rng rng(37);
  for (const auto& kr : kernels<T>()) {
    if (kr.s != storage::band) continue;
    const std::string name = kr.name;
    const char literal = name == "chbmv" ? 'u' : name == "zhbmv" ? 'U' : 0;
    for (char u : {'U', 'u', 'L', 'l', 'x'})
      for (i64 n : {0, 4})
        for (T alpha : {vt::make<T>(0.5, -0.25), vt::make<T>(0, 0)})
          for (T beta : {vt::make<T>(1, 0), vt::make<T>(0, 0), vt::make<T>(0.5, 0.5)})
            for (i64 inc : {1, -2}) {
              const i64 k = 2, lda = k + 1, nn = std::max<i64>(n, 1);
              const auto M = random_matrix<T>(rng, nn, k);
              const auto A = store(M, nn, k, storage::band, u == 'U' || u == 'u', lda);
              const auto x = random_vector<T>(rng, nn * std::abs(inc));
              auto y = random_vector<T>(rng, nn * std::abs(inc));
              vek_core_test_lsame_log_reset();
              kr.ours(u, n, k, alpha, A.data(), lda, x.data(), inc, beta, y.data(), inc);
              const bool asks = literal != 0 && n != 0 && !vt::same_bits(alpha, vt::make<T>(0, 0));
              ASSERT_EQ(vek_core_test_lsame_calls(), asks ? 1 : 0) << name << " " << u << " n=" << n;
              if (asks) EXPECT_EQ(vek_core_test_lsame_call(0), u | literal << 8) << name << " " << u;
            }
  }
}

TEST(SymvProducts, HermitianBandAsksTheCoreForTheTriangle) {
  band_triangle_asked<double>();
  band_triangle_asked<float>();
  band_triangle_asked<c8>();
  band_triangle_asked<c16>();
}

// k = 0 with lda = 1 at the very end of a guarded buffer: no band position beyond the diagonal is
// touched.
template <class T>
void diagonal_band_at_end() {
  vt::Rng rng(5);
  for (const auto& kr : kernels<T>()) {
    if (kr.s != storage::band) continue;
    for (char u : {'U', 'L'})
      for (i64 n : {1, 2, 7}) {
        const auto M = random_matrix<T>(rng, n, 0);
        const auto A = store(M, n, 0, storage::band, u == 'U', 1);
        vt::Guarded<T> a(A.size(), 0);
        a.assign(A);
        const auto xv = random_vector<T>(rng, n);
        std::vector<T> y(size_t(n), vt::make<T>(0.5, 0)), yr = y;
        {
          vt::ReadFence<T> fence(a);
          kr.ours(u, n, 0, vt::make<T>(1, 0), a.data(), 1, xv.data(), 1, vt::make<T>(1, 0), y.data(), 1);
        }
        EXPECT_TRUE(a.canaries_intact());
        auto Ar = A;
        kr.ref(u, n, 0, vt::make<T>(1, 0), Ar.data(), 1, xv.data(), 1, vt::make<T>(1, 0), yr.data(), 1);
        for (i64 i = 0; i < n; ++i) EXPECT_LE(mag(vt::make<T>(vt::re(y[size_t(i)]) - vt::re(yr[size_t(i)]), vt::im(y[size_t(i)]) - vt::im(yr[size_t(i)]))), 4 * eps<T>()) << kr.name;
      }
  }
}

TEST(SymvProducts, DiagonalBandAtBufferEnd) {
  diagonal_band_at_end<double>();
  diagonal_band_at_end<float>();
  diagonal_band_at_end<c8>();
  diagonal_band_at_end<c16>();
}

}  // namespace
