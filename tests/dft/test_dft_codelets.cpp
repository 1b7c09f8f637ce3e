// The portable power-of-two codelet backends vek_dft_qj_bkd2_c and vek_dft_qj_bkd2_z: the fixed
// networks of lengths 2 to 16 bit for bit against scalar transcriptions written here from their
// formulas; every length against FFTW 3 in double precision; in place, out of place and out equal
// to in give the same bits at every alignment; the backward codelet is the forward one with the
// parts exchanged (and, to the sign of zeros, conj o forward o conj); exact impulses and constants;
// the commit's accept and decline lists on nodes of the real create functions (a declined node is
// byte-identical); which lengths the lists hand to the codelets; the public layer's results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "codelet_support.hpp"

extern "C" {
extern const dft_backend vek_dft_qj_bkd2_c;
extern const dft_backend vek_dft_qj_bkd2_z;
}

using dftt::i64;
using codt::make_node;
using codt::random_values;
using codt::run;
using codt::same_bits;

namespace {

const int lengths[] = {2, 4, 8, 16, 32, 64};

template <class R> const dft_backend& bkd2() {
  if constexpr (sizeof(R) == 4) return *VEK_FN(vek_dft_qj_bkd2_c);
  else return *VEK_FN(vek_dft_qj_bkd2_z);
}

// A node committed through its list, then handed to bkd2 directly (the vector backends ahead of it
// take most lengths in the lists).
template <class R> dft_node* committed_node(i64 n, bool in_place) { return codt::committed_node<R>(bkd2<R>(), n, in_place); }

// ---- scalar transcriptions of the fixed networks (s = -1 forward, +1 backward) ----
template <class R> struct z {
  R re, im;
};
template <class R> z<R> operator+(z<R> a, z<R> b) { return {a.re + b.re, a.im + b.im}; }
template <class R> z<R> operator-(z<R> a, z<R> b) { return {a.re - b.re, a.im - b.im}; }
// s*i*(p + i*q) = -s*q + i*s*p
template <class R> z<R> si(z<R> v, int s) { return s < 0 ? z<R>{v.im, -v.re} : z<R>{-v.im, v.re}; }
// (C + s*i*S)*(p + i*q) = (C*p - s*S*q) + i*(C*q + s*S*p)
template <class R> z<R> times(R C, R S, int s, z<R> v) {
  return s < 0 ? z<R>{C * v.re + S * v.im, C * v.im - S * v.re} : z<R>{C * v.re - S * v.im, C * v.im + S * v.re};
}
// c4*(1 + s*i)*v: both parts times c4, then sums and differences.
template <class R> z<R> times_c4(int s, z<R> v, R c4) {
  const z<R> t{c4 * v.re, c4 * v.im};
  return s < 0 ? z<R>{t.re + t.im, t.im - t.re} : z<R>{t.re - t.im, t.im + t.re};
}
template <class R> std::vector<z<R>> ref4(const z<R>* x, int st, int s) {
  const z<R> a = x[0] + x[2 * st], b = x[0] - x[2 * st], c = x[st] + x[3 * st], d = x[st] - x[3 * st];
  return {a + c, b + si(d, s), a - c, b - si(d, s)};
}
template <class R> std::vector<z<R>> ref8(const z<R>* x, int st, int s, R c4) {
  const auto A = ref4(x, 2 * st, s), B = ref4(x + st, 2 * st, s);
  std::vector<z<R>> X(8);
  const z<R> w[4] = {B[0], times_c4(s, B[1], c4), si(B[2], s), si(times_c4(s, B[3], c4), s)};
  for (int k = 0; k < 4; ++k) X[k] = A[k] + w[k], X[k + 4] = A[k] - w[k];
  return X;
}
template <class R> std::vector<z<R>> ref16(const z<R>* x, int s, R c4, R c8, R s8) {
  const auto E = ref8(x, 2, s, c4), U = ref4(x + 1, 4, s), Z = ref4(x + 3, 4, s);
  z<R> P[4], Q[4];
  P[0] = U[0] + Z[0], Q[0] = U[0] - Z[0];
  {
    const z<R> u = times(c8, s8, s, U[1]), v = times(s8, c8, s, Z[1]);
    P[1] = u + v, Q[1] = u - v;
  }
  P[2] = times_c4(s, U[2] + si(Z[2], s), c4);
  Q[2] = times_c4(s, U[2] - si(Z[2], s), c4);
  {
    // W^9 = -(c8 + s*i*s8)
    const z<R> u = times(s8, c8, s, U[3]), v = times(c8, s8, s, Z[3]);
    P[3] = u - v, Q[3] = u + v;
  }
  std::vector<z<R>> X(16);
  for (int k = 0; k < 4; ++k) {
    X[k] = E[k] + P[k], X[k + 8] = E[k] - P[k];
    X[k + 4] = E[k + 4] + si(Q[k], s), X[k + 12] = E[k + 4] - si(Q[k], s);
  }
  return X;
}
template <class R> std::vector<z<R>> reference(const std::vector<z<R>>& x, int s) {
  const R c4 = sizeof(R) == 4 ? R(0.70710677f) : R(0.7071067811865476);
  const R c8 = sizeof(R) == 4 ? R(0.9238795f) : R(0.9238795325112867);
  const R s8 = sizeof(R) == 4 ? R(0.38268343f) : R(0.3826834323650898);
  switch (x.size()) {
    case 2: return {x[0] + x[1], x[0] - x[1]};
    case 4: return ref4(x.data(), 1, s);
    case 8: return ref8(x.data(), 1, s, c4);
    default: return ref16(x.data(), s, c4, c8, s8);
  }
}

template <class R> class Codelets : public ::testing::Test {};
using precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Codelets, precisions);

TYPED_TEST(Codelets, FixedNetworksBitForBit) {
  using R = TypeParam;
  for (int n : {2, 4, 8, 16}) {
    for (bool in_place : {true, false}) {
      dft_node* node = committed_node<R>(n, in_place);
      for (uint64_t seed = 1; seed <= 20; ++seed) {
        const std::vector<R> x = random_values<R>(n, seed * 31 + n);
        for (bool forward : {true, false}) {
          std::vector<z<R>> xz(n);
          std::memcpy(xz.data(), x.data(), x.size() * sizeof(R));
          const std::vector<z<R>> want = reference(xz, forward ? -1 : 1);
          const std::vector<R> got = run(node, forward, x, 0);
          EXPECT_TRUE(same_bits(got.data(), reinterpret_cast<const R*>(want.data()), 2 * n))
              << n << (forward ? " forward" : " backward") << (in_place ? " in place" : " out of place");
        }
      }
      node->destroy(node);
    }
  }
}

TYPED_TEST(Codelets, AgainstFftw) {
  using R = TypeParam;
  const double bound = sizeof(R) == 4 ? 2e-7 : 1e-15;
  for (int n : lengths) {
    dft_node* node = committed_node<R>(n, false);
    for (uint64_t seed = 1; seed <= 10; ++seed) {
      const std::vector<R> x = random_values<R>(n, seed + 1000 * n);
      for (int sign : {-1, 1}) {
        std::vector<std::complex<double>> xi(n), want(n);
        for (int j = 0; j < n; ++j) xi[j] = {double(x[2 * j]), double(x[2 * j + 1])};
        dftt::fftw_guru<double>({{n, 1, 1}}, {}, xi.data(), want.data(), sign);
        const std::vector<R> y = run(node, sign < 0, x, 0);
        std::vector<std::complex<double>> got(n);
        for (int k = 0; k < n; ++k) got[k] = {double(y[2 * k]), double(y[2 * k + 1])};
        EXPECT_LT(dftt::rel_error(got.data(), want.data(), n), bound) << n << " sign " << sign;
      }
    }
    node->destroy(node);
  }
}

TYPED_TEST(Codelets, PlacementsAndAlignmentsGiveOneResult) {
  using R = TypeParam;
  const std::vector<size_t> offsets = sizeof(R) == 4 ? std::vector<size_t>{0, 4, 8, 12} : std::vector<size_t>{0, 8};
  for (int n : lengths) {
    dft_node* ip = committed_node<R>(n, true);
    dft_node* op = committed_node<R>(n, false);
    EXPECT_EQ(ip->nioargs, 1);
    EXPECT_EQ(op->nioargs, 2);
    const std::vector<R> x = random_values<R>(n, 77 + n);
    for (bool forward : {true, false}) {
      const std::vector<R> want = run(op, forward, x, 0);
      for (size_t off : offsets) {
        EXPECT_EQ(run(ip, forward, x, off), want) << n << " in place at " << off;
        EXPECT_EQ(run(op, forward, x, off), want) << n << " out of place at " << off;
        // The out-of-place codelet on one array.
        std::vector<R> same = x;
        compute_fn f = forward ? op->compute_forward : op->compute_backward;
        EXPECT_EQ(f(op, same.data(), same.data(), nullptr, nullptr), 0);
        EXPECT_TRUE(same_bits(same.data(), want.data(), want.size())) << n;
      }
    }
    ip->destroy(ip);
    op->destroy(op);
  }
}

TYPED_TEST(Codelets, BackwardIsForwardWithPartsExchanged) {
  using R = TypeParam;
  for (int n : lengths) {
    dft_node* node = committed_node<R>(n, false);
    for (uint64_t seed = 1; seed <= 5; ++seed) {
      const std::vector<R> x = random_values<R>(n, seed * 7 + n);
      std::vector<R> swapped(x.size()), conj = x;
      for (int j = 0; j < n; ++j) swapped[2 * j] = x[2 * j + 1], swapped[2 * j + 1] = x[2 * j], conj[2 * j + 1] = -x[2 * j + 1];
      const std::vector<R> b = run(node, false, x, 0);
      std::vector<R> f = run(node, true, swapped, 0);
      for (int k = 0; k < n; ++k) std::swap(f[2 * k], f[2 * k + 1]);
      EXPECT_TRUE(same_bits(b.data(), f.data(), b.size())) << n;
      const std::vector<R> g = run(node, true, conj, 0);
      codt::expect_conjugates(b, g);
    }
    node->destroy(node);
  }
}

TYPED_TEST(Codelets, ImpulsesAndConstantsAreExact) {
  using R = TypeParam;
  for (int n : lengths) {
    dft_node* node = committed_node<R>(n, false);
    for (bool forward : {true, false}) {
      std::vector<R> impulse(2 * n, R(0));
      impulse[0] = R(0.375), impulse[1] = R(-1.25);
      const std::vector<R> y = run(node, forward, impulse, 0);
      for (int k = 0; k < n; ++k) {
        EXPECT_EQ(y[2 * k], R(0.375)) << n << " " << k;
        EXPECT_EQ(y[2 * k + 1], R(-1.25)) << n << " " << k;
      }
      std::vector<R> constant(2 * n);
      for (int j = 0; j < n; ++j) constant[2 * j] = R(0.75), constant[2 * j + 1] = R(-0.5);
      const std::vector<R> c = run(node, forward, constant, 0);
      EXPECT_EQ(c[0], R(0.75) * R(n));
      EXPECT_EQ(c[1], R(-0.5) * R(n));
      for (int k = 2; k < 2 * n; ++k) EXPECT_EQ(c[k], R(0)) << n << " " << k;
      if (n >= 32)  // the split-radix lengths give +0 in both parts
        for (int k = 2; k < 2 * n; ++k) EXPECT_FALSE(std::signbit(c[k])) << n << " " << k;
      // A forward then a backward transform gives n times the input, to rounding.
      const std::vector<R> x = random_values<R>(n, 5 + n);
      const std::vector<R> back = run(node, false, run(node, true, x, 0), 0);
      for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(back[i], R(n) * x[i], (sizeof(R) == 4 ? 1e-5 : 1e-13) * n);
    }
    node->destroy(node);
  }
}

// ---- commit ----

TYPED_TEST(Codelets, CommitTakesExactlyOneUnscaledTransformOfATableLength) {
  codt::check_commit_cases<TypeParam>(bkd2<TypeParam>(), 16);
}

TYPED_TEST(Codelets, TableLengths) {
  using R = TypeParam;
  const dft_backend& rec = bkd2<R>();
  for (i64 n : {1, 2, 3, 4, 6, 8, 16, 32, 48, 64, 128, 256}) {
    dft_node* node = make_node<R>(n);
    ASSERT_EQ(node->methods->dfti_commit(node), 0) << n;
    const bool listed = n >= 2 && n <= 64 && (n & (n - 1)) == 0;
    EXPECT_EQ(rec.commit(&rec, node), listed ? 0 : 101) << n;
    node->destroy(node);
  }
}

// Through the lists: the power-of-two lengths that the vector codelets decline (2 and 4, in single
// precision also 8) reach the portable codelets, whose compute functions are then the node's (the
// same pointers a direct commit installs); the vector backends' lengths are checked with them.
template <class R> std::vector<int> portable_lengths() {
  if constexpr (sizeof(R) == 4) return {2, 4, 8};
  else return {2, 4};
}
TYPED_TEST(Codelets, ListsHandTheTableLengthsToTheCodelets) {
  using R = TypeParam;
  for (int n : portable_lengths<R>()) {
    for (bool in_place : {true, false}) {
      dft_node* direct = committed_node<R>(n, in_place);
      dft_node* listed = make_node<R>(n);
      listed->placement = in_place ? 43 : 44;
      ASSERT_EQ(listed->methods->dfti_commit(listed), 0);
      EXPECT_EQ(listed->compute_forward, direct->compute_forward) << n;
      EXPECT_EQ(listed->compute_backward, direct->compute_backward) << n;
      EXPECT_EQ(listed->owner, nullptr) << n;
      direct->destroy(direct);
      listed->destroy(listed);
    }
  }
}

// The public layer: a descriptor of a length that the lists hand to the portable codelets computes
// the codelet's bits (the vector lengths compute the vector codelets', checked with them); a scale
// of 2 goes down the list and still gives the right transform at every length.
TYPED_TEST(Codelets, PublicLayer) {
  using R = TypeParam;
  const std::vector<int> portable = portable_lengths<R>();
  for (int n : lengths) {
    const bool reaches = std::find(portable.begin(), portable.end(), n) != portable.end();
    dft_node* ref = committed_node<R>(n, true);
    VEK_DFT_HANDLE h = nullptr;
    ASSERT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_1d(&h, 32, n) : vek_dft_dfticreatedescriptor_s_1d(&h, 32, n), 0);
    ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
    auto* node = static_cast<dft_node*>(vek_core_test_dft_node(h));
    ASSERT_NE(node, nullptr);
    if (reaches) {
      EXPECT_EQ(node->compute_forward, ref->compute_forward) << n;
    }
    EXPECT_EQ(node->nioargs, 1);
    const std::vector<R> x = random_values<R>(n, 400 + n);
    for (bool forward : {true, false}) {
      std::vector<R> y = x;
      ASSERT_EQ(forward ? vek_dft_dfticomputeforward(h, y.data()) : vek_dft_dfticomputebackward(h, y.data()), 0);
      if (reaches) {
        EXPECT_EQ(y, run(ref, forward, x, 0)) << n;
      }
    }
    ASSERT_EQ(vek_dft_dftisetvalue(h, 4, 2.0), 0);
    ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
    node = static_cast<dft_node*>(vek_core_test_dft_node(h));
    EXPECT_NE(node->compute_forward, ref->compute_forward) << n << ": a scaled transform is not the codelets'";
    std::vector<R> y = x;
    ASSERT_EQ(vek_dft_dfticomputeforward(h, y.data()), 0);
    const std::vector<R> plain = run(ref, true, x, 0);
    for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], 2 * plain[i], (sizeof(R) == 4 ? 1e-5 : 1e-13) * n);
    ASSERT_EQ(vek_dft_dftifreedescriptor(&h), 0);
    ref->destroy(ref);
  }
}

}  // namespace
