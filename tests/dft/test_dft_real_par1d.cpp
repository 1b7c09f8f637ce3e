// The backend records of the parallel large one-dimensional real transform, first in each
// precision's real one-dimensional list.
// - The split n = n1 * n2 against the table of known splits and against plain unbounded trial
//   division on a sweep of even lengths; 2 * (2^31 - 1) splits at once.
// - Acceptance as a table of nodes: formats, batches, ranks, strides, offsets, lengths, thread
//   counts and the one-thread limits of both precisions; lengths beyond the primitives' 7.
// - The records: a node they accept is taken (record built, compute entries installed, released by
//   the detach and by a second commit), a refusal is 100 with the node untouched, a detach of
//   another record's node is 7; each heap request of the commit failing answers 1, nothing live.
// - Computing through a taken node: lengths with h even and odd, odd n1, one row, square and
//   general paths, CCS, Perm and CCE, in place and out of place, forward against FFTW's r2c and
//   backward against its c2r, bit for bit at 1, 2, 3 and 8 threads and on both paths;
//   complex storage as CCS; scale factors; each scratch request failing answers 1 with the data
//   untouched and nothing live.
// - The chirp entries against long double at the backend's lengths (the angle reduced exactly).
// - The in-place square transposition: every thread count's shares give the transpose bit for
//   bit; misaligned data, n not a multiple of the block, blocks not a multiple of nthr: 0.
// - Twiddle rows bit for bit against their order; interlacing against its index definition and
//   undone exactly.
// - The spin barrier: threads 1 to 33 and 256 (up to 17 under emulation) pass many rounds in step (nobody leaves a round
//   before everybody has entered it), and the counters stay equal.
// - Through the public layer: the lengths of the backend on 1, 2, 3, 8 and 32 threads against
//   FFTW's r2c and bit for bit across thread counts; the refused lengths and Pack still commit.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "dft/dft_node.hpp"
#include "dft/kernel/real/par_1d.hpp"
#include "dft_support.hpp"
#include "vek/barrier.h"
#include "vek_test.hpp"

namespace {

using i64 = int64_t;
using u64 = uint64_t;
using vek::dft::real::par_1d_acceptance;
using vek::dft::real::par_1d_factor;

// The split by trial division up to r itself.
std::pair<u64, u64> split_model(u64 n) {
  u64 n1 = 1, n2 = 2, r = n / 2;
  if (r % 9 == 0) r /= 9, n1 *= 3, n2 *= 3;
  if (r % 25 == 0) r /= 25, n1 *= 5, n2 *= 5;
  for (u64 d = 2; r > 1;) {
    if (r % d != 0) {
      ++d;
      continue;
    }
    r /= d;
    if (n1 < n2 && (n1 == 1 || d * n1 <= 512)) n1 *= d;
    else n2 *= d;
  }
  return {n1, n2};
}

TEST(Par1dSplit, KnownSplits) {
  const u64 cases[][3] = {{16384, 128, 128},        {32768, 128, 256},     {65536, 256, 256},
                          {1u << 19, 512, 1024},    {1u << 20, 512, 2048}, {1u << 26, 512, 131072},
                          {1000000, 200, 5000},     {90000, 300, 300},     {18432, 96, 192},
                          {16388, 482, 34},         {2 * 5 * 11 * 149, 5, 2 * 11 * 149},
                          {2 * 16411, 16411, 2},    {2 * 2147483647ull, 2147483647ull, 2}};
  for (const auto& c : cases) {
    const auto s = par_1d_factor(c[0]);
    EXPECT_EQ(s.n1, c[1]) << c[0];
    EXPECT_EQ(s.n2, c[2]) << c[0];
    EXPECT_EQ(s.n1 * s.n2, c[0]);
  }
}

TEST(Par1dSplit, SameAsUnboundedTrialDivision) {
  for (u64 n = 2; n <= 40000; n += 2) {
    const auto s = par_1d_factor(n);
    const auto m = split_model(n);
    ASSERT_EQ(s.n1, m.first) << n;
    ASSERT_EQ(s.n2, m.second) << n;
  }
  for (u64 n : {2 * 1048573ull, 2 * 9 * 25 * 7919ull, 4 * 7919ull * 7919ull, 2 * 513ull * 1031ull}) {
    const auto s = par_1d_factor(n);
    const auto m = split_model(n);
    EXPECT_EQ(s.n1, m.first) << n;
    EXPECT_EQ(s.n2, m.second) << n;
  }
}

// One node as the commit leaves it before the backend list is tried.
struct node_case {
  u64 n;
  int threads, format, domain;
  i64 howmany;
  int dims;
  i64 is, os, ioff, ooff;
  int want_d, want_s;
};

struct built_node {
  iotensor_item items[2];
  dft_node q{};
  explicit built_node(const node_case& c) {
    items[0] = {static_cast<i64>(c.n), c.is, c.os};
    items[1] = {3, 1, 1};
    q.forward_domain = c.domain;
    q.packed_format = c.format;
    q.howmany = c.howmany;
    q.committed_dims = {c.dims, items};
    q.committed_rank = c.dims;
    q.length = static_cast<i64>(c.n);
    q.threads = c.threads;
    q.input_offset = c.ioff;
    q.output_offset = c.ooff;
    q.placement = 44;
    q.conjugate_even_storage = 40;
  }
};

const node_case acceptance_cases[] = {
    // n, threads, format, domain, howmany, dims, is, os, ioff, ooff, double, single
    {16384, 2, 54, 33, 1, 1, 1, 1, 0, 0, 0, 0},
    {16384, 8, 56, 33, 1, 1, 1, 1, 0, 0, 0, 0},
    {16384, 3, 57, 33, 1, 1, 1, 1, 0, 0, 0, 0},
    {32768, 32, 54, 33, 1, 1, 1, 1, 0, 0, 0, 0},
    {16388, 2, 54, 33, 1, 1, 1, 1, 0, 0, 0, 0},
    {2 * 5 * 11 * 149, 2, 54, 33, 1, 1, 1, 1, 0, 0, 0, 0},
    {2 * 16411, 2, 54, 33, 1, 1, 1, 1, 0, 0, 0, 0},
    {16384, 1, 54, 33, 1, 1, 1, 1, 0, 0, 100, 100},
    {16382, 2, 54, 33, 1, 1, 1, 1, 0, 0, 100, 100},
    {16385, 2, 54, 33, 1, 1, 1, 1, 0, 0, 100, 100},
    {16384, 2, 55, 33, 1, 1, 1, 1, 0, 0, 100, 100},
    {16384, 2, 54, 32, 1, 1, 1, 1, 0, 0, 100, 100},
    {16384, 2, 54, 33, 2, 1, 1, 1, 0, 0, 100, 100},
    {16384, 2, 54, 33, 1, 2, 1, 1, 0, 0, 100, 100},
    {16384, 2, 54, 33, 1, 1, 2, 1, 0, 0, 100, 100},
    {16384, 2, 54, 33, 1, 1, 1, 2, 0, 0, 100, 100},
    {16384, 2, 54, 33, 1, 1, 1, 1, 1, 0, 100, 100},
    {16384, 2, 54, 33, 1, 1, 1, 1, 0, 3, 100, 100},
    // One thread: only the lengths above the precision's limits.
    {1ull << 27, 1, 54, 33, 1, 1, 1, 1, 0, 0, 0, 100},
    {1ull << 26, 1, 54, 33, 1, 1, 1, 1, 0, 0, 100, 100},
    {(1ull << 24) + 2, 1, 54, 33, 1, 1, 1, 1, 0, 0, 0, 100},
    {1ull << 24, 1, 54, 33, 1, 1, 1, 1, 0, 0, 100, 100},
    {1ull << 28, 1, 54, 33, 1, 1, 1, 1, 0, 0, 0, 0},
    {(1ull << 25) + 2, 1, 54, 33, 1, 1, 1, 1, 0, 0, 0, 0},
    {1ull << 25, 1, 54, 33, 1, 1, 1, 1, 0, 0, 100, 100},
    // Column lengths beyond the primitives' (a prime above 2^26 - 1 in double, 2^31 - 1 in both).
    {2 * 67108879ull, 2, 54, 33, 1, 1, 1, 1, 0, 0, 7, 0},
    {2 * 2147483647ull, 2, 54, 33, 1, 1, 1, 1, 0, 0, 7, 7},
};

TEST(Par1dAcceptance, Table) {
  for (const node_case& c : acceptance_cases) {
    built_node b(c);
    EXPECT_EQ(par_1d_acceptance<double>(b.q), c.want_d) << c.n << " threads " << c.threads << " format " << c.format;
    EXPECT_EQ(par_1d_acceptance<float>(b.q), c.want_s) << c.n << " threads " << c.threads << " format " << c.format;
  }
}

const dft_backend* record(bool dbl) {
  return static_cast<const dft_backend*>(vt::kernel_or_die(dbl ? "vek_dft_qj_par_1d_r2c_d" : "vek_dft_qj_par_1d_r2c_s"));
}

// The node's uncommit as the descriptor code does it: the owner detaches.
void uncommit_by_owner(dft_node* q) {
  if (q->owner && q->owner->detach) q->owner->detach(q->owner, q);
}

TEST(Par1dRecords, TakeAcceptedNodesAndRefuseTheRest) {
  vt::NoLeakedBlocks none;
  const int64_t heap = vek_core_test_malloc_live_blocks();
  for (bool dbl : {true, false}) {
    const dft_backend* rec = record(dbl);
    for (const node_case& c : acceptance_cases) {
      const int want = dbl ? c.want_d : c.want_s;
      // Taken lengths of hundreds of millions: acceptance only (tested above), which keeps this
      // quick; their refusals (7 before any table is built) are answered here too.
      if (want == 0 && c.n > (1u << 22)) continue;
      built_node b(c);
      b.q.uncommit = uncommit_by_owner;
      b.q.services = vek_serv_dft_services();
      dft_node before;
      std::memcpy(&before, &b.q, sizeof before);
      ASSERT_EQ(rec->commit(rec, &b.q), want) << c.n;
      if (want != 0) {
        EXPECT_EQ(std::memcmp(&before, &b.q, sizeof before), 0) << c.n;
        continue;
      }
      EXPECT_EQ(b.q.owner, rec);
      EXPECT_NE(b.q.backend_data, nullptr);
      EXPECT_EQ(b.q.commit_status, 30);
      EXPECT_EQ(b.q.nioargs, 2);
      EXPECT_NE(b.q.compute_forward, nullptr);
      EXPECT_NE(b.q.compute_backward, nullptr);
      // A second commit releases the first record before it builds the next one.
      const int64_t live = vek_core_test_malloc_live_blocks();
      b.q.placement = 43;
      ASSERT_EQ(rec->commit(rec, &b.q), 0) << c.n;
      EXPECT_EQ(vek_core_test_malloc_live_blocks(), live) << c.n;
      EXPECT_EQ(b.q.nioargs, 1);
      b.q.uncommit(&b.q);
      EXPECT_EQ(b.q.backend_data, nullptr);
      EXPECT_EQ(b.q.commit_status, 31);
      EXPECT_EQ(b.q.compute_forward, nullptr);
      EXPECT_EQ(b.q.compute_backward, nullptr);
      EXPECT_EQ(b.q.owner, rec);
    }
    // A node of another record: 7, nothing changed.
    built_node b(acceptance_cases[0]);
    b.q.owner = record(!dbl);
    b.q.commit_status = 30;
    dft_node before;
    std::memcpy(&before, &b.q, sizeof before);
    EXPECT_EQ(rec->detach(rec, &b.q), 7);
    EXPECT_EQ(std::memcmp(&before, &b.q, sizeof before), 0);
  }
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), heap);
}

// Every heap request of the commit made to fail in turn: 1, no record, nothing live.
TEST(Par1dRecords, CommitAllocationFailures) {
  for (bool dbl : {true, false}) {
    const dft_backend* rec = record(dbl);
    bool done = false;
    int failures = 0;
    for (int nth = 1; nth < 40 && !done; ++nth) {
      const int64_t heap = vek_core_test_malloc_live_blocks();
      built_node b(acceptance_cases[0]);
      b.q.uncommit = uncommit_by_owner;
      vek_core_test_fail_malloc(nth, 0);
      const int32_t s = rec->commit(rec, &b.q);
      vek_core_test_fail_malloc(0, 0);
      if (s == 0) {
        done = true;
        b.q.uncommit(&b.q);
      } else {
        ++failures;
        EXPECT_EQ(s, 1) << nth;
        EXPECT_EQ(b.q.backend_data, nullptr) << nth;
      }
      EXPECT_EQ(vek_core_test_malloc_live_blocks(), heap) << nth;
    }
    EXPECT_TRUE(done);
    EXPECT_GE(failures, 3);  // the record, the half twiddles, the chirp table
  }
}

// ---------------- computing through the records ----------------
// A node taken by the record, computed on T threads by setting its thread count after the commit
// (the record takes a one-thread node only at very long lengths).
template <class R> struct aligned_reals {
  std::vector<R> store;
  R* data;
  explicit aligned_reals(size_t count, R fill) : store(count + 64 / sizeof(R), fill) {
    data = store.data() + (64 - reinterpret_cast<uintptr_t>(store.data()) % 64) % 64 / sizeof(R);
  }
};

template <class R> struct taken_node {
  iotensor_item item;
  dft_node q{};
  const dft_backend* rec = record(sizeof(R) == 8);
  taken_node(i64 n, int format, int placement, int storage = 40) {
    item = {n, 1, 1};
    q.forward_domain = 33;
    q.packed_format = format;
    q.conjugate_even_storage = storage;
    q.howmany = 1;
    q.committed_dims = {1, &item};
    q.committed_rank = 1;
    q.length = n;
    q.threads = 2;
    q.placement = placement;
    q.forward_scale = q.backward_scale = 1.0;
    q.uncommit = uncommit_by_owner;
    q.services = vek_serv_dft_services();
    EXPECT_EQ(rec->commit(rec, &q), 0) << n;
  }
  ~taken_node() { q.uncommit(&q); }
  // Runs one direction on T threads; in place the result is in `in`.
  int32_t run(bool forward, int T, R* in, R* out) {
    q.threads = T;
    return (forward ? q.compute_forward : q.compute_backward)(&q, in, out, nullptr, nullptr);
  }
};

// The reals of the conjugate-even side in a packed format from the n/2 + 1 CCS values.
template <class R> std::vector<R> packed_from_ccs(const std::vector<R>& ccs, i64 n, int format) {
  if (format != 56) return ccs;
  std::vector<R> p(static_cast<size_t>(n));
  p[0] = ccs[0];
  p[1] = ccs[static_cast<size_t>(n)];
  for (i64 k = 2; k < n; ++k) p[static_cast<size_t>(k)] = ccs[static_cast<size_t>(k)];
  return p;
}

template <class R> double max_error(const R* got, const std::vector<R>& want, double* norm) {
  double err = 0;
  *norm = 0;
  for (size_t k = 0; k < want.size(); ++k) {
    err = std::max(err, std::abs(static_cast<double>(got[k]) - want[k]));
    *norm = std::max(*norm, std::abs(static_cast<double>(want[k])));
  }
  return err;
}

template <class R> double bound(i64 n) {
  return 8 * std::numeric_limits<R>::epsilon() * (1 + std::log2(static_cast<double>(n)));
}

// Forward and backward of one length and format: against FFTW's r2c and c2r, the same bits at
// every thread count, in place and out of place (so on both paths where the matrix is square).
template <class R> void compute_case(i64 n, int format, const std::vector<int>& threads) {
  SCOPED_TRACE(::testing::Message() << "n " << n << " format " << format << (sizeof(R) == 8 ? " double" : " single"));
  const size_t reals = static_cast<size_t>(n + 2);
  std::vector<R> x(static_cast<size_t>(n));
  vt::Rng rng(static_cast<uint64_t>(n));
  rng.fill(x.data(), x.size());
  std::vector<R> xin = x, ccs(reals);
  dftt::fftw_real_of<R>().run(true, {{static_cast<int>(n), 1, 1}}, {}, xin.data(), ccs.data());
  const std::vector<R> want = packed_from_ccs(ccs, n, format);
  const size_t used = want.size();

  taken_node<R> out_of_place(n, format, 44), in_place(n, format, 43);
  std::vector<R> first;
  for (int T : threads) {
    aligned_reals<R> in(reals, R(0)), out(reals, R(-7));
    std::copy(x.begin(), x.end(), in.data);
    ASSERT_EQ(out_of_place.run(true, T, in.data, out.data), 0);
    EXPECT_EQ(std::memcmp(in.data, x.data(), x.size() * sizeof(R)), 0) << "input changed, " << T << " threads";
    for (size_t k = used; k < reals; ++k) EXPECT_EQ(out.data[k], R(-7)) << "place " << k;
    if (first.empty()) {
      first.assign(out.data, out.data + used);
      double norm;
      const double err = max_error(out.data, want, &norm);
      EXPECT_LE(err, bound<R>(n) * norm);
    } else {
      EXPECT_EQ(std::memcmp(out.data, first.data(), used * sizeof(R)), 0) << T << " threads";
    }
    aligned_reals<R> io(reals, R(0));
    std::copy(x.begin(), x.end(), io.data);
    ASSERT_EQ(in_place.run(true, T, io.data, nullptr), 0);
    EXPECT_EQ(std::memcmp(io.data, first.data(), used * sizeof(R)), 0) << "in place, " << T << " threads";
  }

  // Backward of FFTW's spectrum (CCS places 1 and n + 1 set to garbage, which must be ignored).
  std::vector<R> spectrum = want;
  if (format != 56) spectrum[1] = R(123), spectrum[static_cast<size_t>(n) + 1] = R(-55);
  std::vector<R> cin = ccs, back(static_cast<size_t>(n));
  dftt::fftw_real_of<R>().run(false, {{static_cast<int>(n), 1, 1}}, {}, cin.data(), back.data());
  std::vector<R> bfirst;
  for (int T : threads) {
    aligned_reals<R> in(reals, R(0)), out(reals, R(-7));
    std::copy(spectrum.begin(), spectrum.end(), in.data);
    ASSERT_EQ(out_of_place.run(false, T, in.data, out.data), 0);
    EXPECT_EQ(std::memcmp(in.data, spectrum.data(), spectrum.size() * sizeof(R)), 0) << "input changed";
    EXPECT_EQ(out.data[n], R(-7));
    if (bfirst.empty()) {
      bfirst.assign(out.data, out.data + n);
      double norm;
      const double err = max_error(out.data, back, &norm);
      EXPECT_LE(err, bound<R>(n) * norm);
    } else {
      EXPECT_EQ(std::memcmp(out.data, bfirst.data(), static_cast<size_t>(n) * sizeof(R)), 0) << T << " threads";
    }
    aligned_reals<R> io(reals, R(0));
    std::copy(spectrum.begin(), spectrum.end(), io.data);
    ASSERT_EQ(in_place.run(false, T, io.data, nullptr), 0);
    EXPECT_EQ(std::memcmp(io.data, bfirst.data(), static_cast<size_t>(n) * sizeof(R)), 0) << "in place, " << T << " threads";
  }
}

bool emulated_run() { return std::getenv("VEK_EMULATED") != nullptr; }

bool emulated_thread_counts = emulated_run();
const std::vector<int> thread_counts = emulated_thread_counts ? std::vector<int>{1, 3, 8} : std::vector<int>{1, 2, 3, 8};

// 16384 is square (128 x 128, h = 64: general path always), 32768 is 128 x 256 (square path at
// 1, 2 and 8 threads in both precisions, general at 3), 16388 has h odd, 2*5*11*149 an odd n1,
// 2*16411 one row.
TEST(Par1dCompute, DoubleAgainstFftwAtEveryThreadCount) {
  vt::NoLeakedBlocks none;
  for (int format : {54, 56, 57}) compute_case<double>(32768, format, thread_counts);
  for (i64 n : {i64{16384}, i64{16388}, i64{2 * 5 * 11 * 149}, i64{2 * 16411}}) compute_case<double>(n, 54, thread_counts);
  if (!emulated_run()) compute_case<double>(1000000, 54, {1, 3});
}

TEST(Par1dCompute, SingleAgainstFftwAtEveryThreadCount) {
  vt::NoLeakedBlocks none;
  for (int format : {54, 56, 57}) compute_case<float>(32768, format, thread_counts);
  for (i64 n : {i64{16384}, i64{16388}, i64{2 * 5 * 11 * 149}, i64{2 * 16411}}) compute_case<float>(n, 54, thread_counts);
}

// Complex storage of the conjugate-even side is CCS even when packed_format says Perm.
TEST(Par1dCompute, ComplexStorageIsCcs) {
  vt::NoLeakedBlocks none;
  const i64 n = 16384;
  std::vector<double> x(static_cast<size_t>(n)), a(static_cast<size_t>(n + 2)), b(static_cast<size_t>(n + 2));
  vt::Rng rng(9);
  rng.fill(x.data(), x.size());
  taken_node<double> ccs(n, 54, 44), storage(n, 56, 44, 39);
  std::vector<double> in = x;
  ASSERT_EQ(ccs.run(true, 2, in.data(), a.data()), 0);
  ASSERT_EQ(storage.run(true, 2, in.data(), b.data()), 0);
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
}

// The scale factors: the forward one on n + 1 reals of a CCS result (n of Perm), the backward
// one on n reals, each product formed in double; a factor of 1 runs no pass.
template <class R> void scale_case(int format) {
  const i64 n = 16384;
  const size_t reals = static_cast<size_t>(n + 2);
  std::vector<R> x(static_cast<size_t>(n)), plain(reals, R(-7)), scaled(reals, R(-7));
  vt::Rng rng(11);
  rng.fill(x.data(), x.size());
  taken_node<R> node(n, format, 44);
  std::vector<R> in = x;
  ASSERT_EQ(node.run(true, 3, in.data(), plain.data()), 0);
  node.q.forward_scale = 0.375;
  ASSERT_EQ(node.run(true, 3, in.data(), scaled.data()), 0);
  const size_t used = format == 56 ? static_cast<size_t>(n) : reals;
  for (size_t k = 0; k < reals; ++k) {
    const R want = k < used ? static_cast<R>(static_cast<double>(plain[k]) * 0.375) : R(-7);
    ASSERT_EQ(std::memcmp(&scaled[k], &want, sizeof(R)), 0) << k;
  }
  std::vector<R> back_plain(reals, R(-7)), back_scaled(reals, R(-7));
  ASSERT_EQ(node.run(false, 3, plain.data(), back_plain.data()), 0);
  node.q.backward_scale = 1.0 / static_cast<double>(n);
  ASSERT_EQ(node.run(false, 3, plain.data(), back_scaled.data()), 0);
  for (size_t k = 0; k < reals; ++k) {
    const R want = k < static_cast<size_t>(n) ? static_cast<R>(static_cast<double>(back_plain[k]) / static_cast<double>(n)) : R(-7);
    ASSERT_EQ(std::memcmp(&back_scaled[k], &want, sizeof(R)), 0) << k;
  }
}

TEST(Par1dCompute, ScaleFactors) {
  vt::NoLeakedBlocks none;
  for (int format : {54, 56, 57}) {
    scale_case<double>(format);
    scale_case<float>(format);
  }
}

// Every scratch request of a run made to fail in turn (the run's block and each thread's
// buffers): 1, the data untouched, nothing live; the run after that computes as before.
template <class R> void failure_case(i64 n, int T, bool forward) {
  SCOPED_TRACE(::testing::Message() << "n " << n << " threads " << T << (forward ? " forward" : " backward"));
  const size_t reals = static_cast<size_t>(n + 2);
  taken_node<R> node(n, 54, 44);
  std::vector<R> x(reals), out(reals, R(-7));
  vt::Rng rng(13);
  rng.fill(x.data(), x.size());
  const std::vector<R> x0 = x;
  const int64_t before = vek_core_test_allocations();
  ASSERT_EQ(node.run(forward, T, x.data(), out.data()), 0);
  const int64_t calls = vek_core_test_allocations() - before;
  const std::vector<R> good = out;
  EXPECT_GE(calls, 1 + T);
  for (int64_t nth = 1; nth <= calls; ++nth) {
    const int64_t live = vek_core_test_live_blocks();
    std::fill(out.begin(), out.end(), R(-7));
    vek_core_test_fail_allocation(static_cast<int>(nth), 0);
    EXPECT_EQ(node.run(forward, T, x.data(), out.data()), 1) << nth;
    vek_core_test_fail_allocation(0, 0);
    EXPECT_EQ(vek_core_test_live_blocks(), live) << nth;
    EXPECT_EQ(std::memcmp(x.data(), x0.data(), reals * sizeof(R)), 0) << nth;
    for (size_t k = 0; k < reals; ++k) ASSERT_EQ(out[k], R(-7)) << nth << " place " << k;
  }
  ASSERT_EQ(node.run(forward, T, x.data(), out.data()), 0);
  EXPECT_EQ(std::memcmp(out.data(), good.data(), reals * sizeof(R)), 0);
}

TEST(Par1dCompute, ScratchFailuresAnswerOne) {
  vt::NoLeakedBlocks none;
  for (int T : {1, 2, 3}) {
    for (bool forward : {true, false}) {
      failure_case<double>(16384, T, forward);
      failure_case<float>(16384, T, forward);
      failure_case<double>(2 * 16411, T, forward);  // a primitives' work area above 8192 bytes
    }
  }
}

// ---------------- the chirp ----------------
// Entries against long double cos and sin of pi * k * k / (2n), its period 4n in k * k taken
// exactly: within the rounding of a double angle below 2*pi plus one ulp of the precision (an
// unreduced single angle of hundreds of radians would be hundreds of ulps off).
template <class R> void chirp_against_long_double(u64 n) {
  const auto s = par_1d_factor(n);
  const u64 last = s.n2 + s.n1;
  const u64 step = last / 4000 + 1;
  double worst = 0;
  for (u64 k = 0; k < last; k += step) {
    R e[2];
    vek::dft::real::par_1d_chirp_entry<R>(k, n, e);
    const u64 m = static_cast<u64>(static_cast<unsigned __int128>(k) * k % (4 * n));
    const long double a = 3.14159265358979323846264338327950288L * static_cast<long double>(m) / (2.0L * n);
    worst = std::max(worst, static_cast<double>(std::fabs(e[0] - std::cos(a))));
    worst = std::max(worst, static_cast<double>(std::fabs(e[1] + std::sin(a))));
  }
  // The double angle below 2*pi is off by up to about 4 ulps of 2*pi; the entry's own rounding adds
  // one ulp of the precision.
  EXPECT_LE(worst, std::numeric_limits<R>::epsilon() + 8 * std::numeric_limits<double>::epsilon()) << n;
}

TEST(Par1dChirp, ReducedAngles) {
  for (u64 n : {16384ull, 16388ull, 2 * 5 * 11 * 149ull, 2 * 16411ull, 1000000ull, 1ull << 26, 2 * 67108879ull}) {
    chirp_against_long_double<double>(n);
    chirp_against_long_double<float>(n);
  }
}

// ---------------- the in-place square transposition ----------------
// All shares of nthr threads, one after another, give the transpose bit for bit; refusals leave
// the matrix untouched.
template <class R> void square_case(uint64_t n, int64_t nthr) {
  std::vector<R> store(2 * n * n + 64);
  R* m = store.data() + (64 - reinterpret_cast<uintptr_t>(store.data()) % 64) % 64 / sizeof(R);
  vt::Rng rng(3);
  rng.fill(m, 2 * n * n);
  const std::vector<R> before(m, m + 2 * n * n);
  for (int64_t t = 0; t < nthr; ++t) EXPECT_EQ(vek::dft::real::par_1d_transpose_square<R>(n, m, nthr, t), 1);
  bool same = true;
  for (uint64_t i = 0; i < n; ++i)
    for (uint64_t j = 0; j < n; ++j)
      same = same && std::memcmp(m + 2 * (i * n + j), before.data() + 2 * (j * n + i), 2 * sizeof(R)) == 0;
  EXPECT_TRUE(same) << n << " " << nthr;
}

template <class R> void square_refusals() {
  constexpr uint64_t B = 64 / (2 * sizeof(R));
  std::vector<R> store(2 * 64 * 64 + 64);
  R* m = store.data() + (64 - reinterpret_cast<uintptr_t>(store.data()) % 64) % 64 / sizeof(R);
  vt::Rng rng(4);
  rng.fill(store.data(), store.size());
  const std::vector<R> before = store;
  EXPECT_EQ(vek::dft::real::par_1d_transpose_square<R>(8 * B, m + 2, 1, 0), 0);        // misaligned
  EXPECT_EQ(vek::dft::real::par_1d_transpose_square<R>(8 * B + 2, m, 1, 0), 0);    // n not a multiple of B
  EXPECT_EQ(vek::dft::real::par_1d_transpose_square<R>(8 * B, m, 3, 0), 0);        // 8 blocks, 3 threads
  EXPECT_EQ(std::memcmp(store.data(), before.data(), store.size() * sizeof(R)), 0);
}

TEST(Par1dSquare, SharesGiveTheTranspose) {
  for (uint64_t nb : {1, 2, 3, 5, 8, 16, 32, 64}) {
    for (int64_t nthr : {1, 2, 3, 4, 8, 16, 32}) {
      if (nb % static_cast<uint64_t>(nthr) != 0) continue;
      square_case<double>(4 * nb, nthr);
      square_case<float>(8 * nb, nthr);
    }
  }
  square_refusals<double>();
  square_refusals<float>();
}

// ---------------- twiddle rows and interlacing ----------------
// The twiddle row bit for bit against its order written out: t = p * conj(q) first, then x * t;
// interlacing against its index definition and undone exactly (every bit, -0.0 and NaNs kept).
template <class R> void rows_case(uint64_t n1) {
  using C = vek::complex_t<R>;
  std::vector<C> x(n1), p(n1), q(n1), out(n1), a(n1), b(n1), mixed(n1), a2(n1), b2(n1);
  vt::Rng rng(static_cast<uint64_t>(n1));
  for (auto* v : {&x, &p, &q, &a, &b}) rng.fill(reinterpret_cast<R*>(v->data()), 2 * n1);
  a[0].im = -R(0);
  b[n1 - 1].re = std::numeric_limits<R>::quiet_NaN();
  vek::dft::real::par_1d_twiddle_row(out.data(), x.data(), p.data(), q.data(), n1);
  bool same = true;
  for (uint64_t j = 0; j < n1; ++j) {
    const R tr = p[j].re * q[j].re + p[j].im * q[j].im, ti = p[j].im * q[j].re - p[j].re * q[j].im;
    const R re = x[j].re * tr - x[j].im * ti, im = x[j].re * ti + x[j].im * tr;
    same = same && std::memcmp(&out[j].re, &re, sizeof(R)) == 0 && std::memcmp(&out[j].im, &im, sizeof(R)) == 0;
  }
  EXPECT_TRUE(same) << "twiddle row, n1 " << n1;
  vek::dft::real::par_1d_interlace(mixed.data(), a.data(), b.data(), n1);
  same = true;
  for (uint64_t m = 0; m < n1 / 2; ++m) {
    const C nb = {b[n1 - 1 - m].re, -b[n1 - 1 - m].im};
    same = same && std::memcmp(&mixed[2 * m], &a[m], sizeof(C)) == 0 && std::memcmp(&mixed[2 * m + 1], &nb, sizeof(C)) == 0;
  }
  if (n1 % 2 != 0) same = same && std::memcmp(&mixed[n1 - 1], &a[(n1 - 1) / 2], sizeof(C)) == 0;
  EXPECT_TRUE(same) << "interlace, n1 " << n1;
  // Only A's first half and B's second half take part (the pair's other halves are their
  // conjugates); the places that do not are left as they were.
  vt::Rng other(7);
  other.fill(reinterpret_cast<R*>(a2.data()), 2 * n1);
  other.fill(reinterpret_cast<R*>(b2.data()), 2 * n1);
  for (uint64_t m = (n1 + 1) / 2; m < n1; ++m) a[m] = a2[m];
  for (uint64_t m = 0; m < n1 / 2 + n1 % 2; ++m) b[m] = b2[m];
  vek::dft::real::par_1d_deinterlace(mixed.data(), a2.data(), b2.data(), n1);
  EXPECT_EQ(std::memcmp(a2.data(), a.data(), n1 * sizeof(C)), 0) << n1;
  EXPECT_EQ(std::memcmp(b2.data(), b.data(), n1 * sizeof(C)), 0) << n1;
}

TEST(Par1dRows, TwiddleAndInterlace) {
  for (uint64_t n1 : {1, 2, 5, 128, 482, 16411}) {
    rows_case<double>(n1);
    rows_case<float>(n1);
  }
}

// ---------------- the spin barrier ----------------
// Each thread stamps its round before the barrier and, after it, finds every thread's stamp at
// least at that round: nobody left the round before all had entered it.
void barrier_rounds(int64_t nthr, int rounds) {
  std::vector<int64_t> counters(static_cast<size_t>(8 * nthr + 8), 0);
  int64_t* base = counters.data() + (8 - (reinterpret_cast<uintptr_t>(counters.data()) % 64) / 8) % 8;
  std::vector<std::atomic<int>> stamp(static_cast<size_t>(nthr));
  for (auto& a : stamp) a.store(-1);
  std::atomic<int> late{0};
  auto task = [&](int64_t t) {
    for (int r = 0; r < rounds; ++r) {
      stamp[static_cast<size_t>(t)].store(r);
      vek_barrier(base, t, nthr);
      for (int64_t u = 0; u < nthr; ++u)
        if (stamp[static_cast<size_t>(u)].load() < r) late.fetch_add(1);
      vek_barrier(base, t, nthr);
    }
  };
  std::vector<std::thread> pool;
  for (int64_t t = 1; t < nthr; ++t) pool.emplace_back(task, t);
  task(0);
  for (auto& th : pool) th.join();
  EXPECT_EQ(late.load(), 0) << nthr << " threads";
  for (int64_t t = 0; t < nthr; ++t) EXPECT_EQ(base[8 * t], nthr == 1 ? 0 : 2 * rounds) << nthr << " threads, counter " << t;
}

TEST(Par1dBarrier, ThreadsPassInStep) {
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  for (int64_t nthr : {1, 2, 3, 4, 5, 7, 8, 9}) barrier_rounds(nthr, emulated ? 5 : 40);
  // More threads than cores: every round waits for descheduled threads, so only a few rounds.
  barrier_rounds(17, emulated ? 1 : 2);
  if (emulated) return;
  barrier_rounds(33, 1);
  barrier_rounds(256, 1);
}

// ---------------- through the public layer ----------------
// The CCS forward result of one length on T threads, out of place.
template <class R> std::vector<R> forward(i64 n, int T, const std::vector<R>& x) {
  VEK_DFT_HANDLE h = nullptr;
  EXPECT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_1d(&h, 33, n) : vek_dft_dfticreatedescriptor_s_1d(&h, 33, n), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 11, 44), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 18, int64_t{T}), 0);
  EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  std::vector<R> in = x, out(static_cast<size_t>(n + 2), R(-7));
  EXPECT_EQ(vek_dft_dfticomputeforward(h, in.data(), out.data()), 0);
  vek_dft_dftifreedescriptor(&h);
  return out;
}

// One thread (the backend declines it at these lengths) and the first of `threads` against FFTW;
// the other thread counts bit for bit against the first (the backend's result does not depend on
// the thread count, nor does the engine's for a refused length).
template <class R> void against_fftw(i64 n, const std::vector<int>& threads) {
  SCOPED_TRACE(::testing::Message() << "n " << n << (sizeof(R) == 8 ? " double" : " single"));
  std::vector<R> x(static_cast<size_t>(n));
  vt::Rng rng(5);
  rng.fill(x.data(), x.size());
  std::vector<R> in = x, ref(static_cast<size_t>(n + 2));
  dftt::fftw_real_of<R>().run(true, {{static_cast<int>(n), 1, 1}}, {}, in.data(), ref.data());
  auto check = [&](const std::vector<R>& got, int T) {
    double err = 0, norm = 0;
    for (i64 k = 0; k < 2 * (n / 2 + 1); ++k) {
      err = std::max(err, std::abs(static_cast<double>(got[static_cast<size_t>(k)]) - ref[static_cast<size_t>(k)]));
      norm = std::max(norm, std::abs(static_cast<double>(ref[static_cast<size_t>(k)])));
    }
    EXPECT_LE(err, bound<R>(n) * norm) << T << " threads";
  };
  check(forward<R>(n, 1, x), 1);
  const auto first = forward<R>(n, threads[0], x);
  check(first, threads[0]);
  for (size_t i = 1; i < threads.size(); ++i) {
    const auto many = forward<R>(n, threads[i], x);
    EXPECT_EQ(std::memcmp(many.data(), first.data(), many.size() * sizeof(R)), 0) << threads[i] << " threads";
  }
}

class Par1dPublic : public ::testing::Test {
 protected:
  void SetUp() override { vek_core_test_dft_threads(0, 0); }  // no thread rule: the limit is the count
  void TearDown() override { vek_core_test_dft_threads(0, -1); }
};

TEST_F(Par1dPublic, BackendLengthsAgainstFftw) {
  vt::NoLeakedBlocks none;
  const bool emulated = std::getenv("VEK_EMULATED") != nullptr;
  std::vector<i64> lengths = {16384, 32768, 16388, 2 * 5 * 11 * 149, 2 * 16411};
  if (!emulated) lengths.push_back(1000000);
  const std::vector<int> threads = emulated ? std::vector<int>{2, 3, 8} : std::vector<int>{2, 3, 8, 32};
  for (i64 n : lengths) {
    against_fftw<double>(n, threads);
    against_fftw<float>(n, threads);
  }
}

TEST_F(Par1dPublic, RefusedShapesStillCommit) {
  vt::NoLeakedBlocks none;
  for (i64 n : {16382, 16385}) {
    against_fftw<double>(n, {2});
    against_fftw<float>(n, {2});
  }
  for (bool dbl : {true, false}) {
    VEK_DFT_HANDLE h = nullptr;
    ASSERT_EQ(dbl ? vek_dft_dfticreatedescriptor_d_1d(&h, 33, 16384) : vek_dft_dfticreatedescriptor_s_1d(&h, 33, 16384), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 21, 55), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 18, int64_t{2}), 0);
    EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 0);
    vek_dft_dftifreedescriptor(&h);
  }
}

}  // namespace
