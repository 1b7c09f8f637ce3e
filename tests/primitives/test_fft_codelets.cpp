// The straight-line FFT codelets of 1 to 32 points (interleaved, split and real, double and single,
// forward and inverse, plain and scaled), every member reached by name as the core reaches it.
//
// - Accuracy against FFTW in long double: the complex DFT plan for the interleaved members, the
//   guru split plan for the split members, r2c and c2r converted to the Perm layout for the real
//   members; the relative RMS error stays within 3 * eps * log2 N (at least 3 * eps).
// - Bit relations over every member: in place equals out of place; element-aligned buffers equal
//   16-byte-aligned ones; scale 1 equals plain; the scaled result equals the plain result times the
//   scale where the scale is the last operation; split equals interleaved where the two forms do the
//   same arithmetic; length 1 copies NaN payloads. Canaries around every buffer.
// - The stored cosines and sines, and the list of exported names.
#include <fftw3.h>

#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "primitives/fft_small/fft_core.hpp"
#include "primitives/fft_small/fft_small.h"
#include "vek_test.hpp"

namespace {

using vek::fft_small::dir;

enum class form { c, cr, r };

struct member {
  const char* name;
  form kind;
  int bytes;  // 8 double, 4 float
  int n;
  bool inv;
  bool scaled;
  void* fn;
};

// The forms built so far.
#define VEK_FFT_TEST_LISTS(X) VEK_FFT_SMALL_MEMBERS(X)

#define VEK_FFT_TEST_ENTRY(name, fo, R, n_, d, s) \
  member{#name, form::fo, int(sizeof(R)), n_, dir::d == dir::inv, #s[0] == 's', reinterpret_cast<void*>(VEK_FN(name))},

const std::vector<member>& members() {
  static const std::vector<member> all = {VEK_FFT_TEST_LISTS(VEK_FFT_TEST_ENTRY)};
  return all;
}

// The member of the given form, precision, length, direction and scaling.
const member& find(form kind, int bytes, int n, bool inv, bool scaled) {
  for (const member& m : members())
    if (m.kind == kind && m.bytes == bytes && m.n == n && (m.inv == inv || n <= 2) && m.scaled == scaled) return m;
  ADD_FAILURE() << "no member";
  return members().front();
}

// f(R{}, m) for every member m that keep(m) accepts, R its element type.
template <class Keep, class F>
void for_members(Keep keep, F f) {
  for (const member& m : members()) {
    if (!keep(m)) continue;
    SCOPED_TRACE(m.name);
    if (m.bytes == 8)
      f(double{}, m);
    else
      f(float{}, m);
  }
}
bool every(const member&) { return true; }

int log2_of(int n) {
  int k = 0;
  while ((1 << k) < n) ++k;
  return k;
}

// ---- calling a member ----

// Values at the member's source: 2N interleaved reals for the complex forms (the split form is fed
// the two halves), N reals for the real form. The result comes back in the same shape. Buffers sit
// offset bytes past a 64-byte boundary; in_place uses the source buffers as destination.
template <class R>
std::vector<R> apply(const member& m, const std::vector<R>& in, R scale, size_t src_off = 0, size_t dst_off = 0,
                     bool in_place = false) {
  const size_t n = m.n;
  if (m.kind == form::cr) {
    vt::Guarded<R> sr(n, src_off), si(n, src_off), dr(n, dst_off), di(n, dst_off);
    for (size_t k = 0; k < n; ++k) {
      sr[k] = in[2 * k];
      si[k] = in[2 * k + 1];
    }
    R* outr = in_place ? sr.data() : dr.data();
    R* outi = in_place ? si.data() : di.data();
    if (m.scaled)
      reinterpret_cast<void (*)(const R*, const R*, R*, R*, R)>(m.fn)(sr.data(), si.data(), outr, outi, scale);
    else
      reinterpret_cast<void (*)(const R*, const R*, R*, R*)>(m.fn)(sr.data(), si.data(), outr, outi);
    EXPECT_TRUE(sr.canaries_intact() && si.canaries_intact() && dr.canaries_intact() && di.canaries_intact())
        << m.name;
    std::vector<R> out(2 * n);
    for (size_t k = 0; k < n; ++k) {
      out[2 * k] = outr[k];
      out[2 * k + 1] = outi[k];
    }
    return out;
  }
  const size_t count = m.kind == form::c ? 2 * n : n;
  vt::Guarded<R> s(count, src_off), d(count, dst_off);
  s.assign(in);
  R* out = in_place ? s.data() : d.data();
  if (m.scaled)
    reinterpret_cast<void (*)(const R*, R*, R)>(m.fn)(s.data(), out, scale);
  else
    reinterpret_cast<void (*)(const R*, R*)>(m.fn)(s.data(), out);
  EXPECT_TRUE(s.canaries_intact() && d.canaries_intact()) << m.name;
  return in_place ? s.values() : d.values();
}

template <class R>
std::vector<R> random_input(const member& m, uint64_t seed) {
  vt::Rng rng(seed);
  std::vector<R> v(m.kind == form::r ? m.n : 2 * m.n);
  rng.fill(v.data(), v.size());
  return v;
}

// ---- the oracle: FFTW in long double ----

using ld = long double;

// The exact transform of what the member reads, in the member's output shape, times scale.
std::vector<ld> oracle(const member& m, const std::vector<ld>& in, ld scale) {
  const int n = m.n;
  std::vector<ld> out;
  if (m.kind == form::c) {
    std::vector<fftwl_complex> a(n), b(n);
    for (int k = 0; k < n; ++k) a[k][0] = in[2 * k], a[k][1] = in[2 * k + 1];
    fftwl_plan p = fftwl_plan_dft_1d(n, a.data(), b.data(), m.inv ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
    fftwl_execute(p);
    fftwl_destroy_plan(p);
    for (int k = 0; k < n; ++k) out.push_back(b[k][0]), out.push_back(b[k][1]);
  } else if (m.kind == form::cr) {
    // The split plan is a forward transform; the inverse is the forward one with the real and
    // imaginary arrays exchanged on both sides.
    std::vector<ld> re(n), im(n), ore(n), oim(n);
    for (int k = 0; k < n; ++k) re[k] = in[2 * k], im[k] = in[2 * k + 1];
    fftwl_iodim dim{n, 1, 1};
    ld *ri = re.data(), *ii = im.data(), *ro = ore.data(), *io = oim.data();
    if (m.inv) std::swap(ri, ii), std::swap(ro, io);
    fftwl_plan p = fftwl_plan_guru_split_dft(1, &dim, 0, nullptr, ri, ii, ro, io, FFTW_ESTIMATE);
    fftwl_execute_split_dft(p, ri, ii, ro, io);
    fftwl_destroy_plan(p);
    for (int k = 0; k < n; ++k) out.push_back(ore[k]), out.push_back(oim[k]);
  } else if (!m.inv || n <= 2) {
    // Forward real: r2c, then the Perm layout. (Lengths 1 and 2: their inverse is the same map.)
    std::vector<ld> a(in);
    std::vector<fftwl_complex> b(n / 2 + 1);
    fftwl_plan p = fftwl_plan_dft_r2c_1d(n, a.data(), b.data(), FFTW_ESTIMATE);
    fftwl_execute(p);
    fftwl_destroy_plan(p);
    out.push_back(b[0][0]);
    if (n >= 2) out.push_back(b[n / 2][0]);
    for (int k = 1; k < n / 2; ++k) out.push_back(b[k][0]), out.push_back(b[k][1]);
  } else {
    // Inverse real: the Perm input completed to the half spectrum, then c2r.
    std::vector<fftwl_complex> a(n / 2 + 1);
    a[0][0] = in[0], a[0][1] = 0;
    a[n / 2][0] = in[1], a[n / 2][1] = 0;
    for (int k = 1; k < n / 2; ++k) a[k][0] = in[2 * k], a[k][1] = in[2 * k + 1];
    std::vector<ld> b(n);
    fftwl_plan p = fftwl_plan_dft_c2r_1d(n, a.data(), b.data(), FFTW_ESTIMATE);
    fftwl_execute(p);
    fftwl_destroy_plan(p);
    out = b;
  }
  for (ld& v : out) v *= scale;
  return out;
}

template <class R>
void check_accuracy(const member& m) {
  const R scale = m.scaled ? R(0.3125) + R(1) / R(3) : R(1);
  const ld eps = std::numeric_limits<R>::epsilon();
  const ld bound = 3 * eps * std::max(1, log2_of(m.n));
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    std::vector<R> in = random_input<R>(m, seed);
    std::vector<R> got = apply(m, in, scale);
    std::vector<ld> ref = oracle(m, std::vector<ld>(in.begin(), in.end()), scale);
    ASSERT_EQ(got.size(), ref.size()) << m.name;
    ld err = 0, norm = 0;
    for (size_t k = 0; k < ref.size(); ++k) {
      err += (got[k] - ref[k]) * (got[k] - ref[k]);
      norm += ref[k] * ref[k];
    }
    EXPECT_LE(std::sqrt(err / norm), bound) << m.name << " seed " << seed;
  }
}

TEST(FftCodelets, EveryMemberMatchesFftwInLongDouble) {
  for_members(every, [](auto r, const member& m) { check_accuracy<decltype(r)>(m); });
}

// ---- bit relations ----

template <class R>
void expect_same_bits(const std::vector<R>& a, const std::vector<R>& b, const char* what, const member& m) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) ASSERT_TRUE(vt::same_bits(a[k], b[k])) << m.name << ": " << what << " at " << k;
}

// Equal values, +0 and -0 taken as equal (finite data).
template <class R>
void expect_same_values(const std::vector<R>& a, const std::vector<R>& b, const char* what, const member& m) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t k = 0; k < a.size(); ++k) ASSERT_TRUE(a[k] == b[k]) << m.name << ": " << what << " at " << k;
}

// Where the scaled member multiplies each output by the scale as its last operation: every member but
// the single interleaved 16-point ones, the split 4-point ones and the real members of 4 points and
// more (those scale a first or inner stage).
bool scale_is_last(const member& m) {
  if (m.kind == form::c) return !(m.bytes == 4 && m.n == 16);
  if (m.kind == form::cr) return m.n != 4;
  return m.n <= 2;
}

template <class R>
void check_bit_relations(const member& m) {
  const R scale = R(0.3125) + R(1) / R(3);
  const size_t e = sizeof(R);  // element-aligned, not 16-byte aligned
  for (uint64_t seed = 11; seed <= 13; ++seed) {
    std::vector<R> in = random_input<R>(m, seed);
    std::vector<R> base = apply(m, in, scale);
    expect_same_bits(apply(m, in, scale, 0, 0, true), base, "in place", m);
    expect_same_bits(apply(m, in, scale, e, e, true), base, "in place, element-aligned", m);
    expect_same_bits(apply(m, in, scale, e, 0), base, "source element-aligned", m);
    expect_same_bits(apply(m, in, scale, 0, e), base, "destination element-aligned", m);
    expect_same_bits(apply(m, in, scale, e, e), base, "both element-aligned", m);
    expect_same_bits(apply(m, in, scale, 3 * e, 5 * e), base, "both element-aligned, apart", m);
    if (!m.scaled) continue;
    const member& plain = find(m.kind, m.bytes, m.n, m.inv, false);
    std::vector<R> unscaled = apply(plain, in, R(1));
    expect_same_bits(apply(m, in, R(1)), unscaled, "scale 1 against plain", m);
    if (scale_is_last(m)) {
      std::vector<R> times = unscaled;
      for (R& v : times) v *= scale;
      expect_same_bits(base, times, "scaled against plain times scale", m);
    }
  }
}

TEST(FftCodelets, InPlaceAlignmentAndScaleRelationsHoldBitForBit) {
  for_members(every, [](auto r, const member& m) { check_bit_relations<decltype(r)>(m); });
}

// The split members do the interleaved members' arithmetic: every plain member but the single 32-point
// ones (their 8-point transforms group the sqrt(1/2) products otherwise) and the scaled members of
// 1, 2 and 8 points and the double ones of 16 and 32 points. The single 16-point members multiply
// other values by W^0 = 1, which changes at most the sign of a zero.
template <class R>
void check_split_against_interleaved(const member& s) {
  const bool plain_same = !(s.bytes == 4 && s.n == 32);
  const bool scaled_same = s.n <= 2 || s.n == 8 || (s.bytes == 8 && s.n >= 16);
  if (s.scaled ? !scaled_same : !plain_same) return;
  const member& c = find(form::c, s.bytes, s.n, s.inv, s.scaled);
  const R scale = R(0.3125) + R(1) / R(3);
  for (uint64_t seed = 21; seed <= 24; ++seed) {
    std::vector<R> in = random_input<R>(s, seed);
    if (s.bytes == 4 && s.n == 16)
      expect_same_values(apply(s, in, scale), apply(c, in, scale), "split against interleaved", s);
    else
      expect_same_bits(apply(s, in, scale), apply(c, in, scale), "split against interleaved", s);
  }
}

TEST(FftCodelets, SplitMembersEqualInterleavedWhereTheyShareTheArithmetic) {
  for_members([](const member& m) { return m.kind == form::cr; },
              [](auto r, const member& m) { check_split_against_interleaved<decltype(r)>(m); });
}

template <class R>
void check_length1_copies(const member& m) {
  using bits = typename vt::value<R>::bits;
  // A signalling NaN with a payload, a quiet one with another, -0 and an infinity.
  const bits patterns[] = {sizeof(R) == 8 ? bits(0x7ff0000000000123ull) : bits(0x7f800123u),
                           sizeof(R) == 8 ? bits(0xfff8000000000456ull) : bits(0xffc00456u),
                           sizeof(R) == 8 ? bits(0x8000000000000000ull) : bits(0x80000000u),
                           sizeof(R) == 8 ? bits(0x7ff0000000000000ull) : bits(0x7f800000u)};
  for (const bits& a : patterns)
    for (const bits& b : patterns) {
      std::vector<R> in(m.kind == form::r ? 1 : 2);
      std::memcpy(&in[0], &a, sizeof(R));
      if (in.size() == 2) std::memcpy(&in[1], &b, sizeof(R));
      expect_same_bits(apply(m, in, R(1)), in, "copy", m);
      expect_same_bits(apply(m, in, R(1), 0, 0, true), in, "copy in place", m);
    }
}

TEST(FftCodelets, LengthOneCopiesEveryBitPattern) {
  for_members([](const member& m) { return m.n == 1 && !m.scaled; },
              [](auto r, const member& m) { check_length1_copies<decltype(r)>(m); });
}

// The lengths 1 and 2 serve both directions; the 4-point members and the real ones have their
// formulas written out.
TEST(FftCodelets, ShortLengthsFollowTheirFormulas) {
  const std::vector<double> x = {0.25, -1.5, 3.0, 0.5, -2.0, 1.25, 0.75, 4.0};
  {
    const member& m = find(form::c, 8, 2, false, false);
    std::vector<double> in(x.begin(), x.begin() + 4), out = apply(m, in, 1.0);
    EXPECT_EQ(out, (std::vector<double>{0.25 + 3.0, -1.5 + 0.5, 0.25 - 3.0, -1.5 - 0.5}));
  }
  {
    const member& m = find(form::r, 8, 4, false, false);
    std::vector<double> in(x.begin(), x.begin() + 4), out = apply(m, in, 1.0);
    EXPECT_EQ(out, (std::vector<double>{(0.25 + 3.0) + (-1.5 + 0.5), (0.25 + 3.0) - (-1.5 + 0.5), 0.25 - 3.0,
                                        0.5 - -1.5}));
  }
  {
    const member& m = find(form::r, 8, 4, true, false);
    const double p0 = 0.25, p1 = -1.5, p2 = 3.0, p3 = 0.5;
    std::vector<double> out = apply(m, std::vector<double>{p0, p1, p2, p3}, 1.0);
    EXPECT_EQ(out, (std::vector<double>{(p0 + p1) + (p2 + p2), (p0 - p1) - (p3 + p3), (p0 + p1) - (p2 + p2),
                                        (p0 - p1) + (p3 + p3)}));
  }
}

// ---- constants and names ----

TEST(FftCodelets, StoredCosinesAreTheNearestDoublesExceptSinPiOver16) {
  for (int k = 0; k <= 8; ++k) {
    const ld exact = std::cos(2 * 3.14159265358979323846264338327950288L * k / 32);
    const double nearest = static_cast<double>(exact);
    const double stored = vek::fft_small::cos32_table[k];
    if (k == 7)
      EXPECT_EQ(stored, std::nextafter(nearest, 0.0)) << k;  // 0.19509032201612825
    else if (k == 8)
      EXPECT_EQ(stored, 0.0);
    else
      EXPECT_EQ(stored, nearest) << k;
    if (k != 8) EXPECT_EQ(static_cast<float>(stored), static_cast<float>(exact)) << "float of " << k;
  }
  EXPECT_EQ(vek::fft_small::cos32_table[7], 0.19509032201612825);
  EXPECT_EQ(vek::fft_small::sin32(1), 0.19509032201612825);
  EXPECT_EQ(vek::fft_small::cos32(9), -0.19509032201612825);
  EXPECT_TRUE(std::signbit(vek::fft_small::sin32(0)) == false);
}

TEST(FftCodelets, ExpectedExportListIsTheMemberList) {
  const std::string path = VT_EXPECTED_EXPORTS_DIR + "codelets_fft.txt";
  std::ifstream f(path);
  ASSERT_TRUE(f.good()) << path;
  std::vector<std::string> listed;
  for (std::string line; std::getline(f, line);)
    if (!line.empty()) listed.push_back(line);
  std::vector<std::string> names;
  for (const member& m : members()) names.push_back(m.name);
  EXPECT_EQ(listed, names);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

}  // namespace
