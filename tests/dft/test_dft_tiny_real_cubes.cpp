// The tiny real cube backends vek_dft_qj_tiny_3d_c2s and vek_dft_qj_tiny_3d_z2d: cubes n = 1 to
// 10 of both precisions, placements and directions against FFTW 3's r2c and c2r on the padded
// layout (real rows of 2h reals, complex rows of h values), the round trip n^3 x, the padding reals
// never read forward and never written backward, data at 8 mod 16; the commit's accept and decline
// lists (a declined node byte-identical), offsets, a refused allocation, detach, eight threads on
// one node, and a public-layer descriptor with padded strides.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "codelet_support.hpp"

extern "C" {
extern const dft_backend vek_dft_qj_tiny_3d_c2s;
extern const dft_backend vek_dft_qj_tiny_3d_z2d;
}

using namespace codt;

namespace {

template <class R> const dft_backend& tiny() {
  if constexpr (sizeof(R) == 4) return *VEK_FN(vek_dft_qj_tiny_3d_c2s);
  else return *VEK_FN(vek_dft_qj_tiny_3d_z2d);
}
template <class R> const dft_backend& other_tiny() {
  if constexpr (sizeof(R) == 4) return *VEK_FN(vek_dft_qj_tiny_3d_z2d);
  else return *VEK_FN(vek_dft_qj_tiny_3d_c2s);
}

int half(int n) { return n / 2 + 1; }

// A real 3-D node of lengths (a, b, c) in node order (item 0 the unit-stride axis) with the given
// strides (offset first, then items 0 to 2) on each side.
template <class R> dft_node* make_real(i64 a, i64 b, i64 c, const std::vector<i64>& in, const std::vector<i64>& out) {
  dft_node* node = nullptr;
  const i64 l[3] = {a, b, c};
  auto create = sizeof(R) == 8 ? VEK_FN(vek_dft_qj_dfti_create_drmd) : VEK_FN(vek_dft_qj_dfti_create_srmd);
  EXPECT_EQ(create(&node, 3, l), 0);
  if (!in.empty()) node->methods->set_input_strides(node, in.data());
  if (!out.empty()) node->methods->set_output_strides(node, out.data());
  return node;
}
// The padded strides of side n: real rows of 2h reals, complex rows of h values.
std::vector<i64> real_side(int n) { return {0, 1, 2 * half(n), 2 * half(n) * n}; }
std::vector<i64> complex_side(int n) { return {0, 1, half(n), half(n) * n}; }

template <class R> dft_node* committed_cube(int n, bool in_place) {
  dft_node* node = make_real<R>(n, n, n, real_side(n), complex_side(n));
  node->placement = in_place ? 43 : 44;
  node->methods->dfti_commit(node);
  EXPECT_EQ(node->owner, &tiny<R>()) << n;
  EXPECT_EQ(node->commit_status, 30) << n;
  return node;
}

bool is_padding(int n, size_t real_index) { return static_cast<int>(real_index % (2 * half(n))) >= n; }

// FFTW's forward (r2c) or backward (c2r) transform of the padded cube x (a copy: c2r destroys its
// input), in double precision for both precisions: the error measured is then ours alone.
template <class R> std::vector<double> fftw_cube(int n, bool forward, const std::vector<R>& v) {
  const int h = half(n);
  std::vector<double> x(v.begin(), v.end()), y(x.size(), 0.0);
  const std::vector<dftt::iodim> dims = forward ? std::vector<dftt::iodim>{{n, n * 2 * h, n * h}, {n, 2 * h, h}, {n, 1, 1}}
                                                : std::vector<dftt::iodim>{{n, n * h, n * 2 * h}, {n, h, 2 * h}, {n, 1, 1}};
  dftt::fftw_real_of<double>().run(forward, dims, {}, x.data(), y.data());
  return y;
}

// Largest difference over the positions that hold values, relative to the largest expected value.
template <class R> double rel_diff(int n, bool reals, const std::vector<R>& got, const std::vector<double>& want) {
  double num = 0, den = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    if (reals && is_padding(n, i)) continue;
    num = std::max(num, std::abs(double(got[i]) - double(want[i])));
    den = std::max(den, std::abs(double(want[i])));
  }
  return den == 0 ? num : num / den;
}

template <class R> std::vector<R> padded_reals(int n, uint64_t seed, R pad) {
  std::vector<R> x = random_values<R>(n * n * half(n), seed);
  for (size_t i = 0; i < x.size(); ++i)
    if (is_padding(n, i)) x[i] = pad;
  return x;
}

template <class R> class TinyRealCubes : public ::testing::Test {};
using precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(TinyRealCubes, precisions);

TYPED_TEST(TinyRealCubes, AgainstFftwRoundTripAndPadding) {
  using R = TypeParam;
  const double bound = sizeof(R) == 4 ? 2e-7 : 1e-15;
  const R nan = std::numeric_limits<R>::quiet_NaN();
  for (int n = 1; n <= 10; ++n) {
    const int c = n * n * n;
    for (bool in_place : {true, false}) {
      dft_node* node = committed_cube<R>(n, in_place);
      EXPECT_EQ(node->nioargs, in_place ? 1 : 2);
      const std::vector<R> x = padded_reals<R>(n, 40 + n, R(0));
      const std::vector<double> exact = fftw_cube<R>(n, true, x);
      const std::vector<R> spectrum(exact.begin(), exact.end());
      // Forward: the spectrum, whatever the padding holds, at any 8-byte offset.
      const std::vector<R> f = run(node, true, x, 0);
      EXPECT_LT(rel_diff(n, false, f, exact), bound) << n << " forward";
      EXPECT_EQ(f[1], R(0)) << "X(0, 0, 0) has an imaginary part of exactly 0";
      EXPECT_TRUE(same_bits(f.data(), run(node, true, padded_reals<R>(n, 40 + n, nan), 0).data(), f.size()))
          << n << ": the padding reals are never read";
      EXPECT_TRUE(same_bits(f.data(), run(node, true, x, 8).data(), f.size())) << n << ": the bits do not depend on the address";
      // Backward from a conjugate-even spectrum.
      const std::vector<double> want = fftw_cube<R>(n, false, spectrum);
      const std::vector<R> b = run(node, false, spectrum, 0);
      // A backward result has no dominant value (the forward spectrum has its sum at (0, 0, 0)):
      // measured against the largest output, single precision reaches 3.4e-7 at n = 9.
      EXPECT_LT(rel_diff(n, true, b, want), sizeof(R) == 4 ? 4e-7 : bound) << n << " backward";
      EXPECT_TRUE(same_bits(b.data(), run(node, false, spectrum, 8).data(), b.size())) << n;
      // The padding reals of a backward result are not written: in place they keep the input's
      // bits, out of place the bytes the caller had there (run fills them with 0xA5).
      R fill;
      std::memset(&fill, 0xA5, sizeof(R));
      for (size_t i = 0; i < b.size(); ++i)
        if (is_padding(n, i)) EXPECT_TRUE(same_bits(&b[i], in_place ? &spectrum[i] : &fill, 1)) << n << " real " << i;
      // Round trip: n^3 times the values.
      const std::vector<R> back = run(node, false, f, 0);
      for (size_t i = 0; i < x.size(); ++i)
        if (!is_padding(n, i)) EXPECT_NEAR(back[i], R(c) * x[i], (sizeof(R) == 4 ? 4e-6 : 1e-13) * c) << n << " " << i;
      node->destroy(node);
    }
  }
}

TYPED_TEST(TinyRealCubes, ImpulsesAndConstants) {
  using R = TypeParam;
  for (int n = 1; n <= 10; ++n) {
    const int h = half(n), c = n * n * n;
    dft_node* node = committed_cube<R>(n, true);
    std::vector<R> x(2 * n * n * h, R(0));
    x[0] = R(1);
    const std::vector<R> f = run(node, true, x, 0);
    for (size_t i = 0; i < f.size(); i += 2) {
      EXPECT_NEAR(f[i], R(1), 1e-6) << n;
      EXPECT_NEAR(f[i + 1], R(0), 1e-6) << n;
    }
    const std::vector<R> b = run(node, false, x, 0);
    for (size_t i = 0; i < b.size(); ++i)
      if (!is_padding(n, i)) EXPECT_NEAR(b[i], R(1), 1e-6) << n;
    for (size_t i = 0; i < x.size(); ++i) x[i] = is_padding(n, i) ? R(0) : R(1);
    const std::vector<R> k = run(node, true, x, 0);
    EXPECT_EQ(k[0], R(c));
    EXPECT_EQ(k[1], R(0));
    for (size_t i = 2; i < k.size(); ++i) EXPECT_NEAR(k[i], R(0), 1e-5 * c) << n;
    node->destroy(node);
  }
}

// The computes read placement at the call: with 43 the result goes to the input array, and an
// output pointer passed beside it is not touched.
TYPED_TEST(TinyRealCubes, PlacementIsReadAtTheCall) {
  using R = TypeParam;
  const int n = 6;
  dft_node* node = committed_cube<R>(n, false);
  const std::vector<R> x = padded_reals<R>(n, 77, R(0));
  const std::vector<R> f = run(node, true, x, 0), b = run(node, false, f, 0);
  node->placement = 43;
  for (bool forward : {true, false}) {
    std::vector<R> io = forward ? x : f, out(x.size(), R(-3));
    (forward ? node->compute_forward : node->compute_backward)(node, io.data(), out.data(), nullptr, nullptr);
    for (size_t i = 0; i < io.size(); ++i)
      if (forward || !is_padding(n, i)) EXPECT_TRUE(same_bits(&io[i], forward ? &f[i] : &b[i], 1)) << i;
    for (R v : out) EXPECT_EQ(v, R(-3));
  }
  node->destroy(node);
}

TYPED_TEST(TinyRealCubes, EightThreadsOnOneNodeGiveTheSerialBits) {
  using R = TypeParam;
  const int n = 7;
  dft_node* node = committed_cube<R>(n, true);
  std::vector<std::vector<R>> data(8), want(8);
  for (int t = 0; t < 8; ++t) {
    data[t] = padded_reals<R>(n, 300 + t, R(0));
    want[t] = run(node, t % 2 == 0, data[t], 0);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int rep = 0; rep < 20; ++rep) {
        std::vector<R> y = data[t];
        (t % 2 == 0 ? node->compute_forward : node->compute_backward)(node, y.data(), nullptr, nullptr, nullptr);
        if (!same_bits(y.data(), want[t].data(), y.size())) want[t].clear();
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_FALSE(want[t].empty()) << t;
  node->destroy(node);
}

// ---- commit ----

TYPED_TEST(TinyRealCubes, CommitAcceptsAndDeclines) {
  using R = TypeParam;
  const dft_backend& rec = tiny<R>();
  using change = void (*)(dft_node*);
  struct row {
    const char* what;
    i64 a, b, c;
    std::vector<i64> in, out;
    change edit;  // before the descriptor's commit
    bool taken;
  };
  const change none = [](dft_node*) {};
  const row rows[] = {
      {"4: 6, 24 to 3, 12", 4, 4, 4, {0, 1, 6, 24}, {0, 1, 3, 12}, none, true},
      {"4: 3, 12 to 6, 24", 4, 4, 4, {0, 1, 3, 12}, {0, 1, 6, 24}, none, true},
      {"4: 6, 24 on both sides", 4, 4, 4, {0, 1, 6, 24}, {0, 1, 6, 24}, none, false},
      {"4: the initial strides", 4, 4, 4, {}, {}, none, false},
      {"5: 6, 30 to 3, 15", 5, 5, 5, {0, 1, 6, 30}, {0, 1, 3, 15}, none, true},
      {"1: 2, 2 to 1, 1", 1, 1, 1, {0, 1, 2, 2}, {0, 1, 1, 1}, none, true},
      {"1: 1, 1 to 2, 2", 1, 1, 1, {0, 1, 1, 1}, {0, 1, 2, 2}, none, true},
      {"10: 12, 120 to 6, 60", 10, 10, 10, {0, 1, 12, 120}, {0, 1, 6, 60}, none, true},
      {"11: 12, 132 to 6, 66", 11, 11, 11, {0, 1, 12, 132}, {0, 1, 6, 66}, none, false},
      {"4 x 4 x 5", 4, 4, 5, {0, 1, 6, 24}, {0, 1, 3, 12}, none, false},
      {"unit stride not first", 4, 4, 4, {0, 2, 6, 24}, {0, 1, 3, 12}, none, false},
      {"out of place", 6, 6, 6, {0, 1, 8, 48}, {0, 1, 4, 24}, [](dft_node* q) { q->placement = 44; }, true},
      {"complex-complex conjugate-even storage", 3, 3, 3, {0, 1, 4, 12}, {0, 1, 2, 6},
       [](dft_node* q) { q->conjugate_even_storage = 39; }, true},
      {"packed format PERM", 3, 3, 3, {0, 1, 4, 12}, {0, 1, 2, 6}, [](dft_node* q) { q->packed_format = 56; }, true},
      {"two transforms", 4, 4, 4, {0, 1, 6, 24}, {0, 1, 3, 12},
       [](dft_node* q) {
         q->methods->set_number_of_transforms(q, 2);
         q->methods->set_input_distance(q, 96);
         q->methods->set_output_distance(q, 48);
       },
       false},
      {"forward scale 0.5", 4, 4, 4, {0, 1, 6, 24}, {0, 1, 3, 12}, [](dft_node* q) { q->methods->set_scale(q, 4, 0.5); }, false},
      {"backward scale 1/64", 4, 4, 4, {0, 1, 6, 24}, {0, 1, 3, 12},
       [](dft_node* q) { q->methods->set_scale(q, 5, 1.0 / 64); }, false},
      {"backward scale NaN", 4, 4, 4, {0, 1, 6, 24}, {0, 1, 3, 12},
       [](dft_node* q) { q->methods->set_scale(q, 5, std::nan("")); }, false},
      {"split complex storage", 4, 4, 4, {0, 1, 6, 24}, {0, 1, 3, 12}, [](dft_node* q) { q->complex_storage = 42; }, false},
      {"input offset", 4, 4, 4, {2, 1, 6, 24}, {0, 1, 3, 12}, none, false},
      {"output offset in place", 4, 4, 4, {0, 1, 6, 24}, {2, 1, 3, 12}, none, false},
      {"output offset out of place", 4, 4, 4, {0, 1, 6, 24}, {2, 1, 3, 12}, [](dft_node* q) { q->placement = 44; }, false},
  };
  for (const row& r : rows) {
    dft_node* node = make_real<R>(r.a, r.b, r.c, r.in, r.out);
    r.edit(node);
    const int32_t s = node->methods->dfti_commit(node);
    EXPECT_EQ(node->owner == &rec, r.taken) << r.what;
    if (r.taken) {
      EXPECT_EQ(s, 0) << r.what;
      EXPECT_EQ(node->commit_status, 30) << r.what;
      ASSERT_NE(node->backend_data, nullptr) << r.what;
      EXPECT_EQ(*static_cast<const int32_t*>(node->backend_data), static_cast<int32_t>(r.a)) << r.what;
      EXPECT_EQ(node->nioargs, node->placement == 43 ? 1 : 2) << r.what;
      // A second commit of the unchanged node: uncommitted first, a new private record.
      EXPECT_EQ(rec.commit(&rec, node), 0) << r.what;
      EXPECT_NE(node->backend_data, nullptr) << r.what;
    } else {
      expect_declined_unchanged(rec, node, r.what);
    }
    node->destroy(node);
  }
}

TYPED_TEST(TinyRealCubes, DirectDeclinesOnCommittedTensors) {
  using R = TypeParam;
  const dft_backend& rec = tiny<R>();
  using change = void (*)(dft_node*);
  const change edits[] = {
      [](dft_node* q) { q->precision = q->precision == 35 ? 36 : 35; },
      [](dft_node* q) { q->forward_domain = 32; },
      [](dft_node* q) { q->committed_dims.count = 2; },
      [](dft_node* q) { q->committed_dims.items[2].input_stride = 10; },
      [](dft_node* q) { q->committed_dims.items[1].output_stride = 4; },
      [](dft_node* q) { q->howmany = 2; },
      [](dft_node* q) {
        for (int i = 0; i < 3; ++i) q->committed_dims.items[i].length = 0;
      },
  };
  for (change e : edits) {
    dft_node* node = make_real<R>(3, 3, 3, real_side(3), complex_side(3));
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    e(node);
    expect_declined_unchanged(rec, node);
    node->committed_dims.count = 3;
    node->committed_dims.items[0].length = node->committed_dims.items[1].length = node->committed_dims.items[2].length = 3;
    node->destroy(node);
  }
}

TYPED_TEST(TinyRealCubes, RefusedAllocationDetachAndUncommit) {
  using R = TypeParam;
  const dft_backend& rec = tiny<R>();
  const int64_t live = vek_core_test_malloc_live_blocks();
  {
    // The private record refused: the backend answers 1, the node detached; the commit walk goes
    // on to the general path, which takes this layout with complex-complex conjugate-even storage.
    dft_node* node = make_real<R>(4, 4, 4, real_side(4), complex_side(4));
    node->conjugate_even_storage = 39;
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    ASSERT_EQ(node->owner, &rec);
    vek_core_test_fail_malloc(1, 0);
    EXPECT_EQ(rec.commit(&rec, node), 1);
    vek_core_test_fail_malloc(0, 0);
    EXPECT_EQ(node->owner, &rec);
    EXPECT_EQ(node->backend_data, nullptr);
    EXPECT_EQ(node->commit_status, 31);
    EXPECT_EQ(node->compute_forward, nullptr);
    vek_core_test_fail_malloc(1, 0);
    EXPECT_EQ(node->methods->dfti_commit(node), 0);
    vek_core_test_fail_malloc(0, 0);
    EXPECT_EQ(node->backend_data, nullptr);
    EXPECT_EQ(node->commit_status, 30);
    // A second commit with service restored: the general path's state is released first.
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    EXPECT_EQ(node->owner, &rec);
    EXPECT_NE(node->backend_data, nullptr);
    node->destroy(node);
  }
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), live) << "nothing live";
  {
    // Detach: 7 for a node another record owns, then 0 twice on its own.
    dft_node* node = make_real<R>(3, 3, 3, real_side(3), complex_side(3));
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    expect_detach_rules(rec, other_tiny<R>(), node);
    node->destroy(node);
  }
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), live);
  {
    // Count and scale changes uncommit; the next commit decides again.
    dft_node* node = make_real<R>(3, 3, 3, real_side(3), complex_side(3));
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    ASSERT_EQ(node->methods->set_scale(node, 4, 2.0), 0);
    EXPECT_EQ(node->commit_status, 31);
    EXPECT_EQ(node->backend_data, nullptr);
    node->methods->dfti_commit(node);
    EXPECT_EQ(node->backend_data, nullptr) << "a scaled cube is not taken";
    ASSERT_EQ(node->methods->set_scale(node, 4, 1.0), 0);
    ASSERT_EQ(node->methods->dfti_commit(node), 0);
    EXPECT_NE(node->backend_data, nullptr);
    ASSERT_EQ(node->methods->set_number_of_transforms(node, 2), 0);
    EXPECT_EQ(node->commit_status, 31);
    EXPECT_EQ(node->backend_data, nullptr);
    node->destroy(node);
  }
  EXPECT_EQ(vek_core_test_malloc_live_blocks(), live);
}

// The public layer: a real 3-D descriptor with padded strides (row-major, as the caller gives
// them) runs the cube computes, one pointer in place.
TYPED_TEST(TinyRealCubes, PublicLayer) {
  using R = TypeParam;
  for (int n : {2, 5, 10}) {
    const int h = half(n);
    VEK_DFT_HANDLE hd = nullptr;
    const int64_t l[3] = {n, n, n};
    ASSERT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_md(&hd, 33, 3, l) : vek_dft_dfticreatedescriptor_s_md(&hd, 33, 3, l), 0);
    const int64_t in[4] = {0, n * 2 * h, 2 * h, 1}, out[4] = {0, n * h, h, 1};
    ASSERT_EQ(vek_dft_dftisetvalue(hd, 12, in), 0);
    ASSERT_EQ(vek_dft_dftisetvalue(hd, 13, out), 0);
    ASSERT_EQ(vek_dft_dfticommitdescriptor(hd), 0);
    auto* node = static_cast<dft_node*>(vek_core_test_dft_node(hd));
    ASSERT_NE(node, nullptr);
    vek_core_dft_backend_view view{};
    ASSERT_EQ(vek_core_test_dft_backend_view(hd, &view), 0);
    EXPECT_EQ(view.owner, &tiny<R>());
    EXPECT_EQ(view.compute_forward, reinterpret_cast<const void*>(node->compute_forward));
    EXPECT_EQ(view.compute_backward, reinterpret_cast<const void*>(node->compute_backward));
    EXPECT_EQ(view.nioargs, 1);
    const std::vector<R> x = padded_reals<R>(n, 700 + n, R(0));
    std::vector<R> y = x;
    ASSERT_EQ(vek_dft_dfticomputeforward(hd, y.data()), 0);
    EXPECT_TRUE(same_bits(y.data(), run(node, true, x, 0).data(), y.size()));
    std::vector<R> z = y;
    ASSERT_EQ(vek_dft_dfticomputebackward(hd, z.data()), 0);
    EXPECT_TRUE(same_bits(z.data(), run(node, false, y, 0).data(), z.size()));
    ASSERT_EQ(vek_dft_dftifreedescriptor(&hd), 0);
  }
}

}  // namespace
