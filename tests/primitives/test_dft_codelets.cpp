// The small-length DFT codelets (lengths 3, 5, 6, 7, 9 to 15; interleaved, split and real), every
// member of the one member list:
// - the member list equals the export list tests/exports/expected/codelets_dft.txt, and every name
//   is found in the library;
// - every stored cosine and sine equals its decimal, and its float rounding is the nearest float;
// - accuracy against FFTW in long double, forward and inverse, plain and scaled: relative RMS error
//   within a few eps log2 N;
// - the bit relations: in place = out of place, element-aligned = 16-byte-aligned, scale 1 = plain
//   (but the leader-last scaled members of 10, 14, 15), scaled = plain times the scale where the
//   scale is the last operation, inverse output k = forward output (N - k) mod N and conjugate
//   symmetry of a real input (but length 9);
// - bit for bit against a scalar model of each method's steps, written from the description of the
//   methods (loops over run-time indices, the groups and output maps as tabled), both directions,
//   plain and scaled: every length of the complex kinds, the lengths 3, 7, 9, 11, 12 and 15 of the
//   real kind.
#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "primitives/dft_small/dft_constants.hpp"
#include "primitives/dft_small/dft_small.h"
#include "vek_test.hpp"

namespace {

enum class kind { c, cr, r };
struct member {
  std::string name;
  kind k;
  int n;
  bool inv, scaled, single;
  void* fn;
};

const std::vector<member>& members() {
  static std::vector<member> list = [] {
    std::vector<member> v;
#define VEK_ROW(name, kind_, N, d, sc, R, E) \
  v.push_back({#name, kind::kind_, N, std::string(#d) == "inv", std::string(#sc) == "scaled", sizeof(R) == 4, nullptr});
    VEK_DFT_SMALL_MEMBERS(VEK_ROW)
#undef VEK_ROW
    for (member& m : v) m.fn = vt::kernel_or_die(m.name.c_str());
    return v;
  }();
  return list;
}

// Reals a member reads and writes: 2N for the complex kinds, N for the real one.
int reals(const member& m) { return m.k == kind::r ? m.n : 2 * m.n; }

// Runs m on in (its native layout: interleaved; the real parts then the imaginary parts for split;
// N reals for real) into out.
template <class R>
void call(const member& m, const R* in, R* out, R scale) {
  const int n = m.n;
  if (m.k == kind::cr) {
    if (m.scaled)
      reinterpret_cast<void (*)(const R*, const R*, R*, R*, R)>(m.fn)(in, in + n, out, out + n, scale);
    else
      reinterpret_cast<void (*)(const R*, const R*, R*, R*)>(m.fn)(in, in + n, out, out + n);
  } else {
    if (m.scaled)
      reinterpret_cast<void (*)(const R*, R*, R)>(m.fn)(in, out, scale);
    else
      reinterpret_cast<void (*)(const R*, R*)>(m.fn)(in, out);
  }
}

// Out of place from guarded buffers at the byte offsets off (source) and dst_off (destination)
// past a 64-byte boundary.
template <class R>
std::vector<R> run(const member& m, const std::vector<R>& in, R scale, size_t off = 0, size_t dst_off = size_t(-1)) {
  vt::Guarded<R> src(in.size(), off), dst(in.size(), dst_off == size_t(-1) ? off : dst_off);
  std::copy(in.begin(), in.end(), src.data());
  call<R>(m, src.data(), dst.data(), scale);
  EXPECT_TRUE(src.canaries_intact() && dst.canaries_intact()) << m.name;
  EXPECT_TRUE(std::equal(in.begin(), in.end(), src.data(), [](R a, R b) { return vt::same_bits(a, b); })) << m.name << " wrote its source";
  return std::vector<R>(dst.data(), dst.data() + in.size());
}
template <class R>
std::vector<R> run_in_place(const member& m, const std::vector<R>& in, R scale, size_t off = 0) {
  vt::Guarded<R> buf(in.size(), off);
  std::copy(in.begin(), in.end(), buf.data());
  call<R>(m, buf.data(), buf.data(), scale);
  EXPECT_TRUE(buf.canaries_intact()) << m.name;
  return std::vector<R>(buf.data(), buf.data() + in.size());
}

template <class R>
std::vector<R> random_input(const member& m, unsigned seed) {
  vt::Rng rng(seed * 7919u + static_cast<unsigned>(m.n));
  std::vector<R> v(reals(m));
  rng.fill(v.data(), v.size());
  return v;
}

template <class R>
bool bits_equal(const std::vector<R>& a, const std::vector<R>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(R)) == 0;
}
template <class R>
std::string show(const std::vector<R>& v) {
  std::string s;
  for (R x : v) s += vt::hex(x) + " ";
  return s;
}

// The native layout of a complex kind as complex values, and back.
using cld = std::complex<long double>;
template <class R>
std::vector<cld> as_complex(const member& m, const std::vector<R>& v) {
  std::vector<cld> z(m.n);
  for (int i = 0; i < m.n; ++i)
    z[i] = m.k == kind::c ? cld(v[2 * i], v[2 * i + 1]) : cld(v[i], v[m.n + i]);
  return z;
}

// ---- the member list and the constants ----

TEST(DftSmallMembers, TheMemberListIsTheExportList) {
  const std::string path = VT_EXPECTED_EXPORTS_DIR + "codelets_dft.txt";
  std::ifstream f(path);
  ASSERT_TRUE(f.good()) << path;
  std::set<std::string> listed, expected;
  for (std::string line; std::getline(f, line);)
    if (!line.empty() && line[0] != '#') expected.insert(line);
  for (const member& m : members()) listed.insert(m.name);
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(listed.size(), members().size()) << "a name twice in the member list";
}

TEST(DftSmallConstants, EachStoredValueIsItsDecimalAndItsFloatTheNearest) {
  // The stored values as written down with the methods (cos, sin of 2 pi m / P).
  struct row {
    int p, m;
    const char *c, *s;
  };
  const row rows[] = {
      {3, 1, "-0.5", "0.8660254037844386"},
      {5, 1, "0.30901699437494745", "0.9510565162951535"},
      {5, 2, "-0.8090169943749473", "0.5877852522924732"},
      {7, 1, "0.6234898018587336", "0.7818314824680298"},
      {7, 2, "-0.22252093395631434", "0.9749279121818236"},
      {7, 3, "-0.900968867902419", "0.43388373911755823"},
      {9, 1, "0.766044443118978", "0.6427876096865394"},
      {9, 2, "0.17364817766693036", "0.984807753012208"},
      {9, 4, "-0.9396926207859084", "0.3420201433256687"},
      {11, 1, "0.8412535328311812", "0.5406408174555976"},
      {11, 2, "0.41541501300188644", "0.9096319953545183"},
      {11, 3, "-0.142314838273285", "0.9898214418809328"},
      {11, 4, "-0.654860733945285", "0.7557495743542583"},
      {11, 5, "-0.9594929736144974", "0.28173255684142967"},
      {13, 1, "0.8854560256532099", "0.4647231720437685"},
      {13, 2, "0.5680647467311559", "0.8229838658936564"},
      {13, 3, "0.120536680255323", "0.992708874098054"},
      {13, 4, "-0.35460488704253545", "0.9350162426854148"},
      {13, 5, "-0.7485107481711012", "0.6631226582407952"},
      {13, 6, "-0.970941817426052", "0.23931566428755768"},
  };
  int not_correctly_rounded = 0;
  ASSERT_EQ(std::size(vek::dft_small::angles), std::size(rows));
  for (const row& r : rows) {
    const double c = vek::dft_small::cosine(r.p, r.m), s = vek::dft_small::sine(r.p, r.m);
    EXPECT_BITEQ(c, std::strtod(r.c, nullptr)) << r.p << " " << r.m;
    EXPECT_BITEQ(s, std::strtod(r.s, nullptr)) << r.p << " " << r.m;
    const long double a = 2.0L * 3.14159265358979323846264338327950288L * r.m / r.p;
    not_correctly_rounded += (c != static_cast<double>(std::cos(a))) + (s != static_cast<double>(std::sin(a)));
    // The float constants are the roundings of the doubles, here the nearest floats too.
    EXPECT_BITEQ(static_cast<float>(c), static_cast<float>(std::cos(a))) << r.p << " " << r.m;
    EXPECT_BITEQ(static_cast<float>(s), static_cast<float>(std::sin(a))) << r.p << " " << r.m;
  }
  EXPECT_EQ(not_correctly_rounded, 15);
}

// ---- accuracy against FFTW in long double ----

// The exact transform of m's input (in its native layout), in m's native output layout.
template <class R>
std::vector<long double> oracle(const member& m, const std::vector<R>& in, R scale) {
  const int n = m.n;
  fftwl_complex *a = fftwl_alloc_complex(n), *b = fftwl_alloc_complex(n);
  std::vector<cld> x(n);
  if (m.k != kind::r) {
    x = as_complex(m, in);
  } else if (!m.inv) {
    for (int i = 0; i < n; ++i) x[i] = in[i];
  } else {  // the whole spectrum from Perm
    x[0] = in[0];
    const int first = n % 2 == 0 ? 2 : 1;
    if (n % 2 == 0) x[n / 2] = in[1];
    for (int k = 1; 2 * k < n; ++k) {
      x[k] = cld(in[first + 2 * (k - 1)], in[first + 2 * (k - 1) + 1]);
      x[n - k] = std::conj(x[k]);
    }
  }
  for (int i = 0; i < n; ++i) {
    a[i][0] = x[i].real();
    a[i][1] = x[i].imag();
  }
  fftwl_plan p = fftwl_plan_dft_1d(n, a, b, m.inv ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
  fftwl_execute(p);
  fftwl_destroy_plan(p);
  std::vector<long double> out(reals(m));
  const long double k = m.scaled ? scale : 1;
  for (int i = 0; i < n; ++i) {
    const long double re = b[i][0] * k, im = b[i][1] * k;
    if (m.k == kind::c) {
      out[2 * i] = re;
      out[2 * i + 1] = im;
    } else if (m.k == kind::cr) {
      out[i] = re;
      out[n + i] = im;
    }
  }
  if (m.k == kind::r) {
    if (m.inv) {
      for (int i = 0; i < n; ++i) out[i] = b[i][0] * k;
    } else {
      out[0] = b[0][0] * k;
      const int first = n % 2 == 0 ? 2 : 1;
      if (n % 2 == 0) out[1] = b[n / 2][0] * k;
      for (int j = 1; 2 * j < n; ++j) {
        out[first + 2 * (j - 1)] = b[j][0] * k;
        out[first + 2 * (j - 1) + 1] = b[j][1] * k;
      }
    }
  }
  fftwl_free(a);
  fftwl_free(b);
  return out;
}

template <class R>
void check_accuracy(const member& m) {
  const R eps = std::numeric_limits<R>::epsilon();
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const std::vector<R> in = random_input<R>(m, seed);
    const R scale = seed % 2 ? R(0.75) : R(1) / R(m.n);
    const std::vector<R> got = run(m, in, scale);
    const std::vector<long double> want = oracle(m, in, scale);
    long double err = 0, ref = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      err += (got[i] - want[i]) * (got[i] - want[i]);
      ref += want[i] * want[i];
    }
    const double rel = std::sqrt(static_cast<double>(err / ref));
    EXPECT_LE(rel, 3 * eps * std::log2(static_cast<double>(m.n))) << m.name << " seed " << seed;
  }
}

TEST(DftSmallAccuracy, EveryMemberAgainstFftwLongDouble) {
  for (const member& m : members()) {
    if (m.single)
      check_accuracy<float>(m);
    else
      check_accuracy<double>(m);
  }
}

// ---- bit relations ----

// The scaled twin of a plain member and the forward twin of an inverse one, from the list.
const member& twin(const member& m, bool inv, bool scaled) {
  for (const member& t : members())
    if (t.k == m.k && t.n == m.n && t.single == m.single && t.inv == inv && t.scaled == scaled) return t;
  std::abort();
}

// The scaled members whose later first-stage groups sum leader last (split and real kinds).
bool leader_last_scaled(const member& m) { return m.scaled && m.k != kind::c && (m.n == 10 || m.n == 14 || m.n == 15); }
// Scaled members that multiply as their last operation only.
bool scales_last(const member& m) { return m.k == kind::c && !(m.single && (m.n == 6 || m.n == 10 || m.n == 14)); }

template <class R>
void check_relations(const member& m) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const std::vector<R> in = random_input<R>(m, seed);
    const R scale = R(0.3125) + R(seed);
    const std::vector<R> out = run(m, in, scale);
    EXPECT_TRUE(bits_equal(out, run_in_place(m, in, scale))) << m.name << " in place";
    // Aligned to the real element only (8 bytes for doubles, 4 for floats), source, destination
    // or both.
    EXPECT_TRUE(bits_equal(out, run(m, in, scale, sizeof(R)))) << m.name << " element-aligned";
    EXPECT_TRUE(bits_equal(out, run(m, in, scale, 0, sizeof(R)))) << m.name << " element-aligned destination";
    EXPECT_TRUE(bits_equal(out, run(m, in, scale, sizeof(R), 16))) << m.name << " element-aligned source";
    EXPECT_TRUE(bits_equal(out, run_in_place(m, in, scale, sizeof(R)))) << m.name << " element-aligned in place";
    if (m.scaled) {
      const member& plain = twin(m, m.inv, false);
      const std::vector<R> p = run(plain, in, R(1));
      if (!leader_last_scaled(m)) EXPECT_TRUE(bits_equal(p, run(m, in, R(1)))) << m.name << " scale 1";
      if (scales_last(m)) {
        std::vector<R> q = p;
        for (R& v : q) v *= scale;
        EXPECT_TRUE(bits_equal(q, out)) << m.name << " scaled = plain times scale";
      }
    }
    if (m.k != kind::r && m.inv && m.n != 9) {
      const std::vector<R> f = run(twin(m, false, m.scaled), in, scale);
      const std::vector<cld> zi = as_complex(m, out), zf = as_complex(m, f);
      for (int k = 0; k < m.n; ++k) {
        const cld a = zi[k], b = zf[(m.n - k) % m.n];
        EXPECT_TRUE(vt::same_bits(static_cast<R>(a.real()), static_cast<R>(b.real())) &&
                    vt::same_bits(static_cast<R>(a.imag()), static_cast<R>(b.imag())))
            << m.name << " output " << k;
      }
    }
    if (m.k != kind::r && m.n != 9) {
      std::vector<R> real_in = in;
      for (int i = 0; i < m.n; ++i) (m.k == kind::c ? real_in[2 * i + 1] : real_in[m.n + i]) = R(0);
      const std::vector<cld> z = as_complex(m, run(m, real_in, scale));
      for (int k = 1; k < m.n; ++k) {
        // Bit for bit for the interleaved members; the split ones, and the self-conjugate output
        // N / 2 (a zero imaginary part), may differ in the sign of a zero.
        const R a = static_cast<R>(z[k].imag()), b = static_cast<R>(-z[m.n - k].imag());
        EXPECT_TRUE(vt::same_bits(static_cast<R>(z[k].real()), static_cast<R>(z[m.n - k].real())) &&
                    (m.k == kind::c && 2 * k != m.n ? vt::same_bits(a, b) : a == b))
            << m.name << " conjugate symmetry at " << k;
      }
    }
  }
}

TEST(DftSmallRelations, EveryMember) {
  for (const member& m : members()) {
    if (m.single)
      check_relations<float>(m);
    else
      check_relations<double>(m);
  }
}

// ---- the scalar model of the complex methods ----

// How a family of members does its arithmetic.
struct style {
  bool split;              // sines stored negated, the sine sum joined by parts (else the sine term -i s d)
  bool leader_last;        // every sum ends with its leader (else the leader enters first)
  bool scale_inputs;       // the scale multiplies the leader, pair sums and differences of the first stage
  bool later_groups_last;  // scaled 10, 14, 15: the groups after the first sum leader last
  bool scale_columns;      // the two first-stage results of each column scaled (float 6, 10, 14)
};

template <class R>
struct zc {
  R re, im;
};
template <class R>
zc<R> operator+(zc<R> a, zc<R> b) { return {a.re + b.re, a.im + b.im}; }
template <class R>
zc<R> operator-(zc<R> a, zc<R> b) { return {a.re - b.re, a.im - b.im}; }
template <class R>
zc<R> times(R k, zc<R> a) { return {k * a.re, k * a.im}; }

// Cosine and sine of 2 pi m / p as the codelets of precision R store them.
template <class R>
R cos_of(int p, int m) { return static_cast<R>(vek::dft_small::cosine(p, m)); }
template <class R>
R sin_of(int p, int m) { return static_cast<R>(vek::dft_small::sine(p, m)); }

// The symmetric-pair transform of odd prime p on y, in direction inv.
template <class R>
std::vector<zc<R>> model_pairs(int p, const std::vector<zc<R>>& y, bool inv, bool last, bool scale_in, R scale, const style& st) {
  const int h = (p - 1) / 2;
  std::vector<zc<R>> s(h + 1), d(h + 1), Y(p);
  zc<R> y0 = y[0];
  for (int k = 1; k <= h; ++k) {
    s[k] = y[k] + y[p - k];
    d[k] = y[k] - y[p - k];
  }
  if (scale_in) {
    y0 = times(scale, y0);
    for (int k = 1; k <= h; ++k) {
      s[k] = times(scale, s[k]);
      d[k] = times(scale, d[k]);
    }
  }
  zc<R> acc = last ? s[1] : y0 + s[1];
  for (int k = 2; k <= h; ++k) acc = acc + s[k];
  Y[0] = last ? acc + y0 : acc;
  for (int j = 1; j <= h; ++j) {
    zc<R> a{}, t{};
    for (int k = 1; k <= h; ++k) {
      const int r = (j * k) % p, f = r <= h ? r : p - r;
      const bool plus = r <= h;
      const zc<R> cs = times(cos_of<R>(p, f), s[k]);
      a = k == 1 ? cs : a + cs;
      if (k == 1 && !last) a = a + y0;
      zc<R> term;
      if (st.split) {  // the negated sine times both parts
        const R ns = -sin_of<R>(p, f);
        term = {ns * d[k].re, ns * d[k].im};
      } else {  // (sin Im d, (-sin) Re d)
        term = {sin_of<R>(p, f) * d[k].im, -sin_of<R>(p, f) * d[k].re};
      }
      t = k == 1 ? term : plus ? t + term : t - term;
    }
    if (last) a = a + y0;
    zc<R> plus_t, minus_t;
    if (st.split) {
      plus_t = {a.re - t.im, a.im + t.re};
      minus_t = {a.re + t.im, a.im - t.re};
    } else {
      plus_t = a + t;
      minus_t = a - t;
    }
    Y[j] = inv ? minus_t : plus_t;
    Y[p - j] = inv ? plus_t : minus_t;
  }
  return Y;
}

template <class R>
std::vector<zc<R>> model_complex(int n, const std::vector<zc<R>>& x, bool inv, bool scaled, R scale, const style& st) {
  const bool scale_in = scaled && st.scale_inputs;
  std::vector<zc<R>> X(n);
  if (n == 3 || n == 5 || n == 7 || n == 11 || n == 13) {
    X = model_pairs(n, x, inv, st.leader_last, scale_in, scale, st);
  } else if (n == 9) {
    std::vector<std::vector<zc<R>>> Y(3);
    for (int j = 0; j < 3; ++j) Y[j] = model_pairs<R>(3, {x[j], x[j + 3], x[j + 6]}, inv, st.leader_last, scale_in, scale, st);
    for (int j = 1; j < 3; ++j)
      for (int q = 1; q < 3; ++q) {
        const int m = j * q;
        const R c = cos_of<R>(9, m), s = sin_of<R>(9, m);
        const zc<R> y = Y[j][q];
        if (st.split) {
          const R ns = -s;
          Y[j][q] = inv ? zc<R>{c * y.re + ns * y.im, c * y.im - ns * y.re} : zc<R>{c * y.re - ns * y.im, ns * y.re + c * y.im};
        } else {
          Y[j][q] = inv ? zc<R>{c * y.re - s * y.im, c * y.im - (-s) * y.re} : zc<R>{c * y.re + s * y.im, c * y.im + (-s) * y.re};
        }
      }
    for (int q = 0; q < 3; ++q) {
      const std::vector<zc<R>> o = model_pairs<R>(3, {Y[0][q], Y[1][q], Y[2][q]}, inv, st.leader_last, false, scale, st);
      for (int r = 0; r < 3; ++r) X[q + 3 * r] = o[r];
    }
  } else {
    // The groups, from e_0, and the output index of (k1, k2), as tabled.
    struct plan {
      int n1, n2;
      std::vector<std::vector<int>> groups;
      int a, b;  // k = (a k1 + b k2) mod n
    };
    const plan plans[] = {
        {2, 3, {{0, 2, 4}, {3, 5, 1}}, 3, 4},
        {2, 5, {{0, 2, 4, 6, 8}, {5, 7, 9, 1, 3}}, 5, 6},
        {4, 3, {{0, 4, 8}, {3, 7, 11}, {6, 10, 2}, {9, 1, 5}}, 9, 4},
        {2, 7, {{0, 2, 4, 6, 8, 10, 12}, {7, 9, 11, 13, 1, 3, 5}}, 7, 8},
        {3, 5, {{0, 3, 6, 9, 12}, {5, 8, 11, 14, 2}, {10, 13, 1, 4, 7}}, 10, 6},
    };
    const plan& pl = *std::find_if(std::begin(plans), std::end(plans), [&](const plan& q) { return q.n1 * q.n2 == n; });
    std::vector<std::vector<zc<R>>> Z;
    for (int g = 0; g < pl.n1; ++g) {
      std::vector<zc<R>> e;
      for (int i : pl.groups[g]) e.push_back(x[i]);
      const bool last = st.leader_last || (g > 0 && scaled && st.later_groups_last);
      Z.push_back(model_pairs(pl.n2, e, inv, last, scale_in, scale, st));
    }
    for (int k2 = 0; k2 < pl.n2; ++k2) {
      std::vector<zc<R>> z(pl.n1), o(pl.n1);
      for (int g = 0; g < pl.n1; ++g) z[g] = scaled && st.scale_columns ? times(scale, Z[g][k2]) : Z[g][k2];
      if (pl.n1 == 2) {
        o = {z[0] + z[1], z[0] - z[1]};
      } else if (pl.n1 == 3) {
        o = model_pairs(3, z, inv, st.leader_last, false, scale, st);
      } else {
        const zc<R> a = z[0] + z[2], b = z[0] - z[2], e = z[1] + z[3], f = z[1] - z[3];
        zc<R> o1, o3;
        if (st.split) {
          o1 = {b.re + f.im, b.im - f.re};
          o3 = {b.re - f.im, b.im + f.re};
        } else {
          const zc<R> w{f.im, -f.re};
          o1 = b + w;
          o3 = b - w;
        }
        o = {a + e, inv ? o3 : o1, a - e, inv ? o1 : o3};
      }
      for (int k1 = 0; k1 < pl.n1; ++k1) X[(pl.a * k1 + pl.b * k2) % n] = o[k1];
    }
  }
  if (scaled && !st.scale_inputs && !st.scale_columns)
    for (zc<R>& v : X) v = {v.re * scale, v.im * scale};
  return X;
}

template <class R>
style style_of(const member& m) {
  if (m.k == kind::cr) return {true, false, true, true, false};
  return {false, true, false, false, m.single && (m.n == 6 || m.n == 10 || m.n == 14)};
}

template <class R>
void check_model(const member& m) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const std::vector<R> in = random_input<R>(m, seed + 100);
    const R scale = R(0.6) + R(seed);
    std::vector<R> want(in.size());
    std::vector<zc<R>> x(m.n);
    for (int i = 0; i < m.n; ++i) x[i] = m.k == kind::c ? zc<R>{in[2 * i], in[2 * i + 1]} : zc<R>{in[i], in[m.n + i]};
    const std::vector<zc<R>> X = model_complex<R>(m.n, x, m.inv, m.scaled, scale, style_of<R>(m));
    for (int i = 0; i < m.n; ++i) {
      if (m.k == kind::c) {
        want[2 * i] = X[i].re;
        want[2 * i + 1] = X[i].im;
      } else {
        want[i] = X[i].re;
        want[m.n + i] = X[i].im;
      }
    }
    const std::vector<R> got = run(m, in, scale);
    EXPECT_TRUE(bits_equal(got, want)) << m.name << "\n got  " << show(got) << "\n want " << show(want);
  }
}

TEST(DftSmallModel, ComplexMembersBitForBit) {
  for (const member& m : members()) {
    if (m.k == kind::r) continue;  // every length: the table of groups covers them all
    if (m.single)
      check_model<float>(m);
    else
      check_model<double>(m);
  }
}

// ---- the scalar model of the real methods ----

// The forward prime transform of the real y: re[0 .. h], im[1 .. h].
template <class R>
void rmodel_fwd(int p, const std::vector<R>& y, bool last, bool scaled, R scale, std::vector<R>& re, std::vector<R>& im) {
  const int h = (p - 1) / 2;
  std::vector<R> ps(h + 1), ds(h + 1);
  R L = y[0];
  for (int k = 1; k <= h; ++k) {
    ps[k] = y[k] + y[p - k];
    ds[k] = y[k] - y[p - k];
  }
  if (scaled) {
    L = scale * L;
    for (int k = 1; k <= h; ++k) {
      ps[k] = scale * ps[k];
      ds[k] = scale * ds[k];
    }
  }
  re.assign(h + 1, R(0));
  im.assign(h + 1, R(0));
  R b0 = last ? ps[1] : L + ps[1];
  for (int k = 2; k <= h; ++k) b0 = b0 + ps[k];
  re[0] = last ? b0 + L : b0;
  for (int j = 1; j <= h; ++j) {
    R a = 0, t = 0;
    for (int k = 1; k <= h; ++k) {
      const int r = (j * k) % p, f = r <= h ? r : p - r;
      const R cp = cos_of<R>(p, f) * ps[k], nd = -sin_of<R>(p, f) * ds[k];
      a = k == 1 ? (last ? cp : L + cp) : a + cp;
      t = k == 1 ? nd : r <= h ? t + nd : t - nd;
    }
    re[j] = last ? a + L : a;
    im[j] = t;
  }
}

// The inverse prime transform of the centre r0 and bins (rk[k], ik[k]), k = 1 .. h.
template <class R>
std::vector<R> rmodel_inv(int p, R r0, const std::vector<R>& rk, const std::vector<R>& ik, bool last, bool scaled, R scale) {
  const int h = (p - 1) / 2;
  std::vector<R> r2(h + 1), i2(h + 1), y(p);
  for (int k = 1; k <= h; ++k) {
    r2[k] = rk[k] + rk[k];
    i2[k] = ik[k] + ik[k];
  }
  if (scaled) {
    r0 = scale * r0;
    for (int k = 1; k <= h; ++k) {
      r2[k] = scale * r2[k];
      i2[k] = scale * i2[k];
    }
  }
  R y0 = last ? r2[1] : r0 + r2[1];
  for (int k = 2; k <= h; ++k) y0 = y0 + r2[k];
  y[0] = last ? y0 + r0 : y0;
  for (int j = 1; j <= h; ++j) {
    R u = 0, v = 0;
    for (int k = 1; k <= h; ++k) {
      const int r = (j * k) % p, f = r <= h ? r : p - r;
      const R cr = cos_of<R>(p, f) * r2[k], ni = -sin_of<R>(p, f) * i2[k];
      u = k == 1 ? (last ? cr : r0 + cr) : u + cr;
      v = k == 1 ? ni : r <= h ? v + ni : v - ni;
    }
    if (last) u = u + r0;
    y[j] = u + v;
    y[p - j] = u - v;
  }
  return y;
}

// The complex inverse 3- or 5-point transform of z (conjugated entries already negated):
// pair sums and differences of both parts, scaled with the centre; the real sums leader last when
// re_last.
template <class R>
std::vector<zc<R>> rmodel_cinv(int p, const std::vector<zc<R>>& z, bool re_last, bool scaled, R scale) {
  const int h = (p - 1) / 2;
  std::vector<zc<R>> s(h + 1), d(h + 1), w(p);
  zc<R> c = z[0];
  for (int k = 1; k <= h; ++k) {
    s[k] = z[k] + z[p - k];
    d[k] = z[k] - z[p - k];
  }
  if (scaled) {
    c = times(scale, c);
    for (int k = 1; k <= h; ++k) {
      s[k] = times(scale, s[k]);
      d[k] = times(scale, d[k]);
    }
  }
  R b0r = re_last ? s[1].re : c.re + s[1].re, b0i = c.im + s[1].im;
  for (int k = 2; k <= h; ++k) {
    b0r = b0r + s[k].re;
    b0i = b0i + s[k].im;
  }
  w[0] = {re_last ? b0r + c.re : b0r, b0i};
  for (int j = 1; j <= h; ++j) {
    R ur = 0, ui = 0, tr = 0, ti = 0;
    for (int k = 1; k <= h; ++k) {
      const int r = (j * k) % p, f = r <= h ? r : p - r;
      const R cs = cos_of<R>(p, f), ns = -sin_of<R>(p, f);
      ur = k == 1 ? (re_last ? cs * s[k].re : c.re + cs * s[k].re) : ur + cs * s[k].re;
      ui = k == 1 ? c.im + cs * s[k].im : ui + cs * s[k].im;
      tr = k == 1 ? ns * d[k].re : r <= h ? tr + ns * d[k].re : tr - ns * d[k].re;
      ti = k == 1 ? ns * d[k].im : r <= h ? ti + ns * d[k].im : ti - ns * d[k].im;
    }
    if (re_last) ur = ur + c.re;
    w[j] = {ur + ti, ui - tr};
    w[p - j] = {ur - ti, ui + tr};
  }
  return w;
}

// Re and Im of X_i from a Perm spectrum of length n, conjugated (Im as 0 - v) above n / 2.
template <class R>
zc<R> perm_at(const std::vector<R>& s, int n, int i) {
  i %= n;
  const bool conj = 2 * i > n;
  const int k = conj ? n - i : i;
  if (k == 0) return {s[0], R(0)};
  if (n % 2 == 0 && 2 * k == n) return {s[1], R(0)};
  const int at = n % 2 == 0 ? 2 * k : 2 * k - 1;
  return {s[at], conj ? R(0) - s[at + 1] : s[at + 1]};
}

template <class R>
std::vector<R> model_real(int n, const std::vector<R>& in, bool inv, bool sc, R scale) {
  std::vector<R> out(n);
  const R half = cos_of<R>(3, 1), nn = -sin_of<R>(3, 1);
  std::vector<R> re, im;
  if (!inv) {
    if (n == 3 || n == 7 || n == 11) {
      rmodel_fwd(n, in, false, sc, scale, re, im);
      out[0] = re[0];
      for (int j = 1; 2 * j < n; ++j) {
        out[2 * j - 1] = re[j];
        out[2 * j] = im[j];
      }
    } else if (n == 12) {
      const int groups[4][3] = {{0, 4, 8}, {3, 7, 11}, {6, 10, 2}, {9, 1, 5}};
      std::vector<std::vector<R>> tr(4), ti(4);
      for (int q = 0; q < 4; ++q) rmodel_fwd<R>(3, {in[groups[q][0]], in[groups[q][1]], in[groups[q][2]]}, false, sc, scale, tr[q], ti[q]);
      for (int k = 0; k <= 6; ++k) {
        const int bin = k % 3;
        if (bin == 0) {  // real bins: the imaginary parts are not formed
          const R a = tr[0][0] + tr[2][0], b = tr[0][0] - tr[2][0], c = tr[1][0] + tr[3][0], e = tr[1][0] - tr[3][0];
          if (k == 0) out[0] = a + c;
          if (k == 6) out[1] = a - c;
          if (k == 3) {
            out[6] = b;
            out[7] = e;
          }
          continue;
        }
        zc<R> z[4];
        for (int q = 0; q < 4; ++q) z[q] = bin == 1 ? zc<R>{tr[q][1], ti[q][1]} : zc<R>{tr[q][1], R(0) - ti[q][1]};
        const zc<R> a = z[0] + z[2], b = z[0] - z[2], c = z[1] + z[3], e = z[1] - z[3];
        zc<R> X;
        switch (k % 4) {
          case 0: X = a + c; break;
          case 1: X = {b.re + e.im, b.im - e.re}; break;
          case 2: X = a - c; break;
          default: X = {b.re - e.im, b.im + e.re};
        }
        out[2 * k] = X.re;
        out[2 * k + 1] = X.im;
      }
    } else if (n == 15) {
      const int groups[3][5] = {{0, 3, 6, 9, 12}, {5, 8, 11, 14, 2}, {10, 13, 1, 4, 7}};
      std::vector<std::vector<R>> fr(3), fi(3);
      for (int q = 0; q < 3; ++q) {
        std::vector<R> e;
        for (int i : groups[q]) e.push_back(in[i]);
        rmodel_fwd(5, e, sc && q > 0, sc, scale, fr[q], fi[q]);
      }
      for (int k = 0; k <= 7; ++k) {
        const int bin = k % 5;
        if (bin == 0) {
          const R S = fr[1][0] + fr[2][0], D = fr[1][0] - fr[2][0], M = fr[0][0] + half * S;
          if (k == 0) out[0] = fr[0][0] + S;
          if (k == 5) {  // k mod 3 = 2 on real values: (Re M, -(n Re D))
            out[9] = M;
            out[10] = R(0) - nn * D;
          }
          continue;
        }
        const int f = bin <= 2 ? bin : 5 - bin;
        zc<R> z[3];
        for (int q = 0; q < 3; ++q) z[q] = bin <= 2 ? zc<R>{fr[q][f], fi[q][f]} : zc<R>{fr[q][f], R(0) - fi[q][f]};
        const zc<R> S = z[1] + z[2], D = z[1] - z[2], M = z[0] + times(half, S);
        zc<R> X;
        if (k % 3 == 0) X = z[0] + S;
        else if (k % 3 == 1) X = {M.re - nn * D.im, M.im + nn * D.re};
        else X = {M.re + nn * D.im, M.im - nn * D.re};
        out[2 * k - 1] = X.re;
        out[2 * k] = X.im;
      }
    } else {  // 9
      std::vector<std::vector<R>> cr(3), ci(3);
      for (int r = 0; r < 3; ++r) rmodel_fwd<R>(3, {in[r], in[r + 3], in[r + 6]}, false, sc, scale, cr[r], ci[r]);
      const R S0 = cr[1][0] + cr[2][0], D0 = cr[1][0] - cr[2][0];
      out[0] = cr[0][0] + S0;
      out[5] = cr[0][0] + half * S0;
      out[6] = nn * D0;
      zc<R> z[3] = {{cr[0][1], ci[0][1]}, {}, {}};
      for (int r = 1; r < 3; ++r) {
        const R c = cos_of<R>(9, r), t = -sin_of<R>(9, r);
        z[r] = {c * cr[r][1] - t * ci[r][1], cr[r][1] * t + ci[r][1] * c};
      }
      const zc<R> S = z[1] + z[2], D = z[1] - z[2], M = z[0] + times(half, S);
      const zc<R> X1 = z[0] + S, X4{M.re - nn * D.im, M.im + nn * D.re}, X7{M.re + nn * D.im, M.im - nn * D.re};
      out[1] = X1.re;
      out[2] = X1.im;
      out[3] = X7.re;
      out[4] = R(0) - X7.im;
      out[7] = X4.re;
      out[8] = X4.im;
    }
    return out;
  }
  if (n == 3 || n == 7 || n == 11) {
    std::vector<R> rk(n), ik(n);
    for (int k = 1; 2 * k < n; ++k) {
      rk[k] = in[2 * k - 1];
      ik[k] = in[2 * k];
    }
    return rmodel_inv(n, in[0], rk, ik, false, sc, scale);
  }
  if (n == 12) {
    const std::vector<R> ga = rmodel_inv<R>(3, in[0], {0, perm_at(in, 12, 4).re}, {0, perm_at(in, 12, 4).im}, false, sc, scale);
    const std::vector<R> gc = rmodel_inv<R>(3, in[1], {0, perm_at(in, 12, 10).re}, {0, perm_at(in, 12, 10).im}, false, sc, scale);
    const R R1 = in[2], I1 = in[3], R3 = in[6], I3 = in[7], R5 = in[10], I5 = in[11];
    R a = R1 + R5, b = I5 + I1, c = I5 - I1, d = R1 - R5, r3 = R3, i3 = I3;
    if (sc) {
      a = scale * a;
      b = scale * b;
      c = scale * c;
      d = scale * d;
      r3 = scale * r3;
      i3 = scale * i3;
    }
    zc<R> w[3] = {{a + r3, b - i3}, {(half * a + r3) - nn * c, (half * b - i3) - nn * d}, {(half * a + r3) + nn * c, (half * b - i3) + nn * d}};
    for (int x = 0; x < 12; ++x) {
      const int m = x % 3;
      switch (x % 4) {
        case 0: out[x] = (ga[m] + gc[m]) + (w[m].re + w[m].re); break;
        case 1: out[x] = (ga[m] - gc[m]) + (w[m].im + w[m].im); break;
        case 2: out[x] = (ga[m] + gc[m]) - (w[m].re + w[m].re); break;
        default: out[x] = (ga[m] - gc[m]) - (w[m].im + w[m].im);
      }
    }
    return out;
  }
  if (n == 15) {
    const std::vector<R> g = rmodel_inv<R>(5, in[0], {0, perm_at(in, 15, 3).re, perm_at(in, 15, 6).re},
                                           {0, perm_at(in, 15, 3).im, perm_at(in, 15, 6).im}, false, sc, scale);
    std::vector<zc<R>> z;
    for (int i : {10, 13, 1, 4, 7}) z.push_back(perm_at(in, 15, i));
    const std::vector<zc<R>> w = rmodel_cinv(5, z, sc, sc, scale);
    for (int x = 0; x < 15; ++x) {
      const int m = x % 5;
      const R W2 = w[m].re + w[m].re, V2 = w[m].im + w[m].im;
      if (x % 3 == 0) out[x] = g[m] + W2;
      else if (x % 3 == 1) out[x] = (half * W2 + g[m]) - V2 * nn;
      else out[x] = (half * W2 + g[m]) + V2 * nn;
    }
    return out;
  }
  // 9
  const std::vector<R> g = rmodel_inv<R>(3, in[0], {0, perm_at(in, 9, 3).re}, {0, perm_at(in, 9, 3).im}, false, sc, scale);
  std::vector<zc<R>> w = rmodel_cinv<R>(3, {perm_at(in, 9, 1), perm_at(in, 9, 4), perm_at(in, 9, 7)}, false, sc, scale);
  for (int m = 1; m < 3; ++m) {
    const R c = cos_of<R>(9, m), t = -sin_of<R>(9, m);
    w[m] = {c * w[m].re + t * w[m].im, w[m].im * c - w[m].re * t};
  }
  for (int m = 0; m < 3; ++m) {
    const R W2 = w[m].re + w[m].re, V2 = w[m].im + w[m].im;
    out[m] = W2 + g[m];
    out[m + 3] = (half * W2 + g[m]) + V2 * nn;
    out[m + 6] = (half * W2 + g[m]) - V2 * nn;
  }
  return out;
}

template <class R>
void check_real_model(const member& m) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    const std::vector<R> in = random_input<R>(m, seed + 200);
    const R scale = R(0.6) + R(seed);
    const std::vector<R> want = model_real<R>(m.n, in, m.inv, m.scaled, scale);
    const std::vector<R> got = run(m, in, scale);
    EXPECT_TRUE(bits_equal(got, want)) << m.name << "\n got  " << show(got) << "\n want " << show(want);
  }
}

TEST(DftSmallModel, RealMembersBitForBit) {
  for (const member& m : members()) {
    if (m.k != kind::r) continue;
    if (m.n != 3 && m.n != 7 && m.n != 9 && m.n != 11 && m.n != 12 && m.n != 15) continue;
    if (m.single)
      check_real_model<float>(m);
    else
      check_real_model<double>(m);
  }
}

}  // namespace
