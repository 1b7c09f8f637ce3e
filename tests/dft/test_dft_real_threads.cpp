// Real transforms of rank 2 to 4 on several threads (the threading layer's slices through the
// per-thread bodies).
// - Threads 1 to 8 give the serial bits, forward and backward, in place and out of place, every
//   packed format at rank 2 and the complex storage at ranks 2 to 4 (N1 odd, even, 1, 2; N2 = 1;
//   odd Perm; element strides 1 and 2, so the in-place backward works through its work array).
// - The serial results against FFTW's guru r2c and c2r (complex storage, ranks 2 to 4).
// - Failures on threads: each allocation refused in turn (status 1, nothing live); a 1-D function
//   failing on chosen rows gives its status on every thread count.
// - The bodies alone: an empty slice transforms nothing and answers 0.
// - The in-place backward pass with C = -1 and 2 (its work array) against C = 1, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dft/dft_node.hpp"
#include "dft/kernel/real/real_engine.hpp"
#include "dft_support.hpp"
#include "vek_test.hpp"

namespace {

using i64 = int64_t;

struct md_case {
  std::vector<i64> lengths;  // slowest first; the last is the halved dimension
  int storage, format;
  bool inplace;
  i64 s0;  // element stride of the halved dimension (both sides)
  i64 howmany;
};

// Strides (in elements of each side) of a case: dimension k's stride, slowest first.
struct geometry {
  std::vector<i64> rs, cs;  // real side and spectrum side strides, slowest first
  i64 rdist, cdist, relems, celems;
};

geometry geometry_of(const md_case& c) {
  const int r = static_cast<int>(c.lengths.size());
  const i64 n0 = c.lengths.back(), h = n0 / 2 + 1;
  geometry g;
  g.rs.assign(static_cast<size_t>(r), 0), g.cs.assign(static_cast<size_t>(r), 0);
  const bool cce = c.storage == 39;
  // Spectrum row: c complex values (complex storage) or the packed row (reals).
  const i64 spec_row = cce ? h : (c.format == 54 ? n0 + 2 : n0);
  const i64 real_row = cce ? (c.inplace ? 2 * h : n0) : spec_row;
  i64 a = c.s0 * real_row, b = c.s0 * spec_row;
  g.rs[static_cast<size_t>(r - 1)] = c.s0, g.cs[static_cast<size_t>(r - 1)] = c.s0;
  for (int k = r - 2; k >= 0; --k) {
    g.rs[static_cast<size_t>(k)] = a, g.cs[static_cast<size_t>(k)] = b;
    const i64 n = c.lengths[static_cast<size_t>(k)];
    // CCS along the second dimension of the packed formats holds n + 2 rows.
    const i64 rows = (!cce && c.format == 54 && k == r - 2) ? n + 2 : n;
    a *= rows, b *= rows;
  }
  if (!cce) a = b;  // the packed formats keep one layout on both sides
  g.rdist = a + 3, g.cdist = cce ? b + 3 : a + 3;
  if (cce && c.inplace) g.rdist = 2 * g.cdist;
  g.relems = g.rdist * c.howmany + 8, g.celems = g.cdist * c.howmany + 8;
  return g;
}

template <class R> VEK_DFT_HANDLE make(const md_case& c, bool forward, int threads) {
  VEK_DFT_HANDLE h = nullptr;
  const i64 r = static_cast<i64>(c.lengths.size());
  EXPECT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_md(&h, 33, r, c.lengths.data())
                           : vek_dft_dfticreatedescriptor_s_md(&h, 33, r, c.lengths.data()),
            0);
  const geometry g = geometry_of(c);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 10, c.storage), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 21, c.format), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 11, c.inplace ? 43 : 44), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 7, c.howmany), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 18, int64_t{threads}), 0);
  std::vector<i64> rs = {0}, cs = {0};
  rs.insert(rs.end(), g.rs.begin(), g.rs.end()), cs.insert(cs.end(), g.cs.begin(), g.cs.end());
  EXPECT_EQ(vek_dft_dftisetvalue(h, 12, forward ? rs.data() : cs.data()), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 13, forward ? cs.data() : rs.data()), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 14, forward ? g.rdist : g.cdist), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 15, forward ? g.cdist : g.rdist), 0);
  EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  EXPECT_EQ(static_cast<dft_node*>(vek_core_test_dft_node(h))->threads, threads);
  return h;
}

// The input of a case: random reals on the real side (and, for the backward run, the forward
// result as spectrum).
template <class R> struct run_result {
  std::vector<R> spectrum, back;
};

template <class R> run_result<R> run(const md_case& c, int threads) {
  const geometry g = geometry_of(c);
  const bool cce = c.storage == 39;
  const i64 relems = g.relems, selems = cce ? 2 * g.celems : g.celems;
  const i64 span = std::max(relems, selems) + 8;
  std::vector<R> x(static_cast<size_t>(span));
  vt::Rng rng(5);
  rng.fill(x.data(), x.size());
  VEK_DFT_HANDLE f = make<R>(c, true, threads), b = make<R>(c, false, threads);
  run_result<R> res;
  if (c.inplace) {
    EXPECT_EQ(vek_dft_dfticomputeforward(f, x.data()), 0);
    res.spectrum = x;
    EXPECT_EQ(vek_dft_dfticomputebackward(b, x.data()), 0);
    res.back = x;
  } else {
    std::vector<R> s(static_cast<size_t>(span), R(0)), y(static_cast<size_t>(span), R(0));
    EXPECT_EQ(vek_dft_dfticomputeforward(f, x.data(), s.data()), 0);
    res.spectrum = s;
    EXPECT_EQ(vek_dft_dfticomputebackward(b, s.data(), y.data()), 0);
    res.back = y;
  }
  vek_dft_dftifreedescriptor(&f);
  vek_dft_dftifreedescriptor(&b);
  return res;
}

template <class R> bool same(const std::vector<R>& a, const std::vector<R>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(R)) == 0;
}

std::vector<md_case> thread_cases() {
  std::vector<md_case> v;
  for (bool inplace : {false, true}) {
    for (int format : {54, 55, 56}) {
      v.push_back({{10, 16}, 40, format, inplace, 1, 1});
      v.push_back({{9, 15}, 40, format, inplace, 1, 2});
      v.push_back({{7, 12}, 40, format, inplace, 2, 1});
    }
    for (i64 s0 : {1, 2}) {
      v.push_back({{12, 15}, 39, 54, inplace, s0, 1});
      v.push_back({{8, 16}, 39, 54, inplace, s0, 2});
      v.push_back({{6, 2}, 39, 54, inplace, s0, 1});
      v.push_back({{1, 16}, 39, 54, inplace, s0, 1});
      v.push_back({{16, 1}, 39, 54, inplace, s0, 1});
      v.push_back({{3, 4, 10}, 39, 54, inplace, s0, 1});
      v.push_back({{5, 6, 9}, 39, 55, inplace, s0, 2});
      v.push_back({{2, 3, 4, 8}, 39, 54, inplace, s0, 1});
    }
  }
  v.push_back({{40, 64}, 39, 54, false, 1, 1});
  v.push_back({{33, 64}, 40, 54, false, 1, 1});
  return v;
}

class RealThreads : public ::testing::Test {
 protected:
  void SetUp() override { vek_core_test_dft_threads(0, 0); }
  void TearDown() override { vek_core_test_dft_threads(0, -1); }
  vt::NoLeakedBlocks leaks;
};

std::string describe(const md_case& c) {
  std::string s;
  for (i64 n : c.lengths) s += std::to_string(n) + "x";
  return s + " storage " + std::to_string(c.storage) + " format " + std::to_string(c.format) +
         (c.inplace ? " in place" : " out of place") + " s0 " + std::to_string(c.s0) + " howmany " +
         std::to_string(c.howmany);
}

template <class R> void threads_case(const md_case& c, bool every_count) {
  const run_result<R> serial = run<R>(c, 1);
  // Every count 2 .. 8 on a third of the cases, three counts on the others (the shares change
  // with every count, the layer code does not).
  std::vector<int> counts = every_count ? std::vector<int>{2, 3, 4, 5, 6, 7, 8} : std::vector<int>{2, 5, 8};
  if (dftt::emulated()) counts = {3, 8};
  for (int T : counts) {
    const run_result<R> t = run<R>(c, T);
    EXPECT_TRUE(same(t.spectrum, serial.spectrum)) << "forward, threads " << T;
    EXPECT_TRUE(same(t.back, serial.back)) << "backward, threads " << T;
  }
}

TEST_F(RealThreads, ThreadsGiveTheSerialBits) {
  const std::vector<md_case> cases = thread_cases();
  // Under emulation every other case.
  const size_t step = dftt::emulated() ? 2 : 1;
  for (size_t i = 0; i < cases.size(); i += step) {
    SCOPED_TRACE(describe(cases[i]));
    threads_case<double>(cases[i], i % 3 == 0);
    threads_case<float>(cases[i], i % 3 == 1);
  }
}

// The complex storage against FFTW: the forward spectrum of every transform, and the backward
// transform of FFTW's spectrum.
template <class R> void fftw_case(const md_case& c, int threads) {
  const geometry g = geometry_of(c);
  const int r = static_cast<int>(c.lengths.size());
  const i64 n0 = c.lengths.back(), h = n0 / 2 + 1;
  i64 total = 1;
  for (i64 n : c.lengths) total *= n;
  const i64 span = std::max(g.relems, 2 * g.celems) + 8;
  std::vector<R> x(static_cast<size_t>(span), R(0));
  vt::Rng rng(9);
  rng.fill(x.data(), x.size());
  // FFTW's forward on a copy with the same strides (out of place: complex strides of the case).
  std::vector<dftt::iodim> rdims, cdims;
  for (int k = 0; k < r; ++k) {
    const int n = static_cast<int>(c.lengths[static_cast<size_t>(k)]);
    rdims.push_back({n, static_cast<int>(g.rs[static_cast<size_t>(k)]), static_cast<int>(g.cs[static_cast<size_t>(k)])});
    cdims.push_back({n, static_cast<int>(g.cs[static_cast<size_t>(k)]), static_cast<int>(g.rs[static_cast<size_t>(k)])});
  }
  const std::vector<dftt::iodim> fmany = {{static_cast<int>(c.howmany), static_cast<int>(g.rdist), static_cast<int>(g.cdist)}};
  const std::vector<dftt::iodim> bmany = {{static_cast<int>(c.howmany), static_cast<int>(g.cdist), static_cast<int>(g.rdist)}};
  std::vector<R> xin = x, want(static_cast<size_t>(span), R(0));
  dftt::fftw_real_of<R>().run(true, rdims, fmany, xin.data(), want.data());
  VEK_DFT_HANDLE f = make<R>(c, true, threads), b = make<R>(c, false, threads);
  std::vector<R> got(static_cast<size_t>(span), R(0));
  std::vector<R> data = x;
  if (c.inplace) {
    ASSERT_EQ(vek_dft_dfticomputeforward(f, data.data()), 0);
    got = data;
  } else {
    ASSERT_EQ(vek_dft_dfticomputeforward(f, data.data(), got.data()), 0);
  }
  double err = 0, size = 0;
  std::vector<i64> idx(static_cast<size_t>(r), 0);
  for (i64 t = 0; t < c.howmany; ++t)
    for (i64 e = 0; e < total / n0 * h; ++e) {
      i64 rest = e, off = t * g.cdist;
      for (int k = r - 1; k >= 0; --k) {
        const i64 n = k == r - 1 ? h : c.lengths[static_cast<size_t>(k)];
        off += (rest % n) * g.cs[static_cast<size_t>(k)], rest /= n;
      }
      for (int p = 0; p < 2; ++p) {
        err = std::max(err, std::abs(static_cast<double>(got[static_cast<size_t>(2 * off + p)]) -
                                     static_cast<double>(want[static_cast<size_t>(2 * off + p)])));
        size = std::max(size, std::abs(static_cast<double>(want[static_cast<size_t>(2 * off + p)])));
      }
    }
  const double eps = std::numeric_limits<R>::epsilon();
  EXPECT_LT(err / size, 8 * eps * (1 + std::log2(static_cast<double>(total)))) << "forward";
  // Backward of FFTW's spectrum (c2r destroys its input: a copy).
  std::vector<R> spec = want, ref(static_cast<size_t>(span), R(0)), back(static_cast<size_t>(span), R(0));
  std::vector<R> spec_copy = spec;
  dftt::fftw_real_of<R>().run(false, cdims, bmany, spec_copy.data(), ref.data());
  if (c.inplace) {
    back = spec;
    ASSERT_EQ(vek_dft_dfticomputebackward(b, back.data()), 0);
  } else {
    ASSERT_EQ(vek_dft_dfticomputebackward(b, spec.data(), back.data()), 0);
  }
  err = 0, size = 0;
  for (i64 t = 0; t < c.howmany; ++t)
    for (i64 e = 0; e < total; ++e) {
      i64 rest = e, off = t * g.rdist;
      for (int k = r - 1; k >= 0; --k) {
        const i64 n = c.lengths[static_cast<size_t>(k)];
        off += (rest % n) * g.rs[static_cast<size_t>(k)], rest /= n;
      }
      err = std::max(err, std::abs(static_cast<double>(back[static_cast<size_t>(off)]) - static_cast<double>(ref[static_cast<size_t>(off)])));
      size = std::max(size, std::abs(static_cast<double>(ref[static_cast<size_t>(off)])));
    }
  EXPECT_LT(err / size, 8 * eps * (1 + std::log2(static_cast<double>(total)))) << "backward";
  vek_dft_dftifreedescriptor(&f);
  vek_dft_dftifreedescriptor(&b);
}

TEST_F(RealThreads, ComplexStorageAgainstFftw) {
  for (const md_case& c : thread_cases()) {
    if (c.storage != 39) continue;
    SCOPED_TRACE(describe(c));
    for (int T : dftt::emulated() ? std::vector<int>{3} : std::vector<int>{1, 3}) {
      fftw_case<double>(c, T);
      fftw_case<float>(c, T);
    }
  }
}

// Each allocation refused in turn on four threads: status 1 and nothing live, then success.
TEST_F(RealThreads, AllocationFailures) {
  const md_case cases[] = {{{6, 12}, 39, 54, false, 1, 1}, {{6, 12}, 39, 54, true, 2, 1}, {{5, 8}, 40, 54, false, 1, 1},
                           {{5, 8}, 40, 56, true, 1, 1},   {{3, 4, 10}, 39, 54, false, 1, 1}, {{3, 4, 10}, 39, 54, true, 1, 1}};
  for (const md_case& c : cases)
    for (bool forward : {true, false}) {
      SCOPED_TRACE(describe(c) + (forward ? " forward" : " backward"));
      const geometry g = geometry_of(c);
      VEK_DFT_HANDLE h = make<double>(c, forward, 4);
      const i64 span = std::max(g.relems, 2 * g.celems) + 8;
      std::vector<double> in(static_cast<size_t>(span), 0.5), out(in.size(), 0.0);
      auto call = [&] {
        if (c.inplace) return forward ? vek_dft_dfticomputeforward(h, in.data()) : vek_dft_dfticomputebackward(h, in.data());
        return forward ? vek_dft_dfticomputeforward(h, in.data(), out.data()) : vek_dft_dfticomputebackward(h, in.data(), out.data());
      };
      dftt::refuse_each_allocation(call, 200);
      vek_dft_dftifreedescriptor(&h);
    }
}

// A row function that fails on rows whose first value is the marker.
constexpr double marker = 12345.0;
kernel_1d_fn real_row = nullptr;
int32_t failing_row(void* in, void* out, dft_node* q, void* w) {
  if (*static_cast<const double*>(in) == marker) return 6;
  return real_row(in, out, q, w);
}

TEST_F(RealThreads, FailingRowGivesItsStatus) {
  const md_case cases[] = {{{16, 12}, 39, 54, false, 1, 1}, {{16, 12}, 40, 54, true, 1, 1}, {{4, 5, 12}, 39, 54, false, 1, 1}};
  for (const md_case& c : cases)
    for (int T = 1; T <= 8; ++T) {
      SCOPED_TRACE(describe(c) + " threads " + std::to_string(T));
      const geometry g = geometry_of(c);
      VEK_DFT_HANDLE h = make<double>(c, true, T);
      auto* q = static_cast<dft_node*>(vek_core_test_dft_node(h));
      real_row = q->d1d_forward;
      q->d1d_forward = failing_row;
      const i64 span = std::max(g.relems, 2 * g.celems) + 8;
      std::vector<double> in(static_cast<size_t>(span), 0.25), out(in.size(), 0.0);
      const i64 row_step = g.rs[g.rs.size() - 2];
      in[static_cast<size_t>(3 * row_step)] = marker;
      in[static_cast<size_t>(7 * row_step)] = marker;
      const int32_t st = c.inplace ? vek_dft_dfticomputeforward(h, in.data()) : vek_dft_dfticomputeforward(h, in.data(), out.data());
      EXPECT_EQ(st, 6);
      q->d1d_forward = real_row;
      vek_dft_dftifreedescriptor(&h);
    }
}

// The bodies alone: an empty slice answers 0 and writes nothing.
TEST_F(RealThreads, EmptySlicesTransformNothing) {
  VEK_DFT_HANDLE h = nullptr;
  const i64 lengths[2] = {6, 8};
  ASSERT_EQ(vek_dft_dfticreatedescriptor_d_md(&h, 33, 2, lengths), 0);
  ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  auto* q = static_cast<dft_node*>(vek_core_test_dft_node(h));
  std::vector<double> a(200, 1.5), keep = a;
  const i64 one = 1, ten = 10, zero = 0;
  int32_t st = -1;
  VEK_FN(vek_dft_qj_dz2_c_dft)(a.data(), &one, &ten, &zero, q->d1d_forward, q, &st, nullptr);
  EXPECT_EQ(st, 0);
  st = -1;
  VEK_FN(vek_dft_qj_dz2_r_dft)(a.data(), &one, &ten, &zero, q->next->z1d_forward, q, &st, nullptr);
  EXPECT_EQ(st, 0);
  st = -1;
  VEK_FN(vek_dft_qj_zd2_r_out_dft)(a.data(), a.data() + 100, &zero, q->next->z1d_backward, q, &st, nullptr);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::memcmp(a.data(), keep.data(), a.size() * sizeof(double)), 0);
  vek_dft_dftifreedescriptor(&h);
}

// The in-place backward pass of the complex storage with a strided output row (C = -1 and 2) works
// through its zeroed work array and gives the bits of the contiguous output (C = 1).
template <class R> void work_array_case(i64 n2, i64 n1) {
  VEK_DFT_HANDLE h = nullptr;
  const i64 lengths[2] = {n2, n1};
  ASSERT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_md(&h, 33, 2, lengths) : vek_dft_dfticreatedescriptor_s_md(&h, 33, 2, lengths), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 10, 39), 0);
  const i64 c = n1 / 2 + 1;
  const i64 rs[3] = {0, 2 * c, 1}, cs[3] = {0, c, 1};
  ASSERT_EQ(vek_dft_dftisetvalue(h, 12, cs), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 13, rs), 0);
  ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  auto* q = static_cast<dft_node*>(vek_core_test_dft_node(h));
  ASSERT_EQ(q->placement, 43);
  auto pass = sizeof(R) == 8 ? VEK_FN(vek_dft_qj_xzzddft2d) : VEK_FN(vek_dft_qj_xccsdft2d);
  std::vector<R> spec(static_cast<size_t>(2 * c * n2));
  vt::Rng rng(3);
  rng.fill(spec.data(), spec.size());
  const i64 A = 1, B = c;
  std::vector<R> unit(static_cast<size_t>(2 * c * n2), R(0));
  const i64 one = 1, D1 = 2 * c;
  ASSERT_EQ(pass(spec.data(), unit.data(), &A, &B, &one, &D1, q, nullptr), 0);
  for (i64 C : {i64{-1}, i64{2}}) {
    const i64 D = C < 0 ? n1 : C * n1;
    std::vector<R> out(static_cast<size_t>(D * n2 + 8), R(-7));
    R* base = out.data() + (C < 0 ? n1 - 1 : 0);
    ASSERT_EQ(pass(spec.data(), base, &A, &B, &C, &D, q, nullptr), 0);
    for (i64 i = 0; i < n2; ++i)
      for (i64 j = 0; j < n1; ++j)
        ASSERT_BITEQ(base[i * D + j * C], unit[static_cast<size_t>(i * D1 + j)]) << "C " << C << " row " << i << " place " << j;
  }
  vek_dft_dftifreedescriptor(&h);
}

TEST_F(RealThreads, WorkArrayOfTheStridedBackward) {
  for (auto nn : {std::pair<i64, i64>{6, 8}, {5, 9}, {4, 2}, {7, 16}}) {
    work_array_case<double>(nn.first, nn.second);
    work_array_case<float>(nn.first, nn.second);
  }
}

}  // namespace
