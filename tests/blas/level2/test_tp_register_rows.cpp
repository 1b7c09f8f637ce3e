// The register row sums of the packed triangular solves' groups (tri_packed_band.hpp):
//   - dlower_group_rows, the double-precision lower row-form sums (rows from the last down into v,
//     every second row into w from +0, v + w, an odd last row), and
//   - cgroup_rows_walked, the single-complex sums over a walked x (the lower rows descending, the
//     upper rows of the general stride ascending; transpose and conjugate transpose),
// each bit for bit against the scalar loop it replaces (written out below as the model), for every
// row count 0..21 (every count modulo the register width and the two-row step), the four columns
// and x at every byte offset within 16 bytes, x on increments 1, -1, 2 and -3, and the rows read
// placed against a no-access page on either side (vt::PageGuarded), so that a load past the first
// or the last row faults; the bytes around the arrays keep their canaries.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "blas/kernel/qj/level2/tri_packed_band.hpp"
#include "common/scalar.hpp"
#include "common/unaligned.hpp"
#include "page_guard.hpp"
#include "test_tp_support.hpp"
#include "vek_test.hpp"

namespace {

using vt::i64;
namespace tpb = vek::tpb;
using tpt::tricky;

// Rows lo..hi of the four columns of a group, each column its own guarded array of those rows
// only; c[q] + i is row i of column q.
template <class T>
struct guarded_cols {
  std::unique_ptr<vt::PageGuarded<unsigned char>> buf[4];
  const T* c[4];
  guarded_cols(i64 lo, i64 hi, vt::page_side side, size_t shift, vt::Rng& rng) {
    const i64 rows = hi - lo + 1;
    for (int q = 0; q < 4; ++q) {
      // At the end side the shift moves the array's end off the page boundary by the same bytes.
      buf[q] = std::make_unique<vt::PageGuarded<unsigned char>>(size_t(rows) * sizeof(T), side, shift);
      unsigned char* base = buf[q]->data();
      for (i64 r = 0; r < rows; ++r) {
        const T v = tricky<T>(rng);
        std::memcpy(base + r * sizeof(T), &v, sizeof(T));
      }
      c[q] = reinterpret_cast<const T*>(static_cast<const void*>(base)) - lo;
    }
  }
  bool intact() const {
    for (const auto& b : buf)
      if (!b->canaries_intact()) return false;
    return true;
  }
};

// A vector of n elements at increment inc in a guarded array: the element of the highest address
// ends at the guard (end side) or the lowest begins right after it (start side).
template <class T, bool Unit>
struct guarded_x {
  vt::PageGuarded<unsigned char> buf;
  vek::symv::vec<T, Unit> v;
  guarded_x(i64 n, i64 inc, vt::page_side side, size_t shift, vt::Rng& rng)
      : buf(size_t(1 + (n - 1) * (inc < 0 ? -inc : inc)) * sizeof(T), side, shift),
        v(vek::symv::walk<Unit>(reinterpret_cast<T*>(static_cast<void*>(buf.data())), n, inc)) {
    for (i64 i = 0; i < n; ++i) v.put(i, tricky<T>(rng));
  }
};

template <class T>
T start_value(vt::Rng& rng) {
  return tricky<T>(rng);
}

// ---- the scalar models ----

// The double-precision lower sums as the scalar code took them.
template <class X>
void dlower_model(double (&v)[4], const double* const (&a)[4], const X& x, i64 g, i64 n) {
  double w[4] = {0.0, 0.0, 0.0, 0.0};
  i64 i = n - 1;
  for (; i - 1 >= g + 4; i -= 2) {
    const double x1 = x(i), x2 = x(i - 1);
    for (int c = 0; c < 4; ++c) {
      v[c] = v[c] - vek::load(a[c], i) * x1;
      w[c] = w[c] - vek::load(a[c], i - 1) * x2;
    }
  }
  if (i < n - 1)
    for (int c = 0; c < 4; ++c) v[c] = v[c] + w[c];
  if (i == g + 4) {
    const double xi = x(i);
    for (int c = 0; c < 4; ++c) v[c] = v[c] - vek::load(a[c], i) * xi;
  }
}

// The single-complex sums as the scalar code took them: one product at a time in walk order.
template <bool Conj, class X>
void cwalk_model(vek_complex8 (&v)[4], const vek_complex8* const (&a)[4], const X& x, i64 first, i64 count, i64 step) {
  for (i64 r = 0, i = first; r < count; ++r, i += step) {
    const vek_complex8 xi = x(i);
    for (int c = 0; c < 4; ++c) {
      const vek_complex8 e = vek::load(a[c], i);
      v[c] = vek::sub(v[c], vek::mul(Conj ? vek::conj(e) : e, xi));
    }
  }
}

constexpr i64 incs[] = {1, -1, 2, -3};

template <class F>
void for_each_case(F f) {
  for (i64 rows = 0; rows <= 21; ++rows)
    for (vt::page_side side : vt::page_sides)
      for (size_t shift = 0; shift < 16; ++shift)
        for (i64 inc : incs) f(rows, side, shift, inc);
}

template <bool Unit>
void check_dlower(i64 rows, vt::page_side side, size_t shift, i64 inc, vt::Rng& rng) {
  const i64 g = 3, n = g + 4 + rows;
  guarded_cols<double> a(g + 4, n - 1, side, shift, rng);
  guarded_x<double, Unit> x(n, inc, side, (shift * 5) % 16, rng);
  double got[4], want[4];
  for (int c = 0; c < 4; ++c) got[c] = want[c] = start_value<double>(rng);
  tpb::dlower_group_rows(got, a.c, x.v, g, n);
  dlower_model(want, a.c, x.v, g, n);
  for (int c = 0; c < 4; ++c)
    ASSERT_TRUE(vt::same_bits(got[c], want[c])) << "rows=" << rows << " shift=" << shift << " inc=" << inc << " column "
                                                << c << ": " << vt::hex(got[c]) << " want " << vt::hex(want[c]);
  ASSERT_TRUE(a.intact());
  ASSERT_TRUE(x.buf.canaries_intact());
}

template <bool Unit, bool Conj>
void check_cwalk(bool lower, i64 rows, vt::page_side side, size_t shift, i64 inc, vt::Rng& rng) {
  // Lower: rows n-1 down to g+4; upper: rows 0..g-1 of the columns g..g+3.
  const i64 g = lower ? 2 : rows, n = lower ? g + 4 + rows : g + 4;
  const i64 lo = lower ? g + 4 : 0, hi = lower ? n - 1 : g - 1;
  guarded_cols<vek_complex8> a(lo, hi, side, shift, rng);
  guarded_x<vek_complex8, Unit> x(n, inc, side, (shift * 3) % 16, rng);
  vek_complex8 got[4], want[4];
  for (int c = 0; c < 4; ++c) got[c] = want[c] = start_value<vek_complex8>(rng);
  const i64 first = lower ? n - 1 : 0, step = lower ? -1 : 1;
  tpb::cgroup_rows_walked<Conj>(got, a.c, x.v, first, rows, step);
  cwalk_model<Conj>(want, a.c, x.v, first, rows, step);
  for (int c = 0; c < 4; ++c)
    ASSERT_TRUE(vt::same_bits(got[c], want[c]))
        << (lower ? "lower" : "upper") << (Conj ? " conj" : "") << " rows=" << rows << " shift=" << shift
        << " inc=" << inc << " column " << c << ": " << vt::hex(got[c]) << " want " << vt::hex(want[c]);
  ASSERT_TRUE(a.intact());
  ASSERT_TRUE(x.buf.canaries_intact());
}

TEST(TpRegisterRows, DoubleLowerSumsMatchScalarBitForBit) {
  vt::Rng rng(401);
  for_each_case([&](i64 rows, vt::page_side side, size_t shift, i64 inc) {
    if (inc == 1)
      check_dlower<true>(rows, side, shift, inc, rng);
    else
      check_dlower<false>(rows, side, shift, inc, rng);
  });
}

TEST(TpRegisterRows, SingleComplexWalkedSumsMatchScalarBitForBit) {
  vt::Rng rng(403);
  for (bool lower : {true, false})
    for_each_case([&](i64 rows, vt::page_side side, size_t shift, i64 inc) {
      if (inc == 1) {
        check_cwalk<true, false>(lower, rows, side, shift, inc, rng);
        check_cwalk<true, true>(lower, rows, side, shift, inc, rng);
      } else {
        check_cwalk<false, false>(lower, rows, side, shift, inc, rng);
        check_cwalk<false, true>(lower, rows, side, shift, inc, rng);
      }
    });
}

}  // namespace
