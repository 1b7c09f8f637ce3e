// The shared layer under the kernels: the scratch guard against the core's allocation record, the
// option decoders over every byte, the operand order of the scalar arithmetic, and the register
// names against the scalar operations they stand for.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/scratch.hpp"
#include "common/sse.hpp"
#include "vek_test.hpp"

namespace {

// Scopes the core's allocation record, which is shared state, to one test. Each scratch test
// declares this first, so it is destroyed last: the guards and the leak check finish against the
// live record before it is cleared. The destructor disarms any refusal before the reset, so an
// early exit through a failed ASSERT leaves nothing armed for the next test.
struct CoreReset {
  CoreReset() { vek_core_test_reset(); }
  ~CoreReset() {
    vek_core_test_fail_allocation(0, 0);
    vek_core_test_reset();
  }
};

// ---- scratch ----

// Takes two blocks in order and leaves by the path chosen; answers which blocks were usable.
int two_blocks(int leave_after) {
  // Bit 1 of the answer stands for this block and bit 2 for the second. Every return runs the
  // destructors of the guards built so far, so no path frees anything by hand.
  vek::scratch first(4096, 64, "test");
  if (leave_after == 0) return first ? 1 : 0;
  vek::scratch second(1 << 20, 128);
  if (leave_after == 1) return (first ? 1 : 0) | (second ? 2 : 0);
  // Writes the whole mebibyte, so the block is used at its full size before it is given back; a
  // refused block is skipped.
  if (second) std::memset(second.get(), 0, 1 << 20);
  return (first ? 1 : 0) | (second ? 2 : 0);
}

TEST(Scratch, ReleasesOnEveryPathAndKeepsTheOrder) {
  CoreReset reset;
  for (int leave = 0; leave < 3; ++leave)
    for (int fail = 0; fail <= 2; ++fail) {
      SCOPED_TRACE("leave " + std::to_string(leave) + " fail " + std::to_string(fail));
      // Declared inside the loop so that each of the nine combinations is checked on its own.
      vt::NoLeakedBlocks no_leak;
      const int64_t before = vek_core_test_allocations();
      // Counting starts afresh at this call, and 0 refuses nothing. With leave 0 and fail 2 the
      // second request never comes, so the refusal is still pending afterwards and has to be
      // disarmed below.
      vek_core_test_fail_allocation(fail, 0);
      const int usable = two_blocks(leave);
      vek_core_test_fail_allocation(0, 0);
      // The n-th request is refused and none other: the guards ask in construction order.
      const int want_first = fail == 1 ? 0 : 1;
      // For example, leave 2 with fail 2 expects 1 | 0 = 1, while leave 1 with fail 1 expects 0 |
      // 2 = 2: a refused first block doesn't stop the second request.
      const int want_second = leave == 0 ? 0 : (fail == 2 ? 0 : 2);
      EXPECT_EQ(usable, want_first | want_second);
      // Refused requests count too, so the expected difference depends on leave alone. A
      // difference is used because the record isn't reset between rounds.
      EXPECT_EQ(vek_core_test_allocations() - before, leave == 0 ? 1 : 2);
    }
}

TEST(Scratch, EveryRequestRefused) {
  CoreReset reset;
  vt::NoLeakedBlocks no_leak;
  // The second argument refuses every request from here on, unlike the first, which picks out a
  // single one.
  vek_core_test_fail_allocation(0, 1);
  vek::scratch a(64, 64), b(64, 64, "test");
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_EQ(a.get(), nullptr);
  EXPECT_EQ(b.as<double>(), nullptr);
  vek_core_test_fail_allocation(0, 0);
}

TEST(Scratch, AlignmentReleaseTakeAndAdopt) {
  CoreReset reset;
  vt::NoLeakedBlocks no_leak;
  {
    vek::scratch s(100, 4096);
    ASSERT_TRUE(s);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.get()) % 4096, 0u);
    // Sampled while the guard still holds its block, so the release must lower it by exactly one.
    const int64_t live = vek_core_test_live_blocks();
    s.release();
    EXPECT_FALSE(s);
    EXPECT_EQ(vek_core_test_live_blocks(), live - 1);
    s.release();  // a second release gives nothing back twice
    EXPECT_EQ(vek_core_test_live_blocks(), live - 1);
  }
  void* kept = nullptr;
  {
    vek::scratch s(64, 64);
    // Taking the block empties the guard, so the end of this scope must not free it.
    kept = s.take();
    ASSERT_NE(kept, nullptr);
  }
  EXPECT_EQ(vek_core_test_live_blocks(), 1) << "a taken block stays with the caller";
  {
    vek::scratch s;
    EXPECT_FALSE(s);
    // Ownership passes back to a guard here, and its destructor brings the live count to zero.
    s.adopt(kept);
    EXPECT_TRUE(s);
  }
  EXPECT_EQ(vek_core_test_live_blocks(), 0);
}

// ---- option letters ----

TEST(Options, EveryByteForEveryRule) {
  using namespace vek::opt;
  // The counter is an int because a char could never reach 256. Where char is signed, the upper
  // half reaches the decoders as negative values.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool n = c == 'N' || c == 'n', t = c == 'T' || c == 't';
    SCOPED_TRACE(b);
    // These decoders have no way to refuse: any byte they don't recognise, zero included, falls to
    // the last alternative of the rule.
    EXPECT_EQ(decode_trans<trans_rule::n_else_t>(c), n ? trans::n : trans::t);
    EXPECT_EQ(decode_trans<trans_rule::n_t_else_c>(c), n ? trans::n : t ? trans::t : trans::c);
    EXPECT_EQ(decode_side(c), (c == 'L' || c == 'l') ? side::left : side::right);
    EXPECT_EQ(decode_uplo(c), (c == 'U' || c == 'u') ? uplo::upper : uplo::lower);
    EXPECT_EQ(decode_diag(c), (c == 'U' || c == 'u') ? diag::unit : diag::non_unit);

    // The real decoder never answers matop::c, so starting from it exposes any write made for a
    // refused letter.
    matop real_op = matop::c, complex_op = matop::n;
    // strchr also finds the terminating null, so byte 0 has to be excluded separately.
    const bool known = std::strchr("NTRCntrc", c) != nullptr && c != 0;
    EXPECT_EQ(decode_matop<false>(c, real_op), known);
    EXPECT_EQ(decode_matop<true>(c, complex_op), known);
    if (known) {
      // Clearing bit 0x20 folds to upper case, as in 'r' 0x72 to 'R' 0x52. This holds only for
      // letters, hence the known check first.
      const char u = static_cast<char>(c & ~0x20);
      const matop want = u == 'N' ? matop::n : u == 'T' ? matop::t : u == 'R' ? matop::r : matop::c;
      EXPECT_EQ(complex_op, want);
      // Conjugation does nothing to real data, so r collapses to n and c to t.
      EXPECT_EQ(real_op, want == matop::r ? matop::n : want == matop::c ? matop::t : want);
    } else {
      EXPECT_EQ(real_op, matop::c) << "a refused letter leaves the answer untouched";
      EXPECT_EQ(complex_op, matop::n);
    }
    order o = order::col;
    const bool ord = c == 'R' || c == 'r' || c == 'C' || c == 'c';
    EXPECT_EQ(decode_order(c, o), ord);
    if (ord) EXPECT_EQ(o, (c == 'R' || c == 'r') ? order::row : order::col);
  }
}

// ---- scalar arithmetic ----

template <class R>
R nan_with(std::uint64_t payload) {
  // The mask keeps the payload below the quiet bit, so the result is a quiet NaN whatever is
  // passed: 0x11 gives 0x7fc00011 for float.
  if constexpr (sizeof(R) == 4) {
    std::uint32_t bits = 0x7fc00000u | static_cast<std::uint32_t>(payload & 0x3fffff);
    R v;
    std::memcpy(&v, &bits, 4);
    return v;
  } else {
    std::uint64_t bits = 0x7ff8000000000000ull | (payload & 0x7ffffffffffffull);
    R v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
}

template <class C>
class ScalarComplex : public ::testing::Test {};
using ComplexTypes = ::testing::Types<vek_complex8, vek_complex16>;
TYPED_TEST_SUITE(ScalarComplex, ComplexTypes);

// Each function is compared with its formula written out in the operand order it documents, on
// values whose NaN payloads tell the operands apart.
TYPED_TEST(ScalarComplex, OperandOrderDecidesThePayload) {
  using C = TypeParam;
  using R = vek::part_t<C>;
  // When both operands are NaN, SSE arithmetic returns the payload of the first, so four distinct
  // payloads show which operand came first. Results are compared by bits because == fails on NaN
  // and can't tell -0.0 from 0.0.
  const R p1 = nan_with<R>(0x11), p2 = nan_with<R>(0x22), p3 = nan_with<R>(0x33), p4 = nan_with<R>(0x44);
  const std::vector<C> values = {{R(1.5), R(-2.25)}, {p1, R(3)}, {R(2), p2}, {p3, p4}, {R(-0.0), R(0.0)},
                                 {std::numeric_limits<R>::infinity(), R(1)}};
  for (const C& a : values)
    for (const C& b : values) {
      const C m = vek::mul(a, b);
      const C want_m{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
      EXPECT_BITEQ(m, want_m);
      const C mc = vek::mul_conj(a, b);
      // The conjugate falls on the first operand, a.
      const C want_mc{a.re * b.re + a.im * b.im, a.re * b.im - a.im * b.re};
      EXPECT_BITEQ(mc, want_mc);
      const C s = vek::add(a, b), d = vek::sub(a, b);
      EXPECT_BITEQ(s, (C{a.re + b.re, a.im + b.im}));
      EXPECT_BITEQ(d, (C{a.re - b.re, a.im - b.im}));
    }
  // Swapped operands keep the other payload: the order is observable.
  const C a{p1, R(1)}, b{p2, R(1)};
  // Here mul(a, b) has real part p1 * p2 - 1, which carries p1, while the swapped call carries p2.
  EXPECT_FALSE(vt::same_bits(vek::mul(a, b), vek::mul(b, a)));
  EXPECT_BITEQ(vek::conj(C{R(1), R(0)}), (C{R(1), R(-0.0)}));
  EXPECT_BITEQ(vek::conj_if<false>(C{R(1), R(0)}), (C{R(1), R(0)}));
  // The sign of a zero is ignored, but a NaN in either part must make the test false, as the next
  // line shows for the imaginary part.
  EXPECT_TRUE(vek::is_zero(C{R(-0.0), R(0)}));
  EXPECT_FALSE(vek::is_zero(C{R(0), p1}));
  EXPECT_TRUE(vek::is_one(C{R(1), R(-0.0)}));
  EXPECT_FALSE(vek::is_one(C{R(1), p1}));
}

// ---- registers ----

template <class R>
class Registers : public ::testing::Test {};
using RealTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(Registers, RealTypes);

TYPED_TEST(Registers, LanesFollowAddressOrder) {
  using R = TypeParam;
  namespace s = vek::sse;
  constexpr int L = s::lanes<R>;
  // The aligned loads and stores need 16-byte addresses. Eight elements leave room for the offset
  // accesses at y + 1, out + 1 and x + 5.
  alignas(16) R x[8], y[8], out[8];
  for (int i = 0; i < 8; ++i) {
    // Most of these reciprocals are inexact, so the comparisons cover rounding as well as lane
    // placement.
    x[i] = R(1) / R(i + 3);
    y[i] = R(i) - R(2.5);
  }
  s::store(out, s::add(s::load(x), s::loadu(y + 1)));
  for (int i = 0; i < L; ++i) EXPECT_BITEQ(out[i], R(x[i] + y[i + 1]));
  s::storeu(out + 1, s::sub(s::load<true>(x), s::load<false>(y)));
  for (int i = 0; i < L; ++i) EXPECT_BITEQ(out[i + 1], R(x[i] - y[i]));
  s::store(out, s::mul(s::load(x), s::splat(R(3))));
  for (int i = 0; i < L; ++i) EXPECT_BITEQ(out[i], R(x[i] * R(3)));
  // Even lanes subtract, odd lanes add.
  s::store(out, s::addsub(s::load(x), s::load(y)));
  for (int i = 0; i < L; ++i) EXPECT_BITEQ(out[i], R(i % 2 == 0 ? x[i] - y[i] : x[i] + y[i]));
  // Complex pairs: swap, duplicate, conjugate.
  s::store(out, s::swap_parts(s::load(x)));
  // Flipping the lowest index bit swaps within a pair: four lanes come out as x[1], x[0], x[3],
  // x[2].
  for (int i = 0; i < L; ++i) EXPECT_BITEQ(out[i], x[i ^ 1]);
  s::store(out, s::dup_re(s::load(x)));
  // Clearing the low bit picks the real part of each pair; setting it, as below for dup_im, picks
  // the imaginary part.
  for (int i = 0; i < L; ++i) EXPECT_BITEQ(out[i], x[i & ~1]);
  s::store(out, s::dup_im(s::load(x)));
  for (int i = 0; i < L; ++i) EXPECT_BITEQ(out[i], x[i | 1]);
  s::store(out, s::conj(s::load(x)));
  for (int i = 0; i < L; ++i) EXPECT_BITEQ(out[i], i % 2 ? R(-x[i]) : x[i]);
  s::store(out, s::negate(s::load(x)));
  for (int i = 0; i < L; ++i) EXPECT_BITEQ(out[i], R(-x[i]));
  // The argument count must match the lane count, so the other branch has to be discarded at
  // compile time. Arguments go in address order, the reverse of _mm_set_ps.
  if constexpr (L == 4)
    s::store(out, s::set_lanes(x[0], x[1], x[2], x[3]));
  else
    s::store(out, s::set_lanes(x[0], x[1]));
  for (int i = 0; i < L; ++i) EXPECT_BITEQ(out[i], x[i]);
  EXPECT_BITEQ(s::low(s::load_low(x + 5)), x[5]);
}

TEST(Registers, PartialMovesTouchOnlyTheirBytes) {
  namespace s = vek::sse;
  float f[6] = {1, 2, 3, 4, 5, 6};
  float g[6] = {0, 0, 0, 0, 0, 0};
  // Moves f[2] and f[3] into g[1] and g[2]; the zeros on both sides show that nothing else was
  // written.
  s::store_pair(g + 1, s::load_pair(f + 2));
  EXPECT_EQ(std::vector<float>(g, g + 6), (std::vector<float>{0, 3, 4, 0, 0, 0}));
  s::store_low_pair(g + 4, s::load_halves(f + 4));
  EXPECT_EQ(std::vector<float>(g, g + 6), (std::vector<float>{0, 3, 4, 0, 5, 6}));
  // All four lanes are stored from g[2] on, replacing the 4, 0, 5, 6 left by the earlier steps.
  s::store_halves(g + 2, s::load_halves(f));
  EXPECT_EQ(std::vector<float>(g, g + 6), (std::vector<float>{0, 3, 1, 2, 3, 4}));
  double d[3] = {7, 8, 9}, e[3] = {0, 0, 0};
  // The register holds 8 and 9, and only the upper 9 is stored. e[1] stays 0, which shows the
  // store is one double wide.
  s::store_high(e, s::load_halves(d + 1));
  s::store_low(e + 2, s::load_dup(d));
  EXPECT_EQ(std::vector<double>(e, e + 3), (std::vector<double>{9, 0, 7}));
}

TEST(StaticFor, CallsEachIndexOnceInOrder) {
  std::vector<int> seen;
  // The index arrives as a type, so its value is read through decltype and can serve as a constant
  // expression in the body.
  vek::static_for<5>([&](auto i) { seen.push_back(decltype(i)::value); });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
  int none = 0;
  // A count of zero must still compile and never call the body.
  vek::static_for<0>([&](auto) { ++none; });
  EXPECT_EQ(none, 0);
}

}  // namespace
