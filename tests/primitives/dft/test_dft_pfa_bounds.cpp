// Memory bounds of the prime-factor kernels and of the public DFT entries, with every array placed
// against a no-access page (vt::PageGuarded), in the optimised build as well as the sanitizer one:
// - every interleaved first-pass member (radices 2 … 16 with kernels of their own, both
//   precisions and directions) over strides, counts and blocks, with the source and then the
//   destination ending at, or starting right after, the guard page: no fault, nothing written
//   outside the output, the bits of the same call on ordinary arrays; counts and blocks of 0 or
//   below write nothing;
// - every interleaved twiddle-pass member over remaining lengths of every residue (negative, 0,
//   odd, even, multiples of 4) and block counts −1 … 3, the source, the destination, the table
//   and an in-place array against either side: the same, and where a call has nothing to do
//   (block count below 0, a remaining length of 0 or below, block count 0 on data that is not in
//   the lane layout of a radix-7/11/13 single pass) the destination keeps every byte;
// - every split last pass (radices 2 … 13 and the general radix) over counts 0 … −5, and every
//   real combining and splitting pass over lengths w of 0 … −5 and any block count, with every
//   array at a no-access page with nothing of it open, on either side, or null: nothing read or
//   written; the real passes over an even w (no length of the real path) inside their blocks;
// - the public complex, split and real transforms of both precisions and directions at every
//   length 2 … 600 and at the composite lengths the engine plans beyond it, source and destination
//   against either side of the page: no fault, the canaries around them intact, the bits of the
//   same transform on ordinary arrays.
// The emulated run (VEK_EMULATED) takes a representative part of each sweep.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dft_testing.hpp"
#include "page_guard.hpp"
#include "primitives/dft/pfa_engine.h"

namespace {

template <class R>
using cx = vek::complex_t<R>;
using u8 = std::uint8_t;
using i64 = std::int64_t;

template <class R>
bool same_bytes(const R* a, const R* b, size_t n) {
  return n == 0 || std::memcmp(a, b, n * sizeof(R)) == 0;
}

// ---- the kernels of one precision, by radix and direction ----

template <class R>
struct members;
#define DT_MEMBERS(R, T)                                                                                            \
  template <>                                                                                                       \
  struct members<R> {                                                                                               \
    using C = cx<R>;                                                                                                \
    static void first(int q, bool inv, const C* s, int stride, C* d, int count, int blocks, const int* index) {     \
      switch (q) {                                                                                                  \
        case 2: return (inv ? VEK_FN(zq_ownscDftInv_Prime2_##T) : VEK_FN(zq_ownscDftFwd_Prime2_##T))(              \
            s, stride, d, count, blocks, index);                                                                    \
        case 3: return (inv ? VEK_FN(zq_ownscDftInv_Prime3_##T) : VEK_FN(zq_ownscDftFwd_Prime3_##T))(              \
            s, stride, d, count, blocks, index);                                                                    \
        case 4: return (inv ? VEK_FN(zq_ownscDftInv_Prime4_##T) : VEK_FN(zq_ownscDftFwd_Prime4_##T))(              \
            s, stride, d, count, blocks, index);                                                                    \
        case 5: return (inv ? VEK_FN(zq_ownscDftInv_Prime5_##T) : VEK_FN(zq_ownscDftFwd_Prime5_##T))(              \
            s, stride, d, count, blocks, index);                                                                    \
        case 6: return (inv ? VEK_FN(zq_ownscDftInv_Prime6_##T) : VEK_FN(zq_ownscDftFwd_Prime6_##T))(              \
            s, stride, d, count, blocks, index);                                                                    \
        case 7: return (inv ? VEK_FN(zq_ownscDftInv_Prime7_##T) : VEK_FN(zq_ownscDftFwd_Prime7_##T))(              \
            s, stride, d, count, blocks, index);                                                                    \
        case 8: return (inv ? VEK_FN(zq_ownscDftInv_Prime8_##T) : VEK_FN(zq_ownscDftFwd_Prime8_##T))(              \
            s, stride, d, count, blocks, index);                                                                    \
        case 11: return (inv ? VEK_FN(zq_ownscDftInv_Prime11_##T) : VEK_FN(zq_ownscDftFwd_Prime11_##T))(           \
            s, stride, d, count, blocks, index);                                                                    \
        case 13: return (inv ? VEK_FN(zq_ownscDftInv_Prime13_##T) : VEK_FN(zq_ownscDftFwd_Prime13_##T))(           \
            s, stride, d, count, blocks, index);                                                                    \
        case 16: return (inv ? VEK_FN(zq_ownscDftInv_Prime16_##T) : VEK_FN(zq_ownscDftFwd_Prime16_##T))(           \
            s, stride, d, count, blocks, index);                                                                    \
      }                                                                                                             \
      ADD_FAILURE() << "first-pass radix " << q;                                                                    \
    }                                                                                                               \
    static void fact(int p, bool inv, const C* s, C* d, int m, int blocks, const void* tw) {                        \
      switch (p) {                                                                                                  \
        case 2: return (inv ? VEK_FN(zq_ownscDftInv_Fact2_##T) : VEK_FN(zq_ownscDftFwd_Fact2_##T))(s, d, m, blocks, \
                                                                                                     tw);           \
        case 3: return (inv ? VEK_FN(zq_ownscDftInv_Fact3_##T) : VEK_FN(zq_ownscDftFwd_Fact3_##T))(s, d, m, blocks, \
                                                                                                     tw);           \
        case 4: return (inv ? VEK_FN(zq_ownscDftInv_Fact4_##T) : VEK_FN(zq_ownscDftFwd_Fact4_##T))(s, d, m, blocks, \
                                                                                                     tw);           \
        case 5: return (inv ? VEK_FN(zq_ownscDftInv_Fact5_##T) : VEK_FN(zq_ownscDftFwd_Fact5_##T))(s, d, m, blocks, \
                                                                                                     tw);           \
        case 7: return (inv ? VEK_FN(zq_ownscDftInv_Fact7_##T) : VEK_FN(zq_ownscDftFwd_Fact7_##T))(s, d, m, blocks, \
                                                                                                     tw);           \
        case 11: return (inv ? VEK_FN(zq_ownscDftInv_Fact11_##T) : VEK_FN(zq_ownscDftFwd_Fact11_##T))(             \
            s, d, m, blocks, tw);                                                                                   \
        case 13: return (inv ? VEK_FN(zq_ownscDftInv_Fact13_##T) : VEK_FN(zq_ownscDftFwd_Fact13_##T))(             \
            s, d, m, blocks, tw);                                                                                   \
      }                                                                                                             \
      ADD_FAILURE() << "twiddle-pass radix " << p;                                                                  \
    }                                                                                                               \
  };
DT_MEMBERS(double, 64fc)
DT_MEMBERS(float, 32fc)
#undef DT_MEMBERS

template <class R>
class PfaBounds : public ::testing::Test {};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(PfaBounds, Precisions);

// A guarded copy of v against `side`; shift bytes further on at the start side.
template <class T>
struct guarded {
  vt::PageGuarded<T> g;
  guarded(const std::vector<T>& v, vt::page_side side, size_t shift = 0) : g(v.size(), side, shift) { g.assign(v); }
  T* data() { return g.data(); }
};

enum class place { src_end, src_start, dst_end, dst_start, src_unaligned, dst_unaligned };
constexpr place places[] = {place::src_end,   place::src_start,     place::dst_end,
                            place::dst_start, place::src_unaligned, place::dst_unaligned};
constexpr vt::page_side side_of(place p) {
  return p == place::src_end || p == place::dst_end ? vt::page_side::end : vt::page_side::start;
}
constexpr bool on_src(place p) { return p == place::src_end || p == place::src_start || p == place::src_unaligned; }
constexpr size_t shift_of(place p) { return p == place::src_unaligned || p == place::dst_unaligned ? 8 : 0; }

TYPED_TEST(PfaBounds, FirstPassesStayInsideTheirArrays) {
  using R = TypeParam;
  vt::Rng rng(71);
  const bool emu = dt::emulated();
  for (int q : {2, 3, 4, 5, 6, 7, 8, 11, 13, 16})
    for (bool inv : {false, true})
      for (int stride : {1, 2, 5})
        for (int count : {-1, 0, 1, 2, 3, 4, 5, 7})
          for (int blocks : {-1, 0, 1, 3}) {
            if (emu && (stride == 2 || count == 4 || count == 7)) continue;
            // Block offsets out of order; each block spans q·count·stride values.
            const int span = count > 0 ? q * count * stride : 1;
            std::vector<int> index;
            for (int j = 0; j < (blocks > 0 ? blocks : 1); ++j) index.push_back(((j * 2) % 3) * span);
            // Exactly up to the last value read: offset + (count − 1)·stride + (q − 1)·count·stride.
            const int n = blocks > 0 && count > 0 ? (blocks > 1 ? 2 * span : 0) + span - stride + 1 : 0;
            const int out = blocks > 0 && count > 0 ? blocks * count * q : 0;
            std::vector<cx<R>> x(n), ref(out);
            rng.fill(x.data(), n);
            members<R>::first(q, inv, x.data(), stride, ref.data(), count, blocks, index.data());
            for (place pl : places) {
              guarded<cx<R>> s(x, on_src(pl) ? side_of(pl) : vt::page_side::end, on_src(pl) ? shift_of(pl) : 0);
              std::vector<cx<R>> zero(out);
              guarded<cx<R>> d(zero, on_src(pl) ? vt::page_side::end : side_of(pl), on_src(pl) ? 0 : shift_of(pl));
              ASSERT_TRUE(s.g && d.g);
              members<R>::first(q, inv, s.data(), stride, d.data(), count, blocks, index.data());
              ASSERT_TRUE(d.g.canaries_intact() && s.g.canaries_intact())
                  << q << " " << inv << " " << stride << " " << count << " " << blocks << " " << int(pl);
              ASSERT_TRUE(same_bytes(d.data(), ref.data(), out))
                  << q << " " << inv << " " << stride << " " << count << " " << blocks << " " << int(pl);
            }
          }
}

// The reproduction of the radix-2 single over-read: 110 values ending at the page, stride 11,
// five 2-point DFTs.
TYPED_TEST(PfaBounds, RadixTwoStridedAtThePageEnd) {
  using R = TypeParam;
  vt::Rng rng(73);
  std::vector<cx<R>> x(110), ref(10);
  rng.fill(x.data(), x.size());
  const int index[] = {0};
  for (bool inv : {false, true}) {
    members<R>::first(2, inv, x.data(), 11, ref.data(), 5, 1, index);
    guarded<cx<R>> s(x, vt::page_side::end);
    std::vector<cx<R>> y(10);
    members<R>::first(2, inv, s.data(), 11, y.data(), 5, 1, index);
    EXPECT_TRUE(same_bytes(y.data(), ref.data(), 10));
  }
}

// Whether a twiddle pass of radix p with remaining length m and block count b has work to do,
// and how many values of each array it may touch.
template <class R>
bool pass_acts(int p, int m, int blocks) {
  if (blocks < 0 || m <= 0) return false;
  const bool lane = m % (sizeof(R) == 8 ? 2 : 4) == 0;
  if (blocks == 0 && !lane && sizeof(R) == 4 && p >= 7) return false;
  return true;
}

TYPED_TEST(PfaBounds, TwiddlePassesStayInsideTheirArrays) {
  using R = TypeParam;
  constexpr int W = sizeof(R) == 8 ? 2 : 4;
  vt::Rng rng(79);
  const bool emu = dt::emulated();
  for (int p : {2, 3, 4, 5, 7, 11, 13})
    for (bool inv : {false, true})
      for (int m : {-5, -4, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 20})
        for (int blocks : {-1, 0, 1, 3}) {
          if (emu && (m == 7 || m == 10 || m == 20 || m == -5)) continue;
          // Radices 2 and 4 are built for the lane layout only.
          if ((p == 2 || p == 4) && m > 0 && m % W != 0) continue;
          const bool acts = pass_acts<R>(p, m, blocks);
          const int len = m > 0 ? p * m * (blocks > 1 ? blocks : 1) : 0;
          const int tlen = m > 0 ? (p - 1) * m : 0;
          std::vector<cx<R>> x(len), t(tlen), ref(len);
          rng.fill(x.data(), len);
          rng.fill(t.data(), tlen);
          for (int i = 0; i < len; ++i) ref[i] = cx<R>{R(7), R(-7)};
          members<R>::fact(p, inv, x.data(), ref.data(), m, blocks, t.data());
          std::vector<cx<R>> inplace = x;
          members<R>::fact(p, inv, inplace.data(), inplace.data(), m, blocks, t.data());
          if (!acts) {
            for (int i = 0; i < len; ++i)
              ASSERT_TRUE(ref[i].re == R(7) && ref[i].im == R(-7)) << p << " " << inv << " " << m << " " << blocks;
            ASSERT_TRUE(same_bytes(inplace.data(), x.data(), len)) << p << " " << m << " " << blocks;
          } else {
            ASSERT_TRUE(same_bytes(inplace.data(), ref.data(), len)) << p << " " << inv << " " << m << " " << blocks;
          }
          for (vt::page_side side : vt::page_sides) {
            const std::vector<cx<R>> mark(len, cx<R>{R(7), R(-7)});
            for (int which = 0; which < 4; ++which) {  // src, dst, table, in place
              guarded<cx<R>> s(x, which == 0 ? side : vt::page_side::end);
              guarded<cx<R>> d(which == 3 ? x : mark, which == 1 || which == 3 ? side : vt::page_side::end);
              guarded<cx<R>> tw(t, which == 2 ? side : vt::page_side::end);
              ASSERT_TRUE(s.g && d.g && tw.g);
              members<R>::fact(p, inv, which == 3 ? d.data() : s.data(), d.data(), m, blocks, tw.data());
              ASSERT_TRUE(s.g.canaries_intact() && d.g.canaries_intact() && tw.g.canaries_intact())
                  << p << " " << inv << " " << m << " " << blocks << " " << which;
              const std::vector<cx<R>>& want = which == 3 ? inplace : ref;
              ASSERT_TRUE(same_bytes(d.data(), want.data(), len))
                  << p << " " << inv << " " << m << " " << blocks << " " << which;
            }
          }
        }
}

// ---- passes with no column: the split last passes and the real combining and splitting passes ----

template <class R>
std::string pass_name(const char* family, bool inv, const char* kind, int p) {
  return std::string(family) + (inv ? "Inv_" : "Fwd_") + kind + (p > 13 ? std::string("_") : std::to_string(p) + "_") +
      (sizeof(R) == 8 ? "64f" : "32f");
}

// Every array of a call placed at a no-access page with nothing of it open: at the start side a
// read or write below the pointer faults, at the end side one at or above it, and the open side's
// canaries show a write there; or every array null.
enum class nowhere { start, end, null };
constexpr nowhere nowheres[] = {nowhere::start, nowhere::end, nowhere::null};

template <class R>
struct empty_arrays {
  nowhere at;
  vt::PageGuarded<R> g[5];
  explicit empty_arrays(nowhere a) : at(a), g{{0, side()}, {0, side()}, {0, side()}, {0, side()}, {0, side()}} {}
  vt::page_side side() const { return at == nowhere::end ? vt::page_side::end : vt::page_side::start; }
  R* operator[](int i) { return at == nowhere::null ? nullptr : g[i].data(); }
  bool intact() const {
    for (const auto& a : g)
      if (!a || !a.canaries_intact()) return false;
    return true;
  }
};

// A split last pass over a count of 0 or below (the double odd counts took column 0 first and read
// the work area and wrote both outputs below their starts) reads and writes nothing; the general
// radix alike, its direct table and scratch included.
TYPED_TEST(PfaBounds, SplitLastPassesOfNoColumnTouchNothing) {
  using R = TypeParam;
  using last_t = void(const R*, R*, R*, int, const R*);
  using general_t = void(const R*, R*, R*, int, int, const void*, const R*, void*);
  for (int p : {2, 3, 4, 5, 7, 11, 13, 17})
    for (bool inv : {false, true})
      for (int count : {0, -1, -2, -3, -4, -5})
        for (nowhere at : nowheres) {
          empty_arrays<R> a(at);
          const std::string name = pass_name<R>("zq_ownscrDft", inv, "Fact", p);
          if (p > 13)
            vt::fn<general_t>(name.c_str())(a[0], a[1], a[2], p, count, a[3], a[4], a[3]);
          else
            vt::fn<last_t>(name.c_str())(a[0], a[1], a[2], count, a[4]);
          ASSERT_TRUE(a.intact()) << name << " count " << count << " at " << int(at);
        }
}

// A real combining or splitting pass over sub-spectra of length w <= 0 reads and writes nothing
// for any block count (its zero-frequency column read in[r·w] and wrote the spectrum's head before
// any loop); the general radix alike.
TYPED_TEST(PfaBounds, RealPassesOfNoColumnTouchNothing) {
  using R = TypeParam;
  using fact_t = void(const R*, R*, int, int, const void*);
  using general_t = void(const R*, R*, int, int, const void*, const void*, void*);
  for (int p : {3, 5, 7, 11, 13, 17})
    for (bool inv : {false, true})
      for (int w : {0, -1, -2, -3, -5})
        for (int blocks : {-1, 0, 1, 2})
          for (nowhere at : nowheres) {
            if (p > 13 && blocks != 1) continue;  // the general radix takes one block
            empty_arrays<R> a(at);
            const std::string name = pass_name<R>("zq_ownsrDft", inv, "Fact", p);
            if (p > 13)
              vt::fn<general_t>(name.c_str())(a[0], a[1], p, w, a[2], a[3], a[4]);
            else
              vt::fn<fact_t>(name.c_str())(a[0], a[1], w, blocks, a[3]);
            ASSERT_TRUE(a.intact()) << name << " w " << w << " blocks " << blocks << " at " << int(at);
          }
}

// An even w is no length of the real path, but the passes stay inside their blocks and the table's
// (p − 1)·w entries: every array exactly that long against either side of a no-access page.
TYPED_TEST(PfaBounds, RealPassesOfEvenLengthStayInsideTheirBlocks) {
  using R = TypeParam;
  using fact_t = void(const R*, R*, int, int, const void*);
  vt::Rng rng(89);
  for (int p : {3, 5, 7, 11, 13})
    for (bool inv : {false, true})
      for (int w : {2, 4, 6})
        for (int blocks : {1, 2})
          for (vt::page_side side : vt::page_sides) {
            const size_t len = size_t(p * w * blocks), tlen = size_t(2 * (p - 1) * w);
            std::vector<R> x(len), t(tlen);
            rng.fill(x.data(), len);
            rng.fill(t.data(), tlen);
            guarded<R> s(x, side), d(std::vector<R>(len), side), tw(t, side);
            ASSERT_TRUE(s.g && d.g && tw.g);
            const std::string name = pass_name<R>("zq_ownsrDft", inv, "Fact", p);
            vt::fn<fact_t>(name.c_str())(s.data(), d.data(), w, blocks, tw.data());
            ASSERT_TRUE(s.g.canaries_intact() && d.g.canaries_intact() && tw.g.canaries_intact())
                << name << " w " << w << " blocks " << blocks;
          }
}

// ---- the public entries ----

template <class R>
using ops = dt::record_ops<R>;

template <class R>
struct rec {
  void* p = nullptr;
  decltype(ops<R>::free_c()) release;
  rec(decltype(ops<R>::init_c()) init, decltype(ops<R>::free_c()) rel, int n) : release(rel) {
    EXPECT_EQ(init(&p, n, 8, 0), 0) << n;
  }
  ~rec() {
    if (p) release(p);
  }
};

template <class R>
std::vector<int> public_lengths() {
  std::vector<int> v;
  const bool emu = dt::emulated();
  for (int n = 2; n <= 600; ++n)
    if (!emu || n % 11 == 0 || n % 10 == 0 || n < 24) v.push_back(n);
  for (int n : {960, 1000, 1155, 2000, 2001})
    if (!emu || n == 1000) v.push_back(n);
  if (!emu)
    for (int n : {2187, 3125, 6720, 10800}) v.push_back(n);
  return v;
}

// Runs f(src, dst) once on ordinary arrays and once per placement of each against the page; the
// bits must agree and the canaries stay.
template <class T, class F>
void guarded_runs(const std::vector<T>& in, size_t out, F&& f, int n, const char* what) {
  std::vector<T> ref(out);
  f(in.data(), ref.data());
  for (vt::page_side side : vt::page_sides)
    for (int which = 0; which < 2; ++which) {
      guarded<T> s(in, which == 0 ? side : vt::page_side::end);
      guarded<T> d(std::vector<T>(out), which == 1 ? side : vt::page_side::end);
      ASSERT_TRUE(s.g && d.g);
      f(s.data(), d.data());
      ASSERT_TRUE(s.g.canaries_intact() && d.g.canaries_intact()) << what << " " << n << " " << which;
      ASSERT_TRUE(same_bytes(d.data(), ref.data(), out)) << what << " " << n << " " << which;
    }
}

TYPED_TEST(PfaBounds, PublicComplexTransformsAtThePage) {
  using R = TypeParam;
  vt::Rng rng(83);
  for (int n : public_lengths<R>()) {
    rec<R> c(ops<R>::init_c(), ops<R>::free_c(), n);
    ASSERT_TRUE(c.p);
    int size = 0;
    ops<R>::size_c()(c.p, &size);
    std::vector<u8> buf(size + 64);
    u8* b = buf.data() + (64 - reinterpret_cast<std::uintptr_t>(buf.data()) % 64) % 64;
    std::vector<cx<R>> x(n);
    rng.fill(x.data(), n);
    for (bool inv : {false, true})
      guarded_runs(
          x, n,
          [&](const cx<R>* s, cx<R>* d) {
            EXPECT_EQ((inv ? ops<R>::inv_c() : ops<R>::fwd_c())(s, d, c.p, size ? b : nullptr), 0);
          },
          n, inv ? "complex inverse" : "complex forward");
  }
}

TYPED_TEST(PfaBounds, PublicSplitTransformsAtThePage) {
  using R = TypeParam;
  vt::Rng rng(89);
  for (int n : public_lengths<R>()) {
    rec<R> c(ops<R>::init_cr(), ops<R>::free_cr(), n);
    ASSERT_TRUE(c.p);
    int size = 0;
    ops<R>::size_cr()(c.p, &size);
    std::vector<u8> buf(size + 64);
    u8* b = buf.data() + (64 - reinterpret_cast<std::uintptr_t>(buf.data()) % 64) % 64;
    // Real parts then imaginary parts in one array, so both halves meet the page in turn.
    std::vector<R> x(2 * n);
    rng.fill(x.data(), 2 * n);
    for (bool inv : {false, true})
      for (int half = 0; half < 2; ++half)
        guarded_runs(
            x, 2 * n,
            [&](const R* s, R* d) {
              // half 0: the imaginary arrays at the guarded side, half 1: the real ones.
              const R* sre = half ? s + n : s;
              const R* sim = half ? s : s + n;
              R* dre = half ? d + n : d;
              R* dim = half ? d : d + n;
              EXPECT_EQ((inv ? ops<R>::inv_cr() : ops<R>::fwd_cr())(sre, sim, dre, dim, c.p, size ? b : nullptr), 0);
            },
            n, inv ? "split inverse" : "split forward");
  }
}

TYPED_TEST(PfaBounds, PublicRealTransformsAtThePage) {
  using R = TypeParam;
  vt::Rng rng(97);
  for (int n : public_lengths<R>()) {
    rec<R> c(ops<R>::init_r(), ops<R>::free_r(), n);
    ASSERT_TRUE(c.p);
    int size = 0;
    ops<R>::size_r()(c.p, &size);
    std::vector<u8> buf(size + 64);
    u8* b = buf.data() + (64 - reinterpret_cast<std::uintptr_t>(buf.data()) % 64) % 64;
    std::vector<R> x(n);
    rng.fill(x.data(), n);
    guarded_runs(
        x, n, [&](const R* s, R* d) { EXPECT_EQ(ops<R>::fwd_perm()(s, d, c.p, size ? b : nullptr), 0); }, n,
        "real forward");
    guarded_runs(
        x, n, [&](const R* s, R* d) { EXPECT_EQ(ops<R>::inv_perm()(s, d, c.p, size ? b : nullptr), 0); }, n,
        "real inverse");
  }
}

}  // namespace
