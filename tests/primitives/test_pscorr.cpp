// The correlation building blocks of all five element kinds against long-double sums of their
// definitions: exact on small-integer data, within the dot-product bound gamma_n * sum |a||b| on
// random data, at every output offset within 16 bytes, with the inputs fenced to exactly the
// elements each kernel may read and canaries around the outputs; and the 16-bit pair sums, whose
// one overflowing pattern reads +2^31.
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "primitives/ps_corr.hpp"
#include "vek_test.hpp"

namespace {

using cld = std::complex<long double>;

enum class op { forw, back, last, first };
const char* const op_names[] = {"zq_ownForwFilter_", "zq_ownBackFilter_", "zq_ownLastTriangle_",
                                "zq_ownFirstTriangle_"};
constexpr op all_ops[] = {op::forw, op::back, op::last, op::first};
bool is_triangle(op o) { return o == op::last || o == op::first; }

// One element kind: input and output types and the name suffix.
template <class In, class Out>
struct kind {
  using in = In;
  using out = Out;
  using fn = void(const In*, const In*, int, Out*, int);
};
using k32f = kind<float, float>;
using k64f = kind<double, double>;
using k32fc = kind<vek_complex8, vek_complex8>;
using k64fc = kind<vek_complex16, vek_complex16>;
using k16s = kind<std::int16_t, float>;
template <class K>
const char* suffix();
template <>
const char* suffix<k32f>() {
  return "32f";
}
template <>
const char* suffix<k64f>() {
  return "64f";
}
template <>
const char* suffix<k32fc>() {
  return "32fc";
}
template <>
const char* suffix<k64fc>() {
  return "64fc";
}
template <>
const char* suffix<k16s>() {
  return "16s32f";
}

template <class T>
cld wide(const T& v) {
  if constexpr (std::is_integral_v<T>)
    return cld(static_cast<long double>(v), 0);
  else
    return cld(vt::re(v), vt::im(v));
}
template <class T>
long double magnitude(const T& v) {
  const cld w = wide(v);
  return std::fabs(w.real()) + std::fabs(w.imag());
}
template <class Out>
long double epsilon() {
  return std::numeric_limits<vt::real_of<Out>>::epsilon();
}

// The elements a kernel may read: the sliding sequence's extent (and where the kernel's a points
// into it), the taps' n.
struct extent {
  std::size_t sliding, start;
};
extent sliding_extent(op o, int n, int count) {
  switch (o) {
    case op::forw: return {std::size_t(n + count - 1), 0};
    case op::back: return {std::size_t(n + count - 1), std::size_t(count - 1)};
    default: return {std::size_t(n), 0};
  }
}

// Output j of the operation over A (the whole readable sliding extent, a = A + start) and b, with
// the bound sum |a||b|. For the first triangle output j lands at out[count-1-j]; the model answers
// by address, position p of the output array.
template <class K>
void model(op o, const typename K::in* A, const typename K::in* b, int n, int count, int p, cld& value,
           long double& bound) {
  value = 0;
  bound = 0;
  const bool conj_sliding = o == op::back || o == op::first;
  const int j = o == op::first ? count - 1 - p : p;
  const int taps = is_triangle(o) ? n - j : n;
  for (int i = 0; i < taps; ++i) {
    const auto& x = o == op::back ? A[count - 1 + i - j] : A[i + j];
    cld xa = wide(x), xb = wide(b[i]);
    value += conj_sliding ? std::conj(xa) * xb : xa * std::conj(xb);
    bound += magnitude(x) * magnitude(b[i]);
  }
}

template <class K>
typename K::fn* kernel(op o) {
  return vt::fn<typename K::fn>((std::string(op_names[int(o)]) + suffix<K>()).c_str());
}

template <class T>
void fill(std::vector<T>& v, vt::Rng& rng, bool small_integers) {
  for (auto& x : v) {
    if constexpr (std::is_integral_v<T>) {
      x = small_integers ? static_cast<T>(std::lround(rng.uniform(-4.5, 4.5)))
                         : static_cast<T>(std::lround(rng.uniform(-32768.0, 32767.0)));
    } else {
      auto r = [&] { return small_integers ? std::round(rng.uniform(-4.5, 4.5)) : rng.uniform(); };
      const double re = r(), im = r();
      x = vt::make<T>(re, im);
    }
  }
}

// One run of one operation: inputs fenced, the output at byte offset off with canaries, prefilled
// with NaN (or a large integer-valued garbage) so that every output must be written.
template <class K>
void check_run(op o, int n, int count, std::size_t off, bool small_integers, vt::Rng& rng) {
  using in = typename K::in;
  using out = typename K::out;
  const extent e = sliding_extent(o, n, count);
  std::vector<in> av(e.sliding), bv(static_cast<std::size_t>(n));
  fill(av, rng, small_integers);
  fill(bv, rng, small_integers);
  vt::Guarded<in> A(e.sliding, 0), B(static_cast<std::size_t>(n), 2 * sizeof(in));
  A.assign(av);
  B.assign(bv);
  vt::Guarded<out> dst(static_cast<std::size_t>(count), off);
  for (int p = 0; p < count; ++p) dst[p] = vt::make<out>(std::nan(""), -1e30);
  out* arg = o == op::first ? dst.data() + (count - 1) : dst.data();
  {
    vt::ReadFence<in> fa(A), fb(B);
    kernel<K>(o)(A.data() + e.start, B.data(), n, arg, count);
  }
  ASSERT_TRUE(dst.canaries_intact()) << op_names[int(o)] << suffix<K>() << " n=" << n << " count=" << count;
  for (int p = 0; p < count; ++p) {
    cld want;
    long double bound;
    model<K>(o, A.data(), B.data(), n, count, p, want, bound);
    const cld got = wide(dst[p]);
    const long double err = std::abs(got - want);
    // The dot-product bound gamma_m * sum |a||b|, m the products in each part's sum (n, or 2n for a
    // complex part), gamma_m = m u / (1 - m u): it holds whatever the order of the additions.
    const long double u = epsilon<out>() / 2, m = (vt::is_complex<out> ? 2.0L : 1.0L) * n;
    const long double limit = small_integers ? 0.0L : m * u / (1 - m * u) * bound;
    ASSERT_LE(err, limit) << op_names[int(o)] << suffix<K>() << " n=" << n << " count=" << count << " offset=" << off
                          << " output " << p << ": got (" << double(got.real()) << ", " << double(got.imag())
                          << ") want (" << double(want.real()) << ", " << double(want.imag()) << ")";
  }
}

template <class K>
class CorrBlocks : public ::testing::Test {};
using Kinds = ::testing::Types<k32f, k64f, k32fc, k64fc, k16s>;
TYPED_TEST_SUITE(CorrBlocks, Kinds);

// Tap counts and output counts around every switch: the unit and block widths of each kind
// (1, 2, 4, 8 outputs per register unit; 4 to 32 per block), odd and even taps, the triangles'
// edges and count = n.
const int tap_counts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 31, 32, 33, 64, 67};
const int output_counts[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 64, 65, 70};

TYPED_TEST(CorrBlocks, SmallIntegersExactly) {
  vt::Rng rng(11);
  for (op o : all_ops)
    for (int n : tap_counts)
      for (int count : output_counts) {
        if (is_triangle(o) && count > n) continue;
        check_run<TypeParam>(o, n, count, 0, true, rng);
        if (this->HasFatalFailure()) return;
      }
}

TYPED_TEST(CorrBlocks, RandomWithinEpsAtEveryOutputOffset) {
  using out = typename TypeParam::out;
  vt::Rng rng(12);
  for (std::size_t off = 0; off < 16; off += sizeof(vt::real_of<out>))
    for (op o : all_ops)
      for (int n : {1, 3, 7, 8, 33, 64, 150})
        for (int count : {1, 5, 8, 17, 33, 64, 100}) {
          if (is_triangle(o) && count > n) continue;
          check_run<TypeParam>(o, n, count, off, false, rng);
          if (this->HasFatalFailure()) return;
        }
}

// Outputs that held other values hold exactly the sums: a second run over the first's results
// gives the same bits.
TYPED_TEST(CorrBlocks, RunsOverwriteTheirOutputs) {
  using in = typename TypeParam::in;
  using out = typename TypeParam::out;
  vt::Rng rng(13);
  const int n = 40, count = 37;
  for (op o : all_ops) {
    const extent e = sliding_extent(o, n, count);
    std::vector<in> a(e.sliding), b(n);
    fill(a, rng, false);
    fill(b, rng, false);
    std::vector<out> first(count), second(count);
    for (auto& v : second) v = vt::make<out>(123.0, 4.0);
    out* p1 = o == op::first ? first.data() + count - 1 : first.data();
    out* p2 = o == op::first ? second.data() + count - 1 : second.data();
    kernel<TypeParam>(o)(a.data() + e.start, b.data(), n, p1, count);
    kernel<TypeParam>(o)(a.data() + e.start, b.data(), n, p2, count);
    for (int p = 0; p < count; ++p) EXPECT_BITEQ(first[p], second[p]);
  }
}

// The edge cases of the definitions: one tap, the last output of a full triangle, count 1.
TYPED_TEST(CorrBlocks, EdgesOfTheDefinitions) {
  using in = typename TypeParam::in;
  using out = typename TypeParam::out;
  vt::Rng rng(14);
  std::vector<in> a(64), b(16);
  fill(a, rng, true);
  fill(b, rng, true);
  // n = 1: dst[j] = a[j] b*[0].
  std::vector<out> d(40);
  kernel<TypeParam>(op::forw)(a.data(), b.data(), 1, d.data(), 40);
  for (int j = 0; j < 40; ++j) {
    const cld want = wide(a[j]) * std::conj(wide(b[0]));
    EXPECT_EQ(wide(d[j]), want) << j;
  }
  // count = n: the last triangle ends with a[n-1] b*[0], the first triangle's lowest output is
  // a*[n-1] b[0] and last[0] is the full sum.
  const int n = 16;
  std::vector<out> t(n);
  kernel<TypeParam>(op::last)(a.data(), b.data(), n, t.data(), n);
  EXPECT_EQ(wide(t[n - 1]), wide(a[n - 1]) * std::conj(wide(b[0])));
  kernel<TypeParam>(op::first)(a.data(), b.data(), n, t.data() + n - 1, n);
  EXPECT_EQ(wide(t[0]), std::conj(wide(a[n - 1])) * wide(b[0]));
  cld full = 0;
  for (int i = 0; i < n; ++i) full += std::conj(wide(a[i])) * wide(b[i]);
  EXPECT_EQ(wide(t[n - 1]), full);
  // count = 1 (real kinds): forward, backward and last triangle all give the full sum.
  if constexpr (!vt::is_complex<out>) {
    cld dotv = 0;
    for (int i = 0; i < n; ++i) dotv += wide(a[i]) * wide(b[i]);
    for (op o : {op::forw, op::back, op::last}) {
      out one;
      kernel<TypeParam>(o)(a.data(), b.data(), n, &one, 1);
      EXPECT_EQ(wide(one), dotv) << op_names[int(o)];
    }
  }
}

// Complex n = count = 1, a = i, b = 1: the kinds that conjugate the taps give i, those that
// conjugate the sliding sequence -i.
TEST(CorrBlocksComplex, ConjugatedFactor) {
  auto one = [](auto fwd, auto bwd, auto last, auto first, auto a, auto b) {
    decltype(a) d;
    fwd(&a, &b, 1, &d, 1);
    EXPECT_EQ(d.re, 0);
    EXPECT_EQ(d.im, 1);
    last(&a, &b, 1, &d, 1);
    EXPECT_EQ(d.im, 1);
    bwd(&a, &b, 1, &d, 1);
    EXPECT_EQ(d.re, 0);
    EXPECT_EQ(d.im, -1);
    first(&a, &b, 1, &d, 1);
    EXPECT_EQ(d.im, -1);
  };
  one(VEK_FN(zq_ownForwFilter_32fc), VEK_FN(zq_ownBackFilter_32fc), VEK_FN(zq_ownLastTriangle_32fc),
      VEK_FN(zq_ownFirstTriangle_32fc), vek_complex8{0, 1}, vek_complex8{1, 0});
  one(VEK_FN(zq_ownForwFilter_64fc), VEK_FN(zq_ownBackFilter_64fc), VEK_FN(zq_ownLastTriangle_64fc),
      VEK_FN(zq_ownFirstTriangle_64fc), vek_complex16{0, 1}, vek_complex16{1, 0});
}

// 16-bit pair sums: the taps are used as they stand, and the one pair sum that overflows 32 bits
// (four -32768, 2^31) is read as +2^31, on every path: the single dot product, the vector blocks
// and the triangles' edges.
TEST(CorrBlocks16s, OverflowingPairSumReadsPlusTwoToThe31) {
  auto forw = VEK_FN(zq_ownForwFilter_16s32f);
  auto back = VEK_FN(zq_ownBackFilter_16s32f);
  auto last = VEK_FN(zq_ownLastTriangle_16s32f);
  auto first = VEK_FN(zq_ownFirstTriangle_16s32f);
  std::vector<std::int16_t> m(256, -32768);
  float d = 0;
  forw(m.data(), m.data(), 2, &d, 1);
  EXPECT_EQ(d, 2147483648.0f);
  last(m.data(), m.data(), 2, &d, 1);
  EXPECT_EQ(d, 2147483648.0f);
  std::vector<float> out(8);
  forw(m.data(), m.data(), 12, out.data(), 8);
  for (float v : out) EXPECT_EQ(v, 12884901888.0f);
  last(m.data(), m.data(), 12, out.data(), 8);
  EXPECT_EQ(out[0], 12884901888.0f);
  for (int j = 0; j < 8; ++j) EXPECT_EQ(out[j], float(12 - j) * 1073741824.0f) << j;
  // Every kernel over long runs of -32768: each output is its tap count times 2^30, exact.
  for (int n : {2, 7, 12, 40, 41})
    for (int count : {1, 8, 9, 33, 40}) {
      std::vector<float> o(count);
      forw(m.data(), m.data(), n, o.data(), count);
      for (int j = 0; j < count; ++j) ASSERT_EQ(o[j], float(n) * 1073741824.0f) << n << " " << count << " " << j;
      back(m.data() + count - 1, m.data(), n, o.data(), count);
      for (int j = 0; j < count; ++j) ASSERT_EQ(o[j], float(n) * 1073741824.0f) << n << " " << count << " " << j;
      if (count > n) continue;
      last(m.data(), m.data(), n, o.data(), count);
      for (int j = 0; j < count; ++j) ASSERT_EQ(o[j], float(n - j) * 1073741824.0f) << n << " " << count << " " << j;
      first(m.data(), m.data(), n, o.data() + count - 1, count);
      for (int j = 0; j < count; ++j) ASSERT_EQ(o[count - 1 - j], float(n - j) * 1073741824.0f) << n << " " << count;
    }
  // Extremes of both signs: pairs of -32768 with 32767 stay inside 32 bits; against exact sums
  // (one rounding of each pair sum to a float, then sums of a few such floats).
  std::vector<std::int16_t> a(64), b(16);
  for (int i = 0; i < 64; ++i) a[i] = i % 3 == 0 ? 32767 : -32768;
  for (int i = 0; i < 16; ++i) b[i] = i % 2 == 0 ? -32768 : 32767;
  std::vector<float> o(40);
  forw(a.data(), b.data(), 16, o.data(), 40);
  for (int j = 0; j < 40; ++j) {
    long double want = 0, bound = 0;
    for (int i = 0; i < 16; ++i) {
      want += static_cast<long double>(a[i + j]) * b[i];
      bound += std::fabs(static_cast<long double>(a[i + j]) * b[i]);
    }
    EXPECT_LE(std::fabs(o[j] - want), bound * std::numeric_limits<float>::epsilon()) << j;
  }
}

}  // namespace
