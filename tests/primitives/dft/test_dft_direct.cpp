// The direct DFT kernels (interleaved, split, real forward to Perm, real inverse from Perm; both
// precisions):
// - against FFTW in long double for every n from 1 to 90 (single 50), both directions;
// - bit for bit against a few-line model of the summation orders (one pass in the double complex
//   members, two partial sums in the single complex and in every real member), the roots taken
//   as jk mod n;
// - split = interleaved, in place = out of place, any direction other than 1 = the inverse;
// - the real inverse of the real forward returns n times the signal.
#include <cstdint>
#include <vector>

#include "dft_testing.hpp"

namespace {

template <class R>
using cx = vek::complex_t<R>;

template <class R>
struct prec;
template <>
struct prec<double> {
  DT_ENTRY(base, zq_ownsCreateTabDftBase_64f)
  DT_ENTRY(dir, zq_ownsCreateTabDftDir_64f)
  DT_ENTRY(c, zq_ownscDft_Dir_64fc)
  DT_ENTRY(cr, zq_ownscDft_Dir_64f)
  DT_ENTRY(rf, zq_ownsrDftFwd_Dir_64f)
  DT_ENTRY(ri, zq_ownsrDftInv_Dir_64f)
  static constexpr int max = 90;
};
template <>
struct prec<float> {
  DT_ENTRY(base, zq_ownsCreateTabDftBase_32f)
  DT_ENTRY(dir, zq_ownsCreateTabDftDir_32f)
  DT_ENTRY(c, zq_ownscDft_Dir_32fc)
  DT_ENTRY(cr, zq_ownscDft_Dir_32f)
  DT_ENTRY(rf, zq_ownsrDftFwd_Dir_32f)
  DT_ENTRY(ri, zq_ownsrDftInv_Dir_32f)
  static constexpr int max = 50;
};

// A direct table of n made by the library, released with the object.
template <class R>
struct table {
  void* t;
  explicit table(int n) {
    void* b = prec<R>::base()(n);
    t = prec<R>::dir()(n, b, n);
    VEK_FN(zq_zorsFree)(b);
  }
  ~table() { VEK_FN(zq_zorsFree)(t); }
  const cx<R>* roots() const { return static_cast<const cx<R>*>(t); }
};

// Σ_j term(j) for j = 1 … m onto start by the rule: one pass, or two partial sums (odd j to the
// first, which starts at `start`, even j to the second, which starts at 0; then first + second,
// then an odd last one).
template <class R, class F>
R sum(bool two, R start, int m, F term) {
  if (!two) {
    for (int j = 1; j <= m; ++j) start = start + term(j);
    return start;
  }
  R second = 0;
  int j = 1;
  for (; j + 1 <= m; j += 2) {
    start = start + term(j);
    second = second + term(j + 1);
  }
  start = start + second;
  if (j <= m) start = start + term(j);
  return start;
}

// The model of the complex member (re and im as two real arrays with strides).
template <class R>
std::vector<cx<R>> model_complex(const std::vector<cx<R>>& x, bool fwd, const cx<R>* w, bool two) {
  const int n = static_cast<int>(x.size());
  const bool even = n % 2 == 0;
  const int m = even ? n / 2 - 1 : (n - 1) / 2;
  const cx<R> h = even ? x[n / 2] : cx<R>{0, 0};
  std::vector<cx<R>> S(m + 1), D(m + 1), y(n);
  for (int j = 1; j <= m; ++j) {
    S[j] = {x[j].re + x[n - j].re, x[j].im + x[n - j].im};
    D[j] = {x[j].re - x[n - j].re, x[j].im - x[n - j].im};
  }
  cx<R> s0 = even ? cx<R>{x[0].re + h.re, x[0].im + h.im} : x[0];
  for (int j = 1; j <= m; ++j) s0 = {s0.re + S[j].re, s0.im + S[j].im};
  y[0] = s0;
  if (even) {
    cx<R> a = x[0];
    for (int j = 1; j <= m; ++j) a = {S[j].re - a.re, S[j].im - a.im};
    a = {a.re - h.re, a.im - h.im};
    if (n % 4 == 0) a = {-a.re, -a.im};
    y[n / 2] = a;
  }
  for (int k = 1; k <= (n - 1) / 2; ++k) {
    cx<R> e = !even ? x[0] : k % 2 ? cx<R>{x[0].re - h.re, x[0].im - h.im} : cx<R>{x[0].re + h.re, x[0].im + h.im};
    auto root = [&](int j) { return w[(j * k) % n]; };
    const R cr = sum<R>(two, e.re, m, [&](int j) { return S[j].re * root(j).re; });
    const R ci = sum<R>(two, e.im, m, [&](int j) { return S[j].im * root(j).re; });
    const R qr = sum<R>(two, R(0), m, [&](int j) { return D[j].re * root(j).im; });
    const R qi = sum<R>(two, R(0), m, [&](int j) { return D[j].im * root(j).im; });
    const cx<R> u = {cr - qi, ci + qr}, v = {cr + qi, ci - qr};
    y[k] = fwd ? u : v;
    y[n - k] = fwd ? v : u;
  }
  return y;
}

template <class R>
std::vector<R> model_real_forward(const std::vector<R>& x, const cx<R>* w) {
  const int n = static_cast<int>(x.size());
  const bool even = n % 2 == 0;
  const int m = even ? n / 2 - 1 : (n - 1) / 2;
  const R h = even ? x[n / 2] : 0;
  std::vector<R> S(m + 1), D(m + 1), y(n);
  for (int j = 1; j <= m; ++j) S[j] = x[j] + x[n - j], D[j] = x[j] - x[n - j];
  R s0 = even ? x[0] + h : x[0];
  for (int j = 1; j <= m; ++j) s0 = s0 + S[j];
  y[0] = s0;
  if (even) {
    R a = x[0];
    for (int j = 1; j <= m; ++j) a = S[j] - a;
    a = a - h;
    y[1] = n % 4 == 0 ? -a : a;
  }
  for (int k = 1; k <= (n - 1) / 2; ++k) {
    const R e = !even ? x[0] : k % 2 ? x[0] - h : x[0] + h;
    const int p = (even ? 2 : 1) + 2 * (k - 1);
    y[p] = sum<R>(true, e, m, [&](int j) { return S[j] * w[(j * k) % n].re; });
    y[p + 1] = sum<R>(true, R(0), m, [&](int j) { return D[j] * w[(j * k) % n].im; });
  }
  return y;
}

template <class R>
std::vector<R> model_real_inverse(const std::vector<R>& x, const cx<R>* w) {
  const int n = static_cast<int>(x.size());
  const bool even = n % 2 == 0;
  const int m = even ? n / 2 - 1 : (n - 1) / 2;
  const int first = even ? 2 : 1;
  const R r0 = x[0], rh = even ? x[1] : 0;
  std::vector<R> A2(m + 1), B2(m + 1), y(n);
  for (int j = 1; j <= m; ++j) A2[j] = x[first + 2 * (j - 1)] * R(2), B2[j] = x[first + 2 * (j - 1) + 1] * R(2);
  R s0 = even ? r0 + rh : r0;
  for (int j = 1; j <= m; ++j) s0 = s0 + A2[j];
  y[0] = s0;
  if (even) {
    R a = r0;
    for (int j = 1; j <= m; ++j) a = A2[j] - a;
    a = a - rh;
    y[n / 2] = n % 4 == 0 ? -a : a;
  }
  for (int k = 1; k <= (n - 1) / 2; ++k) {
    const R e = !even ? r0 : k % 2 ? r0 - rh : r0 + rh;
    const R a = sum<R>(true, e, m, [&](int j) { return A2[j] * w[(j * k) % n].re; });
    const R b = sum<R>(true, R(0), m, [&](int j) { return B2[j] * w[(j * k) % n].im; });
    y[k] = a + b;
    y[n - k] = a - b;
  }
  return y;
}

template <class R>
class Direct : public ::testing::Test {};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(Direct, Precisions);

TYPED_TEST(Direct, ComplexAgainstFftwAndTheModel) {
  using R = TypeParam;
  vt::Rng rng(7);
  vt::NoLeakedBlocks nl;
  for (int n = 1; n <= prec<R>::max; ++n) {
    table<R> t(n);
    std::vector<cx<R>> x(n), y(n), z(n), scratch(2 * n + 2);
    rng.fill(x.data(), n);
    std::vector<R> re(n), im(n), ore(n), oim(n);
    for (int i = 0; i < n; ++i) re[i] = x[i].re, im[i] = x[i].im;
    for (int dir : {1, -1}) {
      prec<R>::c()(x.data(), y.data(), n, dir, t.t, scratch.data());
      const auto ref = dt::dft(dt::widen<R>(x.data(), n), dir == 1 ? -1 : 1);
      EXPECT_LE(dt::rel_error(ref, [&](int i) { return dt::lcx(y[i].re, y[i].im); }), dt::bound<R>(n)) << n;
      const auto model = model_complex<R>(x, dir == 1, t.roots(), sizeof(R) == 4);
      ASSERT_TRUE(dt::same(y.data(), model.data(), n)) << "n = " << n << " dir " << dir;
      // In place, and the split member, give the same bits.
      z = x;
      prec<R>::c()(z.data(), z.data(), n, dir, t.t, scratch.data());
      ASSERT_TRUE(dt::same(z.data(), y.data(), n));
      prec<R>::cr()(re.data(), im.data(), ore.data(), oim.data(), n, dir, t.t, scratch.data());
      for (int i = 0; i < n; ++i) ASSERT_TRUE(vt::same_bits(ore[i], y[i].re) && vt::same_bits(oim[i], y[i].im));
    }
    // Any direction but 1 is the inverse.
    for (int dir : {0, 2}) {
      prec<R>::c()(x.data(), z.data(), n, dir, t.t, scratch.data());
      prec<R>::c()(x.data(), y.data(), n, -1, t.t, scratch.data());
      ASSERT_TRUE(dt::same(z.data(), y.data(), n));
    }
  }
}

// Data at any element alignment gives the same bits.
TYPED_TEST(Direct, AlignmentDoesNotChangeTheBits) {
  using R = TypeParam;
  vt::Rng rng(9);
  for (int n : {17, 20, 33, prec<R>::max}) {
    table<R> t(n);
    std::vector<R> scratch(4 * n + 4);
    std::vector<R> store(4 * n + 16);
    R* base = reinterpret_cast<R*>((reinterpret_cast<uintptr_t>(store.data()) + 15) & ~uintptr_t(15));
    std::vector<cx<R>> x(n), y(n);
    rng.fill(x.data(), n);
    prec<R>::c()(x.data(), y.data(), n, 1, t.t, scratch.data());
    for (int off = 0; off < 4; ++off) {
      auto* u = reinterpret_cast<cx<R>*>(base + off);
      std::copy(x.begin(), x.end(), u);
      prec<R>::c()(u, u, n, 1, t.t, scratch.data() + (off & 1) * 2);
      ASSERT_TRUE(dt::same(u, y.data(), n)) << n << " offset " << off;
    }
  }
}

TYPED_TEST(Direct, RealAgainstFftwAndTheModel) {
  using R = TypeParam;
  vt::Rng rng(8);
  vt::NoLeakedBlocks nl;
  for (int n = 1; n <= prec<R>::max; ++n) {
    table<R> t(n);
    std::vector<R> x(n), y(n), z(n), scratch(2 * n + 2);
    rng.fill(x.data(), n);
    prec<R>::rf()(x.data(), y.data(), n, t.t, scratch.data());
    const auto ref = dt::real_dft(x.data(), n);
    std::vector<dt::lcx> half(ref.begin(), ref.begin() + n / 2 + 1);
    EXPECT_LE(dt::rel_error(half, [&](int k) { return dt::perm_value(y.data(), n, k); }), dt::bound<R>(n)) << n;
    ASSERT_TRUE(dt::same(y.data(), model_real_forward<R>(x, t.roots()).data(), n)) << n;
    z = x;
    prec<R>::rf()(z.data(), z.data(), n, t.t, scratch.data());
    ASSERT_TRUE(dt::same(z.data(), y.data(), n));
    // The inverse of the spectrum: n·x, in place and out of place the same bits, as the model.
    prec<R>::ri()(y.data(), z.data(), n, t.t, scratch.data());
    ASSERT_TRUE(dt::same(z.data(), model_real_inverse<R>(y, t.roots()).data(), n)) << n;
    EXPECT_LE(dt::real_rel_error(dt::times_n(x.data(), n), [&](int i) { return z[i]; }), dt::bound<R>(n)) << n;
    std::vector<R> w = y;
    prec<R>::ri()(w.data(), w.data(), n, t.t, scratch.data());
    ASSERT_TRUE(dt::same(w.data(), z.data(), n));
  }
}

}  // namespace
