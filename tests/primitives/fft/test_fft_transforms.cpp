// The power-of-two FFT of both precisions through its entries, reached by name as the core reaches
// them:
// - accuracy against FFTW in long double at every order this build plans (complex 0..16, single
//   0..17; real 0..17, single 0..18): interleaved, split, real into Perm (single also Pack), from
//   Perm, Pack and CCS; every scale flag; in place and out of place; data 8 (single 4) bytes off
//   16-byte alignment; caller buffers at odd offsets or null. Relative RMS error within
//   3 eps max(1, log2 N).
// - bit relations: in place, unaligned and buffer-less calls equal the aligned out-of-place call;
//   the inverse of the conjugate is the conjugate of the forward; scale flag 1 equals plain
//   results times 1/N where the scaling is a separate multiplication.
// - the worked sizes, the statuses and their order, kinds, the half-built record after a missing
//   init buffer, CCS positions 1 and N + 1 never read, sources unchanged out of place, forced
//   allocation failures at every request (-9, nothing left live).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "primitives/fft/fft.h"
#include "primitives/fft/fft_oracle.hpp"
#include "vek/core.h"
#include "vek_test.hpp"

namespace {

using fo::ld;
using spec = vek_fft_spec_64f;

bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

const int flags[] = {1, 2, 4, 8};

// The facts of a precision: name suffixes, kinds, the orders this build plans.
template <class R>
struct prec;
template <>
struct prec<double> {
  static constexpr const char* c = "64fc";
  static constexpr const char* r = "64f";
  static constexpr int kind_c = 7, top_complex = 16, top_real = 17;
};
template <>
struct prec<float> {
  static constexpr const char* c = "32fc";
  static constexpr const char* r = "32f";
  static constexpr int kind_c = 4, top_complex = 17, top_real = 18;
};

enum class shape { c, cr, r };

// The entry named stem + suffix of the shape.
template <class R, class F>
F* entry_fn(const char* stem, shape sh) {
  const std::string name = std::string(stem) + (sh == shape::c ? prec<R>::c : prec<R>::r);
  return vt::fn<F>(name.c_str());
}

template <class R>
using spec_t = vek::fft::fft_spec<R>;

// A record made by InitAlloc, freed at the end of the scope.
template <class R>
struct record {
  spec_t<R>* r = nullptr;
  shape sh;
  record(shape s, int order, int flag) : sh(s) {
    using init_fn = int(spec_t<R>**, int, int, int);
    const char* stem = s == shape::r ? "zq_zorsFFTInitAlloc_R_" : "zq_zorsFFTInitAlloc_C_";
    const int st = entry_fn<R, init_fn>(stem, s)(&r, order, flag, 0);
    EXPECT_EQ(st, 0) << "order " << order << " flag " << flag;
  }
  ~record() {
    if (!r) return;
    entry_fn<R, int(spec_t<R>*)>(sh == shape::r ? "zq_zorsFFTFree_R_" : "zq_zorsFFTFree_C_", sh)(r);
  }
  int bufsize() const {
    int size = -1;
    entry_fn<R, int(const spec_t<R>*, int*)>(sh == shape::r ? "zq_zorsFFTGetBufSize_R_" : "zq_zorsFFTGetBufSize_C_",
                                             sh)(r, &size);
    return size;
  }
};

// How a call places its data and buffer.
struct placing {
  size_t src_off, dst_off;  // bytes past a 64-byte boundary (scaled to the element size)
  bool in_place;
  int buf;  // 0 null, else the byte offset of the caller's buffer (plus one)
};
const placing placings[] = {{0, 0, false, 1}, {8, 8, false, 4}, {0, 8, false, 0}, {8, 0, true, 8}, {0, 0, true, 0}};

enum class entry { c_fwd, c_inv, cr_fwd, cr_inv, r_fwd, perm_inv, ccs_inv, pack_fwd, pack_inv };
shape shape_of(entry e) { return e <= entry::c_inv ? shape::c : e <= entry::cr_inv ? shape::cr : shape::r; }
bool inverse(entry e) {
  return e == entry::c_inv || e == entry::cr_inv || e == entry::perm_inv || e == entry::ccs_inv || e == entry::pack_inv;
}
const char* stem_of(entry e) {
  switch (e) {
    case entry::c_fwd: case entry::cr_fwd: return "zq_zorsFFTFwd_CToC_";
    case entry::c_inv: case entry::cr_inv: return "zq_zorsFFTInv_CToC_";
    case entry::r_fwd: return "zq_zorsFFTFwd_RToPerm_";
    case entry::perm_inv: return "zq_zorsFFTInv_PermToR_";
    case entry::ccs_inv: return "zq_zorsFFTInv_CCSToR_";
    case entry::pack_fwd: return "zq_zorsFFTFwd_RToPack_";
    default: return "zq_zorsFFTInv_PackToR_";
  }
}

// Input length in reals for order n.
size_t in_count(entry e, int n) {
  const size_t len = size_t(1) << n;
  if (e == entry::ccs_inv) return len + 2;
  return shape_of(e) == shape::r ? len : 2 * len;
}
size_t out_count(entry e, int n) { return shape_of(e) == shape::r ? size_t(1) << n : size_t(2) << n; }

// Runs the entry on in (interleaved for the complex forms); returns the output and the status.
template <class R>
std::vector<R> run(entry e, const record<R>& rec, const std::vector<R>& in, const placing& pl, int* status,
                   bool* src_kept = nullptr) {
  const size_t ni = in.size(), no = out_count(e, rec.r->order);
  const size_t src_off = pl.src_off * sizeof(R) / 8, dst_off = pl.dst_off * sizeof(R) / 8;
  std::vector<unsigned char> bufmem(size_t(std::max(rec.bufsize(), 0)) + 128, 0x5a);
  std::uint8_t* buf = pl.buf ? bufmem.data() + (pl.buf - 1) : nullptr;
  std::vector<R> out;
  if (shape_of(e) == shape::cr) {
    const size_t len = no / 2;
    vt::Guarded<R> sr(len, src_off), si(len, src_off), dr(len, dst_off), di(len, dst_off);
    for (size_t k = 0; k < len; ++k) sr[k] = in[2 * k], si[k] = in[2 * k + 1];
    R* outr = pl.in_place ? sr.data() : dr.data();
    R* outi = pl.in_place ? si.data() : di.data();
    using fn = int(const R*, const R*, R*, R*, const spec_t<R>*, std::uint8_t*);
    *status = entry_fn<R, fn>(stem_of(e), shape::cr)(sr.data(), si.data(), outr, outi, rec.r, buf);
    EXPECT_TRUE(sr.canaries_intact() && si.canaries_intact() && dr.canaries_intact() && di.canaries_intact());
    if (src_kept && !pl.in_place) {
      bool kept = true;
      for (size_t k = 0; k < len; ++k) kept = kept && sr[k] == in[2 * k] && si[k] == in[2 * k + 1];
      *src_kept = kept;
    }
    for (size_t k = 0; k < len; ++k) out.push_back(outr[k]), out.push_back(outi[k]);
    return out;
  }
  const size_t cap = std::max(ni, no);
  vt::Guarded<R> s(pl.in_place ? cap : ni, src_off), d(no, dst_off);
  s.assign(in);
  R* o = pl.in_place ? s.data() : d.data();
  using fn = int(const R*, R*, const spec_t<R>*, std::uint8_t*);
  *status = entry_fn<R, fn>(stem_of(e), shape_of(e))(s.data(), o, rec.r, buf);
  EXPECT_TRUE(s.canaries_intact() && d.canaries_intact());
  if (src_kept && !pl.in_place) *src_kept = std::memcmp(s.data(), in.data(), ni * sizeof(R)) == 0;
  out.assign(o, o + no);
  if (pl.in_place && e == entry::ccs_inv) {
    // Positions N and N + 1 of the CCS input stay as they were.
    EXPECT_TRUE(vt::same_bits(s[no], in[no]) && vt::same_bits(s[no + 1], in[no + 1]));
  }
  return out;
}

template <class R>
std::vector<R> random_values(size_t n, uint64_t seed) {
  vt::Rng rng(seed);
  std::vector<R> v(n);
  rng.fill(v.data(), n);
  return v;
}

// Perm and Pack of N reals, both ways.
std::vector<ld> perm_to_pack(std::vector<ld> v) {
  if (v.size() > 2) {
    const ld kept = v[1];
    v.erase(v.begin() + 1);
    v.push_back(kept);
  }
  return v;
}
std::vector<ld> pack_to_perm(std::vector<ld> v) {
  if (v.size() > 2) {
    const ld last = v.back();
    v.pop_back();
    v.insert(v.begin() + 1, last);
  }
  return v;
}

// The exact result of the entry on in, times the record's scale.
template <class R>
std::vector<ld> oracle(entry e, int order, int flag, const std::vector<R>& in) {
  const std::vector<ld> x(in.begin(), in.end());
  const ld n = ld(std::int64_t(1) << order);
  const bool inv = inverse(e);
  ld scale = 1;
  if (flag == 4) scale = 1 / std::sqrt(n);
  if ((flag == 1 && !inv) || (flag == 2 && inv)) scale = 1 / n;
  std::vector<ld> out;
  if (shape_of(e) != shape::r) out = fo::complex_dft(x, inv);
  if (e == entry::r_fwd) out = fo::real_to_perm(x);
  if (e == entry::pack_fwd) out = perm_to_pack(fo::real_to_perm(x));
  if (e == entry::perm_inv) out = fo::perm_to_real(x);
  if (e == entry::pack_inv) out = fo::perm_to_real(pack_to_perm(x));
  if (e == entry::ccs_inv) {
    // CCS to Perm: Re X0, Re X(N/2), then positions 2 .. N - 1.
    const size_t len = size_t(1) << order;
    std::vector<ld> perm(len);
    perm[0] = x[0];
    if (len >= 2) perm[1] = x[len];
    for (size_t k = 2; k < len; ++k) perm[k] = x[k];
    out = fo::perm_to_real(perm);
  }
  for (ld& v : out) v *= scale;
  return out;
}

template <class R>
std::vector<entry> entries() {
  std::vector<entry> e{entry::c_fwd, entry::c_inv, entry::cr_fwd, entry::cr_inv,
                       entry::r_fwd, entry::perm_inv, entry::ccs_inv};
  if (sizeof(R) == 4) e.push_back(entry::pack_fwd), e.push_back(entry::pack_inv);
  return e;
}

template <class R>
int top(entry e) {
  return shape_of(e) == shape::r ? prec<R>::top_real : prec<R>::top_complex;
}

template <class R>
void every_order_matches_fftw() {
  for (entry e : entries<R>())
    for (int order = 0; order <= top<R>(e); ++order) {
      if (emulated() && order > 12) continue;
      const ld bound = 3 * std::numeric_limits<R>::epsilon() * std::max(1, order);
      for (int flag : flags) {
        record<R> rec(shape_of(e), order, flag);
        ASSERT_NE(rec.r, nullptr);
        const std::vector<R> in = random_values<R>(in_count(e, order), 1000 + order);
        std::vector<R> in_ccs = in;
        if (e == entry::ccs_inv) {
          // Positions 1 and N + 1 (Im X0, Im X(N/2)) are never read.
          in_ccs[1] = std::numeric_limits<R>::quiet_NaN();
          in_ccs[(size_t(1) << order) + 1] = std::numeric_limits<R>::quiet_NaN();
        }
        const std::vector<ld> ref = oracle(e, order, flag, in);
        std::vector<R> first;
        for (const placing& pl : placings) {
          int st = -1;
          bool kept = true;
          const std::vector<R> got = run(e, rec, e == entry::ccs_inv ? in_ccs : in, pl, &st, &kept);
          ASSERT_EQ(st, 0);
          EXPECT_TRUE(kept) << "source written out of place";
          EXPECT_LE(fo::rms_error(got, ref), bound) << "entry " << int(e) << " order " << order << " flag " << flag;
          if (first.empty()) {
            first = got;
          } else {
            // Every placing gives the bytes of the aligned out-of-place call.
            ASSERT_EQ(std::memcmp(first.data(), got.data(), got.size() * sizeof(R)), 0)
                << "entry " << int(e) << " order " << order << " placing " << pl.src_off << "/" << pl.dst_off << "/"
                << pl.in_place << "/" << pl.buf;
          }
        }
      }
    }
}
TEST(FftDouble, EveryOrderMatchesFftwInLongDouble) { every_order_matches_fftw<double>(); }
TEST(FftSingle, EveryOrderMatchesFftwInLongDouble) { every_order_matches_fftw<float>(); }

// Conjugates the complex values of v (interleaved).
template <class R>
std::vector<R> conj_interleaved(std::vector<R> v) {
  for (size_t k = 1; k < v.size(); k += 2) v[k] = -v[k];
  return v;
}

template <class R>
void inverse_of_conjugate() {
  for (entry fwd : {entry::c_fwd, entry::cr_fwd})
    for (int order = 0; order <= prec<R>::top_complex; ++order) {
      if (emulated() && order > 12) continue;
      record<R> f(shape_of(fwd), order, 8);
      const std::vector<R> x = random_values<R>(in_count(fwd, order), 77 + order);
      int st;
      const std::vector<R> a = run(fwd, f, x, placings[0], &st);
      const std::vector<R> b = run(entry(int(fwd) + 1), f, conj_interleaved(x), placings[0], &st);
      const std::vector<R> ca = conj_interleaved(a);
      ASSERT_EQ(std::memcmp(ca.data(), b.data(), b.size() * sizeof(R)), 0) << "order " << order;
    }
}
TEST(FftDouble, InverseOfConjugateIsConjugateOfForward) { inverse_of_conjugate<double>(); }
TEST(FftSingle, InverseOfConjugateIsConjugateOfForward) { inverse_of_conjugate<float>(); }

template <class R>
void scaled_equals_plain_times_scale() {
  for (entry e : {entry::c_fwd, entry::cr_fwd})
    for (int order = 6; order <= prec<R>::top_complex; ++order) {
      if (emulated() && order > 12) continue;
      record<R> plain(shape_of(e), order, 8), scaled(shape_of(e), order, 1);
      const std::vector<R> x = random_values<R>(in_count(e, order), 5 + order);
      int st;
      std::vector<R> a = run(e, plain, x, placings[0], &st);
      const std::vector<R> b = run(e, scaled, x, placings[0], &st);
      const R s = scaled.r->scale;
      for (R& v : a) v *= s;
      ASSERT_EQ(std::memcmp(a.data(), b.data(), b.size() * sizeof(R)), 0) << "order " << order;
    }
}
TEST(FftDouble, ForwardScaledEqualsPlainTimesScaleWhereTheScaleIsAPass) { scaled_equals_plain_times_scale<double>(); }
TEST(FftSingle, ForwardScaledEqualsPlainTimesScaleWhereTheScaleIsAPass) { scaled_equals_plain_times_scale<float>(); }

// ---- sizes, statuses, kinds ----

struct size_case {
  bool real;
  int order, spec, init, work;
};
const size_case worked_sizes[] = {
    {false, 0, 200, 0, 0},        {false, 5, 200, 0, 0},        {false, 6, 1472, 0, 1088},
    {false, 11, 35200, 4224, 32832}, {true, 0, 200, 0, 0},      {true, 5, 200, 0, 0},
    {true, 6, 768, 0, 0},         {true, 7, 2496, 0, 1088},     {true, 11, 34176, 4224, 16448},
    {true, 17, 1132928, 2 * 131072 + 128, 16 * 65536 + 64},
};

TEST(FftDouble, WorkedSizes) {
  for (const size_case& c : worked_sizes) {
    int s = -1, i = -1, w = -1;
    auto f = c.real ? VEK_FN(zq_zorsFFTGetSize_R_64f) : VEK_FN(zq_zorsFFTGetSize_C_64fc);
    ASSERT_EQ(f(c.order, 2, 0, &s, &i, &w), 0);
    EXPECT_EQ(s, c.spec) << c.real << " " << c.order;
    EXPECT_EQ(i, c.init) << c.real << " " << c.order;
    EXPECT_EQ(w, c.work) << c.real << " " << c.order;
  }
  // Orders 7..16 of the real record take 16.5 N + 384 bytes.
  for (int order = 7; order <= 16; ++order) {
    int s, i, w;
    VEK_FN(zq_zorsFFTGetSize_R_64f)(order, 8, 0, &s, &i, &w);
    EXPECT_EQ(s, 33 * (1 << order) / 2 + 384);
  }
}

TEST(FftDouble, StatusesInTheirOrder) {
  auto gc = VEK_FN(zq_zorsFFTGetSize_C_64fc);
  auto gr = VEK_FN(zq_zorsFFTGetSize_R_64f);
  int s, i, w;
  EXPECT_EQ(gc(31, 3, 0, &s, &i, &w), -15);
  EXPECT_EQ(gc(-1, 1, 0, &s, &i, &w), -15);
  EXPECT_EQ(gc(6, 1, 0, nullptr, &i, &w), -8);
  EXPECT_EQ(gc(6, 1, 0, &s, &i, nullptr), -8);
  EXPECT_EQ(gc(28, 3, 0, &s, &i, &w), -16);  // the flag before the type's limit
  EXPECT_EQ(gc(28, 1, 0, &s, &i, &w), -15);
  EXPECT_EQ(gr(29, 1, 0, &s, &i, &w), -15);
  EXPECT_EQ(gr(30, 0, 0, &s, &i, &w), -16);

  std::vector<unsigned char> mem(40000), init(8000);
  spec* out = nullptr;
  auto ic = VEK_FN(zq_zorsFFTInit_C_64fc);
  EXPECT_EQ(ic(nullptr, 6, 1, 0, mem.data(), init.data()), -8);
  EXPECT_EQ(ic(&out, 28, 1, 0, mem.data(), init.data()), -15);
  EXPECT_EQ(VEK_FN(zq_zorsFFTInit_R_64f)(&out, 29, 1, 0, mem.data(), init.data()), -15);
  EXPECT_EQ(ic(&out, -1, 1, 0, mem.data(), init.data()), -15);
  EXPECT_EQ(ic(&out, 6, 1, 0, nullptr, init.data()), -8);
  EXPECT_EQ(out, nullptr);

  // A bad flag leaves kind 0 in the caller's memory and out unwritten.
  std::memset(mem.data(), 0x77, mem.size());
  EXPECT_EQ(ic(&out, 6, 3, 0, mem.data() + 3, init.data()), -16);
  EXPECT_EQ(out, nullptr);
  const spec* at = reinterpret_cast<const spec*>((reinterpret_cast<uintptr_t>(mem.data() + 3) + 63) & ~uintptr_t(63));
  EXPECT_EQ(at->kind, 0);

  // A missing init buffer above order 10: -8, out unwritten, and the record is not valid.
  EXPECT_EQ(ic(&out, 11, 1, 0, mem.data(), nullptr), -8);
  EXPECT_EQ(out, nullptr);
  const spec* half = reinterpret_cast<const spec*>((reinterpret_cast<uintptr_t>(mem.data()) + 63) & ~uintptr_t(63));
  EXPECT_EQ(half->kind, 0);
  int size = -1;
  EXPECT_EQ(VEK_FN(zq_zorsFFTGetBufSize_C_64fc)(half, &size), -17);
  std::vector<double> x(4096);
  EXPECT_EQ(VEK_FN(zq_zorsFFTFwd_CToC_64fc)(x.data(), x.data(), half, nullptr), -17);
  // Up to order 10 no init buffer is needed.
  EXPECT_EQ(ic(&out, 10, 1, 0, mem.data() + 5, nullptr), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(out) % 64, 0u);
}

TEST(FftDouble, RecordFieldsAndKinds) {
  for (int flag : flags) {
    record<double> r(shape::c, 6, flag);
    EXPECT_EQ(r.r->kind, 7);
    EXPECT_EQ(r.r->fwd_scaled, flag == 1 || flag == 4);
    EXPECT_EQ(r.r->inv_scaled, flag == 2 || flag == 4);
    const double want = flag == 4 ? 0.125 : flag == 8 ? 0.0 : 1.0 / 64;
    EXPECT_BITEQ(r.r->scale, want);
  }
  spec* split = nullptr;
  ASSERT_EQ(VEK_FN(zq_zorsFFTInitAlloc_C_64f)(&split, 7, 1, 0), 0);
  EXPECT_EQ(split->kind, 8);
  EXPECT_EQ(VEK_FN(zq_zorsFFTFree_C_64fc)(split), -17);
  EXPECT_EQ(VEK_FN(zq_zorsFFTFree_C_64f)(split), 0);

  record<double> real(shape::r, 7, 1);
  std::vector<double> x(512);
  int size = -1;
  EXPECT_EQ(VEK_FN(zq_zorsFFTFwd_CToC_64fc)(x.data(), x.data(), real.r, nullptr), -17);
  EXPECT_EQ(VEK_FN(zq_zorsFFTFwd_CToC_64fc)(x.data(), x.data(), nullptr, nullptr), -8);
  record<double> cplx(shape::c, 7, 1);
  EXPECT_EQ(VEK_FN(zq_zorsFFTFwd_CToC_64fc)(nullptr, x.data(), cplx.r, nullptr), -8);
  EXPECT_EQ(VEK_FN(zq_zorsFFTGetBufSize_R_64f)(cplx.r, &size), -17);
  EXPECT_EQ(VEK_FN(zq_zorsFFTGetBufSize_R_64f)(real.r, nullptr), -8);
  EXPECT_EQ(VEK_FN(zq_zorsFFTGetBufSize_R_64f)(real.r, &size), 0);
  EXPECT_EQ(size, 16 * 64 + 64);
  record<double> small(shape::c, 5, 1);
  EXPECT_EQ(VEK_FN(zq_zorsFFTGetBufSize_C_64fc)(small.r, &size), 0);
  EXPECT_EQ(size, 0);
  record<double> real6(shape::r, 6, 1);
  EXPECT_EQ(VEK_FN(zq_zorsFFTGetBufSize_R_64f)(real6.r, &size), 0);
  EXPECT_EQ(size, 0);

  // A record built in the caller's memory: Free invalidates it and releases nothing.
  std::vector<unsigned char> mem(2000);
  spec* own = nullptr;
  const int64_t live = vek_core_test_zor_live_blocks();
  ASSERT_EQ(VEK_FN(zq_zorsFFTInit_C_64fc)(&own, 6, 1, 0, mem.data() + 1, nullptr), 0);
  EXPECT_EQ(VEK_FN(zq_zorsFFTFree_C_64fc)(own), 0);
  EXPECT_EQ(VEK_FN(zq_zorsFFTFree_C_64fc)(own), -17);
  EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
}

template <class R>
void allocation_failures() {
  const int64_t live = vek_core_test_zor_live_blocks();
  // InitAlloc of an order with an init buffer asks twice; each request may fail.
  using init_fn = int(spec_t<R>**, int, int, int);
  for (const char* stem : {"zq_zorsFFTInitAlloc_C_", "zq_zorsFFTInitAlloc_R_"})
    for (shape sh : {shape::c, shape::cr}) {
      const shape named = stem[20] == 'R' ? shape::r : sh;
      for (int nth = 1; nth <= 2; ++nth) {
        spec_t<R>* r = nullptr;
        vek_core_test_zor_fail(nth, 0);
        const int st = entry_fn<R, init_fn>(stem, named)(&r, 12, 1, 0);
        vek_core_test_zor_fail(0, 0);
        EXPECT_EQ(st, -9);
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
      }
    }
  // A compute call without a buffer whose own allocation fails: -9, nothing written.
  for (entry e : entries<R>()) {
    record<R> rec(shape_of(e), 8, 1);
    const std::vector<R> x = random_values<R>(in_count(e, 8), 3);
    vek_core_test_zor_fail(1, 0);
    int st;
    placing pl{0, 0, false, 0};
    const std::vector<R> got = run(e, rec, x, pl, &st);
    vek_core_test_zor_fail(0, 0);
    EXPECT_EQ(st, -9);
    // The destination still holds the guard's fill bytes.
    const unsigned char* b = reinterpret_cast<const unsigned char*>(got.data());
    for (size_t k = 0; k < got.size() * sizeof(R); ++k) ASSERT_EQ(b[k], 0xA5) << int(e);
  }
  EXPECT_EQ(vek_core_test_zor_live_blocks(), live);
}
TEST(FftDouble, AllocationFailuresLeaveNothingLive) { allocation_failures<double>(); }
TEST(FftSingle, AllocationFailuresLeaveNothingLive) { allocation_failures<float>(); }

TEST(FftDouble, SmallOrdersAndImpulses) {
  // Order 0: the complex forward copies (scaled when flagged); the real one writes X0 only.
  record<double> c0(shape::c, 0, 1);
  std::vector<double> z{3.0, -5.0}, out(2);
  EXPECT_EQ(VEK_FN(zq_zorsFFTFwd_CToC_64fc)(z.data(), out.data(), c0.r, nullptr), 0);
  EXPECT_EQ(out[0], 3.0);
  EXPECT_EQ(out[1], -5.0);
  // An impulse at 0 gives exact ones; a constant gives N v at 0 and exact zeros elsewhere.
  for (int order = 6; order <= 12; ++order) {
    const size_t n = size_t(1) << order;
    record<double> r(shape::c, order, 8);
    std::vector<double> imp(2 * n, 0.0), con(2 * n, 0.0), o(2 * n);
    imp[0] = 1;
    for (size_t k = 0; k < n; ++k) con[2 * k] = 0.75;
    VEK_FN(zq_zorsFFTFwd_CToC_64fc)(imp.data(), o.data(), r.r, nullptr);
    for (size_t k = 0; k < n; ++k) ASSERT_TRUE(o[2 * k] == 1 && o[2 * k + 1] == 0) << order;
    VEK_FN(zq_zorsFFTFwd_CToC_64fc)(con.data(), o.data(), r.r, nullptr);
    EXPECT_EQ(o[0], 0.75 * double(n));
    for (size_t k = 1; k < 2 * n; ++k) ASSERT_EQ(o[k], 0.0) << order;
  }
}

}  // namespace

namespace {

TEST(FftSingle, SizesStatusesAndKinds) {
  auto gc = VEK_FN(zq_zorsFFTGetSize_C_32fc);
  auto gr = VEK_FN(zq_zorsFFTGetSize_R_32f);
  int s, i, w;
  ASSERT_EQ(gc(6, 1, 0, &s, &i, &w), 0);
  EXPECT_EQ(s, 576 + 128 + 256);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(w, 8 * 64 + 64);
  ASSERT_EQ(gc(11, 1, 0, &s, &i, &w), 0);
  EXPECT_EQ(i, 2048 + 64 + 64);
  ASSERT_EQ(gr(5, 1, 0, &s, &i, &w), 0);
  EXPECT_EQ(s, 2 * 64 + 256);
  EXPECT_EQ(w, 0);
  ASSERT_EQ(gr(4, 1, 0, &s, &i, &w), 0);
  EXPECT_EQ(s, 200);
  // The flag is checked before the type's limit: 29 and 30 with a bad flag give -16, 31 gives -15.
  EXPECT_EQ(gc(29, 3, 0, &s, &i, &w), -16);
  EXPECT_EQ(gc(30, 3, 0, &s, &i, &w), -16);
  EXPECT_EQ(gc(31, 3, 0, &s, &i, &w), -15);
  EXPECT_EQ(gc(29, 1, 0, &s, &i, &w), -15);
  EXPECT_EQ(gr(30, 1, 0, &s, &i, &w), -15);

  // 1/N in single precision, 1/sqrt(N) in double rounded to float; flag 8 leaves 0.
  record<float> r1(shape::c, 7, 1), r4(shape::c, 7, 4), r8(shape::c, 7, 8);
  EXPECT_BITEQ(r1.r->scale, 1.0f / 128.0f);
  EXPECT_BITEQ(r4.r->scale, float(1.0 / std::sqrt(128.0)));
  EXPECT_BITEQ(r8.r->scale, 0.0f);
  EXPECT_EQ(r1.r->kind, 4);

  // Kinds: a double record is refused by every single operation and the other way round.
  record<double> d(shape::c, 7, 1);
  std::vector<float> x(512);
  int size;
  EXPECT_EQ(VEK_FN(zq_zorsFFTFwd_CToC_32fc)(x.data(), x.data(), reinterpret_cast<const vek_fft_spec_32f*>(d.r), nullptr), -17);
  EXPECT_EQ(VEK_FN(zq_zorsFFTGetBufSize_C_32fc)(reinterpret_cast<const vek_fft_spec_32f*>(d.r), &size), -17);
  record<float> split(shape::cr, 7, 1);
  EXPECT_EQ(split.r->kind, 5);
  EXPECT_EQ(VEK_FN(zq_zorsFFTFwd_CToC_32fc)(x.data(), x.data(), split.r, nullptr), -17);
  record<float> real(shape::r, 7, 1);
  EXPECT_EQ(real.r->kind, 6);
  EXPECT_EQ(VEK_FN(zq_zorsFFTGetBufSize_R_32f)(real.r, &size), 0);
  EXPECT_EQ(size, 8 * 64 + 64);

  // A missing init buffer above order 10 leaves no valid record behind.
  std::vector<unsigned char> mem(1 << 16);
  vek_fft_spec_32f* out = nullptr;
  EXPECT_EQ(VEK_FN(zq_zorsFFTInit_R_32f)(&out, 11, 2, 0, mem.data(), nullptr), -8);
  EXPECT_EQ(out, nullptr);
  const auto* half = reinterpret_cast<const vek_fft_spec_32f*>((reinterpret_cast<uintptr_t>(mem.data()) + 63) & ~uintptr_t(63));
  EXPECT_EQ(half->kind, 0);
}

}  // namespace
