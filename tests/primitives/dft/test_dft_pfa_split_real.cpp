// The split-complex and real kernels of the prime-factor engine by direct calls:
// - split first passes of every radix, bit for bit against a scalar model of their groupings
//   (written here from the formulas: x_0 first for radices 2 to 5, last for 7, 11 and 13, the
//   3 · 2 form of radix 6, the double 8- and 16-point networks, the single lane-twiddle forms), in
//   the layout of the radix, counts 1 to 8, several blocks through an unordered index table,
//   block count and count 0 writing nothing;
// - split last passes of radices 2 to 13, bit for bit against the model (twiddle products, the
//   radix-5 interleaved and split groupings), every count class, tables in their forms with every
//   slot the pass must not read poisoned with NaN, outputs aligned and 8 or 4 bytes off;
// - the general split radices and the real kernels against long-double DFTs, forward then inverse
//   = p times the input, counts 0 writing nothing.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dft_testing.hpp"
#include "primitives/dft/pfa_constants.hpp"
#include "primitives/dft/pfa_engine.h"

namespace {

template <class R>
using cx = vek::complex_t<R>;

template <class R>
class PfaSplitReal : public ::testing::Test {};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(PfaSplitReal, Precisions);

template <class R>
constexpr const char* suffix = sizeof(R) == 8 ? "_64f" : "_32f";

// Argument order, as the tests pass it: real inputs, imaginary inputs, stride, work area,
// transforms per block, number of blocks, table of block offsets. The inputs come in two arrays
// but the result goes to a single work area.
template <class R>
using split_prime_t = void (*)(const R*, const R*, int, R*, int, int, const int*);
// The reverse direction of storage: one work area in, separate real and imaginary arrays out, then
// the column count and the twiddle table.
template <class R>
using split_fact_t = void (*)(const R*, R*, R*, int, const R*);

template <class R>
split_prime_t<R> split_prime(int p, bool inv) {
  // The radix is part of the symbol, so p = 7 forward in double precision asks for
  // zq_ownscrDftFwd_Prime7_64f. The lookup goes by this string, so the signature given to vt::fn
  // has to agree with the kernel's.
  const std::string name =
      std::string("zq_ownscrDft") + (inv ? "Inv" : "Fwd") + "_Prime" + std::to_string(p) + suffix<R>;
  return vt::fn<std::remove_pointer_t<split_prime_t<R>>>(name.c_str());
}
template <class R>
split_fact_t<R> split_fact(int p, bool inv) {
  const std::string name =
      std::string("zq_ownscrDft") + (inv ? "Inv" : "Fwd") + "_Fact" + std::to_string(p) + suffix<R>;
  return vt::fn<std::remove_pointer_t<split_fact_t<R>>>(name.c_str());
}

// ---- the model, from the formulas ----

template <class R>
struct model {
  using C = cx<R>;
  // The direction enters through j and tw, which conjugate their constant, and through the output
  // order in symmetric. The constants themselves stay those of the forward transform.
  bool inv;
  // The four helpers fix the rounding: the tests compare bits, so regrouping a sum anywhere in
  // this model changes what is expected of the kernels even where the algebra is equal.
  static C add(C a, C b) { return {a.re + b.re, a.im + b.im}; }
  static C sub(C a, C b) { return {a.re - b.re, a.im - b.im}; }
  static C scale(R c, C z) { return {c * z.re, c * z.im}; }
  // For z = 1 + 2i this gives 2 − i forward and −2 + i inverse. It swaps and negates without a
  // multiplication, so it adds no rounding error.
  C j(C z) const { return inv ? C{-z.im, z.re} : C{z.im, -z.re}; }  // ∓i·z
  // Forward computes x·w and inverse x·conj(w), so one table of forward factors serves both
  // directions.
  C tw(C x, C w) const {
    return inv ? C{w.re * x.re + w.im * x.im, w.re * x.im - w.im * x.re}
               : C{w.re * x.re - w.im * x.im, w.re * x.im + w.im * x.re};
  }

  // cos(2πt/p) and sin(2πt/p), t = 1 … (p − 1)/2, from the constants.
  static R cosine(int p, int t) {
    // The tables of the odd radices start at t = 1, hence the index t − 1, whereas those of 8 and
    // 16 are indexed by the exponent itself. Radix 13 is the default, so a new radix needs its own
    // case or it silently takes the constants of 13.
    switch (p) {
      case 3: return vek::dft::pfa::radix_roots<R, 3>::c[t - 1];
      case 5: return vek::dft::pfa::radix_roots<R, 5>::c[t - 1];
      case 7: return vek::dft::pfa::radix_roots<R, 7>::c[t - 1];
      case 11: return vek::dft::pfa::radix_roots<R, 11>::c[t - 1];
      default: return vek::dft::pfa::radix_roots<R, 13>::c[t - 1];
    }
  }
  // The tables hold the imaginary parts of the forward roots, which are −sin, so the sign is
  // turned here to give the positive sine that symmetric expects.
  static R sine(int p, int t) {
    switch (p) {
      case 3: return -vek::dft::pfa::radix_roots<R, 3>::s[t - 1];
      case 5: return -vek::dft::pfa::radix_roots<R, 5>::s[t - 1];
      case 7: return -vek::dft::pfa::radix_roots<R, 7>::s[t - 1];
      case 11: return -vek::dft::pfa::radix_roots<R, 11>::s[t - 1];
      default: return -vek::dft::pfa::radix_roots<R, 13>::s[t - 1];
    }
  }

  // The symmetric odd butterfly: s_m, d_m; X_0 and A_k with x_0 first or last; T_k the sum of
  // ±sin(2πt*/p)·(−i·d_m); forward X_k = A_k + T_k, X_(p−k) = A_k − T_k.
  std::vector<C> symmetric(const std::vector<C>& x, bool x0_last) const {
    // For p = 7, L = 3 and the pairs are (1, 6), (2, 5) and (3, 4). Entry 0 of s and d stays
    // unused so that the indices match the formulas.
    const int p = int(x.size()), L = (p - 1) / 2;
    std::vector<C> s(L + 1), d(L + 1), X(p);
    for (int m = 1; m <= L; ++m) s[m] = add(x[m], x[p - m]), d[m] = sub(x[m], x[p - m]);
    // Floating-point addition is not associative, so the place of x_0 shows in the bits: for p = 7
    // it is ((x_0 + s_1) + s_2) + s_3 when first and ((s_1 + s_2) + s_3) + x_0 when last.
    C x0 = x0_last ? s[1] : add(x[0], s[1]);
    for (int m = 2; m <= L; ++m) x0 = add(x0, s[m]);
    X[0] = x0_last ? add(x0, x[0]) : x0;
    for (int k = 1; k <= L; ++k) {
      C A{}, T{};
      for (int m = 1; m <= L; ++m) {
        // Folds the exponent into the half table. With p = 7, k = 2, m = 2, t is 4 and ts is 3:
        // the cosine is the same, the sine changes sign and is subtracted below. t cannot be 0,
        // because p is prime and k and m are smaller than p.
        const int t = k * m % p, ts = t <= L ? t : p - t;
        const C cs = scale(cosine(p, ts), s[m]);
        const R sn = sine(p, ts);
        const C v{sn * d[m].im, -(sn * d[m].re)};
        // The first term starts the sums instead of being added to zero, since 0 + (−0) is +0 and
        // would lose the sign bit. For m = 1, t equals k and so is at most L, which is why this
        // sine term needs no sign choice.
        if (m == 1) {
          A = x0_last ? cs : add(x[0], cs);
          T = v;
        } else {
          A = add(A, cs);
          T = t <= L ? add(T, v) : sub(T, v);
        }
      }
      if (x0_last) A = add(A, x[0]);
      // T is built for the forward direction; the inverse just exchanges the two outputs. For p =
      // 7 and k = 2, A + T goes to X[2] forward and to X[5] inverse.
      X[inv ? p - k : k] = add(A, T);
      X[inv ? k : p - k] = sub(A, T);
    }
    return X;
  }

  std::vector<C> radix2(const std::vector<C>& x) const { return {add(x[0], x[1]), sub(x[0], x[1])}; }
  // An impulse at x_1 shows the signs: forward, b is 0 and d is −i, so the outputs are 1, −i, −1,
  // i.
  std::vector<C> radix4(const std::vector<C>& x) const {
    const C a = add(x[0], x[2]), b = sub(x[0], x[2]), c = add(x[1], x[3]), d = j(sub(x[1], x[3]));
    return {add(a, c), add(b, d), sub(a, c), sub(b, d)};
  }
  std::vector<C> radix6(const std::vector<C>& x) const {
    // As 2 and 3 are coprime, no twiddles are needed: X_k = A[k mod 3] ± B[k mod 3], plus for even
    // k and minus for odd k. B starts at x_3 and steps by 2 modulo 6, which gives the order 3, 5,
    // 1; another order would permute its outputs.
    const auto A = symmetric({x[0], x[2], x[4]}, true), B = symmetric({x[3], x[5], x[1]}, true);
    return {add(A[0], B[0]), sub(A[1], B[1]), add(A[2], B[2]), sub(A[0], B[0]), add(A[1], B[1]), sub(A[2], B[2])};
  }
  std::vector<C> dif8(const std::vector<C>& x) const {
    const R c = vek::dft::pfa::radix_roots<R, 8>::c[1];
    C S[4], D[4];
    // The sums S carry the even outputs, a 4-point transform without products; the differences D
    // carry the odd ones.
    for (int m = 0; m < 4; ++m) S[m] = add(x[m], x[m + 4]), D[m] = sub(x[m], x[m + 4]);
    std::vector<C> X(8);
    X[0] = add(add(S[0], S[2]), add(S[1], S[3]));
    X[4] = sub(add(S[0], S[2]), add(S[1], S[3]));
    X[2] = add(sub(S[0], S[2]), j(sub(S[1], S[3])));
    X[6] = sub(sub(S[0], S[2]), j(sub(S[1], S[3])));
    // These two scalings by cos(π/4) are shared by all four odd outputs. Forward, X_1 = D_0 +
    // c(D_1 − D_3) − i(D_2 + c(D_1 + D_3)); X_7 flips the sign of the j part, and X_3 and X_5 take
    // the scaled terms with the opposite sign.
    const C g1 = scale(c, D[1]), g3 = scale(c, D[3]);
    const C a = add(D[0], sub(g1, g3)), b = add(D[2], add(g1, g3));
    const C a2 = sub(D[0], sub(g1, g3)), b2 = sub(D[2], add(g1, g3));
    X[1] = add(a, j(b));
    X[7] = sub(a, j(b));
    X[3] = sub(a2, j(b2));
    X[5] = add(a2, j(b2));
    return X;
  }
  std::vector<C> dif16(const std::vector<C>& x) const {
    // Index e of this table stands for the angle 2πe/16, so c is cos(π/4), c1 is cos(π/8) and c3
    // is cos(3π/8), which equals sin(π/8).
    const R c = vek::dft::pfa::radix_roots<R, 16>::c[2], c1 = vek::dft::pfa::radix_roots<R, 16>::c[1],
            c3 = vek::dft::pfa::radix_roots<R, 16>::c[3];
    C S[8], D[8], P[4], Q[4];
    for (int m = 0; m < 8; ++m) S[m] = add(x[m], x[m + 8]), D[m] = sub(x[m], x[m + 8]);
    // The sums are folded a second time: P gives the outputs divisible by 4, Q the outputs 2, 6,
    // 10 and 14, and D above the odd ones.
    for (int m = 0; m < 4; ++m) P[m] = add(S[m], S[m + 4]), Q[m] = sub(S[m], S[m + 4]);
    std::vector<C> X(16);
    X[0] = add(add(P[0], P[2]), add(P[1], P[3]));
    X[8] = sub(add(P[0], P[2]), add(P[1], P[3]));
    X[4] = add(sub(P[0], P[2]), j(sub(P[1], P[3])));
    X[12] = sub(sub(P[0], P[2]), j(sub(P[1], P[3])));
    // The same step as the odd half of dif8, applied to Q: outputs 2, 14, 10 and 6 here correspond
    // to 1, 7, 5 and 3 there.
    const C u1 = scale(c, Q[1]), u3 = scale(c, Q[3]), V = sub(u1, u3), U = add(u1, u3);
    X[2] = add(add(Q[0], V), j(add(Q[2], U)));
    X[14] = sub(add(Q[0], V), j(add(Q[2], U)));
    X[10] = add(sub(Q[0], V), j(sub(Q[2], U)));
    X[6] = sub(sub(Q[0], V), j(sub(Q[2], U)));
    const C a2 = scale(c, D[2]), a6 = scale(c, D[6]);
    // G is formed as the sum minus D[4], not as a negated difference, because the two disagree in
    // the sign of a zero result. The outputs 3, 5, 11 and 13 below take their signs to suit.
    const C v = add(D[0], sub(a2, a6)), z = sub(D[0], sub(a2, a6)), F = add(D[4], add(a2, a6)),
            G = sub(add(a2, a6), D[4]);
    // D[1], D[3], D[5] and D[7] are each scaled by both c1 and c3. These eight products and the
    // four by c (Q[1], Q[3], D[2], D[6]) make twelve scalings in all.
    const C b1 = sub(scale(c1, D[1]), scale(c3, D[5])), b3 = sub(scale(c3, D[3]), scale(c1, D[7]));
    const C e1 = add(scale(c1, D[5]), scale(c3, D[1])), e3 = add(scale(c3, D[7]), scale(c1, D[3]));
    const C B = add(b1, b3), E = add(e1, e3), H = sub(e3, e1), K = sub(b3, b1);
    // Forward, X_1 is the sum of D_m·exp(−2πi·m/16): the cosine parts collect in v + B and the
    // sine parts in E + F. X[k] and X[16 − k] share both sums and differ in the sign of the j
    // part.
    X[1] = add(add(v, B), j(add(E, F)));
    X[15] = sub(add(v, B), j(add(E, F)));
    X[9] = add(sub(v, B), j(sub(F, E)));
    X[7] = sub(sub(v, B), j(sub(F, E)));
    X[5] = sub(add(z, H), j(add(G, K)));
    X[11] = add(add(z, H), j(add(G, K)));
    X[3] = sub(sub(z, H), j(sub(K, G)));
    X[13] = add(sub(z, H), j(sub(K, G)));
    return X;
  }
  // Single 8 and 16: 4-point transforms, lane twiddles exp(−2πi·q·r/n) (conjugated inverse).
  std::vector<C> dit(const std::vector<C>& x) const {
    // g is the number of 4-point transforms, 2 for n = 8 and 4 for n = 16; transform q takes the
    // inputs q, q + g, q + 2g and q + 3g.
    const int n = int(x.size()), g = n / 4;
    auto root = [&](int e) {
      const int h = n / 2;
      const R* c = n == 8 ? vek::dft::pfa::radix_roots<R, 8>::c : vek::dft::pfa::radix_roots<R, 16>::c;
      const R* s = n == 8 ? vek::dft::pfa::radix_roots<R, 8>::s : vek::dft::pfa::radix_roots<R, 16>::s;
      // The tables are read over half the circle; beyond it the root is the negative of the one
      // half a turn back. Only n = 16 with q = r = 3 gets there: e = 9 gives −(c[1], s[1]).
      return e < h ? C{c[e], s[e]} : C{-c[e - h], -s[e - h]};
    };
    std::vector<std::vector<C>> Z(g);
    for (int q = 0; q < g; ++q) {
      Z[q] = radix4({x[q], x[q + g], x[q + 2 * g], x[q + 3 * g]});
      // Row q = 0 takes no product, but the other rows are multiplied at r = 0 too, where the
      // exponent is 0. For n = 16 that makes 3 · 4 = 12 root products.
      if (q > 0)
        for (int r = 0; r < 4; ++r) Z[q][r] = tw(Z[q][r], root(q * r));
    }
    std::vector<C> X(n);
    for (int r = 0; r < 4; ++r) {
      // The second stage joins the g rows at equal r: a 2-point step for n = 8, a 4-point step for
      // n = 16 whose results land at r, r + 4, r + 8 and r + 12.
      if (g == 2) {
        X[r] = add(Z[0][r], Z[1][r]);
        X[r + 4] = sub(Z[0][r], Z[1][r]);
      } else {
        X[r] = add(add(Z[0][r], Z[2][r]), add(Z[1][r], Z[3][r]));
        X[r + 8] = sub(add(Z[0][r], Z[2][r]), add(Z[1][r], Z[3][r]));
        X[r + 4] = add(sub(Z[0][r], Z[2][r]), j(sub(Z[1][r], Z[3][r])));
        X[r + 12] = sub(sub(Z[0][r], Z[2][r]), j(sub(Z[1][r], Z[3][r])));
      }
    }
    return X;
  }

  std::vector<C> first(const std::vector<C>& x) const {
    // Sizes 8 and 16 have a different algorithm in each precision, so their expected bits differ
    // by more than the width of the type. The default takes the radices 7, 11 and 13.
    switch (x.size()) {
      case 2: return radix2(x);
      case 4: return radix4(x);
      case 6: return radix6(x);
      case 8: return sizeof(R) == 8 ? dif8(x) : dit(x);
      case 16: return sizeof(R) == 8 ? dif16(x) : dit(x);
      case 3:
      case 5: return symmetric(x, false);
      default: return symmetric(x, true);
    }
  }
  std::vector<C> last(const std::vector<C>& y, bool interleaved_form) const {
    switch (y.size()) {
      case 2: return radix2(y);
      case 4: return radix4(y);
      case 3: return symmetric(y, false);
      // Radix 5 is the one size whose grouping depends on the form: x_0 is added first in the
      // interleaved form and last in the lane form.
      case 5: return symmetric(y, interleaved_form ? false : true);
      default: return symmetric(y, true);
    }
  }
};

// Where value v of a work area lies (reals: real part, imaginary part) in the layout of `split`.
template <class R>
std::pair<int64_t, int64_t> at(int64_t v, bool split) {
  // In the lane layout a register of real parts is followed by one of imaginary parts. In single
  // precision value 5 is lane 1 of group 1, with its real part at 8 + 1 = 9 and its imaginary part
  // at 13; in double precision it has 9 and 11.
  if (!split) return {2 * v, 2 * v + 1};
  constexpr int w = sizeof(R) == 8 ? 2 : 4;
  return {2 * w * (v / w) + v % w, 2 * w * (v / w) + v % w + w};
}

// ---- split first passes ----

TYPED_TEST(PfaSplitReal, SplitFirstPassesFollowTheirGroupings) {
  using R = TypeParam;
  vt::Rng rng(71);
  for (int p : {2, 3, 4, 5, 6, 7, 8, 11, 13, 16}) {
    // The layout written by a first pass follows from the radix: lanes are used when p is a
    // multiple of the register width. Radix 6 is therefore in lanes in double precision and
    // interleaved in single.
    const bool split = sizeof(R) == 8 ? p % 2 == 0 : p % 4 == 0;
    for (bool inv : {false, true}) {
      const model<R> md{inv};
      const auto kernel = split_prime<R>(p, inv);
      for (int count = 0; count <= 8; ++count) {
        for (int blocks : {0, 1, 3}) {
          const int stride = 2;
          // With stride 2 the offsets 1 and 0 let block 0 read odd elements and block 1 even ones,
          // so a mix-up of blocks changes the result. The third block starts behind both.
          const std::vector<int> index = {1, 0, 2 * count * stride * p + 1};
          const int len = 2 * count * stride * p + 2 + stride * count * p;
          std::vector<R> re(len), im(len);
          rng.fill(re.data(), len);
          rng.fill(im.data(), len);
          const int64_t outs = int64_t(blocks) * count * p;
          // Eight extra reals hold a marker. When count or blocks is 0, outs is 0 and the loop
          // after the call covers the whole buffer, so any write at all is noticed.
          std::vector<R> work(2 * outs + 8, R(-77));
          kernel(re.data(), im.data(), stride, work.data(), count, blocks, index.data());
          for (size_t i = 2 * outs; i < work.size(); ++i) ASSERT_EQ(work[i], R(-77)) << p << " " << count;
          int64_t o = 0;
          for (int b = 0; b < blocks; ++b)
            for (int t = 0; t < count; ++t) {
              std::vector<cx<R>> x(p);
              for (int m = 0; m < p; ++m) {
                // The inputs of one transform lie stride · count apart and neighbouring transforms
                // stride apart. For count 3, transform 1 and m = 2 the element is index[b] + 2 +
                // 12.
                const int64_t e = index[b] + int64_t(t) * stride + int64_t(m) * stride * count;
                x[m] = cx<R>{re[e], im[e]};
              }
              const auto X = md.first(x);
              for (int s = 0; s < p; ++s) {
                const auto [a, c] = at<R>(o + s, split);
                ASSERT_TRUE(vt::same_bits(work[a], X[s].re) && vt::same_bits(work[c], X[s].im))
                    << "p " << p << " inv " << inv << " count " << count << " block " << b << " t " << t << " s " << s;
              }
              o += p;
            }
        }
      }
    }
  }
}

// ---- split last passes ----

// Where the last pass of radix p and count finds Re w_m(k) and Im w_m(k) (reals), or {-1, -1}.
template <class R>
std::pair<int64_t, int64_t> twiddle_slot(int p, int count, int k, int m) {
  // A column holds q = p − 1 factors, since input 0 takes none. The return value {-1, -1} marks
  // column 0 of an odd count, which is not multiplied.
  const int64_t q = p - 1;
  if (count % 2 == 1 && k == 0) return {-1, -1};
  if (sizeof(R) == 8) {
    if (count % 2 == 0) {
      // Two columns share four reals per factor, both real parts before both imaginary parts. For
      // p = 3, k = 3 and m = 2 that is 8 + 4 + 1 = 13 for the real part and 15 for the imaginary
      // part.
      const int64_t a = (k / 2) * q * 4 + (m - 1) * 4 + k % 2;
      return {a, a + 2};
    }
    if (p == 3 || p == 5) {
      // The pairs start at column 1, behind 2q reals that stand for column 0. For p = 3, k = 2 and
      // m = 1 the slots are 4 + 1 = 5 and 7.
      const int64_t a = q * 2 + ((k - 1) / 2) * q * 4 + (m - 1) * 4 + (k - 1) % 2;
      return {a, a + 2};
    }
    // Radices 7, 11 and 13 keep plain complex values column by column here, so p = 7, k = 1, m = 1
    // is found at 12 and 13.
    const int64_t a = k * q * 2 + (m - 1) * 2;
    return {a, a + 1};
  }
  if (count % 4 == 0) {
    // Groups of four columns, four real parts then four imaginary parts per factor: p = 3, k = 5,
    // m = 2 gives 16 + 8 + 1 = 25 and 29.
    const int64_t a = (k / 4) * q * 8 + (m - 1) * 8 + k % 4;
    return {a, a + 4};
  }
  if (count % 4 == 2) {
    // Columns still go in pairs, but with each real part next to its imaginary part: p = 3, k = 1,
    // m = 1 gives 2 and 3.
    const int64_t a = (k / 2) * q * 4 + (m - 1) * 4 + (k % 2) * 2;
    return {a, a + 1};
  }
  // The same interleaved pairs shifted by one column, again behind 2q reals for column 0: p = 3, k
  // = 2, m = 1 gives 4 + 2 = 6 and 7.
  const int64_t a = q * 2 + ((k - 1) / 2) * q * 4 + (m - 1) * 4 + ((k - 1) % 2) * 2;
  return {a, a + 1};
}

TYPED_TEST(PfaSplitReal, SplitLastPassesFollowTheirGroupings) {
  using R = TypeParam;
  vt::Rng rng(73);
  constexpr R nan = std::numeric_limits<R>::quiet_NaN();
  for (int p : {2, 3, 4, 5, 7, 11, 13}) {
    for (int count = 1; count <= 12; ++count) {
      // Radices 2 and 4 are exercised just for counts that are multiples of the register width, 2
      // in double and 4 in single precision.
      if ((p == 2 || p == 4) && count % (sizeof(R) == 8 ? 2 : 4) != 0) continue;
      // Here the column count decides the layout, not the radix as in the first passes.
      const bool split = sizeof(R) == 8 ? count % 2 == 0 : count % 4 == 0;
      const int n = p * count;
      std::vector<cx<R>> x(n), w(int64_t(p) * count);
      rng.fill(x.data(), n);
      // The table starts as all NaN and is longer than the factors need. A factor read from a
      // wrong slot then turns the output into NaN, which cannot match the finite model values.
      std::vector<R> work(2 * n), table(2 * int64_t(p) * count, nan);
      for (int v = 0; v < n; ++v) {
        const auto [a, c] = at<R>(v, split);
        work[a] = x[v].re, work[c] = x[v].im;
      }
      // Random unit-size factors in the slots the form holds, NaN elsewhere.
      std::vector<std::vector<cx<R>>> fac(count, std::vector<cx<R>>(p));
      for (int k = 0; k < count; ++k)
        for (int m = 1; m < p; ++m) {
          const auto [a, c] = twiddle_slot<R>(p, count, k, m);
          if (a < 0) continue;
          rng.fill(&fac[k][m], 1);
          table[a] = fac[k][m].re, table[c] = fac[k][m].im;
        }
      for (bool inv : {false, true}) {
        const model<R> md{inv};
        const auto kernel = split_fact<R>(p, inv);
        for (int off : {0, 1}) {  // outputs aligned, or one element off
          std::vector<R> ore(n + 4, R(-5)), oim(n + 4, R(-5));
          // The imaginary output is shifted in the inverse direction alone, so the forward run
          // with off = 1 also covers two output arrays of different alignment.
          kernel(work.data(), ore.data() + off, oim.data() + (inv ? off : 0), count, table.data());
          for (int k = 0; k < count; ++k) {
            const bool plain = count % 2 == 1 && k == 0;
            std::vector<cx<R>> y(p);
            for (int m = 0; m < p; ++m) y[m] = m == 0 || plain ? x[k + m * count] : md.tw(x[k + m * count], fac[k][m]);
            // This flag matters for radix 5. With count 3 in double precision, column 0 is taken
            // alone with x_0 first while columns 1 and 2 form a lane pair with x_0 last; in single
            // precision count 6 has x_0 first throughout.
            const auto X = md.last(y, plain || (sizeof(R) == 4 && count % 4 != 0));
            for (int s = 0; s < p; ++s)
              ASSERT_TRUE(vt::same_bits(ore[off + k + s * count], X[s].re) &&
                          vt::same_bits(oim[(inv ? off : 0) + k + s * count], X[s].im))
                  << "p " << p << " count " << count << " inv " << inv << " k " << k << " s " << s;
          }
          // ore[off + n] is the first element behind the real output and must keep its marker.
          EXPECT_EQ(ore[off + n], R(-5));
        }
      }
    }
  }
}

// The interleaved twiddle passes (the split drivers' middle passes): the same model in the
// interleaved kernels' grouping (x_0 first for radices 3 and 5, last for 7, 11 and 13), lane
// layouts one column per lane, column 0 of an interleaved block without a product when m is odd
// (an even m multiplies it, as every column); in place, several blocks.
TYPED_TEST(PfaSplitReal, InterleavedTwiddlePassesFollowTheirGrouping) {
  using R = TypeParam;
  using C = cx<R>;
  using fact_t = void(const C*, C*, int, int, const void*);
  vt::Rng rng(89);
  constexpr R nan = std::numeric_limits<R>::quiet_NaN();
  for (int p : {2, 3, 4, 5, 7, 11, 13}) {
    for (int m = 1; m <= 12; ++m) {
      const bool lane = sizeof(R) == 8 ? m % 2 == 0 : m % 4 == 0;
      if ((p == 2 || p == 4) && !lane) continue;
      const int n = p * m, blocks = 2;
      std::vector<C> x(n * blocks);
      rng.fill(x.data(), x.size());
      std::vector<R> work(2 * n * blocks), table(2 * int64_t(p) * m, nan);
      for (int v = 0; v < n * blocks; ++v) {
        const auto [a, c] = at<R>(v, lane);
        work[a] = x[v].re, work[c] = x[v].im;
      }
      std::vector<std::vector<C>> fac(m, std::vector<C>(p));
      for (int k = 0; k < m; ++k)
        for (int r = 1; r < p; ++r) {
          // The slots of column 0 stay NaN for odd m, so a kernel that multiplied this column
          // would fail the comparison.
          if (k == 0 && m % 2 == 1) continue;
          const auto [a, c] = twiddle_slot<R>(p, m, k, r);
          ASSERT_GE(a, 0);
          rng.fill(&fac[k][r], 1);
          table[a] = fac[k][r].re, table[c] = fac[k][r].im;
        }
      for (bool inv : {false, true}) {
        const model<R> md{inv};
        const std::string name = std::string("zq_ownscDft") + (inv ? "Inv" : "Fwd") + "_Fact" + std::to_string(p) +
            (sizeof(R) == 8 ? "_64fc" : "_32fc");
        // The pass overwrites its input, so each direction starts from a fresh copy of work.
        std::vector<R> y = work;
        // The radices up to 5 take the column and block counts as 64-bit integers, the larger ones
        // as int; the call type must follow suit.
        if (p <= 5) {
          using wide_t = void(const C*, C*, std::int64_t, std::int64_t, const void*);
          vt::fn<wide_t>(name.c_str())(reinterpret_cast<C*>(y.data()), reinterpret_cast<C*>(y.data()), m, blocks,
                                       table.data());
        } else {
          vt::fn<fact_t>(name.c_str())(reinterpret_cast<C*>(y.data()), reinterpret_cast<C*>(y.data()), m, blocks,
                                       table.data());
        }
        for (int b = 0; b < blocks; ++b)
          for (int k = 0; k < m; ++k) {
            std::vector<C> z(p);
            for (int r = 0; r < p; ++r) {
              // The blocks lie n values apart and share one table: fac has no block index.
              const C v = x[b * n + k + r * m];
              z[r] = r == 0 || (k == 0 && m % 2 == 1) ? v : md.tw(v, fac[k][r]);
            }
            // Model method last is not usable here, because it puts x_0 last for radix 5 in lanes,
            // while these passes add it first in both layouts.
            const auto X = p == 2 ? md.radix2(z) : p == 4 ? md.radix4(z) : md.symmetric(z, p >= 7);
            for (int s = 0; s < p; ++s) {
              const auto [a, c] = at<R>(b * n + k + s * m, lane);
              ASSERT_TRUE(vt::same_bits(y[a], X[s].re) && vt::same_bits(y[c], X[s].im))
                  << "p " << p << " m " << m << " inv " << inv << " b " << b << " k " << k << " s " << s;
            }
          }
      }
    }
  }
}

// The interleaved first passes take transforms two at a time in double precision: every
// transform gives the bits of the same transform computed alone (count 1), counts 1 to 7.
TYPED_TEST(PfaSplitReal, InterleavedFirstPassesPairedEqualAlone) {
  using R = TypeParam;
  using C = cx<R>;
  vt::Rng rng(97);
  for (int q : {2, 3, 4, 5, 6, 7, 8, 11, 13, 16}) {
    for (bool inv : {false, true}) {
      const std::string name = std::string("zq_ownscDft") + (inv ? "Inv" : "Fwd") + "_Prime" + std::to_string(q) +
          (sizeof(R) == 8 ? "_64fc" : "_32fc");
      // Hides the two signatures: stride and count are 64-bit for radices up to 5 and int above,
      // while blocks is int in both.
      auto call = [&](const C* src, int stride, C* dst, int count, int blocks, const int* index) {
        if (q <= 5)
          vt::fn<void(const C*, std::int64_t, C*, std::int64_t, int, const int*)>(name.c_str())(src, stride, dst, count,
                                                                                                blocks, index);
        else
          vt::fn<void(const C*, int, C*, int, int, const int*)>(name.c_str())(src, stride, dst, count, blocks, index);
      };
      for (int count = 1; count <= 7; ++count) {
        const int stride = 3, blocks = 2, len = 2 + stride * count * q;
        const std::vector<int> index = {2, 0};
        std::vector<C> x(len), all(blocks * count * q), one(q);
        rng.fill(x.data(), len);
        call(x.data(), stride, all.data(), count, blocks, index.data());
        // A lone transform j of block b: count 1 with stride = stride·count keeps its inputs.
        const bool split = sizeof(R) == 8 ? q % 2 == 0 : q % 4 == 0;
        for (int b = 0; b < blocks; ++b)
          for (int j = 0; j < count; ++j) {
            // Input m of transform j lies at start + m · stride · count, so a single transform
            // with the widened stride reads the same elements. For count 4, block 0 and j = 1 that
            // is start 5 and step 12.
            const int start = index[b] + j * stride;
            call(x.data() + start, stride * count, one.data(), 1, 1, std::vector<int>{0}.data());
            const R* a = reinterpret_cast<const R*>(all.data());
            const R* o = reinterpret_cast<const R*>(one.data());
            for (int s = 0; s < q; ++s) {
              const auto [ra, ia] = at<R>((b * count + j) * q + s, split);
              const auto [ro, io] = at<R>(s, split);
              ASSERT_TRUE(vt::same_bits(a[ra], o[ro]) && vt::same_bits(a[ia], o[io]))
                  << "q " << q << " inv " << inv << " count " << count << " b " << b << " j " << j << " s " << s;
            }
          }
      }
    }
  }
}

// ---- general split radices ----

TYPED_TEST(PfaSplitReal, SplitGeneralRadicesGiveTheDft) {
  using R = TypeParam;
  vt::Rng rng(79);
  for (int p : {17, 19}) {
    // The second table is built from the first, so base comes first. Both stay alive until the two
    // directions have run and are released at the end of the loop body.
    void* base = sizeof(R) == 8 ? VEK_FN(zq_ownsCreateTabDftBase_64f)(p) : VEK_FN(zq_ownsCreateTabDftBase_32f)(p);
    void* dir = sizeof(R) == 8 ? VEK_FN(zq_ownsCreateTabDftDir_64f)(p, base, p)
                               : VEK_FN(zq_ownsCreateTabDftDir_32f)(p, base, p);
    using prime_t = void(const R*, const R*, int, R*, int, int, const void*, void*);
    using fact_t = void(const R*, R*, R*, int, int, const void*, const R*, void*);
    const std::string s = suffix<R>;
    for (bool inv : {false, true}) {
      // These symbols carry no radix; p is passed as an argument together with the table and a
      // scratch buffer.
      auto prime = vt::fn<prime_t>((std::string("zq_ownscrDft") + (inv ? "Inv" : "Fwd") + "_Prime" + s).c_str());
      auto fact = vt::fn<fact_t>((std::string("zq_ownscrDft") + (inv ? "Inv" : "Fwd") + "_Fact" + s).c_str());
      const int count = 3, stride = 2, len = p * count * stride;
      std::vector<R> re(len), im(len), work(2 * p * count), scratch(8 * p);
      rng.fill(re.data(), len);
      rng.fill(im.data(), len);
      prime(re.data(), im.data(), stride, work.data(), p, count, dir, scratch.data());
      for (int t = 0; t < count; ++t) {
        std::vector<dt::lcx> in(p);
        for (int k = 0; k < p; ++k)
          in[k] = dt::lcx(re[t * stride + k * count * stride], im[t * stride + k * count * stride]);
        const auto ref = dt::dft(in, inv ? 1 : -1);
        // The work area is interleaved here, transform after transform. The result is held to an
        // error bound against the long-double DFT, not to exact bits.
        EXPECT_LE(dt::rel_error(ref, [&](int q) { return dt::lcx(work[2 * (t * p + q)], work[2 * (t * p + q) + 1]); }),
                  dt::bound<R>(p));
      }
      // The last pass with unit twiddles over m = 3 interleaved columns: the plain DFTs.
      const int m = 3;
      std::vector<R> tw(2 * p * m, R(0)), x(2 * p * m), ore(p * m + 1), oim(p * m + 1);
      // The factor 1 + 0i in all p · m places leaves the columns unchanged, so the pass has to
      // return their plain DFTs.
      for (int i = 0; i < p * m; ++i) tw[2 * i] = 1;
      rng.fill(x.data(), x.size());
      // The real output starts one element into its array and the imaginary output at the
      // beginning, so the two differ in alignment.
      fact(x.data(), ore.data() + 1, oim.data(), p, m, dir, tw.data(), scratch.data());
      for (int k = 0; k < m; ++k) {
        std::vector<dt::lcx> col(p);
        for (int j = 0; j < p; ++j) col[j] = dt::lcx(x[2 * (k + j * m)], x[2 * (k + j * m) + 1]);
        const auto ref = dt::dft(col, inv ? 1 : -1);
        EXPECT_LE(dt::rel_error(ref, [&](int q) { return dt::lcx(ore[1 + k + q * m], oim[k + q * m]); }),
                  dt::bound<R>(p));
      }
    }
    VEK_FN(zq_zorsFree)(dir);
    VEK_FN(zq_zorsFree)(base);
  }
}

// ---- real kernels ----

template <class R>
struct real_kernels {
  using prime_t = void(const R*, int, R*, int, int, const int*);
  using fact_t = void(const R*, R*, int, int, const void*);
  static std::string name(const char* dir, const char* kind, int p) {
    return std::string("zq_ownsrDft") + dir + "_" + kind + std::to_string(p) + suffix<R>;
  }
  static prime_t* prime(int p, bool inv) { return vt::fn<prime_t>(name(inv ? "Inv" : "Fwd", "Prime", p).c_str()); }
  static fact_t* fact(int p, bool inv) { return vt::fn<fact_t>(name(inv ? "Inv" : "Fwd", "Fact", p).c_str()); }
};

// The value at harmonic k of a Perm block of odd length L.
template <class R>
dt::lcx perm(const R* b, int L, int k) {
  // A block stores the real X_0, then real and imaginary parts of X_1 up to X_((L−1)/2); the rest
  // follows from X_(L−k) = conj(X_k). For L = 5 and k = 3 the value is the conjugate of (b[3],
  // b[4]).
  if (k == 0) return dt::lcx(b[0], 0);
  if (2 * k < L) return dt::lcx(b[2 * k - 1], b[2 * k]);
  return std::conj(dt::lcx(b[2 * (L - k) - 1], b[2 * (L - k)]));
}

TYPED_TEST(PfaSplitReal, RealKernelsGiveTheDftAndReturnPTimes) {
  using R = TypeParam;
  vt::Rng rng(83);
  for (int p : {3, 5, 7, 11, 13}) {
    // First pass: blocks 3 through {2, 0, 1}, stride 3, 5 transforms; then the last pass back.
    const int stride = 3, transforms = 5, blocks = 3, n = stride * transforms * p;
    // With as many blocks as the stride and the offsets 2, 0 and 1, the blocks together touch all
    // n elements once. This is what lets the way back be compared over the whole array.
    const std::vector<int> index = {2, 0, 1};
    std::vector<R> x(n), y(n, R(-9)), back(n + 1, R(-9));
    rng.fill(x.data(), n);
    real_kernels<R>::prime(p, false)(x.data(), stride, y.data(), transforms, blocks, index.data());
    for (int b = 0; b < blocks; ++b)
      for (int t = 0; t < transforms; ++t) {
        std::vector<dt::lcx> in(p);
        for (int k = 0; k < p; ++k) in[k] = dt::lcx(x[index[b] + stride * (t + transforms * k)], 0);
        const auto ref = dt::dft(in, -1);
        const R* blk = y.data() + (b * transforms + t) * p;
        EXPECT_LE(dt::rel_error(ref, [&](int k) { return perm(blk, p, k); }), dt::bound<R>(p)) << p;
      }
    real_kernels<R>::prime(p, true)(y.data(), stride, back.data(), transforms, blocks, index.data());
    EXPECT_LE(dt::real_rel_error(dt::times_n(x.data(), n, (long double)p / n), [&](int i) { return back[i]; }),
              dt::bound<R>(p, 16));
    EXPECT_EQ(back[n], R(-9));
    // Counts 0 write nothing.
    std::vector<R> none(n, R(-9));
    real_kernels<R>::prime(p, false)(x.data(), stride, none.data(), transforms, 0, index.data());
    real_kernels<R>::prime(p, false)(x.data(), stride, none.data(), 0, blocks, index.data());
    real_kernels<R>::prime(p, true)(y.data(), stride, none.data(), transforms, 0, index.data());
    // With a block count of 0 the table pointer is null, so the pass must return before it reads a
    // twiddle.
    real_kernels<R>::fact(p, false)(y.data(), none.data(), 3, 0, nullptr);
    real_kernels<R>::fact(p, true)(y.data(), none.data(), 3, 0, nullptr);
    for (R v : none) ASSERT_EQ(v, R(-9));
    // Combining pass of p blocks of length w = 5 with the twiddles exp(−2πi·j·r/(p·w)), row by
    // row: the spectrum of the interleaved sequence; the splitting pass returns p times the blocks.
    const int w = 5, L = p * w;
    // Row j holds the p − 1 factors for r = 1 … p − 1; r = 0 has no slot. For p = 3, j = 2 and r =
    // 1 the value exp(−2πi·2/15) lies at 8 and 9.
    std::vector<R> tw(2 * (p - 1) * w);
    for (int j = 0; j < w; ++j)
      for (int r = 1; r < p; ++r) {
        const long double a = -2 * 3.14159265358979323846264338327950288L * j * r / L;
        tw[2 * ((p - 1) * j + r - 1)] = R(std::cos(a)), tw[2 * ((p - 1) * j + r - 1) + 1] = R(std::sin(a));
      }
    std::vector<R> seq(L), sub(L), merged(L), split(L);
    rng.fill(seq.data(), L);
    for (int r = 0; r < p; ++r) {  // sub-spectrum r: the real DFT of seq[r + p·n] in Perm
      std::vector<dt::lcx> in(w);
      for (int k = 0; k < w; ++k) in[k] = dt::lcx(seq[r + p * k], 0);
      const auto X = dt::dft(in, -1);
      // Each sub-spectrum fills five reals: X_0, then the real and imaginary parts of X_1 and X_2.
      // The imaginary part of X_0 is zero for real input and is not stored.
      sub[r * w] = R(X[0].real());
      for (int k = 1; 2 * k < w; ++k) sub[r * w + 2 * k - 1] = R(X[k].real()), sub[r * w + 2 * k] = R(X[k].imag());
    }
    real_kernels<R>::fact(p, false)(sub.data(), merged.data(), w, 1, tw.data());
    std::vector<dt::lcx> in(L);
    for (int k = 0; k < L; ++k) in[k] = dt::lcx(seq[k], 0);
    const auto ref = dt::dft(in, -1);
    EXPECT_LE(dt::rel_error(ref, [&](int k) { return perm(merged.data(), L, k); }), dt::bound<R>(L, 16)) << p;
    // The splitting pass gets the same forward twiddles as the combining pass, not conjugated
    // ones, and is compared with the blocks that went into it.
    real_kernels<R>::fact(p, true)(merged.data(), split.data(), w, 1, tw.data());
    EXPECT_LE(dt::real_rel_error(dt::times_n(sub.data(), L, (long double)p / L), [&](int i) { return split[i]; }),
              dt::bound<R>(L, 16))
        << p;
  }
}

}  // namespace
