// The vector codelet backends vek_dft_qj_bkd3_c and vek_dft_qj_bkd3_z: the single-precision
// two-pass transforms (16, 32, 64) and the double-precision 8- and 16-point networks bit for bit
// against scalar transcriptions written here from their formulas; every length against FFTW 3; in
// place, out of place, out equal to in, out overlapping in, every alignment: one result; backward
// = conj o forward o conj; exact impulses and constants; the double scale rule (2 and NaN written
// into a committed node, both paths) and the second pass's address cases; the commit's table, its
// refusals (101, the node untouched), which backend of the lists takes each length; the public
// layer's results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "codelet_support.hpp"
#include "dft/kernel/fast/cosine_sine_network.hpp"

extern "C" {
extern const dft_backend vek_dft_qj_bkd2_c;
extern const dft_backend vek_dft_qj_bkd2_z;
extern const dft_backend vek_dft_qj_bkd3_c;
extern const dft_backend vek_dft_qj_bkd3_z;
}

using namespace codt;

namespace {

// sizeof(R) picks the record: 4 bytes gives the c record, otherwise the z record. The typed tests
// can therefore name one backend for both precisions.
template <class R> const dft_backend& bkd3() {
  if constexpr (sizeof(R) == 4) return *VEK_FN(vek_dft_qj_bkd3_c);
  else return *VEK_FN(vek_dft_qj_bkd3_z);
}
template <class R> const dft_backend& bkd2() {
  if constexpr (sizeof(R) == 4) return *VEK_FN(vek_dft_qj_bkd2_c);
  else return *VEK_FN(vek_dft_qj_bkd2_z);
}
// The lengths the record must take, in its own precision. Most tests loop over this list, and
// TableLengths checks that commit answers 101 for the other lengths it tries, so a change to the
// backend's table has to be made here too.
template <class R> std::vector<int> table() {
  if constexpr (sizeof(R) == 4) return {16, 32, 64};
  else return {8, 16, 32, 64, 128};
}
template <class R> dft_node* committed(int n, bool in_place) { return committed_node<R>(bkd3<R>(), n, in_place); }

// ---- scalar transcriptions (s = -1 forward, +1 backward) ----
template <class R> struct z {
  // Two reals with nothing between them. The tests copy interleaved arrays into z and view z
  // arrays as 2n reals, so a further member or a virtual function would break both.
  R re, im;
};
// These operators fix the rounding order. Each works part by part, so a model written with them
// performs the additions and products in the order its expression shows, which a bit comparison
// depends on.
template <class R> z<R> operator+(z<R> a, z<R> b) { return {a.re + b.re, a.im + b.im}; }
template <class R> z<R> operator-(z<R> a, z<R> b) { return {a.re - b.re, a.im - b.im}; }
template <class R> z<R> operator*(R c, z<R> v) { return {c * v.re, c * v.im}; }
// s*i*v = (-s*im, s*re); a + s*i*b and a - s*i*b with their parts as the formulas write them.
template <class R> z<R> si(R s, z<R> v) { return {-(s * v.im), s * v.re}; }
// One rounded addition or subtraction per part, as s is 1 or -1 and multiplying by it is exact.
// One formula therefore serves both directions.
template <class R> z<R> plus_si(R s, z<R> a, z<R> b) { return {a.re - s * b.im, a.im + s * b.re}; }
template <class R> z<R> minus_si(R s, z<R> a, z<R> b) { return {a.re + s * b.im, a.im - s * b.re}; }

// The nearest single value of cos and sin of 2*pi*m/n, exact at quarter turns.
struct cs_f {
  float c, s;
};
// Reduces m to 0..n-1, also for a negative m, and answers quarter turns from a table, because the
// cosine of a rounded pi/2 is tiny but not 0. For m = 8, n = 32: 4m mod n is 0 and q = 1, giving
// (0, 1). Other angles are computed in long double and rounded once to float.
cs_f nearest(int m, int n) {
  m = ((m % n) + n) % n;
  if ((4 * m) % n == 0) {
    const int q = 4 * m / n;
    const float c[4] = {1, 0, -1, 0}, s[4] = {0, 1, 0, -1};
    return {c[q], s[q]};
  }
  const long double a = 2.0L * 3.14159265358979323846264338327950288L * m / n;
  return {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
}

using zf = z<float>;
// A 4-point transform with its results in natural order 0 to 3. The sums and differences of inputs
// two apart come first; s decides whether output 1 or output 3 gets the +i term.
std::vector<zf> four(float s, zf a0, zf a1, zf a2, zf a3) {
  const zf t0 = a0 + a2, t1 = a0 - a2, t2 = a1 + a3, t3 = a1 - a3;
  return {t0 + t2, plus_si(s, t1, t3), t0 - t2, minus_si(s, t1, t3)};
}
// An 8-point transform made of two 4-point ones, over the even and the odd inputs. The odd results
// are then turned by 0, 1, 2 and 3 eighths of a circle in the direction of s.
std::vector<zf> eight(float s, const zf* b) {
  const std::vector<zf> E = four(s, b[0], b[2], b[4], b[6]), O = four(s, b[1], b[3], b[5], b[7]);
  const float c4 = 0.70710677f;
  // Both parts are scaled by c4 before they are added or subtracted. Adding first and scaling
  // afterwards is equal in exact arithmetic but rounds differently, and the bit comparison would
  // fail.
  const float P1 = O[1].re * c4, Q1 = O[1].im * c4, P3 = O[3].re * c4, Q3 = O[3].im * c4;
  // Entry 1 is O[1] times c4(1 + s*i), entry 2 is O[2] times s*i, and entry 3 is O[3] times c4(-1
  // + s*i). Entry 0 needs no factor.
  const zf o[4] = {O[0], {P1 - s * Q1, Q1 + s * P1}, si(s, O[2]), {-P3 - s * Q3, s * P3 - Q3}};
  std::vector<zf> B(8);
  for (int q = 0; q < 4; ++q) B[q] = E[q] + o[q], B[q + 4] = E[q] - o[q];
  return B;
}
// Takes 4 or 8 values and nothing else: a size other than 4 is read as eight. The split in
// two_pass_model keeps to this, with 4 x 4 for 16, 4 x 8 for 32 and 8 x 8 for 64.
std::vector<zf> block(float s, const std::vector<zf>& a) {
  return a.size() == 4 ? four(s, a[0], a[1], a[2], a[3]) : eight(s, a.data());
}
// The two-pass step n = N1*N2 written over whole complex values.
std::vector<zf> two_pass_model(const std::vector<zf>& x, float s) {
  const int n = static_cast<int>(x.size()), N1 = n == 64 ? 8 : 4, N2 = n / N1;
  std::vector<std::vector<zf>> Z(N1);
  for (int j1 = 0; j1 < N1; ++j1) {
    std::vector<zf> a(N2);
    // Pass one takes every N1-th input starting at j1. For n = 32 and j1 = 1 these are x[1], x[5],
    // x[9] and so on up to x[29].
    for (int j2 = 0; j2 < N2; ++j2) a[j2] = x[j1 + N1 * j2];
    Z[j1] = block(s, a);
    // The row j1 = 0 has twiddles of 1 and is left as it is. In the other rows k2 = 0 still goes
    // through the product with (1, 0), which can change the sign of a zero but no other value.
    if (j1 == 0) continue;
    for (int k2 = 0; k2 < N2; ++k2) {
      const cs_f w = nearest(j1 * k2, n);
      // The sine takes the sign of the direction here, so nearest needs no direction of its own.
      // The index j1 * k2 is at most 49 for n = 64, hence already below n.
      const float c = w.c, d = s * w.s, u = Z[j1][k2].re, v = Z[j1][k2].im;
      Z[j1][k2] = {u * c - v * d, u * d + v * c};
    }
  }
  std::vector<zf> X(n);
  for (int k2 = 0; k2 < N2; ++k2) {
    std::vector<zf> a(N1);
    for (int j1 = 0; j1 < N1; ++j1) a[j1] = Z[j1][k2];
    const std::vector<zf> A = block(s, a);
    // Pass two runs across the rows, and its result k1 lands N2 apart. For n = 32, k2 = 3 and k1 =
    // 2 this is X[3 + 8 * 2] = X[19], so the output is in natural order with no separate
    // reordering.
    for (int k1 = 0; k1 < N1; ++k1) X[k2 + N2 * k1] = A[k1];
  }
  return X;
}

using zd = z<double>;
// The double 8-point formulas on z[0], z[st], ..., z[7*st].
std::vector<zd> eight_d(double s, const zd* x, int st) {
  const double c = 0.7071067811865476;
  zd a[4], b[4];
  // Inputs four apart are added into a, which yields the even outputs, and subtracted into b,
  // which yields the odd ones. The stride st lets sixteen_d run this on its even inputs without
  // copying them.
  for (int j = 0; j < 4; ++j) a[j] = x[j * st] + x[(j + 4) * st], b[j] = x[j * st] - x[(j + 4) * st];
  std::vector<zd> Z(8);
  Z[0] = (a[0] + a[2]) + (a[1] + a[3]);
  Z[4] = (a[0] + a[2]) - (a[1] + a[3]);
  const zd t = si(s, a[1] - a[3]);
  Z[2] = (a[0] - a[2]) + t;
  Z[6] = (a[0] - a[2]) - t;
  // b[1] and b[3] are scaled one by one, before p - q and p + q are formed. As in the
  // single-precision model, this order decides the last bit.
  const zd p = c * b[1], q = c * b[3];
  // b[1] carries c(1 + s*i) and b[3] carries c(-1 + s*i). Collecting the terms without and with
  // s*i gives u and v, so that Z[1] = u + s*i*v and Z[7] = u - s*i*v; u1 and v1 do the same for
  // outputs 3 and 5.
  const zd u = b[0] + (p - q), v = b[2] + (p + q), u1 = b[0] - (p - q), v1 = b[2] - (p + q);
  Z[1] = u + si(s, v);
  Z[7] = u - si(s, v);
  Z[3] = u1 - si(s, v1);
  Z[5] = u1 + si(s, v1);
  return Z;
}
// Splits into the 8-point transform E of the even inputs and a sum O over the odd ones. O pairs
// x[j] with x[16 - j], whose factors are conjugates: their sum meets just the cosine and their
// difference just the sine.
std::vector<zd> sixteen_d(double s, const zd* x) {
  const double c4 = 0.7071067811865476, c8 = 0.9238795325112867, s8 = 0.3826834323650898;
  const std::vector<zd> E = eight_d(s, x, 2);
  zd sj[8], tj[8];
  // Fills the odd entries 1, 3, 5 and 7 and leaves the even ones unset, so nothing below may read
  // sj or tj at an even index.
  for (int j = 1; j < 8; j += 2) sj[j] = x[j] + x[16 - j], tj[j] = x[j] - x[16 - j];
  // A second folding, joining j = 1 with 7 and 3 with 5. The g and h terms serve the outputs O[0],
  // O[2], O[4] and O[6], the e and y terms the odd ones.
  const zd g1 = sj[1] + sj[7], g3 = sj[3] + sj[5], e1 = sj[1] - sj[7], e3 = sj[3] - sj[5];
  const zd h1 = tj[1] - tj[7], h3 = tj[3] - tj[5], y1 = tj[1] + tj[7], y3 = tj[3] + tj[5];
  zd O[8];
  O[0] = g1 + g3;
  O[4] = si(s, h1 - h3);
  const zd W = c4 * (g1 - g3), V = si(s, c4 * (h1 + h3));
  O[2] = W + V;
  // At k = 6 the cosines are those of k = 2 with the opposite sign while the sines are the same,
  // hence V - W and not W - V.
  O[6] = V - W;
  const zd P = e1 + si(s, y3), Q = e3 + si(s, y1), P1 = e1 - si(s, y3), Q1 = e3 - si(s, y1);
  O[1] = c8 * P + s8 * Q;
  O[5] = c8 * Q - s8 * P;
  O[3] = s8 * P1 - c8 * Q1;
  // O[7] is the negative of this sum. It is formed first and negated afterwards, part by part,
  // since z has no unary minus.
  const zd m = c8 * P1 + s8 * Q1;
  O[7] = {-m.re, -m.im};
  std::vector<zd> X(16);
  // The factor of the odd half changes sign when k grows by 8, so one O[k] gives both X[k] and X[k
  // + 8].
  for (int k = 0; k < 8; ++k) X[k] = E[k] + O[k], X[k + 8] = E[k] - O[k];
  return X;
}

// Copies the bytes of interleaved re, im pairs, so the values keep their exact bits. The input
// needs an even number of reals.
template <class R> std::vector<z<R>> as_values(const std::vector<R>& v) {
  std::vector<z<R>> r(v.size() / 2);
  std::memcpy(r.data(), v.data(), v.size() * sizeof(R));
  return r;
}

template <class R> class VectorCodelets : public ::testing::Test {};
using precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(VectorCodelets, precisions);

TYPED_TEST(VectorCodelets, FixedOrdersBitForBit) {
  using R = TypeParam;
  // Only these lengths have a scalar model here. Double 32, 64 and 128 are held to the FFTW bound
  // and to agreement between placements and addresses instead.
  const std::vector<int> fixed = sizeof(R) == 4 ? std::vector<int>{16, 32, 64} : std::vector<int>{8, 16};
  // Offsets are in bytes from a 16-byte boundary. Single precision adds 4, where even a complex
  // value is not naturally aligned to its 8 bytes.
  const std::vector<size_t> offsets = sizeof(R) == 4 ? std::vector<size_t>{0, 4, 8} : std::vector<size_t>{0, 8};
  for (int n : fixed) {
    for (bool in_place : {true, false}) {
      dft_node* node = committed<R>(n, in_place);
      for (uint64_t seed = 1; seed <= 10; ++seed) {
        const std::vector<R> x = random_values<R>(n, seed * 131 + n);
        for (bool forward : {true, false}) {
          const R s = forward ? R(-1) : R(1);
          std::vector<z<R>> want;
          // The model depends on the input and the direction alone. It is computed once, outside
          // the loop over offsets, so that no address can get bits of its own.
          if constexpr (sizeof(R) == 4) want = two_pass_model(as_values(x), s);
          else want = n == 8 ? eight_d(s, as_values(x).data(), 1) : sixteen_d(s, as_values(x).data());
          for (size_t off : offsets) {
            const std::vector<R> got = run(node, forward, x, off);
            EXPECT_TRUE(same_bits(got.data(), reinterpret_cast<const R*>(want.data()), 2 * n))
                << n << (forward ? " forward" : " backward") << (in_place ? " in place" : " out of place") << " at "
                << off;
          }
        }
      }
      node->destroy(node);
    }
  }
}

TYPED_TEST(VectorCodelets, AgainstFftw) {
  using R = TypeParam;
  const double bound = sizeof(R) == 4 ? 2e-7 : 1e-15;
  for (int n : table<R>()) {
    // One placement is enough here: PlacementsAlignmentsAndOverlapGiveOneResult ties the in-place
    // results to the out-of-place ones.
    dft_node* node = committed<R>(n, false);
    for (uint64_t seed = 1; seed <= 10; ++seed) {
      const std::vector<R> x = random_values<R>(n, seed + 1000 * n);
      // The sign is the one in FFTW's exponent, -1 for forward, so sign < 0 selects the forward
      // compute. Neither side scales its result.
      for (int sign : {-1, 1}) {
        std::vector<std::complex<R>> xi(n), want(n);
        std::memcpy(static_cast<void*>(xi.data()), x.data(), x.size() * sizeof(R));
        dftt::fftw_guru<R>({{n, 1, 1}}, {}, xi.data(), want.data(), sign);
        const std::vector<R> y = run(node, sign < 0, x, 0);
        std::vector<std::complex<R>> got(n);
        std::memcpy(static_cast<void*>(got.data()), y.data(), y.size() * sizeof(R));
        EXPECT_LT(dftt::rel_error(got.data(), want.data(), n), bound) << n << " sign " << sign;
      }
    }
    node->destroy(node);
  }
}

TYPED_TEST(VectorCodelets, PlacementsAlignmentsAndOverlapGiveOneResult) {
  using R = TypeParam;
  const std::vector<size_t> offsets = sizeof(R) == 4 ? std::vector<size_t>{0, 4, 8, 12} : std::vector<size_t>{0, 8};
  for (int n : table<R>()) {
    dft_node* ip = committed<R>(n, true);
    dft_node* op = committed<R>(n, false);
    EXPECT_EQ(ip->nioargs, 1);
    EXPECT_EQ(op->nioargs, 2);
    const std::vector<R> x = random_values<R>(n, 77 + n);
    for (bool forward : {true, false}) {
      // The out-of-place result at offset 0 is the reference for both placements, all offsets and
      // both overlaps of this length and direction.
      const std::vector<R> want = run(op, forward, x, 0);
      compute_fn f = forward ? op->compute_forward : op->compute_backward;
      for (size_t off : offsets) {
        EXPECT_EQ(run(ip, forward, x, off), want) << n << " in place at " << off;
        EXPECT_EQ(run(op, forward, x, off), want) << n << " out of place at " << off;
        // out = in, and out = in + one complex value (16 bytes in double precision, 8 in single).
        std::vector<unsigned char> buf((2 * n + 8) * sizeof(R) + 32);
        // Rounds up to a 16-byte boundary and then adds off. The slack in buf covers the rounding,
        // the offset and the two extra reals of the shifted output.
        R* base = reinterpret_cast<R*>(((reinterpret_cast<uintptr_t>(buf.data()) + 15) & ~uintptr_t(15)) + off);
        // The shift counts reals. With 2, output k occupies the place of input k + 1, so a codelet
        // that stored result 0 before loading x[1] would transform its own output.
        for (int shift : {0, 2}) {
          // The input is written again for each shift, because the call with shift 0 has
          // overwritten it.
          std::memcpy(base, x.data(), x.size() * sizeof(R));
          EXPECT_EQ(f(op, base, base + shift, nullptr, nullptr), 0);
          EXPECT_TRUE(same_bits(base + shift, want.data(), want.size())) << n << " shift " << shift << " at " << off;
        }
      }
    }
    ip->destroy(ip);
    op->destroy(op);
  }
}

TYPED_TEST(VectorCodelets, BackwardIsConjugatedForward) {
  using R = TypeParam;
  for (int n : table<R>()) {
    dft_node* node = committed<R>(n, false);
    for (size_t off : {size_t(0), size_t(8)}) {
      for (uint64_t seed = 1; seed <= 5; ++seed) {
        const std::vector<R> x = random_values<R>(n, seed * 7 + n);
        std::vector<R> conj = x;
        // Negating a part is exact, so no rounding separates the two sides and the identity can be
        // held strictly.
        for (int j = 0; j < n; ++j) conj[2 * j + 1] = -x[2 * j + 1];
        const std::vector<R> b = run(node, false, x, off), g = run(node, true, conj, off);
        expect_conjugates(b, g);
      }
    }
    node->destroy(node);
  }
}

TYPED_TEST(VectorCodelets, ImpulsesAndConstantsAreExact) {
  using R = TypeParam;
  for (int n : table<R>()) {
    dft_node* node = committed<R>(n, false);
    for (bool forward : {true, false}) {
      for (size_t off : {size_t(0), size_t(8)}) {
        std::vector<R> impulse(2 * n, R(0));
        impulse[0] = R(1);
        const std::vector<R> y = run(node, forward, impulse, off);
        for (int k = 0; k < n; ++k) {
          EXPECT_EQ(y[2 * k], R(1)) << n << " " << k;
          EXPECT_EQ(y[2 * k + 1], R(0)) << n << " " << k;
        }
        std::vector<R> constant(2 * n);
        for (int j = 0; j < n; ++j) constant[2 * j] = R(0.75), constant[2 * j + 1] = R(-0.5);
        const std::vector<R> c = run(node, forward, constant, off);
        // Exact because n is a power of two: for n = 16 the sums are 12 and -8. The other outputs
        // must cancel to exactly 0, which needs the sums to be formed before a twiddle is applied.
        EXPECT_EQ(c[0], R(0.75) * R(n));
        EXPECT_EQ(c[1], R(-0.5) * R(n));
        for (int k = 2; k < 2 * n; ++k) {
          EXPECT_EQ(c[k], R(0)) << n << " " << k;
          // EXPECT_EQ treats -0 and +0 as equal, so the sign is tested separately, and for double
          // precision alone.
          if (sizeof(R) == 8) {
            EXPECT_FALSE(std::signbit(c[k])) << n << " " << k << ": +0";
          }
        }
        std::vector<R> alternating(2 * n, R(0));
        for (int j = 0; j < n; ++j) alternating[2 * j] = j % 2 ? R(-1) : R(1);
        const std::vector<R> a = run(node, forward, alternating, off);
        // The alternating sequence has its whole sum in output n/2, whose real part sits at index
        // 2 * (n/2) = n of the interleaved array. For n = 16 that is element 16.
        for (int k = 0; k < 2 * n; ++k) EXPECT_EQ(a[k], k == n ? R(n) : R(0)) << n << " " << k;
        // x[1] = 1: the twiddles exp(-+2*pi*i*k/n) to a few units in the last place.
        std::vector<R> second(2 * n, R(0));
        second[2] = R(1);
        const std::vector<R> w = run(node, forward, second, off);
        for (int k = 0; k < n; ++k) {
          const long double a2 = 2.0L * 3.14159265358979323846264338327950288L * k / n;
          const double eps = sizeof(R) == 4 ? 4e-7 : 8e-16;
          EXPECT_NEAR(w[2 * k], double(std::cos(a2)), eps) << n << " " << k;
          EXPECT_NEAR(w[2 * k + 1], double((forward ? -1 : 1) * std::sin(a2)), eps) << n << " " << k;
        }
      }
      const std::vector<R> x = random_values<R>(n, 5 + n);
      const std::vector<R> back = run(node, false, run(node, true, x, 0), 0);
      // Neither direction divides by n, so the round trip returns n times the input, and the
      // tolerance grows with n as well.
      for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(back[i], R(n) * x[i], (sizeof(R) == 4 ? 1e-5 : 1e-13) * n);
    }
    node->destroy(node);
  }
}

// The double codelets apply the factor of their direction on both paths: 2 doubles every output
// exactly, NaN makes every output NaN, the other direction's factor is not read.
TEST(VectorCodeletsDouble, ScaleRuleOnBothPaths) {
  for (int n : table<double>()) {
    for (bool in_place : {true, false}) {
      dft_node* node = committed<double>(n, in_place);
      const std::vector<double> x = random_values<double>(n, 900 + n);
      for (bool forward : {true, false}) {
        // The reference is taken while both factors are still 1, before either reference below is
        // written through.
        const std::vector<double> plain = run(node, forward, x, 0);
        // These refer to fields of the committed node. Writing them takes effect at the next call
        // with no new commit, which shows that the factor is read at run time.
        double& mine = forward ? node->user_forward_scale : node->user_backward_scale;
        double& other = forward ? node->user_backward_scale : node->user_forward_scale;
        // If the compute read the wrong direction's factor, the outputs would come out tripled
        // instead of doubled.
        other = 3.0;
        for (size_t off : {size_t(0), size_t(8)}) {
          mine = 2.0;
          const std::vector<double> twice = run(node, forward, x, off);
          for (size_t i = 0; i < x.size(); ++i) EXPECT_EQ(twice[i], 2 * plain[i]) << n << " at " << off;
          mine = std::nan("");
          for (double v : run(node, forward, x, off)) EXPECT_TRUE(std::isnan(v)) << n << " at " << off;
          mine = 1.0;
          EXPECT_EQ(run(node, forward, x, off), plain) << n << " at " << off;
        }
        // Needed before the loop turns to backward: other becomes mine there, and the next plain
        // result would otherwise carry the factor 3.
        other = 1.0;
      }
      node->destroy(node);
    }
  }
}

// The second pass: every double multiplied once at every address case.
TEST(VectorCodeletsDouble, ScalePassAtEveryAddress) {
  // Counts are in doubles, two per complex value, so 16 to 256 are the outputs of the lengths 8 to
  // 128.
  for (int count : {16, 32, 64, 128, 256}) {
    for (size_t off : {size_t(0), size_t(8), size_t(4), size_t(1)}) {
      std::vector<unsigned char> buf(count * 8 + 64, 0x5A);
      // The added 16 bytes keep a strip of 0x5A in front of the data. At most 15 + 16 + 8 = 39 of
      // the 64 spare bytes lie before it, which leaves at least 25 behind.
      auto* d = reinterpret_cast<double*>(((reinterpret_cast<uintptr_t>(buf.data()) + 15) & ~uintptr_t(15)) + 16 + off);
      std::vector<double> v(count);
      vt::Rng(count + off).fill(v.data(), v.size());
      // Offsets 4 and 1 put the doubles off their natural alignment, so the test fills and reads
      // them by memcpy and does not dereference d.
      std::memcpy(d, v.data(), count * 8);
      vek::dft::fast::scale_doubles(d, count, 1.5);
      for (int i = 0; i < count; ++i) {
        double got;
        std::memcpy(&got, reinterpret_cast<unsigned char*>(d) + 8 * i, 8);
        EXPECT_EQ(got, v[i] * 1.5) << count << " at " << off << " element " << i;
      }
      const unsigned char* b = reinterpret_cast<const unsigned char*>(d);
      // Sixteen bytes on each side must keep their fill. A whole 16-byte store past either end
      // would show here.
      for (int g = 1; g <= 16; ++g) {
        EXPECT_EQ(b[-g], 0x5A);
        EXPECT_EQ(b[count * 8 + g - 1], 0x5A);
      }
    }
  }
}

// ---- commit ----

TYPED_TEST(VectorCodelets, CommitRefusalsLeaveTheNodeUntouched) {
  for (int n : table<TypeParam>()) check_commit_cases<TypeParam>(bkd3<TypeParam>(), n);
}

TYPED_TEST(VectorCodelets, TableLengths) {
  using R = TypeParam;
  const dft_backend& rec = bkd3<R>();
  const std::vector<int> t = table<R>();
  // Includes lengths on both sides of each table, and 3 and 48, which are no powers of two. 8 and
  // 128 are taken in double precision and refused in single.
  for (i64 n : {1, 2, 3, 4, 8, 16, 32, 48, 64, 128, 256}) {
    dft_node* node = make_node<R>(n);
    ASSERT_EQ(node->methods->dfti_commit(node), 0) << n;
    const bool listed = std::find(t.begin(), t.end(), n) != t.end();
    // The node has been through the ordinary commit, and the record is then asked directly. Its
    // answer is thus its own and not that of the list's order.
    EXPECT_EQ(rec.commit(&rec, node), listed ? 0 : 101) << n;
    node->destroy(node);
  }
}

// Through the lists: the vector backend takes its lengths, the portable one the shorter powers of
// two, and every other length goes further down.
TYPED_TEST(VectorCodelets, WhichBackendTakesEachLength) {
  using R = TypeParam;
  const std::vector<int> vec = table<R>();
  for (int n : {2, 4, 8, 16, 32, 64, 128, 256}) {
    for (bool in_place : {true, false}) {
      dft_node* listed = make_node<R>(n);
      listed->placement = in_place ? 43 : 44;
      ASSERT_EQ(listed->methods->dfti_commit(listed), 0);
      const bool vector = std::find(vec.begin(), vec.end(), n) != vec.end();
      // In single precision this covers 2, 4 and 8, in double 2 and 4. Length 256, and 128 in
      // single, fall to the other branch, where both records must refuse.
      const bool portable = !vector && n <= 64;
      if (vector || portable) {
        dft_node* direct = committed_node<R>(vector ? bkd3<R>() : bkd2<R>(), n, in_place);
        // The function pointers identify the backend. The owner field cannot, since the codelet
        // backends leave it null.
        EXPECT_EQ(listed->compute_forward, direct->compute_forward) << n;
        EXPECT_EQ(listed->compute_backward, direct->compute_backward) << n;
        direct->destroy(direct);
      } else {
        for (const dft_backend* rec : {&bkd3<R>(), &bkd2<R>()}) {
          // Each record gets a fresh node, so the answer of the second cannot depend on what the
          // first one did.
          dft_node* other = make_node<R>(n);
          other->placement = in_place ? 43 : 44;
          ASSERT_EQ(other->methods->dfti_commit(other), 0);
          EXPECT_EQ(rec->commit(rec, other), 101) << n;
          other->destroy(other);
        }
      }
      listed->destroy(listed);
    }
  }
}

// The public layer: a descriptor of a vector length runs the vector codelet and gives its bits.
TYPED_TEST(VectorCodelets, PublicLayer) {
  using R = TypeParam;
  for (int n : table<R>()) {
    // Committed in place to match a new descriptor, which is in place until its placement is set,
    // as the view's single argument below confirms.
    dft_node* ref = committed<R>(n, true);
    VEK_DFT_HANDLE h = nullptr;
    ASSERT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_1d(&h, 32, n) : vek_dft_dfticreatedescriptor_s_1d(&h, 32, n), 0);
    ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
    auto* node = static_cast<dft_node*>(vek_core_test_dft_node(h));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->compute_forward, ref->compute_forward) << n;
    EXPECT_EQ(node->nioargs, 1);
    vek_core_dft_backend_view view{};
    EXPECT_EQ(vek_core_test_dft_backend_view(nullptr, &view), -1);
    ASSERT_EQ(vek_core_test_dft_backend_view(h, &view), 0);
    EXPECT_EQ(view.owner, nullptr) << n << ": the codelet backends own nothing";
    EXPECT_EQ(view.compute_forward, reinterpret_cast<const void*>(ref->compute_forward)) << n;
    EXPECT_EQ(view.compute_backward, reinterpret_cast<const void*>(ref->compute_backward)) << n;
    EXPECT_EQ(view.nioargs, 1);
    const std::vector<R> x = random_values<R>(n, 400 + n);
    for (bool forward : {true, false}) {
      std::vector<R> y = x;
      ASSERT_EQ(forward ? vek_dft_dfticomputeforward(h, y.data()) : vek_dft_dfticomputebackward(h, y.data()), 0);
      EXPECT_EQ(y, run(ref, forward, x, 0)) << n;
    }
    // Out of place the layer passes the two pointers, and the view says so.
    ASSERT_EQ(vek_dft_dftisetvalue(h, 11, int32_t{44}), 0);
    // The new placement shows in the view after this commit, which picks the computes again.
    ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
    ASSERT_EQ(vek_core_test_dft_backend_view(h, &view), 0);
    EXPECT_EQ(view.nioargs, 2);
    {
      dft_node* op = committed<R>(n, false);
      EXPECT_EQ(view.compute_forward, reinterpret_cast<const void*>(op->compute_forward)) << n;
      std::vector<R> y(x.size());
      ASSERT_EQ(vek_dft_dfticomputeforward(h, const_cast<R*>(x.data()), y.data()), 0);
      EXPECT_EQ(y, run(op, true, x, 0)) << n;
      op->destroy(op);
    }
    // Back to in place, because the last backward call of this test passes one pointer.
    ASSERT_EQ(vek_dft_dftisetvalue(h, 11, int32_t{43}), 0);
    ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
    // A backward scale of 0.5 goes down the list, and the transform is still right.
    ASSERT_EQ(vek_dft_dftisetvalue(h, 5, 0.5), 0);
    ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
    // The node is fetched again after the commit, so the check below does not rest on the pointer
    // obtained before the settings changed.
    node = static_cast<dft_node*>(vek_core_test_dft_node(h));
    // A factor other than 1 that is present at commit moves the descriptor to another backend, in
    // double precision too, although those codelets honour a factor written into a node after its
    // commit.
    EXPECT_NE(node->compute_backward, ref->compute_backward) << n;
    std::vector<R> y = x;
    ASSERT_EQ(vek_dft_dfticomputebackward(h, y.data()), 0);
    const std::vector<R> plain = run(ref, false, x, 0);
    // A different algorithm computed y, so the match with half the unscaled result is within a
    // tolerance and not bit for bit.
    for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], plain[i] / 2, (sizeof(R) == 4 ? 1e-5 : 1e-13) * n);
    ASSERT_EQ(vek_dft_dftifreedescriptor(&h), 0);
    ref->destroy(ref);
  }
}

}  // namespace
