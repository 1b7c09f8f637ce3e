// The forms of the prime-factor kernels:
// - the first-pass butterflies of radices 6, 7, 8, 11, 13 and 16 instantiated with a counting
//   value: their products by real constants and by roots per transform (6: 4, 8: 2, 16: 12 by
//   √½, cos(π/8) and sin(π/8) in double precision and 12 root products in single precision, 7: 18,
//   11: 50, 13: 72), each form's result the DFT of its inputs;
// - an impulse at x_1 through the first passes of radices 6, 8 and 16: the components that are
//   exactly 0, 1 or −1 come out exactly so;
// - the twiddle passes of radices 7, 11 and 13, both precisions and directions, bit for bit
//   against a scalar model of their order (twiddle product, then s_k, d_k, y_0 = (s_1 + … + s_h) + x_0,
//   A_m = (Σ c·s_k) + x_0, D_m = Σ σ·d_k with the negative terms subtracted, y_m = A_m ∓ i·D_m), in
//   every form: interleaved (odd R), lane layouts (block counts 1 and 2) and the final pass (block
//   count 0), single precision's pairs with R ≡ 2 (mod 4) aligned and 8 bytes off, in place;
// - single-precision passes with R ≡ 2 (mod 4) multiply column 0 by its table entries: an Inf in
//   column 0 times the entry 1 + 0i gives NaN (Inf·0), and a NaN entry reaches column 0;
// - the interleaved first passes of radices 6, 8 (double) and 16 give the bits of the split first
//   passes, whose forms are the same.
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dft_testing.hpp"
#include "primitives/dft/pfa_constants.hpp"
#include "primitives/dft/pfa_engine.h"
#include "primitives/dft/pfa_kernels.hpp"

namespace {

template <class R>
using cx = vek::complex_t<R>;
using lcx = std::complex<long double>;

// ---- counting ----

struct tally {
  int scale = 0, rotate = 0;
};
tally* counter = nullptr;

// A complex value in long double that counts the products the forms take.
struct counted {
  lcx v;
};
counted v_add(counted a, counted b) { return {a.v + b.v}; }
counted v_sub(counted a, counted b) { return {a.v - b.v}; }
template <class R>
counted v_scale(R c, counted z) {
  ++counter->scale;
  return {(long double)c * z.v};
}
counted v_plus_i(counted A, counted B) { return {A.v + lcx(0, 1) * B.v}; }
counted v_minus_i(counted A, counted B) { return {A.v - lcx(0, 1) * B.v}; }
template <bool Inv>
counted v_quarter(counted z) {
  return {(Inv ? lcx(0, 1) : lcx(0, -1)) * z.v};
}
template <class R, bool Inv>
counted v_rotate(counted z, R c, R s) {
  ++counter->rotate;
  return {z.v * (Inv ? std::conj(lcx(c, s)) : lcx(c, s))};
}

template <class R, int P>
void count_form(int want_scale, int want_rotate) {
  for (bool inv : {false, true}) {
    tally t;
    counter = &t;
    counted z[P];
    std::vector<lcx> x(P);
    for (int i = 0; i < P; ++i) x[i] = z[i].v = lcx(std::cos(1.0L + i * i), std::sin(0.5L * i - 2));
    if (inv)
      vek::dft::pfa::first_dft<R, P, true>(z);
    else
      vek::dft::pfa::first_dft<R, P, false>(z);
    counter = nullptr;
    EXPECT_EQ(t.scale, want_scale) << P << " " << sizeof(R);
    EXPECT_EQ(t.rotate, want_rotate) << P << " " << sizeof(R);
    const auto X = dt::dft(x, inv ? 1 : -1);
    for (int k = 0; k < P; ++k)
      EXPECT_LE(std::abs(z[k].v - X[k]), 64 * std::numeric_limits<R>::epsilon()) << P << " " << inv << " " << k;
  }
}

TEST(PfaForms, FirstPassProductCounts) {
  count_form<double, 6>(4, 0);
  count_form<float, 6>(4, 0);
  count_form<double, 8>(2, 0);
  count_form<float, 8>(2, 0);
  count_form<double, 16>(12, 0);
  count_form<float, 16>(0, 12);
  count_form<double, 7>(18, 0);
  count_form<float, 7>(18, 0);
  count_form<double, 11>(50, 0);
  count_form<float, 11>(50, 0);
  count_form<double, 13>(72, 0);
  count_form<float, 13>(72, 0);
}

// The radix-16 double form takes four products by each of its three constants.
struct by_constant {
  long double c;
  int n = 0;
};
std::vector<by_constant>* constants_seen = nullptr;
struct counted16 {
  lcx v;
};
counted16 v_add(counted16 a, counted16 b) { return {a.v + b.v}; }
counted16 v_sub(counted16 a, counted16 b) { return {a.v - b.v}; }
counted16 v_scale(double c, counted16 z) {
  bool found = false;
  for (auto& e : *constants_seen)
    if (e.c == c) ++e.n, found = true;
  if (!found) constants_seen->push_back({c, 1});
  return {(long double)c * z.v};
}
template <bool Inv>
counted16 v_quarter(counted16 z) {
  return {(Inv ? lcx(0, 1) : lcx(0, -1)) * z.v};
}

TEST(PfaForms, RadixSixteenFourProductsByEachConstant) {
  std::vector<by_constant> seen;
  constants_seen = &seen;
  counted16 z[16];
  for (int i = 0; i < 16; ++i) z[i].v = lcx(i, 1);
  vek::dft::pfa::form_dif16<double, false>(z);
  constants_seen = nullptr;
  ASSERT_EQ(seen.size(), 3u);
  for (const auto& e : seen) EXPECT_EQ(e.n, 4) << (double)e.c;
}

// ---- an impulse through the first passes of the even radices ----

template <class R>
struct first_of;
#define DT_FIRST(R, T)                                                                                    \
  template <>                                                                                             \
  struct first_of<R> {                                                                                    \
    static auto get(int q, bool inv) -> void (*)(const cx<R>*, int, cx<R>*, int, int, const int*) {       \
      switch (q) {                                                                                        \
        case 6: return inv ? VEK_FN(zq_ownscDftInv_Prime6_##T) : VEK_FN(zq_ownscDftFwd_Prime6_##T);       \
        case 8: return inv ? VEK_FN(zq_ownscDftInv_Prime8_##T) : VEK_FN(zq_ownscDftFwd_Prime8_##T);       \
        case 16: return inv ? VEK_FN(zq_ownscDftInv_Prime16_##T) : VEK_FN(zq_ownscDftFwd_Prime16_##T);    \
      }                                                                                                   \
      return nullptr;                                                                                     \
    }                                                                                                     \
  };
DT_FIRST(double, 64fc)
DT_FIRST(float, 32fc)
#undef DT_FIRST

template <class R>
class PfaFormsTyped : public ::testing::Test {};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(PfaFormsTyped, Precisions);

TYPED_TEST(PfaFormsTyped, ImpulseGivesExactZerosAndOnes) {
  using R = TypeParam;
  for (int q : {6, 8, 16})
    for (bool inv : {false, true}) {
      const bool lane = sizeof(R) == 8 ? q % 2 == 0 : q % 4 == 0;
      const int W = sizeof(R) == 8 ? 2 : 4;
      std::vector<cx<R>> x(q, cx<R>{0, 0}), y(q);
      x[1] = cx<R>{1, 0};
      const int index[] = {0};
      first_of<R>::get(q, inv)(x.data(), 1, y.data(), 1, 1, index);
      const R* o = reinterpret_cast<const R*>(y.data());
      for (int k = 0; k < q; ++k) {
        const R re = lane ? o[2 * W * (k / W) + k % W] : o[2 * k];
        const R im = lane ? o[2 * W * (k / W) + k % W + W] : o[2 * k + 1];
        // exp(∓2πi·k/q): exact parts where 4k/q is an integer.
        const long double a = 2 * 3.14159265358979323846264338327950288L * k / q;
        const long double er = std::cos(a), ei = (inv ? 1 : -1) * std::sin(a);
        if ((4 * k) % q == 0) {
          EXPECT_EQ(re, R(std::lround(er))) << q << " " << inv << " " << k;
          EXPECT_EQ(im, R(std::lround(ei))) << q << " " << inv << " " << k;
        } else {
          EXPECT_LE(std::fabs(re - er), 2 * std::numeric_limits<R>::epsilon()) << q << " " << k;
          EXPECT_LE(std::fabs(im - ei), 2 * std::numeric_limits<R>::epsilon()) << q << " " << k;
        }
      }
    }
}

// The interleaved and the split first passes of radices 6, 8 (double precision; single precision's
// split radix 8 is decimation in time) and 16 compute the same forms: the same bits in the same
// work-area layout.
TYPED_TEST(PfaFormsTyped, InterleavedFirstPassesGiveTheSplitBits) {
  using R = TypeParam;
  using C = cx<R>;
  vt::Rng rng(107);
  for (int q : {6, 8, 16}) {
    if (q == 8 && sizeof(R) == 4) continue;
    for (bool inv : {false, true}) {
      const std::string name = std::string("zq_ownscrDft") + (inv ? "Inv" : "Fwd") + "_Prime" + std::to_string(q) +
          (sizeof(R) == 8 ? "_64f" : "_32f");
      const auto split = vt::fn<void(const R*, const R*, int, R*, int, int, const int*)>(name.c_str());
      for (int count : {1, 3, 4, 5}) {
        const int stride = 2, blocks = 2, len = stride * count * q + 3;
        const std::vector<int> index = {3, 0};
        std::vector<C> x(len), y(blocks * count * q);
        rng.fill(x.data(), len);
        std::vector<R> re(len), im(len), w(2 * blocks * count * q);
        for (int i = 0; i < len; ++i) re[i] = x[i].re, im[i] = x[i].im;
        first_of<R>::get(q, inv)(x.data(), stride, y.data(), count, blocks, index.data());
        split(re.data(), im.data(), stride, w.data(), count, blocks, index.data());
        const R* a = reinterpret_cast<const R*>(y.data());
        for (size_t i = 0; i < w.size(); ++i)
          ASSERT_TRUE(vt::same_bits(a[i], w[i])) << q << " " << inv << " " << count << " " << i;
      }
    }
  }
}

// ---- the twiddle passes of radices 7, 11 and 13 against their scalar order ----

template <class R>
struct fact_of;
#define DT_FACT(R, T)                                                                                    \
  template <>                                                                                            \
  struct fact_of<R> {                                                                                    \
    static auto get(int p, bool inv) -> void (*)(const cx<R>*, cx<R>*, int, int, const void*) {          \
      switch (p) {                                                                                       \
        case 7: return inv ? VEK_FN(zq_ownscDftInv_Fact7_##T) : VEK_FN(zq_ownscDftFwd_Fact7_##T);        \
        case 11: return inv ? VEK_FN(zq_ownscDftInv_Fact11_##T) : VEK_FN(zq_ownscDftFwd_Fact11_##T);     \
        case 13: return inv ? VEK_FN(zq_ownscDftInv_Fact13_##T) : VEK_FN(zq_ownscDftFwd_Fact13_##T);     \
      }                                                                                                  \
      return nullptr;                                                                                    \
    }                                                                                                    \
    static auto get_small(int p, bool inv) -> void (*)(const cx<R>*, cx<R>*, std::int64_t, std::int64_t, \
                                                       const void*) {                                    \
      return p == 3 ? (inv ? VEK_FN(zq_ownscDftInv_Fact3_##T) : VEK_FN(zq_ownscDftFwd_Fact3_##T))        \
                    : (inv ? VEK_FN(zq_ownscDftInv_Fact5_##T) : VEK_FN(zq_ownscDftFwd_Fact5_##T));       \
    }                                                                                                    \
  };
DT_FACT(double, 64fc)
DT_FACT(float, 32fc)
#undef DT_FACT

// Offsets, in reals, of value v's real and imaginary parts in the interleaved or the lane layout.
template <class R>
std::pair<std::int64_t, std::int64_t> at(std::int64_t v, bool lane) {
  constexpr int W = sizeof(R) == 8 ? 2 : 4;
  if (!lane) return {2 * v, 2 * v + 1};
  const std::int64_t o = 2 * W * (v / W) + v % W;
  return {o, o + W};
}

// Where T(j, k) (k = 1 … p − 1) lies in the stage table of remaining length m, in reals.
template <class R>
std::pair<std::int64_t, std::int64_t> table_slot(int p, int m, int j, int k) {
  if (sizeof(R) == 8) {
    if (m % 2) return {2 * ((p - 1) * j + k - 1), 2 * ((p - 1) * j + k - 1) + 1};  // column form
    const std::int64_t e = 4 * ((p - 1) * (j / 2) + k - 1) + j % 2;                 // pair form
    return {e, e + 2};
  }
  if (m % 4 == 0) {  // group form
    const std::int64_t e = 8 * ((p - 1) * (j / 4) + k - 1) + j % 4;
    return {e, e + 4};
  }
  // Interleaved pair form: pairs (2c, 2c + 1), or (2c + 1, 2c + 2) after column 0's p − 1 slots.
  const int a = m % 2 ? j - 1 : j;
  const std::int64_t start = m % 2 ? 2 * (p - 1) : 0;
  const std::int64_t e = start + 4 * ((p - 1) * (a / 2) + k - 1) + 2 * (a % 2);
  return {e, e + 1};
}

// The scalar model of one column: twiddle products, then the symmetric butterfly in its order.
template <class R>
std::vector<cx<R>> model_column(int p, bool inv, std::vector<cx<R>> x, const std::vector<cx<R>>& w, bool product0) {
  const int h = (p - 1) / 2;
  for (int k = 1; k < p; ++k) {
    if (!product0) continue;
    const R xr = x[k].re, xi = x[k].im, wr = w[k].re, wi = w[k].im;
    x[k] = inv ? cx<R>{xr * wr + xi * wi, xi * wr - xr * wi} : cx<R>{xr * wr - xi * wi, xi * wr + xr * wi};
  }
  std::vector<cx<R>> s(h + 1), d(h + 1), y(p);
  for (int k = 1; k <= h; ++k) {
    s[k] = cx<R>{x[k].re + x[p - k].re, x[k].im + x[p - k].im};
    d[k] = cx<R>{x[k].re - x[p - k].re, x[k].im - x[p - k].im};
  }
  auto cos_of = [&](int r) { return p == 7 ? vek::dft::pfa::radix_roots<R, 7>::c[r - 1]
                                   : p == 11 ? vek::dft::pfa::radix_roots<R, 11>::c[r - 1]
                                             : vek::dft::pfa::radix_roots<R, 13>::c[r - 1]; };
  auto sin_of = [&](int r) { return -(p == 7 ? vek::dft::pfa::radix_roots<R, 7>::s[r - 1]
                                      : p == 11 ? vek::dft::pfa::radix_roots<R, 11>::s[r - 1]
                                                : vek::dft::pfa::radix_roots<R, 13>::s[r - 1]); };
  cx<R> y0 = s[1];
  for (int k = 2; k <= h; ++k) y0 = cx<R>{y0.re + s[k].re, y0.im + s[k].im};
  y[0] = cx<R>{y0.re + x[0].re, y0.im + x[0].im};
  for (int m = 1; m <= h; ++m) {
    cx<R> A{}, D{};
    for (int k = 1; k <= h; ++k) {
      const int res = m * k % p, r = res <= h ? res : p - res;
      const R c = cos_of(r), sg = sin_of(r);
      const cx<R> cs{c * s[k].re, c * s[k].im}, sd{sg * d[k].re, sg * d[k].im};
      if (k == 1) {
        A = cs;
        D = sd;  // the term of k = 1 is always added (r = 1)
      } else {
        A = cx<R>{A.re + cs.re, A.im + cs.im};
        D = res <= h ? cx<R>{D.re + sd.re, D.im + sd.im} : cx<R>{D.re - sd.re, D.im - sd.im};
      }
    }
    A = cx<R>{A.re + x[0].re, A.im + x[0].im};
    const cx<R> minus{A.re + D.im, A.im - D.re}, plus{A.re - D.im, A.im + D.re};  // A − i·D, A + i·D
    y[m] = inv ? plus : minus;
    y[p - m] = inv ? minus : plus;
  }
  return y;
}

TYPED_TEST(PfaFormsTyped, TwiddlePassesFollowTheirOrderBitForBit) {
  using R = TypeParam;
  constexpr int W = sizeof(R) == 8 ? 2 : 4;
  vt::Rng rng(101);
  const std::vector<int> lengths =
      sizeof(R) == 8 ? std::vector<int>{1, 3, 5, 9, 2, 4, 6, 10} : std::vector<int>{1, 3, 5, 2, 6, 10, 4, 8, 12};
  for (int p : {7, 11, 13})
    for (int m : lengths)
      for (int blocks : {0, 1, 2})
        for (bool inv : {false, true})
          for (int variant = 0; variant < 3; ++variant) {  // 0 apart and aligned, 1 in place, 2 eight bytes off
            const bool lane_in = m % W == 0;
            if (blocks == 0 && !lane_in) continue;  // no final pass from the interleaved layout
            const bool lane_out = lane_in && blocks != 0;
            const int nb = blocks == 0 ? 1 : blocks, n = p * m;
            std::vector<cx<R>> x(n * nb);
            rng.fill(x.data(), x.size());
            std::vector<std::vector<cx<R>>> T(m, std::vector<cx<R>>(p, cx<R>{1, 0}));
            std::vector<R> table(2 * (p - 1) * m + 8, std::numeric_limits<R>::quiet_NaN());
            for (int j = 0; j < m; ++j)
              for (int k = 1; k < p; ++k) {
                if (j == 0 && m % 2) continue;  // column 0 of an odd length has no slots
                rng.fill(&T[j][k], 1);
                const auto [a, c] = table_slot<R>(p, m, j, k);
                table[a] = T[j][k].re, table[c] = T[j][k].im;
              }
            const int off = variant == 2 ? 8 / int(sizeof(R)) : 0;
            std::vector<R> in(2 * n * nb + 2 * off + 4), out(in.size(), R(0));
            for (int v = 0; v < n * nb; ++v) {
              const auto [a, c] = at<R>(v, lane_in);
              in[off + a] = x[v].re, in[off + c] = x[v].im;
            }
            auto* src = reinterpret_cast<cx<R>*>(in.data() + off);
            auto* dst = variant == 1 ? src : reinterpret_cast<cx<R>*>(out.data() + off);
            fact_of<R>::get(p, inv)(src, dst, m, blocks, table.data());
            const R* y = reinterpret_cast<const R*>(dst);
            for (int b = 0; b < nb; ++b)
              for (int j = 0; j < m; ++j) {
                std::vector<cx<R>> col(p);
                for (int r = 0; r < p; ++r) col[r] = x[b * n + r * m + j];
                const auto Y = model_column<R>(p, inv, col, T[j], !(j == 0 && m % 2 == 1));
                for (int s = 0; s < p; ++s) {
                  const auto [a, c] = at<R>(b * n + s * m + j, lane_out);
                  ASSERT_TRUE(vt::same_bits(y[a], Y[s].re) && vt::same_bits(y[c], Y[s].im))
                      << "p " << p << " m " << m << " B " << blocks << " inv " << inv << " variant " << variant
                      << " b " << b << " j " << j << " s " << s;
                }
              }
          }
}

// Column 0 of a single-precision pass with R ≡ 2 (mod 4): multiplied by its entries, so an Inf in
// it times the entry 1 + 0i gives NaN (Inf·0), and a NaN entry reaches it.
TEST(PfaForms, SingleColumnZeroIsMultipliedWhenTheLengthIsEven) {
  using R = float;
  constexpr R inf = std::numeric_limits<R>::infinity(), nan = std::numeric_limits<R>::quiet_NaN();
  vt::Rng rng(103);
  for (int p : {3, 5, 7, 11, 13})
    for (int m : {2, 6, 10})
      for (bool inv : {false, true})
        for (int trial = 0; trial < 2; ++trial)
          for (int variant = 0; variant < 2; ++variant) {  // aligned, eight bytes off
            const int n = p * m, off = variant ? 2 : 0;
            std::vector<R> in(2 * n + 4), out(2 * n + 4, 0), table(2 * (p - 1) * m);
            rng.fill(in.data(), in.size());
            for (int j = 0; j < m; ++j)
              for (int k = 1; k < p; ++k) {
                const auto [a, c] = table_slot<R>(p, m, j, k);
                table[a] = 1, table[c] = 0;
              }
            if (trial == 0) {
              in[off + 2 * m] = inf;  // row 1, column 0: (Inf, y) · (1 + 0i) = (Inf, NaN)
            } else {
              const auto [a, c] = table_slot<R>(p, m, 0, 1);
              table[a] = nan;
            }
            auto* src = reinterpret_cast<const cx<R>*>(in.data() + off);
            auto* dst = reinterpret_cast<cx<R>*>(out.data() + off);
            if (p <= 5)
              fact_of<R>::get_small(p, inv)(src, dst, m, 1, table.data());
            else
              fact_of<R>::get(p, inv)(src, dst, m, 1, table.data());
            for (int s = 0; s < p; ++s) {
              EXPECT_TRUE(std::isnan(dst[s * m].re) || std::isnan(dst[s * m].im))
                  << p << " " << m << " " << inv << " " << trial << " " << s;
              for (int j = 1; j < m; ++j)
                EXPECT_TRUE(std::isfinite(dst[s * m + j].re) && std::isfinite(dst[s * m + j].im)) << p << " " << j;
            }
          }
}

}  // namespace
