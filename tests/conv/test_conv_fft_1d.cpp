// The one-dimensional convolution and correlation through the primitives: values against sums in
// long double to a normwise bound; the complex pairs bit for bit against the test's own four
// primitive calls; the real pairs bit for bit against one call; the checks; the blocks in their
// order, their failures and the primitive's.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "primitives/ps_conv.hpp"
#include "support/vek_test.hpp"

namespace {

using i64 = std::int64_t;

template <class E>
using fft_fn = int(const E*, int, const E*, int, E*, int, int, int, int, int, int);

template <class E>
fft_fn<E>* entry(const char* pair, bool conv) {
  const std::string n = std::string("vek_conv_qj_") + pair + "fft_1d_" + (conv ? "conv" : "corr") + "_de";
  return vt::fn<fft_fn<E>>(n.c_str());
}

template <class E>
struct parts {
  static long double re(const E& e) {
    if constexpr (vt::is_complex<E>) return e.re; else return e;
  }
  static long double im(const E& e) {
    if constexpr (vt::is_complex<E>) return e.im; else return 0;
  }
};

// Element i of the vector (base, n, s).
template <class E>
const E& at(const E* base, i64 n, i64 s, i64 i) {
  return base[s > 0 ? i * s : (n - 1 - i) * -s];
}

template <class E>
void check_values(const char* pair, double eps) {
  vt::Rng rng(5);
  for (bool conv : {true, false})
    for (int nx : {1, 7, 64, 300})
      for (int ny : {1, 50, 1000})
        for (int xs : {1, 2, -1, 0})
          for (int ys : {1, -2}) {
            std::vector<E> x(size_t(nx) * std::abs(xs) + 1), y(size_t(ny) * 2 + 1);
            rng.fill(x.data(), x.size());
            rng.fill(y.data(), y.size());
            const i64 full = i64(nx) + ny - 1;
            const int first = conv ? 0 : 1 - nx, dec = full > 40 ? 3 : 1;
            const int zshape = int((full - 1) / dec + 1);
            std::vector<E> z(size_t(zshape) * 2);
            const int zs = (nx + ny) % 2 ? -2 : 1;
            ASSERT_EQ(entry<E>(pair, conv)(x.data(), xs, y.data(), ys, z.data(), zs, nx, ny, first, zshape, dec), 0);
            // The FFT's error is normwise: every output within c eps log2 N of the largest sum of
            // magnitudes.
            std::vector<long double> errs, mags;
            for (int i = 0; i < zshape; ++i) {
              const i64 t = i64(i) * dec;  // index in the full result
              long double sr = 0, si = 0, mag = 0;
              for (i64 j = 0; j < nx; ++j) {
                const i64 k = conv ? t - j : j + t - (nx - 1);
                if (k < 0 || k >= ny) continue;
                const E& a = at(x.data(), nx, xs, j);
                const E& b = at(y.data(), ny, ys, k);
                const long double ar = parts<E>::re(a), ai = parts<E>::im(a), br = parts<E>::re(b), bi = parts<E>::im(b);
                sr += ar * br - ai * bi;
                si += ar * bi + ai * br;
                mag += std::sqrt(ar * ar + ai * ai) * std::sqrt(br * br + bi * bi);
              }
              const E& got = at(z.data(), zshape, zs, i);
              errs.push_back(std::hypot(parts<E>::re(got) - sr, parts<E>::im(got) - si));
              mags.push_back(mag);
            }
            long double biggest = 0;
            for (long double m : mags) biggest = std::max(biggest, m);
            const long double bound = 8 * eps * std::log2(double(full) + 2) * biggest + 1e-300L;
            for (size_t i = 0; i < errs.size(); ++i)
              ASSERT_LE(double(errs[i]), double(bound)) << pair << (conv ? " conv" : " corr") << " nx " << nx
                                                        << " ny " << ny << " xs " << xs << " ys " << ys << " output " << i;
          }
}

TEST(FftOneDimensional, ValuesWithinTheBound) {
  vt::NoLeakedBlocks blocks;
  check_values<double>("dd", 0x1p-53);
  check_values<float>("ss", 0x1p-24);
  check_values<float>("sd", 0x1p-24);
  check_values<vek_complex8>("cc", 0x1p-24);
  check_values<vek_complex8>("cz", 0x1p-24);
  check_values<vek_complex16>("zz", 0x1p-53);
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
}

template <class R>
int primitive(const R* a, int na, const R* b, int nb, R* d) {
  if constexpr (sizeof(R) == 4)
    return VEK_FN(zq_zorsConv_32f)(a, na, b, nb, d);
  else
    return VEK_FN(zq_zorsConv_64f)(a, na, b, nb, d);
}
template <class R>
R* block(i64 n) {
  return static_cast<R*>(std::aligned_alloc(128, size_t((n * i64(sizeof(R)) + 127) / 128 * 128)));
}

// The complex pairs: the four real convolutions combined as re*re - im*im, re*im + im*re.
template <class E, class R>
void check_complex_bits(const char* pair) {
  vt::Rng rng(9);
  for (bool conv : {true, false})
    for (int nx : {3, 40, 257})
      for (int ny : {5, 600}) {
        std::vector<E> x(static_cast<size_t>(nx)), y(static_cast<size_t>(ny));
        rng.fill(x.data(), x.size());
        rng.fill(y.data(), y.size());
        const i64 full = i64(nx) + ny - 1;
        R *xr = block<R>(nx), *xi = block<R>(nx), *yr = block<R>(ny), *yi = block<R>(ny), *rr = block<R>(full),
          *ri = block<R>(full), *t = block<R>(full);
        for (int i = 0; i < nx; ++i) {
          const int p = conv ? i : nx - 1 - i;
          xr[p] = R(x[size_t(i)].re);
          xi[p] = R(x[size_t(i)].im);
        }
        for (int i = 0; i < ny; ++i) {
          yr[i] = R(y[size_t(i)].re);
          yi[i] = R(y[size_t(i)].im);
        }
        ASSERT_EQ(primitive(xr, nx, yr, ny, rr), 0);
        ASSERT_EQ(primitive(xi, nx, yi, ny, t), 0);
        for (i64 k = 0; k < full; ++k) rr[k] = rr[k] - t[k];
        ASSERT_EQ(primitive(xr, nx, yi, ny, ri), 0);
        ASSERT_EQ(primitive(xi, nx, yr, ny, t), 0);
        for (i64 k = 0; k < full; ++k) ri[k] = ri[k] + t[k];
        std::vector<E> z(static_cast<size_t>(full));
        ASSERT_EQ(entry<E>(pair, conv)(x.data(), 1, y.data(), 1, z.data(), 1, nx, ny, conv ? 0 : 1 - nx, int(full), 1), 0);
        for (i64 k = 0; k < full; ++k) {
          EXPECT_BITEQ(z[size_t(k)].re, decltype(E{}.re)(rr[k])) << pair << " " << k;
          EXPECT_BITEQ(z[size_t(k)].im, decltype(E{}.re)(ri[k])) << pair << " " << k;
        }
        for (R* p : {xr, xi, yr, yi, rr, ri, t}) std::free(p);
      }
}

TEST(FftOneDimensional, ComplexPairsAreFourPrimitiveCalls) {
  check_complex_bits<vek_complex8, float>("cc");
  check_complex_bits<vek_complex8, double>("cz");
  check_complex_bits<vek_complex16, double>("zz");
}

// dd: one call, in place and through the result buffer alike; the direct write with every stride 1.
TEST(FftOneDimensional, RealPairIsOnePrimitiveCall) {
  vt::Rng rng(4);
  const int nx = 33, ny = 700, full = nx + ny - 1;
  std::vector<double> x(nx), y(ny), want(full), z(full), w(2 * full);
  rng.fill(x.data(), x.size());
  rng.fill(y.data(), y.size());
  ASSERT_EQ(VEK_FN(zq_zorsConv_64f)(x.data(), nx, y.data(), ny, want.data()), 0);
  ASSERT_EQ(entry<double>("dd", true)(x.data(), 1, y.data(), 1, z.data(), 1, nx, ny, 0, full, 1), 0);
  ASSERT_EQ(entry<double>("dd", true)(x.data(), 1, y.data(), 1, w.data(), -2, nx, ny, 0, full, 1), 0);
  for (int k = 0; k < full; ++k) {
    EXPECT_BITEQ(z[size_t(k)], want[size_t(k)]);
    EXPECT_BITEQ(w[size_t(2 * (full - 1 - k))], want[size_t(k)]);
  }
}

// The blocks in their order (bytes, alignment 128): real pairs x, y, result as needed; sd always
// all three; complex pairs seven.
TEST(FftOneDimensional, BlocksInOrderAndFailures) {
  const int nx = 5, ny = 9, full = 13;
  std::vector<double> xd(20, 1), yd(20, 1), zd(40, 3);
  std::vector<float> xs(20, 1), ys(20, 1), zs(40, 3);
  std::vector<vek_complex16> xz(20, {1, 1}), yz(20, {1, 2}), zz(40, {3, 3});
  auto log = [] {
    std::vector<int64_t> bytes;
    for (int64_t i = 0; i < vek_core_test_malloc_log_size(); ++i) {
      int64_t b;
      int al, granted;
      vek_core_test_malloc_log_entry(i, &b, &al, &granted);
      EXPECT_EQ(al, 128);
      bytes.push_back(granted ? b : -b);
    }
    return bytes;
  };
  using L = std::vector<int64_t>;
  vek_core_test_malloc_log_reset();
  ASSERT_EQ(entry<double>("dd", true)(xd.data(), 1, yd.data(), 1, zd.data(), 1, nx, ny, 0, full, 1), 0);
  EXPECT_EQ(log(), L{});  // nothing copied, the direct write
  vek_core_test_malloc_log_reset();
  ASSERT_EQ(entry<double>("dd", false)(xd.data(), 1, yd.data(), 2, zd.data(), 1, nx, ny, -4, 4, 2), 0);
  EXPECT_EQ(log(), (L{5 * 8, 9 * 8, 13 * 8}));  // reversed x, gathered y, result
  vek_core_test_malloc_log_reset();
  ASSERT_EQ(entry<float>("sd", true)(xs.data(), 1, ys.data(), 1, zs.data(), 1, nx, ny, 0, full, 1), 0);
  EXPECT_EQ(log(), (L{5 * 8, 9 * 8, 13 * 8}));
  vek_core_test_malloc_log_reset();
  ASSERT_EQ(entry<vek_complex16>("zz", true)(xz.data(), 1, yz.data(), 1, zz.data(), 1, nx, ny, 0, full, 1), 0);
  EXPECT_EQ(log(), (L{40, 40, 72, 72, 104, 104, 104}));
  // The k-th block refused: -2001, the earlier ones released, z untouched.
  for (int k = 1; k <= 7; ++k) {
    std::vector<vek_complex16> z(40, {3, 3});
    vek_core_test_fail_malloc(k, 0);
    EXPECT_EQ(entry<vek_complex16>("zz", false)(xz.data(), 1, yz.data(), 1, z.data(), 1, nx, ny, -4, full, 1), -2001);
    vek_core_test_fail_malloc(0, 0);
    EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
    for (const auto& v : z) EXPECT_EQ(v.re, 3.0);
  }
  for (int k = 1; k <= 3; ++k) {
    std::vector<float> z(40, 3);
    vek_core_test_fail_malloc(k, 0);
    EXPECT_EQ(entry<float>("sd", false)(xs.data(), 2, ys.data(), 1, z.data(), 1, nx, ny, -4, full, 1), -2001);
    vek_core_test_fail_malloc(0, 0);
    EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
    for (float v : z) EXPECT_EQ(v, 3.0f);
  }
  // The primitive's own allocator refused: -2800, every block released, z untouched.
  for (const char* p : {"cc", "cz"}) {
    std::vector<vek_complex8> x(600, {1, 1}), y(600, {1, 2}), z(1200, {3, 3});
    vek_core_test_zor_fail(0, 1);
    const int st = entry<vek_complex8>(p, true)(x.data(), 1, y.data(), 1, z.data(), 1, 600, 600, 0, 1199, 1);
    vek_core_test_zor_fail(0, 0);
    EXPECT_EQ(st, -2800) << p;
    EXPECT_EQ(vek_core_test_malloc_live_blocks(), 0);
    EXPECT_EQ(vek_core_test_zor_live_blocks(), 0);
    for (const auto& v : z) EXPECT_EQ(v.re, 3.0f);
  }
}

// The checks of the direct entries, in the same order, exactly; a full length the primitive's
// 32-bit lengths cannot carry is refused with -2800 before any block.
TEST(FftOneDimensional, Checks) {
  double x[4] = {1, 2, 3, 4}, y[4] = {1, 2, 3, 4}, z[8] = {};
  for (bool conv : {true, false}) {
    auto* f = entry<double>("dd", conv);
    const int first = conv ? 0 : -2, last = conv ? 5 : 3;
    EXPECT_EQ(f(nullptr, 1, y, 1, z, 1, 0, 4, 0, 1, 1), -2331);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 0, 4, 0, 1, 1), -2311);
    EXPECT_EQ(f(x, 1, nullptr, 1, z, 1, 3, 4, 0, 1, 1), -2332);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 0, 0, 1, 1), -2312);
    EXPECT_EQ(f(x, 1, y, 1, nullptr, 1, 3, 4, 0, 1, 1), -2333);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, 0, 0, 1), -2313);
    EXPECT_EQ(f(x, 1, y, 1, z, 0, 3, 4, last + 7, 1, 1), -2323);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, first - 1, 1, 1), -2302);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, last + 1, 1, 1), -2302);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, first, 1, 0), -2303);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, last, 2, 2147483647), -2303);
    EXPECT_EQ(f(x, 1, y, 1, z, 1, 3, 4, last, 1, 1), 0);
  }
  // Stride-0 operands of 1.5e9 elements each: a full length past 2^31 - 1.
  const int64_t calls = vek_core_test_malloc_calls();
  EXPECT_EQ(entry<double>("dd", true)(x, 0, y, 0, z, 1, 1500000000, 1500000000, 0, 1, 1), -2800);
  EXPECT_EQ(entry<vek_complex8>("cc", false)(reinterpret_cast<vek_complex8*>(x), 0, reinterpret_cast<vek_complex8*>(y),
                                             0, reinterpret_cast<vek_complex8*>(z), 1, 1500000000, 1500000000, 0, 1, 1),
            -2800);
  EXPECT_EQ(vek_core_test_malloc_calls(), calls);
}

}  // namespace
