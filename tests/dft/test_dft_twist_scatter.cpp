// The tiled twiddle-and-scatter of the four-step method's first pass, every form in both
// precisions and directions, bit for bit against a scalar model of its two successive complex
// products (each real product rounded, then the difference or sum): every row count of a block
// (1 to 8 double, 1 to 16 single) through the general form and the fixed-row forms, column counts
// on and off the tile width, first grid rows that put tiles on the guard entries, source rows of
// odd length and arrays 8 bytes off 16. The block, the destination and the table each end at a
// no-access page (the table also starts right after one), and destination elements outside the
// block's columns keep their bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dft/kernel/f_dft/twist_scatter.hpp"
#include "page_guard.hpp"

namespace {

using i64 = int64_t;

template <class R> struct cx {
  R re, im;
};
template <class R> cx<R> mul(cx<R> p, cx<R> q) { return {p.re * q.re - p.im * q.im, p.re * q.im + p.im * q.re}; }
template <class R> cx<R> conj(cx<R> p) { return {p.re, -p.im}; }

template <class R> constexpr i64 guard = sizeof(R) == 8 ? 4 : 8;

// The table of a transform of length n1 * n2 with its mirrored guard entries.
template <class R> std::vector<cx<R>> table(i64 n1, i64 n2) {
  const i64 G = guard<R>, count = n1 + n2;
  std::vector<cx<R>> t(static_cast<size_t>(count + G));
  const long double n = static_cast<long double>(n1 * n2);
  for (i64 i = 0; i < count; ++i) {
    const long double th = 3.14159265358979323846264338327950288L * static_cast<long double>(i * i) / (2 * n);
    const cx<R> v{static_cast<R>(std::cos(th)), static_cast<R>(-std::sin(th))};
    t[static_cast<size_t>(G + i)] = v;
    if (i >= 1 && i <= G) t[static_cast<size_t>(G - i)] = v;
  }
  return t;
}

template <class R> struct model_case {
  i64 rows, len1, ld_src, ld_dst, first, sign;
};

template <class R, class Kernel>
void check(const model_case<R>& c, i64 len2, size_t shift, Kernel kernel) {
  const std::vector<cx<R>> tv = table<R>(c.len1, len2);
  // The table against guard pages on both sides: the one at the end, then a copy at the start.
  vt::PageGuarded<cx<R>> t_end(tv.size(), vt::page_side::end), t_start(tv.size(), vt::page_side::start);
  t_end.assign(tv);
  t_start.assign(tv);
  const size_t src_n = static_cast<size_t>((c.rows - 1) * c.ld_src + c.len1);
  const size_t dst_n = static_cast<size_t>((c.len1 - 1) * c.ld_dst + c.rows);
  for (vt::page_side side : vt::page_sides) {
    vt::PageGuarded<cx<R>> src(src_n, side, side == vt::page_side::start ? shift : 0);
    vt::PageGuarded<cx<R>> dst(dst_n, side, side == vt::page_side::start ? shift : 0);
    for (size_t i = 0; i < src_n; ++i)
      src[i] = {static_cast<R>(0.5 + 0.37 * std::sin(1.0 + static_cast<double>(i))),
                static_cast<R>(-0.25 + 0.61 * std::cos(2.0 * static_cast<double>(i)))};
    const cx<R> sentinel{R(-777), R(999)};
    for (size_t i = 0; i < dst_n; ++i) dst[i] = sentinel;
    for (vt::PageGuarded<cx<R>>* tp : {&t_end, &t_start}) {
      kernel(c.rows, c.len1, reinterpret_cast<const R*>(src.data()), c.ld_src, reinterpret_cast<R*>(dst.data()),
             c.ld_dst, reinterpret_cast<const R*>(tp->data()), 2 * c.first, c.sign);
      const cx<R>* T = tv.data() + guard<R>;
      for (i64 k = 0; k < c.len1; ++k)
        for (i64 j = 0; j < c.ld_dst && k * c.ld_dst + j < static_cast<i64>(dst_n); ++j) {
          const cx<R> got = dst[static_cast<size_t>(k * c.ld_dst + j)];
          cx<R> want = sentinel;
          if (j < c.rows) {
            const i64 a = c.first + j;
            const cx<R> x = src[static_cast<size_t>(j * c.ld_src + k)];
            const cx<R> diff = T[a >= k ? a - k : k - a], sum = T[a + k];
            want = c.sign == 1 ? mul(mul(x, conj(diff)), sum) : mul(mul(x, conj(sum)), diff);
          }
          ASSERT_EQ(0, std::memcmp(&got, &want, sizeof got))
              << "rows " << c.rows << " len1 " << c.len1 << " ld_src " << c.ld_src << " ld_dst " << c.ld_dst
              << " first " << c.first << " sign " << c.sign << " at (" << k << ", " << j << ")";
        }
    }
    ASSERT_TRUE(src.canaries_intact() && dst.canaries_intact());
  }
  ASSERT_TRUE(t_end.canaries_intact() && t_start.canaries_intact());
}

template <class R, int Fixed> void run_form(i64 rows) {
  for (i64 len1 : {1, 2, 3, 4, 5, 7, 8, 9, 13})
    for (i64 first : {0, 1, 2, 3, 4, 5, 7, 8, 11, 16})
      for (i64 src_pad : {0, 1})
        for (i64 dst_pad : {0, 3}) {
            // Forward (1) and backward (-1, and any other value) in turn over the table.
            const i64 signs[4] = {1, -1, 0, 2};
            const i64 sign = signs[(len1 + first + src_pad) % 4];
            const model_case<R> c{rows, len1, len1 + src_pad, rows + dst_pad, first, sign};
            // The grid has room for the block's rows: len2 past the last one.
            const i64 len2 = first + rows + 1;
            for (size_t shift : {size_t{0}, size_t{8}}) {
              check<R>(c, len2, shift, [](i64 r, i64 l, const R* s, i64 ls, R* d, i64 ld, const R* t, i64 tf, i64 sg) {
                vek::dft::twist::scatter_form<Fixed>(r, l, s, ls, d, ld, t, tf, sg);
              });
              if (::testing::Test::HasFatalFailure()) return;
            }
          }
}

TEST(TwistScatter, DoubleGeneralFormEveryRowCount) {
  for (i64 rows = 1; rows <= 8; ++rows) {
    run_form<double, 0>(rows);
    if (HasFatalFailure()) return;
  }
}
TEST(TwistScatter, SingleGeneralFormEveryRowCount) {
  for (i64 rows = 1; rows <= 16; ++rows) {
    run_form<float, 0>(rows);
    if (HasFatalFailure()) return;
  }
}
TEST(TwistScatter, FixedRowForms) {
  run_form<double, 2>(2);
  run_form<double, 4>(4);
  run_form<double, 8>(8);
  run_form<float, 2>(2);
  run_form<float, 4>(4);
  run_form<float, 8>(8);
  run_form<float, 16>(16);
}

// The pass's choice of form, for every block size it hands over.
TEST(TwistScatter, PassChoiceOfForm) {
  for (i64 rows = 1; rows <= 16; ++rows)
    for (i64 len1 : {3, 8, 11}) {
      const model_case<float> c{rows, len1, len1 + 1, rows, 5, 1};
      check<float>(c, 5 + rows + 1, 8, [](i64 r, i64 l, const float* s, i64 ls, float* d, i64 ld, const float* t, i64 tf, i64 sg) {
        vek::dft::twist::scatter_twist_rows<float>(r, l, s, ls, d, ld, t, tf, sg);
      });
      if (rows <= 8) {
        const model_case<double> e{rows, len1, len1 + 1, rows + 1, 3, -1};
        check<double>(e, 3 + rows + 1, 8, [](i64 r, i64 l, const double* s, i64 ls, double* d, i64 ld, const double* t, i64 tf, i64 sg) {
          vek::dft::twist::scatter_twist_rows<double>(r, l, s, ls, d, ld, t, tf, sg);
        });
      }
    }
}

}  // namespace
