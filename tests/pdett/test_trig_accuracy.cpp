// The accuracy of every trigonometric transform, each direction on its own, against FFTW's r2r
// transforms in long double (a 64-bit significand, so its own error is far below either
// precision's): forward, backward and forward-then-backward, through the public commit and compute
// routines with their scaling (forward 1/n, backward 1/2), on random data in [-1, 1].
//   error = max |ours - exact| / max |exact| over the entries the kind works on,
// held to 20 eps log2(n) in each direction and 40 eps log2(n) for the round trip, at every length
// from 2 to 600 and at the long lengths users run (up to 65536). A round trip alone can hide a
// forward error of 100%: each direction is measured on its own.
//
// The same calls with the core refusing the next allocation give the same bits and statuses: the
// transforms allocate nothing of their own (what the one DFT call asks for by itself is counted and
// left out).
//
// VEK_TRIG_REPORT=1 prints the errors at the long lengths (the figures of the closing notes).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "trig_support.hpp"

namespace {

using tt::i64;
using ld = long double;

bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }
bool reporting() { return std::getenv("VEK_TRIG_REPORT") != nullptr; }

const i64 long_lengths[] = {1000, 1001, 4095, 4096, 4097, 8191, 8192, 16384, 30030, 32768, 65521, 65535, 65536};

std::vector<i64> lengths() {
  std::vector<i64> ns;
  // Emulated, long double arithmetic is slow: the short lengths to 64 and four long ones.
  const i64 last_short = emulated() ? 64 : 600;
  for (i64 n = 2; n <= last_short; ++n) ns.push_back(n);
  if (emulated()) {
    for (i64 n : {1000, 1001, 4096, 4097}) ns.push_back(n);
  } else {
    for (i64 n : long_lengths) ns.push_back(n);
  }
  return ns;
}

// Where a kind's kernel works in f (kind 3 on f[1..n], the others from f[0]), which entries of
// that the transform defines, and FFTW's kind for each direction.
struct kind_map {
  i64 shift;
  i64 first;       // the first defined entry, from the kernel's array
  i64 extra;       // count = n + extra
  fftw_r2r_kind forward, backward;
};

kind_map map_of(i64 kind) {
  switch (kind) {
    case 0: return {0, 1, -1, FFTW_RODFT00, FFTW_RODFT00};
    case 1: return {0, 0, 1, FFTW_REDFT00, FFTW_REDFT00};
    case 2: return {0, 0, 0, FFTW_REDFT01, FFTW_REDFT10};
    case 3: return {1, 0, 0, FFTW_RODFT01, FFTW_RODFT10};
    case 4: return {0, 0, 0, FFTW_REDFT11, FFTW_REDFT11};
    default: return {0, 0, 0, FFTW_RODFT11, FFTW_RODFT11};
  }
}

// The exact scaled result of one direction on the input f (the kernel's entries only).
template <class R> std::vector<ld> exact(i64 kind, bool forward, const std::vector<R>& f, i64 n) {
  const kind_map m = map_of(kind);
  const i64 from = m.shift + m.first, count = n + m.extra;
  std::vector<ld> x(static_cast<size_t>(count));
  for (i64 i = 0; i < count; ++i) x[i] = static_cast<ld>(f[from + i]);
  std::vector<ld> y = tt::r2r_long(x, forward ? m.forward : m.backward);
  const ld scale = forward ? ld(1) / static_cast<ld>(n) : ld(0.5);
  for (ld& v : y) v *= scale;
  return y;
}

template <class R> double error_of(i64 kind, const std::vector<R>& got, const std::vector<ld>& want) {
  const kind_map m = map_of(kind);
  const i64 from = m.shift + m.first;
  ld e = 0, top = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    e = std::max(e, std::fabs(static_cast<ld>(got[from + i]) - want[i]));
    top = std::max(top, std::fabs(want[i]));
  }
  return top > 0 ? static_cast<double>(e / top) : static_cast<double>(e);
}

struct errors {
  double forward = 0, backward = 0, trip = 0;
};

// Commits t on the input and measures forward, then backward on its result (the round trip), and
// backward on the input itself.
template <class R> void measure(tt::transform<R>& t, i64 kind, const std::vector<R>& input, i64 n, errors& e) {
  std::vector<R> f = input;
  ASSERT_EQ(t.commit(f.data()), 0) << "n " << n << " kind " << kind;
  const std::vector<ld> want_forward = exact<R>(kind, true, input, n);
  ASSERT_EQ(t.forward(f.data()), 0) << "n " << n << " kind " << kind;
  e.forward = error_of<R>(kind, f, want_forward);
  ASSERT_EQ(t.backward(f.data()), 0) << "n " << n << " kind " << kind;
  e.trip = tt::round_trip_error<R>(f, input);
  std::vector<R> g = input;
  const std::vector<ld> want_backward = exact<R>(kind, false, input, n);
  ASSERT_EQ(t.backward(g.data()), 0) << "n " << n << " kind " << kind;
  e.backward = error_of<R>(kind, g, want_backward);
}

template <class R> class TrigAccuracy : public ::testing::Test {};
using precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(TrigAccuracy, precisions);

// One kind at every length: each direction and the round trip within the target; the forward and
// backward calls allocate nothing beyond the DFT's own asking, and with the next allocation
// refused give the same bits and status.
template <class R> void check_kind(i64 kind) {
  const double eps = std::ldexp(1.0, sizeof(R) == 8 ? -53 : -24);
  vt::Rng rng(static_cast<uint64_t>(101 + kind));
  for (i64 n : lengths()) {
    const double lg = std::log2(static_cast<double>(n));
    tt::transform<R> t(n, kind);
    const std::vector<R> input = tt::scaled_input<R>(rng, n, kind);
    errors e;
    ASSERT_NO_FATAL_FAILURE(measure<R>(t, kind, input, n, e));

    EXPECT_LE(e.forward, 20 * eps * lg) << "forward, n " << n << " kind " << kind;
    EXPECT_LE(e.backward, 20 * eps * lg) << "backward, n " << n << " kind " << kind;
    EXPECT_LE(e.trip, 40 * eps * lg) << "round trip, n " << n << " kind " << kind;
    if (reporting() && n >= 1000)
      std::printf("%s kind %lld n %6lld: forward %.2e backward %.2e round trip %.2e\n", sizeof(R) == 8 ? "double" : "single",
                  static_cast<long long>(kind), static_cast<long long>(n), e.forward, e.backward, e.trip);

    // no allocation of the transform's own, and a refused one changes nothing
    for (bool forward : {true, false}) {
      std::vector<R> copy = input;
      int64_t calls = vek_core_test_allocations();
      ASSERT_EQ(tt::dft_call<R>(!forward, &t.handle, copy.data() + map_of(kind).shift), 0);
      const int64_t by_dft = vek_core_test_allocations() - calls;
      std::vector<R> plain = input;
      calls = vek_core_test_allocations();
      ASSERT_EQ(forward ? t.forward(plain.data()) : t.backward(plain.data()), 0);
      EXPECT_EQ(vek_core_test_allocations() - calls, by_dft)
          << "allocations beyond the DFT's, n " << n << " kind " << kind << (forward ? " forward" : " backward");
      if (by_dft != 0) continue;  // refusing would fail the DFT call itself
      std::vector<R> refused = input;
      vek_core_test_fail_allocation(1, 0);
      const i64 status = forward ? t.forward(refused.data()) : t.backward(refused.data());
      vek_core_test_fail_allocation(0, 0);
      EXPECT_EQ(status, 0) << "refused, n " << n << " kind " << kind;
      for (size_t i = 0; i < refused.size(); ++i)
        if (!vt::bits_equal("", "", refused[i], plain[i])) {
          ADD_FAILURE() << "a refused allocation changed f[" << i << "], n " << n << " kind " << kind
                        << (forward ? " forward" : " backward");
          break;
        }
    }
    EXPECT_EQ(t.release(), 0);
  }
  EXPECT_EQ(vek_core_test_dft_live_descriptors(), 0);
}

// Beyond 65536: a few lengths of each class (2 x prime, prime, powers of 2 and 3 up to 2^20, 4 x a
// prime and 139 x a prime), each direction and the round trip held to the same targets as the
// shorter lengths, but for the sine and cosine kinds at the primes above about 2 10^5, whose
// anchors run out of passes: their round trip is held to the README's 200 eps log2(n).
// VEK_TRIG_LENGTHS (a comma-separated list) replaces the lengths, to measure others.
// The classes of lengths the targets of the sine and cosine kinds tell apart (the README's).
enum class length_class { any, few_anchors };

// VEK_TRIG_LENGTHS, to measure other lengths: n or n:few, comma-separated.
std::vector<std::pair<i64, length_class>> lengths_from_environment() {
  std::vector<std::pair<i64, length_class>> ns;
  const char* list = std::getenv("VEK_TRIG_LENGTHS");
  for (const char* p = list ? list : ""; *p;) {
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    if (end == p) break;
    length_class cls = length_class::any;
    if (std::strncmp(end, ":few", 4) == 0) cls = length_class::few_anchors, end += 4;
    ns.push_back({v, cls});
    p = *end == ',' ? end + 1 : end;
  }
  return ns;
}

struct long_case {
  i64 n;
  bool few_anchors;  // the sine and cosine kernels' passes capped
};

std::vector<long_case> long_lengths_of_classes() {
  std::vector<long_case> ns{{262142, false}, {209458, false}, {262139, true}, {999983, true}, {524288, false},
                            {531441, false}, {1048576, false}, {1048556, false}, {1048199, false}};
  if (std::getenv("VEK_TRIG_LENGTHS")) {
    ns.clear();
    for (const auto& [n, cls] : lengths_from_environment()) ns.push_back({n, cls == length_class::few_anchors});
  }
  return ns;
}

template <class R> void check_long(i64 kind) {
  const double eps = std::ldexp(1.0, sizeof(R) == 8 ? -53 : -24);
  vt::Rng rng(static_cast<uint64_t>(707 + kind));
  for (const long_case c : long_lengths_of_classes()) {
    const i64 n = c.n;
    const double lg = std::log2(static_cast<double>(n));
    tt::transform<R> t(n, kind);
    const std::vector<R> input = tt::scaled_input<R>(rng, n, kind);
    errors e;
    ASSERT_NO_FATAL_FAILURE(measure<R>(t, kind, input, n, e));
    const double bound = 20 * eps * lg, trip_bound = (c.few_anchors && kind <= 1 ? 200 : 40) * eps * lg;
    EXPECT_LE(e.forward, bound) << "forward, n " << n << " kind " << kind;
    EXPECT_LE(e.backward, bound) << "backward, n " << n << " kind " << kind;
    EXPECT_LE(e.trip, trip_bound) << "round trip, n " << n << " kind " << kind;
    if (reporting())
      std::printf("%s kind %lld n %7lld: forward %5.1f backward %5.1f round trip %5.1f (eps log2 n)\n",
                  sizeof(R) == 8 ? "double" : "single", static_cast<long long>(kind), static_cast<long long>(n),
                  e.forward / (eps * lg), e.backward / (eps * lg), e.trip / (eps * lg));
    EXPECT_EQ(t.release(), 0);
  }
}

// Emulated, long double arithmetic at these lengths takes far too long, and the sanitizer build
// runs the kernels many times slower: the optimised run alone (the memory test covers a long
// length in every build).
#define VEK_LONG_KIND(name, kind)                                                \
  TYPED_TEST(TrigAccuracy, name) {                                               \
    if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these"; \
    check_long<TypeParam>(kind);                                                 \
  }
VEK_LONG_KIND(SineLong, 0)
VEK_LONG_KIND(CosineLong, 1)
VEK_LONG_KIND(StaggeredCosineLong, 2)
VEK_LONG_KIND(StaggeredSineLong, 3)
VEK_LONG_KIND(SecondStaggeredCosineLong, 4)
VEK_LONG_KIND(SecondStaggeredSineLong, 5)


// Structured inputs, which random data averages away: in a running sum the errors of alike
// steps line up, and a backward transform gathers errors that are alike over many outputs into a
// few. The sine and cosine kinds on constants, alternating signs, ramps, steps, a smooth bump, a
// few low sines, 1/j decays (on every j and on the odd j only), spikes and the exact forward
// output of a constant and of a ramp taken as input. The values are rounded to single precision,
// so that both precisions share one input and one exact result. The targets, in eps log2 n, by
// the class of the length (the README's):
//   every length up to 65536: each direction 20, the round trip 40 (random) and 100 (shaped);
//   beyond, with a divisor up to 256: each direction 20, the round trip 40 (random) and 200
//     (shaped);
//   beyond, whose anchors run out (few_anchors: primes, products of large primes, twice or three
//     times a large prime): each direction 40, the round trip 200 (random) and 400 (shaped).
enum class shape { random, constant, alternating, ramp, step, bump, low_sines, decay, decay_odd, spike,
                   spectrum_of_constant, spectrum_of_ramp };
constexpr shape every_shape[] = {shape::random, shape::constant, shape::alternating, shape::ramp,
                                 shape::step, shape::bump, shape::low_sines, shape::decay, shape::decay_odd,
                                 shape::spike, shape::spectrum_of_constant, shape::spectrum_of_ramp};
const char* name_of(shape s) {
  constexpr const char* names[] = {"random", "constant", "alternating", "ramp", "step", "bump", "low sines",
                                   "1/j", "1/j odd", "spike", "spectrum of constant", "spectrum of ramp"};
  return names[static_cast<int>(s)];
}

// f[0 .. n] of the shape, rounded to single precision; kind 0 with f[0] = f[n] = 0.
std::vector<ld> shaped(shape s, i64 n, i64 kind, uint64_t seed) {
  std::vector<ld> f(static_cast<size_t>(n + 1));
  const ld pi = 3.141592653589793238462643383279502884L;
  if (s == shape::spectrum_of_constant || s == shape::spectrum_of_ramp) {
    const std::vector<ld> x = shaped(s == shape::spectrum_of_constant ? shape::constant : shape::ramp, n, kind, seed);
    std::vector<double> as_double(x.begin(), x.end());
    const std::vector<ld> y = exact<double>(kind, true, as_double, n);
    const i64 from = map_of(kind).first;
    for (size_t i = 0; i < y.size(); ++i) f[from + i] = y[i];
  } else if (s == shape::random) {
    vt::Rng rng(seed);
    std::vector<double> r(f.size());
    rng.fill(r.data(), r.size());
    for (size_t i = 0; i < f.size(); ++i) f[i] = r[i];
  } else {
    for (i64 j = 0; j <= n; ++j) {
      const ld x = static_cast<ld>(j) / static_cast<ld>(n);
      ld v = 0;
      switch (s) {
        case shape::constant: v = 1; break;
        case shape::alternating: v = j % 2 == 0 ? 1 : -1; break;
        case shape::ramp: v = x; break;
        case shape::step: v = 3 * j < n ? 1 : 0; break;
        case shape::bump: v = std::exp(-(x - 0.4L) * (x - 0.4L) * 50); break;
        case shape::low_sines: v = std::sin(3 * pi * x) + 0.5L * std::sin(7 * pi * x) + 0.25L * std::cos(2 * pi * x); break;
        case shape::decay: v = ld(1) / static_cast<ld>(j + 1); break;
        case shape::decay_odd: v = j % 2 == 1 ? ld(1) / static_cast<ld>(j) : 0; break;
        case shape::spike: v = j == 1 || j == n / 3 + 1 ? 1 : 0; break;
        default: break;
      }
      f[j] = v;
    }
  }
  for (ld& v : f) v = static_cast<float>(v);
  if (kind == 0) f[0] = f[n] = 0;
  return f;
}

struct shaped_case {
  i64 n;
  length_class cls;
};

// Forward, backward and the round trip of one shape at one length in both precisions, against the
// targets; with VEK_TRIG_REPORT the figures in eps log2 n.
template <class R>
void check_shape_in(i64 kind, shaped_case c, shape s, const std::vector<ld>& input, const std::vector<ld>& want_forward,
                    const std::vector<ld>& want_backward) {
  const i64 n = c.n;
  const double eps = std::ldexp(1.0, sizeof(R) == 8 ? -53 : -24), lg = std::log2(static_cast<double>(n));
  const std::vector<R> in(input.begin(), input.end());
  tt::transform<R> t(n, kind);
  std::vector<R> f = in;
  ASSERT_EQ(t.commit(f.data()), 0) << "n " << n << " kind " << kind;
  ASSERT_EQ(t.forward(f.data()), 0);
  const double forward = error_of<R>(kind, f, want_forward) / (eps * lg);
  ASSERT_EQ(t.backward(f.data()), 0);
  const double trip = tt::round_trip_error<R>(f, in) / (eps * lg);
  std::vector<R> g = in;
  ASSERT_EQ(t.backward(g.data()), 0);
  const double backward = error_of<R>(kind, g, want_backward) / (eps * lg);
  EXPECT_EQ(t.release(), 0);
  const bool random = s == shape::random;
  const bool few = c.cls == length_class::few_anchors;
  const double each = few ? 40 : 20;
  const double round = random ? (few ? 200 : 40) : few ? 400 : n <= 65536 ? 100 : 200;
  const char* precision = sizeof(R) == 8 ? "double" : "single";
  EXPECT_LE(forward, each) << precision << " forward, " << name_of(s) << ", n " << n << " kind " << kind;
  EXPECT_LE(backward, each) << precision << " backward, " << name_of(s) << ", n " << n << " kind " << kind;
  EXPECT_LE(trip, round) << precision << " round trip, " << name_of(s) << ", n " << n << " kind " << kind;
  if (reporting())
    std::printf("%s kind %lld n %7lld %-20s forward %6.1f backward %6.1f round trip %6.1f\n", precision,
                static_cast<long long>(kind), static_cast<long long>(n), name_of(s), forward, backward, trip);
}

void check_shapes(i64 kind, const std::vector<shaped_case>& cases, const std::vector<shape>& shapes) {
  for (const shaped_case c : cases)
    for (const shape s : shapes) {
      const std::vector<ld> input = shaped(s, c.n, kind, static_cast<uint64_t>(c.n * 16 + kind));
      const std::vector<double> as_double(input.begin(), input.end());
      const std::vector<ld> want_forward = exact<double>(kind, true, as_double, c.n);
      const std::vector<ld> want_backward = exact<double>(kind, false, as_double, c.n);
      check_shape_in<double>(kind, c, s, input, want_forward, want_backward);
      check_shape_in<float>(kind, c, s, input, want_forward, want_backward);
    }
}

// The lengths of the shaped tests: VEK_TRIG_LENGTHS replaces them.
std::vector<shaped_case> shaped_cases(std::vector<shaped_case> ns) {
  if (std::getenv("VEK_TRIG_LENGTHS")) {
    ns.clear();
    for (const auto& [n, cls] : lengths_from_environment()) ns.push_back({n, cls});
  }
  return ns;
}
std::vector<shape> all_shapes() { return std::vector<shape>(std::begin(every_shape), std::end(every_shape)); }

std::vector<shaped_case> short_shaped() {
  std::vector<shaped_case> ns;
  for (i64 n = 2; n <= 64; ++n) ns.push_back({n, length_class::any});
  for (i64 n : {96, 97, 127, 128, 129, 255, 256, 257, 384, 499, 512, 600}) ns.push_back({n, length_class::any});
  return ns;
}
std::vector<shaped_case> middle_shaped() {
  std::vector<shaped_case> ns;
  for (i64 n : {1000, 1001, 4095, 4096, 4097, 8192, 30030, 65521, 65535, 65536}) ns.push_back({n, length_class::any});
  return ns;
}

class TrigShaped : public ::testing::TestWithParam<i64> {};
TEST_P(TrigShaped, ShortLengths) {
  if (emulated()) GTEST_SKIP() << "the optimised run measures these";
  check_shapes(GetParam(), shaped_cases(short_shaped()), all_shapes());
}
TEST_P(TrigShaped, MiddleLengths) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these";
  check_shapes(GetParam(), shaped_cases(middle_shaped()), all_shapes());
}
INSTANTIATE_TEST_SUITE_P(SineAndCosine, TrigShaped, ::testing::Values(0, 1));

// The long lengths, one test each (run side by side), on the shapes that showed the faults
// (long-double FFTW takes seconds a transform there): a power of two, large primes times 4, 16
// and 32 (whose passes once ran out of room), two lengths whose divisor lies from 129 to 256
// (once planned as primes), 2 x a prime, and the primes.
const shaped_case long_shaped[] = {
    {1048576, length_class::any}, {1048556, length_class::any},         {1047968, length_class::any},
    {1048336, length_class::any}, {1048199, length_class::any},         {946483, length_class::any},
    {262142, length_class::any},  {262139, length_class::few_anchors}, {999983, length_class::few_anchors},
    {1048573, length_class::few_anchors}};
void PrintTo(const shaped_case& c, std::ostream* os) { *os << c.n; }
class TrigShapedLong : public ::testing::TestWithParam<shaped_case> {};
TEST_P(TrigShapedLong, SineAndCosine) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these";
  const std::vector<shape> shapes{shape::constant, shape::alternating, shape::decay_odd, shape::low_sines,
                                  shape::spectrum_of_constant};
  for (i64 kind : {0, 1}) check_shapes(kind, {GetParam()}, shapes);
}
INSTANTIATE_TEST_SUITE_P(Lengths, TrigShapedLong, ::testing::ValuesIn(long_shaped),
                         [](const ::testing::TestParamInfo<shaped_case>& i) { return std::to_string(i.param.n); });

TYPED_TEST(TrigAccuracy, Sine) { check_kind<TypeParam>(0); }
TYPED_TEST(TrigAccuracy, Cosine) { check_kind<TypeParam>(1); }
TYPED_TEST(TrigAccuracy, StaggeredCosine) { check_kind<TypeParam>(2); }
TYPED_TEST(TrigAccuracy, StaggeredSine) { check_kind<TypeParam>(3); }
TYPED_TEST(TrigAccuracy, SecondStaggeredCosine) { check_kind<TypeParam>(4); }
TYPED_TEST(TrigAccuracy, SecondStaggeredSine) { check_kind<TypeParam>(5); }

}  // namespace
