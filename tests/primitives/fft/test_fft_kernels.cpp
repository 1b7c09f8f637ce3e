// The tables and kernels of the power-of-two FFT, reached by name:
// - the core's fixed sine tables against long double sines; the base, twiddle, bit-reversal and
//   recombination builders against independent copies (quadrant rule, the plans written out as
//   lists) and the worked examples;
// - every permutation kernel, the uncalled ones included, against rev_n, at 4- and 8-byte offsets,
//   twice restoring the input;
// - the radix-4/8 kernels bit for bit against a scalar model of the fixed order (plan,
//   butterflies, where the radix-8 first stage adds before it multiplies, the twiddle products),
//   natural-order and plain (both layouts), interleaved and split, both precisions and directions;
//   the work buffer untouched (null) for a distinct aligned destination; the 8-point path without
//   tables.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "primitives/fft/fft.h"
#include "vek_test.hpp"

namespace {

// True once VEK_EMULATED exists in the environment, whatever its value, even an empty one.
bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }

// Mirrors the low b bits of i: bit k moves to bit b-1-k, so rev(1, 3) = 4 and rev(6, 3) = 3. With
// b = 0 the loop does not run and the result is 0. Applying it twice gives back an i below 2^b,
// which the permutation and model tests rely on.
long rev(long i, int b) {
  long r = 0;
  for (int k = 0; k < b; ++k) r |= ((i >> k) & 1) << (b - 1 - k);
  return r;
}

TEST(FftTables, FixedSinesAreTheNearestValues) {
  const long double pi = 3.141592653589793238462643383279502884L;
  for (int j = 0; j <= 256; ++j) {
    // One long double sine is rounded separately to double and to float. Deriving the float from
    // the double would round twice and could change its last bit.
    const long double v = std::sin(2 * pi * j / 1024);
    EXPECT_BITEQ(fft_fix_twiddle_table_64f[j], double(v)) << j;
    EXPECT_BITEQ(fft_fix_twiddle_table_32f[j], float(v)) << j;
  }
  EXPECT_BITEQ(fft_fix_twiddle_table_64f[0], 0.0);
  EXPECT_BITEQ(fft_fix_twiddle_table_64f[256], 1.0);
}

TEST(FftTables, BaseTable) {
  std::vector<double> b(600);
  // Steps to the next 64-byte boundary: the address modulo 64, divided by 8, counts the doubles
  // already past one. At 16 bytes past, that is 2 and the step is 6; an aligned start moves a full
  // 8. The 600 doubles leave room for this and the 520 returned as used: 513 entries are 4104
  // bytes, rounded up to 4160.
  double* end = VEK_FN(zq_zors_initTabTwdBase_64f)(11, b.data() + 8 - reinterpret_cast<uintptr_t>(b.data()) % 64 / 8);
  double* at = b.data() + 8 - reinterpret_cast<uintptr_t>(b.data()) % 64 / 8;
  EXPECT_EQ(reinterpret_cast<char*>(end) - reinterpret_cast<char*>(at), 4160);
  const double step = 6.283185307179586 / 2048;
  EXPECT_BITEQ(at[256], std::sin(256.0 * step));
  // Above the middle of the quarter wave, entry j comes from the cosine of the complementary angle
  // 512 - j, here 512 - 257 = 255. The sine of 257 steps is mathematically equal but may differ in
  // the last bit.
  EXPECT_BITEQ(at[257], std::cos(255.0 * step));
  EXPECT_BITEQ(at[512], 1.0);
  // Up to order 10 the entries come from the fixed table.
  std::vector<float> f(300);
  VEK_FN(zq_zors_initTabTwdBase_32f)(8, f.data());
  for (int j = 0; j < 64; ++j) EXPECT_BITEQ(f[j], fft_fix_twiddle_table_32f[4 * j]);
  EXPECT_BITEQ(f[64], 1.0f);
}

TEST(FftTables, BitReversalTables) {
  std::vector<int32_t> t(64, -1);
  // Eight entries for N = 32, each twice the three-bit reversal of its index (index 1 gives 4,
  // stored as 8), then a closing 0.
  const std::vector<int32_t> n5{0, 8, 4, 12, 2, 10, 6, 14, 0};
  VEK_FN(zq_zors_initTabBitRevNorm)(5, t.data());
  EXPECT_EQ(std::vector<int32_t>(t.begin(), t.begin() + 9), n5);
  // Entries are multiples of 4 whose upper four bits are reversed: 4 holds 1, which reverses to 8,
  // stored as 32. Six such swap pairs come first, then a 0, then the indices that reverse to
  // themselves, 60, 36, 24 and 0. That makes N/4 + 1 = 17 entries.
  const std::vector<int32_t> n6{4, 32, 8, 16, 12, 48, 20, 40, 28, 56, 44, 52, 0, 60, 36, 24, 0};
  VEK_FN(zq_zors_initTabBitRev)(6, t.data());
  EXPECT_EQ(std::vector<int32_t>(t.begin(), t.begin() + 17), n6);
  EXPECT_EQ(VEK_FN(zq_zors_initTabBitRevNorm)(1, t.data()), t.data());
  EXPECT_EQ(VEK_FN(zq_zors_initTabBitRev)(0, t.data()), t.data());
  // The two-level table: rev of the high bits shifted by the half width, then the tile's pairs.
  std::vector<int32_t> big(2000);
  // Order 14 with half width 5 leaves 14 - 2*5 = 4 bits in between, hence 16 leading entries;
  // entry 1 is 8 << 5 = 256. The rest equals the swap-pair table of order 2*5 = 10, with 1024/4 +
  // 1 = 257 entries.
  VEK_FN(zq_zors_initTabBitRevLarge)(14, 5, big.data());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(big[i], rev(i, 4) << 5);
  std::vector<int32_t> tile(300);
  VEK_FN(zq_zors_initTabBitRev)(10, tile.data());
  EXPECT_EQ(std::memcmp(big.data() + 16, tile.data(), 257 * 4), 0);
}

// ---- permutations ----

struct perm_kernel {
  const char* name;
  int bytes;
  // The first flag selects the call signature, one pointer or separate source and destination. The
  // second selects the table builder and must match the format the kernel reads: swap pairs, or
  // the natural-order table.
  bool in_place, pairs;
};
const perm_kernel perm_kernels[] = {
    {"zq_zors_BitRev1_S", 4, true, false},   {"zq_zors_BitRev2_S", 4, false, false},
    {"zq_zors_BitRev1_C", 8, true, false},   {"zq_zors_BitRev2_C", 8, false, false},
    {"zq_zors_BitRev1_D", 8, true, false},   {"zq_zors_BitRev2_D", 8, false, false},
    {"zq_zors_BitRev1_Z", 16, true, false},  {"zq_zors_BitRev2_Z", 16, false, false},
    {"zq_zors_BitRev1_4", 4, true, true},    {"zq_zors_BitRev1_8", 8, true, true},
    {"zq_zors_BitRev2_4", 4, false, true},   {"zq_zors_BitRev2_8", 8, false, true},
    {"zq_zors_sBitRev1_Blk", 4, true, true}, {"zq_zors_cBitRev1_Blk", 8, true, true},
    {"zq_zors_dBitRev1_Blk", 8, true, true}, {"zq_zors_zBitRev1_Blk", 16, true, true},
};

TEST(FftPermutations, EveryKernelAgainstRev) {
  for (const perm_kernel& k : perm_kernels)
    for (int n = 0; n <= 14; ++n) {
      if (!k.pairs && n < 3) continue;  // the natural-order kernels serve 8 and from 16 on
      const long len = 1L << n;
      std::vector<int32_t> table(len + 64);
      if (k.pairs)
        VEK_FN(zq_zors_initTabBitRev)(n, table.data());
      else
        VEK_FN(zq_zors_initTabBitRevNorm)(n, table.data());
      for (size_t off : {size_t(0), size_t(4), size_t(8)}) {
        SCOPED_TRACE(std::string(k.name) + " n " + std::to_string(n) + " off " + std::to_string(off));
        vt::Guarded<unsigned char> a(len * k.bytes, off), b(len * k.bytes, off);
        // Element e starts with the byte e*(7*bytes + 1) mod 256. The factor is odd for each
        // element size (29, 57, 113), so any 256 consecutive elements start with different bytes
        // and a wrong move among them shows up.
        for (long i = 0; i < len * k.bytes; ++i) a[i] = static_cast<unsigned char>(i * 7 + i / k.bytes);
        const std::vector<unsigned char> orig = a.values();
        if (k.in_place) {
          vt::fn<void(void*, int, const int32_t*)>(k.name)(a.data(), int(len), table.data());
        } else {
          vt::fn<void(const void*, void*, int, const int32_t*)>(k.name)(a.data(), b.data(), int(len), table.data());
          ASSERT_EQ(a.values(), orig) << "source written";
        }
        const std::vector<unsigned char> got = k.in_place ? a.values() : b.values();
        // Below 4 the in-place swap-pair kernels leave the data as they are.
        const bool identity = k.in_place && k.pairs && len < 4;
        for (long i = 0; i < len; ++i) {
          // Output i must hold input rev(i). Since the reversal is its own inverse, reading from
          // rev(i) and writing to rev(i) describe the same permutation.
          const long from = identity ? i : rev(i, n);
          ASSERT_EQ(std::memcmp(&got[i * k.bytes], &orig[from * k.bytes], k.bytes), 0) << "element " << i;
        }
        EXPECT_TRUE(a.canaries_intact() && b.canaries_intact());
        if (k.in_place) {
          vt::fn<void(void*, int, const int32_t*)>(k.name)(a.data(), int(len), table.data());
          ASSERT_EQ(a.values(), orig) << "twice is not the identity";
        }
      }
    }
}

// ---- twiddle tables against the plans written out ----

// Radices of every stage, first to last (the first stage twiddle-free), by order.
const std::vector<std::vector<int>> plans_64f = {
    {}, {}, {}, {}, {4, 4}, {4, 8}, {8, 8}, {4, 4, 8}, {4, 8, 8}, {8, 8, 8}, {4, 8, 4, 8}, {8, 8, 4, 8},
    {8, 8, 8, 8}, {8, 8, 4, 4, 8}, {8, 8, 8, 4, 8}, {8, 8, 8, 8, 8}, {8, 8, 8, 4, 4, 8}};
// Indexed by order, so the radices of row n multiply to 2^n: row 9 is 4*4*4*8 = 512. Rows 0 to 3
// are placeholders that keep the index aligned. In single precision the radix-4 stages, one to
// three of them, come before the radix-8 stages, whereas double precision mixes them.
const std::vector<std::vector<int>> plans_32f = {
    {}, {}, {}, {}, {4, 4}, {4, 8}, {4, 4, 4}, {4, 4, 8}, {4, 8, 8}, {4, 4, 4, 8}, {4, 4, 8, 8}, {4, 8, 8, 8},
    {4, 4, 4, 8, 8}, {4, 4, 8, 8, 8}, {4, 8, 8, 8, 8}, {4, 4, 4, 8, 8, 8}, {4, 4, 8, 8, 8, 8}, {4, 8, 8, 8, 8, 8}};
template <class R>
const std::vector<int>& plan(int n) {
  // The index is not checked: n may reach 16 in double and 17 in single precision, the limits the
  // callers keep in their top constants.
  return (sizeof(R) == 8 ? plans_64f : plans_32f)[n];
}

// exp(-2 pi i m / nb) by the quadrant rule from a base table.
template <class R>
void quadrant(const R* base, long q, long m, R& re, R& im) {
  // base[j] is sin(2 pi j / nb) for j from 0 to q = nb/4, and m must lie in 0..4q. With q = 4 and
  // m = 6 the second branch gives -base[2] for both parts. The boundary values belong to the lower
  // branch, which matters for bitwise comparison: at m = q the real part is +0, while the second
  // branch would give -0.
  if (m <= q) re = base[q - m], im = -base[m];
  else if (m <= 2 * q) re = -base[m - q], im = -base[2 * q - m];
  else if (m <= 3 * q) re = -base[3 * q - m], im = base[m - 2 * q];
  else re = base[m - 3 * q], im = base[4 * q - m];
}

template <class R>
std::vector<R> base_of(int b) {
  // Holds 2^b elements although the callers read just the quarter wave, entries 0 to 2^b/4.
  std::vector<R> base(size_t(1) << b);
  if (b <= 10) {
    const R* fixed = reinterpret_cast<const R*>(sizeof(R) == 8 ? static_cast<const void*>(fft_fix_twiddle_table_64f)
                                                               : static_cast<const void*>(fft_fix_twiddle_table_32f));
    // The fixed table divides the circle into 1024 parts, so a coarser base takes every
    // 2^(10-b)-th entry; b = 8 uses a step of 4.
    for (long j = 0; j <= (1L << b) / 4; ++j) base[j] = fixed[j << (10 - b)];
  } else {
    // Beyond order 10 the base comes from the library's own builder, so the tests that use it
    // compare later tables with exactly the base those tables were built from.
    auto f = vt::fn<R*(int, R*)>(sizeof(R) == 8 ? "zq_zors_initTabTwdBase_64f" : "zq_zors_initTabTwdBase_32f");
    std::vector<R> tmp(size_t(1) << b);
    R* q = reinterpret_cast<R*>((reinterpret_cast<uintptr_t>(tmp.data()) + 63) & ~uintptr_t(63));
    f(b, q);
    std::copy(q, q + (1L << b) / 4 + 1, base.begin());
  }
  return base;
}

// A buffer with a 64-byte-aligned start.
template <class T>
struct aligned_buf {
  // The 64 spare elements cover the shift of at most 63 bytes, so n elements remain behind p.
  // Because p points into this vector, the vector must not be resized, and a copied object would
  // still point into the original's storage.
  std::vector<T> v;
  T* p;
  explicit aligned_buf(size_t n) : v(n + 64) { p = reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(v.data()) + 63) & ~uintptr_t(63)); }
};

template <class R>
void twiddle_tables_follow_the_plans() {
  // Lanes of a 16-byte vector: 2 doubles or 4 floats. The tables store W real parts followed by W
  // imaginary parts.
  constexpr int W = 16 / sizeof(R);
  const char* name = sizeof(R) == 8 ? "zq_zors_initTabTwd_L1_64f" : "zq_zors_initTabTwd_L1_32f";
  const int top = sizeof(R) == 8 ? 16 : 17;
  for (int n = 4; n <= top; ++n)
    for (int b : {std::max(n, 10), n + 1}) {
      const long len = 1L << n, q = (1L << b) / 4;
      const std::vector<R> base = base_of<R>(b);
      aligned_buf<R> t(2 * len + 16);
      // 7 can be neither a sine nor a cosine, so any place still holding it at the end was left
      // unwritten.
      std::fill(t.v.begin(), t.v.end(), R(7));
      R* end = vt::fn<R*(int, const R*, int, R*)>(name)(n, base.data(), b, t.p);
      // The returned pointer marks the reserved 2N elements, not the end of the written sections,
      // which can be shorter.
      EXPECT_EQ(end, t.p + 2 * len);
      const std::vector<int>& pl = plan<R>(n);
      // span is the transform length finished so far. It starts at the first radix because that
      // stage needs no twiddles, and at counts the table elements checked.
      long span = pl[0], at = 0;
      for (size_t s = 1; s < pl.size(); ++s) {
        const int rad = pl[s];
        // Converts exponents of the (rad*span)-th root into steps of the base circle. For double
        // order 6 with b = 10, span 8 and radix 8 give 1024/64 = 16.
        const long stride = (1L << b) / (rad * span);
        for (long k = 0; k < span; k += W)
          for (int d = 1; d < rad; ++d)
            for (int l = 0; l < W; ++l) {
              R re, im;
              quadrant(base.data(), q, d * (k + l) * stride, re, im);
              ASSERT_BITEQ(t.p[at + l], re) << "n " << n << " b " << b;
              ASSERT_BITEQ(t.p[at + W + l], im) << "n " << n << " b " << b;
              // The position moves on after the last lane, since all W lanes of a record are
              // addressed relative to the same start.
              if (l == W - 1) at += 2 * W;
            }
        span *= rad;
      }
      EXPECT_EQ(span, len);
      // Nothing written behind the sections (the reserve is 16 N or 8 N bytes).
      for (long i = at; i < 2 * len; ++i) ASSERT_EQ(t.p[i], R(7)) << n;
      // Plan {8, 8} has one twiddled stage: 8/2 = 4 groups of 7 records with 4 doubles each, 112
      // doubles or 896 bytes.
      if (sizeof(R) == 8 && n == 6) EXPECT_EQ(at * 8, 896);
      // Plan {4, 4, 4} has two twiddled stages: 1*3*8 = 24 and 4*3*8 = 96 floats, 480 bytes
      // together.
      if (sizeof(R) == 4 && n == 6) EXPECT_EQ(at * 4, 480);
    }
}
TEST(FftTables, TwiddleTablesFollowThePlans) {
  twiddle_tables_follow_the_plans<double>();
  twiddle_tables_follow_the_plans<float>();
}

TEST(FftTables, RecombinationTables) {
  const double* base = fft_fix_twiddle_table_64f;
  // Order 6: 16 coefficients in 8 pairs, 256 bytes; the last pair ends with k = N/4: 0 and 0.
  aligned_buf<double> f(200), c(200);
  double* end = VEK_FN(zq_zors_initTabTwdRealRec_64f)(6, base, 10, f.p);
  EXPECT_EQ(end - f.p, 32);
  VEK_FN(zq_zors_initTabTwdCcsRec_64f)(6, base, 10, c.p);
  for (int k = 1; k <= 16; ++k) {
    // Groups of four doubles hold two first coefficients, then their two partners. Thus k = 1, 2,
    // 3 start at 0, 1, 4, and the partner sits 2 further on.
    const double* p = f.p + 4 * ((k - 1) / 2) + (k - 1) % 2;
    // Order 6 on the 1024-part base makes one step 1024/64 = 16 entries. The cosine is read from
    // the same sine quarter at the mirrored index, so k = 16 gives sine 1 and cosine 0.
    const double sn = base[16 * k], cs = base[256 - 16 * k];
    EXPECT_BITEQ(p[0], 0.5 * cs);
    EXPECT_BITEQ(p[2], 0.5 - 0.5 * sn);
    const double* r = c.p + 4 * ((k - 1) / 2) + (k - 1) % 2;
    EXPECT_BITEQ(r[0], cs);
    EXPECT_BITEQ(r[2], -sn);
  }
  EXPECT_BITEQ(f.p[29], 0.0);
  EXPECT_BITEQ(f.p[31], 0.0);
  // Order 17 takes the large form: 9,216 bytes.
  std::vector<double> big = base_of<double>(17);
  aligned_buf<double> l(2000);
  // 1152 doubles: 512 fine factors and 64 coarse ones, two doubles each, instead of the 32768
  // factors the small form would store. table_twiddle multiplies the two parts back together.
  EXPECT_EQ((VEK_FN(zq_zors_initTabTwdCcsRec_64f)(17, big.data(), 17, l.p) - l.p) * 8, 9216);
  // Single: (re, im) per entry, pairs swapped (k = 2, 1, 4, 3, ...).
  const float* fb = fft_fix_twiddle_table_32f;
  aligned_buf<float> s(200);
  VEK_FN(zq_zors_initTabTwdRealRec_32f)(6, fb, 10, s.p);
  for (int k = 1; k <= 16; ++k) {
    // Position of coefficient k in (re, im) entries: k = 1 goes to entry 1, k = 2 to entry 0, k =
    // 3 to entry 3.
    const int e = k % 2 == 0 ? k - 2 : k;
    EXPECT_BITEQ(s.p[2 * e], 0.5f * fb[256 - 16 * k]);
    // Computed in double and rounded once at the end; float arithmetic throughout could give a
    // different last bit.
    EXPECT_BITEQ(s.p[2 * e + 1], float(0.5 - 0.5 * double(fb[16 * k])));
  }
}

// ---- the radix kernels against the scalar model ----

template <class R>
struct model {
  bool inv;
  // The single constant is one step above the float nearest to the square root of 1/2, which would
  // be 0.70710677. Deriving it from the double value would break the bitwise match.
  R c = sizeof(R) == 8 ? R(0.7071067811865475) : R(0.70710683f);
  struct z {
    R re, im;
  };
  z add(z a, z b) const { return {a.re + b.re, a.im + b.im}; }
  z sub(z a, z b) const { return {a.re - b.re, a.im - b.im}; }
  // Times -i (forward) or +i (inverse).
  z rot(z a) const { return inv ? z{-a.im, a.re} : z{a.im, -a.re}; }
  // The inverse uses the same forward table and multiplies by the conjugate, so the sign changes
  // sit in the products and not in the table.
  z twiddled(z a, R wr, R wi) const {
    if (!inv) return {a.re * wr - a.im * wi, a.im * wr + a.re * wi};
    return {a.re * wr + a.im * wi, a.im * wr - a.re * wi};
  }
  void radix4(const z* u, z* x) const {
    const z p = add(u[0], u[2]), q = sub(u[0], u[2]), r = add(u[1], u[3]), t = sub(u[1], u[3]);
    x[0] = add(p, r);
    x[2] = sub(p, r);
    x[1] = add(q, rot(t));
    x[3] = sub(q, rot(t));
  }
  // The sums of opposite inputs yield the even outputs through a radix-4 step, the differences the
  // odd ones. sums_first chooses between two forms of the eighth-root products that are equal in
  // exact arithmetic but round differently: c*(re + im) against c*re + c*im.
  void radix8(const z* u, z* x, bool sums_first) const {
    z a[4], b[4];
    for (int d = 0; d < 4; ++d) a[d] = add(u[d], u[d + 4]), b[d] = sub(u[d], u[d + 4]);
    const z A = add(a[0], a[2]), B = sub(a[0], a[2]), C = add(a[1], a[3]), D = sub(a[1], a[3]);
    x[0] = add(A, C);
    x[4] = sub(A, C);
    x[2] = add(B, rot(D));
    x[6] = sub(B, rot(D));
    const z E = add(b[0], rot(b[2])), F = sub(b[0], rot(b[2])), G = add(b[1], rot(b[3])), H = sub(b[1], rot(b[3]));
    // The third eighth root is -c(1 + i) forward and its conjugate inverse, so the negated
    // constant is applied to H - rot(H).
    const R s = -c;
    z wg, wh;
    if (sums_first) {
      const z g = add(G, rot(G)), h = sub(H, rot(H));
      wg = {c * g.re, c * g.im};
      wh = {s * h.re, s * h.im};
    } else if (!inv) {
      wg = {c * G.re + c * G.im, c * G.im - c * G.re};
      wh = {s * H.re - s * H.im, s * H.im + s * H.re};
    } else {
      wg = {c * G.re - c * G.im, c * G.im + c * G.re};
      wh = {s * H.re + s * H.im, s * H.im - s * H.re};
    }
    x[1] = add(E, wg);
    x[5] = sub(E, wg);
    x[3] = add(F, wh);
    x[7] = sub(F, wh);
  }
  // The transform of x (natural order) with the library's twiddle table for order n.
  std::vector<z> run(const std::vector<z>& x, int n, const R* tw, bool sums_first_at_first) const {
    constexpr int W = 16 / sizeof(R);
    const long len = 1L << n;
    std::vector<z> a(len);
    for (long p = 0; p < len; ++p) a[p] = x[rev(p, n)];
    const std::vector<int>& pl = plan<R>(n);
    const int f = pl[0];
    for (long p = 0; p < len; p += f) {
      z u[8], o[8];
      // The data is already bit-reversed, so input t of a block lies at the reversed offset: for
      // radix 8, t = 1 reads position 4.
      for (int t = 0; t < f; ++t) u[t] = a[p + rev(t, f == 4 ? 2 : 3)];
      if (f == 4) radix4(u, o); else radix8(u, o, sums_first_at_first);
      for (int k = 0; k < f; ++k) a[p + k] = o[k];
    }
    long span = f;
    const R* sec = tw;
    for (size_t s = 1; s < pl.size(); ++s) {
      const int rad = pl[s], bits = rad == 4 ? 2 : 3;
      for (long g = 0; g < len; g += rad * span)
        for (long j = 0; j < span; ++j) {
          z u[8], o[8];
          u[0] = a[g + j];
          for (int m = 1; m < rad; ++m) {
            // Sub-block m holds the inputs with residue rev(m), so its twiddle power and its
            // butterfly slot are both d. For radix 8, sub-block 1 has d = 4.
            const int d = int(rev(m, bits));
            // Skips the groups before lane group j / W, then the records of the smaller powers. In
            // double with radix 8, j = 5 and d = 4 this is 2*28 + 3*4 = 68, so the real part is
            // element 69 and the imaginary part 71.
            const R* rec = sec + (j / W) * (rad - 1) * 2 * W + (d - 1) * 2 * W;
            u[d] = twiddled(a[g + m * span + j], rec[j % W], rec[W + j % W]);
          }
          if (rad == 4) radix4(u, o); else radix8(u, o, false);
          // Writing back in place works because all rad inputs were copied into u before the
          // butterfly ran.
          for (int k = 0; k < rad; ++k) a[g + k * span + j] = o[k];
        }
      // Each stage has its own section; this steps over the one just used, 4*7*4 = 112 doubles for
      // span 8 and radix 8.
      sec += (span / W) * (rad - 1) * 2 * W;
      span *= rad;
    }
    return a;
  }
};

template <class R>
struct tables_of {
  // The natural-order bit-reversal table needs about N/4 entries and the twiddle table a reserve
  // of 2N reals.
  aligned_buf<int32_t> br;
  aligned_buf<R> tw;
  tables_of(int n) : br((1L << n) / 4 + 64), tw(2L << n) {
    vt::fn<int32_t*(int, int32_t*)>("zq_zors_initTabBitRevNorm")(n, br.p);
    const std::vector<R> base = base_of<R>(std::max(n, 10));
    vt::fn<R*(int, const R*, int, R*)>(sizeof(R) == 8 ? "zq_zors_initTabTwd_L1_64f" : "zq_zors_initTabTwd_L1_32f")(
        n, base.data(), std::max(n, 10), tw.p);
  }
};

template <class R>
std::string named(const char* stem, const char* suffix) {
  return std::string(stem) + suffix;
}

template <class R>
void kernels_match_model() {
  const char* c = sizeof(R) == 8 ? "64fc" : "32fc";
  const char* r = sizeof(R) == 8 ? "64f" : "32f";
  const int top = sizeof(R) == 8 ? 16 : 17;
  using zc = typename model<R>::z;
  for (bool inv : {false, true})
    for (int n = 4; n <= top; ++n) {
      if (emulated() && n > 12) continue;
      const long len = 1L << n;
      SCOPED_TRACE("n " + std::to_string(n) + (inv ? " inverse" : " forward"));
      tables_of<R> t(n);
      vt::Rng rng(n + 100 * inv);
      std::vector<zc> x(len);
      for (zc& v : x) v = {R(rng.uniform()), R(rng.uniform())};
      const model<R> m{inv};
      // Reference for the interleaved kernels and the plain split ones, whose first stage adds
      // before it multiplies. The split natural-order kernels need a second run with the other
      // form.
      const std::vector<zc> want_c = m.run(x, n, t.tw.p, true);
      aligned_buf<R> work(2 * len);
      // Natural-order interleaved (N up to 65536), aligned distinct destination with a null buffer,
      // then in place through the buffer.
      if (n <= 16) {
        auto norm = vt::fn<void(const R*, R*, size_t, const R*, const int32_t*, R*)>(
            named<R>(inv ? "zq_zors_cRadix4InvNorm_" : "zq_zors_cRadix4FwdNorm_", c).c_str());
        // The source starts one element past alignment, 8 bytes in double and 4 in single, while
        // the destination is aligned, as the call with a null buffer requires.
        vt::Guarded<R> src(2 * len, 8 * sizeof(R) / 8), dst(2 * len, 0);
        std::memcpy(src.data(), x.data(), 2 * len * sizeof(R));
        norm(src.data(), dst.data(), size_t(len), t.tw.p, t.br.p, nullptr);
        ASSERT_EQ(std::memcmp(dst.data(), want_c.data(), 2 * len * sizeof(R)), 0) << "Norm";
        // Must follow the out-of-place call, because it overwrites the source.
        norm(src.data(), src.data(), size_t(len), t.tw.p, t.br.p, work.p);
        ASSERT_EQ(std::memcmp(src.data(), want_c.data(), 2 * len * sizeof(R)), 0) << "Norm in place";
        // Split Norm: the first stage multiplies its odd roots first.
        auto crnorm = vt::fn<void(const R*, const R*, R*, R*, int, const R*, const int32_t*, R*)>(
            named<R>(inv ? "zq_zors_crRadix4InvNorm_" : "zq_zors_crRadix4FwdNorm_", r).c_str());
        std::vector<R> re(len), im(len), ore(len), oim(len);
        for (long k = 0; k < len; ++k) re[k] = x[k].re, im[k] = x[k].im;
        crnorm(re.data(), im.data(), ore.data(), oim.data(), int(len), t.tw.p, t.br.p, work.p);
        const std::vector<zc> want_s = m.run(x, n, t.tw.p, false);
        for (long k = 0; k < len; ++k)
          ASSERT_TRUE(vt::same_bits(ore[k], want_s[k].re) && vt::same_bits(oim[k], want_s[k].im)) << "split Norm " << k;
      }
      // Plain interleaved on bit-reversed data: layout 1 (interleaved), layout 0 (pair-split),
      // aligned and 8 (single 4) bytes off.
      if (sizeof(R) == 8 || n >= 6) {
        auto plain = vt::fn<void(R*, size_t, const R*, R*, int)>(
            named<R>(inv ? "zq_zors_cRadix4Inv_" : "zq_zors_cRadix4Fwd_", c).c_str());
        for (size_t off : {size_t(0), sizeof(R)})
          for (int layout : {1, 0}) {
            vt::Guarded<R> d(2 * len, off);
            for (long p = 0; p < len; ++p) d[2 * p] = x[rev(p, n)].re, d[2 * p + 1] = x[rev(p, n)].im;
            plain(d.data(), size_t(len), t.tw.p, work.p, layout);
            constexpr int W = 16 / sizeof(R);
            for (long p = 0; p < len; ++p) {
              // Layout 0 alternates W real and W imaginary parts. In double, element 5 has its
              // real part at 4*2 + 1 = 9 and its imaginary part at 11.
              const long at_re = layout == 1 ? 2 * p : 2 * W * (p / W) + p % W;
              const long at_im = layout == 1 ? 2 * p + 1 : at_re + W;
              ASSERT_TRUE(vt::same_bits(d[at_re], want_c[p].re) && vt::same_bits(d[at_im], want_c[p].im))
                  << "plain layout " << layout << " off " << off << " at " << p;
            }
          }
        // Plain split: the double first stage adds before it multiplies.
        auto crplain = vt::fn<void(R*, R*, int, const R*, R*)>(
            named<R>(inv ? "zq_zors_crRadix4Inv_" : "zq_zors_crRadix4Fwd_", r).c_str());
        std::vector<R> re(len), im(len);
        for (long p = 0; p < len; ++p) re[p] = x[rev(p, n)].re, im[p] = x[rev(p, n)].im;
        crplain(re.data(), im.data(), int(len), t.tw.p, work.p);
        for (long k = 0; k < len; ++k)
          ASSERT_TRUE(vt::same_bits(re[k], want_c[k].re) && vt::same_bits(im[k], want_c[k].im)) << "split plain " << k;
      }
    }
}
TEST(FftKernels, DoubleKernelsMatchTheModelBitForBit) { kernels_match_model<double>(); }
TEST(FftKernels, SingleKernelsMatchTheModelBitForBit) { kernels_match_model<float>(); }

TEST(FftKernels, EightPointsWithoutTables) {
  // Impulse at 1: exp(-+2 pi i k / 8), with the kernels' eighth-root constant.
  std::vector<double> x(16, 0.0), y(16);
  x[2] = 1;
  VEK_FN(zq_zors_cRadix4FwdNorm_64fc)(x.data(), y.data(), 8, nullptr, nullptr, nullptr);
  const double c = 0.7071067811865475;
  const double want[16] = {1, 0, c, -c, 0, -1, -c, -c, -1, 0, -c, c, 0, 1, c, c};
  // Compared by value, so a zero of either sign is accepted, unlike in the bitwise tests.
  for (int k = 0; k < 16; ++k) EXPECT_EQ(y[k], want[k]) << k;
  std::vector<float> xf(16, 0.0f), yf(16);
  xf[2] = 1;
  VEK_FN(zq_zors_cRadix4InvNorm_32fc)(xf.data(), xf.data(), 8, nullptr, nullptr, nullptr);
  const float s = 0.70710683f;
  const float wantf[16] = {1, 0, s, s, 0, 1, -s, s, -1, 0, -s, -s, 0, -1, s, -s};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(xf[k], wantf[k]) << k;
}

// ---- the recombination kernels against the formulas ----

// W(k) of a double table: small form pairs, or coarse x fine from M = 65536 on.
void table_twiddle(const double* t, int m, int k, double& wr, double& wi) {
  if (m < 65536) {
    const double* p = t + 4 * ((k - 1) / 2) + (k - 1) % 2;
    wr = p[0], wi = p[2];
    return;
  }
  // Splits k into 512*c + r with r from 1 to 512, not from 0, because the fine part starts at k =
  // 1. Thus k = 512 is c = 0, r = 512, and k = 513 is c = 1, r = 1; the complex product of both
  // parts gives W(k).
  const int c = (k - 1) / 512, r = (k - 1) % 512 + 1;
  const double* f = t + 4 * ((r - 1) / 2) + (r - 1) % 2;
  const double cr = t[1024 + 2 * c], ci = t[1024 + 2 * c + 1];
  wr = cr * f[0] - ci * f[2];
  wi = f[2] * cr + f[0] * ci;
}

TEST(FftKernels, DoubleRecombinationFollowsItsFormulas) {
  // Order 17 gives m = 65536 and so exercises the coarse-times-fine form; the other orders use the
  // small form.
  for (int order : {6, 7, 12, 17}) {
    const int n = 1 << order, m = n / 2;
    const std::vector<double> base = base_of<double>(std::max(order, 10));
    aligned_buf<double> fwd(n + 4096), inv(n + 4096);
    VEK_FN(zq_zors_initTabTwdRealRec_64f)(order, base.data(), std::max(order, 10), fwd.p);
    VEK_FN(zq_zors_initTabTwdCcsRec_64f)(order, base.data(), std::max(order, 10), inv.p);
    vt::Rng rng(order);
    std::vector<double> z(n), want(n);
    rng.fill(z.data(), n);
    // Forward, in place.
    want = z;
    // The indices k and m - k together cover 1 to m - 1, and element 0 keeps its input value from
    // the copy. At k = m/2 both name the same element, and the y result, stored last, stands.
    for (int k = 1; k <= m / 2; ++k) {
      const double ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * (m - k)], bi = z[2 * (m - k) + 1];
      double xr, xi, yr, yi;
      if (m < 65536) {
        double c, s;
        table_twiddle(fwd.p, m, k, c, s);
        // s holds 0.5 - 0.5*sin and c holds 0.5*cos. The extra 0.5 folds the half sum into the
        // product, so br + p equals 0.5*(ar + br) plus the rotated half difference with fewer
        // operations.
        const double dr = ar - br, si = ai + bi, p = c * si + s * dr, q = s * si - c * dr;
        xr = br + p, xi = q - bi, yr = ar - p, yi = q - ai;
      } else {
        double wr, wi;
        table_twiddle(fwd.p, m, k, wr, wi);
        // The large form yields the unscaled root, so the factor 1/2 is applied to the data here.
        const double u = 0.5 * ar + 0.5 * br, v = 0.5 * ai - 0.5 * bi, hr = 0.5 * ar - 0.5 * br, hi = 0.5 * ai + 0.5 * bi;
        const double t1 = hi * wr + hr * wi, t2 = hi * wi - hr * wr;
        xr = u + t1, xi = t2 + v, yr = u - t1, yi = t2 - v;
      }
      want[2 * k] = xr, want[2 * k + 1] = xi, want[2 * (m - k)] = yr, want[2 * (m - k) + 1] = yi;
    }
    vt::Guarded<double> d(n, 8);
    d.assign(z);
    VEK_FN(zq_zors_cRealRecombine_64f)(d.data(), m, 1, fwd.p);
    for (int i = 0; i < n; ++i) ASSERT_BITEQ(d[i], want[i]) << "forward order " << order << " at " << i;
    EXPECT_TRUE(d.canaries_intact());
    // Inverse, out of place and in place; destination positions 0 and 1 untouched.
    for (int k = 1; k <= m / 2; ++k) {
      const double ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * (m - k)], bi = z[2 * (m - k) + 1];
      double wr, wi;
      table_twiddle(inv.p, m, k, wr, wi);
      // Unlike the forward step, nothing is halved, so applying both to a pair doubles it.
      const double sr = ar + br, di = ai - bi, dr = ar - br, si = ai + bi;
      const double p = wi * dr - wr * si, q = wr * dr + wi * si;
      want[2 * k] = sr + p, want[2 * k + 1] = q + di, want[2 * (m - k)] = sr - p, want[2 * (m - k) + 1] = q - di;
    }
    // 11 and 12 are markers placed in both the expectation and the destinations; a kernel that
    // wrote or copied element 0 would replace them.
    want[0] = 11, want[1] = 12;
    vt::Guarded<double> o(n, 8);
    o[0] = 11, o[1] = 12;
    VEK_FN(zq_zors_cCcsRecombine_64f)(z.data(), o.data(), m, -1, inv.p);
    for (int i = 0; i < n; ++i) ASSERT_BITEQ(o[i], want[i]) << "inverse order " << order << " at " << i;
    std::vector<double> same = z;
    same[0] = 11, same[1] = 12;
    VEK_FN(zq_zors_cCcsRecombine_64f)(same.data(), same.data(), m, -1, inv.p);
    for (int i = 0; i < n; ++i) ASSERT_BITEQ(same[i], want[i]) << "inverse in place order " << order << " at " << i;
  }
}

}  // namespace
