// The small-radix double complex kernels of lengths 2 to 64, reached through the exported tables:
// every length and direction against FFTW (double and long double) and against the exact roots
// (the full matrix from unit impulses); the contract bit for bit (impulse at x_0, in place = out
// of place = overlapping, the scale applied once, the other scale field ignored, 8-byte alignment
// with guards at exactly n elements, the direction relations, conjugate symmetry of real input,
// NaN isolation of Im X_0); the forms run in a scalar model bit for bit and counted; the commit
// installing the pair through the public layer, and transforms through it against FFTW.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dft/dft_node.hpp"
#include "dft/kernel/smallradix/arith.hpp"
#include "dft/kernel/smallradix/radix2_parts.hpp"
#include "dft/kernel/smallradix/members.hpp"
#include "dft_support.hpp"
#include "smallradix_model.hpp"
#include "smallradix_support.hpp"
#include "vek_test.hpp"

namespace {

namespace sr = vek::dft::smallradix;
using C = std::complex<double>;
using CL = std::complex<long double>;
using i64 = int64_t;
using namespace srt;

struct member {
  int n;
  sr::method how;
  int first, second;
};
#define VEK_SMALLRADIX_ROW(n, m, p, q) {n, sr::method::m, p, q},
constexpr member members[] = {VEK_SMALLRADIX_MEMBERS(VEK_SMALLRADIX_ROW)};
#undef VEK_SMALLRADIX_ROW

// True when the length's form (its passes included) has no twiddle stage and no complex-valued
// Rader form: the forward and the inverse are then mirror images bit for bit (the split Rader form
// shares everything but the sign of its output pairs between the directions).
// The argument is a shape key (a length, or a variant: length + 100·v).
#define VEK_SMALLRADIX_ROW(n, m, p, q) {n, sr::method::m, p, q},
constexpr member variants[] = {VEK_SMALLRADIX_VARIANTS(VEK_SMALLRADIX_ROW)};
#undef VEK_SMALLRADIX_ROW
bool mirror_exact(int key) {
  auto exact = [](const member& m) {
    if (m.how == sr::method::twiddle || m.how == sr::method::rader) return false;
    if (m.how == sr::method::prime_factor) return mirror_exact(m.first) && mirror_exact(m.second);
    return true;
  };
  for (const member& m : key < 100 ? std::vector<member>(std::begin(members), std::end(members))
                                   : std::vector<member>(std::begin(variants), std::end(variants)))
    if (m.n == key) return exact(m);
  return false;
}

// FFTW in long double, the reference of the accuracy bounds.
const dftt::fftw_api<long double>& fftw_l() {
  static dftt::fftw_api<long double> a("/usr/lib/x86_64-linux-gnu/libfftw3l.so.3", "fftwl_");
  return a;
}
std::vector<CL> fftw_long(int n, const std::vector<C>& x, int sign) {
  std::vector<CL> in(n), out(n);
  for (int i = 0; i < n; ++i) in[i] = CL(x[i].real(), x[i].imag());
  const dftt::iodim d{n, 1, 1};
  void* p = fftw_l().plan(1, &d, 0, nullptr, in.data(), out.data(), sign, dftt::fftw_estimate);
  fftw_l().execute(p);
  fftw_l().destroy(p);
  return out;
}

TEST(SmallRadix, TablesHoldSixtyThreeKernelsPerDirection) {
  // Entry n - 2 is length n: a unit impulse at x_1 gives X_1 = W_n^1 to rounding.
  for (bool forward : {true, false}) {
    std::vector<const void*> seen;
    for (int n = 2; n <= 64; ++n) {
      kernel_1d_fn f = table(forward)[n - 2];
      ASSERT_NE(f, nullptr) << n;
      for (const void* s : seen) EXPECT_NE(s, reinterpret_cast<const void*>(f)) << n;
      seen.push_back(reinterpret_cast<const void*>(f));
      std::vector<C> x(n, C(0, 0));
      x[1] = 1;
      const auto y = run(n, forward, x, 1.0);
      const long double a = (forward ? -2 : 2) * 3.14159265358979323846264338327950288L / n;
      EXPECT_NEAR(y[1].real(), static_cast<double>(cosl(a)), 1e-15) << n;
      EXPECT_NEAR(y[1].imag(), static_cast<double>(sinl(a)), 1e-15) << n;
    }
  }
  // Both tables are 63 pointers (504 bytes) exported under their names; no kernel has a name.
  for (bool forward : {true, false}) {
    Dl_info info;
    ElfW(Sym)* sym = nullptr;
    ASSERT_NE(dladdr1(static_cast<const void*>(table(forward)), &info, reinterpret_cast<void**>(&sym), RTLD_DL_SYMENT), 0);
    ASSERT_NE(sym, nullptr);
    EXPECT_EQ(sym->st_size, 504u);
    EXPECT_STREQ(info.dli_sname, forward ? "vek_dft_qj_zsmallradix_forward" : "vek_dft_qj_zsmallradix_inverse");
    ASSERT_NE(dladdr1(reinterpret_cast<void*>(table(forward)[13]), &info, reinterpret_cast<void**>(&sym), RTLD_DL_SYMENT), 0);
    EXPECT_EQ(info.dli_sname == nullptr || std::strstr(info.dli_sname, "vek_") == nullptr, true);
  }
  EXPECT_EQ(sizeof members / sizeof members[0], 63u);
  for (int n = 2; n <= 64; ++n) EXPECT_EQ(members[n - 2].n, n);
}

TEST(SmallRadix, PassOrdersOfTheLongerLengths) {
  // The lengths of two coprime factors run the transforms of the first factor over the rows of
  // Good's map first, the second factor across them: 51 three 17-point rows, 52 four 13-point rows,
  // 57 three 19-point rows, 58 two 29-point rows, 62 two 31-point rows, 55 five 11-point rows,
  // 56 eight 7-point rows, 63 nine 7-point rows, 54 the 2-point level first; 60 four 15-point rows,
  // each a 3-point stage before a 5-point stage, then fifteen 4-point columns.
  struct order {
    int n, first, second;
  };
  const order orders[] = {{51, 17, 3}, {52, 13, 4}, {54, 2, 27}, {55, 11, 5}, {56, 7, 8},
                          {57, 19, 3}, {58, 29, 2}, {60, 15, 4}, {62, 31, 2}, {63, 7, 9}};
  for (const order& o : orders) {
    const member& m = members[o.n - 2];
    EXPECT_EQ(m.how, sr::method::prime_factor) << o.n;
    EXPECT_EQ(sr::length_of(m.first), o.first) << o.n;
    EXPECT_EQ(sr::length_of(m.second), o.second) << o.n;
  }
  // 64: four 16-point transforms of the stride-4 subsequences (each 4 × 4), then sixteen 4-point
  // transforms after the rotations.
  EXPECT_EQ(members[64 - 2].how, sr::method::twiddle);
  EXPECT_EQ(members[64 - 2].first, 16);
  EXPECT_EQ(members[64 - 2].second, 4);
  // 50: two 25-point halves first, each 5 × 5 with the mean-difference form on its rows and on the
  // column of the row sums.
  EXPECT_EQ(sr::length_of(members[50 - 2].first), 25);
  EXPECT_EQ(sr::plan<members[50 - 2].first>::first, 105);
  EXPECT_EQ(sr::column0_of<members[50 - 2].first>::key, 105);
  using fifteen = sr::plan<members[60 - 2].first>;
  EXPECT_EQ(fifteen::how, sr::method::prime_factor);
  EXPECT_EQ(sr::length_of(fifteen::first), 3);
  EXPECT_EQ(sr::length_of(fifteen::second), 5);
}

TEST(SmallRadix, RaderStagesOfThePrimes) {
  // The primes on the split form: p - 1 = b·q with b = 2 or 4 and the half-spectrum form of the odd
  // length q, as (p, q).
  // (31 and 61 take the 15-point form with its 3-point pass first, 43 the 21-point form 7 · 3; 47, 53
  // and 59 the split forms of 23, 13 and 29 as half-spectrum forms.)
  const std::pair<int, int> split[] = {{13, 3},   {19, 9},  {23, 11}, {29, 7},  {31, 215}, {37, 9},
                                       {43, 21},  {47, 23}, {53, 13}, {59, 29}, {61, 215}};
  for (const auto& [p, q] : split) {
    EXPECT_EQ(members[p - 2].how, sr::method::rader_split) << p;
    EXPECT_EQ(members[p - 2].second, q) << p;
    EXPECT_TRUE((p - 1) == 2 * sr::length_of(q) || (p - 1) == 4 * sr::length_of(q)) << p;
  }
  EXPECT_EQ(sr::plan<215>::how, sr::method::prime_factor);
  // 17 (p - 1 = 16) runs the split form over the 16-point radix-2 half-spectrum form.
  EXPECT_EQ(members[17 - 2].how, sr::method::rader_split);
  EXPECT_EQ(members[17 - 2].first, 3);
  EXPECT_EQ(members[17 - 2].second, 616);
  EXPECT_EQ(sr::plan<616>::how, sr::method::radix2_half_spectrum);
  EXPECT_EQ(sr::length_of(616), 16);
  // The Rader passes of 26, 39, 34, 38, 57, 46 and 62 (rotated roots of Good's numbering) run the split
  // form of their prime, its generator and half-spectrum form, with the root W^q.
  struct rotated_split {
    int key, how_first, how_second, root;
    sr::method how;
  };
#define VEK_SMALLRADIX_ROTATED(k) \
  rotated_split{k, sr::plan<k>::first, sr::plan<k>::second, sr::rader_root_of<k>::power, sr::plan<k>::how}
  for (const rotated_split& r : {VEK_SMALLRADIX_ROTATED(213), VEK_SMALLRADIX_ROTATED(313), VEK_SMALLRADIX_ROTATED(217),
                                 VEK_SMALLRADIX_ROTATED(219),
                                 VEK_SMALLRADIX_ROTATED(319), VEK_SMALLRADIX_ROTATED(223), VEK_SMALLRADIX_ROTATED(231)}) {
    const int p = r.key % 100;
    EXPECT_EQ(r.how, sr::method::rader_split) << r.key;
    EXPECT_EQ(r.root, r.key / 100) << r.key;
    EXPECT_EQ(r.how_first, members[p - 2].first) << r.key;
    EXPECT_EQ(r.how_second, members[p - 2].second) << r.key;
  }
#undef VEK_SMALLRADIX_ROTATED
  EXPECT_EQ(sr::rader_root_of<19>::power, 1);
  EXPECT_EQ(sr::plan<215>::first, 3);
  EXPECT_EQ(sr::plan<215>::second, 5);
  // No member runs the complex-valued Rader form; its 16-point stages of 17 (the form's own test
  // below) are radix-2 decimations in time: two 8-point transforms of the even and the odd elements,
  // each of two 4-point transforms, joined by radix-2 steps.
  for (const member& m : members) EXPECT_NE(m.how, sr::method::rader) << m.n;
  EXPECT_EQ(sr::rader_stages_of<17>::forward, 116);
  EXPECT_EQ(sr::rader_stages_of<17>::output, 116);
  EXPECT_EQ(sr::plan<116>::how, sr::method::twiddle);
  EXPECT_EQ(sr::plan<116>::second, 2);
  EXPECT_EQ(sr::plan<sr::plan<116>::first>::how, sr::method::twiddle);
  EXPECT_EQ(sr::plan<sr::plan<116>::first>::second, 2);
  // 41 (p - 1 = 40) runs the split form over its 40-point arrangement: the prime factors 5 · 8
  // forward, the mean-difference form first.
  EXPECT_EQ(members[41 - 2].how, sr::method::rader_split);
  EXPECT_EQ(members[41 - 2].first, 6);
  EXPECT_EQ(members[41 - 2].second, 640);
  EXPECT_EQ(sr::plan<640>::how, sr::method::half_spectrum40);
  EXPECT_EQ(sr::length_of(640), 40);
  EXPECT_EQ(sr::plan<sr::plan<640>::first>::how, sr::method::mean_difference5);
  EXPECT_EQ(sr::length_of(sr::plan<640>::second), 8);
  EXPECT_TRUE(sr::split40_rader<41>());
  EXPECT_FALSE(sr::split40_rader<17>());
  EXPECT_FALSE(sr::radix2_rader<41>());
}

TEST(SmallRadix, EveryLengthAgainstFftwBothDirections) {
  for (int n = 2; n <= 64; ++n)
    for (bool forward : {true, false})
      for (double scale : {1.0, 0.375}) {
        const auto x = random_input(n, 100 + n);
        auto copy = x;
        std::vector<C> ref(n);
        dftt::fftw_guru<double>({{n, 1, 1}}, {}, copy.data(), ref.data(), forward ? -1 : 1);
        for (auto& r : ref) r *= scale;
        const auto y = run(n, forward, x, scale);
        EXPECT_LT(dftt::rel_error(y.data(), ref.data(), n), 1e-15 * (4 + n)) << n << (forward ? " fwd" : " inv");
        const auto lref = fftw_long(n, x, forward ? -1 : 1);
        double worst = 0, top = 0;
        for (int j = 0; j < n; ++j) {
          const CL d = CL(y[j].real(), y[j].imag()) - lref[j] * static_cast<long double>(scale);
          worst = std::max(worst, static_cast<double>(std::abs(d)));
          top = std::max(top, static_cast<double>(std::abs(lref[j])) * scale);
        }
        EXPECT_LT(worst / top, 1e-15 * (4 + n)) << n;
      }
}

TEST(SmallRadix, FullMatrixAgainstExactRoots) {
  // Every coefficient within 1e-14 of e^(-/+2 pi i jk/n); the worst of each length is printed.
  std::string summary;
  for (int n = 2; n <= 64; ++n) {
    double worst = 0;
    for (bool forward : {true, false})
      for (int k = 0; k < n; ++k) {
        std::vector<C> x(n, C(0, 0));
        x[k] = 1;
        const auto y = run(n, forward, x, 1.0);
        for (int j = 0; j < n; ++j) {
          const long double a = (forward ? -2 : 2) * 3.14159265358979323846264338327950288L * ((j * k) % n) / n;
          const CL e(cosl(a), sinl(a));
          worst = std::max(worst, static_cast<double>(std::abs(CL(y[j].real(), y[j].imag()) - e)));
        }
      }
    EXPECT_LT(worst, 1e-14) << n;
    char line[48];
    std::snprintf(line, sizeof line, " %d:%.1e", n, worst);
    summary += line;
  }
  std::printf("worst coefficient error per length:%s\n", summary.c_str());
}

TEST(SmallRadix, ContractBitForBit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int n = 2; n <= 64; ++n)
    for (bool forward : {true, false}) {
      const kernel_1d_fn f = table(forward)[n - 2];
      const auto x = random_input(n, 7 * n);
      const auto y1 = run(n, forward, x, 1.0);
      // An impulse at x_0 gives the scale exactly.
      {
        std::vector<C> e(n, C(0, 0));
        e[0] = 1;
        const auto y = run(n, forward, e, 0.625);
        for (int j = 0; j < n; ++j) EXPECT_TRUE(same_bits(y[j], C(0.625, 0))) << n << " " << j;
      }
      // The scale is the last operation, rounded once; the other field is not read.
      for (double s : {0.1, -3.0, 1e-300}) {
        const auto ys = run(n, forward, x, s, nan);
        std::vector<C> want(n);
        for (int j = 0; j < n; ++j) want[j] = C(y1[j].real() * s, y1[j].imag() * s);
        EXPECT_TRUE(same_arrays(ys, want, n)) << n << " scale " << s;
      }
      // In place, and overlapping one element after and three before the input.
      scales sc(0.5, 0.5);
      const auto want = run(n, forward, x, 0.5);
      for (int shift : {0, 1, -3}) {
        std::vector<C> buf(n + 8, C(9, 9));
        std::copy(x.begin(), x.end(), buf.begin() + 4);
        EXPECT_EQ(f(buf.data() + 4, buf.data() + 4 + shift, &sc.node, nullptr), 0);
        const std::vector<C> got(buf.begin() + 4 + shift, buf.begin() + 4 + shift + n);
        EXPECT_TRUE(same_arrays(got, want, n)) << n << " shift " << shift;
      }
      // Arrays of exactly n elements at an 8-byte (not 16-byte) boundary, canaries around them.
      {
        vt::Guarded<double> in(2 * n, 8), out(2 * n, 8);
        std::memcpy(in.data(), x.data(), sizeof(C) * n);
        EXPECT_EQ(f(in.data(), out.data(), &sc.node, nullptr), 0);
        std::vector<C> got(n);
        std::memcpy(got.data(), out.data(), sizeof(C) * n);
        EXPECT_TRUE(same_arrays(got, want, n)) << n;
        EXPECT_TRUE(in.canaries_intact() && out.canaries_intact()) << n;
      }
      // Im X_0 stays finite with a NaN in one real part.
      {
        auto xn = x;
        xn[n / 2] = C(nan, xn[n / 2].imag());
        const auto y = run(n, forward, xn, 1.0);
        EXPECT_TRUE(std::isfinite(y[0].imag())) << n;
      }
    }
}

TEST(SmallRadix, DirectionsAreOneDataflow) {
  // The split Rader primes in their own arrangements (17, 41) and the prime-factor lengths whose prime
  // pass runs the split Rader form with a rotated root are mirror images too.
  for (int n : {17, 26, 34, 38, 39, 41, 46, 57, 62}) EXPECT_TRUE(mirror_exact(n)) << n;
  for (int n = 2; n <= 64; ++n) {
    const auto x = random_input(n, 11 * n);
    std::vector<C> xc(n);
    for (int k = 0; k < n; ++k) xc[k] = std::conj(x[k]);
    const auto f = run(n, true, x, 1.0), b = run(n, false, x, 1.0), fc = run(n, true, xc, 1.0);
    // inverse(x) = conj(forward(conj(x))) at every length.
    std::vector<C> want(n);
    for (int j = 0; j < n; ++j) want[j] = std::conj(fc[j]);
    EXPECT_TRUE(same_arrays(b, want, n)) << n;
    if (!mirror_exact(n)) continue;
    // inverse(x)[j] = forward(x)[(n - j) mod n] where no twiddle stage is involved.
    for (int j = 0; j < n; ++j) want[j] = f[(n - j) % n];
    EXPECT_TRUE(same_arrays(b, want, n)) << n << " mirror";
    // Real input gives exact conjugate pairs, imaginary input -conj.
    for (bool imaginary : {false, true}) {
      std::vector<C> r(n);
      for (int k = 0; k < n; ++k) r[k] = imaginary ? C(0, x[k].imag()) : C(x[k].real(), 0);
      for (bool forward : {true, false}) {
        const auto y = run(n, forward, r, 1.0);
        for (int j = 1; j < n; ++j) {
          const C m = imaginary ? -std::conj(y[n - j]) : std::conj(y[n - j]);
          EXPECT_TRUE(y[j] == m) << n << " " << j << (imaginary ? " imaginary" : " real");
        }
      }
    }
  }
  // The 2-point kernels are one function of the scale.
  const auto x = random_input(2, 3);
  EXPECT_TRUE(same_arrays(run(2, true, x, 0.3), run(2, false, x, 0.3), 2));
}

TEST(SmallRadix, ConstantInputGivesExactZeros) {
  // Lengths whose forms send a constant through radix-2, 4-point, 3-point and exact-turn stages
  // (the Rader lengths whose inner length is such a form: the bins other than 0 vanish exactly and
  // x_0 - (1/N)·N·x_0 rounds to zero).
  for (int n : {2, 3, 4, 6, 8, 9, 10, 12, 13, 16, 17, 18, 19, 24, 27, 32, 36, 37, 41, 48})
    for (bool forward : {true, false}) {
      const auto y = run(n, forward, std::vector<C>(n, C(1, 1)), 1.0);
      EXPECT_TRUE(same_bits(y[0], C(n, n))) << n;
      for (int j = 1; j < n; ++j) EXPECT_TRUE(y[j] == C(0, 0)) << n << " " << j << " " << y[j];
    }
}

TEST(SmallRadix, PeriodicInputsGiveExactZeroPatterns) {
  // An input repeating with period d (or, with the sign, x_(k+d) = -x_k for n = 2d) leaves only
  // the outputs at multiples of n/d (the odd outputs): the first pass over the repeating index sees
  // equal (opposite) values, and its 2-, 3-, 4-, 8-point or mean-difference steps cancel exactly.
  struct row {
    int n, d;
    bool antiperiodic;
  };
  const row rows[] = {{28, 7, false},  {34, 17, false}, {34, 17, true}, {35, 7, false},  {36, 9, false},
                      {36, 4, false},  {38, 19, false}, {38, 19, true}, {39, 13, false}, {40, 5, false},
                      {42, 21, false}, {42, 21, true},  {42, 7, false}, {44, 11, false}};
  for (const row& r : rows)
    for (bool forward : {true, false}) {
      const auto base = random_input(r.d, 3 * r.n + r.d);
      std::vector<C> x(r.n);
      for (int k = 0; k < r.n; ++k) x[k] = r.antiperiodic && (k / r.d) % 2 ? -base[k % r.d] : base[k % r.d];
      const auto y = run(r.n, forward, x, 1.0);
      for (int j = 0; j < r.n; ++j) {
        const bool kept = r.antiperiodic ? j % 2 == 1 : j % (r.n / r.d) == 0;
        if (!kept) EXPECT_TRUE(y[j] == C(0, 0)) << r.n << " period " << r.d << " j " << j << " " << y[j];
      }
    }
}

TEST(SmallRadix, StoredConstantsLieNearTheirRoots) {
  for (const sr::stored_pair& s : sr::stored_pairs) {
    const long double a = 2 * 3.14159265358979323846264338327950288L * s.k / s.p;
    EXPECT_LE(std::fabs(static_cast<long double>(s.cos_magnitude) - fabsl(cosl(a))), 4e-16L) << s.p << " " << s.k;
    EXPECT_LE(std::fabs(static_cast<long double>(s.sin) - sinl(a)), 4e-16L) << s.p << " " << s.k;
  }
  // Quoted decimals are the stored values.
  EXPECT_EQ(sr::cos_magnitude(5, 1), 0.3090169943749474);
  EXPECT_EQ(sr::cos_magnitude(3, 1), 0.5);
  EXPECT_EQ(sr::sine(3, 1), 0.8660254037844386);
  EXPECT_EQ(sr::cos_magnitude(11, 3), 0.14231483827328514);
  // The mean-difference constants are the quoted decimals.
  using md = sr::mean_difference5_form<sr::direction::forward, sr::scalar_arith>;
  EXPECT_EQ(md::quarter, 0.25);
  EXPECT_EQ(md::half_root5, 0.5590169943749475);
  EXPECT_LE(std::fabs(static_cast<long double>(md::half_root5) - sqrtl(5.0L) / 4), 2e-16L);
  EXPECT_EQ(md::sin1, sr::sine(5, 1));
  EXPECT_EQ(md::sin2, sr::sine(5, 2));
  // The rotations of the 9-point form are the quoted decimals (cos(4 pi/9) one unit in the last
  // place below the nearest double).
  EXPECT_EQ(sr::cos_magnitude(9, 1), 0.7660444431189781);
  EXPECT_EQ(sr::sine(9, 1), 0.6427876096865393);
  EXPECT_EQ(sr::cos_magnitude(9, 2), 0.17364817766693033);
  EXPECT_EQ(sr::sine(9, 2), 0.984807753012208);
  EXPECT_EQ(sr::cos_magnitude(9, 4), 0.9396926207859084);
  EXPECT_EQ(sr::sine(9, 4), 0.3420201433256687);
  EXPECT_NE(sr::cos_magnitude(9, 2), sr::root_cos[9][2]);
}

TEST(SmallRadix, NinePointFormsOfTheRotatedRoots) {
  // The 9-point form in the arithmetic of the root W^q computes the plain transform (its output J at
  // the plain place q·J mod 9): a unit impulse at x_k gives W^(jk) at every j, for each q the
  // lengths use (1 the 9-point kernel and 27, 2 the first pass of 18 and the second of 63, 4 the
  // second pass of 36, 5 that of 45); forward and inverse are mirror images bit for bit; twenty
  // products and forty additions each.
  EXPECT_EQ(members[9 - 2].how, sr::method::nine_point);
  EXPECT_EQ(members[18 - 2].first, 209);
  EXPECT_EQ(members[36 - 2].second, 409);
  EXPECT_EQ(members[45 - 2].second, 509);
  EXPECT_EQ(members[63 - 2].second, 209);
  using sv = sr::scalar_value;
  auto run9 = [](int q, bool forward, sv* v) {
    const auto d = forward ? sr::direction::forward : sr::direction::inverse;
    switch (q) {
      case 1: d == sr::direction::forward ? sr::transform<9, sr::direction::forward, sr::scalar_arith>(v)
                                          : sr::transform<9, sr::direction::inverse, sr::scalar_arith>(v); break;
      case 2: d == sr::direction::forward ? sr::transform<209, sr::direction::forward, sr::scalar_arith>(v)
                                          : sr::transform<209, sr::direction::inverse, sr::scalar_arith>(v); break;
      case 4: d == sr::direction::forward ? sr::transform<409, sr::direction::forward, sr::scalar_arith>(v)
                                          : sr::transform<409, sr::direction::inverse, sr::scalar_arith>(v); break;
      default: d == sr::direction::forward ? sr::transform<509, sr::direction::forward, sr::scalar_arith>(v)
                                           : sr::transform<509, sr::direction::inverse, sr::scalar_arith>(v); break;
    }
  };
  for (int q : {1, 2, 4, 5}) {
    for (int k = 0; k < 9; ++k)
      for (bool forward : {true, false}) {
        sv v[9] = {};
        v[k] = {1.0, 0.0};
        run9(q, forward, v);
        for (int j = 0; j < 9; ++j) {
          const long double a = (forward ? -2 : 2) * 3.14159265358979323846264338327950288L * ((j * k) % 9) / 9;
          EXPECT_NEAR(v[j].re, static_cast<double>(cosl(a)), 4e-16) << q << " " << k << " " << j;
          EXPECT_NEAR(v[j].im, static_cast<double>(sinl(a)), 4e-16) << q << " " << k << " " << j;
        }
      }
    const auto x = random_input(9, 40 + q);
    sv f[9], b[9];
    for (int k = 0; k < 9; ++k) f[k] = b[k] = {x[k].real(), x[k].imag()};
    run9(q, true, f);
    run9(q, false, b);
    for (int j = 0; j < 9; ++j) EXPECT_TRUE(same_bits(C(b[j].re, b[j].im), C(f[(9 - j) % 9].re, f[(9 - j) % 9].im))) << q << " " << j;
  }
}

// ---- the forms in the scalar model and counted (smallradix_model.hpp) ----

struct model_row {
  int n;
  std::vector<C> (*forward)(const std::vector<C>&, double);
  std::vector<C> (*inverse)(const std::vector<C>&, double);
  counts (*count_forward)();
  counts (*count_inverse)();
};
#define VEK_SMALLRADIX_MODEL(n, m, p, q) {n, model<n, true>, model<n, false>, counted<n, true>, counted<n, false>},
const model_row model_rows[] = {VEK_SMALLRADIX_MEMBERS(VEK_SMALLRADIX_MODEL)};
#undef VEK_SMALLRADIX_MODEL

TEST(SmallRadix, KernelsEqualTheScalarModelBitForBit) {
  for (const model_row& r : model_rows)
    for (bool forward : {true, false})
      for (double scale : {1.0, -0.3}) {
        const auto x = random_input(r.n, 1000 + r.n);
        const auto want = (forward ? r.forward : r.inverse)(x, scale);
        EXPECT_TRUE(same_arrays(run(r.n, forward, x, scale), want, r.n)) << r.n << (forward ? " fwd" : " inv");
      }
}

TEST(SmallRadix, ComplexRaderFormAgainstExactRoots) {
  // The complex-valued Rader form, which no member runs now, on 17 with its radix-2 stages (116 on
  // both sides) in the scalar model: every coefficient within 1e-14 of e^(-/+2 pi i jk/17), and the
  // inverse conj(forward(conj(x))) bit for bit.
  constexpr int p = 17;
  using stages = sr::rader_stages_of<p>;
  EXPECT_EQ(stages::forward, 116);
  EXPECT_EQ(stages::output, 116);
  auto run_form = [](bool forward, std::vector<sr::scalar_value> v) {
    if (forward)
      sr::rader_form<p, 3, 1, stages::forward, stages::output, sr::direction::forward, sr::scalar_arith>::run(v.data());
    else
      sr::rader_form<p, 3, 1, stages::forward, stages::output, sr::direction::inverse, sr::scalar_arith>::run(v.data());
    return v;
  };
  double worst = 0;
  for (bool forward : {true, false})
    for (int k = 0; k < p; ++k) {
      std::vector<sr::scalar_value> x(p, sr::scalar_value{0, 0});
      x[k] = {1, 0};
      const auto y = run_form(forward, x);
      for (int j = 0; j < p; ++j) {
        const long double a = (forward ? -2 : 2) * 3.14159265358979323846264338327950288L * ((j * k) % p) / p;
        worst = std::max(worst, static_cast<double>(std::abs(CL(y[j].re, y[j].im) - CL(cosl(a), sinl(a)))));
      }
    }
  EXPECT_LT(worst, 1e-14);
  const auto x = random_input(p, 77);
  std::vector<sr::scalar_value> v(p), vc(p);
  for (int k = 0; k < p; ++k) v[k] = {x[k].real(), x[k].imag()}, vc[k] = {x[k].real(), -x[k].imag()};
  const auto b = run_form(false, v), fc = run_form(true, vc);
  for (int j = 0; j < p; ++j) EXPECT_TRUE(same_bits(C(b[j].re, b[j].im), C(fc[j].re, -fc[j].im))) << j;
}

// Products by constants and additions of complex values of each length (the n products by the
// scale apart), against the figures of the arrangements the lengths are described by. The lengths
// whose forms take that arrangement's operations (the radix-2, symmetric and 9-point passes and the
// prime-factor and twiddle lengths built from them alone) must meet them; for the others (the
// Rader lengths, whose inner transforms are complex) the figures are printed side by side.
TEST(SmallRadix, OperationCounts) {
  struct figure {
    int n;
    long products, additions;  // -1: not given
  };
  const figure figures[] = {{2, 0, 2},        {3, 2, 6},        {4, 0, 8},        {5, 8, 16},       {7, 18, 30},
                            {8, 2, 26},       {9, 20, 40},      {11, 50, 70},     {13, 41, 90},     {16, 12, 72},
                            {17, 56, 134},    {19, 108, 182},   {23, 242, 322},   {25, 112, 176},   {27, 110, 190},
                            {29, 210, 334},   {31, 192, 346},   {32, 44, 188},    {37, 256, 448},   {42, 136, -1},
                            {44, 200, -1},    {45, 172, 344},   {49, 324, -1},    {51, 202, -1},    {54, 220, 434},
                            {55, 338, 526},   {56, 158, 422},   {57, 362, 660},   {36, 80, 232},    {60, 128, 432},
                            {63, 302, 550},   {50, 200, 402},   {52, 164, 464},   {53, 488, 908},   {61, 417, 822},
                            {62, 384, 754},   {64, 132, 460},   {38, 216, 402},   {39, 149, 348},   {46, 484, 690},
                            {41, 226, -1}};
  // (38, 57 and 62, whose 19- and 31-point passes run the split form with the rotated root, and 51,
  // whose 17-point rows run the split form of 17, meet their figures; 39 and 46 take fewer operations.)
  const std::set<int> exact = {2,  3,  4,  5,  7,  8,  9,  11, 16, 19, 25, 27, 31, 32, 36, 38,
                               41, 42, 44, 45, 49, 50, 51, 54, 55, 56, 57, 60, 62, 63, 64};
  // The Rader primes on the split form: their counts follow from its arrangement and are asserted
  // (forward stage: the b-point steps, b forward half-spectrum forms and, for 4q, 4 additions per
  // pair; multiplication: 2(p - 1) - 2 products, fewer the sin(pi/3) factors folded into them, and p - 2
  // additions; output stage: backward forms, for 4q the 2-point step and the sine side's forward forms
  // with 2 additions per pair; p - 1 additions for the output pairs and one for y_0; 17 its radix-2
  // arrangement, 41 its 40-point one). 17, 19, 31 and 41 meet the figures above (41 its products, the
  // figure of its additions not given); the others take fewer operations than them.
  const figure split_figures[] = {{13, 38, 88},   {17, 56, 134},   {19, 108, 182}, {23, 242, 306}, {29, 198, 328},
                                  {31, 192, 346}, {37, 216, 432}, {41, 226, 488}, {43, 354, 574}, {47, 1058, 1274},
                                  {53, 406, 864}, {59, 906, 1374}, {61, 388, 808}};
  std::string table;
  for (const model_row& r : model_rows) {
    const counts f = r.count_forward(), b = r.count_inverse();
    EXPECT_EQ(f.products, b.products) << r.n;
    EXPECT_EQ(f.additions, b.additions) << r.n;
    const figure* fig = nullptr;
    for (const figure& g : figures)
      if (g.n == r.n) fig = &g;
    char line[96];
    std::snprintf(line, sizeof line, "%3d: %4ld products %4ld additions", r.n, f.products, f.additions);
    table += line;
    if (fig) {
      std::snprintf(line, sizeof line, "   described %4ld %4ld", fig->products, fig->additions);
      table += line;
      if (exact.count(r.n)) {
        EXPECT_EQ(f.products, fig->products) << r.n;
        if (fig->additions >= 0) EXPECT_EQ(f.additions, fig->additions) << r.n;
      }
    }
    for (const figure& g : split_figures)
      if (g.n == r.n) {
        EXPECT_EQ(f.products, g.products) << r.n;
        EXPECT_EQ(f.additions, g.additions) << r.n;
        table += "   (split form)";
      }
    table += "\n";
  }
  std::printf("%s", table.c_str());
}

TEST(SmallRadix, RaderConstants) {
  // G_0 = -1/N; |G_k| = sqrt(p)/N; G_(N/2) real for p = 1 mod 4, imaginary for p = 3 mod 4;
  // G_(N-k) = conj(G_k) for even k, -conj(G_k) for odd k.
  for (const member& m : members) {
    if (m.how != sr::method::rader && m.how != sr::method::rader_split) continue;
    const int p = m.n, n = p - 1;
    EXPECT_EQ(sr::rader_generator[p], m.first) << p;
    EXPECT_EQ(sr::rader_re[p][0], -1.0 / n) << p;
    EXPECT_EQ(sr::rader_im[p][0], 0.0) << p;
    const long double mag = sqrtl(static_cast<long double>(p)) / n;
    for (int k = 1; k < n; ++k) {
      const long double re = sr::rader_re[p][k], im = sr::rader_im[p][k];
      EXPECT_LT(fabsl(sqrtl(re * re + im * im) - mag), 4e-16L) << p << " " << k;
      const double sign = k % 2 == 0 ? 1.0 : -1.0;
      EXPECT_LT(std::fabs(sr::rader_re[p][n - k] - sign * sr::rader_re[p][k]), 1e-16) << p << " " << k;
      EXPECT_LT(std::fabs(sr::rader_im[p][n - k] + sign * sr::rader_im[p][k]), 1e-16) << p << " " << k;
    }
    EXPECT_EQ(p % 4 == 1 ? sr::rader_im[p][n / 2] : sr::rader_re[p][n / 2], 0.0) << p;
  }
  // The Rader forms with the rotated roots W_p^q of Good's numbering: with q = g^s mod p, G_k(W^q) =
  // W_N^(s·k)·G_k(W) (the multiplier sequence shifted by s places), G_0 = -1/N, |G_k| = sqrt(p)/N.
  for (int i = 0; i < int(sizeof sr::rader_rotated_key / sizeof sr::rader_rotated_key[0]); ++i) {
    const int key = sr::rader_rotated_key[i], p = key % 100, q = key / 100, n = p - 1, g = sr::rader_generator[p];
    int s = 0;
    for (int e = 1; e != q; e = e * g % p) ++s;
    EXPECT_EQ(sr::rader_rotated_re[i][0], -1.0 / n) << key;
    EXPECT_EQ(sr::rader_rotated_im[i][0], 0.0) << key;
    for (int k = 1; k < n; ++k) {
      const long double a = -2 * 3.14159265358979323846264338327950288L * ((s * k) % n) / n;
      const CL want = CL(cosl(a), sinl(a)) * CL(sr::rader_re[p][k], sr::rader_im[p][k]);
      EXPECT_LT(std::abs(CL(sr::rader_rotated_re[i][k], sr::rader_rotated_im[i][k]) - want), 2e-16L) << key << " " << k;
    }
  }
  // The telling rows of the rotated forms of 38 (19 with W^2), 39 (13 with W^3) and 46 (23 with W^2):
  // 2·|Re G_k| and 2·|Im G_k|.
  struct rotated_row {
    int key, k;
    double re2, im2;
  };
  auto row_of = [](int key) {
    for (int i = 0; i < int(sizeof sr::rader_rotated_key / sizeof sr::rader_rotated_key[0]); ++i)
      if (sr::rader_rotated_key[i] == key) return i;
    return -1;
  };
  for (const rotated_row& r : {rotated_row{219, 1, 0.2518124170790555, 0.4137129534343487},
                               rotated_row{219, 5, 0.4195932163702219, 0.24188723407956045},
                               rotated_row{219, 8, 0.4842616099669739, 0.00765469442644892},
                               rotated_row{313, 1, 0.5279915321544382, 0.28694259545128503},
                               rotated_row{313, 4, 0.4276340468265726, 0.422185069733452},
                               rotated_row{223, 1, 0.17418154463549557, 0.39967916400094217},
                               rotated_row{223, 10, 0.40065815943044086, 0.17191766607859343}}) {
    const int i = row_of(r.key);
    ASSERT_GE(i, 0) << r.key;
    EXPECT_NEAR(2 * std::fabs(sr::rader_rotated_re[i][r.k]), r.re2, 1e-15) << r.key << " " << r.k;
    EXPECT_NEAR(2 * std::fabs(sr::rader_rotated_im[i][r.k]), r.im2, 1e-15) << r.key << " " << r.k;
  }
  // The lengths numbered by Good's map on both sides take the rotated forms.
  for (const auto& [n, key] : {std::pair{26, 213}, std::pair{39, 313}, std::pair{34, 217}, std::pair{38, 219},
                               std::pair{57, 319}, std::pair{46, 223}, std::pair{62, 231}, std::pair{54, 227}}) {
    const member& m = members[n - 2];
    EXPECT_TRUE(m.first == key || m.second == key) << n;
  }
  // 54's 27-point pass is the 3 × 9 form with the root W^2: rotations by multiples of 4 pi/27 and
  // the 9-point form in the arithmetic of W^2.
  EXPECT_EQ(sr::twiddle_root_of<227>::power, 2);
  EXPECT_EQ(sr::plan<227>::how, sr::method::twiddle);
  EXPECT_EQ(sr::plan<227>::second, 209);
  // The stored Rader decimals (41, 43 and the passes of 34, 38 and 39 with the roots W^2, W^2 and
  // W^3) against the rule evaluated here in long double, G_k = (1/N)·sum_t W_p^(q·g^(-t))·W_N^(tk):
  // each within the shape's bound (1.6e-16 for 41; 43's largest distance is 1.61e-16; 3e-16 for the
  // rotated roots), the forms' G_k those magnitudes with the signs of the rule, every bin 1..L covered,
  // and a stored product with sin(pi/3) the double product of 0.8660254037844386 and its bin's value.
  struct bound_row {
    int key;
    long double bound;
  };
  const bound_row bounds[] = {{41, 1.6e-16L}, {43, 1.7e-16L}, {217, 3e-16L}, {219, 3e-16L}, {313, 3e-16L}};
  for (const bound_row& b : bounds) {
    const int p = b.key % 100, q = b.key < 100 ? 1 : b.key / 100, n = p - 1, l = n / 2, g = sr::rader_generator[p];
    const int g_inverse = sr::inverse_mod(g, p);
    int covered = 0;
    for (const sr::stored_rader& s : sr::stored_raders) {
      if (s.key != b.key) continue;
      const int k = s.k;
      CL exact = 0;
      for (int t = 0, e = 1; t < n; ++t, e = e * g_inverse % p) {
        const long double a = -2 * 3.14159265358979323846264338327950288L *
                              (static_cast<long double>(q * e % p) / p + static_cast<long double>(t * k % n) / n);
        exact += CL(cosl(a), sinl(a));
      }
      exact /= n;
      const double re = sr::rader_g_re(p, q, k), im = sr::rader_g_im(p, q, k);
      if (s.scaled) {
        const int i = sr::stored_rader_index(b.key, k, false);
        ASSERT_GE(i, 0) << b.key << " " << k;
        EXPECT_EQ(s.re, 0.8660254037844386 * sr::stored_raders[i].re) << b.key << " " << k;
        EXPECT_EQ(s.im, 0.8660254037844386 * sr::stored_raders[i].im) << b.key << " " << k;
        EXPECT_EQ(sr::rader_scaled(p, q, k, true), s.re) << b.key << " " << k;
        EXPECT_EQ(sr::rader_scaled(p, q, k, false), s.im) << b.key << " " << k;
      } else if (k == l) {
        EXPECT_LT(fabsl(s.re - std::abs(exact)), b.bound) << b.key;
        EXPECT_EQ(std::fabs(re) + std::fabs(im), s.re) << b.key;
        EXPECT_TRUE(re == 0.0 || im == 0.0) << b.key;
        ++covered;
      } else {
        EXPECT_LT(fabsl(s.re - 2 * fabsl(exact.real())), b.bound) << b.key << " " << k;
        EXPECT_LT(fabsl(s.im - 2 * fabsl(exact.imag())), b.bound) << b.key << " " << k;
        EXPECT_EQ(2 * re, exact.real() < 0 ? -s.re : s.re) << b.key << " " << k;
        EXPECT_EQ(2 * im, exact.imag() < 0 ? -s.im : s.im) << b.key << " " << k;
        ++covered;
      }
    }
    EXPECT_EQ(covered, l - 1 + 1) << b.key;
    // 1/N is the generated value; the shapes without entries multiply by the generated constants.
    EXPECT_EQ(sr::rader_g_re(p, q, 0), -1.0 / n) << b.key;
  }
  EXPECT_EQ(sr::rader_g_re(37, 1, 5), sr::rader_re[37][5]);
  EXPECT_EQ(sr::rader_g_im(23, 2, 3), sr::rader_rotated_im[sr::rotated_row(223)][3]);
  EXPECT_EQ(sr::rader_scaled(19, 1, 3, true), sr::rader_scaled_re[19][3]);
  // The telling values of the seven smaller primes: 2·Re G_1, 2·Im G_1, 2·Re G_2, 2·Im G_2 and G_L.
  struct telling {
    int p;
    double re1, im1, re2, im2, middle;
  };
  const telling rows[] = {
      {13, 0.512495343165873, -0.31378278210316923, 0.5165207806234898, 0.3071113711590827, 0.3004626062886658},
      {17, -0.29065303754661476, -0.425612278682049, 0.38099117604477367, -0.3470889277635061, 0.2576941016011038},
      {19, -0.09512810652215008, -0.47488792844636335, 0.32553565392043055, 0.35860066823859305, -0.24216105241892627},
      {23, 0.06955203016683636, -0.4304011613922186, 0.04453017869194627, 0.43370463199482057, -0.21799234196875997},
      {29, 0.2768145884649086, -0.26708213584302615, 0.21129297752958615, 0.3214256699769812, 0.192327314540518},
      {31, -0.3690354256607866, 0.03988273291964545, 0.37118337509439325, -0.0008245188371258649, -0.1855921454276674},
      {37, -0.29019472587628226, -0.17316048030017375, 0.1921118831792055, 0.27801178968802165, 0.16896562584161723}};
  for (const telling& t : rows) {
    const int l = (t.p - 1) / 2;
    EXPECT_NEAR(2 * sr::rader_re[t.p][1], t.re1, 8e-16) << t.p;
    EXPECT_NEAR(2 * sr::rader_im[t.p][1], t.im1, 8e-16) << t.p;
    EXPECT_NEAR(2 * sr::rader_re[t.p][2], t.re2, 8e-16) << t.p;
    EXPECT_NEAR(2 * sr::rader_im[t.p][2], t.im2, 8e-16) << t.p;
    EXPECT_NEAR(t.p % 4 == 1 ? sr::rader_re[t.p][l] : sr::rader_im[t.p][l], t.middle, 4e-16) << t.p;
    // The magnitudes the split form multiplies by, 2·|Re G_k| and 2·|Im G_k| (the doubling exact).
    EXPECT_NEAR(2 * std::fabs(sr::rader_re[t.p][1]), std::fabs(t.re1), 4e-16) << t.p;
    EXPECT_NEAR(2 * std::fabs(sr::rader_im[t.p][1]), std::fabs(t.im1), 4e-16) << t.p;
    EXPECT_NEAR(2 * std::fabs(sr::rader_re[t.p][2]), std::fabs(t.re2), 4e-16) << t.p;
    EXPECT_NEAR(2 * std::fabs(sr::rader_im[t.p][2]), std::fabs(t.im2), 4e-16) << t.p;
  }
  // The products with sin(pi/3) of the bins whose part enters a 3-point step only through that factor
  // (2·|Re G_k|·sin(pi/3), 2·|Im G_k|·sin(pi/3)), generated from the exact values.
  struct scaled_row {
    int p, k;
    double re, im;
  };
  for (const scaled_row& r : {scaled_row{19, 3, 0.41742714680344134, 0.040993939033277936},
                              scaled_row{19, 6, 0.1282501103672911, 0.3993467604935634},
                              scaled_row{31, 5, 0.23110095991255422, 0.2234405506187928},
                              scaled_row{31, 10, 0.29593869398947054, 0.12551343646454705},
                              scaled_row{37, 6, 0.0665466759562021, 0.28499068066750594},
                              scaled_row{37, 12, 0.10759967928361916, 0.2721588822107601}}) {
    EXPECT_NEAR(sr::rader_scaled_re[r.p][r.k], r.re, 4e-16) << r.p << " " << r.k;
    EXPECT_NEAR(sr::rader_scaled_im[r.p][r.k], r.im, 4e-16) << r.p << " " << r.k;
    const long double s3 = sqrtl(3.0L) / 2;
    EXPECT_LT(fabsl(sr::rader_scaled_re[r.p][r.k] - 2 * fabsl(static_cast<long double>(sr::rader_re[r.p][r.k])) * s3), 2e-16L);
    EXPECT_LT(fabsl(sr::rader_scaled_im[r.p][r.k] - 2 * fabsl(static_cast<long double>(sr::rader_im[r.p][r.k])) * s3), 2e-16L);
  }
  // The same products for every rotated root, within half an ulp of the exact ones.
  for (int i = 0; i < int(sizeof sr::rader_rotated_key / sizeof sr::rader_rotated_key[0]); ++i)
    for (int k = 0; k < sr::rader_rotated_key[i] % 100 - 1; ++k) {
      const long double s3 = sqrtl(3.0L) / 2;
      const long double re = 2 * fabsl(static_cast<long double>(sr::rader_rotated_re[i][k])) * s3;
      const long double im = 2 * fabsl(static_cast<long double>(sr::rader_rotated_im[i][k])) * s3;
      EXPECT_LT(fabsl(sr::rader_rotated_scaled_re[i][k] - re), 2e-16L) << sr::rader_rotated_key[i] << " " << k;
      EXPECT_LT(fabsl(sr::rader_rotated_scaled_im[i][k] - im), 2e-16L) << sr::rader_rotated_key[i] << " " << k;
    }
  // The rotations of the 9-point half-spectrum form by 2 pi/9 and 4 pi/9 of a plain 3-point difference:
  // the stored cos and sin times the stored sin(pi/3), the quoted products exactly.
  EXPECT_EQ(sr::nine_scaled_cos[1], 0.6634139481689384);
  EXPECT_EQ(sr::nine_scaled_sin[1], 0.5566703992264193);
  EXPECT_EQ(sr::nine_scaled_cos[2], 0.15038373318043527);
  EXPECT_EQ(sr::nine_scaled_sin[2], 0.8528685319524432);
  EXPECT_EQ(sr::nine_scaled_cos[4], 0.8137976813493737);
  EXPECT_EQ(sr::nine_scaled_sin[4], 0.2961981327260238);
  // The telling rows of 61, as twice the magnitudes of the real and imaginary part: they are taken
  // as unordered pairs, since the printed rows of k = 4 and k = 20 give the two parts the other way
  // round from the rule (the constants are generated from the rule, never copied from the rows).
  struct row61 {
    int k;
    double a, b;
  };
  for (const row61& r : {row61{1, 0.209188088659658, 0.15497780918795065}, row61{2, 0.20457446421174472, 0.16101883855703128},
                         row61{4, 0.2578608473569129, 0.03585472323352456}, row61{20, 0.26028230062972013, 0.005558934851007713}}) {
    const double re = 2 * std::fabs(sr::rader_re[61][r.k]), im = 2 * std::fabs(sr::rader_im[61][r.k]);
    const bool straight = std::fabs(re - r.a) < 4e-16 && std::fabs(im - r.b) < 4e-16;
    const bool crossed = std::fabs(re - r.b) < 4e-16 && std::fabs(im - r.a) < 4e-16;
    EXPECT_TRUE(straight || crossed) << r.k << ": " << re << " " << im;
    EXPECT_EQ(crossed, r.k == 4 || r.k == 20) << r.k;
  }
}

// ---- through the public layer ----

struct descriptor {
  VEK_DFT_HANDLE h = nullptr;
  descriptor(bool dbl, std::vector<i64> lengths) {
    const i64 r = lengths.size() == 1 ? 0 : 1;
    if (r == 0)
      EXPECT_EQ(dbl ? vek_dft_dfticreatedescriptor_d_1d(&h, 32, lengths[0]) : vek_dft_dfticreatedescriptor_s_1d(&h, 32, lengths[0]), 0);
    else
      EXPECT_EQ(vek_dft_dfticreatedescriptor_d_md(&h, 32, static_cast<i64>(lengths.size()), lengths.data()), 0);
  }
  ~descriptor() { vek_dft_dftifreedescriptor(&h); }
  dft_node* node() const { return static_cast<dft_node*>(vek_core_test_dft_node(h)); }
  // Two transforms at distance n: the commit then fills the node itself for every thread count.
  void two(i64 n) {
    EXPECT_EQ(vek_dft_dftisetvalue(h, 7, i64{2}), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 14, n), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 15, n), 0);
  }
};

TEST(SmallRadix, CommitInstallsThePairAtTheFiftySevenLengths) {
  for (int n = 2; n <= 64; ++n) {
    const bool pow2 = (n & (n - 1)) == 0;
    {
      descriptor d(true, {n});
      d.two(n);
      ASSERT_EQ(vek_dft_dfticommitdescriptor(d.h), 0);
      const dft_node* q = d.node();
      EXPECT_EQ(q->z1d_forward == table(true)[n - 2], !pow2) << n;
      EXPECT_EQ(q->z1d_backward == table(false)[n - 2], !pow2) << n;
    }
    {
      descriptor d(true, {n});
      d.two(n);
      ASSERT_EQ(vek_dft_dftisetvalue(d.h, 16, 49), 0);
      ASSERT_EQ(vek_dft_dfticommitdescriptor(d.h), 0);
      EXPECT_NE(d.node()->z1d_forward, table(true)[n - 2]) << n;
    }
    {
      descriptor d(true, {n});
      d.two(n);
      ASSERT_EQ(vek_dft_dftisetvalue(d.h, 8, 42), 0);
      ASSERT_EQ(vek_dft_dfticommitdescriptor(d.h), 0);
      EXPECT_NE(d.node()->z1d_forward, table(true)[n - 2]) << n;
    }
  }
  // Single precision never gets the double pair, at any length.
  for (int n = 2; n <= 64; ++n) {
    descriptor d(false, {n});
    d.two(n);
    ASSERT_EQ(vek_dft_dfticommitdescriptor(d.h), 0);
    const dft_node* q = d.node();
    for (bool forward : {true, false}) {
      const void* pair = reinterpret_cast<const void*>(table(forward)[n - 2]);
      EXPECT_NE(reinterpret_cast<const void*>(forward ? q->c1d_forward : q->c1d_backward), pair) << n;
      EXPECT_NE(reinterpret_cast<const void*>(forward ? q->z1d_forward : q->z1d_backward), pair) << n;
    }
  }
  // Every dimension of a multi-dimensional chain gets the pair of its own length.
  descriptor d(true, {60, 7, 9});
  ASSERT_EQ(vek_dft_dfticommitdescriptor(d.h), 0);
  int seen = 0;
  for (const dft_node* q = d.node(); q && seen < 3; q = q->next, ++seen)
    EXPECT_EQ(q->z1d_forward, table(true)[q->length - 2]) << q->length;
  EXPECT_EQ(seen, 3);
}

TEST(SmallRadix, PublicLayerAgainstFftw) {
  for (int n = 3; n <= 63; ++n) {
    if ((n & (n - 1)) == 0) continue;
    for (bool inplace : {true, false}) {
      const i64 count = 1000;
      descriptor d(true, {n});
      ASSERT_EQ(vek_dft_dftisetvalue(d.h, 7, count), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(d.h, 14, static_cast<i64>(n)), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(d.h, 15, static_cast<i64>(n)), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(d.h, 4, 0.5), 0);
      if (!inplace) ASSERT_EQ(vek_dft_dftisetvalue(d.h, 11, 44), 0);
      ASSERT_EQ(vek_dft_dfticommitdescriptor(d.h), 0);
      auto x = random_input(n * count, 31 * n);
      auto copy = x;
      std::vector<C> ref(x.size()), out(x.size());
      dftt::fftw_guru<double>({{n, 1, 1}}, {{static_cast<int>(count), n, n}}, copy.data(), ref.data(), -1);
      for (auto& r : ref) r *= 0.5;
      if (inplace) {
        ASSERT_EQ(vek_dft_dfticomputeforward(d.h, x.data()), 0);
        out = x;
      } else {
        ASSERT_EQ(vek_dft_dfticomputeforward(d.h, x.data(), out.data()), 0);
      }
      EXPECT_LT(dftt::rel_error(out.data(), ref.data(), out.size()), 1e-15 * (4 + n)) << n << " " << inplace;
      // The batch equals the kernel on each transform, bit for bit.
      const auto first = run(n, true, std::vector<C>(copy.begin(), copy.begin() + n), 0.5);
      EXPECT_TRUE(same_arrays(std::vector<C>(out.begin(), out.begin() + n), first, n)) << n;
    }
  }
}

TEST(SmallRadix, MultiDimensionalAgainstFftw) {
  for (const std::vector<i64>& dims : {std::vector<i64>{15, 21}, std::vector<i64>{60, 7, 9}}) {
    descriptor d(true, dims);
    ASSERT_EQ(vek_dft_dftisetvalue(d.h, 5, 0.25), 0);
    ASSERT_EQ(vek_dft_dfticommitdescriptor(d.h), 0);
    i64 total = 1;
    for (i64 v : dims) total *= v;
    auto x = random_input(static_cast<int>(total), 17);
    auto copy = x;
    std::vector<C> ref(total);
    std::vector<dftt::iodim> io;
    i64 stride = total;
    for (i64 v : dims) {
      stride /= v;
      io.push_back({static_cast<int>(v), static_cast<int>(stride), static_cast<int>(stride)});
    }
    dftt::fftw_guru<double>(io, {}, copy.data(), ref.data(), 1);
    for (auto& r : ref) r *= 0.25;
    ASSERT_EQ(vek_dft_dfticomputebackward(d.h, x.data()), 0);
    EXPECT_LT(dftt::rel_error(x.data(), ref.data(), total), 1e-14) << dims.size();
  }
}

TEST(SmallRadix, ThreadsGiveTheSerialBits) {
  // Batches of installed lengths on 2 to 8 threads give the one-thread bits (no heuristics: the
  // thread limit is the count).
  vek_core_test_dft_threads(0, 0);
  for (int n : {15, 37, 45, 61}) {
    const i64 count = 40;
    const auto x = random_input(n * static_cast<int>(count), 5 * n);
    auto serial = x;
    for (int t = 1; t <= 8; ++t) {
      if (dftt::emulated() && t != 1 && t != 3 && t != 8) continue;
      descriptor d(true, {n});
      ASSERT_EQ(vek_dft_dftisetvalue(d.h, 7, count), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(d.h, 14, static_cast<i64>(n)), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(d.h, 15, static_cast<i64>(n)), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(d.h, 18, static_cast<i64>(t)), 0);
      ASSERT_EQ(vek_dft_dfticommitdescriptor(d.h), 0);
      EXPECT_EQ(d.node()->z1d_forward, table(true)[n - 2]) << n;
      auto y = x;
      ASSERT_EQ(vek_dft_dfticomputeforward(d.h, y.data()), 0);
      if (t == 1) serial = y;
      EXPECT_EQ(0, std::memcmp(y.data(), serial.data(), y.size() * sizeof(C))) << n << " threads " << t;
    }
  }
  vek_core_test_dft_threads(0, -1);
}

}  // namespace

// ---- the stored twiddle magnitudes ----

namespace {

// The scalar model recording the constants the forms multiply by (products by c and by i·c, as
// magnitudes) and counting the products and additions.
struct recording_arith {
  using value = sr::scalar_value;
  static inline std::set<double> seen;
  static inline counts tally;
  static value add(value a, value b) { return ++tally.additions, sr::scalar_arith::add(a, b); }
  static value sub(value a, value b) { return ++tally.additions, sr::scalar_arith::sub(a, b); }
  static value mulc(value v, double c) {
    return ++tally.products, seen.insert(std::fabs(c)), sr::scalar_arith::mulc(v, c);
  }
  static value mul_ic(value v, double c) {
    return ++tally.products, seen.insert(std::fabs(c)), sr::scalar_arith::mul_ic(v, c);
  }
  static value times_i(value v) { return sr::scalar_arith::times_i(v); }
  static value neg(value v) { return sr::scalar_arith::neg(v); }
};
template <int N> std::set<double> constants_of() {
  recording_arith::seen.clear();
  sr::scalar_value v[N] = {};
  sr::transform<N, sr::direction::forward, recording_arith>(v);
  sr::transform<N, sr::direction::inverse, recording_arith>(v);
  return recording_arith::seen;
}

TEST(SmallRadix, ResidueSplitSevenPointForm) {
  // 35's column of 5-point sums runs the 7-point Rader form split over the residues 1, 2, 4: the
  // plain 7-point transform (every coefficient within rounding of the exact root), forward and
  // inverse mirror images bit for bit, sixteen products by exactly its ten quoted constants.
  EXPECT_EQ(sr::plan<107>::how, sr::method::residue_split7);
  EXPECT_EQ(sr::column0_of<35>::key, 107);
  EXPECT_EQ(members[35 - 2].first, 105);
  using sv = sr::scalar_value;
  auto run7 = [](bool forward, sv* v) {
    if (forward) sr::transform<107, sr::direction::forward, sr::scalar_arith>(v);
    else sr::transform<107, sr::direction::inverse, sr::scalar_arith>(v);
  };
  for (int k = 0; k < 7; ++k)
    for (bool forward : {true, false}) {
      sv v[7] = {};
      v[k] = {1.0, 0.0};
      run7(forward, v);
      for (int j = 0; j < 7; ++j) {
        const long double a = (forward ? -2 : 2) * 3.14159265358979323846264338327950288L * ((j * k) % 7) / 7;
        EXPECT_NEAR(v[j].re, static_cast<double>(cosl(a)), 4e-16) << k << " " << j;
        EXPECT_NEAR(v[j].im, static_cast<double>(sinl(a)), 4e-16) << k << " " << j;
      }
    }
  const auto x = random_input(7, 107);
  sv f[7], b[7];
  for (int k = 0; k < 7; ++k) f[k] = b[k] = {x[k].real(), x[k].imag()};
  run7(true, f);
  run7(false, b);
  for (int j = 0; j < 7; ++j) EXPECT_TRUE(same_bits(C(b[j].re, b[j].im), C(f[(7 - j) % 7].re, f[(7 - j) % 7].im))) << j;
  recording_arith::tally = {};
  sv z[7] = {};
  sr::transform<107, sr::direction::forward, recording_arith>(z);
  EXPECT_EQ(recording_arith::tally.products, 16);
  EXPECT_EQ(recording_arith::tally.additions, 34);
  const std::set<double> quoted = {0.5,
                                   0.8660254037844386,
                                   0.16666666666666666,
                                   0.44095855184409843,
                                   0.05585426728964752,
                                   0.8801466233550601,
                                   0.7622293348805761,
                                   0.048371214382600954,
                                   0.5339693603377251,
                                   0.7018935104403645,
                                   0.6078576107927938,
                                   0.4624310308949968};
  EXPECT_EQ(constants_of<107>(), quoted);
}

TEST(SmallRadix, StoredTwiddlesAreTheQuotedDecimals) {
  // The rotations' cosine and sine, signed, as the quoted decimals (the folded angles included: 9 pi/16
  // of 32 has cos = -sin(pi/16), 2 pi 14/64 has cos = sin(2 pi 2/64)).
  struct quoted {
    int key, e;
    bool of_cos;
    double value;
  };
  const quoted rows[] = {{27, 1, false, 0.23061587074244028}, {27, 1, true, 0.9730448705798238},
                         {27, 3, true, 0.7660444431189781},   {27, 3, false, 0.6427876096865393},
                         {27, 5, true, 0.3960797660391568},   {27, 6, true, 0.17364817766693033},
                         {27, 7, true, -0.05814482891047583}, {27, 8, true, -0.2868032327110902},
                         {25, 1, false, 0.24868988716485485}, {25, 1, true, 0.9685831611286312},
                         {25, 2, false, 0.4817536741017153},  {25, 3, false, 0.6845471059286886},
                         {25, 8, true, -0.42577929156507266}, {227, 2, true, 0.8936326403234123},
                         {227, 6, true, 0.17364817766693033}, {227, 8, true, -0.2868032327110902},
                         {227, 10, false, 0.7273736415730486}, {227, 14, false, -0.11609291412523023},
                         {227, 14, true, -0.993238357741943}, {227, 16, true, -0.8354878114129365},
                         {32, 1, false, 0.19509032201612825}, {32, 9, true, -0.19509032201612825},
                         {32, 9, false, 0.9807852804032304},  {64, 2, false, 0.19509032201612825},
                         {64, 14, true, 0.19509032201612825}, {64, 3, false, 0.29028467725446233},
                         {64, 19, true, -0.29028467725446233}, {49, 1, false, 0.12787716168450625},
                         {49, 2, false, 0.2536545839095068},  {49, 15, true, -0.34536505442130755},
                         {49, 18, false, 0.7402779970753156}, {125, 2, false, 0.4817536741017153},
                         {125, 16, true, -0.6374239897486896}, {125, 12, false, 0.12533323356430426}};
  for (const quoted& q : rows)
    EXPECT_EQ(q.of_cos ? sr::twiddle_cos(q.key, q.e) : sr::twiddle_sin(q.key, q.e), q.value) << q.key << " " << q.e;
  // Every rotation constant of the shapes with stored magnitudes has the sign of the exact value and
  // lies within a few units in the last place of it (the stored sine of 2 pi 2/49 is eleven below).
  for (int key : {25, 27, 32, 49, 64, 125, 227}) {
    const int n = sr::length_of(key);
    for (int e = 0; e < n; ++e) {
      const long double a = 2 * 3.14159265358979323846264338327950288L * e / n;
      EXPECT_LE(fabsl(sr::twiddle_cos(key, e) - cosl(a)), 8e-16L) << key << " " << e;
      EXPECT_LE(fabsl(sr::twiddle_sin(key, e) - sinl(a)), 8e-16L) << key << " " << e;
    }
  }
  // 27 takes the 9-point form's constants for 2 pi/9 and 4 pi/9; the angles no entry covers and the
  // shapes without entries take the correctly rounded roots.
  EXPECT_EQ(sr::twiddle_cos(27, 3), sr::cos_magnitude(9, 1));
  EXPECT_EQ(sr::twiddle_sin(27, 6), sr::sine(9, 2));
  EXPECT_EQ(sr::twiddle_sin(27, 10), sr::root_sin[27][10]);
  EXPECT_EQ(sr::twiddle_sin(125, 1), sr::root_sin[25][1]);
  EXPECT_EQ(sr::twiddle_sin(227, 1), sr::root_sin[27][1]);
  for (int key : {8, 16, 108, 116})
    for (int e = 0; e < sr::length_of(key); ++e) {
      EXPECT_EQ(sr::twiddle_cos(key, e), sr::root_cos[sr::length_of(key)][e]) << key << " " << e;
      EXPECT_EQ(sr::twiddle_sin(key, e), sr::root_sin[sr::length_of(key)][e]) << key << " " << e;
    }
  for (const sr::stored_twiddle& t : sr::stored_twiddles) {
    EXPECT_GT(t.cos_magnitude, 0.0) << t.key << " " << t.e;
    EXPECT_GT(t.sin_magnitude, 0.0) << t.key << " " << t.e;
  }
}

TEST(SmallRadix, KernelsMultiplyByTheStoredDecimals) {
  // The decimals quoted as the ones to use are among the constants the forms of the length multiply
  // by, and the nearest doubles they stand for are not.
  struct row {
    int n;
    std::set<double> (*constants)();
    std::vector<double> used, unused;
  };
  const row rows[] = {
      {25, constants_of<25>,
       {0.24868988716485485, 0.9685831611286312, 0.4817536741017153, 0.6845471059286886, 0.42577929156507266,
        0.06279051952931337, 0.3090169943749474},
       {0.2486898871648548, 0.9685831611286311, 0.48175367410171527, 0.6845471059286887}},
      {27, constants_of<27>,
       {0.23061587074244028, 0.7660444431189781, 0.6427876096865393, 0.3960797660391568, 0.17364817766693033,
        0.2868032327110902, 0.05814482891047583, 0.9983081582712682},
       {0.23061587074244017, 0.766044443118978, 0.6427876096865394, 0.39607976603915684, 0.17364817766693036,
        0.28680323271109026}},
      {32, constants_of<32>, {0.19509032201612825, 0.9807852804032304, 0.5555702330196022}, {0.19509032201612828}},
      {49, constants_of<49>,
       {0.9917900138232458, 0.12787716168450625, 0.9672948630390293, 0.2536545839095068, 0.37526700487937426,
        0.8713187041233894, 0.49071755200393785, 0.34536505442130755, 0.7402779970753156},
       {0.9917900138232462, 0.12787716168450602, 0.9672948630390295, 0.2536545839095074, 0.37526700487937414,
        0.8713187041233893, 0.4907175520039379, 0.3453650544213076, 0.7402779970753155}},
      {50, constants_of<50>,
       {0.9921147013144779, 0.12533323356430426, 0.4817536741017153, 0.6374239897486896, 0.7705132427757893,
        0.42577929156507266},
       {0.48175367410171527, 0.6374239897486897}},
      {54, constants_of<54>,
       {0.8354878114129365, 0.7273736415730486, 0.2868032327110902, 0.17364817766693033, 0.11609291412523023,
        0.993238357741943},
       {0.8354878114129364, 0.7273736415730487, 0.28680323271109026, 0.17364817766693036}},
      {64, constants_of<64>,
       {0.9951847266721969, 0.0980171403295606, 0.19509032201612825, 0.29028467725446233, 0.47139673682599764,
        0.773010453362737, 0.6343932841636455},
       {0.19509032201612828, 0.2902846772544624}},
      // The family's stored cos(2 pi/5) and cos(4 pi/9), each an ulp below the nearest double.
      {9, constants_of<9>, {0.17364817766693033, 0.984807753012208, 0.7660444431189781}, {0.17364817766693036}},
      {45, constants_of<45>, {0.3090169943749474, 0.9396926207859084, 0.3420201433256687}, {0.30901699437494745}},
      {55, constants_of<55>, {0.3090169943749474, 0.14231483827328514}, {0.30901699437494745}},
      {60, constants_of<60>, {0.5590169943749475, 0.9510565162951535, 0.25}, {0.30901699437494745}},
      {63, constants_of<63>, {0.17364817766693033, 0.9396926207859084, 0.6234898018587335}, {0.17364817766693036}},
  };
  for (const row& r : rows) {
    const std::set<double> c = r.constants();
    for (double v : r.used) EXPECT_EQ(c.count(v), 1u) << r.n << " " << v;
    for (double v : r.unused) EXPECT_EQ(c.count(v), 0u) << r.n << " " << v;
  }
  // 41 multiplies by its quoted decimals and by nothing else: 1/40, |G_20|, the magnitudes of the
  // stored 2·Re G_k and 2·Im G_k (k = 1..19), the mean-difference and 5-point constants, sqrt(2)/2 and
  // the rotations by 2 pi/40 and 6 pi/40; the nearest doubles that differ from them it never takes.
  const double rader41[19][2] = {
      {-0.2620989421184034, -0.18385903442695942},   {0.2998532555754735, 0.1121963685722039},
      {-0.08656031809698501, -0.30823256046522535},  {0.3174404534558256, 0.04161199958857806},
      {-0.12834895928380743, -0.2933028207344135},   {0.3196773458486587, -0.01750412954582872},
      {-0.026176684051836086, 0.31908428543576123},  {0.08921572340206976, 0.3074744781243566},
      {-0.315536092830351, 0.05419385685994498},     {-0.10597392847320851, -0.30210846807720454},
      {0.3116869402744417, 0.07315224714495547},     {-0.2710001778953513, -0.17046672279564712},
      {-0.1696804128063869, -0.27149319974882274},   {0.0952340570474109, 0.30566398933844097},
      {0.3192532441835867, -0.024028443109264965},   {0.31860166157414316, 0.031511604881300226},
      {0.23997559587771958, 0.21192383863816122},    {-0.20984607269049427, -0.2417945941835254},
      {-0.17218367347358102, 0.26991254618698857}};
  std::set<double> want = {0.025,     0.16007810593582122, 0.25,               0.5590169943749475, 0.9510565162951535,
                           0.5877852522924731, 0.3090169943749474, 0.8090169943749475, 0.7071067811865476,
                           0.9876883405951378, 0.15643446504023087, 0.8910065241883679, 0.45399049973954675};
  for (const auto& g : rader41) want.insert(std::fabs(g[0])), want.insert(std::fabs(g[1]));
  EXPECT_EQ(want.size(), 51u);
  const std::set<double> c41 = constants_of<41>();
  EXPECT_EQ(c41, want);
  for (double v : {0.30901699437494745, 0.4539904997395468}) EXPECT_EQ(c41.count(v), 0u) << v;
  for (int k = 1; k < 20; ++k)
    for (double g : {2 * sr::rader_re[41][k], 2 * sr::rader_im[41][k]})
      if (!want.count(std::fabs(g))) EXPECT_EQ(c41.count(std::fabs(g)), 0u) << k << " " << g;
}

TEST(SmallRadix, RaderPassesMultiplyByTheQuotedDecimals) {
  // 43 and the lengths whose prime pass is a Rader form with a rotated root multiply by their quoted
  // Rader decimals (1/N, |G_L|, the magnitudes of 2·Re G_k and 2·Im G_k, and for 38 the products with
  // sin(pi/3) of the bins 3 and 6) and otherwise only by the constants of their other steps; the
  // nearest doubles of the rule that differ from the quoted decimals they never take. (43's odd bins
  // reach no 3-point step through bin 7 alone, so it takes no product with sin(pi/3).)
  struct quoted_row {
    int n, key;
    std::vector<double> rader, other;
  };
  const quoted_row rows[] = {
      {34, 217,
       {0.0625, 0.2576941016011038, 0.3470889277635061, 0.38099117604477367, 0.3171761928327251, 0.40623178445333147,
        0.5139020806887744, 0.039110758925753164, 0.506476062234015, 0.095430594590656, 0.41547522174985074,
        0.304967768972251, 0.2725596335103878, 0.43741998831864454, 0.31013516965200505, 0.41163233175361974},
       {0.7071067811865476, 0.9238795325112867, 0.3826834323650898}},
      {38, 219,
       {0.05555555555555555, 0.24216105241892627, 0.2518124170790555, 0.4137129534343487, 0.4798788450919296,
        0.06545376435166844, 0.28199561460730244, 0.39375928506743524, 0.3756868335892751, 0.30565880373748794,
        0.4195932163702219, 0.24188723407956045, 0.4733919962377183, 0.10231284930367263, 0.3873109834397323,
        0.2907887606863707, 0.4842616099669739, 0.00765469442644892, 0.24421536600573002, 0.34100554384439746,
        0.4099694946900915, 0.0886055266305495},
       {0.5, 0.8660254037844386, 0.7660444431189781, 0.6427876096865393, 0.17364817766693033, 0.984807753012208,
        0.6634139481689384, 0.5566703992264193, 0.15038373318043527, 0.8528685319524432}},
      {39, 313,
       {0.08333333333333333, 0.3004626062886658, 0.5279915321544382, 0.28694259545128503, 0.5242266395265819,
        0.29376443202296965, 0.5751407294740031, 0.174138601152136, 0.4276340468265726, 0.422185069733452,
        0.2801483957347848, 0.531627677494633},
       {0.5, 0.8660254037844386}},
      {43, 43,
       {0.023809523809523808, 0.15612948867385718, 0.30123774821825133, 0.08222826754004829, 0.021530594632067687,
        0.3115158140914035, 0.20124858610393936, 0.23875651933592443, 0.2307605762893189, 0.21036925955296285,
        0.26511698856704335, 0.16498076041582097, 0.24532144471548137, 0.19319176405051378, 0.3110987818512671,
        0.026892691663313838, 0.04915127741599876, 0.30836637440326714, 0.29410997341765927, 0.10490468278634749,
        0.037002832535279265, 0.3100587997761174, 0.26981468083663773, 0.157180491598874, 0.3086821730091328,
        0.04712732753509521, 0.04983953105321639, 0.30825588409410093, 0.23011209586976752, 0.21107840313178244,
        0.15726931179327494, 0.26976291906470407, 0.3042741226030732, 0.0701635749400667, 0.06938393070305325,
        0.3044528520057485, 0.18645814945888675, 0.2504775986682397, 0.2923067352701528, 0.10982914663214526,
        0.008407870561774129, 0.3121457618595147},
       {0.5, 0.8660254037844386, 0.6234898018587335, 0.2225209339563144, 0.9009688679024191, 0.7818314824680298,
        0.9749279121818236, 0.4338837391175581}}};
  const std::map<int, std::set<double> (*)()> constants = {
      {34, constants_of<34>}, {38, constants_of<38>}, {39, constants_of<39>}, {43, constants_of<43>}};
  for (const quoted_row& r : rows) {
    std::set<double> want(r.other.begin(), r.other.end());
    want.insert(r.rader.begin(), r.rader.end());
    EXPECT_EQ(want.size(), r.rader.size() + r.other.size()) << r.n;
    const std::set<double> seen = constants.at(r.n)();
    for (double v : want) EXPECT_EQ(seen.count(v), 1u) << r.n << " misses " << v;
    for (double v : seen) EXPECT_EQ(want.count(v), 1u) << r.n << " takes " << v;
    // The generated constants that differ from the quoted ones (some in each shape).
    const int p = r.key % 100, q = r.key < 100 ? 1 : r.key / 100, row = sr::rotated_row(r.key);
    int differing = 0;
    for (int k = 1; k <= (p - 1) / 2; ++k)
      for (double g : {q == 1 ? sr::rader_re[p][k] : sr::rader_rotated_re[row][k],
                       q == 1 ? sr::rader_im[p][k] : sr::rader_rotated_im[row][k]}) {
        const double m = k == (p - 1) / 2 ? std::fabs(g) : 2 * std::fabs(g);
        if (m != 0.0 && !want.count(m)) {
          EXPECT_EQ(seen.count(m), 0u) << r.n << " " << k << " " << m;
          ++differing;
        }
      }
    EXPECT_GT(differing, 0) << r.n;
  }
}

}  // namespace

// ---- the power-of-two half-spectrum forms ----

namespace {

// The parts of the radix-2 half-spectrum form of length N in the arithmetic A: y0, c[1..N/2], s[1..N/2-1].
template <int N, class A> struct radix2_parts {
  typename A::value y0, c[N / 2 + 1], s[N / 2 + 1];
};
template <int N, class A> radix2_parts<N, A> radix2_parts_of(const std::vector<C>& x) {
  using V = typename A::value;
  V z[N];
  for (int k = 0; k < N; ++k) {
    if constexpr (std::is_same_v<V, sr::scalar_value>) z[k] = {x[k].real(), x[k].imag()};
    else z[k] = vek::sse::set_lanes(x[k].real(), x[k].imag());
  }
  radix2_parts<N, A> p{};
  sr::half_spectrum_radix2<N, A>::forward(z, p.y0, p.c, p.s);
  return p;
}
C as_complex(sr::scalar_value v) { return C(v.re, v.im); }
C as_complex(vek::sse::d2 v) {
  double d[2];
  std::memcpy(d, &v, sizeof d);
  return C(d[0], d[1]);
}

template <int N> void check_radix2_half_spectrum(long products, long additions) {
  using S = radix2_parts<N, sr::scalar_arith>;
  constexpr long double pi = 3.14159265358979323846264338327950288L;
  // Every coefficient from unit impulses: y0 = 1 exactly, c[j] and s[j] the cosine and sine of 2 pi jk/n.
  for (int k = 0; k < N; ++k) {
    std::vector<C> x(N, C(0, 0));
    x[k] = 1;
    const S p = radix2_parts_of<N, sr::scalar_arith>(x);
    EXPECT_TRUE(same_bits(as_complex(p.y0), C(1, 0))) << N << " " << k;
    for (int j = 1; j <= N / 2; ++j) {
      const long double a = 2 * pi * (j * k % N) / N;
      EXPECT_NEAR(p.c[j].re, static_cast<double>(cosl(a)), 4e-16) << N << " " << k << " " << j;
      EXPECT_EQ(p.c[j].im, 0.0) << N << " " << k << " " << j;
      if (j < N / 2) {
        EXPECT_NEAR(p.s[j].re, static_cast<double>(sinl(a)), 4e-16) << N << " " << k << " " << j;
        EXPECT_EQ(p.s[j].im, 0.0) << N << " " << k << " " << j;
      }
    }
  }
  // The output pairs c[j] -/+ i·s[j] of a random input against FFTW in long double, both directions.
  const auto x = random_input(N, 500 + N);
  const S p = radix2_parts_of<N, sr::scalar_arith>(x);
  for (int sign : {-1, 1}) {
    const auto ref = fftw_long(N, x, sign);
    std::vector<C> y(N), r(N);
    y[0] = as_complex(p.y0);
    for (int j = 1; j <= N / 2; ++j) {
      const C cj = as_complex(p.c[j]), is = j < N / 2 ? C(0, 1) * as_complex(p.s[j]) : C(0, 0);
      y[j] = sign < 0 ? cj - is : cj + is;
      y[(N - j) % N] = sign < 0 ? cj + is : cj - is;
    }
    for (int j = 0; j < N; ++j) r[j] = C(static_cast<double>(ref[j].real()), static_cast<double>(ref[j].imag()));
    EXPECT_LT(dftt::rel_error(y.data(), r.data(), N), 4e-16) << N << " " << sign;
  }
  // The register arithmetic gives the scalar model's bits.
  const auto q = radix2_parts_of<N, sr::simd_arith>(x);
  EXPECT_TRUE(same_bits(as_complex(q.y0), as_complex(p.y0))) << N;
  for (int j = 1; j <= N / 2; ++j) {
    EXPECT_TRUE(same_bits(as_complex(q.c[j]), as_complex(p.c[j]))) << N << " " << j;
    if (j < N / 2) EXPECT_TRUE(same_bits(as_complex(q.s[j]), as_complex(p.s[j]))) << N << " " << j;
  }
  // A constant input 1: y0 = n exactly, every cosine and sine part exactly zero.
  const S one = radix2_parts_of<N, sr::scalar_arith>(std::vector<C>(N, C(1, 1)));
  EXPECT_TRUE(same_bits(as_complex(one.y0), C(N, N))) << N;
  for (int j = 1; j <= N / 2; ++j) {
    EXPECT_TRUE(as_complex(one.c[j]) == C(0, 0)) << N << " " << j;
    if (j < N / 2) EXPECT_TRUE(as_complex(one.s[j]) == C(0, 0)) << N << " " << j;
  }
  // The counts, and the constants the products take.
  recording_arith::tally = {};
  recording_arith::seen.clear();
  sr::scalar_value z[N] = {};
  radix2_parts<N, recording_arith> counted{};
  sr::half_spectrum_radix2<N, recording_arith>::forward(z, counted.y0, counted.c, counted.s);
  EXPECT_EQ(recording_arith::tally.products, products) << N;
  EXPECT_EQ(recording_arith::tally.additions, additions) << N;
  for (double v : recording_arith::seen)
    EXPECT_TRUE(v == 0.7071067811865476 || v == 0.9238795325112867 || v == 0.3826834323650898) << N << " " << v;
}

// The backward form: e_m = y0 + (-1)^m·nyquist + sum_u (rho_u·cos(2 pi mu/n) - sigma_u·sin(2 pi mu/n)),
// the nyquist negated with NegNyquist; every coefficient from unit inputs, the register arithmetic's
// bits, the counts of the forward form.
template <int N, bool NegNyquist> void check_radix2_backward(long products, long additions) {
  constexpr long double pi = 3.14159265358979323846264338327950288L;
  using H = sr::half_spectrum_radix2<N, sr::scalar_arith>;
  // Input i: 0 y0, N/2 the nyquist, 1..N/2-1 rho_i, N/2+1..N-1 sigma_(i-N/2).
  for (int i = 0; i < N; ++i) {
    sr::scalar_value y0{}, nyquist{}, rho[N / 2 + 1] = {}, sigma[N / 2 + 1] = {}, e[N];
    if (i == 0) y0 = {1, 0};
    else if (i == N / 2) nyquist = {1, 0};
    else if (i < N / 2) rho[i] = {1, 0};
    else sigma[i - N / 2] = {1, 0};
    H::template backward<NegNyquist>(y0, nyquist, rho, sigma, e);
    for (int m = 0; m < N; ++m) {
      long double want;
      if (i == 0) want = 1;
      else if (i == N / 2) want = (m % 2 == 1) != NegNyquist ? -1 : 1;
      else if (i < N / 2) want = cosl(2 * pi * (m * i % N) / N);
      else want = -sinl(2 * pi * (m * (i - N / 2) % N) / N);
      EXPECT_NEAR(e[m].re, static_cast<double>(want), 4e-16) << N << " " << i << " " << m;
      EXPECT_EQ(e[m].im, 0.0) << N << " " << i << " " << m;
    }
  }
  const auto x = random_input(N, 600 + N);
  sr::scalar_value y0{x[0].real(), x[0].imag()}, nyquist{x[N / 2].real(), x[N / 2].imag()};
  sr::scalar_value rho[N / 2 + 1] = {}, sigma[N / 2 + 1] = {}, e[N];
  vek::sse::d2 vy0 = vek::sse::set_lanes(y0.re, y0.im), vnyquist = vek::sse::set_lanes(nyquist.re, nyquist.im);
  vek::sse::d2 vrho[N / 2 + 1] = {}, vsigma[N / 2 + 1] = {}, ve[N];
  for (int u = 1; u < N / 2; ++u) {
    rho[u] = {x[u].real(), x[u].imag()}, sigma[u] = {x[N / 2 + u].real(), x[N / 2 + u].imag()};
    vrho[u] = vek::sse::set_lanes(rho[u].re, rho[u].im), vsigma[u] = vek::sse::set_lanes(sigma[u].re, sigma[u].im);
  }
  H::template backward<NegNyquist>(y0, nyquist, rho, sigma, e);
  sr::half_spectrum_radix2<N, sr::simd_arith>::template backward<NegNyquist>(vy0, vnyquist, vrho, vsigma, ve);
  for (int m = 0; m < N; ++m) EXPECT_TRUE(same_bits(as_complex(ve[m]), as_complex(e[m]))) << N << " " << m;
  recording_arith::tally = {};
  sr::half_spectrum_radix2<N, recording_arith>::template backward<NegNyquist>(y0, nyquist, rho, sigma, e);
  EXPECT_EQ(recording_arith::tally.products, products) << N;
  EXPECT_EQ(recording_arith::tally.additions, additions) << N;
}

TEST(SmallRadix, PowerOfTwoHalfSpectrumForms) {
  check_radix2_backward<2, false>(0, 2);
  check_radix2_backward<4, true>(0, 6);
  check_radix2_backward<8, false>(2, 20);
  check_radix2_backward<8, true>(2, 20);
  check_radix2_backward<16, false>(14, 60);
  check_radix2_half_spectrum<2>(0, 2);
  check_radix2_half_spectrum<4>(0, 6);
  check_radix2_half_spectrum<8>(2, 20);
  check_radix2_half_spectrum<16>(14, 60);
  // The 4-point parts are the 4-point form's without i: c_1 = z_0 - z_2, s_1 = z_1 - z_3.
  const auto x = random_input(4, 77);
  const auto p = radix2_parts_of<4, sr::scalar_arith>(x);
  EXPECT_TRUE(same_bits(as_complex(p.c[1]), x[0] - x[2]));
  EXPECT_TRUE(same_bits(as_complex(p.s[1]), x[1] - x[3]));
}

}  // namespace
