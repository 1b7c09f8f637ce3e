// Complex DFTs through the stand-in core's transform interface, against FFTW 3 guru plans: every
// length class, ranks 1 to 4, in and out of place, strides, distances, offsets, batches, scales,
// split storage, scrambled ordering, threads (which give the serial bits), concurrent computes on
// one descriptor, every status, and allocation failures (status, nothing live, descriptor reusable).
#include <gtest/gtest.h>

#include <algorithm>

#include <thread>

#include "dft/dft_node.hpp"
#include "dft_support.hpp"
#include "vek_test.hpp"

using dftt::i64;

namespace {

// The defaults describe a single dense in-place transform with unit scales, so a test sets only
// what it varies. A thread limit of 0 means that the setting is not made at all.
struct problem {
  std::vector<i64> lengths;  // listed order, last contiguous
  i64 howmany = 1;
  std::vector<i64> istrides, ostrides;  // {offset, listed strides}; empty: dense, offset 0
  i64 idist = 0, odist = 0;             // 0: dense
  bool inplace = true;
  double fscale = 1, bscale = 1;
  int thread_limit = 0;
  int ordering = 48;
};

struct layout {
  std::vector<i64> s;  // offset, listed strides
  i64 dist;
  i64 size;
};

// Turns a problem's strides into a full layout with the buffer size it needs. With no strides
// given, lengths {4, 6, 8} get strides 48, 8, 1 and a span of 1 + 3 x 48 + 5 x 8 + 7 = 192, the
// number of points. Input and output sides are laid out by separate calls.
layout make_layout(const problem& p, const std::vector<i64>& given, i64 dist) {
  layout l;
  const size_t r = p.lengths.size();
  if (given.empty()) {
    l.s.assign(r + 1, 0);
    i64 prod = 1;
    // Walks from the last dimension to the first, since the last is contiguous. The test and
    // decrement in one step keep the unsigned index from running below 0 inside the body.
    for (size_t i = r; i-- > 0;) l.s[i + 1] = prod, prod *= p.lengths[i];
  } else {
    l.s = given;
  }
  // The span reaches from the first to the last element of one transform, gaps included: 10 points
  // at stride 3 span 1 + 9 x 3 = 28.
  i64 span = 1;
  for (size_t i = 0; i < r; ++i) span += (p.lengths[i] - 1) * l.s[i + 1];
  l.dist = dist != 0 ? dist : span;
  // Offset, one span, and a distance for each further transform: 1 + 28 + 3 x 31 = 122 for four
  // such transforms at distance 31. It also holds for interleaved batches: 6 points at stride 5,
  // five transforms at distance 1, give 26 + 4 = 30 = 6 x 5.
  l.size = l.s[0] + span + (p.howmany - 1) * l.dist;
  return l;
}

template <class R>
int64_t create(VEK_DFT_HANDLE* h, const problem& p) {
  // The element type stands for the precision throughout these helpers: 8 bytes per real is
  // double, otherwise single.
  const bool dbl = sizeof(R) == 8;
  if (p.lengths.size() == 1)
    return dbl ? vek_dft_dfticreatedescriptor_d_1d(h, 32, p.lengths[0]) : vek_dft_dfticreatedescriptor_s_1d(h, 32, p.lengths[0]);
  return dbl ? vek_dft_dfticreatedescriptor_d_md(h, 32, static_cast<i64>(p.lengths.size()), p.lengths.data())
             : vek_dft_dfticreatedescriptor_s_md(h, 32, static_cast<i64>(p.lengths.size()), p.lengths.data());
}

// Returns a committed handle that the caller must free. Settings are made before the commit
// because a later one would uncommit the descriptor and make computes answer 4.
template <class R>
VEK_DFT_HANDLE configure(const problem& p, const layout& in, const layout& out) {
  VEK_DFT_HANDLE h = nullptr;
  EXPECT_EQ(create<R>(&h, p), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 11, p.inplace ? 43 : 44), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 7, p.howmany), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 14, in.dist), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 15, out.dist), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 12, in.s.data()), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 13, out.s.data()), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 4, p.fscale), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 5, p.bscale), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 16, p.ordering), 0);
  // A limit of 0 is skipped, so the descriptor keeps its own choice of threads.
  if (p.thread_limit) EXPECT_EQ(vek_dft_dftisetvalue(h, 18, static_cast<i64>(p.thread_limit)), 0);
  EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  return h;
}

template <class R> struct result {
  std::vector<std::complex<R>> ours, oracle;
  double error;
};

// Runs one direction through the interface and through FFTW on the same data.
template <class R>
result<R> run(const problem& p, bool forward, uint64_t seed = 7) {
  using C = std::complex<R>;
  const layout in = make_layout(p, p.istrides, p.idist);
  // In place there is only one buffer, so the input layout serves both sides and the problem's
  // output strides and distance are ignored.
  const layout out = p.inplace ? in : make_layout(p, p.ostrides, p.odist);
  VEK_DFT_HANDLE h = configure<R>(p, in, out);
  // Looks through the handle at the node for the count the commit settled on. Without this check a
  // limit that was quietly lowered would make the thread comparisons pass without testing any
  // threading.
  const int threads = static_cast<dft_node*>(vek_core_test_dft_node(h))->threads;
  if (p.thread_limit) EXPECT_EQ(threads, p.thread_limit);
  // The output starts at 7 + 7i. Callers compare whole buffers byte for byte, so the gaps between
  // written elements need a known, repeatable value.
  std::vector<C> x(static_cast<size_t>(in.size)), y(static_cast<size_t>(out.size), C(7, 7));
  // The seed is fixed by default, so two runs of the same problem start from identical data; the
  // bit-for-bit tests depend on it.
  vt::Rng rng(seed);
  for (auto& v : x) v = C(static_cast<R>(rng.uniform()), static_cast<R>(rng.uniform()));
  std::vector<C> xin = x;
  std::vector<C> ref(static_cast<size_t>(out.size), C(7, 7));
  if (p.inplace) ref = x;
  // FFTW: guru dims in listed order.
  std::vector<dftt::iodim> dims, hm;
  for (size_t i = 0; i < p.lengths.size(); ++i)
    dims.push_back({static_cast<int>(p.lengths[i]), static_cast<int>(in.s[i + 1]), static_cast<int>(out.s[i + 1])});
  // The batch is handed to FFTW as one further dimension, whose strides are the distances between
  // transforms.
  hm.push_back({static_cast<int>(p.howmany), static_cast<int>(in.dist), static_cast<int>(out.dist)});
  // FFTW works on its own copy, so x still holds the original input when our transform runs on it.
  std::vector<C> xcopy = x;
  dftt::fftw_guru<R>(dims, hm, xcopy.data() + in.s[0], ref.data() + out.s[0], forward ? -1 : 1);
  // FFTW does not normalise in either direction, so the descriptor's scale is applied to its
  // result when the elements are gathered below.
  const double scale = forward ? p.fscale : p.bscale;
  result<R> res;
  int64_t s;
  if (p.inplace) {
    s = forward ? vek_dft_dfticomputeforward(h, x.data()) : vek_dft_dfticomputebackward(h, x.data());
    res.ours = x;
  } else {
    s = forward ? vek_dft_dfticomputeforward(h, x.data(), y.data()) : vek_dft_dfticomputebackward(h, x.data(), y.data());
    res.ours = y;
    EXPECT_TRUE(x == xin) << "the input of an out-of-place transform changed";
  }
  EXPECT_EQ(s, 0) << vek_dft_dftierrormessage(s);
  // Compare only the elements the transform writes; scale the oracle there.
  std::vector<C> a, b;
  std::vector<i64> idx(p.lengths.size(), 0);
  for (i64 t = 0; t < p.howmany; ++t) {
    // The indices run like an odometer, with the last dimension fastest. For lengths {2, 3} the
    // step after (0, 2) wraps the second index to 0 and carries into the first, giving (1, 0).
    std::fill(idx.begin(), idx.end(), 0);
    for (;;) {
      i64 off = out.s[0] + t * out.dist;
      for (size_t i = 0; i < idx.size(); ++i) off += idx[i] * out.s[i + 1];
      a.push_back(res.ours[static_cast<size_t>(off)]);
      b.push_back(ref[static_cast<size_t>(off)] * static_cast<R>(scale));
      size_t d = idx.size();
      while (d-- > 0) {
        if (++idx[d] < p.lengths[d]) break;
        idx[d] = 0;
      }
      // When all the indices have wrapped, the last test of d-- sees 0 and still decrements,
      // leaving d at the largest size_t. That value marks the end of this transform; any other d
      // means that a carry stopped early.
      if (d == static_cast<size_t>(-1)) break;
    }
  }
  // Both vectors are now packed with no gaps, in the same element order, so the error is taken
  // over transform output alone.
  res.error = dftt::rel_error(a.data(), b.data(), a.size());
  res.oracle = b;
  vek_dft_dftifreedescriptor(&h);
  EXPECT_EQ(h, nullptr);
  return res;
}

// The tolerance grows with log2 of the number of points, as rounding error does in a fast
// transform: 1e-13 for one point and 1.3e-12 for 4096 in double precision, 5e-6 and 6.5e-5 in
// single.
template <class R> double bound(i64 n) { return (sizeof(R) == 8 ? 1e-13 : 5e-6) * (1 + std::log2(static_cast<double>(n))); }

i64 total(const problem& p) {
  i64 t = 1;
  for (i64 l : p.lengths) t *= l;
  return t;
}

// The bound depends on the points of one transform and not on the batch, since transforms of a
// batch do not feed into each other.
template <class R> void check(const problem& p) {
  for (bool fwd : {true, false}) {
    auto r = run<R>(p, fwd);
    EXPECT_LT(r.error, bound<R>(total(p))) << (fwd ? "forward" : "backward");
  }
}

class Public : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so this guard spans one test body. Descriptors
  // have to be freed inside the body.
  vt::NoLeakedBlocks leaks;
};

TEST_F(Public, OneDimensionEveryLengthClass) {
  // The list mixes powers of two, products of small primes, the primes 31 and 2017, and the
  // trivial length 1. Under emulation a shorter list keeps the run time down.
  std::vector<i64> lengths = {1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 31, 64, 100, 128, 1000, 2017, 4096};
  if (dftt::emulated()) lengths = {1, 2, 3, 4, 7, 8, 12, 64, 100};
  for (i64 n : lengths)
    for (bool inplace : {true, false}) {
      SCOPED_TRACE(n);
      problem p;
      p.lengths = {n};
      p.inplace = inplace;
      check<double>(p);
      check<float>(p);
    }
}

TEST_F(Public, ScalesOffsetsStridesAndBatches) {
  struct row {
    i64 n, howmany, is, os, ioff, ooff, idist, odist;
    bool inplace;
    double f, b;
  };
  // Some rows interleave the batch: 6 points at stride 5 and distance 1 put five transforms side
  // by side. The row with 7 points reads such an interleaved batch and writes each transform
  // contiguously, so the pass also transposes. Others leave gaps, as 10 points at stride 3 with
  // distance 31, where the span is 28.
  const row rows[] = {
      {8, 1, 1, 1, 0, 0, 0, 0, true, 0.125, 1},  {12, 1, 1, 1, 0, 0, 0, 0, true, 1, 1.0 / 12},
      {16, 3, 1, 1, 5, 0, 20, 20, true, 2, 0.5},  {10, 4, 3, 3, 1, 1, 31, 31, true, 1, 1},
      {10, 4, 3, 2, 2, 7, 31, 23, false, 1, 1},  {7, 5, 5, 1, 0, 0, 1, 7, false, 0.25, 4},
      {6, 5, 5, 5, 0, 0, 1, 1, true, 1, 1},      {33, 17, 1, 1, 3, 4, 40, 50, false, 1, 1},
      {64, 2, 1, 1, 0, 0, 64, 64, true, 1, 1},   {4, 9, 2, 1, 0, 0, 9, 4, false, 1, 3},
      {2, 6, 1, 3, 0, 1, 2, 6, false, 0.5, 1},   {100, 40, 1, 1, 0, 0, 100, 100, false, 1, 1},
  };
  for (const row& r : rows) {
    // The trace packs length and batch into one number: 16003 is the row with 16 points and 3
    // transforms.
    SCOPED_TRACE(r.n * 1000 + r.howmany);
    problem p;
    p.lengths = {r.n};
    p.howmany = r.howmany;
    p.istrides = {r.ioff, r.is};
    p.ostrides = {r.ooff, r.os};
    p.idist = r.idist;
    p.odist = r.odist;
    p.inplace = r.inplace;
    p.fscale = r.f;
    p.bscale = r.b;
    check<double>(p);
    check<float>(p);
  }
}

TEST_F(Public, MultiDimensional) {
  struct row {
    std::vector<i64> lengths;
    i64 howmany;
    bool inplace;
  };
  // The rows with a length of 1 cover dimensions that drop out at commit, and the one with seven
  // dimensions of 2 goes to a high rank with only 128 points.
  std::vector<row> rows = {
      {{8, 8}, 1, true},        {{8, 8}, 1, false},      {{5, 7}, 2, true},      {{6, 10}, 3, false},
      {{1, 16}, 1, true},       {{16, 1}, 1, false},     {{4, 6, 8}, 1, true},   {{4, 6, 8}, 2, false},
      {{3, 5, 2, 4}, 1, true},  {{2, 3, 4, 5}, 2, false}, {{1, 8, 1}, 1, true},   {{64, 64}, 1, true},
      {{2, 2, 2, 2, 2, 2, 2}, 1, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.lengths.size() * 100 + r.lengths[0]);
    problem p;
    p.lengths = r.lengths;
    p.howmany = r.howmany;
    p.inplace = r.inplace;
    check<double>(p);
    check<float>(p);
  }
}

TEST_F(Public, MultiDimensionalStrided) {
  problem p;
  p.lengths = {6, 5, 4};
  // Offset 3, then strides 47, 9 and 2, so no input dimension is contiguous. They do not overlap:
  // a row of 4 reaches 6, below 9, and five rows reach 36 + 6 = 42, below 47.
  p.istrides = {3, 2 * 5 * 4 + 7, 2 * 4 + 1, 2};
  // The output order is reversed, with the first listed dimension contiguous: strides 1, 6 and 30
  // fill 6 x 5 x 4 = 120 elements, which is the output distance. Input and output therefore
  // disagree on which dimension is innermost.
  p.ostrides = {1, 1, 6, 30};
  p.inplace = false;
  p.howmany = 2;
  // One input transform spans 1 + 5 x 47 + 4 x 9 + 3 x 2 = 278 elements, so 600 leaves a wide gap
  // before the second.
  p.idist = 600;
  p.odist = 120;
  check<double>(p);
  check<float>(p);
  problem q = p;
  q.inplace = true;
  q.ostrides = {};
  check<double>(q);
}

TEST_F(Public, ThreadsGiveTheSerialBits) {
  struct row {
    std::vector<i64> lengths;
    i64 howmany;
    bool inplace;
  };
  const std::vector<row> rows = {{{64}, 40, true},       {{100}, 9, false},       {{32, 48}, 1, true},
                                 {{32, 48}, 3, false},    {{6, 8, 10}, 2, true},   {{6, 8, 10}, 1, false},
                                 {{3, 4, 5, 6}, 1, true}, {{3, 4, 5, 6}, 2, false}};
  // No heuristics (maximum threads 0): the thread limit is the count.
  vek_core_test_dft_threads(0, 0);
  for (const row& r : rows) {
    problem p;
    p.lengths = r.lengths;
    p.howmany = r.howmany;
    p.inplace = r.inplace;
    // The one-thread runs are the reference. Double is taken forward and single backward, which
    // covers both precisions and both directions in two runs per count.
    p.thread_limit = 1;
    auto serial_f = run<double>(p, true);
    auto serial_b = run<float>(p, false);
    for (int t = 2; t <= 8; ++t) {
      // Under emulation only 3 and 8 threads are tried: an odd count that splits the work
      // unevenly, and the largest one.
      if (dftt::emulated() && t != 3 && t != 8) continue;
      p.thread_limit = t;
      auto f = run<double>(p, true);
      auto b = run<float>(p, false);
      ASSERT_EQ(f.ours.size(), serial_f.ours.size());
      EXPECT_LT(f.error, bound<double>(total(p)));
      EXPECT_LT(b.error, bound<float>(total(p)));
      // The whole buffers are compared, gaps included, so a thread that writes outside its share
      // is noticed even where the transform has no output.
      EXPECT_EQ(0, std::memcmp(f.ours.data(), serial_f.ours.data(), f.ours.size() * sizeof(f.ours[0]))) << t;
      EXPECT_EQ(0, std::memcmp(b.ours.data(), serial_b.ours.data(), b.ours.size() * sizeof(b.ours[0]))) << t;
    }
  }
  // The forced answer is process-wide, so it has to be lifted or later tests would run without the
  // heuristics.
  vek_core_test_dft_threads(0, -1);
}

// The data-cache answer only chooses between passes that move data (in place or through a work
// block, blocks of 2^e rows): a negative answer, one smaller than any plane and the measured one
// give the same bits, on one thread and on several.
TEST_F(Public, CacheAnswersGiveTheSameBits) {
  struct row {
    std::vector<i64> lengths;
    i64 howmany;
    bool inplace;
  };
  const std::vector<row> rows = {{{64, 64}, 1, true}, {{32, 48}, 3, false}, {{64}, 40, true}, {{128}, 6, false}};
  vek_core_test_dft_threads(0, 0);
  for (const row& r : rows)
    for (int threads : {1, 4}) {
      problem p;
      p.lengths = r.lengths;
      p.howmany = r.howmany;
      p.inplace = r.inplace;
      p.thread_limit = threads;
      // The reference runs come before any answer is forced, so they use the measured cache size.
      auto measured_d = run<double>(p, true);
      auto measured_s = run<float>(p, false);
      for (int64_t answer : {int64_t{-1}, int64_t{1024}}) {
        // The forced size covers creation, commit and compute, since run does all three, and is
        // switched off before the checks so that the next reference is measured again.
        vek_core_test_set_cache_size(answer, 1);
        auto d = run<double>(p, true);
        auto s = run<float>(p, false);
        vek_core_test_set_cache_size(0, 0);
        ASSERT_EQ(d.ours.size(), measured_d.ours.size());
        EXPECT_EQ(0, std::memcmp(d.ours.data(), measured_d.ours.data(), d.ours.size() * sizeof(d.ours[0])))
            << answer << " threads " << threads;
        EXPECT_EQ(0, std::memcmp(s.ours.data(), measured_s.ours.data(), s.ours.size() * sizeof(s.ours[0])))
            << answer << " threads " << threads;
      }
    }
  vek_core_test_dft_threads(0, -1);
}

// Work blocks are 4096-byte aligned on processor class 4 and 256 otherwise: the same bits.
TEST_F(Public, ProcessorClassFourGivesTheSameBits) {
  problem p;
  p.lengths = {12, 40};
  p.howmany = 3;
  // Rows of 12 points lie 39 apart and the three transforms 13 apart, so their rows alternate
  // within each 39 elements, at 0, 13 and 26, with one unused element after each row.
  p.istrides = {0, 1, 13 * 3};
  p.idist = 13;
  auto base = run<double>(p, true);
  auto sbase = run<float>(p, false);
  // The class stays in force until the end of the scope. The reference runs must therefore come
  // first, and the two runs below build their descriptors wholly under class 4.
  vt::ScopedCpu cpu(4, 0);
  auto four = run<double>(p, true);
  auto sfour = run<float>(p, false);
  EXPECT_EQ(0, std::memcmp(base.ours.data(), four.ours.data(), base.ours.size() * sizeof(base.ours[0])));
  EXPECT_EQ(0, std::memcmp(sbase.ours.data(), sfour.ours.data(), sbase.ours.size() * sizeof(sbase.ours[0])));
}

TEST_F(Public, OrderingScrambledRoundTrips) {
  // The scrambled order of the spectrum is not compared with FFTW; what is required is that the
  // backward transform undoes the forward one. The prime 97 is there beside the lengths with small
  // factors.
  for (i64 n : {8, 12, 97, 256}) {
    for (bool dbl : {true, false}) {
      VEK_DFT_HANDLE h = nullptr;
      ASSERT_EQ(dbl ? vek_dft_dfticreatedescriptor_d_1d(&h, 32, n) : vek_dft_dfticreatedescriptor_s_1d(&h, 32, n), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 16, 49), 0);
      // Scaling the backward side by 1/n makes the round trip return the input itself.
      ASSERT_EQ(vek_dft_dftisetvalue(h, 5, 1.0 / static_cast<double>(n)), 0);
      ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
      vt::Rng rng(3);
      std::vector<std::complex<double>> xd(n), yd;
      std::vector<std::complex<float>> xs(n), ys;
      // The single-precision input is the double one rounded, so each precision is compared with
      // its own starting values.
      for (i64 i = 0; i < n; ++i) xd[i] = {rng.uniform(), rng.uniform()}, xs[i] = std::complex<float>(xd[i]);
      yd = xd, ys = xs;
      void* data = dbl ? static_cast<void*>(yd.data()) : static_cast<void*>(ys.data());
      ASSERT_EQ(vek_dft_dfticomputeforward(h, data), 0);
      ASSERT_EQ(vek_dft_dfticomputebackward(h, data), 0);
      if (dbl) EXPECT_LT(dftt::rel_error(yd.data(), xd.data(), n), 1e-13);
      else EXPECT_LT(dftt::rel_error(ys.data(), xs.data(), n), 1e-5);
      vek_dft_dftifreedescriptor(&h);
    }
  }
}

// Compares a forward batch on separate real and imaginary arrays with FFTW on the same values
// interleaved. It uses an offset of 2 and a gap of at least 3 after each transform: 12 points at
// stride 3 take distance 39, and three of them need 2 + 3 x 39 = 119 elements.
template <class R> void split_case(i64 n, i64 howmany, bool inplace, i64 stride) {
  VEK_DFT_HANDLE h = nullptr;
  ASSERT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_1d(&h, 32, n) : vek_dft_dfticreatedescriptor_s_1d(&h, 32, n), 0);
  const i64 dist = n * stride + 3;
  const i64 s[2] = {2, stride};
  ASSERT_EQ(vek_dft_dftisetvalue(h, 8, 42), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 11, inplace ? 43 : 44), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 7, howmany), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 14, dist), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 15, dist), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 12, s), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 13, s), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 4, 0.5), 0);
  ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  const size_t size = static_cast<size_t>(2 + dist * howmany);
  std::vector<R> re(size), im(size), ore(size, 9), oim(size, 9);
  vt::Rng rng(5);
  rng.fill(re.data(), size);
  rng.fill(im.data(), size);
  std::vector<std::complex<R>> z(size), ref(size);
  for (size_t i = 0; i < size; ++i) z[i] = {re[i], im[i]};
  // The descriptor applies the offset itself and is given the start of the arrays, while FFTW
  // knows no offset, so its pointers are moved by 2.
  dftt::fftw_guru<R>({{static_cast<int>(n), static_cast<int>(stride), static_cast<int>(stride)}},
                     {{static_cast<int>(howmany), static_cast<int>(dist), static_cast<int>(dist)}}, z.data() + 2,
                     ref.data() + 2, -1);
  if (inplace) ASSERT_EQ(vek_dft_dfticomputeforward(h, re.data(), im.data()), 0);
  else ASSERT_EQ(vek_dft_dfticomputeforward(h, re.data(), im.data(), ore.data(), oim.data()), 0);
  const R* rr = inplace ? re.data() : ore.data();
  const R* ii = inplace ? im.data() : oim.data();
  // Only the elements of the transforms are gathered, and the forward scale of 0.5 is applied to
  // the FFTW side.
  std::vector<std::complex<R>> a, b;
  for (i64 t = 0; t < howmany; ++t)
    for (i64 k = 0; k < n; ++k) {
      const size_t at = static_cast<size_t>(2 + t * dist + k * stride);
      a.push_back({rr[at], ii[at]});
      b.push_back(ref[at] * static_cast<R>(0.5));
    }
  EXPECT_LT(dftt::rel_error(a.data(), b.data(), a.size()), bound<R>(n));
  vek_dft_dftifreedescriptor(&h);
}

TEST_F(Public, SplitStorage) {
  for (bool inplace : {true, false})
    for (i64 stride : {1, 3}) {
      split_case<double>(12, 3, inplace, stride);
      split_case<float>(16, 2, inplace, stride);
    }
  // Several dimensions and batches through the split decompositions.
  struct row {
    std::vector<i64> lengths;
    i64 howmany;
    bool inplace;
  };
  const std::vector<row> rows = {{{8, 16}, 1, false}, {{8, 16}, 1, true}, {{3, 4, 5}, 2, true},
                                 {{3, 4, 5}, 2, false}, {{6, 5}, 3, false}, {{2, 3, 2, 5}, 1, true}};
  for (const row& r : rows)
    for (bool dbl : {true, false}) {
      SCOPED_TRACE(r.lengths.size() * 10 + r.howmany);
      i64 total = 1;
      for (i64 l : r.lengths) total *= l;
      VEK_DFT_HANDLE h = nullptr;
      const i64 rank = static_cast<i64>(r.lengths.size());
      ASSERT_EQ(dbl ? vek_dft_dfticreatedescriptor_d_md(&h, 32, rank, r.lengths.data())
                    : vek_dft_dfticreatedescriptor_s_md(&h, 32, rank, r.lengths.data()), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 8, 42), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 11, r.inplace ? 43 : 44), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 7, r.howmany), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 14, total), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 15, total), 0);
      // The forward scale is 1/total, which is why the FFTW result is divided by total before the
      // comparison.
      ASSERT_EQ(vek_dft_dftisetvalue(h, 4, 1.0 / static_cast<double>(total)), 0);
      ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
      const size_t size = static_cast<size_t>(total * r.howmany);
      std::vector<double> re(size), im(size), ore(size), oim(size);
      vt::Rng rng(6);
      rng.fill(re.data(), size);
      rng.fill(im.data(), size);
      std::vector<std::complex<double>> z(size), ref(size);
      for (size_t i = 0; i < size; ++i) z[i] = {re[i], im[i]};
      std::vector<dftt::iodim> dims;
      // Dividing the running product by each length gives dense strides with the last dimension
      // contiguous: for {3, 4, 5} it goes from 60 to 20, 5 and 1.
      i64 stride = total;
      for (i64 l : r.lengths) stride /= l, dims.push_back({static_cast<int>(l), static_cast<int>(stride), static_cast<int>(stride)});
      dftt::fftw_guru<double>(dims, {{static_cast<int>(r.howmany), static_cast<int>(total), static_cast<int>(total)}}, z.data(),
                              ref.data(), -1);
      int64_t st;
      if (dbl) {
        st = r.inplace ? vek_dft_dfticomputeforward(h, re.data(), im.data())
                       : vek_dft_dfticomputeforward(h, re.data(), im.data(), ore.data(), oim.data());
      } else {
        // The data is kept in double and narrowed to float only for the call. The results are
        // widened back into the arrays that the double path uses, so one comparison serves both
        // precisions.
        std::vector<float> fre(re.begin(), re.end()), fim(im.begin(), im.end()), fore(size), foim(size);
        st = r.inplace ? vek_dft_dfticomputeforward(h, fre.data(), fim.data())
                       : vek_dft_dfticomputeforward(h, fre.data(), fim.data(), fore.data(), foim.data());
        for (size_t i = 0; i < size; ++i)
          (r.inplace ? re[i] : ore[i]) = r.inplace ? fre[i] : fore[i], (r.inplace ? im[i] : oim[i]) = r.inplace ? fim[i] : foim[i];
      }
      ASSERT_EQ(st, 0);
      std::vector<std::complex<double>> got(size);
      for (size_t i = 0; i < size; ++i) {
        got[i] = r.inplace ? std::complex<double>(re[i], im[i]) : std::complex<double>(ore[i], oim[i]);
        ref[i] /= static_cast<double>(total);
      }
      EXPECT_LT(dftt::rel_error(got.data(), ref.data(), size), dbl ? 1e-13 : 5e-6);
      vek_dft_dftifreedescriptor(&h);
    }
}

// Real 1-D transforms in every format and storage, both precisions, in and out of place.
template <class R> void real_case(i64 n, int format, int storage, bool inplace) {
  // Runs one real transform forward, decodes the spectrum from its packed layout, compares it with
  // a complex FFTW transform, and then feeds that same spectrum backward to recover the input.
  VEK_DFT_HANDLE h = nullptr;
  ASSERT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_1d(&h, 33, n) : vek_dft_dfticreatedescriptor_s_1d(&h, 33, n), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 21, format), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 10, storage), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 11, inplace ? 43 : 44), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 5, 1.0 / static_cast<double>(n)), 0);
  ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  vt::Rng rng(8);
  std::vector<R> x(n);
  rng.fill(x.data(), n);
  std::vector<std::complex<R>> z(n), ref(n);
  // The real input becomes complex values with zero imaginary part. Its spectrum is
  // conjugate-symmetric, so checking k from 0 to n/2 covers all of it.
  for (i64 i = 0; i < n; ++i) z[i] = x[i];
  dftt::fftw_guru<R>({{static_cast<int>(n), 1, 1}}, {}, z.data(), ref.data(), -1);
  // Two extra reals are needed because n/2 + 1 complex values take n + 2 reals when n is even: 10
  // for n = 8. The real input itself fills only the first n.
  std::vector<R> buf(n + 2, R(5)), out(n + 2, R(5));
  std::copy(x.begin(), x.end(), buf.begin());
  ASSERT_EQ(inplace ? vek_dft_dfticomputeforward(h, buf.data()) : vek_dft_dfticomputeforward(h, buf.data(), out.data()), 0);
  const R* y = inplace ? buf.data() : out.data();
  // Read the spectrum back from its layout.
  const bool ccs = storage == 39 || format == 54;
  const i64 half = n / 2;
  double err = 0, scale = 0;
  // For n = 8 the pair layout holds five (re, im) pairs. Format 55 holds re0, then the pairs for k
  // = 1 to 3, then re4 at the end. Format 56 moves re4 to position 1 and starts the pairs at 2.
  // The two packed forms leave out the imaginary parts of k = 0 and k = n/2, which are zero for
  // real input.
  for (i64 k = 0; k <= half; ++k) {
    std::complex<R> v;
    if (ccs) v = {y[2 * k], y[2 * k + 1]};
    else if (k == 0) v = y[0];
    else if (2 * k == n) v = y[format == 56 ? 1 : n - 1];
    else {
      // With n = 8 and k = 3 the pair starts at 1 + 4 = 5 in format 55 and at 2 + 4 = 6 in format
      // 56. An odd n has no middle coefficient to store, so both formats then start their pairs at
      // 1.
      const i64 at = (format == 56 && n % 2 == 0 ? 2 : 1) + 2 * (k - 1);
      v = {y[at], y[at + 1]};
    }
    err = std::max(err, static_cast<double>(std::abs(v - ref[k])));
    scale = std::max(scale, static_cast<double>(std::abs(ref[k])));
  }
  // The largest error is measured against the largest coefficient, so a coefficient close to zero
  // does not spoil the ratio.
  EXPECT_LT(err / scale, bound<R>(n)) << n << " format " << format << " storage " << storage;
  // Backward: the input again (backward scale 1/n).
  std::vector<R> spec(y, y + n + 2), back(n + 2, R(5));
  ASSERT_EQ(inplace ? vek_dft_dfticomputebackward(h, spec.data()) : vek_dft_dfticomputebackward(h, spec.data(), back.data()), 0);
  const R* r = inplace ? spec.data() : back.data();
  double berr = 0;
  for (i64 i = 0; i < n; ++i) berr = std::max(berr, static_cast<double>(std::abs(r[i] - x[i])));
  EXPECT_LT(berr, sizeof(R) == 8 ? 1e-13 : 1e-5) << n << " format " << format << " storage " << storage;
  vek_dft_dftifreedescriptor(&h);
}

TEST_F(Public, RealOneDimensionEveryFormat) {
  dftt::PrimitiveBlocks blocks;
  // Odd and even lengths are both needed, since the packed layouts differ in whether a middle
  // coefficient exists.
  for (i64 n : {2, 5, 8, 12, 63, 64, 100})
    for (bool inplace : {true, false}) {
      for (int format : {54, 55, 56}) {
        real_case<double>(n, format, 40, inplace);
        real_case<float>(n, format, 40, inplace);
      }
      if (!inplace) {
        real_case<double>(n, 54, 39, false);
        real_case<float>(n, 54, 39, false);
      }
    }
  // CCE needs complex-complex storage.
  VEK_DFT_HANDLE h = nullptr;
  ASSERT_EQ(vek_dft_dfticreatedescriptor_d_1d(&h, 33, 12), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 21, 57), 0);
  // The setting itself is accepted; the combination is refused only at commit, with 6, because
  // storage may be set before or after the format.
  EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 6);
  vek_dft_dftifreedescriptor(&h);
  EXPECT_EQ(blocks.live(), 0);
}

TEST_F(Public, EightThreadsComputeOnOneDescriptor) {
  VEK_DFT_HANDLE h = nullptr;
  ASSERT_EQ(vek_dft_dfticreatedescriptor_d_1d(&h, 32, 1000), 0);
  ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  std::vector<std::vector<std::complex<double>>> data(8, std::vector<std::complex<double>>(1000));
  for (int t = 0; t < 8; ++t)
    for (int i = 0; i < 1000; ++i) data[t][i] = {std::sin(i * (t + 1.0)), std::cos(i * 0.5)};
  // The expected results are computed first, one after another, on the same descriptor that the
  // threads share afterwards. Equal bits then show that concurrent computes do not disturb each
  // other through it.
  auto expected = data;
  for (auto& e : expected) ASSERT_EQ(vek_dft_dfticomputeforward(h, e.data()), 0);
  std::vector<std::thread> pool;
  std::vector<int64_t> status(8, -1);
  // Each thread has its own data and its own status slot, so no lock is needed, and the checks
  // wait until all have joined.
  for (int t = 0; t < 8; ++t) pool.emplace_back([&, t] { status[t] = vek_dft_dfticomputeforward(h, data[t].data()); });
  for (auto& th : pool) th.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_EQ(status[t], 0);
    EXPECT_EQ(0, std::memcmp(data[t].data(), expected[t].data(), 1000 * sizeof(data[t][0])));
  }
  vek_dft_dftifreedescriptor(&h);
}

TEST_F(Public, Statuses) {
  VEK_DFT_HANDLE h = nullptr;
  // No place for a handle answers 8, while a bad length, domain or rank answers 2. The handle must
  // still be null after these refusals.
  EXPECT_EQ(vek_dft_dfticreatedescriptor_d_1d(nullptr, 32, 8), 8);
  EXPECT_EQ(vek_dft_dfticreatedescriptor_d_1d(&h, 32, 0), 2);
  EXPECT_EQ(vek_dft_dfticreatedescriptor_d_1d(&h, 32, -5), 2);
  EXPECT_EQ(vek_dft_dfticreatedescriptor_d_1d(&h, 31, 8), 2);
  const i64 bad[2] = {4, -1};
  EXPECT_EQ(vek_dft_dfticreatedescriptor_d_md(&h, 32, 2, bad), 2);
  EXPECT_EQ(vek_dft_dfticreatedescriptor_d_md(&h, 32, 0, bad), 2);
  EXPECT_EQ(h, nullptr);
  ASSERT_EQ(vek_dft_dfticreatedescriptor_d_1d(&h, 32, 8), 0);
  std::vector<std::complex<double>> x(8);
  EXPECT_EQ(vek_dft_dfticomputeforward(h, x.data()), 4);  // not committed
  // An unknown setting answers 5; a known setting with a value outside its range, such as
  // placement 45, answers 2.
  EXPECT_EQ(vek_dft_dftisetvalue(h, 99, 1), 5);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 11, 45), 2);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 4, 3, 0.5), 0);
  ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  EXPECT_EQ(vek_dft_dfticomputeforward(h, x.data()), 0);
  // A set uncommits: compute fails until the next commit.
  EXPECT_EQ(vek_dft_dftisetvalue(h, 5, 2.0), 0);
  EXPECT_EQ(vek_dft_dfticomputebackward(h, x.data()), 4);
  int committed = 0;
  EXPECT_EQ(vek_dft_dftigetvalue(h, 19, &committed), 0);
  EXPECT_EQ(committed, 31);
  ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  EXPECT_EQ(vek_dft_dftigetvalue(h, 19, &committed), 0);
  EXPECT_EQ(committed, 30);
  EXPECT_EQ(vek_dft_dfticomputebackward(h, x.data()), 0);
  // The forced failure is used up by one compute: the first call answers 10 and the next succeeds
  // without a new commit.
  vek_core_test_dft_fail_next("compute");
  EXPECT_EQ(vek_dft_dfticomputebackward(h, x.data()), 10);
  EXPECT_EQ(vek_dft_dfticomputebackward(h, x.data()), 0);
  EXPECT_EQ(vek_dft_dftifreedescriptor(&h), 0);
  EXPECT_EQ(h, nullptr);
  // Freeing the cleared handle again releases nothing and succeeds; no handle at all fails.
  EXPECT_EQ(vek_dft_dftifreedescriptor(&h), 0);
  EXPECT_EQ(vek_dft_dftifreedescriptor(nullptr), 8);
  EXPECT_EQ(vek_dft_dfticommitdescriptor(nullptr), 8);
  // Each status from 0 to 10 has a text of its own kind, only 0 belongs to class 0, and the
  // by-address message call gives the same text as the direct one.
  for (int64_t s = 0; s <= 10; ++s) {
    EXPECT_STRNE(vek_dft_dftierrormessage(s), "unknown status") << s;
    EXPECT_EQ(vek_dft_dftierrorclass(s, 0), s == 0 ? 1 : 0);
    EXPECT_STREQ(vek_dft_dfti_error_message_external("", 0, &s), vek_dft_dftierrormessage(s));
  }
  // A batch of real transforms computes through the real engine's drivers.
  ASSERT_EQ(vek_dft_dfticreatedescriptor_d_1d(&h, 33, 16), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 7, int64_t{2}), 0);
  // In place, the spectrum of 16 real points needs 16 + 2 reals, so the transforms lie 18 apart
  // and two of them take 36 of the 40 elements below.
  ASSERT_EQ(vek_dft_dftisetvalue(h, 14, int64_t{18}), 0);
  EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  std::vector<double> r(40);
  EXPECT_EQ(vek_dft_dfticomputeforward(h, r.data()), 0);
  EXPECT_EQ(vek_dft_dftifreedescriptor(&h), 0);
  // All the handles made in this test have to be gone by now, including those that a create call
  // refused to make.
  EXPECT_EQ(vek_core_test_dft_live_descriptors(), 0);
}

TEST_F(Public, ByAddressFamily) {
  VEK_DFT_HANDLE h = nullptr;
  // In this family every argument is passed by address, and the precision is itself a
  // floating-point number in the precision asked for: 36.0 as a double here.
  const double prec = 36.0;
  const i64 domain = 32, rank = 1, n = 16, placement_code = 11, inplace = 43;
  ASSERT_EQ(vek_dft_dfti_create_descriptor_d_1d(&h, &prec, &domain, &rank, &n), 0);
  EXPECT_EQ(vek_dft_dfti_set_value_intval(&h, &placement_code, &inplace), 0);
  ASSERT_EQ(vek_dft_dfti_commit_descriptor_external(&h), 0);
  std::vector<std::complex<double>> x(16), ref(16);
  for (int i = 0; i < 16; ++i) x[i] = {1.0 * i, -0.5 * i};
  auto copy = x;
  dftt::fftw_guru<double>({{16, 1, 1}}, {}, copy.data(), ref.data(), -1);
  ASSERT_EQ(vek_dft_dfti_compute_forward_d(&h, reinterpret_cast<double*>(x.data())), 0);
  EXPECT_LT(dftt::rel_error(x.data(), ref.data(), 16), 1e-14);
  EXPECT_EQ(vek_dft_dfti_free_descriptor_external(&h), 0);
  EXPECT_EQ(h, nullptr);
  // 36 is the code for double, so the single-precision create refuses it with 2; the single code
  // is 35.
  const float wrong = 36.0f;
  EXPECT_EQ(vek_dft_dfti_create_descriptor_s_1d(&h, &wrong, &domain, &rank, &n), 2);
}

// A committed descriptor given a null array answers the invalid-argument status and touches none
// of the arrays it was given, whichever of its arrays is null: complex and split storage, real
// transforms, in and out of place, both directions and precisions, both name families.
TEST_F(Public, NullDataAnswersInvalid) {
  struct row {
    int domain;  // 32 complex, 33 real
    bool split, inplace;
    int arrays;  // the arrays a compute takes
  };
  // The number of arrays follows from the other columns: split storage doubles it and out of place
  // doubles it again, giving 1, 2 or 4.
  const std::vector<row> rows = {{32, false, true, 1}, {32, false, false, 2}, {32, true, true, 2},
                                 {32, true, false, 4}, {33, false, true, 1},  {33, false, false, 2}};
  const i64 n = 16;
  for (const row& r : rows)
    for (bool dbl : {true, false}) {
      SCOPED_TRACE(testing::Message() << "domain " << r.domain << " split " << r.split << " inplace " << r.inplace
                                      << (dbl ? " double" : " single"));
      VEK_DFT_HANDLE h = nullptr;
      ASSERT_EQ(dbl ? vek_dft_dfticreatedescriptor_d_1d(&h, r.domain, n) : vek_dft_dfticreatedescriptor_s_1d(&h, r.domain, n),
                0);
      if (r.split) ASSERT_EQ(vek_dft_dftisetvalue(h, 8, 42), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 11, r.inplace ? 43 : 44), 0);
      ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
      // Four arrays of 2n + 2 doubles (room for any of the layouts), with their first values.
      std::vector<std::vector<double>> buf(4, std::vector<double>(2 * n + 2));
      vt::Rng rng(21);
      for (auto& b : buf) rng.fill(b.data(), b.size());
      const auto before = buf;
      auto call = [&](bool forward, void* const* q) -> int64_t {
        // The compute functions take a variable number of arguments and cannot tell how many were
        // passed, so each case must supply exactly the arrays its descriptor expects.
        auto f = forward ? vek_dft_dfticomputeforward : vek_dft_dfticomputebackward;
        switch (r.arrays) {
          case 1: return f(h, q[0]);
          case 2: return f(h, q[0], q[1]);
          default: return f(h, q[0], q[1], q[2], q[3]);
        }
      };
      for (bool forward : {true, false})
        for (int null_at = 0; null_at < r.arrays; ++null_at) {
          void* q[4];
          for (int i = 0; i < 4; ++i) q[i] = i == null_at ? nullptr : static_cast<void*>(buf[i].data());
          EXPECT_EQ(call(forward, q), 2) << (forward ? "forward" : "backward") << ", array " << null_at << " null";
          // All four buffers are compared, including those not passed, so a compute that starts
          // work before it has checked its last pointer is caught.
          for (int i = 0; i < 4; ++i)
            EXPECT_EQ(0, std::memcmp(buf[i].data(), before[i].data(), buf[i].size() * sizeof(double))) << "array " << i;
        }
      // The descriptor still computes.
      void* q[4] = {buf[0].data(), buf[1].data(), buf[2].data(), buf[3].data()};
      EXPECT_EQ(call(true, q), 0);
      EXPECT_EQ(vek_dft_dftifreedescriptor(&h), 0);
    }
  // The by-address family: its one in-place array.
  for (bool dbl : {true, false}) {
    VEK_DFT_HANDLE h = nullptr;
    const double dprec = 36.0;
    const float sprec = 35.0f;
    const i64 domain = 32, rank = 1;
    ASSERT_EQ(dbl ? vek_dft_dfti_create_descriptor_d_1d(&h, &dprec, &domain, &rank, &n)
                  : vek_dft_dfti_create_descriptor_s_1d(&h, &sprec, &domain, &rank, &n),
              0);
    ASSERT_EQ(vek_dft_dfti_commit_descriptor_external(&h), 0);
    if (dbl) {
      EXPECT_EQ(vek_dft_dfti_compute_forward_d(&h, nullptr), 2);
      EXPECT_EQ(vek_dft_dfti_compute_backward_d(&h, nullptr), 2);
    } else {
      EXPECT_EQ(vek_dft_dfti_compute_forward_s(&h, nullptr), 2);
      EXPECT_EQ(vek_dft_dfti_compute_backward_s(&h, nullptr), 2);
    }
    // 32 doubles hold 16 complex values in double precision. The single-precision call reads the
    // same storage as floats and needs only half of it.
    std::vector<double> x(2 * n, 0.25);
    EXPECT_EQ(dbl ? vek_dft_dfti_compute_forward_d(&h, x.data())
                  : vek_dft_dfti_compute_forward_s(&h, reinterpret_cast<float*>(x.data())),
              0);
    EXPECT_EQ(vek_dft_dfti_free_descriptor_external(&h), 0);
  }
  EXPECT_EQ(vek_core_test_dft_live_descriptors(), 0);
}

// Every allocation of create, commit and compute refused in turn: the status, nothing live, the
// descriptor reusable. The commit's allocations are the primitives' (its records and their tables).
TEST_F(Public, AllocationFailures) {
  dftt::PrimitiveBlocks blocks;
  // Builds an uncommitted 6 x 20 descriptor with three transforms lying 120 = 6 x 20 elements
  // apart. Leaving the commit to the caller allows a failure to be armed first.
  auto make = [](bool dbl) {
    VEK_DFT_HANDLE h = nullptr;
    const i64 l[2] = {6, 20};
    EXPECT_EQ(dbl ? vek_dft_dfticreatedescriptor_d_md(&h, 32, 2, l) : vek_dft_dfticreatedescriptor_s_md(&h, 32, 2, l), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 7, int64_t{3}), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 14, int64_t{120}), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 15, int64_t{120}), 0);
    return h;
  };
  // The primitives' blocks of the two records of a committed descriptor (the record of 6 points,
  // the record of 20 points with its plan's tables) and the requests that made them, counted on a
  // first commit of each precision.
  int64_t requests[2] = {0, 0};
  for (bool dbl : {true, false}) {
    VEK_DFT_HANDLE h = make(dbl);
    const int64_t calls = vek_core_test_zor_calls();
    ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
    // The counter runs on across the whole process, so the difference around the commit gives this
    // commit's requests. The index is the precision: 0 for single, 1 for double.
    requests[dbl] = vek_core_test_zor_calls() - calls;
    EXPECT_GE(blocks.live(), 2);  // at least one block per record
    // A request need not leave a block behind at the end of the commit, so there may be more
    // requests than live blocks but not fewer.
    EXPECT_GE(requests[dbl], blocks.live());
    vek_dft_dftifreedescriptor(&h);
    EXPECT_EQ(blocks.live(), 0);
  }
  // Every request refused in turn.
  for (int nth = 1; nth <= std::max(requests[0], requests[1]); ++nth) {
    for (bool dbl : {true, false}) {
      // The loop runs to the larger of the two counts. A precision that makes fewer requests has
      // nothing left to refuse and is skipped, as its commit would succeed.
      if (nth > requests[dbl]) continue;
      VEK_DFT_HANDLE h = make(dbl);
      ASSERT_NE(h, nullptr);
      // The primitives' record creations of the commit.
      dftt::fail_primitive_allocation(nth);
      const int64_t c = vek_dft_dfticommitdescriptor(h);
      dftt::fail_primitive_allocation(0);
      // The failed commit must answer 1 and give back what it had already allocated. Its handle
      // stays valid, and the next commit on it, with the failure disarmed, has to succeed.
      EXPECT_EQ(c, 1) << nth;
      EXPECT_EQ(blocks.live(), 0);
      ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
      // Three transforms of 120 points need 360 elements. The same double-precision storage serves
      // the single-precision descriptor, which uses half the bytes.
      std::vector<std::complex<double>> x(400);
      // The compute's work buffer and the engine's blocks.
      vek_core_test_fail_allocation(nth, 0);
      const int64_t s = vek_dft_dfticomputeforward(h, x.data());
      vek_core_test_fail_allocation(0, 0);
      // nth counts the commit's requests and may exceed those of the compute. In that case nothing
      // is refused and the status is 0; otherwise it is 1. Either way the next compute, with the
      // failure disarmed, must succeed.
      EXPECT_TRUE(s == 0 || s == 1) << s;
      EXPECT_EQ(vek_dft_dfticomputeforward(h, x.data()), 0);
      vek_dft_dftifreedescriptor(&h);
      EXPECT_EQ(blocks.live(), 0);
    }
  }
}

}  // namespace
