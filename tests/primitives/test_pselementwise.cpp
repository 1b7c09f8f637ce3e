// Element-wise primitives against plain loops, bit for bit: complex products, products with a
// real constant and their special factors, conjugation (16-bit saturation included), reversal,
// and the spectrum products, which FFTW's real transforms check as well: the Perm product of two
// spectra is the spectrum of the cyclic convolution, the Pack product with the conjugated in-place
// operand the spectrum of the cyclic correlation.
//
// Every case runs at several byte offsets of each operand (the single-element heads, the aligned
// and unaligned passes, the paths of arrays off their element grid), at lengths around each pass
// size and at both sides of each streaming or prefetch threshold, inside canary-guarded buffers.
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "primitives/ps_elementwise.hpp"
#include "vek_test.hpp"

namespace {

using vek::ps::c16s;

template <class T>
auto bits(T v) {
  typename vt::value<T>::bits b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
template <class R>
R from_bits(typename vt::value<R>::bits b) {
  R v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// A value that is NaN where the model's is, and bit for bit the model's elsewhere. Where both
// factors of a rounding carry a NaN the compiled model and the kernel may keep either payload.
template <class R>
bool agrees(R got, R model) {
  if (std::isnan(model)) return std::isnan(got);
  return bits(got) == bits(model);
}

// Reals with a few specials among them: infinities, NaNs, zeros of both signs, subnormals.
template <class R>
std::vector<R> reals(size_t n, vt::Rng& rng, bool specials) {
  std::vector<R> v(n);
  rng.fill(v.data(), n, -4.0, 4.0);
  if (specials) {
    const R sp[] = {std::numeric_limits<R>::infinity(), -std::numeric_limits<R>::infinity(),
                    std::numeric_limits<R>::quiet_NaN(), R(0), R(-0.0), std::numeric_limits<R>::denorm_min(),
                    std::numeric_limits<R>::max()};
    for (size_t i = 0; i < n; i += 7) v[i] = sp[(i / 7) % 7];
  }
  return v;
}

// The byte offsets past a 64-byte boundary that the cases visit: the element grid's, one off it.
template <class T>
std::vector<size_t> offsets() {
  std::vector<size_t> o;
  for (size_t b = 0; b < 16; b += std::min<size_t>(sizeof(T), 4)) o.push_back(b);
  if (sizeof(T) > 1) o.push_back(1);
  return o;
}

// Lengths: every one up to 40, then around the pass sizes.
std::vector<int> short_lengths() {
  std::vector<int> l;
  for (int n = 0; n <= 40; ++n) l.push_back(n);
  for (int n : {63, 64, 65, 127, 129, 255}) l.push_back(n);
  return l;
}

// ---- complex products ----

// (ar*br - ai*bi, ai*br + ar*bi), the first operand's product first in each sum.
template <class C>
C product_model(C a, C b) {
  return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}

template <class C>
void expect_products(const vt::Guarded<C>& out, const std::vector<C>& a, const std::vector<C>& b, const char* what) {
  const std::vector<C> got = out.values();  // read by copy: the array may lie off its element grid
  for (size_t k = 0; k < a.size(); ++k) {
    const C m = product_model(a[k], b[k]);
    if (!agrees(got[k].re, m.re) || !agrees(got[k].im, m.im)) {
      ADD_FAILURE() << what << " element " << k << " of " << a.size() << ": " << vt::hex(got[k]) << " model "
                    << vt::hex(m);
      return;
    }
  }
  EXPECT_TRUE(out.canaries_intact()) << what;
}

template <class C>
void product_sweep(int n, size_t oa, size_t ob, size_t od, vt::Rng& rng) {
  using R = vt::real_of<C>;
  using Out = void(const C*, const C*, C*, int);
  using In = void(const C*, C*, int);
  constexpr bool single = sizeof(C) == 8;
  Out* kernel3 = vt::fn<Out>(single ? "zq_ownsMul_32fc" : "zq_ownsMul_64fc");
  In* kernel2 = vt::fn<In>(single ? "zq_ownsMul_32fc_I" : "zq_ownsMul_64fc_I");
  Out* mpy3 = vt::fn<Out>(single ? "zq_ownps_Mpy3_32fc" : "zq_ownps_Mpy3_64fc");
  In* mpy2 = vt::fn<In>(single ? "zq_ownps_Mpy2_32fc" : "zq_ownps_Mpy2_64fc");
  if (n == 0) return;  // the kernels need a length of at least 1
  std::vector<C> a(n), b(n);
  auto ra = reals<R>(2 * n, rng, true), rb = reals<R>(2 * n, rng, true);
  std::memcpy(a.data(), ra.data(), n * sizeof(C));
  std::memcpy(b.data(), rb.data(), n * sizeof(C));
  vt::Guarded<C> ga(n, oa), gb(n, ob), gd(n, od);
  ga.assign(a);
  gb.assign(b);
  for (auto* k3 : {kernel3, mpy3}) {
    k3(ga.data(), gb.data(), gd.data(), n);
    expect_products(gd, a, b, k3 == kernel3 ? "out of place" : "pair product");
  }
  for (auto* k2 : {kernel2, mpy2}) {
    vt::Guarded<C> gi(n, od);
    gi.assign(b);
    k2(ga.data(), gi.data(), n);
    expect_products(gi, a, b, k2 == kernel2 ? "in place" : "pair product in place");
  }
  EXPECT_TRUE(ga.canaries_intact() && gb.canaries_intact());
}

template <class C>
class ComplexProducts : public ::testing::Test {};
using ComplexTypes = ::testing::Types<vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(ComplexProducts, ComplexTypes);

TYPED_TEST(ComplexProducts, EveryOffsetAndShortLength) {
  vt::Rng rng(7);
  for (int n : short_lengths())
    for (size_t oa : offsets<TypeParam>())
      for (size_t ob : offsets<TypeParam>())
        for (size_t od : offsets<TypeParam>()) product_sweep<TypeParam>(n, oa, ob, od, rng);
}

// Both sides of the streaming thresholds of the double-complex kernels (len 21,845 / 21,846 out of
// place, 32,769 / 32,770 in place) with every operand on 16 bytes, with one source off it (still
// streaming) and with both sources off it (cached stores out of place).
TYPED_TEST(ComplexProducts, StreamingSwitches) {
  vt::Rng rng(8);
  for (int n : {21845, 21846, 32769, 32770})
    for (auto [oa, ob] : {std::pair<size_t, size_t>{0, 0}, {8, 0}, {8, 8}}) product_sweep<TypeParam>(n, oa, ob, 0, rng);
}

TYPED_TEST(ComplexProducts, PathsAgreeOnNaNPayloads) {
  // A single element and a vector pass take the same register formula: NaN payloads come out the
  // same wherever an element stands.
  using C = TypeParam;
  using R = vt::real_of<C>;
  using Out = int(const C*, const C*, C*, int);
  Out* entry = vt::fn<Out>(sizeof(C) == 8 ? "zq_zorsMul_32fc" : "zq_zorsMul_64fc");
  const R n1 = from_bits<R>(bits(std::numeric_limits<R>::quiet_NaN()) | 5);
  const R n2 = from_bits<R>(bits(-std::numeric_limits<R>::quiet_NaN()) | 9);
  const int n = 37;
  std::vector<C> a(n, C{n1, R(2)}), b(n, C{R(3), n2});
  std::vector<C> ref(1);
  entry(a.data(), b.data(), ref.data(), 1);
  for (size_t od : offsets<C>()) {
    vt::Guarded<C> gd(n, od);
    ASSERT_EQ(entry(a.data(), b.data(), gd.data(), n), 0);
    const std::vector<C> got = gd.values();
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(bits(got[k].re), bits(ref[0].re)) << k;
      EXPECT_EQ(bits(got[k].im), bits(ref[0].im)) << k;
    }
  }
}

TEST(ComplexProductEntries, ChecksComeFirst) {
  vek_complex8 x[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  vek_complex8 y[4] = {};
  auto mul = VEK_FN(zq_zorsMul_32fc);
  auto mul_i = VEK_FN(zq_zorsMul_64fc_I);
  EXPECT_EQ(mul(nullptr, x, y, 0), -8);  // pointers before lengths
  EXPECT_EQ(mul(x, nullptr, y, 4), -8);
  EXPECT_EQ(mul(x, x, nullptr, 4), -8);
  EXPECT_EQ(mul(x, x, y, 0), -6);
  EXPECT_EQ(mul(x, x, y, -3), -6);
  for (auto v : y) EXPECT_EQ(v.re, 0.0f);
  vek_complex16 z[1] = {{1, 1}};
  EXPECT_EQ(mul_i(nullptr, z, 1), -8);
  EXPECT_EQ(mul_i(z, z, 0), -6);
  EXPECT_EQ(VEK_FN(zq_zorsMul_64fc)(z, z, z, 1), 0);
  EXPECT_EQ(z[0].re, 0.0);
  EXPECT_EQ(z[0].im, 2.0);
}

// ---- products with a real constant ----

struct ScaleCase {
  const char* name;
  bool in_place;
  bool dbl;
};
constexpr ScaleCase scale_cases[] = {
    {"zq_zorsMulC_32f", false, false}, {"zq_zorsMulC_32f_I", true, false}, {"zq_zorsMulC_64f_I", true, true}};

// Runs the entry of c on src at byte offsets (os, od); returns the status, writes into out.
template <class R>
int run_scale(const ScaleCase& c, const std::vector<R>& src, R f, size_t os, size_t od, vt::Guarded<R>& out) {
  out.assign(src);
  if (c.in_place) return vt::fn<int(R, R*, int)>(c.name)(f, out.data(), static_cast<int>(src.size()));
  vt::Guarded<R> gs(src.size(), os);
  gs.assign(src);
  out.assign(std::vector<R>(src.size(), R(7)));
  const int st = vt::fn<int(const R*, R, R*, int)>(c.name)(gs.data(), f, out.data(), static_cast<int>(src.size()));
  EXPECT_TRUE(gs.canaries_intact());
  EXPECT_EQ(std::memcmp(gs.data(), src.data(), src.size() * sizeof(R)), 0) << "source written";
  return st;
}

template <class R>
void scale_sweep(const ScaleCase& c, int n, size_t os, size_t od, R f, vt::Rng& rng) {
  using B = typename vt::value<R>::bits;
  std::vector<R> src = reals<R>(n, rng, true);
  const R snan = from_bits<R>(sizeof(R) == 4 ? B(0x7f800001u) : B(0x7ff0000000000001ull));
  if (n > 3) src[3] = snan;
  vt::Guarded<R> out(n, od);
  ASSERT_EQ(run_scale(c, src, f, os, od, out), 0);
  ASSERT_TRUE(out.canaries_intact()) << c.name << " n " << n;
  const std::vector<R> got = out.values();
  for (int k = 0; k < n; ++k) {
    if (f == R(0)) {
      ASSERT_EQ(bits(got[k]), B(0)) << c.name << " factor " << f << " element " << k;  // +0.0 whatever the source
    } else if (f == R(1)) {
      ASSERT_EQ(bits(got[k]), bits(src[k])) << c.name << " element " << k;  // signalling NaNs kept
    } else if (std::isnan(f) && !std::isnan(src[k])) {
      ASSERT_EQ(bits(got[k]), bits(f) | (B(1) << (std::numeric_limits<R>::digits - 2))) << k;  // the factor's NaN
    } else {
      const R m = src[k] * f;
      ASSERT_TRUE(agrees(got[k], m)) << c.name << " n " << n << " element " << k << ": " << vt::hex(got[k])
                                     << " model " << vt::hex(m);
    }
  }
}

template <class R>
std::vector<R> scale_factors() {
  return {R(0), R(-0.0), R(1), std::numeric_limits<R>::quiet_NaN(), R(2.5), R(-3), R(1e-30),
          std::numeric_limits<R>::infinity()};
}

TEST(ScaleByConstant, SpecialFactorsEveryOffsetShortLengths) {
  vt::Rng rng(11);
  for (const ScaleCase& c : scale_cases)
    for (int n : short_lengths()) {
      if (n == 0) continue;
      for (size_t os : c.in_place ? std::vector<size_t>{0} : std::vector<size_t>{0, 4, 8, 12, 1})
        for (size_t od : std::vector<size_t>{0, 4, 8, 12, 1}) {
          if (c.dbl)
            for (double f : scale_factors<double>()) scale_sweep(c, n, os, od, f, rng);
          else
            for (float f : scale_factors<float>()) scale_sweep(c, n, os, od, f, rng);
        }
    }
}

// Both sides of the streaming switch (more than 16,384 passes of 8) and of the prefetch switches
// (passes covering more than 262,144 floats or 131,072 doubles).
TEST(ScaleByConstant, StreamingAndPrefetchSwitches) {
  vt::Rng rng(12);
  for (int n : {131079, 131080, 131081}) {
    for (size_t os : {size_t{0}, size_t{4}}) scale_sweep(scale_cases[0], n, os, 0, 2.5f, rng);
  }
  for (int n : {262151, 262152, 262153}) scale_sweep(scale_cases[1], n, 0, 0, -3.0f, rng);
  for (int n : {131075, 131076, 131077}) scale_sweep(scale_cases[2], n, 0, 8, 2.5, rng);
}

TEST(ScaleByConstant, ChecksBeforeSpecialFactors) {
  float x[3] = {1, 2, 3};
  auto mulc = VEK_FN(zq_zorsMulC_32f);
  EXPECT_EQ(mulc(x, 1.0f, nullptr, 3), -8);
  EXPECT_EQ(mulc(nullptr, 0.0f, x, 3), -8);
  EXPECT_EQ(mulc(x, 1.0f, x, 0), -6);
  EXPECT_EQ(VEK_FN(zq_zorsMulC_32f_I)(1.0f, nullptr, 3), -8);
  EXPECT_EQ(VEK_FN(zq_zorsMulC_32f_I)(0.0f, x, 0), -6);
  EXPECT_EQ(VEK_FN(zq_zorsMulC_64f_I)(2.0, nullptr, 0), -8);
  EXPECT_EQ(x[0], 1.0f);
}

// ---- conjugation ----

template <class C>
C conj_model(C v) {
  using R = vt::real_of<C>;
  using B = typename vt::value<C>::bits;
  return {v.re, from_bits<R>(bits(v.im) ^ (B(1) << (8 * sizeof(R) - 1)))};
}

TYPED_TEST(ComplexProducts, ConjugationFlipsOnlyImaginarySigns) {
  using C = TypeParam;
  using R = vt::real_of<C>;
  constexpr bool single = sizeof(C) == 8;
  auto out = vt::fn<void(const C*, C*, int)>(single ? "zq_ownsConj_32fc_J5" : "zq_ownsConj_64fc_J5");
  auto in = vt::fn<void(C*, int)>(single ? "zq_ownsConj_32fc_I_J5" : "zq_ownsConj_64fc_I_J5");
  vt::Rng rng(13);
  std::vector<size_t> offs;
  for (size_t o = 0; o < 16; o += sizeof(R)) offs.push_back(o);  // half elements too
  offs.push_back(sizeof(R) / 2);                                 // off the grid of the parts
  for (int n : short_lengths()) {
    if (n == 0) continue;
    std::vector<C> v(n);
    auto r = reals<R>(2 * n, rng, true);
    std::memcpy(v.data(), r.data(), n * sizeof(C));
    for (size_t os : offs)
      for (size_t od : offs) {
        vt::Guarded<C> gs(n, os), gd(n, od), gi(n, od);
        gs.assign(v);
        gi.assign(v);
        out(gs.data(), gd.data(), n);
        if (os == 0) in(gi.data(), n);
        const std::vector<C> got = gd.values(), got_in = gi.values();
        for (int k = 0; k < n; ++k) {
          const C m = conj_model(v[k]);
          ASSERT_TRUE(vt::same_bits(got[k], m)) << "n " << n << " offsets " << os << "/" << od << " element " << k;
          if (os == 0) ASSERT_TRUE(vt::same_bits(got_in[k], m)) << "in place n " << n << " offset " << od;
        }
        ASSERT_TRUE(gd.canaries_intact() && gi.canaries_intact() && gs.canaries_intact());
      }
  }
  // The entry: (1, 0) becomes (1, -0); checks first.
  auto entry = vt::fn<int(const C*, C*, int)>(single ? "zq_zorsConj_32fc" : "zq_zorsConj_64fc");
  C one{1, 0}, res{};
  EXPECT_EQ(entry(&one, &res, 1), 0);
  EXPECT_EQ(res.re, R(1));
  EXPECT_TRUE(std::signbit(res.im));
  EXPECT_EQ(entry(nullptr, &res, 0), -8);
  EXPECT_EQ(entry(&one, &res, 0), -6);
}

std::int16_t conj16_model(std::int16_t im) { return im == -32768 ? 32767 : static_cast<std::int16_t>(-im); }

// Every 16-bit imaginary part, at every offset of source and destination.
TEST(Conjugation16sc, EveryImaginaryValueSaturates) {
  auto out = VEK_FN(zq_ownsConj_16sc_J5);
  auto in = VEK_FN(zq_ownsConj_16sc_I_J5);
  const int n = 65536 + 21;
  std::vector<c16s> v(n);
  vt::Rng rng(14);
  for (int k = 0; k < n; ++k)
    v[k] = {static_cast<std::int16_t>(rng.engine()()), static_cast<std::int16_t>(k - 32768)};
  for (size_t os : {0, 2, 4, 8, 12})
    for (size_t od : {0, 2, 4, 8, 12}) {
      vt::Guarded<c16s> gs(n, os), gd(n, od), gi(n, od);
      gs.assign(v);
      gi.assign(v);
      out(gs.data(), gd.data(), n);
      in(gi.data(), n);
      for (int k = 0; k < n; ++k) {
        ASSERT_EQ(gd[k].re, v[k].re);
        ASSERT_EQ(gd[k].im, conj16_model(v[k].im)) << "im " << v[k].im;
        ASSERT_EQ(gi[k].re, v[k].re);
        ASSERT_EQ(gi[k].im, conj16_model(v[k].im));
      }
      ASSERT_TRUE(gd.canaries_intact() && gi.canaries_intact());
    }
  c16s e{5, -32768}, r{};
  out(&e, &r, 1);
  EXPECT_EQ(r.re, 5);
  EXPECT_EQ(r.im, 32767);
}

TEST(Conjugation16sc, ExtensionCopiesAndReversesConjugates) {
  auto ext = VEK_FN(zq_ownsConjExtend_16sc_J5);
  vt::Rng rng(15);
  for (int n : short_lengths()) {
    std::vector<c16s> v(n);
    for (auto& e : v) e = {static_cast<std::int16_t>(rng.engine()()), static_cast<std::int16_t>(rng.engine()())};
    if (n > 2) v[1].im = -32768;
    for (size_t o : {0, 2, 4}) {
      vt::Guarded<c16s> gs(n, o), gd(n, 0), ge(n, 12);
      gs.assign(v);
      ext(gs.data(), gd.data(), ge.data(), n);
      for (int k = 0; k < n; ++k) {
        ASSERT_EQ(gd[k].re, v[k].re);
        ASSERT_EQ(gd[k].im, v[k].im);
        ASSERT_EQ(ge[k].re, v[n - 1 - k].re);
        ASSERT_EQ(ge[k].im, conj16_model(v[n - 1 - k].im));
      }
      ASSERT_TRUE(gd.canaries_intact() && ge.canaries_intact());  // len 0 writes nothing
    }
  }
}

// ---- reversal ----

template <class T>
void flip_sweep(const char* out_name, const char* in_name) {
  auto out = vt::fn<void(const T*, T*, int)>(out_name);
  auto in = vt::fn<void(T*, int)>(in_name);
  vt::Rng rng(16);
  std::vector<int> lengths = short_lengths();
  for (int n : {100, 101, 1000, 1031}) lengths.push_back(n);
  for (int n : lengths) {
    if (n == 0) continue;
    std::vector<T> v(n);
    for (auto& e : v) e = static_cast<T>(rng.engine()());
    for (size_t os : offsets<T>())
      for (size_t od : offsets<T>()) {
        vt::Guarded<T> gs(n, os), gd(n, od), gi(n, od);
        gs.assign(v);
        gi.assign(v);
        out(gs.data(), gd.data(), n);
        in(gi.data(), n);
        const std::vector<T> got = gd.values(), got_in = gi.values();
        for (int k = 0; k < n; ++k) {
          ASSERT_EQ(got[k], v[n - 1 - k]) << out_name << " n " << n << " offsets " << os << "/" << od << " k " << k;
          ASSERT_EQ(got_in[k], v[n - 1 - k]) << in_name << " n " << n << " offset " << od << " k " << k;
        }
        ASSERT_TRUE(gd.canaries_intact() && gi.canaries_intact() && gs.canaries_intact());
      }
  }
}

TEST(Reversal, EveryElementSizeOffsetAndLength) {
  flip_sweep<std::uint8_t>("zq_ownsFlip_8u_J5", "zq_ownsFlip_8u_I_J5");
  flip_sweep<std::uint16_t>("zq_ownsFlip_16u_J5", "zq_ownsFlip_16u_I_J5");
  flip_sweep<std::uint32_t>("zq_ownsFlip_32f_J5", "zq_ownsFlip_32f_I_J5");  // floats move as their bits
}

TEST(Reversal, EntryTurnsAliasedCallIntoInPlace) {
  auto flip = VEK_FN(zq_zorsFlip_32f);
  float v[5] = {1, 2, 3, 4, 5}, w[5] = {};
  EXPECT_EQ(flip(v, v, 5), 0);
  EXPECT_EQ(v[0], 5.0f);
  EXPECT_EQ(v[4], 1.0f);
  EXPECT_EQ(v[2], 3.0f);
  EXPECT_EQ(flip(v, w, 1), 0);
  EXPECT_EQ(w[0], 5.0f);
  EXPECT_EQ(w[1], 0.0f);
  EXPECT_EQ(flip(nullptr, nullptr, 0), -8);  // the redirect comes first, then the in-place checks
  EXPECT_EQ(flip(v, nullptr, 0), -8);
  EXPECT_EQ(flip(v, w, 0), -6);
  EXPECT_EQ(VEK_FN(zq_zorsFlip_32f_I)(nullptr, 3), -8);
  EXPECT_EQ(VEK_FN(zq_zorsFlip_32f_I)(v, -1), -6);
}

// ---- spectrum products ----

// The model of the Perm product: the real positions multiplied, then the complex pairs.
template <class R>
std::vector<R> perm_model(const std::vector<R>& a, const std::vector<R>& b) {
  const int n = static_cast<int>(a.size());
  std::vector<R> d(n);
  const int r = n % 2 == 0 && n > 1 ? 2 : 1;
  for (int i = 0; i < r; ++i) d[i] = a[i] * b[i];
  for (int i = r; i + 1 < n; i += 2) {
    d[i] = a[i] * b[i] - a[i + 1] * b[i + 1];
    d[i + 1] = a[i + 1] * b[i] + a[i] * b[i + 1];
  }
  return d;
}
// The Pack product with the conjugate of the in-place operand d.
std::vector<float> pack_conj_model(const std::vector<float>& s, const std::vector<float>& d) {
  const int n = static_cast<int>(s.size());
  std::vector<float> r(n);
  r[0] = s[0] * d[0];
  if (n % 2 == 0 && n > 1) r[n - 1] = d[n - 1] * s[n - 1];
  for (int i = 1; i + 1 < n; i += 2) {
    const float sr = s[i], si = s[i + 1], dr = d[i], di = -d[i + 1];
    r[i] = sr * dr - si * di;
    r[i + 1] = si * dr + sr * di;
  }
  return r;
}

template <class R>
void expect_agree(const vt::Guarded<R>& out, const std::vector<R>& model, const char* what) {
  const std::vector<R> got = out.values();
  for (size_t k = 0; k < model.size(); ++k)
    ASSERT_TRUE(agrees(got[k], model[k])) << what << " n " << model.size() << " position " << k << ": "
                                          << vt::hex(got[k]) << " model " << vt::hex(model[k]);
  ASSERT_TRUE(out.canaries_intact()) << what;
}

template <class R>
void perm_sweep(const char* out_name, const char* in_name) {
  auto out = vt::fn<int(const R*, const R*, R*, int)>(out_name);
  auto in = vt::fn<int(const R*, R*, int)>(in_name);
  vt::Rng rng(17);
  for (int n : short_lengths()) {
    if (n == 0) continue;
    auto a = reals<R>(n, rng, true), b = reals<R>(n, rng, true);
    const auto m = perm_model(a, b);
    for (size_t o : {0, 4, 8}) {
      vt::Guarded<R> ga(n, o), gb(n, 0), gd(n, o), gi(n, o);
      ga.assign(a);
      gb.assign(b);
      gi.assign(b);
      ASSERT_EQ(out(ga.data(), gb.data(), gd.data(), n), 0);
      expect_agree(gd, m, out_name);
      ASSERT_EQ(in(ga.data(), gi.data(), n), 0);
      expect_agree(gi, m, in_name);
      // dst equal to src2, then equal to src1: both run in place.
      gi.assign(b);
      ASSERT_EQ(out(ga.data(), gi.data(), gi.data(), n), 0);
      expect_agree(gi, m, "aliased second operand");
      gi.assign(a);
      ASSERT_EQ(out(gi.data(), gb.data(), gi.data(), n), 0);
      expect_agree(gi, perm_model(b, a), "aliased first operand");
    }
  }
}

TEST(SpectrumProducts, PermAgainstPlainLoops) {
  perm_sweep<float>("zq_zorsMulPerm_32f", "zq_zorsMulPerm_32f_I");
  perm_sweep<double>("zq_zorsMulPerm_64f", "zq_zorsMulPerm_64f_I");
}

TEST(SpectrumProducts, PackConjAgainstPlainLoop) {
  auto pc = VEK_FN(zq_zorsMulPackConj_32f_I);
  vt::Rng rng(18);
  for (int n : short_lengths()) {
    if (n == 0) continue;
    auto s = reals<float>(n, rng, true), d = reals<float>(n, rng, true);
    const auto m = pack_conj_model(s, d);
    for (size_t o : {0, 4, 8, 12}) {
      vt::Guarded<float> gs(n, 0), gd(n, o);
      gs.assign(s);
      gd.assign(d);
      ASSERT_EQ(pc(gs.data(), gd.data(), n), 0);
      expect_agree(gd, m, "pack conj");
    }
  }
  // The worked example: the conjugate is taken of the in-place operand.
  float s3[3] = {1, 2, 3}, d3[3] = {4, 5, 6};
  ASSERT_EQ(pc(s3, d3, 3), 0);
  EXPECT_EQ(d3[0], 4.0f);
  EXPECT_EQ(d3[1], 28.0f);
  EXPECT_EQ(d3[2], 3.0f);
}

TEST(SpectrumProducts, ChecksAfterAliasing) {
  float x[4] = {1, 2, 3, 4};
  auto perm = VEK_FN(zq_zorsMulPerm_32f);
  EXPECT_EQ(perm(nullptr, x, x, 0), -8);  // becomes the in-place call with a null source
  EXPECT_EQ(perm(x, nullptr, nullptr, 4), -8);  // dst equal to src2: in place, then -8
  EXPECT_EQ(perm(x, x, nullptr, 4), -8);
  EXPECT_EQ(perm(x, x, x + 1, 0), -6);
  EXPECT_EQ(VEK_FN(zq_zorsMulPerm_64f_I)(nullptr, nullptr, 0), -8);
  EXPECT_EQ(VEK_FN(zq_zorsMulPackConj_32f_I)(x, x, 0), -6);
  // len 1: position 0 only; len 2: two reals; len 3: a real and one complex pair.
  float a[3] = {2, 3, 5}, b[3] = {7, 11, 13}, d[3] = {-1, -1, -1};
  perm(a, b, d, 1);
  EXPECT_EQ(d[0], 14.0f);
  EXPECT_EQ(d[1], -1.0f);
  perm(a, b, d, 2);
  EXPECT_EQ(d[1], 33.0f);
  EXPECT_EQ(d[2], -1.0f);
  perm(a, b, d, 3);
  EXPECT_EQ(d[1], 3.0f * 11 - 5.0f * 13);
  EXPECT_EQ(d[2], 5.0f * 11 + 3.0f * 13);
}

// ---- the spectrum products against FFTW's real transforms ----

// FFTW opened by its full path, its real-to-complex transform of both precisions.
struct Fftw {
  void* lib = nullptr;
  void* (*plan)(int, void*, void*, unsigned) = nullptr;
  void (*execute)(void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  Fftw(const char* path, const char* prefix) {
    lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    auto sym = [&](const char* s) { return dlsym(lib, (std::string(prefix) + s).c_str()); };
    plan = reinterpret_cast<decltype(plan)>(sym("plan_dft_r2c_1d"));
    execute = reinterpret_cast<decltype(execute)>(sym("execute"));
    destroy = reinterpret_cast<decltype(destroy)>(sym("destroy_plan"));
  }
  bool ok() const { return plan && execute && destroy; }
  // The spectrum X_0 .. X_(n/2) of x.
  template <class R>
  std::vector<std::complex<R>> r2c(std::vector<R> x) {
    std::vector<std::complex<R>> out(x.size() / 2 + 1);
    void* p = plan(static_cast<int>(x.size()), x.data(), out.data(), 1u << 6 /* FFTW_ESTIMATE */);
    execute(p);
    destroy(p);
    return out;
  }
};

template <class R>
Fftw& fftw() {
  static Fftw f(sizeof(R) == 4 ? "/usr/lib/x86_64-linux-gnu/libfftw3f.so.3" : "/usr/lib/x86_64-linux-gnu/libfftw3.so.3",
                sizeof(R) == 4 ? "fftwf_" : "fftw_");
  return f;
}

// The Perm or Pack layout of a spectrum.
template <class R>
std::vector<R> packed(const std::vector<std::complex<R>>& X, int n, bool perm) {
  std::vector<R> p(n);
  p[0] = X[0].real();
  int at = 1;
  if (perm && n % 2 == 0) p[at++] = X[n / 2].real();
  for (int k = 1; k <= (n - 1) / 2; ++k) {
    p[at++] = X[k].real();
    p[at++] = X[k].imag();
  }
  if (!perm && n % 2 == 0) p[at++] = X[n / 2].real();
  return p;
}

template <class R>
void spectrum_oracle(int n, bool perm) {
  auto& f = fftw<R>();
  ASSERT_TRUE(f.ok()) << "FFTW is installed by tools/install-deps.sh";
  vt::Rng rng(19 + n);
  std::vector<R> x(n), y(n);
  rng.fill(x.data(), n);
  rng.fill(y.data(), n);
  // Cyclic convolution (Perm) or correlation r[m] = sum x[j + m] y[j] (Pack with conj of y),
  // summed in long double.
  std::vector<R> z(n);
  long double scale = 0;
  for (int m = 0; m < n; ++m) {
    long double s = 0;
    for (int j = 0; j < n; ++j) s += perm ? (long double)x[j] * y[(m - j + n) % n] : (long double)x[(j + m) % n] * y[j];
    z[m] = static_cast<R>(s);
  }
  for (int j = 0; j < n; ++j) scale += std::fabs((long double)x[j]) * n;
  const auto X = packed(f.r2c(x), n, perm), Y = packed(f.r2c(y), n, perm), Z = packed(f.r2c(z), n, perm);
  std::vector<R> got = Y;
  const char* name = !perm ? "zq_zorsMulPackConj_32f_I" : sizeof(R) == 4 ? "zq_zorsMulPerm_32f_I" : "zq_zorsMulPerm_64f_I";
  ASSERT_EQ(vt::fn<int(const R*, R*, int)>(name)(X.data(), got.data(), n), 0);
  const long double tol = 8 * std::numeric_limits<R>::epsilon() * std::log2(2.0L * n) * scale;
  for (int k = 0; k < n; ++k)
    ASSERT_LE(std::fabs((long double)got[k] - Z[k]), tol) << (perm ? "Perm" : "Pack") << " n " << n << " position " << k;
}

TEST(SpectrumProducts, PermIsTheSpectrumOfTheCyclicConvolution) {
  for (int n : {1, 2, 3, 4, 5, 8, 15, 16, 31, 64, 100, 255, 1024}) {
    spectrum_oracle<float>(n, true);
    spectrum_oracle<double>(n, true);
  }
}

TEST(SpectrumProducts, PackConjIsTheSpectrumOfTheCyclicCorrelation) {
  for (int n : {1, 2, 3, 4, 5, 8, 15, 16, 31, 64, 100, 255, 1024}) spectrum_oracle<float>(n, false);
}

}  // namespace
