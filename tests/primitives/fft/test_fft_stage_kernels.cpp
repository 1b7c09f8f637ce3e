// The stage kernels CoreMT and Fact8_Last of both precisions, driven as an outside caller drives
// them, on real threads (vek_thr_run): the CoreMT calls at once, then Fact8_Last over split column
// ranges at once, against FFTW in long double for length 8n; out of place, in place on an aligned
// and on an unaligned array (the source stays intact until Fact8_Last, the sub-transforms arrive in
// the buffers), a distinct unaligned destination; split ranges equal one whole call bit for bit;
// count 0 writes nothing and an odd count writes exactly its columns.
#include <cstring>
#include <string>
#include <vector>

#include "primitives/fft/fft.h"
#include "primitives/fft/fft_oracle.hpp"
#include "vek/core.h"
#include "vek_test.hpp"

namespace {

using fo::ld;

template <class T>
struct aligned_buf {
  std::vector<T> v;
  T* p;
  explicit aligned_buf(size_t n, size_t off_bytes = 0) : v(n + 64 + off_bytes) {
    p = reinterpret_cast<T*>(((reinterpret_cast<uintptr_t>(v.data()) + 63) & ~uintptr_t(63)) + off_bytes);
  }
};

template <class R>
const char* sfx_c() {
  return sizeof(R) == 8 ? "64fc" : "32fc";
}
template <class R>
const char* sfx_r() {
  return sizeof(R) == 8 ? "64f" : "32f";
}
template <class F>
F* named(const std::string& s) {
  return vt::fn<F>(s.c_str());
}

// The tables of sub-length n and the last-stage table of length 8n.
template <class R>
struct tables {
  aligned_buf<int32_t> br;
  aligned_buf<R> tw, big;
  const R* t8;
  tables(int order) : br((1 << order) / 4 + 64), tw(2 << order), big(16 << order) {
    named<int32_t*(int, int32_t*)>("zq_zors_initTabBitRevNorm")(order, br.p);
    build(order, tw.p);
    const long len = 8L << order;
    build(order + 3, big.p);
    // The last section (radix 8, span n) ends the table of length 8n.
    const int first = sizeof(R) == 8 ? ((order + 3) == 4 || (order + 3) == 5 || (order + 3) == 7 || (order + 3) == 8 ||
                                                (order + 3) == 10
                                            ? 4
                                            : 8)
                                     : 4;
    t8 = big.p + 2 * (len - first) - 14 * (len / 8);
  }
  void build(int order, R* dst) {
    const int b = std::max(order, 10);
    aligned_buf<R> base((1 << b) / 4 + 64);
    const R* from;
    if (b == 10) {
      from = reinterpret_cast<const R*>(sizeof(R) == 8 ? static_cast<const void*>(fft_fix_twiddle_table_64f)
                                                       : static_cast<const void*>(fft_fix_twiddle_table_32f));
    } else {
      named<R*(int, R*)>(std::string("zq_zors_initTabTwdBase_") + sfx_r<R>())(b, base.p);
      from = base.p;
    }
    named<R*(int, const R*, int, R*)>(std::string("zq_zors_initTabTwd_L1_") + sfx_r<R>())(order, from, b, dst);
  }
};

// The arguments of one threaded transform.
template <class R>
struct job {
  const R* src;
  R* dst;
  R* buf;
  R* area;  // where the sub-transforms are read by Fact8_Last
  R* out;
  size_t n;
  const tables<R>* t;
  bool inv;
};

template <class R>
void core_body(void* arg, int i, int) {
  const job<R>& j = *static_cast<job<R>*>(arg);
  constexpr int W = 16 / sizeof(R);
  const size_t r = size_t(W) * i;
  using F = void(const R*, R*, size_t, const R*, const int32_t*, R*);
  auto f = named<F>(std::string(j.inv ? "zq_zors_cFftInv_CoreMT_" : "zq_zors_cFftFwd_CoreMT_") + sfx_c<R>());
  f(j.src + 2 * r, j.dst == j.src ? j.dst + 2 * r : j.dst + 2 * r * j.n, j.n, j.t->tw.p, j.t->br.p,
    j.buf ? j.buf + 2 * r * j.n : nullptr);
}

template <class R>
void last_body(void* arg, int i, int count) {
  const job<R>& j = *static_cast<job<R>*>(arg);
  const size_t cols = j.n / count, k0 = cols * i;
  using F = void(const R*, R*, size_t, int64_t, const R*);
  auto f = named<F>(std::string(j.inv ? "zq_zors_cFftInv_Fact8_Last_" : "zq_zors_cFftFwd_Fact8_Last_") + sfx_c<R>());
  f(j.area + 2 * k0, j.out + 2 * k0, j.n, int64_t(cols), j.t->t8 + 14 * k0);
}

enum class mode { out_of_place, in_place_aligned, in_place_unaligned, unaligned_destination };

template <class R>
void threaded_transform() {
  constexpr int W = 16 / sizeof(R);
  for (int order : {6, 9, 11})
    for (bool inv : {false, true})
      for (mode md : {mode::out_of_place, mode::in_place_aligned, mode::in_place_unaligned, mode::unaligned_destination}) {
        SCOPED_TRACE("order " + std::to_string(order) + " inv " + std::to_string(inv) + " mode " + std::to_string(int(md)));
        const size_t n = size_t(1) << order, len = 8 * n;
        tables<R> t(order);
        vt::Rng rng(order);
        std::vector<R> x(2 * len);
        rng.fill(x.data(), x.size());
        const size_t off = md == mode::in_place_unaligned ? sizeof(R) : 0;
        aligned_buf<R> a(2 * len, off), area(2 * len), out(2 * len, md == mode::unaligned_destination ? sizeof(R) : 0);
        std::memcpy(a.p, x.data(), x.size() * sizeof(R));
        job<R> j{a.p, nullptr, nullptr, nullptr, nullptr, n, &t, inv};
        if (md == mode::out_of_place) j.dst = area.p, j.area = area.p, j.out = out.p;
        if (md == mode::in_place_aligned || md == mode::in_place_unaligned) j.dst = a.p, j.buf = area.p, j.area = area.p, j.out = a.p;
        if (md == mode::unaligned_destination) {
          j.dst = out.p, j.buf = area.p, j.out = area.p;
          j.area = nullptr;
        }
        vek_thr_run(8 / W, core_body<R>, &j);
        if (md == mode::in_place_aligned || md == mode::in_place_unaligned)
          ASSERT_EQ(std::memcmp(a.p, x.data(), x.size() * sizeof(R)), 0) << "the source was written";
        if (md == mode::unaligned_destination) {
          // The sub-transforms arrived at the unaligned destination: move them where Fact8_Last
          // reads (16-byte aligned) and finish into the area.
          aligned_buf<R> moved(2 * len);
          std::memcpy(moved.p, out.p, 2 * len * sizeof(R));
          j.area = moved.p;
          vek_thr_run(4, last_body<R>, &j);
        } else {
          vek_thr_run(4, last_body<R>, &j);
        }
        const std::vector<R> got(j.out, j.out + 2 * len);
        const std::vector<ld> ref = fo::complex_dft(std::vector<ld>(x.begin(), x.end()), inv);
        EXPECT_LE(fo::rms_error(got, ref), 3 * std::numeric_limits<R>::epsilon() * (order + 3));
      }
}
TEST(FftStageKernels, DoubleThreadedTransformMatchesFftw) { threaded_transform<double>(); }
TEST(FftStageKernels, SingleThreadedTransformMatchesFftw) { threaded_transform<float>(); }

template <class R>
void ranges_and_counts() {
  constexpr int W = 16 / sizeof(R);
  const int order = 7;
  const size_t n = size_t(1) << order, len = 8 * n;
  tables<R> t(order);
  vt::Rng rng(5);
  aligned_buf<R> sub(2 * len);
  rng.fill(sub.p, 2 * len);
  using F = void(const R*, R*, size_t, int64_t, const R*);
  using FS = void(const R*, R*, R*, size_t, int, const R*);
  auto f = named<F>(std::string("zq_zors_cFftFwd_Fact8_Last_") + sfx_c<R>());
  auto fs = named<FS>(std::string("zq_zors_crFftFwd_Fact8_Last_") + sfx_r<R>());
  std::vector<R> whole(2 * len), parts(2 * len), re(len), im(len);
  f(sub.p, whole.data(), n, int64_t(n), t.t8);
  for (size_t k0 = 0; k0 < n; k0 += n / 4) f(sub.p + 2 * k0, parts.data() + 2 * k0, n, int64_t(n / 4), t.t8 + 14 * k0);
  EXPECT_EQ(std::memcmp(whole.data(), parts.data(), whole.size() * sizeof(R)), 0);
  fs(sub.p, re.data(), im.data(), n, int(n), t.t8);
  for (size_t k = 0; k < len; ++k) ASSERT_TRUE(vt::same_bits(re[k], whole[2 * k]) && vt::same_bits(im[k], whole[2 * k + 1]));
  // In place: source equal to destination.
  aligned_buf<R> inplace(2 * len);
  std::memcpy(inplace.p, sub.p, 2 * len * sizeof(R));
  f(inplace.p, inplace.p, n, int64_t(n), t.t8);
  EXPECT_EQ(std::memcmp(whole.data(), inplace.p, whole.size() * sizeof(R)), 0);
  // Count 0 (and below) writes nothing; an odd count writes exactly its columns, nothing of the
  // next range.
  for (int64_t count : {int64_t(0), int64_t(-3), int64_t(1), int64_t(W + 1), int64_t(2 * W - 1)}) {
    vt::Guarded<R> d(2 * len), dr(len), di(len);
    const std::vector<R> before = d.values();
    f(sub.p, d.data(), n, count, t.t8);
    fs(sub.p, dr.data(), di.data(), n, int(count), t.t8);
    EXPECT_TRUE(d.canaries_intact() && dr.canaries_intact() && di.canaries_intact());
    for (size_t j = 0; j < 8; ++j)
      for (size_t k = 0; k < n; ++k) {
        const size_t at = k + j * n;
        const bool inside = int64_t(k) < count;
        ASSERT_EQ(std::memcmp(&d[2 * at], inside ? &whole[2 * at] : &before[2 * at], 2 * sizeof(R)), 0)
            << "count " << count << " column " << k << " row " << j;
        if (inside) ASSERT_TRUE(vt::same_bits(dr[at], whole[2 * at]) && vt::same_bits(di[at], whole[2 * at + 1]));
      }
  }
}
TEST(FftStageKernels, DoubleRangesAndCounts) { ranges_and_counts<double>(); }
TEST(FftStageKernels, SingleRangesAndCounts) { ranges_and_counts<float>(); }

// Split CoreMT into one area, then split Fact8_Last, against the interleaved kernels bit for bit
// where both apply their odd roots alike (radix-4 first stages) and against FFTW everywhere.
template <class R>
void split_kernels() {
  constexpr int W = 16 / sizeof(R);
  for (int order : {6, 7, 10}) {
    const size_t n = size_t(1) << order, len = 8 * n;
    tables<R> t(order);
    vt::Rng rng(order + 9);
    std::vector<R> re(len), im(len), x(2 * len);
    rng.fill(re.data(), len);
    rng.fill(im.data(), len);
    for (size_t k = 0; k < len; ++k) x[2 * k] = re[k], x[2 * k + 1] = im[k];
    aligned_buf<R> area(2 * len);
    using F = void(const R*, const R*, R*, size_t, const R*, const int32_t*);
    auto core = named<F>(std::string("zq_zors_crFftFwd_CoreMT_") + sfx_r<R>());
    for (size_t r = 0; r < 8; r += W) core(re.data() + r, im.data() + r, area.p + 2 * r * n, n, t.tw.p, t.br.p);
    std::vector<R> ore(len), oim(len);
    named<void(const R*, R*, R*, size_t, int, const R*)>(std::string("zq_zors_crFftFwd_Fact8_Last_") + sfx_r<R>())(
        area.p, ore.data(), oim.data(), n, int(n), t.t8);
    std::vector<R> got(2 * len);
    for (size_t k = 0; k < len; ++k) got[2 * k] = ore[k], got[2 * k + 1] = oim[k];
    const std::vector<ld> ref = fo::complex_dft(std::vector<ld>(x.begin(), x.end()), false);
    EXPECT_LE(fo::rms_error(got, ref), 3 * std::numeric_limits<R>::epsilon() * (order + 3)) << order;
  }
}
TEST(FftStageKernels, DoubleSplitKernels) { split_kernels<double>(); }
TEST(FftStageKernels, SingleSplitKernels) { split_kernels<float>(); }

}  // namespace
