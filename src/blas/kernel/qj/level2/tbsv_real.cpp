// Real band triangular solve op(A)*x = b in place, vek_blas_qj_stbsv and vek_blas_qj_dtbsv, one
// template over (type, triangle, form, diagonal, stride). Indices below are 1-based, as in the band
// layout; y(j) is the solution element j.
//
// d = n - k columns hold a full band. Every product, difference, sum and quotient is one rounding
// in the element type; no reciprocal, no value tested, a zero diagonal is divided by; a unit
// diagonal never reads the diagonal.
//   column form (both strides give the same bits): upper from column n down, x(j) := x(j)/A(j,j),
//     then x(i) -= y(j)*A(i,j) over its band rows; lower the mirror from column 1 up. Every x(i)
//     takes its subtractions in column order away from the diagonal, its division after them.
//   row form, unit stride, upper: columns 1..min(n, k) alone (rows ascending), then pairs (j, j+1)
//     of full columns from k+1: the shared rows j-k+1..j-1 ascending from both t1 = x(j) and
//     t2 = x(j+1), then row j-k from t1 (column j's first row last), y(j) = t1/A(j,j), then
//     t2 -= A(j,j+1)*y(j), y(j+1) = t2/A(j+1,j+1); column n alone when d is odd.
//   row form, unit stride, lower: columns n down to d+1 alone (rows ascending), then pairs
//     (j-1, j) from j = d down: row j+k from t1 = x(j) first, then the shared rows j+k-1 down to
//     j+1 from t1 and t2 = x(j-1) (single precision: two at a time, the second of each two into
//     accumulators u1, u2 from +0, added t += u after the last two, an odd last row j+1 then from
//     t1 and t2), y(j) = t1/A(j,j), t2 -= A(j,j-1)*y(j), y(j-1) = t2/A(j-1,j-1); column 1 alone
//     when d is odd.
//   From k >= 128 the row form on the unit stride runs several pairs at once: the lower one (double
//     precision) two pairs where four full columns follow, the second pair's rows that are already
//     solved beside the first pair's, its rows from the first pair after it; the upper one (both
//     precisions) six pairs where twelve full columns follow, the later pairs' solved rows beside
//     the first pair's, then pair by pair the rows left, double precision with a pair's two values
//     in one register, the next group's columns prefetched a cache line per row step. Every
//     running value still takes its products in the order above.
//   row form, general stride: one result at a time (upper from 1 up, lower from n down), its band
//     rows inward from the farthest into the strided sums of tri_packed_band.hpp (single precision
//     chains the eight sums and takes the leftover rows from the diagonal outward, double precision
//     combines them as four two-lane sums and continues inward), then the division.
//
// Elements may lie at any byte address. Memory touched: the band of the triangle (without the
// diagonal for a unit diagonal; never the corner of the band array or the rows past k+1) and the n
// elements of x.
#include <algorithm>
#include <type_traits>

#include "blas/kernel/qj/level2/tri_packed_band.hpp"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace {

using namespace vek::tpb::names;

// The band width from which the row-form pairs go several at a time: below it one chain of a pair
// is short and the later pairs' bookkeeping costs more than the overlap gains.
constexpr i64 two_pairs_from_k = 128;
// How many pairs the upper row form takes at once from that width: twelve running values (six
// registers in double precision), the most that stay in registers with the loads beside them
// (three and eight pairs were slower at k = 256).
constexpr int upper_pairs = 6;

template <class R, uplo U, form F, diag D, stride S>
void tbsv_path(i64 n, i64 k, const R* a, i64 lda, R* xp, i64 incx) {
  constexpr bool unit_stride = S == stride::unit;
  constexpr bool non_unit = D == diag::non_unit;
  constexpr bool upper = U == uplo::upper;
  const tpb::band1<R> B{a, lda, k, n, upper};
  const auto xw = tpb::walk1<unit_stride>(xp, n, incx);
  auto X = [&](i64 i) VEK_INLINE_LAMBDA { return xw(i); };
  auto put = [&](i64 i, R v) VEK_INLINE_LAMBDA { xw.put(i, v); };
  auto col = [&](i64 j) VEK_INLINE_LAMBDA { return B.col(j); };
  auto A = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return B.at(i, j); };
  auto divide = [&](R t, i64 j) VEK_INLINE_LAMBDA { return non_unit ? t / A(j, j) : t; };
  const i64 d = n - k;

  if constexpr (F == form::column) {
    auto column = [&](i64 j) VEK_INLINE_LAMBDA {
      const R y = divide(X(j), j);
      put(j, y);
      tpb::column_rows<true>(xw.v, col(j) + 1, y, B.lo(j) - 1, B.hi(j));
    };
    if (upper)
      for (i64 j = n; j >= 1; --j) column(j);
    else
      for (i64 j = 1; j <= n; ++j) column(j);
  } else if constexpr (!unit_stride) {
    // Walk order q = 0, 1, ...: inward from the farthest band row.
    auto result = [&](i64 j) VEK_INLINE_LAMBDA {
      const R* c = col(j);
      const i64 rows = B.hi(j) - B.lo(j) + 1;
      const i64 first = upper ? B.lo(j) : B.hi(j), step = upper ? 1 : -1;
      const R t = tpb::strided_sum<R, true>(X(j), rows, [&](i64 q) VEK_INLINE_LAMBDA {
        const i64 i = first + step * q;
        return vek::load(c, i) * X(i);
      });
      put(j, divide(t, j));
    };
    if (upper)
      for (i64 j = 1; j <= n; ++j) result(j);
    else
      for (i64 j = n; j >= 1; --j) result(j);
  } else {
    // A column alone: its band rows ascending.
    auto alone = [&](i64 j) VEK_INLINE_LAMBDA {
      const R* c = col(j);
      const i64 r0 = B.lo(j), r1 = B.hi(j);
      R t = X(j);
      for (i64 i = r0; i <= r1; ++i) t = t - vek::load(c, i) * X(i);
      put(j, divide(t, j));
    };
    if constexpr (upper) {
      for (i64 j = 1; j <= std::min(n, k); ++j) alone(j);
      // A pair (j, j+1) from its running values after the shared rows: column j's first row,
      // y(j), then row j of column j+1 and y(j+1).
      auto finish_up = [&](i64 j, R t1, R t2) VEK_INLINE_LAMBDA {
        if (k >= 1) t1 = t1 - A(j - k, j) * X(j - k);
        t1 = divide(t1, j);
        put(j, t1);
        if (k >= 1) t2 = t2 - A(j, j + 1) * t1;
        put(j + 1, divide(t2, j + 1));
      };
      auto row_up = [&](i64 i, const R* c1, const R* c2, R& t1, R& t2) VEK_INLINE_LAMBDA {
        const R xi = X(i);
        t1 = t1 - vek::load(c1, i) * xi;
        t2 = t2 - vek::load(c2, i) * xi;
      };
      i64 j = k + 1;
      {
        // upper_pairs pairs at a time, (j + 2g, j + 2g + 1) for g < G: pair g's shared row i + 2g
        // beside pair 0's row i while those rows are solved, then pair by pair its rows left,
        // ascending, and its finish. Double precision keeps a pair's two running values in one
        // register (lane 0 column j + 2g, lane 1 column j + 2g + 1), single precision in two;
        // each is the scalar chain of its value (one rounded product, one rounded difference per
        // row), so the bits are the pairs'.
        constexpr int G = upper_pairs;
        constexpr bool lanes = std::is_same_v<R, double>;
        if (d >= 2 * G && k >= two_pairs_from_k) {
          for (; j + 2 * G - 1 <= n; j += 2 * G) {
            sse::d2 acc[G];
            R t1[G], t2[G];
            const R* c1[G];
            const R* c2[G];
            for (int g = 0; g < G; ++g) {
              c1[g] = col(j + 2 * g);
              c2[g] = col(j + 2 * g + 1);
              if constexpr (lanes)
                acc[g] = sse::set_lanes(X(j + 2 * g), X(j + 2 * g + 1));
              else
                t1[g] = X(j + 2 * g), t2[g] = X(j + 2 * g + 1);
            }
            auto row = [&](int g, i64 r) VEK_INLINE_LAMBDA {
              if constexpr (lanes) {
                // A(r, j + 2g) and A(r, j + 2g + 1) by eight-byte loads at any byte address.
                const sse::d2 a = sse::as_d2(sse::load_high_half(sse::load_pair(c1[g] + r), c2[g] + r));
                acc[g] = sse::sub(acc[g], sse::mul(a, sse::splat(X(r))));
              } else {
                row_up(r, c1[g], c2[g], t1[g], t2[g]);
              }
            };
            // The next group's columns, one contiguous stretch of the band array, one cache line
            // per row step ahead of their use: the group reads its columns side by side, short
            // streams that the processor's own prefetch would start late.
            const bool next = j + 4 * G - 1 <= n;
            const auto* ahead = reinterpret_cast<const unsigned char*>(col(j + 2 * G) + (j + 2 * G - k));
            const i64 lines = next ? (2 * G * lda * i64(sizeof(R)) + 63) / 64 : 0;
            i64 i = j - k + 1;
            for (i64 q = 0; i <= j - 1 - 2 * (G - 1); ++i, ++q) {
              if (q < lines) sse::prefetch_t0(ahead + 64 * q);
              for (int g = 0; g < G; ++g) row(g, i + 2 * g);
            }
            for (int g = 0; g < G; ++g) {
              for (i64 r = i + 2 * g; r <= j + 2 * g - 1; ++r) row(g, r);
              if constexpr (lanes) {
                alignas(16) R t[2];
                sse::store(t, acc[g]);
                t1[g] = t[0];
                t2[g] = t[1];
              }
              finish_up(j + 2 * g, t1[g], t2[g]);
            }
          }
        }
      }
      if (d >= 2) {
        for (; j + 1 <= n; j += 2) {
          const R* c1 = col(j);
          const R* c2 = col(j + 1);
          R t1 = X(j), t2 = X(j + 1);
          for (i64 i = j - k + 1; i <= j - 1; ++i) row_up(i, c1, c2, t1, t2);
          finish_up(j, t1, t2);
        }
      }
      if (d >= 1 && d % 2 == 1) alone(n);
    } else {
      for (i64 j = n; j >= std::max<i64>(d + 1, 1); --j) alone(j);
      // A pair (j-1, j) from its running values after the shared rows: y(j), then row j of
      // column j-1 and y(j-1).
      auto finish_lo = [&](i64 j, R t1, R t2) VEK_INLINE_LAMBDA {
        t1 = divide(t1, j);
        put(j, t1);
        if (k >= 1) t2 = t2 - A(j, j - 1) * t1;
        put(j - 1, divide(t2, j - 1));
      };
      auto row_lo = [&](i64 i, const R* c1, const R* c2, R& t1, R& t2) VEK_INLINE_LAMBDA {
        const R xi = X(i);
        t1 = t1 - vek::load(c1, i) * xi;
        t2 = t2 - vek::load(c2, i) * xi;
      };
      i64 j = d;
      if (!tpb::tbsv_pair_second_sums<R> && k >= two_pairs_from_k) {
        // Two pairs at a time, (j-1, j) and (j-3, j-2): the second pair's last row j-2+k (k >= 3)
        // and its shared rows j+k-3 down to j+1 are solved already and run beside the first
        // pair's rows, the rest (its last row for k < 3, rows j and j-1) once the first pair is
        // solved. Each running value keeps its own order; the four chains overlap.
        for (; j >= 4; j -= 4) {
          const R* c1 = col(j);
          const R* c2 = col(j - 1);
          const R* b1 = col(j - 2);
          const R* b2 = col(j - 3);
          R t1 = X(j), t2 = X(j - 1), s1 = X(j - 2), s2 = X(j - 3);
          if (k >= 1) t1 = t1 - vek::load(c1, j + k) * X(j + k);
          if (k >= 3) s1 = s1 - vek::load(b1, j - 2 + k) * X(j - 2 + k);
          i64 i = j + k - 1;
          for (; i >= j + 3; --i) {
            const R xa = X(i), xb = X(i - 2);
            t1 = t1 - vek::load(c1, i) * xa;
            t2 = t2 - vek::load(c2, i) * xa;
            s1 = s1 - vek::load(b1, i - 2) * xb;
            s2 = s2 - vek::load(b2, i - 2) * xb;
          }
          for (; i >= j + 1; --i) row_lo(i, c1, c2, t1, t2);
          finish_lo(j, t1, t2);
          if (k >= 1 && k < 3) s1 = s1 - vek::load(b1, j - 2 + k) * X(j - 2 + k);
          for (i64 r = std::min(j + k - 3, j); r >= j - 1; --r) row_lo(r, b1, b2, s1, s2);
          finish_lo(j - 2, s1, s2);
        }
      }
      if (d >= 2) {
        for (; j >= 2; j -= 2) {
          const R* c1 = col(j);
          const R* c2 = col(j - 1);
          R t1 = X(j), t2 = X(j - 1);
          if (k >= 1) t1 = t1 - vek::load(c1, j + k) * X(j + k);
          i64 i = j + k - 1;
          if constexpr (tpb::tbsv_pair_second_sums<R>) {
            R u1 = R(0), u2 = R(0);
            for (; i - 1 >= j + 1; i -= 2) {
              const R xa = X(i), xb = X(i - 1);
              t1 = t1 - vek::load(c1, i) * xa;
              t2 = t2 - vek::load(c2, i) * xa;
              u1 = u1 - vek::load(c1, i - 1) * xb;
              u2 = u2 - vek::load(c2, i - 1) * xb;
            }
            if (i < j + k - 1) {
              t1 = t1 + u1;
              t2 = t2 + u2;
            }
          }
          for (; i >= j + 1; --i) row_lo(i, c1, c2, t1, t2);
          finish_lo(j, t1, t2);
        }
      }
      if (d >= 1 && d % 2 == 1) alone(1);
    }
  }
}

template <class R>
void tbsv(const char* uplo_, const char* trans_, const char* diag_, const i64* n, const i64* k, const R* a,
          const i64* lda, R* x, const i64* incx) {
  tpb::run<vek::opt::trans_rule::n_else_t>(uplo_, trans_, diag_, n, incx, [&](auto u, auto t, auto d, auto s) {
    tbsv_path<R, u(), tpb::form_of(t()), d(), s()>(*n, *k, a, *lda, x, *incx);
  });
}

}  // namespace

VEK_TPB_BAND(vek_blas_qj_stbsv, float, tbsv<float>)
VEK_TPB_BAND(vek_blas_qj_dtbsv, double, tbsv<double>)
