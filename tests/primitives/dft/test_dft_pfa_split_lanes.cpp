// The register bodies of the split-complex prime-factor passes against their one-value forms, bit
// for bit: the library's first passes (zq_ownscrDft*_Prime<p>_*) and last passes
// (zq_ownscrDft*_Fact<p>_*) of every dedicated radix against the templates that state the order a
// value at a time (first_values, last_values of pfa_split.hpp, instantiated here), both
// directions and precisions, every count modulo the register width, strides 1 and 3, arrays 8
// bytes off 16 (double) or 4 and 8 bytes off (single), every array against a no-access page on
// either side (an over-read or over-write faults in the optimised build), the open side's canaries
// intact.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "dft_testing.hpp"
#include "page_guard.hpp"
#include "primitives/dft/pfa_split.hpp"

namespace {

namespace split = vek::dft::pfa::split;

template <class R>
class PfaSplitLanes : public ::testing::Test {};
using Precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(PfaSplitLanes, Precisions);

template <class R>
constexpr const char* suffix = sizeof(R) == 8 ? "_64f" : "_32f";
template <class R>
using first_t = void(const R*, const R*, int, R*, int, int, const int*);
template <class R>
using last_t = void(const R*, R*, R*, int, const R*);

template <class R>
first_t<R>* library_first(int p, bool inv) {
  const std::string name = std::string("zq_ownscrDft") + (inv ? "Inv" : "Fwd") + "_Prime" + std::to_string(p) + suffix<R>;
  return vt::fn<first_t<R>>(name.c_str());
}
template <class R>
last_t<R>* library_last(int p, bool inv) {
  const std::string name = std::string("zq_ownscrDft") + (inv ? "Inv" : "Fwd") + "_Fact" + std::to_string(p) + suffix<R>;
  return vt::fn<last_t<R>>(name.c_str());
}

// The one-value forms of radix p and a direction.
template <class R, int P>
first_t<R>* model_first(bool inv) {
  return inv ? &split::first_values<R, P, true> : &split::first_values<R, P, false>;
}
template <class R>
first_t<R>* model_first(int p, bool inv) {
  switch (p) {
    case 2: return model_first<R, 2>(inv);
    case 3: return model_first<R, 3>(inv);
    case 4: return model_first<R, 4>(inv);
    case 5: return model_first<R, 5>(inv);
    case 6: return model_first<R, 6>(inv);
    case 7: return model_first<R, 7>(inv);
    case 8: return model_first<R, 8>(inv);
    case 11: return model_first<R, 11>(inv);
    case 13: return model_first<R, 13>(inv);
    default: return model_first<R, 16>(inv);
  }
}
template <class R, int P>
last_t<R>* model_last(bool inv) {
  return inv ? &split::last_values<R, P, true> : &split::last_values<R, P, false>;
}
template <class R>
last_t<R>* model_last(int p, bool inv) {
  switch (p) {
    case 2: return model_last<R, 2>(inv);
    case 3: return model_last<R, 3>(inv);
    case 4: return model_last<R, 4>(inv);
    case 5: return model_last<R, 5>(inv);
    case 7: return model_last<R, 7>(inv);
    case 11: return model_last<R, 11>(inv);
    default: return model_last<R, 13>(inv);
  }
}

template <class R>
bool same_bits(const R* a, const R* b, size_t n) {
  return n == 0 || std::memcmp(a, b, n * sizeof(R)) == 0;
}

// Random values in [-1, 1), a few exact zeros and signed zeros among them.
template <class R>
void fill(vt::Rng& rng, R* x, size_t n) {
  rng.fill(x, n);
  for (size_t i = 0; i < n; i += 7) x[i] = (i / 7) % 2 ? R(0) : -R(0);
}

// Placements of an array of n reals: against the page at its end (its start then as aligned as
// n gives), or right after the page at its start, `shift` bytes on.
struct placement {
  vt::page_side side;
  size_t shift;
};
template <class R>
std::vector<placement> placements() {
  if constexpr (sizeof(R) == 8)
    return {{vt::page_side::end, 0}, {vt::page_side::start, 0}, {vt::page_side::start, 8}};
  else
    return {{vt::page_side::end, 0}, {vt::page_side::start, 0}, {vt::page_side::start, 4}, {vt::page_side::start, 8}};
}

TYPED_TEST(PfaSplitLanes, FirstPassesGiveTheOneValueBits) {
  using R = TypeParam;
  vt::Rng rng(661);
  const auto places = placements<R>();
  for (int p : {2, 3, 4, 5, 6, 7, 8, 11, 13, 16}) {
    for (bool inv : {false, true}) {
      const auto kernel = library_first<R>(p, inv);
      const auto model = model_first<R>(p, inv);
      for (int count = 1; count <= 9; ++count) {
        for (int stride : {1, 3}) {
          for (int blocks : {1, 2, 3}) {
            // Blocks lie span + 1 apart in the order 2, 0, 1 (the table not ascending; a register's
            // lanes run on from one block into the next); the inputs end with the last value read.
            const int64_t span = int64_t(p) * count * stride;
            const std::vector<int> order = blocks == 1 ? std::vector<int>{0}
                                           : blocks == 2 ? std::vector<int>{1, 0}
                                                         : std::vector<int>{2, 0, 1};
            std::vector<int> index;
            for (int o : order) index.push_back(int(o * (span + 1)));
            const int64_t len = (blocks - 1) * (span + 1) + (count - 1) * int64_t(stride) +
                                int64_t(p - 1) * stride * count + 1;
            const size_t outs = size_t(2) * blocks * count * p;
            std::vector<R> re(len), im(len), want(outs);
            fill(rng, re.data(), len);
            fill(rng, im.data(), len);
            model(re.data(), im.data(), stride, want.data(), count, blocks, index.data());
            for (const placement& pl : places) {
              vt::PageGuarded<R> gre(len, pl.side, pl.shift), gim(len, pl.side, pl.shift);
              vt::PageGuarded<R> work(outs, pl.side, pl.shift);
              ASSERT_TRUE(gre && gim && work);
              gre.assign(re);
              gim.assign(im);
              kernel(gre.data(), gim.data(), stride, work.data(), count, blocks, index.data());
              ASSERT_TRUE(same_bits(work.data(), want.data(), outs))
                  << "p " << p << " inv " << inv << " count " << count << " stride " << stride << " blocks " << blocks
                  << " shift " << pl.shift;
              ASSERT_TRUE(gre.canaries_intact() && gim.canaries_intact() && work.canaries_intact());
              ASSERT_TRUE(same_bits(gre.data(), re.data(), len) && same_bits(gim.data(), im.data(), len));
            }
          }
        }
      }
    }
  }
}

TYPED_TEST(PfaSplitLanes, LastPassesGiveTheOneValueBits) {
  using R = TypeParam;
  constexpr R nan = std::numeric_limits<R>::quiet_NaN();
  vt::Rng rng(662);
  const auto places = placements<R>();
  for (int p : {2, 3, 4, 5, 7, 11, 13}) {
    for (int count = 1; count <= 17; ++count) {
      // Radices 2 and 4 with a count off the register width come in no plan; they are kept as the
      // one-value form computes them.
      const size_t n = size_t(p) * count, tlen = size_t(2) * (p - 1) * count;
      std::vector<R> x(2 * n), table(tlen);
      fill(rng, x.data(), 2 * n);
      fill(rng, table.data(), tlen);
      // An odd count's column 0 takes no factor: its slot (the table's first p − 1 values) is
      // never read.
      if (count % 2 != 0)
        for (int i = 0; i < 2 * (p - 1); ++i) table[i] = nan;
      for (bool inv : {false, true}) {
        const auto kernel = library_last<R>(p, inv);
        const auto model = model_last<R>(p, inv);
        std::vector<R> wre(n), wim(n);
        model(x.data(), wre.data(), wim.data(), count, table.data());
        for (const placement& pl : places) {
          vt::PageGuarded<R> work(2 * n, vt::page_side::end), tw(tlen, vt::page_side::end);
          vt::PageGuarded<R> ore(n, pl.side, pl.shift), oim(n, pl.side, inv ? 0 : pl.shift);
          ASSERT_TRUE(work && tw && ore && oim);
          work.assign(x);
          tw.assign(table);
          kernel(work.data(), ore.data(), oim.data(), count, tw.data());
          ASSERT_TRUE(same_bits(ore.data(), wre.data(), n) && same_bits(oim.data(), wim.data(), n))
              << "p " << p << " inv " << inv << " count " << count << " shift " << pl.shift;
          ASSERT_TRUE(ore.canaries_intact() && oim.canaries_intact() && work.canaries_intact());
          ASSERT_TRUE(same_bits(work.data(), x.data(), 2 * n));
        }
      }
    }
  }
}

}  // namespace
