// The four-step method of long 1-D complex transforms: the splits, the twiddle table against
// long double (exact entries included), every transposition mode and placement in both precisions
// against FFTW, forced through DFTI_WORKSPACE_ORDER, DFTI_WORKSPACE and the workspace setting, and
// allocation failures of the set-up and the compute (nothing attached, nothing live).
#include <gtest/gtest.h>

#include <cstdlib>

#include "dft/dft_node.hpp"
#include "dft_support.hpp"
#include "vek_test.hpp"

using dftt::i64;

namespace {

struct env_guard {
  env_guard() { clear(); }
  ~env_guard() { clear(); }
  static void clear() {
    unsetenv("DFTI_WORKSPACE_ORDER");
    unsetenv("DFTI_WORKSPACE");
  }
};

// The record as the set-up leaves it (the layout its compute reads).
struct record {
  i64 len1, len2, padded_len1, padded_len2;
  dft_node* child_len1;
  dft_node* child_len2;
  void* twiddles;
  int32_t transposition_mode;
};

dft_node* committed_node(bool dbl, i64 n, int workspace = 51) {
  dft_node* node = nullptr;
  auto create = dbl ? VEK_FN(vek_dft_qj_dfti_create_dc1d) : VEK_FN(vek_dft_qj_dfti_create_sc1d);
  EXPECT_EQ(create(&node, n), 0);
  node->workspace_setting = workspace;
  EXPECT_EQ(node->methods->dfti_commit(node), 0);
  return node;
}

TEST(FourStep, Splits) {
  dftt::PrimitiveBlocks blocks;
  env_guard env;
  setenv("DFTI_WORKSPACE_ORDER", "16", 1);
  struct row {
    i64 n, len1, len2;
  };
  std::vector<row> rows = {{1 << 16, 256, 256}, {1 << 17, 256, 512}, {100000, 250, 400}, {196608, 384, 512},
                           {177147, 243, 729}, {2 * 65537, 2, 65537}};
  for (const row& r : rows) {
    dft_node* node = committed_node(true, r.n);
    auto* rec = static_cast<record*>(node->backend_data_2);
    ASSERT_NE(rec, nullptr) << r.n;
    EXPECT_EQ(rec->len1, r.len1);
    EXPECT_EQ(rec->len2, r.len2);
    EXPECT_EQ(rec->padded_len1, ((r.len1 + 3) & ~3) | 4);
    EXPECT_EQ(rec->transposition_mode, 1);
    EXPECT_EQ(node->flags & 4, 4);
    if (r.len1 == r.len2) EXPECT_EQ(rec->child_len1, rec->child_len2);
    EXPECT_EQ(rec->child_len1->thread_limit, 1);
    EXPECT_EQ(rec->child_len1->flags & 8, 8);
    node->destroy(node);
  }
  // A prime has no split: the node takes the primitives' path.
  dft_node* prime = committed_node(true, 65537);
  EXPECT_EQ(prime->backend_data_2, nullptr);
  prime->destroy(prime);
  EXPECT_EQ(blocks.live(), 0);
}

TEST(FourStep, TwiddleTable) {
  env_guard env;
  setenv("DFTI_WORKSPACE_ORDER", "16", 1);
  for (bool dbl : {true, false}) {
    dft_node* node = committed_node(dbl, 1 << 16);
    auto* rec = static_cast<record*>(node->backend_data_2);
    const i64 G = dbl ? 4 : 8, N = 1 << 16, count = rec->len1 + rec->len2;
    for (i64 i = 0; i < count; ++i) {
      // theta is formed in double as the table's contract says; cos and sin are then compared with
      // their long double values.
      const double step = (2.0 * 3.14159265358979323846) / (4.0 * static_cast<double>(N));
      const long double theta = static_cast<long double>(step * static_cast<double>((i * i) % (4 * N)));
      const long double c = std::cos(theta), s = -std::sin(theta);
      double re, im;
      if (dbl) re = static_cast<double*>(rec->twiddles)[2 * (G + i)], im = static_cast<double*>(rec->twiddles)[2 * (G + i) + 1];
      else re = static_cast<float*>(rec->twiddles)[2 * (G + i)], im = static_cast<float*>(rec->twiddles)[2 * (G + i) + 1];
      // Within one unit in the last place of the table's precision.
      auto ulp = [dbl](long double v) {
        if (v == 0) return 0.0;
        return std::ldexp(1.0, std::ilogb(static_cast<double>(v)) - (dbl ? 52 : 23));
      };
      const double ulp_re = ulp(c), ulp_im = ulp(s);
      EXPECT_LE(std::fabs(re - static_cast<double>(c)), ulp_re) << i;
      EXPECT_LE(std::fabs(im - static_cast<double>(s)), ulp_im) << i;
    }
    // Entry G is (1, -0); the guard mirrors the first entries.
    if (dbl) {
      const double* t = static_cast<double*>(rec->twiddles);
      EXPECT_EQ(t[2 * G], 1.0);
      EXPECT_TRUE(std::signbit(t[2 * G + 1]));
      for (i64 i = 1; i <= G; ++i) EXPECT_EQ(0, std::memcmp(t + 2 * (G - i), t + 2 * (G + i), 16));
    }
    node->destroy(node);
  }
}

template <class R> void against_fftw(i64 n, bool inplace, double scale) {
  using C = std::complex<R>;
  VEK_DFT_HANDLE h = nullptr;
  ASSERT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_1d(&h, 32, n) : vek_dft_dfticreatedescriptor_s_1d(&h, 32, n), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 11, inplace ? 43 : 44), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 17, 52), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 4, scale), 0);
  ASSERT_EQ(vek_dft_dftisetvalue(h, 5, scale), 0);
  ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  ASSERT_NE(static_cast<dft_node*>(vek_core_test_dft_node(h))->backend_data_2, nullptr) << "four-step not taken";
  std::vector<C> x(n), y(n), ref(n);
  vt::Rng rng(11);
  for (auto& v : x) v = C(static_cast<R>(rng.uniform()), static_cast<R>(rng.uniform()));
  for (int sign : {-1, 1}) {
    auto copy = x;
    dftt::fftw_guru<R>({{static_cast<int>(n), 1, 1}}, {}, copy.data(), ref.data(), sign);
    for (auto& v : ref) v *= static_cast<R>(scale);
    auto data = x;
    int64_t s;
    if (inplace) s = sign < 0 ? vek_dft_dfticomputeforward(h, data.data()) : vek_dft_dfticomputebackward(h, data.data());
    else s = sign < 0 ? vek_dft_dfticomputeforward(h, data.data(), y.data()) : vek_dft_dfticomputebackward(h, data.data(), y.data());
    ASSERT_EQ(s, 0);
    if (!inplace) EXPECT_TRUE(data == x) << "input changed";
    const C* got = inplace ? data.data() : y.data();
    EXPECT_LT(dftt::rel_error(got, ref.data(), n), (sizeof(R) == 8 ? 1e-13 : 2e-5)) << n << " sign " << sign;
  }
  vek_dft_dftifreedescriptor(&h);
}

TEST(FourStep, EveryModeAndPlacementAgainstFftw) {
  dftt::PrimitiveBlocks blocks;
  env_guard env;
  vt::NoLeakedBlocks leaks;
  std::vector<i64> lengths = {1 << 16, 1 << 17, 100000};
  if (dftt::emulated()) lengths = {1 << 16};
  struct setting {
    const char* order;
    const char* workspace;
  };
  const setting settings[] = {{nullptr, nullptr}, {nullptr, "-1"}, {nullptr, "0"}, {nullptr, "1"}, {"16", "0"}};
  for (const setting& st : settings) {
    // Under emulation: the default mode and the transposing mode only.
    if (dftt::emulated() && !(st.workspace && std::string(st.workspace) == "0" && !st.order))
      continue;
    env_guard::clear();
    if (st.order) setenv("DFTI_WORKSPACE_ORDER", st.order, 1);
    if (st.workspace) setenv("DFTI_WORKSPACE", st.workspace, 1);
    for (i64 n : lengths)
      for (bool inplace : {true, false}) {
        if (n != (1 << 16) && !(st.order && std::string(st.order) == "16")) continue;
        SCOPED_TRACE(std::string(st.order ? st.order : "-") + "/" + (st.workspace ? st.workspace : "-") + " n=" +
                     std::to_string(n) + (inplace ? " in" : " out"));
        against_fftw<double>(n, inplace, 1.0);
        if (n == (1 << 16) && !dftt::emulated()) against_fftw<float>(n, inplace, 0.25);
      }
  }
  // 3^11 = 243 x 729 once per placement.
  env_guard::clear();
  setenv("DFTI_WORKSPACE", "0", 1);
  if (!dftt::emulated())
    for (bool inplace : {true, false}) against_fftw<double>(177147, inplace, 1.0);
  EXPECT_EQ(blocks.live(), 0);
}

TEST(FourStep, ModesFromTheEnvironment) {
  env_guard env;
  struct row {
    const char* order;
    const char* workspace;
    int setting;
    int mode;
  };
  const row rows[] = {{"20", "-1", 52, 1}, {nullptr, "-1", 52, -1}, {nullptr, "0", 52, 0}, {nullptr, "1", 52, 1},
                      {nullptr, "2", 52, 0}, {nullptr, "-5", 52, 0}, {nullptr, "abc", 52, 0},
                      {nullptr, nullptr, 52, 1}};
  for (const row& r : rows) {
    env_guard::clear();
    if (r.order) setenv("DFTI_WORKSPACE_ORDER", r.order, 1);
    if (r.workspace) setenv("DFTI_WORKSPACE", r.workspace, 1);
    dft_node* node = committed_node(true, 1 << 20, r.setting);
    auto* rec = static_cast<record*>(node->backend_data_2);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->transposition_mode, r.mode) << (r.workspace ? r.workspace : "-");
    node->destroy(node);
  }
  // Order 0, negative or no number switches the method off.
  for (const char* off : {"0", "-5", "abc"}) {
    env_guard::clear();
    setenv("DFTI_WORKSPACE_ORDER", off, 1);
    dft_node* node = committed_node(true, 1 << 16, 52);
    EXPECT_EQ(node->backend_data_2, nullptr) << off;
    node->destroy(node);
  }
  // Without the environment, AVOID starts the method at 2^16 but not at 2^15.
  env_guard::clear();
  dft_node* below = committed_node(true, 1 << 15, 52);
  EXPECT_EQ(below->backend_data_2, nullptr);
  below->destroy(below);
}

// Each allocation of the set-up refused in turn: the commit falls back to the primitives' path,
// nothing stays attached, nothing leaks; each allocation of the compute refused: status 1.
// 2^16 = 256 x 256: one child of 256 points serves both lengths, and its record is two blocks of
// the primitives (the record and its nested FFT record). (The fallback's own record of 2^16 points
// is the longest power of two the FFT records plan in this build.)
TEST(FourStep, AllocationFailures) {
  dftt::PrimitiveBlocks blocks;
  env_guard env;
  vt::NoLeakedBlocks leaks;
  setenv("DFTI_WORKSPACE_ORDER", "16", 1);
  const i64 n = 1 << 16;
  for (int nth = 1; nth <= 4; ++nth) {
    dftt::fail_primitive_allocation(nth);
    dft_node* node = committed_node(true, n);
    dftt::fail_primitive_allocation(0);
    // The first failures hit the child: the node takes its other path.
    EXPECT_EQ(node->backend_data_2 == nullptr, nth <= 2) << nth;
    EXPECT_EQ(node->backend_data_2_free == nullptr, node->backend_data_2 == nullptr);
    node->destroy(node);
    EXPECT_EQ(blocks.live(), 0);
  }
  dft_node* node = committed_node(true, n);
  ASSERT_NE(node->backend_data_2, nullptr);
  std::vector<std::complex<double>> x(static_cast<size_t>(n));
  for (int nth = 1; nth <= 4; ++nth) {
    vek_core_test_fail_allocation(nth, 0);
    const int32_t s = node->compute_forward(node, x.data(), nullptr, nullptr, nullptr);
    vek_core_test_fail_allocation(0, 0);
    EXPECT_TRUE(s == 0 || s == 1) << nth;
  }
  vek_core_test_fail_allocation(1, 0);
  EXPECT_EQ(node->compute_forward(node, x.data(), nullptr, nullptr, nullptr), 1);
  vek_core_test_fail_allocation(0, 0);
  node->destroy(node);
}

}  // namespace
