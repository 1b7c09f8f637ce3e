// The register bodies of the left-side complex triangular column kernels (c/z trmm and trsm,
// l{l,u}{n,t,c}) against their scalar model (complex_tri_left_scalar.hpp), bit for bit: both
// diagonals, m = 1 to 13 (every m mod the register width, odd and even row counts, the
// straight-line solves), n = 1 to 9 (groups of four and single columns), tight and padded leading
// dimensions, and A and B placed at every alignment of their element grid (4, 8 and 12 bytes past
// a 16-byte boundary for single complex, 8 for double complex) right after a no-access page, and
// ending right at one, so that a wide load past either end faults. The model runs on B at the
// kernel's own address, since some of its sums are decided by addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas/kernel/qj/level3/r9d/complex_tri.h"
#include "blas/level3/complex_tri_left_scalar.hpp"
#include "page_guard.hpp"
#include "vek_test.hpp"

namespace {

using i64 = std::int64_t;
namespace mdl = vek::ctri::model;

// One placement of an array: right after a guard page at `shift` bytes, or ending at one with
// `pad` spare elements in front (which moves its start by one element).
struct placement {
  vt::page_side side;
  size_t shift;  // start side
  size_t pad;    // end side
};

template <class C>
std::vector<placement> placements() {
  std::vector<placement> p;
  for (size_t s = 0; s < 16; s += sizeof(C) == 8 ? 4 : 8) p.push_back({vt::page_side::start, s, 0});
  p.push_back({vt::page_side::end, 0, 0});
  p.push_back({vt::page_side::end, 0, 1});
  return p;
}

template <class C>
struct placed {
  vt::PageGuarded<C> mem;
  C* p;
  placed(size_t count, placement pl)
      : mem(count + pl.pad, pl.side, pl.shift), p(mem.data() + pl.pad) {}
};

template <class C>
bool same(const C& x, const C& y) {
  return std::memcmp(&x, &y, sizeof(C)) == 0;
}

using model_t = void (*)(const char*, i64, i64, const void*, i64, void*, i64);

struct member {
  std::string name;
  bool upper, solve;
  model_t model;
};

template <class C, mdl::left_op Op, bool Upper, mdl::loop_form Form, bool Conj, mdl::left_sums Sums>
void model_of(const char* diag, i64 m, i64 n, const void* a, i64 lda, void* b, i64 ldb) {
  mdl::left_kernel<C, Op, Upper, Form, Conj, Sums>(diag, m, n, static_cast<const C*>(a), lda, static_cast<C*>(b), ldb);
}

template <class C, mdl::left_sums S>
std::vector<member> members(char p) {
  using mdl::left_op;
  using mdl::loop_form;
  auto nm = [p](const char* op, const char* x) { return std::string("vek_blas_qj_") + p + op + "_" + x; };
  return {
      {nm("trmm", "lln"), false, false, model_of<C, left_op::multiply, false, loop_form::update, false, S>},
      {nm("trmm", "llt"), false, false, model_of<C, left_op::multiply, false, loop_form::inner, false, S>},
      {nm("trmm", "llc"), false, false, model_of<C, left_op::multiply, false, loop_form::inner, true, S>},
      {nm("trmm", "lun"), true, false, model_of<C, left_op::multiply, true, loop_form::update, false, S>},
      {nm("trmm", "lut"), true, false, model_of<C, left_op::multiply, true, loop_form::inner, false, S>},
      {nm("trmm", "luc"), true, false, model_of<C, left_op::multiply, true, loop_form::inner, true, S>},
      {nm("trsm", "lln"), false, true, model_of<C, left_op::solve, false, loop_form::update, false, S>},
      {nm("trsm", "llt"), false, true, model_of<C, left_op::solve, false, loop_form::inner, false, S>},
      {nm("trsm", "llc"), false, true, model_of<C, left_op::solve, false, loop_form::inner, true, S>},
      {nm("trsm", "lun"), true, true, model_of<C, left_op::solve, true, loop_form::update, false, S>},
      {nm("trsm", "lut"), true, true, model_of<C, left_op::solve, true, loop_form::inner, false, S>},
      {nm("trsm", "luc"), true, true, model_of<C, left_op::solve, true, loop_form::inner, true, S>},
  };
}

template <class C>
void sweep(const std::vector<member>& kernels) {
  using R = decltype(C{}.re);
  using kernel_t = void(VEK_CTRI_LEFT_ARGS(C));
  const bool quick = std::getenv("VEK_EMULATED") != nullptr;
  const R nan = std::numeric_limits<R>::quiet_NaN();
  const std::vector<i64> orders = quick ? std::vector<i64>{1, 2, 3, 6, 7, 8, 11}
                                        : std::vector<i64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  const std::vector<i64> widths = quick ? std::vector<i64>{1, 5} : std::vector<i64>{1, 3, 4, 5, 8, 9};
  const std::vector<placement> places = placements<C>();
  vt::Rng rng(67);
  for (const member& k : kernels) {
    auto* const kernel = vt::fn<kernel_t>(k.name.c_str());
    ASSERT_NE(kernel, nullptr) << k.name;
    const bool lower = !k.upper;
    for (bool unit : {false, true})
      for (i64 m : orders)
        for (i64 n : widths)
          for (i64 extra : {0, 1})
            for (size_t pa = 0; pa < places.size(); ++pa)
              for (size_t pb = 0; pb < places.size(); ++pb) {
                if (quick && pa != pb) continue;
                const i64 lda = m + extra, ldb = m + (extra ^ (pa & 1));
                placed<C> a(static_cast<size_t>(lda * (m - 1) + m), places[pa]);
                placed<C> b(static_cast<size_t>(ldb * (n - 1) + m), places[pb]);
                ASSERT_TRUE(a.mem && b.mem);
                const R scale = k.solve ? R(1) / R(m) : R(1);
                for (i64 c = 0; c < m; ++c)
                  for (i64 i = 0; i < (c + 1 < m ? lda : m); ++i) {
                    const bool off = i < m && (lower ? i > c : i < c);
                    C& e = a.p[i + c * lda];
                    if (off)
                      e = {R(scale * R(rng.uniform())), R(scale * R(rng.uniform()))};
                    else if (i == c && !unit)
                      e = k.solve ? C{R(1.0 + rng.uniform(0, 1)), R(0.5 * rng.uniform())}
                                  : C{R(rng.uniform()), R(rng.uniform())};
                    else
                      e = {nan, nan};  // never read
                  }
                const size_t nb = static_cast<size_t>(ldb * (n - 1) + m);
                for (size_t e = 0; e < nb; ++e) b.p[e] = {R(rng.uniform()), R(rng.uniform())};
                for (i64 j = 0; j + 1 < n; ++j)
                  for (i64 i = m; i < ldb; ++i) b.p[i + j * ldb] = {nan, nan};  // rows past m: untouched
                const std::vector<C> before(b.p, b.p + nb);
                const char d = unit ? 'U' : 'N';
                k.model(&d, m, n, a.p, lda, b.p, ldb);
                const std::vector<C> want(b.p, b.p + nb);
                std::memcpy(b.p, before.data(), nb * sizeof(C));
                kernel(&d, &m, &n, a.p, &lda, b.p, &ldb);
                ASSERT_TRUE(b.mem.canaries_intact()) << k.name;
                for (size_t e = 0; e < nb; ++e)
                  ASSERT_TRUE(same(b.p[e], want[e]))
                      << k.name << " diag " << d << " m " << m << " n " << n << " lda " << lda << " ldb " << ldb
                      << " A placement " << pa << " B placement " << pb << " element (" << e % ldb << ", "
                      << e / ldb << "): got (" << b.p[e].re << ", " << b.p[e].im << "), model (" << want[e].re
                      << ", " << want[e].im << ")";
              }
  }
}

TEST(ComplexTriLeftRegisters, SingleComplexKernelsMatchTheScalarModel) {
  sweep<vek_complex8>(members<vek_complex8, mdl::left_sums::two_lane>('c'));
}

TEST(ComplexTriLeftRegisters, DoubleComplexKernelsMatchTheScalarModel) {
  sweep<vek_complex16>(members<vek_complex16, mdl::left_sums::in_order>('z'));
}

}  // namespace
