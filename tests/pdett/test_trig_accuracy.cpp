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
// Beyond 65536, and on structured inputs, the sine and cosine kinds are held to the targets of
// the class of the length, which its anchor plan gives (class_of); two properties of their anchors
// are held to tighter bounds (TrigAnchors), and the classes themselves are checked against the
// plan over every length to 1100000 (TrigPlan).
//
// Every branch of the plan (TrigBranches, one test each) is tested on every shape at its smallest
// and largest lengths up to 2^20, found by scanning the plan over every length to 1100000, against
// the targets of its README row; so are the lengths and inputs where the walks erred most
// (TrigRowBounds), on one thread and threaded.
//
// VEK_TRIG_REPORT=1 prints the errors at the long lengths, and each branch's worst figure per
// column and input; VEK_TRIG_LENGTHS=n,n,... replaces the long and the shaped tests' lengths;
// VEK_TRIG_SWEEP=k tests k lengths per branch, spread over its range; VEK_TRIG_RANDOM=r1,r2,r3
// registers the random samples of the rows' lengths (TrigSample). tools/trig-sweep.sh runs either
// side by side and sums up the worst figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <string>
#include <iterator>
#include <random>
#include <vector>

#include "pdett/kernel/default/tt_anchor_plan.hpp"
#include "vek/core.h"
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

// The classes of lengths the sine and cosine kinds' targets tell apart (the README's rows), read
// from the length's anchor plan: up to 65536; beyond, where no cap of the plan binds; beyond, where
// one binds (the readings or the anchor room: primes, products of primes all above 256 and twice
// those, from about 2 10^5), so that the walks between the anchors grow like n over their count.
// The targets in eps log2 n: each direction, the round trip of random data, of structured data.
enum class length_class { up_to_65536, uncapped, capped };
length_class class_of(i64 n) {
  if (n <= 65536) return length_class::up_to_65536;
  return vek::pdett::plan_of(n).bound == vek::pdett::anchor_plan::cap::none ? length_class::uncapped
                                                                            : length_class::capped;
}
struct targets {
  double each, random_trip, shaped_trip;
};
targets targets_of(length_class c) {
  switch (c) {
    case length_class::up_to_65536: return {20, 40, 150};
    case length_class::uncapped: return {35, 40, 200};
    default: return {80, 200, 400};
  }
}
const char* name_of(length_class c) {
  return c == length_class::up_to_65536 ? "up to 65536" : c == length_class::uncapped ? "no cap" : "capped";
}

// VEK_TRIG_LENGTHS, to measure other lengths: comma-separated lengths (a suffix such as ":few" is
// read and ignored: the class comes from the plan).
std::vector<i64> lengths_from_environment() {
  std::vector<i64> ns;
  const char* list = std::getenv("VEK_TRIG_LENGTHS");
  for (const char* p = list ? list : ""; *p;) {
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    if (end == p) break;
    while (*end == ':' || std::isalpha(static_cast<unsigned char>(*end))) ++end;
    ns.push_back(v);
    p = *end == ',' ? end + 1 : end;
  }
  return ns;
}

// Beyond 65536: a few lengths of each class (2 x prime, prime, powers of 2 and 3 up to 2^20, 4 x a
// prime and 139 x a prime), each direction held to 20 eps log2(n) and the round trip to 40, but for
// the sine and cosine kinds at the lengths whose plan is capped: their round trip is held to the
// README's 200 eps log2(n). VEK_TRIG_LENGTHS replaces the lengths.
std::vector<i64> long_lengths_of_classes() {
  if (std::getenv("VEK_TRIG_LENGTHS")) return lengths_from_environment();
  return {262142, 209458, 262139, 999983, 524288, 531441, 1048576, 1048556, 1048199};
}

template <class R> void check_long(i64 kind) {
  const double eps = std::ldexp(1.0, sizeof(R) == 8 ? -53 : -24);
  vt::Rng rng(static_cast<uint64_t>(707 + kind));
  for (const i64 n : long_lengths_of_classes()) {
    const double lg = std::log2(static_cast<double>(n));
    tt::transform<R> t(n, kind);
    const std::vector<R> input = tt::scaled_input<R>(rng, n, kind);
    errors e;
    ASSERT_NO_FATAL_FAILURE(measure<R>(t, kind, input, n, e));
    const bool capped = kind <= 1 && class_of(n) == length_class::capped;
    const double bound = 20 * eps * lg, trip_bound = (capped ? 200 : 40) * eps * lg;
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
// few low sines, 1/j decays (on every j and on the odd j only), spikes, geometric growth (to 1000
// at the end), a chirp cos(pi j^2 / n) (its transform spread evenly over every output), two slow
// chirps cos(pi n x^2 / 256) and cos(pi n x^2 / 64), x = j / n (their transforms in the first
// n / 128 and n / 32 outputs), a square wave of five periods, a large offset (100 plus random
// data), a narrow Gaussian, random data on one half and zeros on the other, a boundary layer at
// both ends (the edge input), and a kind's exact forward output taken as input: of a constant, a
// ramp, the bump, the chirp and the slow chirps (their spectra, smooth along the output, so that
// the DFT errs alike in the walks' steps), of chirps cos(pi r n t^2) of the rates r = 1/16, 1/8,
// 1/4, 1/2, 499/1000, 501/1000 and 2 rising (t = j / n) and of the rates from 1/256 to 1/2,
// 499/1000 and 501/1000 falling (t = 1 - j / n), and the other kind's of random data, of the
// chirps of the rate 1/2 each way and of the falling chirps of the rates 1/4 and 499/1000; and the
// chirps of the rates 1/8, 1/4, 1/2, 499/1000 and 501/1000 themselves, each way. Those chirps,
// the spectra of the chirps of the rates other than 1, 1/64 and 1/256 rising and the other kind's
// outputs of chirps are the fast chirps' family (fast_chirp_family): the whole family runs where
// a cap binds and in the random samples, four of it in the shaped tests and at the branches'
// lengths to 300000 (all_shapes). The values are rounded to single precision, so that both
// precisions share one input and one exact result. The targets are the class's (targets_of):
// random data is held to the random round trip, every other shape to the structured one.
enum class shape {
  random,
  constant,
  alternating,
  ramp,
  step,
  bump,
  low_sines,
  decay,
  decay_odd,
  spike,
  spectrum_of_constant,
  spectrum_of_ramp,
  geometric,
  chirp,
  square,
  offset,
  gaussian,
  half_zero,
  other_kind,
  edge,
  slow_chirp,
  slow_chirp_64,
  spectrum_of_bump,
  spectrum_of_chirp,
  spectrum_of_slow_chirp,
  spectrum_of_slow_chirp_64,
  spectrum_of_chirp_16,
  spectrum_of_chirp_4,
  spectrum_of_chirp_2,
  spectrum_of_fast_chirp,
  spectrum_of_falling_chirp_256,
  spectrum_of_falling_chirp_64,
  spectrum_of_falling_chirp_16,
  spectrum_of_falling_chirp_4,
  spectrum_of_falling_chirp_2,
  // the sources of the chirps' spectra above: those of the rates 1/4 and 1/2 inputs as well, the
  // others sources alone (source_only)
  chirp_16,
  chirp_4,
  chirp_2,
  fast_chirp,
  falling_chirp_256,
  falling_chirp_64,
  falling_chirp_16,
  falling_chirp_4,
  falling_chirp_2,
  // the chirps of the rate 1/8 and of the rates within 1% of 1/2, each way, inputs and sources
  chirp_8,
  falling_chirp_8,
  chirp_499,
  falling_chirp_499,
  chirp_501,
  falling_chirp_501,
  spectrum_of_chirp_8,
  spectrum_of_falling_chirp_8,
  spectrum_of_chirp_499,
  spectrum_of_falling_chirp_499,
  spectrum_of_chirp_501,
  spectrum_of_falling_chirp_501,
  // the other kind's exact forward output of chirps
  other_kind_chirp_2,
  other_kind_falling_chirp_2,
  other_kind_falling_chirp_4,
  other_kind_falling_chirp_499
};
constexpr shape every_shape[] = {shape::random,
                                 shape::constant,
                                 shape::alternating,
                                 shape::ramp,
                                 shape::step,
                                 shape::bump,
                                 shape::low_sines,
                                 shape::decay,
                                 shape::decay_odd,
                                 shape::spike,
                                 shape::spectrum_of_constant,
                                 shape::spectrum_of_ramp,
                                 shape::geometric,
                                 shape::chirp,
                                 shape::square,
                                 shape::offset,
                                 shape::gaussian,
                                 shape::half_zero,
                                 shape::other_kind,
                                 shape::edge,
                                 shape::slow_chirp,
                                 shape::slow_chirp_64,
                                 shape::spectrum_of_bump,
                                 shape::spectrum_of_chirp,
                                 shape::spectrum_of_slow_chirp,
                                 shape::spectrum_of_slow_chirp_64,
                                 shape::spectrum_of_chirp_16,
                                 shape::spectrum_of_chirp_4,
                                 shape::spectrum_of_chirp_2,
                                 shape::spectrum_of_fast_chirp,
                                 shape::spectrum_of_falling_chirp_256,
                                 shape::spectrum_of_falling_chirp_64,
                                 shape::spectrum_of_falling_chirp_16,
                                 shape::spectrum_of_falling_chirp_4,
                                 shape::spectrum_of_falling_chirp_2,
                                 shape::chirp_16,
                                 shape::chirp_4,
                                 shape::chirp_2,
                                 shape::fast_chirp,
                                 shape::falling_chirp_256,
                                 shape::falling_chirp_64,
                                 shape::falling_chirp_16,
                                 shape::falling_chirp_4,
                                 shape::falling_chirp_2,
                                 shape::chirp_8,
                                 shape::falling_chirp_8,
                                 shape::chirp_499,
                                 shape::falling_chirp_499,
                                 shape::chirp_501,
                                 shape::falling_chirp_501,
                                 shape::spectrum_of_chirp_8,
                                 shape::spectrum_of_falling_chirp_8,
                                 shape::spectrum_of_chirp_499,
                                 shape::spectrum_of_falling_chirp_499,
                                 shape::spectrum_of_chirp_501,
                                 shape::spectrum_of_falling_chirp_501,
                                 shape::other_kind_chirp_2,
                                 shape::other_kind_falling_chirp_2,
                                 shape::other_kind_falling_chirp_4,
                                 shape::other_kind_falling_chirp_499};
constexpr const char* shape_names[] = {"random",
                                       "constant",
                                       "alternating",
                                       "ramp",
                                       "step",
                                       "bump",
                                       "low sines",
                                       "1/j",
                                       "1/j odd",
                                       "spike",
                                       "spectrum of constant",
                                       "spectrum of ramp",
                                       "geometric",
                                       "chirp",
                                       "square wave",
                                       "offset",
                                       "gaussian",
                                       "half zero",
                                       "other kind's output",
                                       "edge",
                                       "slow chirp",
                                       "slow chirp 64",
                                       "spectrum of bump",
                                       "spectrum of chirp",
                                       "spectrum of slow chirp",
                                       "spectrum of slow chirp 64",
                                       "spectrum of chirp 1/16",
                                       "spectrum of chirp 1/4",
                                       "spectrum of chirp 1/2",
                                       "spectrum of chirp 2",
                                       "spectrum of falling chirp 1/256",
                                       "spectrum of falling chirp 1/64",
                                       "spectrum of falling chirp 1/16",
                                       "spectrum of falling chirp 1/4",
                                       "spectrum of falling chirp 1/2",
                                       "chirp 1/16",
                                       "chirp 1/4",
                                       "chirp 1/2",
                                       "chirp 2",
                                       "falling chirp 1/256",
                                       "falling chirp 1/64",
                                       "falling chirp 1/16",
                                       "falling chirp 1/4",
                                       "falling chirp 1/2",
                                       "chirp 1/8",
                                       "falling chirp 1/8",
                                       "chirp 499/1000",
                                       "falling chirp 499/1000",
                                       "chirp 501/1000",
                                       "falling chirp 501/1000",
                                       "spectrum of chirp 1/8",
                                       "spectrum of falling chirp 1/8",
                                       "spectrum of chirp 499/1000",
                                       "spectrum of falling chirp 499/1000",
                                       "spectrum of chirp 501/1000",
                                       "spectrum of falling chirp 501/1000",
                                       "other kind's output of chirp 1/2",
                                       "other kind's output of falling chirp 1/2",
                                       "other kind's output of falling chirp 1/4",
                                       "other kind's output of falling chirp 499/1000"};
// every_shape lists the shapes in the enum's order, and the names go with them one for one: a new
// shape goes at the end of all three.
constexpr bool every_shape_in_order() {
  for (size_t i = 0; i < std::size(every_shape); ++i)
    if (static_cast<size_t>(every_shape[i]) != i) return false;
  return true;
}
static_assert(every_shape_in_order(), "every_shape out of the enum's order");
static_assert(std::size(shape_names) == std::size(every_shape), "a shape without its name, or a name too many");
const char* name_of(shape s) { return shape_names[static_cast<int>(s)]; }

// The source of a kind's own spectrum (the shape itself for the others).
shape own_spectrum_of(shape t) {
  switch (t) {
    case shape::spectrum_of_constant: return shape::constant;
    case shape::spectrum_of_ramp: return shape::ramp;
    case shape::spectrum_of_bump: return shape::bump;
    case shape::spectrum_of_chirp: return shape::chirp;
    case shape::spectrum_of_slow_chirp: return shape::slow_chirp;
    case shape::spectrum_of_slow_chirp_64: return shape::slow_chirp_64;
    case shape::spectrum_of_chirp_16: return shape::chirp_16;
    case shape::spectrum_of_chirp_4: return shape::chirp_4;
    case shape::spectrum_of_chirp_2: return shape::chirp_2;
    case shape::spectrum_of_fast_chirp: return shape::fast_chirp;
    case shape::spectrum_of_falling_chirp_256: return shape::falling_chirp_256;
    case shape::spectrum_of_falling_chirp_64: return shape::falling_chirp_64;
    case shape::spectrum_of_falling_chirp_16: return shape::falling_chirp_16;
    case shape::spectrum_of_falling_chirp_4: return shape::falling_chirp_4;
    case shape::spectrum_of_falling_chirp_2: return shape::falling_chirp_2;
    case shape::spectrum_of_chirp_8: return shape::chirp_8;
    case shape::spectrum_of_falling_chirp_8: return shape::falling_chirp_8;
    case shape::spectrum_of_chirp_499: return shape::chirp_499;
    case shape::spectrum_of_falling_chirp_499: return shape::falling_chirp_499;
    case shape::spectrum_of_chirp_501: return shape::chirp_501;
    case shape::spectrum_of_falling_chirp_501: return shape::falling_chirp_501;
    default: return t;
  }
}

// The source of the other kind's exact forward output (the shape itself for the others).
shape other_kind_of(shape t) {
  switch (t) {
    case shape::other_kind: return shape::random;
    case shape::other_kind_chirp_2: return shape::chirp_2;
    case shape::other_kind_falling_chirp_2: return shape::falling_chirp_2;
    case shape::other_kind_falling_chirp_4: return shape::falling_chirp_4;
    case shape::other_kind_falling_chirp_499: return shape::falling_chirp_499;
    default: return t;
  }
}

// The chirps cos(pi r n t^2), r = p / q, rising (t = j / n) or falling (t = 1 - j / n): at the rate
// 1 (the chirp) the phase turns by up to 2 pi a step, at 1/2 by up to pi (the highest output
// frequency at the far end), at 499/1000 and 501/1000 just short of that and just past it (folded
// back from the highest output), at 1/256 its transform fills the first n / 128 outputs. At a
// whole rate the falling chirp is the rising one, but for the sign (pi r (n - j)^2 / n =
// pi r j^2 / n modulo pi r n and 2 pi).
struct chirp_rate {
  i64 p, q;
  bool falling;
};
chirp_rate rate_of(shape s) {
  switch (s) {
    case shape::slow_chirp: return {1, 256, false};
    case shape::slow_chirp_64: return {1, 64, false};
    case shape::chirp_16: return {1, 16, false};
    case shape::chirp_4: return {1, 4, false};
    case shape::chirp_2: return {1, 2, false};
    case shape::fast_chirp: return {2, 1, false};
    case shape::falling_chirp_256: return {1, 256, true};
    case shape::falling_chirp_64: return {1, 64, true};
    case shape::falling_chirp_16: return {1, 16, true};
    case shape::falling_chirp_4: return {1, 4, true};
    case shape::falling_chirp_2: return {1, 2, true};
    case shape::chirp_8: return {1, 8, false};
    case shape::falling_chirp_8: return {1, 8, true};
    case shape::chirp_499: return {499, 1000, false};
    case shape::falling_chirp_499: return {499, 1000, true};
    case shape::chirp_501: return {501, 1000, false};
    case shape::falling_chirp_501: return {501, 1000, true};
    default: return {1, 1, false};  // the chirp cos(pi j^2 / n)
  }
}

// f[0 .. n] of the shape, rounded to single precision; kind 0 with f[0] = f[n] = 0.
std::vector<ld> shaped(shape s, i64 n, i64 kind, uint64_t seed) {
  std::vector<ld> f(static_cast<size_t>(n + 1));
  const ld pi = 3.141592653589793238462643383279502884L;
  const auto random_values = [&] {
    vt::Rng rng(seed);
    std::vector<double> r(f.size());
    rng.fill(r.data(), r.size());
    return r;
  };
  const shape own = own_spectrum_of(s), other = other_kind_of(s);
  if (own != s || other != s) {
    // a kind's exact forward output, f[k] at its output k (the sine's k = 1 .. n-1, the cosine's
    // k = 0 .. n)
    const i64 of = other != s ? 1 - kind : kind;
    const shape from = other != s ? other : own;
    const std::vector<ld> x = shaped(from, n, of, seed);
    std::vector<double> as_double(x.begin(), x.end());
    const std::vector<ld> y = exact<double>(of, true, as_double, n);
    const i64 first = map_of(of).first;
    for (size_t i = 0; i < y.size(); ++i) f[first + i] = y[i];
  } else if (s == shape::random || s == shape::offset || s == shape::half_zero) {
    const std::vector<double> r = random_values();
    for (i64 j = 0; j <= n; ++j)
      f[j] = s == shape::offset ? 100 + static_cast<ld>(r[j]) : s == shape::half_zero && 2 * j < n ? 0 : r[j];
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
        case shape::geometric: v = std::pow(ld(1000), x); break;
        case shape::chirp:
        case shape::slow_chirp:
        case shape::slow_chirp_64:
        case shape::chirp_16:
        case shape::chirp_4:
        case shape::chirp_2:
        case shape::fast_chirp:
        case shape::falling_chirp_256:
        case shape::falling_chirp_64:
        case shape::falling_chirp_16:
        case shape::falling_chirp_4:
        case shape::falling_chirp_2:
        case shape::chirp_8:
        case shape::falling_chirp_8:
        case shape::chirp_499:
        case shape::falling_chirp_499:
        case shape::chirp_501:
        case shape::falling_chirp_501: {
          // cos(pi r n t^2), t = x (rising) or 1 - x (falling): pi r u^2 / n, u = j or n - j, taken
          // modulo 2 pi in integers (r = p / q: p u^2 modulo 2 q n, times pi / q n; p u^2 stays
          // below 501 x 1100000^2, about 6.1 10^14, far within 64 bits)
          const chirp_rate c = rate_of(s);
          const i64 u = c.falling ? n - j : j;
          v = std::cos(pi * static_cast<ld>((c.p * u * u) % (2 * c.q * n)) / static_cast<ld>(c.q * n));
          break;
        }
        case shape::edge:  // a boundary layer at each end, 16 entries deep
          v = std::exp(-static_cast<ld>(j) / 16) + std::exp(-static_cast<ld>(n - j) / 16);
          break;
        case shape::square: v = (10 * j / n) % 2 == 0 ? 1 : -1; break;
        case shape::gaussian: v = std::exp(-(x - 0.5L) * (x - 0.5L) * 5000); break;
        default: break;
      }
      f[j] = v;
    }
  }
  for (ld& v : f) v = static_cast<float>(v);
  if (kind == 0) f[0] = f[n] = 0;
  return f;
}

// The errors of one shape at one length in one precision, in eps log2 n.
struct shape_errors {
  double forward, backward, trip;
};

// Forward, backward and the round trip of one shape at one length in one precision.
template <class R>
shape_errors errors_of_shape(i64 kind, i64 n, const std::vector<ld>& input, const std::vector<ld>& want_forward,
                             const std::vector<ld>& want_backward) {
  const double eps = std::ldexp(1.0, sizeof(R) == 8 ? -53 : -24), lg = std::log2(static_cast<double>(n));
  const std::vector<R> in(input.begin(), input.end());
  tt::transform<R> t(n, kind);
  std::vector<R> f = in;
  shape_errors e{};
  EXPECT_EQ(t.commit(f.data()), 0) << "n " << n << " kind " << kind;
  EXPECT_EQ(t.forward(f.data()), 0);
  e.forward = error_of<R>(kind, f, want_forward) / (eps * lg);
  EXPECT_EQ(t.backward(f.data()), 0);
  e.trip = tt::round_trip_error<R>(f, in) / (eps * lg);
  std::vector<R> g = in;
  EXPECT_EQ(t.backward(g.data()), 0);
  e.backward = error_of<R>(kind, g, want_backward) / (eps * lg);
  EXPECT_EQ(t.release(), 0);
  return e;
}

// The forward error alone, in eps log2 n.
template <class R>
double forward_error(i64 kind, i64 n, const std::vector<ld>& input, const std::vector<ld>& want) {
  const double eps = std::ldexp(1.0, sizeof(R) == 8 ? -53 : -24), lg = std::log2(static_cast<double>(n));
  std::vector<R> f(input.begin(), input.end());
  tt::transform<R> t(n, kind);
  EXPECT_EQ(t.commit(f.data()), 0) << "n " << n << " kind " << kind;
  EXPECT_EQ(t.forward(f.data()), 0);
  EXPECT_EQ(t.release(), 0);
  return error_of<R>(kind, f, want) / (eps * lg);
}

// One shape at one length in both precisions against the class's targets; with VEK_TRIG_REPORT
// the figures in eps log2 n.
template <class R>
void check_shape_in(i64 kind, i64 n, shape s, const std::vector<ld>& input, const std::vector<ld>& want_forward,
                    const std::vector<ld>& want_backward) {
  const shape_errors e = errors_of_shape<R>(kind, n, input, want_forward, want_backward);
  const length_class cls = class_of(n);
  const targets target = targets_of(cls);
  const double round = s == shape::random ? target.random_trip : target.shaped_trip;
  const char* precision = sizeof(R) == 8 ? "double" : "single";
  EXPECT_LE(e.forward, target.each) << precision << " forward, " << name_of(s) << ", n " << n << " kind " << kind;
  EXPECT_LE(e.backward, target.each) << precision << " backward, " << name_of(s) << ", n " << n << " kind " << kind;
  EXPECT_LE(e.trip, round) << precision << " round trip, " << name_of(s) << ", n " << n << " kind " << kind << " ("
                           << name_of(cls) << ")";
  if (reporting())
    std::printf("%s kind %lld n %7lld %-20s forward %6.1f backward %6.1f round trip %6.1f (%s)\n", precision,
                static_cast<long long>(kind), static_cast<long long>(n), name_of(s), e.forward, e.backward, e.trip,
                name_of(cls));
}

// The input of a shape and its exact results, each direction.
// Where FFTW's kind is the same both ways (the sine and cosine kinds), one long-double transform
// gives both results, each with its own scaling (the same values as two calls, at half the cost).
// A kind's own spectrum of a source x, y = (1/n) K x rounded to single precision (K the unscaled
// kernel, K K = 2n), has its exact results nearly for free: K y = 2x + K (y - (1/n) K x), the
// second term a transform of y's roundings alone, whose relative error in double precision lies
// far below either precision's (the results, as the long-double transform of y gives them, at a
// quarter of the cost).
struct shaped_input {
  std::vector<ld> input, forward, backward;
  shaped_input(i64 kind, i64 n, shape s) {
    const uint64_t seed = static_cast<uint64_t>(n * 16 + kind);
    const kind_map m = map_of(kind);
    const i64 from = m.shift + m.first, count = n + m.extra;
    const shape source = own_spectrum_of(s);
    if (source != s) {
      const std::vector<ld> x = shaped(source, n, kind, seed);
      const std::vector<double> x_double(x.begin(), x.end());
      const std::vector<ld> spectrum = exact<double>(kind, true, x_double, n);
      input.assign(x.size(), ld(0));
      std::vector<double> rounding(static_cast<size_t>(count));
      for (i64 i = 0; i < count; ++i) {
        input[from + i] = static_cast<float>(spectrum[i]);
        rounding[i] = static_cast<double>(input[from + i] - spectrum[i]);
      }
      const std::vector<double> k_rounding = tt::r2r<double>(rounding, m.forward);
      forward.resize(static_cast<size_t>(count));
      backward.resize(static_cast<size_t>(count));
      for (i64 i = 0; i < count; ++i) {
        forward[i] = (2 * x[from + i] + k_rounding[i]) / static_cast<ld>(n);
        backward[i] = x[from + i] + static_cast<ld>(k_rounding[i]) / 2;
      }
      return;
    }
    input = shaped(s, n, kind, seed);
    const std::vector<double> as_double(input.begin(), input.end());
    if (m.forward != m.backward) {
      forward = exact<double>(kind, true, as_double, n);
      backward = exact<double>(kind, false, as_double, n);
      return;
    }
    std::vector<ld> x(static_cast<size_t>(count));
    for (i64 i = 0; i < count; ++i) x[i] = static_cast<ld>(as_double[from + i]);
    forward = backward = tt::r2r_long(x, m.forward);
    for (ld& v : forward) v *= ld(1) / static_cast<ld>(n);
    for (ld& v : backward) v *= ld(0.5);
  }
};

void check_shapes(i64 kind, const std::vector<i64>& ns, const std::vector<shape>& shapes) {
  for (const i64 n : ns)
    for (const shape s : shapes) {
      const shaped_input x(kind, n, s);
      check_shape_in<double>(kind, n, s, x.input, x.forward, x.backward);
      check_shape_in<float>(kind, n, s, x.input, x.forward, x.backward);
    }
}

// The lengths of the shaped tests: VEK_TRIG_LENGTHS replaces them.
std::vector<i64> shaped_lengths(std::vector<i64> ns) {
  if (std::getenv("VEK_TRIG_LENGTHS")) return lengths_from_environment();
  return ns;
}
// The sources of chirps' spectra that are no inputs of their own.
bool source_only(shape s) {
  return s == shape::chirp_16 || s == shape::fast_chirp || s == shape::falling_chirp_256 ||
      s == shape::falling_chirp_64 || s == shape::falling_chirp_16;
}
// The fast chirps' family: the spectra of the chirps of the rates the other shapes lack (1/16 to 2
// rising, 1/256 to 1/2 falling, 1/8 and within 1% of 1/2 each way), the chirps of the rates 1/8,
// 1/4, 1/2, 499/1000 and 501/1000 themselves, each way, and the other kind's outputs of chirps.
bool fast_chirp_family(shape s) {
  if (s >= shape::spectrum_of_chirp_16 && s <= shape::spectrum_of_falling_chirp_2) return true;
  switch (s) {
    case shape::chirp_4:
    case shape::chirp_2:
    case shape::falling_chirp_4:
    case shape::falling_chirp_2: return true;
    default: return s >= shape::chirp_8;
  }
}
// The inputs of the short and middle lengths and of the branches to 300000: every shape but the
// fast chirps' family, and of the family the four that erred most: the falling chirp of the rate
// 1/2, its spectrum and the other kind's output of it, and the spectrum of the falling chirp of
// the rate 1/4. The rest of the family runs in the random samples and at the lengths where a cap
// binds (row 3, shapes_at), and where it erred most (TrigRowBounds).
bool of_all_shapes(shape s) {
  if (source_only(s)) return false;
  if (!fast_chirp_family(s)) return true;
  return s == shape::falling_chirp_2 || s == shape::spectrum_of_falling_chirp_2 ||
      s == shape::spectrum_of_falling_chirp_4 || s == shape::other_kind_falling_chirp_2;
}
std::vector<shape> all_shapes() {
  std::vector<shape> all;
  for (const shape s : every_shape)
    if (of_all_shapes(s)) all.push_back(s);
  return all;
}

std::vector<i64> short_shaped() {
  std::vector<i64> ns;
  for (i64 n = 2; n <= 64; ++n) ns.push_back(n);
  for (i64 n : {96, 97, 127, 128, 129, 255, 256, 257, 384, 499, 512, 600}) ns.push_back(n);
  return ns;
}
std::vector<i64> middle_shaped() { return {1000, 1001, 4095, 4096, 4097, 8192, 30030, 65521, 65535, 65536}; }

class TrigShaped : public ::testing::TestWithParam<i64> {};
TEST_P(TrigShaped, ShortLengths) {
  if (emulated()) GTEST_SKIP() << "the optimised run measures these";
  check_shapes(GetParam(), shaped_lengths(short_shaped()), all_shapes());
}
TEST_P(TrigShaped, MiddleLengths) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these";
  check_shapes(GetParam(), shaped_lengths(middle_shaped()), all_shapes());
}
INSTANTIATE_TEST_SUITE_P(SineAndCosine, TrigShaped, ::testing::Values(0, 1));

// The long lengths, one test each (run side by side), on the shapes that showed the faults
// (long-double FFTW takes seconds a transform there), with the offset and the square wave, whose
// round trips are the largest of the other shapes there: a power of two, large primes times 4, 16
// and 32 (whose passes once ran out of room), lengths whose divisor lies from 129 to 256 (once
// planned as primes: 139, 173 and 199 x a prime), 3 and 7 x a prime, 2 x a prime below and above
// where its plan is capped, and the primes.
const i64 long_shaped[] = {1048576, 1048556, 1047968, 1048336, 1048199, 946483,  1046939, 1048557,
                           209167,  262142,  1048574, 262139,  999983,  1048573, 131769};
class TrigShapedLong : public ::testing::TestWithParam<i64> {};
TEST_P(TrigShapedLong, SineAndCosine) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these";
  const std::vector<shape> shapes{shape::constant,  shape::alternating,          shape::decay_odd,
                                  shape::low_sines, shape::spectrum_of_constant, shape::offset,
                                  shape::square};
  for (i64 kind : {0, 1}) check_shapes(kind, {GetParam()}, shapes);
}
INSTANTIATE_TEST_SUITE_P(Lengths, TrigShapedLong, ::testing::ValuesIn(long_shaped),
                         [](const ::testing::TestParamInfo<i64>& i) { return std::to_string(i.param); });

// Two properties of the anchors that the class targets alone leave loose, held to bounds between
// the figures measured and those of the kernels without them (in eps log2 n).
//
// A walk is closed on its far anchor, its misclosure taken back (walk_between): on inputs whose
// forward output the DFT gives with alike errors step after step (1/j on the odd j, spikes, a
// kind's own output of a constant and of a ramp), a walk left open errs like its length. The
// powers of two from 4096 to 32768 walk farthest (16 log2 n steps between the bins' anchors, no
// pass). The forward error, both precisions, is held to 5.5 (sine) and 2.5 (cosine): at most 3.7
// and 1.7 measured; with the walks left open, up to 14.0 and 4.4.
TEST(TrigAnchors, WalksClosedOnTheFarAnchor) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these";
  const double bound[2] = {5.5, 2.5};  // sine, cosine
  for (i64 kind : {0, 1})
    for (i64 n : {4096, 8192, 16384, 32768})
      for (shape s : {shape::decay_odd, shape::spike, shape::spectrum_of_constant, shape::spectrum_of_ramp}) {
        const std::vector<ld> input = shaped(s, n, kind, static_cast<uint64_t>(n * 16 + kind));
        const std::vector<double> as_double(input.begin(), input.end());
        const std::vector<ld> want = exact<double>(kind, true, as_double, n);
        const double d = forward_error<double>(kind, n, input, want), f = forward_error<float>(kind, n, input, want);
        EXPECT_LE(d, bound[kind]) << "double, " << name_of(s) << ", n " << n << " kind " << kind;
        EXPECT_LE(f, bound[kind]) << "single, " << name_of(s) << ", n " << n << " kind " << kind;
        if (reporting())
          std::printf("walks: kind %lld n %6lld %-20s forward double %4.1f single %4.1f\n",
                      static_cast<long long>(kind), static_cast<long long>(n), name_of(s), d, f);
      }
}

// The anchors' sums are taken in two levels, the bins' (runs of blocks of pairs, then the runs)
// and, with the longer list, the passes': a sum of thousands of alike terms otherwise gathers
// their roundings into the anchors, alike over the walks they start, and the backward transform
// gathers those into a few outputs. The round trip, double precision, of inputs whose terms are
// alike, where the bins' anchors anchor every walk (8192 and 65536: no pass), at 2 x a prime (the
// bins' anchor at n / 2) and at 4 x a prime (the passes' accumulators, 8191 blocks of pairs),
// each case held between its measured figure and the figure with that sum in one level.
// A table of double-precision round trips, each held between its measured figure and the one of
// the kernels without the mechanism the table protects.
struct trip_row {
  i64 n, kind;
  shape s;
  double measured, without, bound;
};
void check_trips(const char* what, const trip_row* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const trip_row& r = rows[i];
    const double eps = std::ldexp(1.0, -53), lg = std::log2(static_cast<double>(r.n));
    const std::vector<ld> shape_input = shaped(r.s, r.n, r.kind, static_cast<uint64_t>(r.n * 16 + r.kind));
    const std::vector<double> input(shape_input.begin(), shape_input.end());
    tt::transform<double> t(r.n, r.kind);
    std::vector<double> f = input;
    ASSERT_EQ(t.commit(f.data()), 0) << "n " << r.n;
    ASSERT_EQ(t.forward(f.data()), 0);
    ASSERT_EQ(t.backward(f.data()), 0);
    EXPECT_EQ(t.release(), 0);
    const double trip = tt::round_trip_error<double>(f, input) / (eps * lg);
    EXPECT_LE(trip, r.bound) << what << ": " << name_of(r.s) << ", n " << r.n << " kind " << r.kind << " (measured "
                             << r.measured << ", without " << r.without << ")";
    if (reporting())
      std::printf("%s: kind %lld n %7lld %-12s round trip %6.1f (measured %.1f, without %.1f)\n", what,
                  static_cast<long long>(r.kind), static_cast<long long>(r.n), name_of(r.s), trip, r.measured,
                  r.without);
  }
}

TEST(TrigAnchors, SumsOfAlikeTermsTakenInTwoLevels) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these";
  const trip_row rows[] = {{8192, 0, shape::constant, 28.0, 49.4, 37},      {8192, 0, shape::ramp, 13.8, 24.6, 18.5},
                           {65536, 0, shape::alternating, 49.1, 83.5, 64},  {65536, 0, shape::geometric, 7.8, 15.2, 11},
                           {209458, 1, shape::ramp, 13.8, 24.1, 18},        {1048556, 0, shape::geometric, 7.1, 14.1, 10},
                           {1048556, 0, shape::low_sines, 20.3, 32.4, 25.5}};
  check_trips("sums in one level", rows, std::size(rows));
}

// Two placements of anchors, each where the walks' closing cannot take an error back. Where passes
// run and b > 2, the walks go past the bins' anchors inside the array: a bins' anchor sums 2b terms
// of the bins' size, and for alternating signs or a constant those roundings are alike over all
// anchors (199 x 5261; "without": the walks through the bins' anchors). An odd length with a
// large prime factor takes passes where its gaps need none, two past the bins' anchors: its DFT
// errs alike over the first steps after each bins' place, which then lie in the middle of a
// sub-gap, where a walk's closing takes such an error back in equal and opposite halves (73^2,
// 13^2 x 73, 3^3 x 53, 7 x 13 x 223; "without": the plan with an anchor in the middle of
// the first and the last gap alone).
TEST(TrigAnchors, WalksPastTheBinsAndPassesWhereTheDftErrsAlike) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these";
  const trip_row past_bins[] = {{1046939, 1, shape::alternating, 42.1, 217.4, 100}};
  check_trips("past the bins", past_bins, std::size(past_bins));
  const trip_row alike[] = {{5329, 0, shape::constant, 16.2, 123.8, 40},
                            {12337, 0, shape::constant, 45.2, 85.5, 65},
                            {1431, 0, shape::constant, 23.8, 55.7, 40},
                            {20293, 1, shape::alternating, 17.6, 116.2, 40}};
  check_trips("errs alike", alike, std::size(alike));
}

// Above 65536, past the bins' anchors, the sub-gap across each bins' place is at most half the
// limit (4 log2 n steps) where the others can take the rest: where a radix of the DFT divides b,
// its error in the steps changes sign at the bins' places for the sine of a constant's spectrum,
// alike in both walks that meet across the place, which the closing cannot see. Double, forward,
// in eps log2 n: 3^8 x 17 (73 steps across, the others up to 143) and 3^2 x 7 x 11^2 x 23 (69 and
// 134), 11.2 and 12.2 measured, 23.4 and 19.4 with the sub-gaps alike (138 and 127 steps); and
// 3^3 x 5 x 7^2 x 11^2 (77 and 147, with the pass more for it, which shares a reading: 17 passes,
// not 16), 12.9 measured, 22.1 with the sub-gaps alike (152); held to 16. Where an odd radix does
// not divide b its places fall anywhere in a sub-gap, at most half the limit from an anchor:
// 11 x 13^3 x 29 (b = 169, 20.3 with the sub-gaps alike), 19.4 at 5n / 11, held to row 2's 24 for
// this input.
TEST(TrigAnchors, ShortSubGapAcrossTheBinsPlaces) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these";
  const struct {
    i64 n;
    double measured, without, bound;
  } rows[] = {{334611, 11.2, 23.4, 16}, {175329, 12.2, 19.4, 16}, {800415, 12.9, 22.1, 16}, {700843, 19.4, 20.3, 24}};
  for (const auto& r : rows) {
    const vek::pdett::anchor_plan p = vek::pdett::plan_of(r.n);
    EXPECT_GT(p.across, 0) << "n " << r.n;
    EXPECT_LE(p.longest_gap(), p.sub_gap_limit) << "n " << r.n;
    const std::vector<ld> input = shaped(shape::spectrum_of_constant, r.n, 0, 0);
    const std::vector<double> as_double(input.begin(), input.end());
    const std::vector<ld> want = exact<double>(0, true, as_double, r.n);
    const double e = forward_error<double>(0, r.n, input, want);
    EXPECT_LE(e, r.bound) << "spectrum of constant, double, n " << r.n << " (measured " << r.measured << ", without "
                          << r.without << ")";
    if (reporting())
      std::printf("across: n %lld across %lld of %lld steps spectrum of constant double forward %.1f\n",
                  static_cast<long long>(r.n), static_cast<long long>(p.phase(0)),
                  static_cast<long long>(p.longest_gap()), e);
  }
}

// Above 65536, odd lengths whose DFT has a large prime factor take passes for gaps of at most
// 5.5 log2 n steps (beyond the 8 log2 n the limit asks) where a reading serves 64 anchors or more,
// and of 6.5 log2 n (7 where b = 3) where it serves fewer: a chirp's steps err smoothly there in
// single precision, and what a walk leaves of that grows like the square of its length. The
// forward error of a chirp, single precision, in eps log2 n, with the measured figure and the one
// with the gaps the limit asks: 113 x 8821 and 49 x 18313, cosine, 15.4 and 21.1, 13.9 and 19.5;
// 7 x 140009, 5 x 208973 and 3 x 341443 (the lean passes), 16.6 and 20.0, 19.6 and 21.8, 22.9 and
// 24.7, each held between the two.
TEST(TrigAnchors, FinerGapsWhereTheDftErrsAlike) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these";
  const struct {
    i64 n;
    double measured, without, bound;
  } rows[] = {{996773, 15.4, 21.1, 18},  {897337, 13.9, 19.5, 17}, {980063, 16.6, 20.0, 18.5},
              {1044861, 19.6, 21.8, 21}, {1024329, 22.9, 24.7, 24}};
  for (const auto& r : rows) {
    const std::vector<ld> input = shaped(shape::chirp, r.n, 1, static_cast<uint64_t>(r.n * 16 + 1));
    const std::vector<double> as_double(input.begin(), input.end());
    const std::vector<ld> want = exact<double>(1, true, as_double, r.n);
    const double e = forward_error<float>(1, r.n, input, want);
    EXPECT_LE(e, r.bound) << "chirp, single, n " << r.n << " (measured " << r.measured << ", without " << r.without
                          << ")";
    if (reporting()) std::printf("finer gaps: n %lld chirp single forward %.1f\n", static_cast<long long>(r.n), e);
  }
}

// Where no cap binds and n has a prime factor of 31 or more, the passes' phases lie closer within
// n / 48 outputs of the output's ends (the DFT of the fast chirps errs alike from step to step
// there), and odd lengths above 65536 take the places next to the ends as direct sums of their own
// (the DFT's first and last outputs may err far more than the others). The error each direction,
// in eps log2 n, of the inputs where each erred most without them, with the measured figure and the
// one without, on one thread, each held between the two (11.4 and 35.8, 12.7 and 24.5, 24.0 and
// 37.6, 17.4 and 36.4; 9.8 and 34.3, 8.5 and 29.9): 2 x 26783 (row 1, b = 2, the passes direct sums, four
// times closer), 2 x 3 x 53 x 199 (b = 106, twice as close over the whole gap), 2 x 5 x 109 x 839
// (b = 218 in the longer list, 5/4 times: at most 30% more passes above 65536) and 2 x 7 x 263 x 281
// (b = 14, twice as close), the sine of the falling chirp 1/2's spectrum, single; 3 x 257947 and
// 13^2 x 5693, the cosine of the falling chirp 1/8's spectrum, double (the edges' anchors).
TEST(TrigAnchors, EndsCloserWhereTheDftErrsAlike) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these";
  const struct {
    i64 n, kind;
    shape s;
    bool single;
    double measured, without, bound;
  } rows[] = {{53566, 0, shape::spectrum_of_falling_chirp_2, true, 11.4, 35.8, 20},
              {63282, 0, shape::spectrum_of_falling_chirp_2, true, 12.7, 24.5, 18},
              {914510, 0, shape::spectrum_of_falling_chirp_2, true, 24.0, 37.6, 30},
              {1034642, 0, shape::spectrum_of_falling_chirp_2, true, 17.4, 36.4, 26},
              {773841, 1, shape::spectrum_of_falling_chirp_8, false, 9.8, 34.3, 20},
              {962117, 1, shape::spectrum_of_falling_chirp_8, false, 8.5, 29.9, 18}};
  vek_thr_set_num_threads(1);  // (the threaded DFT of even n rounds otherwise)
  for (const auto& r : rows) {
    const shaped_input x(r.kind, r.n, r.s);
    const shape_errors both = r.single ? errors_of_shape<float>(r.kind, r.n, x.input, x.forward, x.backward)
                                       : errors_of_shape<double>(r.kind, r.n, x.input, x.forward, x.backward);
    const double e = std::max(both.forward, both.backward);
    EXPECT_LE(e, r.bound) << name_of(r.s) << (r.single ? ", single" : ", double") << ", n " << r.n << " kind " << r.kind
                          << " (measured " << r.measured << ", without " << r.without << ")";
    if (reporting())
      std::printf("ends: n %lld kind %lld %s %s each direction %.1f\n", static_cast<long long>(r.n),
                  static_cast<long long>(r.kind), name_of(r.s), r.single ? "single" : "double", e);
  }
  vek_thr_set_num_threads(0);
}

// The classes as the plan draws them, for every length from 65537 to 1100000: a cap binds only at
// primes, at odd products of primes all above 256, and at twice either; within each of those four
// kinds every length from its first capped one on is capped (each class starts at one length); 3
// and 4 x a prime are never capped; the capped lengths, and no others, take the direct list, whose
// direct sums go by centred blocks. With VEK_TRIG_REPORT the first capped length of each kind.
TEST(TrigPlan, CappedLengthsAreTheReadmeClasses) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run checks the plan";
  constexpr i64 first = 65537, last = 1100000;
  std::vector<int32_t> least(static_cast<size_t>(last + 1), 0);  // the least prime factor
  for (i64 p = 2; p <= last; ++p)
    if (least[p] == 0)
      for (i64 q = p; q <= last; q += p)
        if (least[q] == 0) least[q] = static_cast<int32_t>(p);
  const char* kinds[] = {"a prime", "an odd product of primes above 256", "2 x a prime",
                         "2 x an odd product of primes above 256"};
  i64 first_capped[4] = {0, 0, 0, 0};
  int faults = 0;
  const auto fault = [&](i64 n, const char* what) {
    if (++faults <= 10) ADD_FAILURE() << "n " << n << ": " << what;
  };
  for (i64 n = first; n <= last; ++n) {
    const vek::pdett::anchor_plan plan = vek::pdett::plan_of(n);
    const bool capped = plan.bound != vek::pdett::anchor_plan::cap::none;
    // the direct list and its centred direct sums, whose roundings differ, at the capped lengths alone
    if (plan.direct() != capped || plan.centred_sums() != capped)
      fault(n, capped ? "capped, without the direct list's centred sums" : "the direct list, not capped");
    const i64 m = n % 2 == 0 ? n / 2 : n;
    const int kind = least[m] > 256 ? (n % 2 == 0 ? 2 : 0) + (least[m] == m ? 0 : 1) : -1;
    if (kind < 0) {
      if (capped) fault(n, "capped, of none of the capped kinds");
    } else if (capped) {
      if (first_capped[kind] == 0) first_capped[kind] = n;
    } else if (first_capped[kind] != 0) {
      fault(n, "not capped, after a capped length of its kind");
    }
    for (const i64 k : {3, 4})
      if (capped && n % k == 0 && least[n / k] == n / k) fault(n, k == 3 ? "3 x a prime capped" : "4 x a prime capped");
  }
  EXPECT_EQ(faults, 0) << "lengths against the classes";
  for (int k = 0; k < 4; ++k) {
    EXPECT_NE(first_capped[k], 0) << kinds[k] << ": none capped up to " << last;
    if (reporting()) std::printf("%s: capped from %lld\n", kinds[k], static_cast<long long>(first_capped[k]));
  }
}

// The walks' gaps at every length to 1100000, from the places the kernels walk between (the
// plan's for_each_anchor, both kinds): where no pass runs, no gap between the bins' anchors
// longer than gap_limit + 1 (the bins' places are odd outputs, so an odd step gives gaps of step /
// 2 rounded either way); where passes run and no cap binds, no sub-gap longer than the limit
// (8 log2 n steps) + 1 (the phases rounded to odd places), and none over the limit where the
// sub-gap across each bins' place is short; there the sub-gap across is as the plan takes it: at
// most half the limit where the others can take the rest of the gap within the limit, else the
// rest. longest_gap() is the longest of them. Where a cap binds (the direct list), the anchors
// fit the list's room and lie in order, four times closer at the ends of the output. With
// VEK_TRIG_REPORT the counts of lengths a step over and the longest sub-gaps across against half
// the limit.
TEST(TrigPlan, WalksWithinTheirLimits) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run checks the plan";
  i64 checked = 0, across = 0, direct = 0, gap_over = 0, sub_over = 0, across_step_over = 0, across_over_half = 0,
      across_most = 0, warped = 0, unwarped = 0, edged = 0, unedged = 0;
  i64 across_most_n = 0;
  int faults = 0;
  const auto fault = [&](i64 n, const std::string& what) {
    if (++faults <= 10) ADD_FAILURE() << "n " << n << ": " << what;
  };
  for (i64 n = 2; n <= 1100000; ++n) {
    const vek::pdett::anchor_plan p = vek::pdett::plan_of(n);
    i64 most = 0, most_across = 0;
    for (const bool sine : {true, false}) {
      i64 before = -1;
      p.for_each_anchor(sine, [&](i64 k, i64) {
        if (before >= 0) {
          const i64 steps = (k - before) / 2, q = before / p.step + 1;
          most = std::max(most, steps);
          // a sub-gap across a bins' place (past them: between the passes' anchors around it)
          if (q < p.b && p.bins_place(q) > before && p.bins_place(q) < k) most_across = std::max(most_across, steps);
        }
        before = k;
      });
    }
    EXPECT_EQ(p.longest_gap(), most) << "n " << n;
    if (p.bound != vek::pdett::anchor_plan::cap::none) {
      // the direct list: its anchors within its room, ascending odd places within the kind's
      // output, and within n / 32 outputs of either end of the output where b = 1, n / 64 where
      // b = 2, sub-gaps at most a quarter of the longest elsewhere (and a step for the rounding
      // to odd places)
      ++direct;
      if (p.passes * p.b > vek::pdett::direct_list.pass_values) fault(n, "the direct list's room passed");
      for (const bool sine : {true, false}) {
        i64 before = -1, end_most = 0, middle_most = 0;
        p.for_each_anchor(sine, [&](i64 k, i64) {
          if (k % 2 == 0 || k <= before || k > p.last_place(sine)) fault(n, "an anchor out of place: " + std::to_string(k));
          if (before >= 0) {
            const i64 end = n / (p.b == 1 ? 32 : 64);
            i64& most_here = k <= end || before >= n - end ? end_most : middle_most;
            most_here = std::max(most_here, (k - before) / 2);
          }
          before = k;
        });
        if (end_most > middle_most / 4 + 1)
          fault(n, "sub-gaps of " + std::to_string(end_most) + " steps at the ends, " + std::to_string(middle_most) +
                       " elsewhere");
      }
      continue;
    }
    ++checked;
    if (p.passes == 0) {
      // (b = 22 and 24, odd steps of 193: gaps of 96 and 97 steps in turn, gap_limit 96)
      const bool step_more = n == 4246 || n == 4632;
      if (most > p.gap_limit + (step_more ? 1 : 0))
        fault(n, "a gap of " + std::to_string(most) + " steps, gap_limit " + std::to_string(p.gap_limit));
      gap_over += most > p.gap_limit;
      continue;
    }
    // the ends' warp: where the DFT has a prime factor of 31 or more, the sub-gaps within
    // n / end_fraction outputs of either end of the output warp_num / warp_den times shorter than the
    // longest of the phases spread evenly (and a step for the rounding to odd places), but those
    // across a bins' place where they are short; odd n above 65536 there with the edges' anchors,
    // the places next to the ends
    if (vek::pdett::large_prime_factor(n)) {
      if (n % 2 == 1 && n > 65536) (p.edges == vek::pdett::anchor_plan::most_edges ? edged : unedged) += 1;
      if (!p.warped()) {
        ++unwarped;  // (the caps leave no room for passes more, or a sub-gap is too short)
      } else {
        ++warped;
        vek::pdett::anchor_plan spread = p;
        spread.passes = p.unwarped_passes, spread.warp_num = spread.warp_den = 1, spread.edges = 0;
        const i64 limit = spread.longest_gap() * p.warp_den / p.warp_num + 1, reach = n / vek::pdett::end_fraction;
        for (const bool sine : {true, false}) {
          i64 before = -1;
          const i64 last = p.last_place(sine);
          p.for_each_anchor(sine, [&](i64 k, i64) {
            // (a sub-gap across a bins' place, where it is short, keeps its length: half the limit)
            const i64 q = before / p.step + 1;
            const bool across_place = p.across > 0 && q < p.b && p.bins_place(q) > before && p.bins_place(q) < k;
            if (before >= 0 && !across_place && (k <= reach || before >= last - reach) && (k - before) / 2 > limit)
              fault(n, "a sub-gap of " + std::to_string((k - before) / 2) + " steps at the ends, " +
                           std::to_string(spread.longest_gap()) + " elsewhere (" + (sine ? "sine" : "cosine") + ")");
            before = k;
          });
        }
      }
    }
    const i64 allowed = p.sub_gap_limit + (p.across > 0 ? 0 : 1);
    if (most > allowed)
      fault(n, "a sub-gap of " + std::to_string(most) + " steps, limit " + std::to_string(p.sub_gap_limit));
    sub_over += most > p.sub_gap_limit;
    if (p.across > 0) {
      ++across;
      const i64 steps = p.step / 2, half = p.sub_gap_limit / 2;
      const i64 rest = steps - (p.unwarped_passes - 1) * p.sub_gap_limit;
      if (most_across > std::max(half, rest) + p.unwarped_passes)
        fault(n, "across " + std::to_string(most_across) + " steps, half the limit " + std::to_string(half) +
                     ", the rest " + std::to_string(rest));
      across_step_over += most_across == half + 1;
      across_over_half += most_across > half + 1;
      if (most_across - half > across_most) across_most = most_across - half, across_most_n = n;
    }
  }
  EXPECT_EQ(faults, 0);
  EXPECT_GT(across, 100000) << "lengths whose sub-gap across the bins' places is short";
  EXPECT_GT(direct, 100000) << "lengths of the direct list";
  EXPECT_GT(warped, 650000) << "lengths whose ends' phases are warped closer";
  EXPECT_GT(edged, 200000) << "odd lengths above 65536 with the edges' anchors";
  EXPECT_LT(unedged, edged / 100) << "odd lengths above 65536 without the edges' anchors";
  if (reporting())
    std::printf("walks: %lld lengths uncapped, %lld with a gap between the bins' anchors a step over gap_limit, %lld "
                "with a sub-gap a step over the limit, %lld short across, %lld of them a step over half the limit, "
                "%lld more (most: %lld steps over, n %lld); ends warped at %lld lengths, not at %lld (the caps); edges at %lld, "
                "not at %lld\n",
                static_cast<long long>(checked), static_cast<long long>(gap_over), static_cast<long long>(sub_over),
                static_cast<long long>(across), static_cast<long long>(across_step_over),
                static_cast<long long>(across_over_half),
                static_cast<long long>(across_most), static_cast<long long>(across_most_n),
                static_cast<long long>(warped), static_cast<long long>(unwarped), static_cast<long long>(edged),
                static_cast<long long>(unedged));
}

// The branches of the anchor plan, read from plan_of alone, each tested at a few of its lengths
// (TrigBranches): a branch the plan gains later is found by the scan and tested with the others.
// A branch is what the kernels do differently for a length: whether it lies up to 65536 (the
// README's first row) or beyond; the anchor list; the bins' divisor b (1, 2, 3 to 128, 129 to
// 256); n's parity; the passes (none, the passes wanted, one more than wanted, fewer than wanted
// where a cap binds, with the cap); where passes run, whether the walks go past the bins' anchors
// or through them; the odd lengths whose DFT errs alike, which take a pass their gaps do not
// need; the lean passes (b from 3 to 11 with the finer gaps), whose turns and single sums differ;
// and, past the bins' anchors, a sub-gap across each bins' place shorter than the others.
enum class pass_count { none, wanted, one_more, fewer, other };
struct branch_key {
  bool beyond = false, longer = false, odd = false, past_bins = false, alike = false, lean = false, across = false;
  int b_class = 0;  // b = 1, 2, 3 to 128, 129 to 256 (and above, should the lists grow)
  pass_count passes = pass_count::none;
  vek::pdett::anchor_plan::cap bound = vek::pdett::anchor_plan::cap::none;
  // A number per branch, for ordering and lookup.
  int code() const {
    return ((((((((beyond * 2 + longer) * 5 + b_class) * 2 + odd) * 5 + static_cast<int>(passes)) * 3 +
             static_cast<int>(bound)) * 2 + past_bins) * 2 + alike) * 2 + lean) * 2 + across;
  }
};

branch_key branch_of(i64 n) {
  using cap = vek::pdett::anchor_plan::cap;
  const vek::pdett::anchor_plan p = vek::pdett::plan_of(n);
  branch_key k;
  k.beyond = n > 65536;
  k.longer = p.longer();
  k.b_class = p.b == 1 ? 0 : p.b == 2 ? 1 : p.b <= 128 ? 2 : p.b <= 256 ? 3 : 4;
  k.odd = n % 2 == 1;
  k.bound = p.bound;
  k.passes = p.passes == 0                                ? pass_count::none
           : p.bound != cap::none && p.passes < p.wanted ? pass_count::fewer
           : p.passes == p.wanted                        ? pass_count::wanted
           : p.passes == p.wanted + 1                    ? pass_count::one_more
                                                         : pass_count::other;
  k.past_bins = p.passes > 0 && p.past_bins;
  k.alike = p.alike;
  k.lean = p.lean_passes();
  k.across = p.across > 0;
  return k;
}

// The README's row of a branch: 1 up to 65536; beyond, 2 where no cap binds and 3 where one does.
int row_of(const branch_key& k) {
  return !k.beyond ? 1 : k.bound == vek::pdett::anchor_plan::cap::none ? 2 : 3;
}
targets targets_of_row(int row) {
  return targets_of(row == 1 ? length_class::up_to_65536 : row == 2 ? length_class::uncapped : length_class::capped);
}

// A branch's name, words joined by `gap` (spaces for messages, underscores for the test's name).
std::string name_of(const branch_key& k, const char* gap) {
  using cap = vek::pdett::anchor_plan::cap;
  const char* b_names[] = {"b1", "b2", "b3to128", "b129to256", "bover256"};
  const char* pass_names[] = {"no_passes", "passes_wanted", "one_pass_more", "fewer_passes", "other_passes"};
  std::vector<std::string> words{k.beyond ? "above65536" : "upto65536", k.longer ? "longer" : "shorter",
                                 b_names[k.b_class], k.odd ? "odd" : "even", pass_names[static_cast<int>(k.passes)]};
  if (k.bound != cap::none) words.push_back(k.bound == cap::readings ? "readings_cap" : "room_cap");
  if (k.passes != pass_count::none) words.push_back(k.past_bins ? "past_bins" : "through_bins");
  if (k.alike) words.push_back("errs_alike");
  if (k.lean) words.push_back("lean_passes");
  if (k.across) words.push_back("short_across");
  std::string s;
  for (const std::string& w : words) {
    if (!s.empty()) s += gap;
    for (const char c : w) s += c == '_' && gap[0] != '_' ? ' ' : c;
  }
  return s;
}

// One branch and the lengths it is tested at.
struct branch {
  branch_key key;
  std::string name, test_name;
  std::vector<i64> ns;
};

// VEK_TRIG_SWEEP=k: k lengths per branch instead of its ends.
i64 sweep_count() {
  const char* v = std::getenv("VEK_TRIG_SWEEP");
  return v ? std::max<i64>(1, std::strtoll(v, nullptr, 10)) : 0;
}

// Every branch of the lengths 2 to 1100000 (plan_of over them takes about a second). For each, the
// lengths to test, all up to 2^20: its smallest and, up to 65536, its largest (the lengths of the
// README's first row whose structured round trip erred most, 73^2 and 79^2, in their branches
// besides); with
// VEK_TRIG_SWEEP=k, k lengths spread evenly between its smallest and its largest, each the first
// length of the branch at or after the middle of one of k equal stretches of that range (so that a
// sweep adds lengths to those the test runs by default).
std::vector<branch> plan_branches() {
  constexpr i64 last_scanned = 1100000, last_tested = 1048576;
  const i64 sweep = sweep_count();
  std::vector<branch> bs;
  std::vector<int> index_of;  // by code, 1 + the branch's index
  std::vector<std::vector<int32_t>> members;
  for (i64 n = 2; n <= last_scanned; ++n) {
    const branch_key k = branch_of(n);
    const size_t c = static_cast<size_t>(k.code());
    if (c >= index_of.size()) index_of.resize(c + 1, 0);
    if (index_of[c] == 0) {
      bs.push_back({k, name_of(k, " "), name_of(k, "_"), {}});
      members.emplace_back();
      index_of[c] = static_cast<int>(bs.size());
    }
    if (n <= last_tested || bs[index_of[c] - 1].ns.empty()) {
      std::vector<i64>& ns = bs[index_of[c] - 1].ns;
      if (sweep > 0) members[index_of[c] - 1].push_back(static_cast<int32_t>(n));
      if (ns.size() < 2) ns.push_back(n);
      else ns[1] = n;  // the smallest, then the largest so far
    }
  }
  for (size_t i = 0; i < bs.size(); ++i) {
    std::vector<i64>& ns = bs[i].ns;
    if (sweep > 0) {
      const std::vector<int32_t>& m = members[i];
      const i64 lo = ns.front(), hi = ns.back();
      ns.clear();
      for (i64 j = 0; j < sweep; ++j) {
        const i64 place = lo + (hi - lo) * (2 * j + 1) / (2 * sweep);
        ns.push_back(*std::lower_bound(m.begin(), m.end(), static_cast<int32_t>(place)));
      }
    } else {
      // beyond 65536, where long-double FFTW takes up to seconds a transform, the smallest alone
      // (the long tests take lengths up to 2^20 of most branches)
      if (bs[i].key.beyond) ns.resize(1);
      for (const i64 n : {5329, 6241})
        if (branch_of(n).code() == bs[i].key.code()) ns.push_back(n);
    }
    std::sort(ns.begin(), ns.end());
    ns.erase(std::unique(ns.begin(), ns.end()), ns.end());
  }
  std::sort(bs.begin(), bs.end(), [](const branch& a, const branch& b) { return a.key.code() < b.key.code(); });
  return bs;
}

// The branches, scanned where the test filter can select TrigBranches: ctest runs each test with
// its own name as the filter, and the other tests' runs skip the scan. The sanitizer build and the
// emulated runs, where the tests would be skipped and the scan alone takes many seconds, register
// none.
std::vector<branch> branches_to_register() {
  if (emulated() || tt::sanitized) return {};
  const std::string filter = GTEST_FLAG_GET(filter);
  const bool plain = filter.find_first_of("*?-:") == std::string::npos;
  if (plain && filter.find("TrigBranches") == std::string::npos) return {};
  return plan_branches();
}

// The shapes at a length: all_shapes() to 300000; beyond, where long-double FFTW takes about a
// second a transform, those that showed the faults and have the largest figures there.
// Where a cap binds (row 3), the whole fast chirps' family as well: the spectra of the chirps of
// every rate and direction, the chirps of the rates 1/8 to 501/1000 and the other kind's outputs
// of them.
std::vector<shape> shapes_at(i64 n) {
  std::vector<shape> shapes = all_shapes();
  if (n > 300000)
    shapes = {shape::constant,          shape::alternating,
              shape::decay_odd,         shape::low_sines,
              shape::offset,            shape::square,
              shape::chirp,             shape::geometric,
              shape::random,            shape::edge,
              shape::slow_chirp,        shape::spectrum_of_constant,
              shape::spectrum_of_bump,  shape::spectrum_of_chirp,
              shape::spectrum_of_slow_chirp, shape::spectrum_of_slow_chirp_64};
  if (class_of(n) == length_class::capped)
    for (const shape s : every_shape)
      if (fast_chirp_family(s) && std::find(shapes.begin(), shapes.end(), s) == shapes.end()) shapes.push_back(s);
  return shapes;
}

// The worst figure of each README row and column, over all inputs and for each input, and where
// it occurred.
struct worst_figure {
  double value = -1;
  i64 n = 0, kind = 0, threads = 1;
  const char* precision = "";
  const char* direction = "";
  shape s = shape::random;
};
const char* const column_names[] = {"each direction", "round trip random", "round trip structured"};
constexpr size_t shape_count = std::size(every_shape);
struct worst_table {
  worst_figure worst[3];
  worst_figure by_input[3][shape_count];
  void note(int column, double value, i64 n, i64 kind, const char* precision, const char* direction, shape s,
            i64 threads) {
    const worst_figure w{value, n, kind, threads, precision, direction, s};
    if (value > worst[column].value) worst[column] = w;
    worst_figure& v = by_input[column][static_cast<size_t>(s)];
    if (value > v.value) v = w;
  }
  // The errors of one input at one length, each direction and the round trip, against the row's
  // targets.
  void check(int row, const targets& target, const shape_errors& e, i64 n, i64 kind, shape s,
             const char* precision, i64 threads, const std::string& label) {
    const int trip_column = s == shape::random ? 1 : 2;
    const double trip_target = s == shape::random ? target.random_trip : target.shaped_trip;
    const std::string where = std::string(precision) + ", " + name_of(s) + ", n " + std::to_string(n) + " kind " +
                              std::to_string(kind) + ", " + std::to_string(threads) + " thread(s) (" + label +
                              ", row " + std::to_string(row) + ")";
    EXPECT_LE(e.forward, target.each) << "forward, " << where;
    EXPECT_LE(e.backward, target.each) << "backward, " << where;
    EXPECT_LE(e.trip, trip_target) << "round trip, " << where;
    note(0, e.forward, n, kind, precision, "forward", s, threads);
    note(0, e.backward, n, kind, precision, "backward", s, threads);
    note(trip_column, e.trip, n, kind, precision, "round trip", s, threads);
    if (reporting())
      std::printf("trig-figure %s n %7lld kind %lld %s threads %lld %-25s forward %6.1f backward %6.1f round trip %6.1f\n",
                  label.c_str(), static_cast<long long>(n), static_cast<long long>(kind), precision,
                  static_cast<long long>(threads), name_of(s), e.forward, e.backward, e.trip);
  }
  // One line per column, for tools/trig-sweep.sh: the row, the column, the worst figure and the
  // bound in eps log2 n, where it occurred and the label (the branch, or the sample); then one
  // line per column and input ("trig-input").
  void report(int row, const targets& target, const std::string& label) const {
    if (!reporting()) return;
    const auto where = [](const worst_figure& w) {
      return "n " + std::to_string(w.n) + " kind " + std::to_string(w.kind) + " " + w.precision + " " + w.direction +
             ", " + name_of(w.s) + ", " + std::to_string(w.threads) + " thread(s)";
    };
    for (int c = 0; c < 3; ++c) {
      const double bound = c == 0 ? target.each : c == 1 ? target.random_trip : target.shaped_trip;
      if (worst[c].value >= 0)
        std::printf("trig-worst row %d | %s | %.1f | bound %.0f | %s | %s\n", row, column_names[c], worst[c].value, bound,
                    where(worst[c]).c_str(), label.c_str());
      for (const worst_figure& w : by_input[c])
        if (w.value >= 0)
          std::printf("trig-input row %d | %s | %s | %.1f | %s | %s\n", row, column_names[c], name_of(w.s), w.value,
                      where(w).c_str(), label.c_str());
    }
  }
};

// The branch's test name is its printed value: ctest names each test by it (the program's own
// names number the branches).
void PrintTo(const branch& b, std::ostream* os) { *os << b.test_name; }

// One thread unless VEK_NUM_THREADS asks for more (the long tests run the default count): side by
// side with the other tests, idle workers of a threaded DFT would spin for processors.
struct one_thread {
  const bool set = std::getenv("VEK_NUM_THREADS") == nullptr;
  one_thread() {
    if (set) vek_thr_set_num_threads(1);
  }
  ~one_thread() {
    if (set) vek_thr_set_num_threads(0);
  }
};

class TrigBranches : public ::testing::TestWithParam<branch> {};
TEST_P(TrigBranches, EveryShape) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these";
  const one_thread threads;
  const i64 thread_count = threads.set ? 1 : vek_thr_max_threads();
  const branch& br = GetParam();
  const int row = row_of(br.key);
  const targets target = targets_of_row(row);
  worst_table table;
  for (const i64 n : br.ns) {
    ASSERT_EQ(branch_of(n).code(), br.key.code()) << "n " << n << " is not of " << br.name;
    for (const i64 kind : {0, 1})
      for (const shape s : shapes_at(n)) {
        const shaped_input x(kind, n, s);
        table.check(row, target, errors_of_shape<double>(kind, n, x.input, x.forward, x.backward), n, kind, s,
                    "double", thread_count, br.name);
        table.check(row, target, errors_of_shape<float>(kind, n, x.input, x.forward, x.backward), n, kind, s,
                    "single", thread_count, br.name);
      }
  }
  table.report(row, target, br.name);
}
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TrigBranches);
INSTANTIATE_TEST_SUITE_P(Plan, TrigBranches, ::testing::ValuesIn(branches_to_register()));

// Lengths drawn at random, uniformly over each README row's lengths rather than by branch, so
// that no length is one the plan was tuned at: VEK_TRIG_RANDOM=r1,r2,r3 draws that many lengths
// of rows 1, 2 and 3 (rows 2 and 3 from 65537 to 1100000, the lengths the plan's classes are
// checked at), with VEK_TRIG_SEED (default 1) seeding the draw, and registers VEK_TRIG_SHARDS
// tests (default 1), each taking every shards-th length of the shuffled draw. Each length runs
// the inputs that err most in each column and the whole fast chirps' family (sample_shapes: the
// spectra of the chirps of every rate, the chirps of the rates 1/8, 1/4, 1/2, 499/1000 and
// 501/1000 each way, and the other kind's outputs of chirps), both kinds and precisions, on one
// thread, and even lengths from 16384 on (where a real DFT runs threaded) once more on
// VEK_TRIG_THREADS threads (default 2; 0 for the default count): the threaded real DFT of even n
// rounds otherwise than one thread, and alike on every count from two (TrigThreads checks that).
// VEK_TRIG_ROWS=1,3 (for instance) runs only the drawn lengths of those rows;
// VEK_TRIG_RANGE=from,to draws from the rows' lengths in that range alone (the top of row 3:
// 1000000,1100000), and VEK_TRIG_INPUTS=word keeps the inputs whose names hold the word ("1/8",
// "499/1000", "other kind's", for instance).
// tools/trig-sweep.sh --random r1,r2,r3 runs the shards side by side and sums up the worst figures.
struct sample_setting {
  i64 counts[3] = {0, 0, 0};
  uint64_t seed = 1;
  i64 shards = 1, threads = 2;
  bool rows[3] = {true, true, true};
  i64 from = 2, to = 1100000;  // VEK_TRIG_RANGE=from,to: the rows' lengths in that range alone
};
sample_setting sample_from_environment() {
  sample_setting s;
  const char* list = std::getenv("VEK_TRIG_RANDOM");
  for (int r = 0; list && *list && r < 3; ++r) {
    char* end = nullptr;
    s.counts[r] = std::max<i64>(0, std::strtoll(list, &end, 10));
    if (end == list) break;
    list = *end == ',' ? end + 1 : end;
  }
  if (const char* v = std::getenv("VEK_TRIG_SEED")) s.seed = std::strtoull(v, nullptr, 10);
  if (const char* v = std::getenv("VEK_TRIG_SHARDS")) s.shards = std::max<i64>(1, std::strtoll(v, nullptr, 10));
  if (const char* v = std::getenv("VEK_TRIG_THREADS")) s.threads = std::max<i64>(0, std::strtoll(v, nullptr, 10));
  if (const char* v = std::getenv("VEK_TRIG_ROWS"))
    for (int r = 0; r < 3; ++r) s.rows[r] = std::string(v).find(static_cast<char>('1' + r)) != std::string::npos;
  if (const char* v = std::getenv("VEK_TRIG_RANGE")) {
    char* end = nullptr;
    s.from = std::max<i64>(2, std::strtoll(v, &end, 10));
    if (*end == ',') s.to = std::min<i64>(s.to, std::strtoll(end + 1, nullptr, 10));
  }
  return s;
}
// The spectra of the chirps, every rate, rising and falling.
std::vector<shape> chirp_spectra() {
  return {shape::spectrum_of_slow_chirp,       shape::spectrum_of_slow_chirp_64,
          shape::spectrum_of_chirp_16,         shape::spectrum_of_chirp_4,
          shape::spectrum_of_chirp_2,          shape::spectrum_of_chirp,
          shape::spectrum_of_fast_chirp,       shape::spectrum_of_falling_chirp_256,
          shape::spectrum_of_falling_chirp_64, shape::spectrum_of_falling_chirp_16,
          shape::spectrum_of_falling_chirp_4,  shape::spectrum_of_falling_chirp_2,
          shape::spectrum_of_chirp_8,          shape::spectrum_of_falling_chirp_8,
          shape::spectrum_of_chirp_499,        shape::spectrum_of_falling_chirp_499,
          shape::spectrum_of_chirp_501,        shape::spectrum_of_falling_chirp_501};
}
// VEK_TRIG_INPUTS=word keeps the sample's inputs whose names hold the word ("chirp", "falling",
// "1/8", "499/1000", "other kind's").
std::vector<shape> sample_shapes() {
  std::vector<shape> all{shape::random,           shape::alternating,      shape::offset,
                         shape::decay_odd,        shape::edge,             shape::chirp,
                         shape::slow_chirp,       shape::slow_chirp_64,    shape::spectrum_of_constant,
                         shape::spectrum_of_bump, shape::spectrum_of_ramp};
  for (const shape s : chirp_spectra()) all.push_back(s);
  // the fast chirps themselves and the other kind's outputs of them
  for (const shape s : {shape::chirp_8, shape::falling_chirp_8, shape::chirp_4, shape::falling_chirp_4, shape::chirp_2,
                        shape::falling_chirp_2, shape::chirp_499, shape::falling_chirp_499, shape::chirp_501,
                        shape::falling_chirp_501, shape::other_kind_chirp_2, shape::other_kind_falling_chirp_2,
                        shape::other_kind_falling_chirp_4, shape::other_kind_falling_chirp_499})
    all.push_back(s);
  const char* word = std::getenv("VEK_TRIG_INPUTS");
  if (word == nullptr) return all;
  std::vector<shape> kept;
  for (const shape s : all)
    if (std::string(name_of(s)).find(word) != std::string::npos) kept.push_back(s);
  return kept;
}
// The drawn lengths, shuffled, the same in every shard.
std::vector<i64> sample_lengths(const sample_setting& s) {
  std::mt19937_64 rng(s.seed);
  std::vector<i64> rows[3], drawn;
  for (i64 n = s.from; n <= std::min<i64>(s.to, 65536); ++n) rows[0].push_back(n);
  if (s.counts[1] > 0 || s.counts[2] > 0)
    for (i64 n = std::max<i64>(s.from, 65537); n <= s.to; ++n)
      rows[class_of(n) == length_class::uncapped ? 1 : 2].push_back(n);
  for (int r = 0; r < 3; ++r)
    std::sample(rows[r].begin(), rows[r].end(), std::back_inserter(drawn), s.counts[r], rng);
  std::shuffle(drawn.begin(), drawn.end(), rng);
  return drawn;
}
std::vector<i64> samples_to_register() {
  if (emulated() || tt::sanitized || std::getenv("VEK_TRIG_RANDOM") == nullptr) return {};
  std::vector<i64> shards;
  for (i64 i = 0; i < sample_from_environment().shards; ++i) shards.push_back(i);
  return shards;
}

class TrigSample : public ::testing::TestWithParam<i64> {};
TEST_P(TrigSample, EveryInput) {
  const sample_setting setting = sample_from_environment();
  const std::vector<i64> ns = sample_lengths(setting);
  const i64 shard = GetParam();
  worst_table tables[3];
  const std::string label = "random sample, seed " + std::to_string(setting.seed);
  for (size_t i = static_cast<size_t>(shard); i < ns.size(); i += static_cast<size_t>(setting.shards)) {
    const i64 n = ns[i];
    const int row = row_of(branch_of(n));
    if (!setting.rows[row - 1]) continue;
    const targets target = targets_of_row(row);
    const bool threaded = n % 2 == 0 && n >= 16384 && setting.threads != 1;
    for (const i64 kind : {0, 1})
      for (const shape s : sample_shapes()) {
        const shaped_input x(kind, n, s);
        for (const i64 threads : threaded ? std::vector<i64>{1, setting.threads} : std::vector<i64>{1}) {
          vek_thr_set_num_threads(static_cast<int>(threads));
          const i64 count = threads == 0 ? vek_thr_max_threads() : threads;
          tables[row - 1].check(row, target, errors_of_shape<double>(kind, n, x.input, x.forward, x.backward), n,
                                kind, s, "double", count, label);
          tables[row - 1].check(row, target, errors_of_shape<float>(kind, n, x.input, x.forward, x.backward), n,
                                kind, s, "single", count, label);
        }
      }
  }
  vek_thr_set_num_threads(0);
  for (int r = 1; r <= 3; ++r) tables[r - 1].report(r, targets_of_row(r), label);
}
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TrigSample);
INSTANTIATE_TEST_SUITE_P(Random, TrigSample, ::testing::ValuesIn(samples_to_register()));

// Lengths and inputs where the walks erred most, each held to its README row's bounds, both kinds
// and precisions, on one thread or on two (and the default count):
// - the spectra of the slow chirps at 3 x 200003 and 3 x 343333, whose lean passes' single walks
//   gather a smooth step error, and the slow chirps themselves, whose round trip goes through
//   those spectra;
// - 3^8 x 11^2 and 3^10 x 11 (b = 99 and 33), whose DFT's radix-3 places n m / 3^k for k > 2 lie
//   between the bins' places, on the spectra of a constant, a bump and a ramp, the odd decay and
//   the edge input;
// - 2 x 127087 and 2^2 x 3 x 157 x 223 on two threads and the default count, whose threaded real
//   DFT errs along the output otherwise than one thread;
// - 5 x 200003, the spectrum of a chirp and the chirp;
// - the prime 1045543 (row 3, whose walks are longest), alternating signs, whose cosine's round
//   trip comes within the row's bound only with the direct sums' readings the capped odd lengths
//   take beyond the cap (about 410 eps log2 n with the cap's own 192, against 400);
// - 1005731 = 409 x 2459 and 2 x 542293 (row 3), the spectra of the falling chirps of the rates 1/4
//   and 1/2, whose sine, single, comes to 83.9 and 80.7 with anchors spread evenly (256 and 192
//   readings, against the row's 80), most of it in the last n / 64 outputs: the direct list's
//   closer anchors at the ends of the output keep them at 16.0 and 23.2;
// - 2 x 701 x 773 (row 3), the spectrum of a constant on two threads and the default count, where
//   row 3 erred most each direction with those anchors (47.3, the sine, double);
// rows 1 and 2, the fast chirps' family:
// - 53566 = 2 x 26783, the spectrum of the falling chirp of rate 1/2, whose single sine erred
//   35.8 eps log2 n at the start of the output with the anchors spread evenly (11.4 with the ends'
//   warp), with the falling chirp itself and the other kind's output of it;
// - 24448 = 2^7 x 191 and 883662 = 2 x 3 x 13 x 11329, the same spectrum, where rows 1 and 2
//   erred most each direction with the ends' warp in the samples measured (15.8, the sine, double,
//   and 24.5, the sine, single; 883662 warped 5/4 times, as far as 30% more passes go).
struct row_case {
  i64 n, threads;  // threads 0: two and the default count
  std::vector<shape> shapes;
};
void PrintTo(const row_case& c, std::ostream* os) { *os << c.n; }
class TrigRowBounds : public ::testing::TestWithParam<row_case> {};
TEST_P(TrigRowBounds, EachDirectionAndRoundTrip) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these";
  const row_case& c = GetParam();
  const int row = row_of(branch_of(c.n));
  const targets target = targets_of_row(row);
  worst_table table;
  const std::vector<int> counts = c.threads == 0 ? std::vector<int>{2, 0} : std::vector<int>{1};
  for (const i64 kind : {0, 1})
    for (const shape s : c.shapes) {
      const shaped_input x(kind, c.n, s);
      for (const int threads : counts) {
        vek_thr_set_num_threads(threads);
        const i64 count = vek_thr_max_threads();
        table.check(row, target, errors_of_shape<double>(kind, c.n, x.input, x.forward, x.backward), c.n, kind, s,
                    "double", count, "row bounds");
        table.check(row, target, errors_of_shape<float>(kind, c.n, x.input, x.forward, x.backward), c.n, kind, s,
                    "single", count, "row bounds");
      }
    }
  vek_thr_set_num_threads(0);
  table.report(row, target, "row bounds");
}
const row_case row_cases[] = {
    {600009, 1, {shape::spectrum_of_slow_chirp, shape::spectrum_of_slow_chirp_64, shape::slow_chirp}},
    {1029999, 1, {shape::spectrum_of_slow_chirp, shape::spectrum_of_slow_chirp_64, shape::slow_chirp}},
    {793881,
     1,
     {shape::spectrum_of_constant, shape::spectrum_of_bump, shape::spectrum_of_ramp, shape::decay_odd, shape::edge}},
    {649539, 1, {shape::spectrum_of_constant, shape::spectrum_of_bump, shape::spectrum_of_ramp}},
    {254174, 0, {shape::spectrum_of_constant, shape::decay_odd}},
    {420132, 0, {shape::spectrum_of_constant}},
    {1000015, 1, {shape::spectrum_of_chirp, shape::chirp}},
    {1045543, 1, {shape::alternating}},
    {1005731, 1, {shape::spectrum_of_falling_chirp_4, shape::spectrum_of_falling_chirp_2}},
    {1084586, 1, {shape::spectrum_of_falling_chirp_2, shape::spectrum_of_falling_chirp_4}},
    {1083746, 0, {shape::spectrum_of_constant}},
    // rows 1 and 2, the fast chirps' family
    {53566, 1, {shape::spectrum_of_falling_chirp_2, shape::falling_chirp_2, shape::other_kind_falling_chirp_2}},
    {24448, 1, {shape::spectrum_of_falling_chirp_2}},
    {883662, 1, {shape::spectrum_of_falling_chirp_2}}};
INSTANTIATE_TEST_SUITE_P(Lengths, TrigRowBounds, ::testing::ValuesIn(row_cases),
                         [](const ::testing::TestParamInfo<row_case>& i) { return std::to_string(i.param.n); });

// The threaded real DFT of an even length rounds otherwise than one thread, and alike on every
// count from two: the random samples measure one threaded count for all. The sine and cosine
// kernels' results, both precisions, on 3, 7 and the default count against two threads, bit for
// bit; where the default count is one (one processor, or VEK_NUM_THREADS=1), the default count's
// against one thread's instead.
TEST(TrigThreads, SameBitsOnEveryCountFromTwo) {
  if (emulated() || tt::sanitized) GTEST_SKIP() << "the optimised run measures these";
  vek_thr_set_num_threads(0);
  const int default_count = vek_thr_max_threads();
  if (default_count < 2)
    std::printf("the default thread count is %d: its results are compared with one thread's, the counts 3 and 7 "
                "with two threads'\n",
                default_count);
  for (const i64 n : {254174, 420132, 1048576})
    for (const i64 kind : {0, 1}) {
      const std::vector<ld> input = shaped(shape::spectrum_of_constant, n, kind, 0);
      const auto run = [&]<class R>(R, int threads) {
        vek_thr_set_num_threads(threads);
        tt::transform<R> t(n, kind);
        std::vector<R> f(input.begin(), input.end());
        EXPECT_EQ(t.commit(f.data()), 0);
        EXPECT_EQ(t.forward(f.data()), 0);
        EXPECT_EQ(t.release(), 0);
        vek_thr_set_num_threads(0);
        return f;
      };
      const auto compare = [&]<class R>(R r) {
        const std::vector<R> two = run(r, 2);
        for (const int threads : {3, 7, 0}) {
          const int against = threads == 0 && default_count < 2 ? 1 : 2;
          const std::vector<R> base = against == 2 ? two : run(r, 1);
          const std::vector<R> other = run(r, threads);
          size_t differ = 0;
          for (size_t i = 0; i < base.size(); ++i) differ += !vt::bits_equal("", "", base[i], other[i]);
          EXPECT_EQ(differ, 0u) << "n " << n << " kind " << kind << (sizeof(R) == 8 ? " double" : " single") << ", "
                                << (threads == 0 ? "the default count" : std::to_string(threads) + " threads")
                                << " against " << against;
        }
      };
      compare(0.0);
      compare(0.0f);
    }
}

TYPED_TEST(TrigAccuracy, Sine) { check_kind<TypeParam>(0); }
TYPED_TEST(TrigAccuracy, Cosine) { check_kind<TypeParam>(1); }
TYPED_TEST(TrigAccuracy, StaggeredCosine) { check_kind<TypeParam>(2); }
TYPED_TEST(TrigAccuracy, StaggeredSine) { check_kind<TypeParam>(3); }
TYPED_TEST(TrigAccuracy, SecondStaggeredCosine) { check_kind<TypeParam>(4); }
TYPED_TEST(TrigAccuracy, SecondStaggeredSine) { check_kind<TypeParam>(5); }

}  // namespace
