// The Bluestein records committed directly: complex and real, both precisions, in and out of
// place, against FFTW; the chirp bit for bit against its recurrence; one task equals many; every
// decline; allocation failures leave nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

#include "dft/dft_node.hpp"
#include "dft_support.hpp"
#include "vek_test.hpp"

namespace {

using i64 = int64_t;

// Layout of the record's own data, repeated here so that a test can read node->backend_data
// through a cast. The order and types of the fields must match the record's, or the chirp test
// reads the wrong memory.
struct bluestein_data {
  i64 n;
  dft_node* child;
  i64 conv_length;
  void* chirp;
  void* chirp_spectrum;
};

const dft_backend* record(bool dbl, bool real) {
  return static_cast<const dft_backend*>(
      vt::kernel_or_die(real ? (dbl ? "vek_dft_qj_bluestein_d" : "vek_dft_qj_bluestein_s") : (dbl ? "vek_dft_qj_bluestein_z" : "vek_dft_qj_bluestein_c")));
}

// A node with committed tensors, then handed to the record.
dft_node* taken(bool dbl, bool real, i64 n, bool inplace, int32_t* status) {
  dft_node* node = nullptr;
  const i64 len = n;
  // 36 and 35 select double and single precision, 33 and 32 a real and a complex transform.
  EXPECT_EQ(VEK_FN(vek_dft_qj_dfti_create_node)(&node, dbl ? 36 : 35, real ? 33 : 32, 1, &len), 0);
  node->placement = inplace ? 43 : 44;
  node->conjugate_even_storage = 39;
  node->methods->dt_commit(node);  // no list: fills the committed fields, answers 3
  const dft_backend* r = record(dbl, real);
  *status = r->commit(r, node);
  // The node comes back whatever the status is, and the caller must destroy it even after a failed
  // commit.
  return node;
}

// Compares one node with FFTW in both directions. A real node takes a separate path backward,
// because its input is then a half spectrum.
template <class R> void against_fftw(bool real, i64 n, bool inplace) {
  using C = std::complex<R>;
  int32_t s;
  dft_node* node = taken(sizeof(R) == 8, real, n, inplace, &s);
  ASSERT_EQ(s, 0) << n;
  vt::Rng rng(9);
  const i64 half = n / 2 + 1;
  std::vector<C> x(n), ref(n);
  // Real input is stored as complex with a zero imaginary part, so the same complex FFTW plan is
  // the oracle for both kinds; for a real node only the first n/2 + 1 values are compared, 505 of
  // them for n = 1009.
  for (auto& v : x) v = {static_cast<R>(rng.uniform()), real ? R(0) : static_cast<R>(rng.uniform())};
  for (int sign : {-1, 1}) {
    if (real && sign == 1) continue;
    auto copy = x;
    dftt::fftw_guru<R>({{static_cast<int>(n), 1, 1}}, {}, copy.data(), ref.data(), sign);
    // The extra element and the fill of 7 give the real case a value to check just past its
    // output: for n = 3 it writes out[0] and out[1], and out[2] must still be 7.
    std::vector<C> buf(n + 1), out(n + 1, C(7, 7));
    if (real) {
      // The n reals are packed at the front of the complex buffer, which also leaves room for the
      // n/2 + 1 complex results in place.
      auto* r = reinterpret_cast<R*>(buf.data());
      for (i64 i = 0; i < n; ++i) r[i] = x[i].real();
    } else {
      std::copy(x.begin(), x.end(), buf.begin());
    }
    compute_fn f = sign < 0 ? node->compute_forward : node->compute_backward;
    ASSERT_EQ(f(node, buf.data(), inplace ? nullptr : out.data(), nullptr, nullptr), 0);
    const C* got = inplace ? buf.data() : out.data();
    const i64 count = real ? half : n;
    EXPECT_LT(dftt::rel_error(got, ref.data(), count), sizeof(R) == 8 ? 1e-12 : 2e-5) << n << " sign " << sign;
    if (real && !inplace) EXPECT_EQ(out[half], C(7, 7)) << "writes exactly n/2 + 1 values";
  }
  if (real) {
    // Backward from the n/2 + 1 spectrum values to n reals: n times the input.
    auto copy = x;
    // The spectrum comes from FFTW and not from the node's own forward transform, so an error in
    // one direction cannot cancel an error in the other.
    dftt::fftw_guru<R>({{static_cast<int>(n), 1, 1}}, {}, copy.data(), ref.data(), -1);
    std::vector<C> spec(ref.begin(), ref.begin() + half);
    spec.resize(n + 1);
    // Longer than the n reals due, so that back[n] shows whether the transform writes past them.
    std::vector<R> back(2 * n + 2, R(-3));
    ASSERT_EQ(node->compute_backward(node, spec.data(), inplace ? nullptr : back.data(), nullptr, nullptr), 0);
    const R* r = inplace ? reinterpret_cast<R*>(spec.data()) : back.data();
    double err = 0;
    for (i64 i = 0; i < n; ++i) err = std::max(err, std::abs(static_cast<double>(r[i]) / n - x[i].real()));
    EXPECT_LT(err, sizeof(R) == 8 ? 1e-12 : 1e-5);
    if (!inplace) EXPECT_EQ(back[n], R(-3));
  }
  node->destroy(node);
}

TEST(Bluestein, AgainstFftw) {
  // Takes its baseline on construction, so it has to stand before the first node is made.
  dftt::PrimitiveBlocks blocks;
  vt::NoLeakedBlocks leaks;
  std::vector<i64> lengths = {3, 5, 6, 7, 1000, 1009};
  if (dftt::emulated()) lengths = {3, 6, 7, 1009};
  for (i64 n : lengths)
    for (bool real : {false, true})
      for (bool inplace : {true, false}) {
        against_fftw<double>(real, n, inplace);
        against_fftw<float>(real, n, inplace);
      }
  EXPECT_EQ(blocks.live(), 0);
}

TEST(Bluestein, ChirpBitForBit) {
  int32_t s;
  dft_node* node = taken(true, false, 3, true, &s);
  ASSERT_EQ(s, 0);
  auto* b = static_cast<bluestein_data*>(node->backend_data);
  // Convolving 3 points without wraparound needs at least 2*3 - 1 = 5 places; the record uses 8.
  EXPECT_EQ(b->conv_length, 8);
  const auto* c = static_cast<const std::complex<double>*>(b->chirp);
  // k_j = j^2 mod 2n, theta = k/n * pi; entries conjugated after the spectrum was made.
  const i64 k[3] = {0, 1, 4};
  for (int j = 0; j < 3; ++j) {
    double sn, cs;
    // The quotient is formed before the product with pi, and the sine and cosine come from the
    // core's own routine. Another order or another libm may round differently and fail the bitwise
    // check.
    vek_serv_libm_sincos((static_cast<double>(k[j]) / 3.0) * 3.141592653589793, &sn, &cs);
    // With sn = +0 the conjugated value expected below is -0.0, not +0.
    if (j == 0) sn = 0, cs = 1;
    EXPECT_BITEQ(c[j].real(), cs);
    EXPECT_BITEQ(c[j].imag(), -sn);
    // The chirp is mirrored around the end of the convolution, as negative indices wrap: c[7]
    // repeats c[1] and c[6] repeats c[2]. Entries 3 to 5 between the two parts are zero.
    if (j > 0) EXPECT_EQ(0, std::memcmp(&c[8 - j], &c[j], 16));
  }
  for (int j = 3; j <= 5; ++j) EXPECT_EQ(c[j], std::complex<double>(0, 0));
  // The spectrum directly follows the chirp: 8 entries of 16 bytes put it 128 bytes further on.
  EXPECT_EQ(static_cast<const char*>(b->chirp_spectrum) - static_cast<const char*>(b->chirp), 8 * 16);
  node->destroy(node);
}

TEST(Bluestein, OneTaskEqualsMany) {
  for (bool real : {false, true}) {
    int32_t s;
    dft_node* node = taken(true, real, 1000, false, &s);
    ASSERT_EQ(s, 0);
    // The outputs start as zeros, so all 1001 elements can be compared even though a real
    // transform writes only 501.
    std::vector<std::complex<double>> x(1001), one(1001), many(1001);
    vt::Rng rng(4);
    rng.fill(reinterpret_cast<double*>(x.data()), 2002);
    vek_core_test_dft_threads(2, 1);
    ASSERT_EQ(node->compute_forward(node, x.data(), one.data(), nullptr, nullptr), 0);
    // 3 and 64 do not divide 1000, which makes uneven shares possible, and the last count equals
    // the length.
    for (int tasks : {3, 64, 1000}) {
      vek_core_test_dft_threads(2, tasks);
      ASSERT_EQ(node->compute_forward(node, x.data(), many.data(), nullptr, nullptr), 0);
      EXPECT_EQ(0, std::memcmp(one.data(), many.data(), sizeof(one[0]) * 1001)) << tasks;
    }
    vek_core_test_dft_threads(2, -1);
    node->destroy(node);
  }
}

TEST(Bluestein, Declines) {
  struct row {
    i64 n;
    int change;  // 0 none, 1 scale, 2 stride, 3 howmany, 4 ordering, 5 split, 6 offset, 7 perm layout (real)
    bool real;
  };
  // The first three rows are declined for their length alone; the others keep length 12 and alter
  // a single property each.
  const row rows[] = {{1, 0, false}, {2, 0, false}, {64, 0, false}, {12, 1, false}, {12, 2, false}, {12, 3, false},
                      {12, 4, false}, {12, 5, false}, {12, 6, false}, {12, 7, true}};
  for (const row& r : rows) {
    dft_node* node = nullptr;
    ASSERT_EQ(VEK_FN(vek_dft_qj_dfti_create_node)(&node, 36, r.real ? 33 : 32, 1, &r.n), 0);
    if (r.change == 1) node->user_forward_scale = 0.5;
    if (r.change == 2) node->committed_dims.items[0].input_stride = 2;
    if (r.change == 3) node->committed_howmany.items[0].length = 2;
    if (r.change == 4) node->ordering = 49;
    if (r.change == 5) node->complex_storage = 42;
    if (r.change == 6) node->input_offset = 1;
    if (r.change == 7) node->packed_format = 56;
    node->methods->dt_commit(node);
    const dft_backend* rec = record(true, r.real);
    // 100 is the answer for a declined node, distinct from the 1 that stands for a refused
    // allocation. A declined node must also carry no backend data.
    EXPECT_EQ(rec->commit(rec, node), 100) << r.n << " " << r.change;
    EXPECT_EQ(node->backend_data, nullptr);
    node->destroy(node);
  }
}

TEST(Bluestein, AllocationFailuresLeaveNothing) {
  dftt::PrimitiveBlocks blocks;
  vt::NoLeakedBlocks leaks;
  for (int nth = 1; nth <= 2; ++nth) {
    dftt::fail_primitive_allocation(nth);
    int32_t s;
    dft_node* node = taken(true, false, 1000, true, &s);
    // Service is restored before anything is checked or destroyed, so the refusal can hit only the
    // commit.
    dftt::fail_primitive_allocation(0);
    // A refused record of the child's first backend leaves the child to its next one.
    EXPECT_TRUE(s == 0 || s == 1) << nth;
    // Data is attached exactly when the commit succeeded, never half built after a failure.
    EXPECT_EQ(node->backend_data == nullptr, s != 0);
    node->destroy(node);
    EXPECT_EQ(blocks.live(), 0);
  }
  int32_t s;
  dft_node* node = taken(true, false, 1000, true, &s);
  ASSERT_EQ(s, 0);
  std::vector<std::complex<double>> x(1000);
  // This refuses an allocation of the core during the compute call, not one of the primitives
  // during the commit: the transform must report status 1.
  vek_core_test_fail_allocation(1, 0);
  EXPECT_EQ(node->compute_forward(node, x.data(), nullptr, nullptr, nullptr), 1);
  vek_core_test_fail_allocation(0, 0);
  node->destroy(node);
}

}  // namespace
