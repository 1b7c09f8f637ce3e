// The real DFT engine of one dimension.
// - The codelets' method: the scheme instantiated with a counting arithmetic gives the operation
//   counts of every length, and the same values as the library's precision.
// - The codelets against FFTW in every layout, both precisions: the same bits in place and out of
//   place; CCS zeros at places 1 and n + 1 (-0.0 and NaN under the scale); places 1 and n + 1
//   never read; the scale a separate multiplication skipped at 1; Perm rows under
//   `real_codelet_format`.
// - The transposing row copies against their index definition, nothing outside touched.
// - Through the public layer: batches, strides and distances of every format and storage against
//   FFTW's guru r2c and c2r; every transform bit for bit equal to the same transform alone.
// - Failures: each allocation refused in turn (status 1, nothing live), a failing 1-D function on
//   a chosen row (its status, nothing of its block written).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dft/dft_node.hpp"
#include "dft/kernel/real/codelet_scheme.hpp"
#include "dft/kernel/real/real_engine.hpp"
#include "dft_support.hpp"
#include "vek_test.hpp"

namespace {

using i64 = int64_t;
namespace scheme = vek::dft::real_scheme;

// Shorthand for the FFTW wrapper of precision R. `run` takes the direction, the transform
// dimensions and then the batch dimensions, each as length, input stride and output stride; a
// batch entry has the count in place of the length and the two distances in place of the strides.
// Distances on the complex side count complex elements.
template <class R> const dftt::fftw_real<R>& fftw() { return dftt::fftw_real_of<R>(); }

template <class R> double eps() { return std::numeric_limits<R>::epsilon(); }
// Tolerance that grows with the logarithm of the length: 8 eps at n = 1, and 8 * (1 + 6) = 56 eps
// at n = 64. Most tests divide the largest error by the largest reference value before comparing;
// the round trips that recover x compare the absolute error instead.
template <class R> double bound(i64 n) { return 8 * eps<R>() * (1 + std::log2(static_cast<double>(n))); }

// Where X_k of one spectrum lies (real part; the imaginary part at the next place, -1 for none).
struct spot {
  // Offsets in reals from the start of one spectrum. The caller must test `im` before indexing
  // with it, because -1 marks a value that is real by symmetry and has no imaginary place to read.
  i64 re, im;
};
// Only k from 0 to n / 2 is meaningful, since the remaining values follow by conjugation. For n =
// 8, X_3 lies at 6, 7 under 54, at 5, 6 under 55 and at 6, 7 under 56, while the real X_4 lies at
// 8, 7 and 1. For odd n there is no middle value and 55 and 56 agree: with n = 5, X_2 is at 3, 4
// in both. Callers pass 54 for format 57 and for the complex storage.
spot place_of(int format, i64 n, i64 k) {
  if (format == 54) return {2 * k, (k == 0 || 2 * k == n) ? -1 : 2 * k + 1};
  if (k == 0) return {0, -1};
  if (2 * k == n) return {format == 56 ? 1 : n - 1, -1};
  const i64 re = format == 55 || n % 2 == 1 ? 2 * k - 1 : 2 * k;
  return {re, re + 1};
}

// ---------------- the scheme's operation counts ----------------
struct tally_t {
  // Additions and subtractions share `add`. Doublings have their own counter so that the backward
  // scheme's additions can be checked apart from them.
  int add = 0, mul = 0, twice = 0;
};
// The counting functions are static and have no object to count into, so the counts gather here.
// `count_case` must clear it just before each direction; otherwise the backward counts would
// include the forward ones.
thread_local tally_t tally;
struct counted {
  // The value travels along with the count, so one run of the scheme checks both the number of
  // operations and the result. Long double leaves room for a tight tolerance once the result is
  // cast to double.
  long double v;
};
// The arithmetic policy given to the scheme in place of the library's own. The scheme reaches its
// arithmetic through these functions, so each call made by the scheme is one counted operation,
// apart from negations and constants.
struct counting {
  using value = counted;
  // The comma operator bumps the counter first and then yields the value, which keeps the function
  // a single expression.
  static counted add(counted a, counted b) { return ++tally.add, counted{a.v + b.v}; }
  static counted sub(counted a, counted b) { return ++tally.add, counted{a.v - b.v}; }
  static counted mul(counted a, counted b) { return ++tally.mul, counted{a.v * b.v}; }
  static counted twice(counted a) { return ++tally.twice, counted{a.v + a.v}; }
  // A sign change is left out of the tally, so the expected numbers in the test do not include
  // negations.
  static counted neg(counted a) { return counted{-a.v}; }
  // Constants are picked by a template argument and fetched without touching the tally; only the
  // multiplication that uses one is counted.
  template <int T> static counted cos_of() { return {scheme::cos_64th(T)}; }
  template <int T> static counted sin_of() { return {scheme::sin_64th(T)}; }
};

// The expected numbers come as forward additions and multiplications, then backward additions,
// doublings and multiplications. The forward must use no doubling at all. Mind the order when
// editing the table: doublings stand before multiplications on the backward side.
template <int N> void count_case(int fadd, int fmul, int badd, int btwice, int bmul) {
  // The spectrum arrays start at zero, so the imaginary parts of X_0 and X_(N/2) have a defined
  // value when the backward scheme is handed the arrays, whether or not the forward wrote them.
  counted x[N], Xr[N / 2 + 1] = {}, Xi[N / 2 + 1] = {}, y[N];
  vt::Rng rng(N);
  // The input comes from a generator seeded with the length, so a failing length fails again with
  // the same numbers.
  for (auto& v : x) v.v = rng.uniform();
  tally = {};
  scheme::forward<counting, N, 1>(x, Xr, Xi);
  EXPECT_EQ(tally.add, fadd) << N;
  EXPECT_EQ(tally.mul, fmul) << N;
  EXPECT_EQ(tally.twice, 0) << N;
  // The values are the DFT (long double arithmetic against the definition).
  for (int k = 0; k <= N / 2; ++k) {
    long double re = 0, im = 0;
    for (int j = 0; j < N; ++j) {
      const long double a = -2 * 3.14159265358979323846264338327950288L * j * k / N;
      re += x[j].v * std::cos(a), im += x[j].v * std::sin(a);
    }
    EXPECT_NEAR(static_cast<double>(Xr[k].v), static_cast<double>(re), 1e-15) << N << " " << k;
    // X_0 and X_(N/2) of real input are real, so their imaginary entries are not part of the
    // scheme's result and are not compared.
    if (k != 0 && 2 * k != N) EXPECT_NEAR(static_cast<double>(Xi[k].v), static_cast<double>(im), 1e-15) << N << " " << k;
  }
  tally = {};
  // The backward takes the spectrum just computed and is not normalised: it returns N times the
  // input, hence the division by N in the check below.
  scheme::backward<counting, N, 1>(Xr, Xi, y);
  EXPECT_EQ(tally.add, badd) << N;
  EXPECT_EQ(tally.twice, btwice) << N;
  EXPECT_EQ(tally.mul, bmul) << N;
  for (int j = 0; j < N; ++j) EXPECT_NEAR(static_cast<double>(y[j].v / N), static_cast<double>(x[j].v), 1e-15) << N;
}

// Exact counts, so any change to the scheme's factorisation shows here even when its values stay
// right. The backward doublings follow N - 2: 0, 2, 6, 14, 30, 62. Up to 32 both directions need
// equal additions and multiplications; at 64 the backward needs 4 fewer additions and 8 fewer
// multiplications.
TEST(RealCodeletScheme, OperationCountsAndValues) {
  count_case<2>(2, 0, 2, 0, 0);
  count_case<4>(6, 0, 6, 2, 0);
  count_case<8>(20, 2, 20, 6, 2);
  count_case<16>(58, 12, 58, 14, 12);
  count_case<32>(156, 42, 156, 30, 42);
  count_case<64>(398, 132, 394, 62, 124);
}

// ---------------- the codelets ----------------
dft_node codelet_node(i64 n, int format, int storage, bool inplace, double fscale = 1, double bscale = 1) {
  dft_node q;
  // The node is built by hand instead of by a commit, so every field not set below must start at
  // zero. Tests that rely on this include those that switch `real_codelet_format` on and compare
  // with a node where it stays 0.
  std::memset(&q, 0, sizeof q);
  q.length = n;
  q.packed_format = format;
  q.conjugate_even_storage = storage;
  // 43 is in place and 44 out of place throughout the tests. A codelet is told its placement by
  // the node as well as by the pointers it gets, so both must agree in a call.
  q.placement = inplace ? 43 : 44;
  q.committed_rank = 1;
  q.forward_scale = fscale, q.backward_scale = bscale;
  // The scales are held twice, in double and in float, so one node can serve the codelets of
  // either precision.
  q.forward_scale_f = static_cast<float>(fscale), q.backward_scale_f = static_cast<float>(bscale);
  return q;
}

// The forward and backward codelet of one length and one precision, called directly without a
// descriptor.
struct codelet_pair {
  i64 n;
  kernel_1d_fn f, b;
};
template <class R> std::vector<codelet_pair> codelets() {
  std::vector<codelet_pair> v;
// The library's own list of lengths expands this macro once per length, so a length added there is
// tested without editing this function. The size of R picks the double or the single names, and
// `if constexpr` drops the other branch.
#define VEK_PAIR(N)                                                                           \
  if constexpr (sizeof(R) == 8) v.push_back({N, VEK_FN(vek_dft_qj_xd_f##N##_1df), VEK_FN(vek_dft_qj_xd_f##N##_1db)}); \
  else v.push_back({N, VEK_FN(vek_dft_qj_xs_f##N##_1df), VEK_FN(vek_dft_qj_xs_f##N##_1db)});
  VEK_REAL_CODELET_LENGTHS(VEK_PAIR)
#undef VEK_PAIR
  return v;
}

// Compares bytes, not values: 0.0 and -0.0 differ here, and two NaNs are equal when their bits
// are. That is the right test for the claims of identical results, where a numerical comparison
// would hide a changed sign or accept a last-bit difference through a tolerance.
template <class R> bool same(const R* a, const R* b, i64 n) { return std::memcmp(a, b, static_cast<size_t>(n) * sizeof(R)) == 0; }

// For each length one FFTW spectrum serves every format and storage. Within a layout the unscaled
// out-of-place forward result `out` becomes the reference: the in-place call, the scaled calls and
// the backward input are all derived from it, so its accuracy is checked against FFTW first.
template <class R> void codelets_case() {
  vt::Rng rng(3);
  const R sentinel = R(7.25);
  for (const codelet_pair& c : codelets<R>()) {
    const i64 n = c.n, half = n / 2;
    std::vector<R> x(static_cast<size_t>(n));
    rng.fill(x.data(), x.size());
    std::vector<std::complex<R>> ref(static_cast<size_t>(half + 1));
    // FFTW gets a copy, so `x` stays the untouched input for all the comparisons that follow.
    std::vector<R> xin = x;
    fftw<R>().run(true, {{static_cast<int>(n), 1, 1}}, {}, xin.data(), ref.data());
    for (int storage : {40, 39})
      for (int format : {54, 55, 56, 57}) {
        // Storage 39 gives layout 54 with the other formats already, and format 57 is therefore
        // run with storage 40 alone.
        if (storage == 39 && format == 57) continue;
        SCOPED_TRACE(::testing::Message() << n << " format " << format << " storage " << storage << " " << sizeof(R));
        const int layout = storage == 39 || format == 57 ? 54 : format;  // the effective layout
        // Layout 54 holds n / 2 + 1 full pairs, two reals more than the input: 10 places for n =
        // 8, where the packed layouts use 8. The arrays below have n + 4 places, which leaves 2 or
        // 4 sentinels behind the spectrum to reveal a write past its end.
        const i64 places = layout == 54 ? n + 2 : n;
        dft_node q = codelet_node(n, format, storage, false);
        // Out of place, then in place: the same bits; exactly `places` written.
        std::vector<R> out(static_cast<size_t>(n + 4), sentinel), in = x, inplace(static_cast<size_t>(n + 4), sentinel);
        ASSERT_EQ(c.f(in.data(), out.data(), &q, nullptr), 0);
        // Out of place the codelet must leave its input as it was, and the same `x` is passed
        // straight to later calls.
        EXPECT_TRUE(same(in.data(), x.data(), n));
        std::copy(x.begin(), x.end(), inplace.begin());
        dft_node qi = codelet_node(n, format, storage, true);
        ASSERT_EQ(c.f(inplace.data(), inplace.data(), &qi, nullptr), 0);
        // The comparison runs over all n + 4 places. The tail of the in-place array was also
        // filled with the sentinel, so this shows as well that the in-place call writes nothing
        // behind its spectrum.
        EXPECT_TRUE(same(out.data(), inplace.data(), n + 4));
        for (i64 p = places; p < n + 4; ++p) EXPECT_EQ(out[static_cast<size_t>(p)], sentinel);
        double err = 0, size = 0;
        for (i64 k = 0; k <= half; ++k) {
          const spot s = place_of(layout, n, k);
          const std::complex<double> got(out[static_cast<size_t>(s.re)], s.im < 0 ? 0.0 : out[static_cast<size_t>(s.im)]);
          // The largest error over the whole spectrum is set against the largest reference value,
          // not against each value's own size. A small X_k carries rounding from the large inputs,
          // so a relative bound per element would be too strict.
          err = std::max(err, std::abs(got - std::complex<double>(ref[static_cast<size_t>(k)])));
          size = std::max(size, std::abs(std::complex<double>(ref[static_cast<size_t>(k)])));
        }
        EXPECT_LT(err / size, bound<R>(n));
        if (layout == 54) {
          // These are the imaginary places of X_0 and X_(n/2). The bit comparison asks for +0.0,
          // which a plain equality would not tell from -0.0.
          EXPECT_BITEQ(out[1], R(0));
          EXPECT_BITEQ(out[static_cast<size_t>(n + 1)], R(0));
        }
        // The scale: one multiplication of each written place; -1 leaves -0.0 at the CCS zeros, NaN
        // makes every written place NaN.
        for (double s : {-1.0, 0.5, std::nan("")}) {
          dft_node qs = codelet_node(n, format, storage, false, s, 1);
          std::vector<R> scaled(static_cast<size_t>(n + 4), sentinel);
          ASSERT_EQ(c.f(x.data(), scaled.data(), &qs, nullptr), 0);
          // The expected value is the unscaled result times the scale, rounded in R. A scale
          // merged into the codelet's last arithmetic step could round differently and would not
          // give these bits.
          for (i64 p = 0; p < places; ++p) EXPECT_BITEQ(scaled[static_cast<size_t>(p)], out[static_cast<size_t>(p)] * static_cast<R>(s));
          for (i64 p = places; p < n + 4; ++p) EXPECT_EQ(scaled[static_cast<size_t>(p)], sentinel);
          if (layout == 54 && s == -1.0) EXPECT_TRUE(std::signbit(scaled[1]) && scaled[1] == 0);
        }
        // Backward: n x; places 1 and n + 1 of CCS never read; in place the same bits.
        std::vector<R> spectrum(out.begin(), out.begin() + places), back(static_cast<size_t>(n + 4), sentinel);
        if (layout == 54) spectrum[1] = spectrum[static_cast<size_t>(n + 1)] = std::numeric_limits<R>::quiet_NaN();
        ASSERT_EQ(c.b(spectrum.data(), back.data(), &q, nullptr), 0);
        for (i64 p = n; p < n + 4; ++p) EXPECT_EQ(back[static_cast<size_t>(p)], sentinel);
        double berr = 0;
        for (i64 j = 0; j < n; ++j)
          berr = std::max(berr, std::abs(static_cast<double>(back[static_cast<size_t>(j)]) / n - x[static_cast<size_t>(j)]));
        EXPECT_LT(berr, bound<R>(n));
        std::vector<R> back_in = spectrum;
        // For the packed layouts the vector grows from n to n + 2 places; for layout 54 it already
        // has that size and stays as it is. Only the n real outputs are compared, since the two
        // extra places are not part of the result.
        back_in.resize(static_cast<size_t>(n + 2), sentinel);
        ASSERT_EQ(c.b(back_in.data(), back_in.data(), &qi, nullptr), 0);
        EXPECT_TRUE(same(back_in.data(), back.data(), n));
        // The backward scale; in place with CCS positions it also multiplies places n and n + 1.
        for (bool ip : {false, true}) {
          dft_node qs = codelet_node(n, format, storage, ip, 1, 0.25);
          std::vector<R> src = spectrum, dst(static_cast<size_t>(n + 4), sentinel);
          // The packed layouts get the value 3 in places n and n + 1, so the check below can see
          // whether the scaling loop ran past n. `before` keeps the array as it was, because in
          // place the call overwrites it.
          src.resize(static_cast<size_t>(n + 2), R(3));
          const std::vector<R> before = src;
          R* o = ip ? src.data() : dst.data();
          ASSERT_EQ(c.b(src.data(), o, &qs, nullptr), 0);
          for (i64 j = 0; j < n; ++j) EXPECT_BITEQ(o[j], back[static_cast<size_t>(j)] * R(0.25));
          // For n = 8 the in-place scaling covers 10 places in layout 54: places 8 and 9 come out
          // as their old input times 0.25, though they are not part of the real result. In the
          // packed layouts place 8 must keep its 3, and out of place the sentinel must survive.
          if (ip && layout == 54)
            for (i64 p = n; p < n + 2; ++p) EXPECT_BITEQ(o[p], before[static_cast<size_t>(p)] * R(0.25));
          if (ip && layout != 54) EXPECT_BITEQ(o[n], before[static_cast<size_t>(n)]);
          if (!ip) EXPECT_EQ(dst[static_cast<size_t>(n)], sentinel);
        }
        // Perm rows: with `real_codelet_format` 1 a backward member reads Perm whatever the format.
        if (format == 54 || format == 57) {
          // The same Perm row goes through the backward codelet twice: once with a node that names
          // format 56, and once with a node of the current format with `real_codelet_format` set.
          // Equal bits show that the flag overrides the node's format and storage.
          dft_node qp = codelet_node(n, 56, 40, false);
          std::vector<R> perm(static_cast<size_t>(n));
          ASSERT_EQ(c.f(x.data(), perm.data(), &qp, nullptr), 0);
          std::vector<R> a(static_cast<size_t>(n), sentinel), b(static_cast<size_t>(n), sentinel);
          ASSERT_EQ(c.b(perm.data(), a.data(), &qp, nullptr), 0);
          dft_node qr = codelet_node(n, format, storage, false);
          qr.real_codelet_format = 1;
          ASSERT_EQ(c.b(perm.data(), b.data(), &qr, nullptr), 0);
          EXPECT_TRUE(same(a.data(), b.data(), n));
        }
      }
  }
}

TEST(RealCodelets, EveryLayoutAgainstFftw) {
  codelets_case<double>();
  codelets_case<float>();
}

TEST(RealCodelets, SelectorsInstallByLength) {
  // The list mixes lengths that have a codelet (2, 4, 8, 16, 32, 64) with ones that do not: 1 lies
  // below the range, 128 above it, and 3 and 12 are not powers of two.
  for (i64 n : {1, 2, 3, 4, 8, 12, 16, 32, 64, 128}) {
    for (int placement : {43, 44}) {
      dft_node q = codelet_node(n, 54, 40, placement == 43);
      // The helper builds rank 1 nodes. The expectations on `real_codelet_format` below are
      // checked for rank 2 in both nodes of this loop.
      q.committed_rank = 2;
      // Any function address will do as a marker: it is compared and not called. A selector that
      // installs nothing must leave it in place.
      auto sentinel = reinterpret_cast<kernel_1d_fn>(&codelet_node);
      q.d1d_forward = q.d1d_backward = q.s1d_forward = q.s1d_backward = sentinel;
      // Set to 1 first so that the clearing is visible. The selectors are expected to clear it,
      // and to answer 0, for lengths without a codelet too.
      q.uses_primitives = 1;
      EXPECT_EQ(VEK_FN(vek_dft_qj_set_codelet_df)(&q), 0);
      EXPECT_EQ(VEK_FN(vek_dft_qj_set_codelet_db)(&q), 0);
      EXPECT_EQ(VEK_FN(vek_dft_qj_set_codelet_sf)(&q), 0);
      EXPECT_EQ(VEK_FN(vek_dft_qj_set_codelet_sb)(&q), 0);
      EXPECT_EQ(q.uses_primitives, 0);
      EXPECT_EQ(q.real_codelet_format, placement == 44 ? 1 : 0);
      // The bit test accepts powers of two: 16 & 15 is 0, while 12 & 11 is 8. Together with the
      // range this is the set of lengths whose function pointers must change.
      const bool member = n >= 2 && n <= 64 && (n & (n - 1)) == 0;
      EXPECT_EQ(q.d1d_forward != sentinel, member) << n;
      EXPECT_EQ(q.s1d_backward != sentinel, member) << n;
      // Complex-complex storage is CCS whatever the packed format: Perm rows out of place too.
      dft_node p = codelet_node(n, 55, 39, placement == 43);
      p.committed_rank = 2;
      VEK_FN(vek_dft_qj_set_codelet_db)(&p);
      EXPECT_EQ(p.real_codelet_format, placement == 44 ? 1 : 0);
    }
  }
}

// ---------------- the transposing row copies ----------------
template <class E> void row_copy_case(int k, const std::string& name) {
  using gather_fn = void (*)(void*, const i64*, const i64*, i64, void*);
  using scatter_fn = void (*)(void*, const i64*, const i64*, i64, void*, dft_node*);
  auto g = reinterpret_cast<gather_fn>(vt::kernel_or_die(name.c_str()));
  // The scattering partner's name has `_back` before the last underscore: `..._ddcopy_4` becomes
  // `..._ddcopy_back_4`. The width must therefore stay the last part of the name.
  const std::string back = name.substr(0, name.rfind('_')) + "_back" + name.substr(name.rfind('_'));
  auto s = reinterpret_cast<scatter_fn>(vt::kernel_or_die(back.c_str()));
  for (i64 count : {0, 1, 2, 3, 4, 5, 7, 9, 18})
    for (i64 stride : {i64{k}, i64{k} + 1, i64{k} + 3})
      for (i64 pitch : {count, count + 3}) {
        // Extents up to the last touched element. With k = 4, count = 3, stride = 5 and pitch = 6
        // the user side needs 2 * 5 + 4 = 14 elements and the row side 3 * 6 + 3 = 21. A count of
        // 0 would give no elements, so both are held to at least 1.
        const i64 user = std::max<i64>(1, (count - 1) * stride + k), rows = std::max<i64>(1, (k - 1) * pitch + count);
        vt::Guarded<E> a(static_cast<size_t>(user), 8), b(static_cast<size_t>(rows), 8);
        for (i64 i = 0; i < user; ++i) a[static_cast<size_t>(i)] = static_cast<E>(i + 1);
        // One side is positive and the other negative, and the values on a side are all different,
        // so a misplaced or missing element cannot match by chance.
        for (i64 i = 0; i < rows; ++i) b[static_cast<size_t>(i)] = static_cast<E>(-1 - i);
        const auto b0 = b.values();
        g(a.data(), &stride, &count, pitch, b.data());
        std::vector<char> hit(static_cast<size_t>(rows), 0);
        // Element r of transform i moves from i * stride + r to r * pitch + i, which makes each
        // row contiguous for the 1-D function. The gathering copy is expected to do nothing for
        // counts below 2; then no place is marked in `hit` and the whole row array must be
        // unchanged.
        for (i64 i = 0; count >= 2 && i < count; ++i)
          for (int r = 0; r < k; ++r) {
            ASSERT_BITEQ(b[static_cast<size_t>(r * pitch + i)], a[static_cast<size_t>(i * stride + r)]) << name << " " << count;
            hit[static_cast<size_t>(r * pitch + i)] = 1;
          }
        for (i64 i = 0; i < rows; ++i)
          if (!hit[static_cast<size_t>(i)]) ASSERT_BITEQ(b[static_cast<size_t>(i)], b0[static_cast<size_t>(i)]);
        // The scattering copy moves any count, 1 included.
        for (i64 i = 0; i < rows; ++i) b[static_cast<size_t>(i)] = static_cast<E>(1000 + i);
        const auto a0 = a.values();
        s(a.data(), &stride, &count, pitch, b.data(), nullptr);
        std::vector<char> put(static_cast<size_t>(user), 0);
        for (i64 i = 0; i < count; ++i)
          for (int r = 0; r < k; ++r) {
            ASSERT_BITEQ(a[static_cast<size_t>(i * stride + r)], b[static_cast<size_t>(r * pitch + i)]) << back;
            put[static_cast<size_t>(i * stride + r)] = 1;
          }
        // With a stride above k there are gaps between the transforms in the user's array. They
        // belong to the caller and must keep their values; the canaries cover the space outside
        // both arrays.
        for (i64 i = 0; i < user; ++i)
          if (!put[static_cast<size_t>(i)]) ASSERT_BITEQ(a[static_cast<size_t>(i)], a0[static_cast<size_t>(i)]);
        EXPECT_TRUE(a.canaries_intact() && b.canaries_intact()) << name;
      }
}

TEST(RealRowCopies, AgainstTheIndexDefinition) {
  // The widths are the number of transforms copied at once: 2 to 8 for double and 2 to 16 for
  // float, each with its gather and scatter kernel found by name.
  for (int k = 2; k <= 8; ++k) row_copy_case<double>(k, "vek_dft_qj_dft_row_ddcopy_" + std::to_string(k));
  for (int k = 2; k <= 16; ++k) row_copy_case<float>(k, "vek_dft_qj_dft_row_sscopy_" + std::to_string(k));
}

// ---------------- through the public layer ----------------
struct layout_case {
  i64 n, howmany;
  i64 is, os, idist, odist;  // 0 distance: the dense one
  int format, storage;
  bool inplace;
};

// The user's arrays of one case, FFTW's answer, and ours.
template <class R> struct run_result {
  std::vector<R> out;  // forward output (the user's array after the call)
  std::vector<R> back; // backward output
  int64_t fstatus = -1, bstatus = -1;
};

// Builds a descriptor but leaves it uncommitted, so the caller can assert the commit's status
// itself. Strides, distances and the count come from the arguments and not from `c`: that lets the
// backward swap the two sides and the single-transform descriptors drop the distances. The caller
// owns the handle and must free it.
template <class R> VEK_DFT_HANDLE make(const layout_case& c, i64 is, i64 os, i64 idist, i64 odist, i64 howmany) {
  VEK_DFT_HANDLE h = nullptr;
  EXPECT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_1d(&h, 33, c.n) : vek_dft_dfticreatedescriptor_s_1d(&h, 33, c.n), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 21, c.format), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 10, c.storage), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 11, c.inplace ? 43 : 44), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 7, howmany), 0);
  // A rank 1 stride array has two entries, the offset of the first element and then the stride.
  // Input and output here mean those of the direction that will be computed, not the real side and
  // the spectrum side.
  const i64 si[2] = {0, is}, so[2] = {0, os};
  EXPECT_EQ(vek_dft_dftisetvalue(h, 12, si), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 13, so), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 14, idist), 0);
  EXPECT_EQ(vek_dft_dftisetvalue(h, 15, odist), 0);
  return h;
}

// Sizes of the real side and the spectrum side of one transform, in reals of each side's unit.
i64 spectrum_places(const layout_case& c) {
  // For n = 15 this gives 8 complex elements with storage 39, 17 reals with format 54 and 15 reals
  // with the other packed formats. `public_case` multiplies by its `unit` wherever it needs reals.
  if (c.storage == 39) return c.n / 2 + 1;  // complex elements
  return c.format == 54 ? c.n + 2 : c.n;
}

// One layout in both directions. The forward is compared with FFTW and then transform by transform
// with a batch of one. The spectra it produced feed the backward, which is checked the same two
// ways. An accuracy bound alone would miss a batch path that rounds differently from the single
// path, so both comparisons are needed.
template <class R> void public_case(const layout_case& c) {
  SCOPED_TRACE(::testing::Message() << "n " << c.n << " howmany " << c.howmany << " strides " << c.is << "," << c.os
                                    << " distances " << c.idist << "," << c.odist << " format " << c.format << " storage "
                                    << c.storage << (c.inplace ? " in place" : " out of place") << " " << sizeof(R));
  const i64 n = c.n, half = n / 2, H = c.howmany;
  const bool cce = c.storage == 39;
  const int layout = cce ? 54 : c.format;
  // Strides and distances on the spectrum side count complex elements with storage 39 and reals
  // otherwise. `unit` turns them into offsets in the arrays of R.
  const i64 sp = spectrum_places(c), unit = cce ? 2 : 1;  // reals per spectrum element
  // Forward: real side strides is / idist (reals), spectrum side os / odist (its unit). In place
  // with the packed formats both sides use the input's.
  const i64 is = c.is, os = (c.inplace && !cce) ? c.is : c.os;
  const i64 idist = c.idist, odist = (c.inplace && !cce) ? c.idist : c.odist;
  // One past the last real touched on each side. For n = 8, 3 transforms, format 54 out of place,
  // strides 2 and 3, distances 21 and 32: the real side spans 7 * 2 + 1 + 42 = 57 and the spectrum
  // side 9 * 3 + 1 + 64 = 92.
  const i64 real_span = (n - 1) * is + 1 + (H - 1) * idist, spec_span = ((sp - 1) * os + 1 + (H - 1) * odist) * unit;
  const i64 real_span_in = (sp * unit - 1) * is + 1 + (H - 1) * idist;  // in place the array also holds the spectrum
  vt::Rng rng(static_cast<uint64_t>(n * 31 + H));
  std::vector<R> x(static_cast<size_t>(n * H));
  rng.fill(x.data(), x.size());
  const R sentinel = R(-3.5);
  // FFTW's forward on the dense input.
  std::vector<std::complex<R>> ref(static_cast<size_t>((half + 1) * H));
  {
    std::vector<R> dense = x;
    fftw<R>().run(true, {{static_cast<int>(n), 1, 1}}, {{static_cast<int>(H), static_cast<int>(n), static_cast<int>(half + 1)}},
                  dense.data(), ref.data());
  }
  VEK_DFT_HANDLE h = make<R>(c, is, os, idist, odist, H);
  ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  // In place one array must hold the longer of the two sides. The 8 extra places hold the sentinel
  // and, out of place, are part of the check that the input stays unchanged.
  const size_t total = static_cast<size_t>(c.inplace ? std::max(real_span_in, spec_span) + 8 : real_span + 8);
  std::vector<R> data(total, sentinel), out(static_cast<size_t>(spec_span + 8), sentinel);
  for (i64 t = 0; t < H; ++t)
    for (i64 j = 0; j < n; ++j) data[static_cast<size_t>(t * idist + j * is)] = x[static_cast<size_t>(t * n + j)];
  const std::vector<R> input = data;
  ASSERT_EQ(c.inplace ? vek_dft_dfticomputeforward(h, data.data()) : vek_dft_dfticomputeforward(h, data.data(), out.data()), 0);
  const std::vector<R>& y = c.inplace ? data : out;
  if (!c.inplace) EXPECT_TRUE(same(data.data(), input.data(), static_cast<i64>(data.size())));
  // Read every spectrum back; the places at the spectrum's stride hold exactly it.
  double err = 0, size = 0;
  // Dense copies of our spectra, one per transform, with strides and distances removed. They are
  // the reference for the single transforms and later the source of the backward input, so they
  // must be filled before either check.
  std::vector<std::vector<R>> spectra(static_cast<size_t>(H));
  for (i64 t = 0; t < H; ++t) {
    std::vector<R>& s = spectra[static_cast<size_t>(t)];
    s.resize(static_cast<size_t>(sp * unit));
    for (i64 p = 0; p < sp; ++p)
      for (i64 u = 0; u < unit; ++u) s[static_cast<size_t>(p * unit + u)] = y[static_cast<size_t>((t * odist + p * os) * unit + u)];
    for (i64 k = 0; k <= half; ++k) {
      const spot at = place_of(layout, n, k);
      const std::complex<double> got(s[static_cast<size_t>(at.re)], at.im < 0 ? 0.0 : s[static_cast<size_t>(at.im)]);
      const std::complex<double> want(ref[static_cast<size_t>(t * (half + 1) + k)]);
      err = std::max(err, std::abs(got - want));
      size = std::max(size, std::abs(want));
    }
  }
  EXPECT_LT(err / size, bound<R>(n));
  // Every transform bit for bit the transform alone: one transform of the same strides (the same
  // 1-D function), in an array of its own; odd CCS leaves its last place to the implementation.
  VEK_DFT_HANDLE one = make<R>(c, is, os, 0, 0, 1);
  ASSERT_EQ(vek_dft_dfticommitdescriptor(one), 0);
  // For odd n the pairs of layout 54 end at place n, so place n + 1 carries no value. With n = 15,
  // X_7 fills places 14 and 15, and place 16 is left out of the comparison.
  const i64 compared = (layout == 54 && !cce && n % 2 == 1) ? sp - 1 : sp * unit;
  const i64 one_real = (c.inplace ? sp * unit : n) * is + 2, one_spec = sp * os * unit + 2;
  // Long batches: the transforms of the first and last blocks and a sample between.
  auto checked = [H](i64 t) { return H <= 200 || t < 32 || t >= H - 32 || t % 251 == 0; };
  for (i64 t = 0; t < H; ++t) {
    if (!checked(t)) continue;
    // The single transform runs in fresh arrays filled with the sentinel. In place that array must
    // also hold the strided spectrum, hence the larger of the two sizes.
    std::vector<R> xi(static_cast<size_t>(std::max(one_real, c.inplace ? one_spec : 0)), sentinel);
    std::vector<R> yi(static_cast<size_t>(one_spec), sentinel), got(static_cast<size_t>(sp * unit));
    for (i64 j = 0; j < n; ++j) xi[static_cast<size_t>(j * is)] = x[static_cast<size_t>(t * n + j)];
    ASSERT_EQ(c.inplace ? vek_dft_dfticomputeforward(one, xi.data()) : vek_dft_dfticomputeforward(one, xi.data(), yi.data()), 0);
    const std::vector<R>& yo = c.inplace ? xi : yi;
    for (i64 p = 0; p < sp; ++p)
      for (i64 u = 0; u < unit; ++u) got[static_cast<size_t>(p * unit + u)] = yo[static_cast<size_t>(p * os * unit + u)];
    ASSERT_TRUE(same(got.data(), spectra[static_cast<size_t>(t)].data(), compared)) << "transform " << t;
  }
  vek_dft_dftifreedescriptor(&one);
  // Backward from the forward's spectra: FFTW's c2r of the same values, and bit for bit alone.
  std::vector<std::complex<R>> full(static_cast<size_t>((half + 1) * H));
  for (i64 t = 0; t < H; ++t)
    for (i64 k = 0; k <= half; ++k) {
      const spot at = place_of(layout, n, k);
      const std::vector<R>& s = spectra[static_cast<size_t>(t)];
      // The backward reference starts from our spectra and not from FFTW's, so the forward's
      // rounding error does not enter the backward comparison. The values that are real by
      // symmetry get an explicit zero imaginary part.
      full[static_cast<size_t>(t * (half + 1) + k)] = {s[static_cast<size_t>(at.re)], at.im < 0 ? R(0) : s[static_cast<size_t>(at.im)]};
    }
  std::vector<R> want(static_cast<size_t>(n * H));
  fftw<R>().run(false, {{static_cast<int>(n), 1, 1}}, {{static_cast<int>(H), static_cast<int>(half + 1), static_cast<int>(n)}},
                full.data(), want.data());
  // The backward input: the spectra in the user's spectrum layout (the forward's output array);
  // the output goes to the real layout.
  // The backward descriptor describes its own input (the spectrum side) and output.
  VEK_DFT_HANDLE hb = make<R>(c, os, is, odist, idist, H);
  ASSERT_EQ(vek_dft_dfticommitdescriptor(hb), 0);
  // In place the call overwrites its array, so it works on a copy; `y` and the spectra taken from
  // it stay valid for the later checks.
  std::vector<R> bin = y, bout(static_cast<size_t>(real_span + 8), sentinel);
  ASSERT_EQ(c.inplace ? vek_dft_dfticomputebackward(hb, bin.data()) : vek_dft_dfticomputebackward(hb, out.data(), bout.data()), 0);
  vek_dft_dftifreedescriptor(&hb);
  const std::vector<R>& r = c.inplace ? bin : bout;
  double berr = 0, bsize = 0;
  for (i64 t = 0; t < H; ++t)
    for (i64 j = 0; j < n; ++j) {
      berr = std::max(berr, std::abs(static_cast<double>(r[static_cast<size_t>(t * idist + j * is)]) - want[static_cast<size_t>(t * n + j)]));
      bsize = std::max(bsize, std::abs(static_cast<double>(want[static_cast<size_t>(t * n + j)])));
    }
  EXPECT_LT(berr / bsize, bound<R>(n));
  if (!c.inplace) EXPECT_TRUE(same(out.data(), y.data(), static_cast<i64>(out.size())));  // the input stays
  VEK_DFT_HANDLE oneb = make<R>(c, os, is, 0, 0, 1);
  ASSERT_EQ(vek_dft_dfticommitdescriptor(oneb), 0);
  for (i64 t = 0; t < H; ++t) {
    if (!checked(t)) continue;
    // Both arrays get the larger extent because in place the same array serves as strided spectrum
    // and strided real output.
    const i64 span = std::max(one_spec, one_real);
    std::vector<R> si(static_cast<size_t>(span), sentinel), xo(static_cast<size_t>(span), sentinel);
    const std::vector<R>& st = spectra[static_cast<size_t>(t)];
    for (i64 p = 0; p < sp; ++p)
      for (i64 u = 0; u < unit; ++u) si[static_cast<size_t>(p * os * unit + u)] = st[static_cast<size_t>(p * unit + u)];
    ASSERT_EQ(c.inplace ? vek_dft_dfticomputebackward(oneb, si.data()) : vek_dft_dfticomputebackward(oneb, si.data(), xo.data()), 0);
    const std::vector<R>& xr = c.inplace ? si : xo;
    for (i64 j = 0; j < n; ++j)
      ASSERT_BITEQ(r[static_cast<size_t>(t * idist + j * is)], xr[static_cast<size_t>(j * is)]) << "transform " << t << " place " << j;
  }
  vek_dft_dftifreedescriptor(&oneb);
  vek_dft_dftifreedescriptor(&h);
}

// Base of the tests that create descriptors. The guard is constructed before the test body and
// destroyed after it, so it spans every create, commit and compute call, and descriptors have to
// be freed within the body.
class RealPublic : public ::testing::Test {
 protected:
  vt::NoLeakedBlocks leaks;
};

// Eight lengths, two storages, three formats and both placements, with four layouts for each
// combination: 384 cases, which the test runs in both precisions.
std::vector<layout_case> cases() {
  std::vector<layout_case> v;
  for (i64 n : {1, 2, 8, 12, 15, 16, 64, 100})
    for (int storage : {40, 39})
      for (int format : {54, 55, 56}) {
        for (bool inplace : {false, true}) {
          // Distances differ by side: `sp` counts elements of the spectrum, `rs` the same spectrum
          // in reals. For n = 8 with storage 39 they are 5 and 10. Using `rs` for the real side
          // leaves enough room for the spectrum when the transform is in place.
          const i64 sp = storage == 39 ? n / 2 + 1 : (format == 54 ? n + 2 : n);
          const i64 rs = storage == 39 ? 2 * sp : sp;  // reals per spectrum in the real unit
          // Side by side (distance 1) in blocks and rests; strided single; strided batch.
          v.push_back({n, 11, 11, 11, 1, 1, format, storage, inplace});
          // With input stride 2 a spectrum of rs reals spans 2 * rs - 1 places, and with output
          // stride 3 one of sp elements spans 3 * sp - 2. The distances 2 * rs + 1 and 3 * sp + 2
          // keep neighbouring transforms apart and leave gaps between them.
          v.push_back({n, 3, 2, 3, 2 * rs + 1, 3 * sp + 2, format, storage, inplace});
          v.push_back({n, 1, 1, 1, 0, 0, format, storage, inplace});
          v.push_back({n, 4, 1, 1, rs, sp, format, storage, inplace});
        }
      }
  return v;
}

TEST_F(RealPublic, RankOneEveryFormatAndStorage) {
  for (const layout_case& c : cases()) {
    public_case<double>(c);
    public_case<float>(c);
  }
}

TEST_F(RealPublic, BatchesBitForBit) {
  std::vector<i64> counts = {9, 11, 63, 100, 16385};
  // Under emulation the longest batch is dropped.
  if (dftt::emulated()) counts = {9, 11, 63, 100};
  // The longest batch runs with length 8 alone; the short ones run with two codelet lengths and
  // with 12, which has none. The transforms lie side by side: element j of transform t is at j * H
  // + t.
  for (i64 H : counts)
    for (i64 n : H == 16385 ? std::vector<i64>{8} : std::vector<i64>{16, 64, 12})
      for (int format : {54, 56}) {
        public_case<double>({n, H, H, H, 1, 1, format, 40, false});
        public_case<float>({n, H, H, H, 1, 1, format, 40, true});
      }
}

// Each allocation of a strided batch refused in turn: status 1 and nothing live.
TEST_F(RealPublic, AllocationFailures) {
  for (int storage : {40, 39})
    for (bool dbl : {true, false}) {
      const layout_case c{16, 5, 3, 3, 48, 48, 54, storage, false};
      // The arguments override the stride and distance fields of `c`; only its length, format,
      // storage and placement count. With stride 3 and distance 60 the five transforms reach at
      // most 530 reals, so the arrays of 2000 doubles are large enough for both precisions.
      VEK_DFT_HANDLE h = dbl ? make<double>(c, 3, 3, 60, 60, 5) : make<float>(c, 3, 3, 60, 60, 5);
      ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
      std::vector<double> in(2000, 1.0), out(2000, 0.0);
      // Taken after the commit, because the descriptor itself holds blocks that live until it is
      // freed. Only what the compute call leaves behind would change the number.
      const int64_t before = vek_core_test_live_blocks();
      int refused = 0;
      for (int nth = 1; nth <= 8; ++nth) {
        // Refuses the nth allocation of the next call and is switched off right after it, so the
        // count of live blocks and the next round are not disturbed. When nth passes the number of
        // allocations the call makes, nothing is refused, the status is 0 and the loop ends.
        vek_core_test_fail_allocation(nth, 0);
        const int64_t s = vek_dft_dfticomputeforward(h, in.data(), out.data());
        vek_core_test_fail_allocation(0, 0);
        EXPECT_EQ(vek_core_test_live_blocks(), before);
        if (s == 0) break;
        EXPECT_EQ(s, 1) << nth;
        ++refused;
      }
      // Guards against an empty test: if the compute call made no allocation, the first round
      // would succeed and nothing would have been checked.
      EXPECT_GE(refused, 1);
      vek_dft_dftifreedescriptor(&h);
    }
}

// ---------------- a failing 1-D function in the batched paths ----------------
int fail_at = -1, calls = 0;
// Writes row[i] = 100 * call + i over the n + 2 places, answers 7 at the chosen call.
template <class R> int32_t fake(void* in, void* out, dft_node* q, void*) {
  // Takes the call's number before counting it, so the numbers start at 0 and equal the
  // transform's index as long as the batch runs its rows in order.
  const int call = calls++;
  R* o = static_cast<R*>(out);
  (void)in;
  // The row is filled even on the failing call. If a failed block were still copied to the user's
  // array, these values would appear there and the test would see them.
  for (i64 i = 0; i < q->length + 2; ++i) o[i] = static_cast<R>(100 * call + i);
  return call == fail_at ? 7 : 0;
}

template <class R> void failing_row_case(i64 howmany, int fail) {
  const i64 n = 16;
  dft_node q = codelet_node(n, 54, 40, false);
  q.input_stride = q.output_stride = howmany;
  q.input_distance = q.output_distance = 1;
  std::vector<R> in(static_cast<size_t>((n + 2) * howmany), R(1)), out(in.size(), R(-1));
  fail_at = fail, calls = 0;
  vt::NoLeakedBlocks leaks;
  const int32_t s = sizeof(R) == 8 ? VEK_FN(vek_dft_qj_xddft_out_mult)(&q, in.data(), out.data(), fake<R>, 0, howmany, nullptr)
                                   : VEK_FN(vek_dft_qj_xsdft_out_mult)(&q, in.data(), out.data(), fake<R>, 0, howmany, nullptr);
  // Expected block sizes: 4 transforms for double, 8 for float. With 11 transforms the last 3 form
  // a rest, which must follow the same rule as a full block.
  const int e = sizeof(R) == 8 ? 2 : 3, B = 1 << e;
  EXPECT_EQ(s, fail < 0 ? 0 : 7);
  // Transforms of blocks before the failing one are written, the failing block and later ones not.
  const i64 block_of_fail = fail < 0 ? howmany : fail / B;
  for (i64 t = 0; t < howmany; ++t) {
    const bool written = t / B < block_of_fail;
    const R got = out[static_cast<size_t>(t)];  // place 0 of transform t
    if (written) EXPECT_EQ(got, static_cast<R>(100 * t)) << t;
    else EXPECT_EQ(got, R(-1)) << t;
  }
}

TEST(RealBatched, FirstFailureStopsAndItsBlockStaysUnwritten) {
  // No failure, the first call, one early in a block, one in the middle, and two in the rest of
  // the 11 transforms, with call 10 being the very last.
  for (int fail : {-1, 0, 1, 5, 9, 10}) {
    failing_row_case<double>(11, fail);
    failing_row_case<float>(11, fail);
  }
}

}  // namespace

// ---------------- rank 2, complex storage ----------------
namespace {

struct plane_case {
  // n1 is the length whose spectrum is halved and n2 the other one. The descriptor lists them as
  // n2, n1, because the halved dimension comes last.
  i64 n1, n2, howmany;
  i64 s0;  // element stride of the first dimension on both sides
  bool inplace;
};

// The rank 2 counterpart of the rank 1 check: forward against FFTW, each transform of a batch
// against the same transform alone, then the backward against FFTW from our own spectrum. The two
// index functions below translate the user's layout, and the references are kept dense.
template <class R> void plane_case_run(const plane_case& p) {
  SCOPED_TRACE(::testing::Message() << p.n1 << " x " << p.n2 << " howmany " << p.howmany << " stride " << p.s0
                                    << (p.inplace ? " in place " : " out of place ") << sizeof(R));
  const i64 n1 = p.n1, n2 = p.n2, c = n1 / 2 + 1, H = p.howmany, s0 = p.s0;
  // Real side: rows of 2c places in place (so the spectrum fits), n1 out of place, at stride s0;
  // spectrum side: rows of c complex values at stride s0.
  const i64 rrow = (p.inplace ? 2 * c : n1) * s0, crow = c * s0;
  // The odd extra places at the end of each plane make the distance differ from the plane's size,
  // so a path that ignored the distance would land elsewhere.
  const i64 rdist = rrow * n2 + 3, cdist = crow * n2 + 1;
  // In place the real distance has to be twice the complex one, or the planes after the first
  // would start at different addresses on the two sides. For 8 x 4 at stride 1 a complex plane
  // takes 5 * 4 + 1 = 21 elements, so the real distance is 42.
  const i64 rdist_in = p.inplace ? 2 * cdist : rdist;  // in place the two layouts share the array
  const i64 lengths[2] = {n2, n1};
  // Creates and commits a descriptor for one direction; the caller frees it. The backward swaps
  // strides and distances, since input and output refer to the direction computed.
  auto make2 = [&](bool forward, i64 howmany) {
    VEK_DFT_HANDLE h = nullptr;
    EXPECT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_md(&h, 33, 2, lengths) : vek_dft_dfticreatedescriptor_s_md(&h, 33, 2, lengths), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 10, 39), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 11, p.inplace ? 43 : 44), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 7, howmany), 0);
    const i64 real_s[3] = {0, p.inplace ? 2 * crow : rrow, s0}, spec_s[3] = {0, crow, s0};
    EXPECT_EQ(vek_dft_dftisetvalue(h, 12, forward ? real_s : spec_s), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 13, forward ? spec_s : real_s), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 14, forward ? rdist_in : cdist), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 15, forward ? cdist : rdist_in), 0);
    EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 0);
    return h;
  };
  const i64 rrow_used = p.inplace ? 2 * crow : rrow;
  auto ridx = [&](i64 t, i64 i2, i64 i1) { return t * rdist_in + i2 * rrow_used + i1 * s0; };
  // Complex offsets doubled to index an array of reals; the imaginary part is at the next place.
  auto cidx = [&](i64 t, i64 k2, i64 k1) { return 2 * (t * cdist + k2 * crow + k1 * s0); };  // in reals
  vt::Rng rng(static_cast<uint64_t>(n1 * 7 + n2));
  std::vector<R> x(static_cast<size_t>(n1 * n2 * H));
  rng.fill(x.data(), x.size());
  std::vector<std::complex<R>> ref(static_cast<size_t>(c * n2 * H));
  {
    std::vector<R> dense = x;
    // FFTW halves the last dimension it is given, so n1 comes second with dense strides. The row
    // step is n1 reals on one side and c complex values on the other.
    fftw<R>().run(true, {{static_cast<int>(n2), static_cast<int>(n1), static_cast<int>(c)}, {static_cast<int>(n1), 1, 1}},
                  {{static_cast<int>(H), static_cast<int>(n1 * n2), static_cast<int>(c * n2)}}, dense.data(), ref.data());
  }
  const size_t rsize = static_cast<size_t>(ridx(H - 1, n2 - 1, n1 - 1) + 2 * s0 + 8);
  const size_t csize = static_cast<size_t>(cidx(H - 1, n2 - 1, c - 1) + 2 * s0 + 8);
  const R sentinel = R(9.5);
  // The input array takes the larger of the two extents, because in place it receives the
  // spectrum.
  std::vector<R> data(std::max(rsize, csize), sentinel), out(csize, sentinel);
  for (i64 t = 0; t < H; ++t)
    for (i64 i2 = 0; i2 < n2; ++i2)
      for (i64 i1 = 0; i1 < n1; ++i1) data[static_cast<size_t>(ridx(t, i2, i1))] = x[static_cast<size_t>((t * n2 + i2) * n1 + i1)];
  const std::vector<R> input = data;
  VEK_DFT_HANDLE f = make2(true, H);
  ASSERT_EQ(p.inplace ? vek_dft_dfticomputeforward(f, data.data()) : vek_dft_dfticomputeforward(f, data.data(), out.data()), 0);
  const std::vector<R>& y = p.inplace ? data : out;
  if (!p.inplace) EXPECT_TRUE(same(data.data(), input.data(), static_cast<i64>(data.size())));
  double err = 0, size = 0;
  std::vector<std::complex<R>> got(ref.size());
  for (i64 t = 0; t < H; ++t)
    for (i64 k2 = 0; k2 < n2; ++k2)
      for (i64 k1 = 0; k1 < c; ++k1) {
        const size_t at = static_cast<size_t>(cidx(t, k2, k1));
        const size_t d = static_cast<size_t>((t * n2 + k2) * c + k1);
        got[d] = {y[at], y[at + 1]};
        err = std::max(err, static_cast<double>(std::abs(got[d] - ref[d])));
        size = std::max(size, static_cast<double>(std::abs(ref[d])));
      }
  EXPECT_LT(err / size, bound<R>(n1 * n2));
  // Each transform of the batch bit for bit the transform alone (same strides).
  if (H > 1) {
    // Strides, placement and distances stay the same and only the count drops to 1, so a
    // difference in the bits can come only from how the batch is carried out.
    VEK_DFT_HANDLE one = make2(true, 1);
    for (i64 t = 0; t < H; ++t) {
      std::vector<R> d1(data.size(), sentinel), o1(out.size(), sentinel);
      for (i64 i2 = 0; i2 < n2; ++i2)
        for (i64 i1 = 0; i1 < n1; ++i1) d1[static_cast<size_t>(ridx(0, i2, i1))] = x[static_cast<size_t>((t * n2 + i2) * n1 + i1)];
      ASSERT_EQ(p.inplace ? vek_dft_dfticomputeforward(one, d1.data()) : vek_dft_dfticomputeforward(one, d1.data(), o1.data()), 0);
      const std::vector<R>& y1 = p.inplace ? d1 : o1;
      for (i64 k2 = 0; k2 < n2; ++k2)
        for (i64 k1 = 0; k1 < c; ++k1)
          for (int u = 0; u < 2; ++u)
            ASSERT_BITEQ(y1[static_cast<size_t>(cidx(0, k2, k1) + u)], y[static_cast<size_t>(cidx(t, k2, k1) + u)]) << t;
    }
    vek_dft_dftifreedescriptor(&one);
  }
  // Backward against FFTW's c2r of the same spectra.
  std::vector<R> want(x.size());
  {
    // FFTW's complex-to-real transforms may overwrite their input, so they get a copy of `got`.
    std::vector<std::complex<R>> dense = got;
    fftw<R>().run(false, {{static_cast<int>(n2), static_cast<int>(c), static_cast<int>(n1)}, {static_cast<int>(n1), 1, 1}},
                  {{static_cast<int>(H), static_cast<int>(c * n2), static_cast<int>(n1 * n2)}}, dense.data(), want.data());
  }
  VEK_DFT_HANDLE b = make2(false, H);
  std::vector<R> bin = y, bout(rsize, sentinel);
  const std::vector<R> spectrum = bin;
  ASSERT_EQ(p.inplace ? vek_dft_dfticomputebackward(b, bin.data()) : vek_dft_dfticomputebackward(b, bin.data(), bout.data()), 0);
  if (!p.inplace) EXPECT_TRUE(same(bin.data(), spectrum.data(), static_cast<i64>(bin.size())));
  const std::vector<R>& r = p.inplace ? bin : bout;
  double berr = 0, bsize = 0;
  for (i64 t = 0; t < H; ++t)
    for (i64 i2 = 0; i2 < n2; ++i2)
      for (i64 i1 = 0; i1 < n1; ++i1) {
        const double w = want[static_cast<size_t>((t * n2 + i2) * n1 + i1)];
        berr = std::max(berr, std::abs(static_cast<double>(r[static_cast<size_t>(ridx(t, i2, i1))]) - w));
        bsize = std::max(bsize, std::abs(w));
      }
  EXPECT_LT(berr / bsize, bound<R>(n1 * n2));
  vek_dft_dftifreedescriptor(&b);
  vek_dft_dftifreedescriptor(&f);
}

}  // namespace

TEST_F(RealPublic, RankTwoComplexStorage) {
  // Sizes of 1 in either dimension, odd lengths, and powers of two next to lengths without a
  // codelet. In {1, 8} the halved dimension has length 1, so all the work is along the columns.
  const std::pair<i64, i64> sizes[] = {{8, 4}, {12, 5}, {15, 6}, {16, 1}, {1, 8}, {2, 3}, {64, 16}, {100, 7}, {7, 64}};
  for (auto [n1, n2] : sizes)
    for (bool inplace : {false, true})
      for (i64 H : {1, 3})
        for (i64 s0 : {1, 2}) {
          plane_case_run<double>({n1, n2, H, s0, inplace});
          plane_case_run<float>({n1, n2, H, s0, inplace});
        }
}

// ---------------- rank 2, packed formats ----------------
namespace {

// In a packed plane both dimensions are packed, so the reference cannot be compared place by
// place. The forward result is read through `place_of` along the rows and, for the real columns,
// along the columns as well. The backward is checked as a round trip to x.
template <class R> void packed_plane_run(i64 n1, i64 n2, int format, i64 s0, bool inplace, i64 howmany) {
  SCOPED_TRACE(::testing::Message() << n1 << " x " << n2 << " format " << format << " stride " << s0
                                    << (inplace ? " in place " : " out of place ") << howmany << " " << sizeof(R));
  // Format 54 adds two places to each row and two rows to the plane: 8 x 4 becomes 10 places by 6
  // rows. The other formats keep the n1 by n2 shape.
  const i64 c = n1 / 2 + 1, o = format == 54 ? n1 + 2 : n1, rows = format == 54 ? n2 + 2 : n2;
  const i64 orow = o * s0, irow = (inplace ? o : n1) * s0;
  // In place both sides share the row step and the distance, so the real rows are padded to the
  // spectrum's width. Out of place the two distances are independent.
  const i64 odist = orow * rows + 5, idist = inplace ? odist : irow * n2 + 3;
  const i64 lengths[2] = {n2, n1};
  auto make2 = [&](const i64* si, const i64* so, i64 di, i64 dout) {
    VEK_DFT_HANDLE h = nullptr;
    EXPECT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_md(&h, 33, 2, lengths) : vek_dft_dfticreatedescriptor_s_md(&h, 33, 2, lengths), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 21, format), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 11, inplace ? 43 : 44), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 7, howmany), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 12, si), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 13, so), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 14, di), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 15, dout), 0);
    EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 0);
    return h;
  };
  const i64 real_s[3] = {0, irow, s0}, spec_s[3] = {0, orow, s0};
  vt::Rng rng(static_cast<uint64_t>(n1 * 13 + n2 + format));
  std::vector<R> x(static_cast<size_t>(n1 * n2 * howmany));
  rng.fill(x.data(), x.size());
  std::vector<std::complex<R>> ref(static_cast<size_t>(c * n2 * howmany));
  {
    std::vector<R> dense = x;
    fftw<R>().run(true, {{static_cast<int>(n2), static_cast<int>(n1), static_cast<int>(c)}, {static_cast<int>(n1), 1, 1}},
                  {{static_cast<int>(howmany), static_cast<int>(n1 * n2), static_cast<int>(c * n2)}}, dense.data(), ref.data());
  }
  const R sentinel = R(4.75);
  const size_t rsize = static_cast<size_t>(idist * howmany + irow * n2 + 8), ssize = static_cast<size_t>(odist * howmany + 8);
  std::vector<R> data(std::max(rsize, ssize), sentinel), out(ssize, sentinel);
  for (i64 t = 0; t < howmany; ++t)
    for (i64 i2 = 0; i2 < n2; ++i2)
      for (i64 i1 = 0; i1 < n1; ++i1)
        data[static_cast<size_t>(t * idist + i2 * irow + i1 * s0)] = x[static_cast<size_t>((t * n2 + i2) * n1 + i1)];
  // In place the real strides are passed for both sides. They equal the spectrum's there, because
  // `irow` was computed from the padded width.
  VEK_DFT_HANDLE f = make2(real_s, inplace ? real_s : spec_s, idist, inplace ? idist : odist);
  ASSERT_EQ(inplace ? vek_dft_dfticomputeforward(f, data.data()) : vek_dft_dfticomputeforward(f, data.data(), out.data()), 0);
  const std::vector<R>& y = inplace ? data : out;
  const i64 ydist = inplace ? idist : odist;
  auto at = [&](i64 t, i64 row, i64 place) { return y[static_cast<size_t>(t * ydist + row * orow + place * s0)]; };
  double err = 0, size = 0;
  for (i64 t = 0; t < howmany; ++t)
    for (i64 k1 = 0; k1 < c; ++k1) {
      // After the row transforms, columns 0 and n1 / 2 hold real numbers. Their transforms along
      // n2 are therefore conjugate-even and packed by the same format, and only k2 up to n2 / 2 is
      // stored.
      const bool real_column = k1 == 0 || 2 * k1 == n1;
      const i64 col = k1 == 0 ? 0 : place_of(format, n1, k1).re;
      for (i64 k2 = 0; k2 < (real_column ? n2 / 2 + 1 : n2); ++k2) {
        std::complex<double> got;
        if (real_column) {
          // For 8 x 4, the value k1 = 4, k2 = 2 lies in column 8, row 4 under format 54, and in
          // column 7, row 3 under 55. The imaginary part of a packed column value is in the next
          // row, not at the next place.
          const spot s = place_of(format, n2, k2);
          got = {static_cast<double>(at(t, s.re, col)), s.im < 0 ? 0.0 : static_cast<double>(at(t, s.im, col))};
        } else {
          // An ordinary column is complex: row k2 holds its value with real and imaginary part
          // side by side, for every k2 from 0 to n2 - 1.
          got = {static_cast<double>(at(t, k2, col)), static_cast<double>(at(t, k2, col + 1))};
        }
        const std::complex<double> want(ref[static_cast<size_t>((t * n2 + k2) * c + k1)]);
        err = std::max(err, std::abs(got - want));
        size = std::max(size, std::abs(want));
      }
    }
  EXPECT_LT(err / size, bound<R>(n1 * n2));
  // Backward of the spectrum: n1 n2 x.
  VEK_DFT_HANDLE b = make2(inplace ? real_s : spec_s, real_s, inplace ? idist : odist, idist);
  std::vector<R> bin = y, bout(rsize, sentinel);
  ASSERT_EQ(inplace ? vek_dft_dfticomputebackward(b, bin.data()) : vek_dft_dfticomputebackward(b, bin.data(), bout.data()), 0);
  if (!inplace) EXPECT_TRUE(same(bin.data(), y.data(), static_cast<i64>(y.size())));
  const std::vector<R>& r = inplace ? bin : bout;
  double berr = 0;
  for (i64 t = 0; t < howmany; ++t)
    for (i64 i2 = 0; i2 < n2; ++i2)
      for (i64 i1 = 0; i1 < n1; ++i1)
        berr = std::max(berr, std::abs(static_cast<double>(r[static_cast<size_t>(t * idist + i2 * irow + i1 * s0)]) / (n1 * n2) -
                                       x[static_cast<size_t>((t * n2 + i2) * n1 + i1)]));
  EXPECT_LT(berr, bound<R>(n1 * n2));
  vek_dft_dftifreedescriptor(&b);
  vek_dft_dftifreedescriptor(&f);
}

}  // namespace

TEST_F(RealPublic, RankTwoPackedFormats) {
  const std::pair<i64, i64> sizes[] = {{8, 4}, {12, 5}, {15, 6}, {16, 1}, {1, 8}, {2, 3}, {64, 16}, {9, 7}, {6, 2}};
  for (auto [n1, n2] : sizes)
    for (int format : {54, 55, 56})
      for (bool inplace : {false, true})
        for (i64 s0 : {1, 2}) {
          // Only the strided double runs use two transforms; the float runs and the unit stride
          // use one.
          packed_plane_run<double>(n1, n2, format, s0, inplace, s0 == 1 ? 1 : 2);
          packed_plane_run<float>(n1, n2, format, s0, inplace, 1);
        }
}

// ---------------- rank 3 and 4, complex storage ----------------
namespace {

// Any rank from the list of lengths, the last one halved. Here FFTW is given the user's strides
// and distances directly, so both results lie at the same offsets and no dense copy of the
// spectrum is needed.
template <class R> void nd_case_run(const std::vector<i64>& listed, bool inplace, i64 howmany) {
  SCOPED_TRACE(::testing::Message() << "rank " << listed.size() << " last " << listed.back() << (inplace ? " in place " : " out of place ")
                                    << howmany << " " << sizeof(R));
  const int r = static_cast<int>(listed.size());
  const i64 n0 = listed.back(), c = n0 / 2 + 1;
  i64 total = 1, half = 1;
  for (i64 v : listed) total *= v;
  // The number of complex values stored in one spectrum: for 4 x 6 x 8 it is 192 / 8 * 5 = 120.
  half = total / n0 * c;
  // Row-major strides with the last listed dimension contiguous; the real rows padded in place.
  std::vector<i64> rs(static_cast<size_t>(r + 1), 0), cs(static_cast<size_t>(r + 1), 0);
  i64 a = 1, b = 1;
  // Walks from the innermost dimension outwards, each stride being the product of the extents
  // inside it. For 4 x 6 x 8 the real strides are 48, 8, 1 out of place and 60, 10, 1 in place,
  // where a row is padded to 10; the complex ones are 30, 5, 1. Entry 0 stays the zero offset.
  for (int j = r - 1; j >= 0; --j) {
    rs[static_cast<size_t>(j + 1)] = a, cs[static_cast<size_t>(j + 1)] = b;
    a *= j == r - 1 ? (inplace ? 2 * c : n0) : listed[static_cast<size_t>(j)];
    b *= j == r - 1 ? c : listed[static_cast<size_t>(j)];
  }
  const i64 rdist = inplace ? 2 * b : a + 1, cdist = b + 3;
  // In place the real distance is twice the complex one, so every transform of the batch starts at
  // the same address on both sides.
  const i64 rdist_in = inplace ? 2 * cdist : rdist;
  auto make = [&](bool forward) {
    VEK_DFT_HANDLE h = nullptr;
    EXPECT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_md(&h, 33, r, listed.data()) : vek_dft_dfticreatedescriptor_s_md(&h, 33, r, listed.data()), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 10, 39), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 11, inplace ? 43 : 44), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 7, howmany), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 12, forward ? rs.data() : cs.data()), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 13, forward ? cs.data() : rs.data()), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 14, forward ? rdist_in : cdist), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 15, forward ? cdist : rdist_in), 0);
    EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 0);
    return h;
  };
  std::vector<dftt::iodim> rdims, cdims;  // FFTW: the user's layout on both sides
  for (int j = 0; j < r; ++j) {
    const int n = static_cast<int>(listed[static_cast<size_t>(j)]);
    rdims.push_back({n, static_cast<int>(rs[static_cast<size_t>(j + 1)]), static_cast<int>(cs[static_cast<size_t>(j + 1)])});
    cdims.push_back({n, static_cast<int>(cs[static_cast<size_t>(j + 1)]), static_cast<int>(rs[static_cast<size_t>(j + 1)])});
  }
  vt::Rng rng(static_cast<uint64_t>(total + r));
  const size_t rsize = static_cast<size_t>(rdist_in * howmany + 8), csize = static_cast<size_t>(cdist * howmany * 2 + 8);
  std::vector<R> data(std::max(rsize, csize), R(0));
  // Real values at the real layout's places (padding stays 0).
  std::vector<R> dense(static_cast<size_t>(total * howmany));
  rng.fill(dense.data(), dense.size());
  std::vector<i64> idx(static_cast<size_t>(r), 0);
  for (i64 t = 0; t < howmany; ++t)
    for (i64 e = 0; e < total; ++e) {
      // Splits the running number into indices, last dimension fastest, and sums them with the
      // strides. In 4 x 6 x 8, number 53 is (1, 0, 5), which lands at 60 + 0 + 5 = 65 in place.
      i64 rem = e, off = t * rdist_in;
      for (int j = r - 1; j >= 0; --j) {
        off += (rem % listed[static_cast<size_t>(j)]) * rs[static_cast<size_t>(j + 1)];
        rem /= listed[static_cast<size_t>(j)];
      }
      data[static_cast<size_t>(off)] = dense[static_cast<size_t>(t * total + e)];
    }
  std::vector<std::complex<R>> ref(static_cast<size_t>(cdist * howmany + 4));
  {
    std::vector<R> copy = data;
    fftw<R>().run(true, rdims, {{static_cast<int>(howmany), static_cast<int>(rdist_in), static_cast<int>(cdist)}}, copy.data(), ref.data());
  }
  VEK_DFT_HANDLE f = make(true);
  std::vector<R> out(csize, R(0));
  ASSERT_EQ(inplace ? vek_dft_dfticomputeforward(f, data.data()) : vek_dft_dfticomputeforward(f, data.data(), out.data()), 0);
  const std::vector<R>& y = inplace ? data : out;
  // Compare at every complex place of the layout (FFTW wrote the same places).
  double err = 0, size = 0;
  std::vector<std::complex<R>> spectrum(ref.size());
  for (i64 t = 0; t < howmany; ++t)
    for (i64 e = 0; e < half; ++e) {
      i64 rem = e, off = t * cdist;
      for (int j = r - 1; j >= 0; --j) {
        // The spectrum has only c values along the last dimension, so the split uses c there and
        // the full length elsewhere.
        const i64 len = j == r - 1 ? c : listed[static_cast<size_t>(j)];
        off += (rem % len) * cs[static_cast<size_t>(j + 1)];
        rem /= len;
      }
      const std::complex<R> got(y[static_cast<size_t>(2 * off)], y[static_cast<size_t>(2 * off + 1)]);
      // Stored at the user's offset, not densely, so the same array can serve as FFTW's backward
      // input with the complex layout.
      spectrum[static_cast<size_t>(off)] = got;
      err = std::max(err, static_cast<double>(std::abs(got - ref[static_cast<size_t>(off)])));
      size = std::max(size, static_cast<double>(std::abs(ref[static_cast<size_t>(off)])));
    }
  EXPECT_LT(err / size, bound<R>(total));
  // Backward against FFTW's c2r of the same spectrum.
  std::vector<R> want(rsize, R(0));
  {
    // A copy again, as FFTW's backward may destroy its input.
    std::vector<std::complex<R>> copy = spectrum;
    fftw<R>().run(false, cdims, {{static_cast<int>(howmany), static_cast<int>(cdist), static_cast<int>(rdist_in)}}, copy.data(), want.data());
  }
  VEK_DFT_HANDLE bk = make(false);
  std::vector<R> bin = y, bout(rsize, R(0));
  const std::vector<R> before = bin;
  ASSERT_EQ(inplace ? vek_dft_dfticomputebackward(bk, bin.data()) : vek_dft_dfticomputebackward(bk, bin.data(), bout.data()), 0);
  if (!inplace) EXPECT_TRUE(same(bin.data(), before.data(), static_cast<i64>(bin.size())));
  const std::vector<R>& res = inplace ? bin : bout;
  double berr = 0, bsize = 0;
  for (i64 t = 0; t < howmany; ++t)
    for (i64 e = 0; e < total; ++e) {
      i64 rem = e, off = t * rdist_in;
      for (int j = r - 1; j >= 0; --j) {
        off += (rem % listed[static_cast<size_t>(j)]) * rs[static_cast<size_t>(j + 1)];
        rem /= listed[static_cast<size_t>(j)];
      }
      berr = std::max(berr, std::abs(static_cast<double>(res[static_cast<size_t>(off)]) - want[static_cast<size_t>(off)]));
      bsize = std::max(bsize, std::abs(static_cast<double>(want[static_cast<size_t>(off)])));
    }
  EXPECT_LT(berr / bsize, bound<R>(total));
  vek_dft_dftifreedescriptor(&bk);
  vek_dft_dftifreedescriptor(&f);
}

}  // namespace

TEST_F(RealPublic, RanksThreeAndFourComplexStorage) {
  // Ranks 3 and 4, with lengths of 1 in the first and in the middle position, where a dimension
  // has a stride but nothing to transform.
  const std::vector<std::vector<i64>> shapes = {{4, 6, 8}, {3, 5, 7}, {2, 1, 16}, {1, 4, 6}, {5, 3, 2, 9}, {2, 3, 4, 64}, {8, 8, 8}};
  for (const auto& s : shapes)
    for (bool inplace : {false, true})
      for (i64 H : {1, 2}) {
        nd_case_run<double>(s, inplace, H);
        nd_case_run<float>(s, inplace, H);
      }
}

// ---------------- real row copies and conjugate-even column transforms ----------------
namespace {

// The same kind of check as `row_copy_case` for copies that move pairs of reals. Pair j of row r
// moves from r * d + 2 * j to 2 * (j * n + r), so each of the w columns becomes one contiguous
// complex vector of length n. With w = 2, n = 3, d = 7, pair 1 of row 1 goes from places 9, 10 to
// places 8, 9.
template <class R> void pair_copy_case(int w, const std::string& name) {
  using fn = void (*)(void*, const i64*, const i64*, void*);
  auto g = reinterpret_cast<fn>(vt::kernel_or_die(name.c_str()));
  const std::string back = name.substr(0, name.rfind('_')) + "_back" + name.substr(name.rfind('_'));
  auto s = reinterpret_cast<fn>(vt::kernel_or_die(back.c_str()));
  for (i64 n : {0, 1, 2, 3, 7, 9})
    for (i64 d : {i64{2} * w, i64{2} * w + 3}) {
      const i64 user = std::max<i64>(1, (n - 1) * d + 2 * w), vec = std::max<i64>(1, 2 * w * n);
      vt::Guarded<R> a(static_cast<size_t>(user), 8), z(static_cast<size_t>(vec), 8);
      for (i64 i = 0; i < user; ++i) a[static_cast<size_t>(i)] = static_cast<R>(i + 1);
      for (i64 i = 0; i < vec; ++i) z[static_cast<size_t>(i)] = static_cast<R>(-1 - i);
      const auto z0 = z.values();
      g(a.data(), &d, &n, z.data());
      for (i64 r = 0; r < n; ++r)
        for (int j = 0; j < w; ++j)
          for (int p = 0; p < 2; ++p)
            ASSERT_BITEQ(z[static_cast<size_t>(2 * (j * n + r) + p)], n >= 2 ? a[static_cast<size_t>(r * d + 2 * j + p)] : z0[static_cast<size_t>(2 * (j * n + r) + p)]) << name;
      for (i64 i = 0; i < vec; ++i) z[static_cast<size_t>(i)] = static_cast<R>(500 + i);
      const auto a0 = a.values();
      s(a.data(), &d, &n, z.data());
      std::vector<char> put(static_cast<size_t>(user), 0);
      for (i64 r = 0; r < n; ++r)
        for (int j = 0; j < w; ++j)
          for (int p = 0; p < 2; ++p) {
            ASSERT_BITEQ(a[static_cast<size_t>(r * d + 2 * j + p)], z[static_cast<size_t>(2 * (j * n + r) + p)]) << back;
            put[static_cast<size_t>(r * d + 2 * j + p)] = 1;
          }
      for (i64 i = 0; i < user; ++i)
        if (!put[static_cast<size_t>(i)]) ASSERT_BITEQ(a[static_cast<size_t>(i)], a0[static_cast<size_t>(i)]);
      EXPECT_TRUE(a.canaries_intact() && z.canaries_intact()) << name;
    }
}

// A column "transform" that scales its vector by (call + 2) and fails at the chosen call.
int column_calls = 0, column_fail = -1;
template <class R> int32_t fake_column(void* in, void* out, dft_node* q, void*) {
  const int call = column_calls++;
  const R* x = static_cast<const R*>(in);
  R* y = static_cast<R*>(out);
  // The factor runs from 2 to 8 and is never 1, so a column copied without being transformed would
  // show. Neighbouring calls have different factors, which ties each output column to the call
  // that made it. The loop goes place by place, so input and output may be the same vector.
  for (i64 i = 0; i < 2 * q->length; ++i) y[i] = x[i] * static_cast<R>(call % 7 + 2);
  return call == column_fail ? 5 : 0;
}

// Runs the column stage alone on m columns of length 5. Complex input has column j at complex
// element a + j; real input has it as two neighbouring places starting at a + 2 * j. Both variants
// must write to the same output positions.
template <class R> void columns_case(bool complex_input, i64 m, i64 s, int fail) {
  SCOPED_TRACE(::testing::Message() << (complex_input ? "complex" : "real") << " input m " << m << " stride " << s << " fail " << fail << " " << sizeof(R));
  const i64 n1 = 2 * m + 2, n2 = 5;
  dft_node first = codelet_node(n1, 54, 40, false), second = codelet_node(n2, 54, 40, false);
  // The driver gets the node of the row dimension; the column length is that of the node linked
  // behind it.
  first.next = &second;
  const i64 unit = complex_input ? 2 : 1;
  const i64 a = 1, b = 2;
  // With real input, m = 7 and s = 1, both row distances are 18. Column 3 of row 2 is then read at
  // 1 + 6 + 36 = 43 and 44 and written at 2 + 6 + 36 = 44 and 45.
  const i64 s_in = s, d_in = (complex_input ? (m + a) : (2 * m + a)) * s + 3, s_out = s, d_out = (2 * m + b + 1) * s + 1;
  std::vector<R> in(static_cast<size_t>(unit * (n2 * d_in + 8)));
  vt::Rng rng(static_cast<uint64_t>(m * 3 + s));
  rng.fill(in.data(), in.size());
  const std::vector<R> in0 = in;
  // Room for 16 complex columns of length n2 in the scratch, the widest row copy tested for float.
  std::vector<R> out(static_cast<size_t>(n2 * d_out + 8), R(-7)), scratch(static_cast<size_t>(2 * 16 * n2));
  column_calls = 0, column_fail = fail;
  const int32_t st = complex_input
      ? (sizeof(R) == 8 ? VEK_FN(vek_dft_qj_zd_complex_for_real_by_row) : VEK_FN(vek_dft_qj_cs_complex_for_real_by_row))(
            in.data(), out.data(), &s_in, &d_in, &s_out, &d_out, &first, fake_column<R>, scratch.data(), nullptr, a, b, m)
      : (sizeof(R) == 8 ? VEK_FN(vek_dft_qj_d_complex_for_real_by_row) : VEK_FN(vek_dft_qj_c_complex_for_real_by_row))(
            in.data(), out.data(), &s_in, &d_in, &s_out, &d_out, &first, fake_column<R>, scratch.data(), nullptr, a, b, m);
  // The status of the failing column must come back unchanged. A chosen call beyond the last
  // column would not happen and would count as success.
  EXPECT_EQ(st, fail >= 0 && fail < m ? 5 : 0);
  EXPECT_TRUE(same(in.data(), in0.data(), static_cast<i64>(in.size())));
  if (fail >= 0) {
    // The failing column's block is not written back.
    for (i64 r = 0; r < n2; ++r) EXPECT_EQ(out[static_cast<size_t>((b + 2 * fail) * s_out + r * d_out)], R(-7));
    return;
  }
  EXPECT_EQ(column_calls, m);
  // Every column: the call's factor times the input pair, at the one output rule. The calls run
  // in column order, so call j transformed column j.
  for (i64 j = 0; j < m; ++j)
    for (i64 r = 0; r < n2; ++r)
      for (int p = 0; p < 2; ++p) {
        // `a` counts complex elements for complex input and reals for real input, which is why
        // only the complex branch doubles the whole offset.
        const R x = complex_input ? in[static_cast<size_t>(2 * ((a + j) * s_in + r * d_in) + p)] : in[static_cast<size_t>((a + 2 * j + p) * s_in + r * d_in)];
        ASSERT_BITEQ(out[static_cast<size_t>((b + 2 * j + p) * s_out + r * d_out)], x * static_cast<R>(j % 7 + 2)) << j << " " << r;
      }
}

}  // namespace

TEST(RealColumns, RowCopiesAgainstTheIndexDefinition) {
  for (int w = 1; w <= 8; ++w) pair_copy_case<double>(w, "vek_dft_qj_dft_row_dcopy_" + std::to_string(w));
  for (int w = 1; w <= 16; ++w) pair_copy_case<float>(w, "vek_dft_qj_dft_row_scopy_" + std::to_string(w));
}

TEST(RealColumns, BlocksPiecesAndColumnsOneRule) {
  for (bool complex_input : {false, true})
    for (i64 m : {1, 7, 9, 13, 23, 31})
      for (i64 s : {1, 2}) {
        columns_case<double>(complex_input, m, s, -1);
        columns_case<float>(complex_input, m, s, -1);
      }
  // A failure at the first column, near the start and further on. Here m is 13 and 23, so the
  // chosen call does take place in each run.
  for (int fail : {0, 2, 9}) {
    columns_case<double>(true, 13, 1, fail);
    columns_case<float>(false, 23, 2, fail);
  }
}

// ---------------- threads ----------------
namespace {

struct thread_case {
  i64 n, howmany;
  int format, storage;
  bool inplace, side_by_side;
};

// The forward and backward results of a batch on T threads.
template <class R> std::vector<R> threaded(const thread_case& c, int T) {
  const bool cce = c.storage == 39;
  const i64 sp = cce ? 2 * (c.n / 2 + 1) : (c.format == 54 ? c.n + 2 : c.n);  // reals per spectrum
  const i64 H = c.howmany;
  VEK_DFT_HANDLE h = nullptr, b = nullptr;
  for (VEK_DFT_HANDLE* p : {&h, &b}) {
    EXPECT_EQ(sizeof(R) == 8 ? vek_dft_dfticreatedescriptor_d_1d(p, 33, c.n) : vek_dft_dfticreatedescriptor_s_1d(p, 33, c.n), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(*p, 21, c.format), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(*p, 10, c.storage), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(*p, 11, c.inplace ? 43 : 44), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(*p, 7, H), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(*p, 18, int64_t{T}), 0);
    if (c.side_by_side) {
      // Stride H and distance 1 on both sides, so the same values suit both descriptors. Otherwise
      // the strides stay unset and only the distances are given.
      const i64 s[2] = {0, H};
      EXPECT_EQ(vek_dft_dftisetvalue(*p, 12, s), 0);
      EXPECT_EQ(vek_dft_dftisetvalue(*p, 13, s), 0);
      EXPECT_EQ(vek_dft_dftisetvalue(*p, 14, int64_t{1}), 0);
      EXPECT_EQ(vek_dft_dftisetvalue(*p, 15, int64_t{1}), 0);
    }
  }
  // Distances in each side's own unit. For n = 16 with storage 39 out of place the real distance
  // is 16 and the spectrum distance 18 / 2 = 9 complex elements; in place the real distance is 18,
  // so that the spectrum fits.
  const i64 rdist = c.inplace ? sp : c.n, cdist = cce ? sp / 2 : sp;
  if (!c.side_by_side) {
    EXPECT_EQ(vek_dft_dftisetvalue(h, 14, rdist), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(h, 15, cdist), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(b, 14, cdist), 0);
    EXPECT_EQ(vek_dft_dftisetvalue(b, 15, rdist), 0);
  }
  EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 0);
  EXPECT_EQ(vek_dft_dfticommitdescriptor(b), 0);
  // Without this check the test could compare the serial path with itself: the committed plan must
  // really have been given T threads.
  EXPECT_EQ(static_cast<dft_node*>(vek_core_test_dft_node(h))->threads, T);
  std::vector<R> data(static_cast<size_t>((sp + 2) * H + 8)), out(data.size(), R(0)), back(data.size(), R(0));
  vt::Rng rng(11);
  rng.fill(data.data(), data.size());
  // The forward result in the first half, the backward one in the second.
  std::vector<R> result(2 * data.size());
  if (c.inplace) {
    EXPECT_EQ(vek_dft_dfticomputeforward(h, data.data()), 0);
    std::copy(data.begin(), data.end(), result.begin());
    EXPECT_EQ(vek_dft_dfticomputebackward(b, data.data()), 0);
    std::copy(data.begin(), data.end(), result.begin() + data.size());
  } else {
    EXPECT_EQ(vek_dft_dfticomputeforward(h, data.data(), out.data()), 0);
    EXPECT_EQ(vek_dft_dfticomputebackward(b, out.data(), back.data()), 0);
    std::copy(out.begin(), out.end(), result.begin());
    std::copy(back.begin(), back.end(), result.begin() + data.size());
  }
  vek_dft_dftifreedescriptor(&h);
  vek_dft_dftifreedescriptor(&b);
  return result;
}

}  // namespace

TEST_F(RealPublic, ThreadsGiveTheSerialBits) {
  vek_core_test_dft_threads(0, 0);  // no thread rule: the limit is the count
  // Most counts do not divide evenly among the threads: of 2 to 8, only 7 divides 301 or 77. The
  // threads therefore get uneven shares of the batch.
  const thread_case cases[] = {{64, 301, 54, 40, false, false}, {64, 301, 56, 40, true, true},  {100, 77, 55, 40, false, true},
                               {16, 1000, 54, 39, false, false}, {12, 97, 54, 39, true, false}, {64, 50, 54, 39, false, true}};
  for (const thread_case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " " << c.howmany << " " << c.format << " " << c.storage << " " << c.inplace);
    const auto serial_d = threaded<double>(c, 1);
    const auto serial_s = threaded<float>(c, 1);
    for (int T = 2; T <= 8; ++T) {
      // Bit equality rather than a tolerance: how the batch is split must not change how a single
      // transform is computed.
      EXPECT_TRUE(same(threaded<double>(c, T).data(), serial_d.data(), static_cast<i64>(serial_d.size()))) << T;
      EXPECT_TRUE(same(threaded<float>(c, T).data(), serial_s.data(), static_cast<i64>(serial_s.size()))) << T;
    }
  }
  vek_core_test_dft_threads(0, -1);
}

// CCE belongs to the complex storage at rank 1 (also for the codelet lengths); the packed formats
// stop at rank 2; the complex storage takes any rank.
TEST_F(RealPublic, CommitRefusals) {
  for (bool dbl : {true, false})
    for (i64 n : {8, 12}) {
      VEK_DFT_HANDLE h = nullptr;
      ASSERT_EQ(dbl ? vek_dft_dfticreatedescriptor_d_1d(&h, 33, n) : vek_dft_dfticreatedescriptor_s_1d(&h, 33, n), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 21, 57), 0);
      // The status 6 is expected from the commit and not from setting the value. The same handle
      // is then given the complex storage and committed again, so a refused commit must leave the
      // descriptor usable.
      EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 6) << n;
      ASSERT_EQ(vek_dft_dftisetvalue(h, 10, 39), 0);
      EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 0) << n;
      vek_dft_dftifreedescriptor(&h);
      const i64 l3[3] = {2, 3, n};
      // The handle was freed above, and the variable is reused for a new rank 3 descriptor. Its
      // packed format is the default one, so the refusal comes from the rank together with the
      // default storage.
      ASSERT_EQ(dbl ? vek_dft_dfticreatedescriptor_d_md(&h, 33, 3, l3) : vek_dft_dfticreatedescriptor_s_md(&h, 33, 3, l3), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 11, 44), 0);
      EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 6) << n;
      ASSERT_EQ(vek_dft_dftisetvalue(h, 10, 39), 0);
      EXPECT_EQ(vek_dft_dfticommitdescriptor(h), 0) << n;
      vek_dft_dftifreedescriptor(&h);
    }
}

// The side-by-side batched path with the codelets: every transform the codelet's bits on its row
// alone, blocks and rests alike (9, 11, 63, 100 transforms).
template <class R> void batched_codelet_case(i64 n, i64 H, int format, bool inplace, kernel_1d_fn f, kernel_1d_fn b) {
  SCOPED_TRACE(::testing::Message() << n << " x " << H << " format " << format << (inplace ? " in place " : " out of place ") << sizeof(R));
  // The scales differ by direction, so applying the wrong one would be seen in the bits, and
  // neither is 1, so the scaling step is exercised.
  dft_node q = codelet_node(n, format, 40, inplace, 0.5, 2.0);
  q.input_stride = q.output_stride = H;
  q.input_distance = q.output_distance = 1;
  const i64 places = format == 54 ? n + 2 : n;
  std::vector<R> x(static_cast<size_t>(places * H)), y(x.size(), R(-2));
  vt::Rng rng(static_cast<uint64_t>(n + H));
  rng.fill(x.data(), x.size());
  const std::vector<R> x0 = x;
  // The driver of the precision under test. Its fifth argument is 0 in the forward call and 1 in
  // the backward call below, and it has to match the codelet passed in.
  auto mult = sizeof(R) == 8 ? VEK_FN(vek_dft_qj_xddft_out_mult) : VEK_FN(vek_dft_qj_xsdft_out_mult);
  ASSERT_EQ(mult(&q, x.data(), inplace ? x.data() : y.data(), f, 0, H, nullptr), 0);
  const std::vector<R>& out = inplace ? x : y;
  // The reference runs out of place even when the batch is in place. That is valid because a
  // codelet gives the same bits in both placements, which `codelets_case` checks.
  dft_node one = codelet_node(n, format, 40, false, 0.5, 2.0);
  for (i64 t = 0; t < H; ++t) {
    std::vector<R> row(static_cast<size_t>(n)), spec(static_cast<size_t>(places));
    for (i64 i = 0; i < n; ++i) row[static_cast<size_t>(i)] = x0[static_cast<size_t>(i * H + t)];
    ASSERT_EQ(f(row.data(), spec.data(), &one, nullptr), 0);
    for (i64 p = 0; p < places; ++p) ASSERT_BITEQ(out[static_cast<size_t>(p * H + t)], spec[static_cast<size_t>(p)]) << t << " " << p;
  }
  // Backward of the batch: each transform the codelet alone (in place the CCS extra places too).
  std::vector<R> spec = out, back(spec.size(), R(-2));
  ASSERT_EQ(mult(&q, spec.data(), inplace ? spec.data() : back.data(), b, 1, H, nullptr), 0);
  const std::vector<R>& res = inplace ? spec : back;
  for (i64 t = 0; t < H; ++t) {
    std::vector<R> s(static_cast<size_t>(places)), r(static_cast<size_t>(n));
    for (i64 p = 0; p < places; ++p) s[static_cast<size_t>(p)] = out[static_cast<size_t>(p * H + t)];
    ASSERT_EQ(b(s.data(), r.data(), &one, nullptr), 0);
    for (i64 i = 0; i < n; ++i) ASSERT_BITEQ(res[static_cast<size_t>(i * H + t)], r[static_cast<size_t>(i)]) << t << " " << i;
  }
}

TEST(RealBatched, CodeletsBitForBitAlone) {
  for (i64 H : {9, 11, 63, 100})
    for (int format : {54, 55, 56})
      for (bool inplace : {false, true}) {
        batched_codelet_case<double>(16, H, format, inplace, VEK_FN(vek_dft_qj_xd_f16_1df), VEK_FN(vek_dft_qj_xd_f16_1db));
        batched_codelet_case<double>(64, H, format, inplace, VEK_FN(vek_dft_qj_xd_f64_1df), VEK_FN(vek_dft_qj_xd_f64_1db));
        batched_codelet_case<float>(16, H, format, inplace, VEK_FN(vek_dft_qj_xs_f16_1df), VEK_FN(vek_dft_qj_xs_f16_1db));
        batched_codelet_case<float>(64, H, format, inplace, VEK_FN(vek_dft_qj_xs_f64_1df), VEK_FN(vek_dft_qj_xs_f64_1db));
      }
}

// Every allocation of a multi-dimensional compute refused in turn: status 1, nothing live, and the
// next call succeeds.
TEST_F(RealPublic, MultiDimensionalAllocationFailures) {
  struct shape {
    std::vector<i64> lengths;
    int storage, format;
    bool inplace;
  };
  const shape shapes[] = {{{6, 12}, 39, 54, false}, {{6, 12}, 39, 54, true}, {{5, 8}, 40, 54, false}, {{5, 8}, 40, 56, true},
                          {{3, 4, 10}, 39, 54, false}, {{3, 4, 10}, 39, 54, true}};
  for (const shape& s : shapes)
    for (bool forward : {true, false}) {
      VEK_DFT_HANDLE h = nullptr;
      ASSERT_EQ(vek_dft_dfticreatedescriptor_d_md(&h, 33, static_cast<i64>(s.lengths.size()), s.lengths.data()), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 10, s.storage), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 21, s.format), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 11, s.inplace ? 43 : 44), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 7, int64_t{2}), 0);
      // The product of all lengths but the last, written out for the two ranks used here. A shape
      // of rank 4 would need this line changed.
      const i64 n0 = s.lengths.back(), rest = s.lengths.size() == 2 ? s.lengths[0] : s.lengths[0] * s.lengths[1];
      // Reals in one padded row. For length 12 both storages give 14, and for 8 both give 10.
      const i64 row = s.storage == 39 ? 2 * (n0 / 2 + 1) : n0 + 2;
      // In place with complex storage the two sides need different strides, so both arrays are
      // built here. For 6 x 12 they are 14, 1 on the real side and 7, 1 on the complex side, with
      // distances 86 and 43, so that both sides start the second transform at the same address.
      if (s.inplace && s.storage == 39) {
        std::vector<i64> rs = {0}, cs = {0};
        i64 a = 1, b = 1;
        std::vector<i64> rr, cc;
        for (int j = static_cast<int>(s.lengths.size()) - 1; j >= 0; --j) {
          rr.insert(rr.begin(), a), cc.insert(cc.begin(), b);
          a *= j == static_cast<int>(s.lengths.size()) - 1 ? row : s.lengths[static_cast<size_t>(j)];
          b *= j == static_cast<int>(s.lengths.size()) - 1 ? row / 2 : s.lengths[static_cast<size_t>(j)];
        }
        rs.insert(rs.end(), rr.begin(), rr.end()), cs.insert(cs.end(), cc.begin(), cc.end());
        ASSERT_EQ(vek_dft_dftisetvalue(h, 12, forward ? rs.data() : cs.data()), 0);
        ASSERT_EQ(vek_dft_dftisetvalue(h, 13, forward ? cs.data() : rs.data()), 0);
        ASSERT_EQ(vek_dft_dftisetvalue(h, 14, forward ? row * rest + 2 : (row * rest + 2) / 2), 0);
        ASSERT_EQ(vek_dft_dftisetvalue(h, 15, forward ? (row * rest + 2) / 2 : row * rest + 2), 0);
      } else {
        // The strides are left unset here, and the distance of three padded planes keeps the two
        // transforms well apart. In complex elements that is 6 * row * rest reals, so the arrays
        // of 12 * row * rest hold both transforms in either unit.
        ASSERT_EQ(vek_dft_dftisetvalue(h, 14, 3 * row * rest), 0);
        ASSERT_EQ(vek_dft_dftisetvalue(h, 15, 3 * row * rest), 0);
      }
      ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
      std::vector<double> in(static_cast<size_t>(12 * row * rest), 0.5), out(in.size(), 0.0);
      // Returns the status alone. The values are not compared, so it does not matter that repeated
      // in-place calls work on what the previous call left in the array.
      auto call = [&] {
        if (s.inplace) return forward ? vek_dft_dfticomputeforward(h, in.data()) : vek_dft_dfticomputebackward(h, in.data());
        return forward ? vek_dft_dfticomputeforward(h, in.data(), out.data()) : vek_dft_dfticomputebackward(h, in.data(), out.data());
      };
      dftt::refuse_each_allocation(call, 40);
      vek_dft_dftifreedescriptor(&h);
    }
}
