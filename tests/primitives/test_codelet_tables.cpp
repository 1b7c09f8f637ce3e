// The codelet tables (FFT tables by order, DFT tables by length, CDFT and RDFT), both precisions.
//
// The tables are internal to the library, so this program compiles the table header itself and is
// linked against the kernel library: every codelet name in the tables resolves to the library's
// exported function. Each entry is then compared with the address the core's loader finds for the
// name the table must hold there; the names are spelt here from the naming rules of the tables, not
// taken from the member lists the tables are made from.
//
// - Exact entries of every table, every slot, and no null entry.
// - Identities: DFT slot N - 1 is FFT slot log2 N; CDFT and RDFT are the first ten forward then
//   the first ten inverse DFT entries; the lengths 1 and 2 are the same functions in the forward
//   and inverse tables; the scaled inverse split-complex DFT table holds the names without the r.
// - Every slot called once: entry k of a DFT table (k + 1 points) or of an FFT table (2^k points)
//   computes that transform, against FFTW in long double, within a few eps * log2 N.
#include <fftw3.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "primitives/codelet_tables.hpp"
#include "vek_test.hpp"

namespace {

using vek::codelets::dir;
using vek::codelets::kind;
using vek::codelets::scaling;
template <class R>
using dft = vek::codelets::dft_tables<R>;
template <class R>
using fft = vek::codelets::fft_tables<R>;

// A table seen as addresses.
struct table {
  std::string name;
  kind k;
  int bytes;  // 8 double, 4 float
  bool inv;
  bool scaled;
  bool by_order;  // FFT table: slot m holds 2^m points; otherwise slot i holds i + 1 points
  std::vector<void*> slots;
  int length(size_t slot) const { return by_order ? 1 << slot : int(slot) + 1; }
};

template <class A>
std::vector<void*> addresses(const A& a) {
  std::vector<void*> v;
  for (auto p : a) v.push_back(reinterpret_cast<void*>(p));
  return v;
}

template <class R>
std::vector<table> tables_of() {
  using d = dft<R>;
  using f = fft<R>;
  const int b = sizeof(R);
  const kind c = kind::c, cr = kind::cr, r = kind::r;
#define VEK_T(tbl, k, inv, sc, ord) \
  table { #tbl, k, b, inv, sc, ord, addresses(tbl) }
  return {
      VEK_T(f::tbl_cFFTfwd_small, c, false, false, true),
      VEK_T(f::tbl_cFFTinv_small, c, true, false, true),
      VEK_T(f::tbl_cFFTfwd_small_scale, c, false, true, true),
      VEK_T(f::tbl_cFFTinv_small_scale, c, true, true, true),
      VEK_T(f::tbl_crFFTfwd_small, cr, false, false, true),
      VEK_T(f::tbl_crFFTinv_small, cr, true, false, true),
      VEK_T(f::tbl_crFFTfwd_small_scale, cr, false, true, true),
      VEK_T(f::tbl_crFFTinv_small_scale, cr, true, true, true),
      VEK_T(f::tbl_rFFTfwd_small, r, false, false, true),
      VEK_T(f::tbl_rFFTinv_small, r, true, false, true),
      VEK_T(f::tbl_rFFTfwd_small_scale, r, false, true, true),
      VEK_T(f::tbl_rFFTinv_small_scale, r, true, true, true),
      VEK_T(d::tbl_cDFTfwd_small, c, false, false, false),
      VEK_T(d::tbl_cDFTinv_small, c, true, false, false),
      VEK_T(d::tbl_cDFTfwd_small_scale, c, false, true, false),
      VEK_T(d::tbl_cDFTinv_small_scale, c, true, true, false),
      VEK_T(d::tbl_crDFTfwd_small, cr, false, false, false),
      VEK_T(d::tbl_crDFTinv_small, cr, true, false, false),
      VEK_T(d::tbl_crDFTfwd_small_scale, cr, false, true, false),
      VEK_T(d::tbl_crDFTinv_small_scale, cr, true, true, false),
      VEK_T(d::tbl_rDFTfwd_small, r, false, false, false),
      VEK_T(d::tbl_rDFTinv_small, r, true, false, false),
      VEK_T(d::tbl_rDFTfwd_small_scale, r, false, true, false),
      VEK_T(d::tbl_rDFTinv_small_scale, r, true, true, false),
  };
#undef VEK_T
}

std::vector<table> all_tables() {
  std::vector<table> t = tables_of<double>();
  for (table& x : tables_of<float>()) t.push_back(x);
  return t;
}

// The name a table of kind k, precision and direction must hold for n points.
std::string codelet_name(kind k, int bytes, bool inv, bool scaled, int n) {
  const std::string letters = k == kind::c ? "c" : k == kind::cr ? "cr" : "r";
  const std::string type = std::string(bytes == 8 ? "64f" : "32f") + (k == kind::c ? "c" : "");
  const std::string sc = scaled ? "_scale" : "";
  const std::string d = inv ? "inv" : "fwd";
  if (n <= 2) return "zq_zors_" + letters + "FFT_" + std::to_string(n) + sc + "_" + type;
  if ((n & (n - 1)) == 0) return "zq_zors_" + letters + "FFT" + d + "_" + std::to_string(n) + sc + "_" + type;
  // The scaled inverse split-complex DFT codelets are named without the r.
  const std::string dft_letters = k == kind::cr && inv && scaled ? "c" : letters;
  return "zq_owns" + dft_letters + "DFT" + d + "_" + std::to_string(n) + sc + "_" + type;
}

void* exported(const std::string& name) { return reinterpret_cast<void*>(vt::fn<void()>(name.c_str())); }

TEST(CodeletTables, EveryEntryIsTheNamedExportedCodelet) {
  for (const table& t : all_tables()) {
    SCOPED_TRACE(t.name + (t.bytes == 8 ? " double" : " float"));
    ASSERT_EQ(t.slots.size(), t.by_order ? 6u : 16u);
    for (size_t s = 0; s < t.slots.size(); ++s) {
      const std::string want = codelet_name(t.k, t.bytes, t.inv, t.scaled, t.length(s));
      EXPECT_NE(t.slots[s], nullptr) << "slot " << s;
      EXPECT_EQ(t.slots[s], exported(want)) << "slot " << s << " should hold " << want;
    }
  }
}

TEST(CodeletTables, ScaledInverseSplitDftTableHoldsTheNamesWithoutR) {
  const auto& d64 = dft<double>::tbl_crDFTinv_small_scale;
  const auto& d32 = dft<float>::tbl_crDFTinv_small_scale;
  for (int n : {3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}) {
    EXPECT_EQ(reinterpret_cast<void*>(d64[n - 1]), exported("zq_ownscDFTinv_" + std::to_string(n) + "_scale_64f")) << n;
    EXPECT_EQ(reinterpret_cast<void*>(d32[n - 1]), exported("zq_ownscDFTinv_" + std::to_string(n) + "_scale_32f")) << n;
  }
}

// The pairs (DFT table, FFT table of the same kind, direction, scaling and precision).
std::vector<std::pair<table, table>> dft_fft_pairs() {
  std::vector<std::pair<table, table>> pairs;
  const std::vector<table> all = all_tables();
  for (const table& d : all)
    for (const table& f : all)
      if (!d.by_order && f.by_order && d.k == f.k && d.bytes == f.bytes && d.inv == f.inv && d.scaled == f.scaled)
        pairs.emplace_back(d, f);
  return pairs;
}

TEST(CodeletTables, DftSlotOfPowerOfTwoIsTheFftSlot) {
  const auto pairs = dft_fft_pairs();
  ASSERT_EQ(pairs.size(), 24u);
  for (const auto& [d, f] : pairs)
    for (int m = 0; m <= 4; ++m)
      EXPECT_EQ(d.slots[(1 << m) - 1], f.slots[m]) << d.name << " against " << f.name << ", m " << m;
}

TEST(CodeletTables, LengthsOneAndTwoAreSharedByBothDirections) {
  const std::vector<table> all = all_tables();
  int pairs = 0;
  for (const table& fw : all)
    for (const table& iv : all)
      if (!fw.inv && iv.inv && fw.k == iv.k && fw.bytes == iv.bytes && fw.scaled == iv.scaled &&
          fw.by_order == iv.by_order) {
        ++pairs;
        EXPECT_EQ(fw.slots[0], iv.slots[0]) << fw.name;
        EXPECT_EQ(fw.slots[1], iv.slots[1]) << fw.name;
        for (size_t s = 2; s < fw.slots.size(); ++s) EXPECT_NE(fw.slots[s], iv.slots[s]) << fw.name << " slot " << s;
      }
  EXPECT_EQ(pairs, 24);
}

template <class P, class T>
void expect_pair_table(const P& pair, const T& fwd, const T& inv, const std::string& what) {
  ASSERT_EQ(pair.size(), 20u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(pair[i], fwd[i]) << what << " slot " << i;
    EXPECT_EQ(pair[10 + i], inv[i]) << what << " slot " << 10 + i;
    EXPECT_NE(pair[i], nullptr);
    EXPECT_NE(pair[10 + i], nullptr);
  }
}

TEST(CodeletTables, CdftAndRdftHoldTenForwardThenTenInverse) {
  expect_pair_table(dft<double>::CDFT, dft<double>::tbl_cDFTfwd_small, dft<double>::tbl_cDFTinv_small, "CDFT double");
  expect_pair_table(dft<float>::CDFT, dft<float>::tbl_cDFTfwd_small, dft<float>::tbl_cDFTinv_small, "CDFT float");
  expect_pair_table(dft<double>::RDFT, dft<double>::tbl_rDFTfwd_small, dft<double>::tbl_rDFTinv_small, "RDFT double");
  expect_pair_table(dft<float>::RDFT, dft<float>::tbl_rDFTfwd_small, dft<float>::tbl_rDFTinv_small, "RDFT float");
  // And by name: slot n - 1 forward, 10 + n - 1 inverse.
  for (int n = 1; n <= 10; ++n)
    for (bool inv : {false, true}) {
      const size_t s = (inv ? 10 : 0) + n - 1;
      EXPECT_EQ(reinterpret_cast<void*>(dft<double>::CDFT[s]), exported(codelet_name(kind::c, 8, inv, false, n)));
      EXPECT_EQ(reinterpret_cast<void*>(dft<float>::CDFT[s]), exported(codelet_name(kind::c, 4, inv, false, n)));
      EXPECT_EQ(reinterpret_cast<void*>(dft<double>::RDFT[s]), exported(codelet_name(kind::r, 8, inv, false, n)));
      EXPECT_EQ(reinterpret_cast<void*>(dft<float>::RDFT[s]), exported(codelet_name(kind::r, 4, inv, false, n)));
    }
}

// ---- one call per slot against FFTW in long double ----

using ld = long double;
using cld = std::complex<ld>;

// The complex DFT of x in long double.
std::vector<cld> transform(const std::vector<cld>& x, bool inv) {
  const int n = int(x.size());
  fftwl_complex *a = fftwl_alloc_complex(n), *b = fftwl_alloc_complex(n);
  for (int i = 0; i < n; ++i) a[i][0] = x[i].real(), a[i][1] = x[i].imag();
  fftwl_plan p = fftwl_plan_dft_1d(n, a, b, inv ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
  fftwl_execute(p);
  fftwl_destroy_plan(p);
  std::vector<cld> y(n);
  for (int i = 0; i < n; ++i) y[i] = cld(b[i][0], b[i][1]);
  fftwl_free(a);
  fftwl_free(b);
  return y;
}

// Where Re X_k and Im X_k stand in the Perm layout of n reals (-1: not stored).
std::pair<int, int> perm_place(int n, int k) {
  if (k == 0) return {0, -1};
  if (n % 2 == 0 && 2 * k == n) return {1, -1};
  const int first = n % 2 == 0 ? 2 : 1;
  return {first + 2 * (k - 1), first + 2 * (k - 1) + 1};
}

// Calls slot s of t on random data and compares with the long double transform, scaled by 1/3 for
// the scaled tables.
template <class R>
void check_slot(const table& t, size_t s) {
  const int n = t.length(s);
  const R scale = t.scaled ? R(1) / R(3) : R(1);
  vt::Rng rng(1000 + 31 * s + (t.inv ? 7 : 0));
  std::vector<ld> got, want;
  if (t.k == kind::r) {
    std::vector<R> in(n), out(n);
    rng.fill(in.data(), in.size());
    std::vector<cld> x(n);
    if (!t.inv) {
      for (int i = 0; i < n; ++i) x[i] = in[i];
    } else {  // the whole conjugate-even spectrum the Perm input stands for
      for (int k = 0; 2 * k <= n; ++k) {
        const auto [re, im] = perm_place(n, k);
        x[k] = cld(in[re], im < 0 ? 0 : in[im]);
        if (k > 0) x[n - k] = std::conj(x[k]);
      }
    }
    const std::vector<cld> y = transform(x, t.inv);
    if (t.scaled)
      reinterpret_cast<void (*)(const R*, R*, R)>(t.slots[s])(in.data(), out.data(), scale);
    else
      reinterpret_cast<void (*)(const R*, R*)>(t.slots[s])(in.data(), out.data());
    want.assign(n, 0);
    if (t.inv) {
      for (int i = 0; i < n; ++i) want[i] = y[i].real();
    } else {
      for (int k = 0; 2 * k <= n; ++k) {
        const auto [re, im] = perm_place(n, k);
        want[re] = y[k].real();
        if (im >= 0) want[im] = y[k].imag();
      }
    }
    got.assign(out.begin(), out.end());
  } else {
    std::vector<R> in(2 * n), out(2 * n);
    rng.fill(in.data(), in.size());
    std::vector<cld> x(n);
    for (int i = 0; i < n; ++i) x[i] = cld(in[2 * i], in[2 * i + 1]);
    const std::vector<cld> y = transform(x, t.inv);
    if (t.k == kind::c) {
      using C = vek::complex_t<R>;
      const C* src = reinterpret_cast<const C*>(in.data());
      C* dst = reinterpret_cast<C*>(out.data());
      if (t.scaled)
        reinterpret_cast<void (*)(const C*, C*, R)>(t.slots[s])(src, dst, scale);
      else
        reinterpret_cast<void (*)(const C*, C*)>(t.slots[s])(src, dst);
    } else {
      std::vector<R> sr(n), si(n), dr(n), di(n);
      for (int i = 0; i < n; ++i) sr[i] = in[2 * i], si[i] = in[2 * i + 1];
      if (t.scaled)
        reinterpret_cast<void (*)(const R*, const R*, R*, R*, R)>(t.slots[s])(sr.data(), si.data(), dr.data(),
                                                                              di.data(), scale);
      else
        reinterpret_cast<void (*)(const R*, const R*, R*, R*)>(t.slots[s])(sr.data(), si.data(), dr.data(), di.data());
      for (int i = 0; i < n; ++i) out[2 * i] = dr[i], out[2 * i + 1] = di[i];
    }
    for (int i = 0; i < n; ++i) {
      want.push_back(y[i].real());
      want.push_back(y[i].imag());
    }
    got.assign(out.begin(), out.end());
  }
  ld err = 0, ref = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    const ld w = want[i] * ld(scale);
    err += (got[i] - w) * (got[i] - w);
    ref += w * w;
  }
  const ld eps = std::numeric_limits<R>::epsilon();
  const ld bound = 4 * eps * std::max(1.0, std::log2(double(n)));
  EXPECT_LE(std::sqrt(err / ref), bound) << t.name << (t.bytes == 8 ? " double" : " float") << " slot " << s << " ("
                                         << n << " points)";
}

TEST(CodeletTables, EverySlotComputesTheTransformOfItsLength) {
  for (const table& t : all_tables())
    for (size_t s = 0; s < t.slots.size(); ++s) {
      if (t.bytes == 8)
        check_slot<double>(t, s);
      else
        check_slot<float>(t, s);
    }
}

template <class R, kind K>
void check_pair_table_calls(const std::array<vek::codelets::fn_t<K, R, scaling::plain>, 20>& pair, const char* name) {
  for (size_t s = 0; s < 20; ++s) {
    table t{name, K, int(sizeof(R)), s >= 10, false, false, {}};
    t.slots.assign(20, nullptr);
    // check_slot reads slot s as the transform of s + 1 points: hand it the entry at that place.
    t.slots[s % 10] = reinterpret_cast<void*>(pair[s]);
    check_slot<R>(t, s % 10);
  }
}

TEST(CodeletTables, CdftAndRdftEntriesComputeTheirTransforms) {
  check_pair_table_calls<double, kind::c>(dft<double>::CDFT, "CDFT");
  check_pair_table_calls<float, kind::c>(dft<float>::CDFT, "CDFT");
  check_pair_table_calls<double, kind::r>(dft<double>::RDFT, "RDFT");
  check_pair_table_calls<float, kind::r>(dft<float>::RDFT, "RDFT");
}

}  // namespace
