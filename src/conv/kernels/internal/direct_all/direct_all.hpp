// Direct convolution and correlation of arrays of two to seven dimensions: the entries, `pack`, the
// correlation core and the partial-overlap sum, one template over the type pair and the operation.
// Every unit that includes this header gets its own private copies (unnamed namespace).
//
// Strided arrays: the address is that of the lowest-addressed element; index j of dimension d lies
// j*stride[d] elements on for stride[d] >= 0 and (shape[d]-1-j)*(-stride[d]) for a negative stride.
// All offsets, dense strides and block sizes are formed in 64 bits (a size that does not fit
// answers -2001 before anything is allocated).
//
// The walk of the core (every output written once, in this order, so that z strides that map two
// outputs onto one element leave the later one): for each combination of output dimensions 2 and
// up (dimension 2 fastest), the row blocks of four outputs along dimension 1 (k1 = 0, 4, ... while
// k1 + 3 < zshape[1], k0 fastest inside), then the remaining outputs of dimension 1 one at a time
// (k0 fastest). The order of additions:
// - an output of a row block with common rows (x rows that all four outputs use) starts at +0 and
//   takes its common-row terms one at a time (combination of dimensions 2 and up, then row, then
//   index of dimension 0, all increasing); then, per combination, one partial-overlap sum for its
//   low edge rows; then, per combination, one for its high edge rows;
// - an output of a block without common rows, and an output computed alone, start at +0 and take
//   one partial-overlap sum per combination.
// The partial-overlap sum (`correlation_simple`) runs one sum from +0 over its rows (dimension 1
// outer, dimension 0 inner); a row of one to four terms is added term by term; a row of five or
// more takes the member's grouping:
//   cc  two sums over steps of four terms: the running sum takes t(k), t(k+2), a second sum from
//       zero t(k+1), t(k+3); then running + second; the rest one by one (one by one altogether
//       when a dimension-0 stride is 0)
//   cz  one by one
//   dd, zz  two sums: the even terms into the running sum, the odd terms into a second sum from
//       zero, added after the last pair; an odd last term added last
//   sd  contiguous rows: two sums as dd; strided rows of eight or more with both dimension-0 strides
//       nonzero: four sums from zero, P_r over the terms k = r mod 4 of the first 8*floor(m/8),
//       then running + ((P0 + P2) + (P1 + P3)), the rest one by one; other rows one by one
//   ss  contiguous rows of eight or more: eight sums from zero L_l over the terms k = l mod 8 of the
//       first 8*floor(m/8), then running + ((L0 + L4) + (L2 + L6)) + ((L1 + L5) + (L3 + L7)) as
//       A_l = L_l + L_(l+4), running + ((A0 + A2) + (A1 + A3)); the rest one by one; rows of five
//       to seven one by one; strided rows two sums as dd
// Products and sums are in the pair's internal type (cz and sd widen exactly on load and round each
// output once at its store); complex products are the four rounded real products, then a
// difference and a sum; nothing is fused and nothing conjugated. The common rows run the four
// accumulators side by side in registers, the y values of the four outputs gathered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/serv.h"
#include "common/sse.hpp"
#include "common/vek_types.hpp"
#include "conv/kernels/internal/direct_1d/direct_1d.hpp"

namespace vek::conv {
namespace {

inline constexpr int max_dims = 7;

// The complex product of two internal-type values as one register: (xr*yr - xi*yi, xr*yi + xi*yr).
VEK_INLINE sse::d2 cproduct(sse::d2 x, sse::d2 y) { return complex_times(sse::dup_re(x), sse::dup_im(x), y); }

// The checks of the multi-dimensional entries, in order: the rank (from min_rank to 7), the three
// addresses, then dimension by dimension the extents, the output stride, the start and the
// decimation with the last output; every limit exact.
template <operation O>
int check_all(int min_rank, int rank, const void* x, const i32* xshape, const void* y, const i32* yshape,
              const void* z, const i32* zshape, const i32* zstride, const i32* start, const i32* decimation) {
  if (rank < min_rank || rank > max_dims) return -2301;
  if (!x) return status_null_x;
  if (!y) return status_null_y;
  if (!z) return status_null_z;
  for (int d = 0; d < rank; ++d) {
    if (xshape[d] < 1) return status_bad_xshape;
    if (yshape[d] < 1) return status_bad_yshape;
    if (zshape[d] < 1) return status_bad_zshape;
    if (zstride[d] == 0) return status_bad_zstride;
    const i64 first = O == operation::conv ? 0 : 1 - i64(xshape[d]);
    const i64 last = O == operation::conv ? i64(xshape[d]) + yshape[d] - 2 : i64(yshape[d]) - 1;
    if (start[d] < first || start[d] > last) return status_bad_start;
    if (decimation[d] < 1 || start[d] + i64(decimation[d]) * (zshape[d] - 1) > last) return status_bad_decimation;
  }
  return status_ok;
}

template <type_pair P, operation O>
struct multi {
  using elem = typename pair_types<P>::elem;
  using work = typename pair_types<P>::work;

  // ---- pack ----

  // The strided operand copied densely (dimension 0 contiguous), reversed in every dimension when
  // asked: element with dense index k goes to k, or to total - 1 - k.
  static void pack(elem* to, const elem* from, int rank, const i32* shape, const i32* stride, bool reverse) {
    if (rank < 1 || rank > max_dims) return;
    i64 base = 0, total = 1;
    for (int d = 0; d < rank; ++d) {
      if (stride[d] < 0) base += i64(-stride[d]) * (shape[d] - 1);
      total *= shape[d];
    }
    i64 at = reverse ? total - 1 : 0;
    const i64 step = reverse ? -1 : 1;
    i64 idx[max_dims] = {};
    const elem* src = from + base;
    const i64 n0 = shape[0], s0 = stride[0];
    for (;;) {
      i64 off = 0;
      for (int d = 1; d < rank; ++d) off += idx[d] * stride[d];
      const elem* row = src + off;
      for (i64 i = 0; i < n0; ++i, at += step) to[at] = row[i * s0];
      int d = 1;
      for (; d < rank; ++d) {
        if (++idx[d] < shape[d]) break;
        idx[d] = 0;
      }
      if (d == rank) return;
    }
  }

  // ---- the partial-overlap sum ----

  static VEK_INLINE work product(const elem& a, const elem& b) { return mul(widen<work>(a), widen<work>(b)); }

  // The sum over rows 0..last[1] and terms 0..last[0] of the slice at x, y (strides as given).
  static work correlation_simple(const elem* x, const i64* xstride, const elem* y, const i64* ystride,
                                 const i64* last) {
    work s = zero_of<work>();
    if (last[1] < 0) return s;
    const i64 m = last[0] + 1;
    if (m < 1) return s;
    const i64 xs0 = xstride[0], ys0 = ystride[0];
    const bool contiguous = xs0 == 1 && ys0 == 1;
    for (i64 r = 0; r <= last[1]; ++r) {
      const elem* xr = x + r * xstride[1];
      const elem* yr = y + r * ystride[1];
      auto t = [&](i64 k) VEK_INLINE_LAMBDA { return product(xr[k * xs0], yr[k * ys0]); };
      s = row_sum(s, m, t, contiguous, xs0 != 0 && ys0 != 0);
    }
    return s;
  }

  template <class T>
  static VEK_INLINE work row_sum(work s, i64 m, T&& t, bool contiguous, bool nonzero) {
    i64 k = 0;
    if (m >= 5) {
      const work zero = zero_of<work>();
      if constexpr (P == type_pair::cc) {
        if (nonzero) {
          work b = zero;
          for (; k + 4 <= m; k += 4) {
            s = add(add(s, t(k)), t(k + 2));
            b = add(add(b, t(k + 1)), t(k + 3));
          }
          s = add(s, b);
        }
      } else if constexpr (P == type_pair::dd || P == type_pair::zz) {
        k = pair_into(s, m, t);
      } else if constexpr (P == type_pair::sd) {
        if (contiguous) {
          k = pair_into(s, m, t);
        } else if (m >= 8 && nonzero) {
          work p[4] = {zero, zero, zero, zero};
          for (; k + 8 <= m; k += 8) {
            for (int r = 0; r < 4; ++r) p[r] = add(p[r], t(k + r));
            for (int r = 0; r < 4; ++r) p[r] = add(p[r], t(k + 4 + r));
          }
          s = add(s, add(add(p[0], p[2]), add(p[1], p[3])));
        }
      } else if constexpr (P == type_pair::ss) {
        if (contiguous) {
          if (m >= 8) {
            work l[8] = {zero, zero, zero, zero, zero, zero, zero, zero};
            for (; k + 8 <= m; k += 8)
              for (int r = 0; r < 8; ++r) l[r] = add(l[r], t(k + r));
            work a[4];
            for (int r = 0; r < 4; ++r) a[r] = add(l[r], l[r + 4]);
            s = add(s, add(add(a[0], a[2]), add(a[1], a[3])));
          }
        } else {
          k = pair_into(s, m, t);
        }
      }
    }
    for (; k < m; ++k) s = add(s, t(k));
    return s;
  }
  // Even terms into s, odd terms into a second sum from zero, added after the last pair; returns
  // the index of the odd last term (or m).
  template <class T>
  static VEK_INLINE i64 pair_into(work& s, i64 m, T&& t) {
    work o = zero_of<work>();
    i64 k = 0;
    for (; k + 2 <= m; k += 2) {
      s = add(s, t(k));
      o = add(o, t(k + 1));
    }
    s = add(s, o);
    return k;
  }

  // ---- four accumulators side by side ----

  // acc[t] += e * y_t for t = 0..3, each its own sequence.
  struct four {
    work a[4];
    VEK_INLINE void clear() {
      for (work& v : a) v = zero_of<work>();
    }
    VEK_INLINE void add_terms(const elem& e, const elem* y0, const elem* y1, const elem* y2, const elem* y3) {
      if constexpr (P == type_pair::dd || P == type_pair::sd) {
        const sse::d2 xb = sse::splat(double(e));
        const sse::d2 lo = sse::set_lanes(double(*y0), double(*y1)), hi = sse::set_lanes(double(*y2), double(*y3));
        store_pair_to(a, sse::add(load_pair_from(a), sse::mul(xb, lo)), sse::add(load_pair_from(a + 2), sse::mul(xb, hi)));
      } else if constexpr (P == type_pair::ss) {
        const sse::f4 v = sse::add(sse::loadu(a), sse::mul(sse::splat(e), sse::set_lanes(*y0, *y1, *y2, *y3)));
        sse::storeu(a, v);
      } else if constexpr (P == type_pair::cc) {
        const sse::f4 xp = sse::load_pair(&e);
        const sse::f4 xx = sse::movelh(xp, xp), xr = sse::dup_re(xx), xi = sse::dup_im(xx);
        const sse::f4 lo = sse::movelh(sse::load_pair(y0), sse::load_pair(y1));
        const sse::f4 hi = sse::movelh(sse::load_pair(y2), sse::load_pair(y3));
        sse::storeu(&a[0].re, sse::add(sse::loadu(&a[0].re), complex_times(xr, xi, lo)));
        sse::storeu(&a[2].re, sse::add(sse::loadu(&a[2].re), complex_times(xr, xi, hi)));
      } else {
        const sse::d2 xe = load_c(&e);
        const elem* ys[4] = {y0, y1, y2, y3};
        for (int t = 0; t < 4; ++t)
          sse::storeu(&a[t].re, sse::add(sse::loadu(&a[t].re), cproduct(xe, load_c(ys[t]))));
      }
    }
    static VEK_INLINE sse::d2 load_pair_from(const work* w) { return sse::loadu(reinterpret_cast<const double*>(w)); }
    static VEK_INLINE void store_pair_to(work* w, sse::d2 lo, sse::d2 hi) {
      sse::storeu(reinterpret_cast<double*>(w), lo);
      sse::storeu(reinterpret_cast<double*>(w) + 2, hi);
    }
    static VEK_INLINE sse::d2 load_c(const elem* e) {
      if constexpr (sizeof(elem) == 16)
        return sse::loadu(&e->re);
      else
        return sse::widen_low(sse::load_pair(e));
    }
  };

  // ---- the core ----

  struct arrays {
    int rank;
    const elem* x0;  // element with index 0 in every dimension
    const elem* y0;
    elem* z0;
    i64 xs[max_dims], ys[max_dims], zs[max_dims];
    i64 xlast[max_dims], ylast[max_dims], zn[max_dims], shift[max_dims], dec[max_dims];
  };

  // Runs f(xp, yp) over the combinations of dimensions 2 and up from lo to hi (dimension 2
  // fastest), the addresses advanced by the strides.
  template <class F>
  static VEK_INLINE void combinations(const arrays& a, const i64* lo, const i64* hi, const elem* xp, const elem* yp,
                                      F&& f) {
    i64 cur[max_dims];
    for (int d = 2; d < a.rank; ++d) cur[d] = lo[d];
    for (;;) {
      f(xp, yp);
      int d = 2;
      for (; d < a.rank; ++d) {
        if (cur[d] + 1 <= hi[d]) {
          ++cur[d];
          xp += a.xs[d];
          yp += a.ys[d];
          break;
        }
        xp -= a.xs[d] * (hi[d] - lo[d]);
        yp -= a.ys[d] * (hi[d] - lo[d]);
        cur[d] = lo[d];
      }
      if (d >= a.rank) return;
    }
  }

  // x and y addresses of the slice starting at x index (lo0, row, lo[2..]) and y index
  // (lag0 + lo0, lag_row + row, lag + lo ...).
  static VEK_INLINE const elem* x_at(const arrays& a, const i64* lo, i64 row) {
    i64 off = lo[0] * a.xs[0] + row * a.xs[1];
    for (int d = 2; d < a.rank; ++d) off += lo[d] * a.xs[d];
    return a.x0 + off;
  }
  static VEK_INLINE const elem* y_at(const arrays& a, const i64* lag, const i64* lo, i64 ylag1, i64 row) {
    i64 off = (lag[0] + lo[0]) * a.ys[0] + (ylag1 + row) * a.ys[1];
    for (int d = 2; d < a.rank; ++d) off += (lag[d] + lo[d]) * a.ys[d];
    return a.y0 + off;
  }

  // Adds one partial-overlap sum per combination over rows r0..r1 of x (y row lag1 + r).
  static VEK_INLINE void add_slices(const arrays& a, work& acc, const i64* lag, const i64* lo, const i64* hi,
                                    i64 lag1, i64 r0, i64 r1) {
    const i64 last[2] = {hi[0] - lo[0], r1 - r0};
    combinations(a, lo, hi, x_at(a, lo, r0), y_at(a, lag, lo, lag1, r0),
                 [&](const elem* xp, const elem* yp) VEK_INLINE_LAMBDA {
                   acc = add(acc, correlation_simple(xp, a.xs, yp, a.ys, last));
                 });
  }

  static void bounds(const arrays& a, const i64* k, i64* lag, i64* lo, i64* hi) {
    for (int d = 0; d < a.rank; ++d) {
      lag[d] = a.shift[d] + k[d] * a.dec[d];
      lo[d] = lag[d] < 0 ? -lag[d] : 0;
      hi[d] = a.xlast[d] < a.ylast[d] - lag[d] ? a.xlast[d] : a.ylast[d] - lag[d];
    }
  }

  static void row_block(const arrays& a, const i64* k, elem* zp) {
    i64 lag[max_dims], lo[max_dims], hi[max_dims];
    bounds(a, k, lag, lo, hi);
    i64 lag1[4], lo1[4], hi1[4];
    for (int t = 0; t < 4; ++t) {
      lag1[t] = lag[1] + t * a.dec[1];
      lo1[t] = lag1[t] < 0 ? -lag1[t] : 0;
      hi1[t] = a.xlast[1] < a.ylast[1] - lag1[t] ? a.xlast[1] : a.ylast[1] - lag1[t];
    }
    i64 clo = lo1[0], chi = hi1[0];
    for (int t = 1; t < 4; ++t) {
      if (lo1[t] > clo) clo = lo1[t];
      if (hi1[t] < chi) chi = hi1[t];
    }
    four acc;
    acc.clear();
    if (clo <= chi) {
      const i64 ystep = a.dec[1] * a.ys[1];
      const i64 n0 = hi[0] - lo[0] + 1, xs0 = a.xs[0], ys0 = a.ys[0];
      combinations(a, lo, hi, x_at(a, lo, clo), y_at(a, lag, lo, lag1[0], clo),
                   [&](const elem* xp, const elem* yp) VEK_INLINE_LAMBDA {
                     for (i64 r = clo; r <= chi; ++r) {
                       const elem* xr = xp + (r - clo) * a.xs[1];
                       const elem* yr = yp + (r - clo) * a.ys[1];
                       if (xs0 == 1 && ys0 == 1) {
                         for (i64 i = 0; i < n0; ++i)
                           acc.add_terms(xr[i], yr + i, yr + ystep + i, yr + 2 * ystep + i, yr + 3 * ystep + i);
                       } else {
                         for (i64 i = 0; i < n0; ++i) {
                           const elem* yi = yr + i * ys0;
                           acc.add_terms(xr[i * xs0], yi, yi + ystep, yi + 2 * ystep, yi + 3 * ystep);
                         }
                       }
                     }
                   });
      for (int t = 0; t < 4; ++t) {
        if (lo1[t] < clo) add_slices(a, acc.a[t], lag, lo, hi, lag1[t], lo1[t], clo - 1);
        if (chi < hi1[t]) add_slices(a, acc.a[t], lag, lo, hi, lag1[t], chi + 1, hi1[t]);
      }
    } else {
      for (int t = 0; t < 4; ++t) add_slices(a, acc.a[t], lag, lo, hi, lag1[t], lo1[t], hi1[t]);
    }
    for (int t = 0; t < 4; ++t) zp[t * a.zs[1]] = round_to<elem>(acc.a[t]);
  }

  static void alone(const arrays& a, const i64* k, elem* zp) {
    i64 lag[max_dims], lo[max_dims], hi[max_dims];
    bounds(a, k, lag, lo, hi);
    work acc = zero_of<work>();
    add_slices(a, acc, lag, lo, hi, lag[1], lo[1], hi[1]);
    *zp = round_to<elem>(acc);
  }

  static int correlation_core_unrolled_by_4(int rank, const elem* x, const i32* xshape, const i64* xstride,
                                            const elem* y, const i32* yshape, const i64* ystride, elem* z,
                                            const i32* zshape, const i32* zstride, const i32* shift,
                                            const i32* decimation) {
    if (rank == 1) return -2301;
    arrays a;
    a.rank = rank;
    i64 xb = 0, yb = 0, zb = 0;
    for (int d = 0; d < rank; ++d) {
      a.xs[d] = xstride[d];
      a.ys[d] = ystride[d];
      a.zs[d] = zstride[d];
      a.xlast[d] = xshape[d] - 1;
      a.ylast[d] = yshape[d] - 1;
      a.zn[d] = zshape[d];
      a.shift[d] = shift[d];
      a.dec[d] = decimation[d];
      if (xstride[d] < 0) xb -= xstride[d] * i64(xshape[d] - 1);
      if (ystride[d] < 0) yb -= ystride[d] * i64(yshape[d] - 1);
      if (zstride[d] < 0) zb -= i64(zstride[d]) * (zshape[d] - 1);
    }
    a.x0 = x + xb;
    a.y0 = y + yb;
    a.z0 = z + zb;
    i64 k[max_dims] = {};
    for (;;) {
      i64 off = 0;
      for (int d = 0; d < rank; ++d) off += k[d] * a.zs[d];
      elem* zp = a.z0 + off;
      if (k[1] + 3 < a.zn[1]) {
        row_block(a, k, zp);
        if (k[0] + 1 < a.zn[0]) {
          ++k[0];
          continue;
        }
        k[0] = 0;
        if (k[1] + 4 < a.zn[1]) {
          k[1] += 4;
          continue;
        }
        if (rank == 2) return 0;
        k[1] = 0;
        int d = 2;
        for (; d < rank; ++d) {
          if (k[d] + 1 < a.zn[d]) {
            ++k[d];
            break;
          }
          k[d] = 0;
        }
        if (d == rank) return 0;
      } else {
        alone(a, k, zp);
        int d = 0;
        for (; d < rank; ++d) {
          if (k[d] + 1 < a.zn[d]) {
            ++k[d];
            break;
          }
          k[d] = 0;
        }
        if (d == rank) return 0;
      }
    }
  }

  // ---- the entry ----

  // a * b, or false when the product passes 64 bits.
  static bool times(std::uint64_t a, std::uint64_t b, std::uint64_t& r) { return !__builtin_mul_overflow(a, b, &r); }

  static int check(int rank, const elem* x, const i32* xshape, const elem* y, const i32* yshape, const elem* z,
                   const i32* zshape, const i32* zstride, const i32* start, const i32* decimation) {
    return check_all<O>(2, rank, x, xshape, y, yshape, z, zshape, zstride, start, decimation);
  }

  static std::uint64_t total(int rank, const i32* shape) {
    std::uint64_t t = 1;
    for (int d = 0; d < rank; ++d) t *= std::uint64_t(shape[d]);
    return t;
  }
  // Dense strides 1, n0, n0*n1, ... in 64 bits; whether the given strides are dense in dimensions
  // 1 and up.
  static bool dense(int rank, const i32* shape, const i32* stride, i64* dense_strides) {
    bool same = true;
    i64 s = 1;
    for (int d = 0; d < rank; ++d) {
      dense_strides[d] = s;
      if (d >= 1 && stride[d] != s) same = false;
      s *= shape[d];
    }
    return same;
  }
  static elem* take(std::uint64_t count, bool& too_big) {
    std::uint64_t bytes;
    if (!times(count, sizeof(elem), bytes)) {
      too_big = true;
      return nullptr;
    }
    return static_cast<elem*>(vek_serv_malloc(size_t(bytes), 128));
  }

  static int entry(int rank, const elem* x, const i32* xshape, const i32* xstride, const elem* y, const i32* yshape,
                   const i32* ystride, elem* z, const i32* zshape, const i32* zstride, const i32* start,
                   const i32* decimation) {
    if (const int st = check(rank, x, xshape, y, yshape, z, zshape, zstride, start, decimation)) return st;
    std::uint64_t xt = total(rank, xshape), yt = total(rank, yshape);
    const std::uint64_t zt = total(rank, zshape);
    i64 dx[max_dims] = {}, dy[max_dims] = {}, xs[max_dims] = {}, ys[max_dims] = {};
    bool too_big = false;
    if constexpr (O == operation::conv) {
      // The kernel (the smaller operand, x on a tie) reversed densely; the other packed when it is
      // not dense and the core's work outweighs the copy.
      if (xt > yt) {
        const elem* te = x;
        x = y;
        y = te;
        const i32* tp = xshape;
        xshape = yshape;
        yshape = tp;
        tp = xstride;
        xstride = ystride;
        ystride = tp;
        const std::uint64_t tt = xt;
        xt = yt;
        yt = tt;
      }
      dense(rank, xshape, xstride, dx);
      const bool y_dense = dense(rank, yshape, ystride, dy);
      elem* kernel = take(xt, too_big);
      if (!kernel) return status_no_memory;
      pack(kernel, x, rank, xshape, xstride, true);
      i32 shifted[max_dims] = {};
      for (int d = 0; d < rank; ++d) shifted[d] = i32(i64(start[d]) - xshape[d] + 1);
      elem* yblock = nullptr;
      if (!y_dense && double(zt * xt) > 2.0 * double(yt)) {
        yblock = take(yt, too_big);
        if (!yblock) {
          vek_serv_free(kernel);
          return status_no_memory;
        }
        pack(yblock, y, rank, yshape, ystride, false);
      }
      for (int d = 0; d < rank; ++d) ys[d] = yblock ? dy[d] : ystride[d];
      const int st = correlation_core_unrolled_by_4(rank, kernel, xshape, dx, yblock ? yblock : y, yshape, ys, z,
                                                    zshape, zstride, shifted, decimation);
      if (yblock) vek_serv_free(yblock);
      vek_serv_free(kernel);
      return st;
    } else {
      const bool x_dense = dense(rank, xshape, xstride, dx);
      const bool y_dense = dense(rank, yshape, ystride, dy);
      for (int d = 0; d < rank; ++d) {
        xs[d] = xstride[d];
        ys[d] = ystride[d];
      }
      if (2.0 * double(yt) > double(xt * zt) || 2.0 * double(xt) > double(yt * zt))
        return correlation_core_unrolled_by_4(rank, x, xshape, xs, y, yshape, ys, z, zshape, zstride, start,
                                              decimation);
      elem* xblock = nullptr;
      elem* yblock = nullptr;
      if (!x_dense) {
        xblock = take(xt, too_big);
        if (!xblock) return status_no_memory;
        pack(xblock, x, rank, xshape, xstride, false);
        for (int d = 0; d < rank; ++d) xs[d] = dx[d];
      }
      if (!y_dense) {
        yblock = take(yt, too_big);
        if (!yblock) {
          if (xblock) vek_serv_free(xblock);
          return status_no_memory;
        }
        pack(yblock, y, rank, yshape, ystride, false);
        for (int d = 0; d < rank; ++d) ys[d] = dy[d];
      }
      const int st = correlation_core_unrolled_by_4(rank, xblock ? xblock : x, xshape, xs, yblock ? yblock : y,
                                                    yshape, ys, z, zshape, zstride, start, decimation);
      if (yblock) vek_serv_free(yblock);
      if (xblock) vek_serv_free(xblock);
      return st;
    }
  }
};

}  // namespace
}  // namespace vek::conv

#define VEK_CONV_DIRECT_ALL(pair, op)                                                                             \
  VEK_API int vek_conv_qj_##pair##direct_all_##op##_de(                                                           \
      int rank, const ::vek::conv::multi<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* x,      \
      const int* xshape, const int* xstride,                                                                      \
      const ::vek::conv::multi<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* y,                \
      const int* yshape, const int* ystride,                                                                      \
      ::vek::conv::multi<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::elem* z, const int* zshape,   \
      const int* zstride, const int* start, const int* decimation) {                                              \
    return ::vek::conv::multi<::vek::conv::type_pair::pair, ::vek::conv::operation::op>::entry(                   \
        rank, x, xshape, xstride, y, yshape, ystride, z, zshape, zstride, start, decimation);                     \
  }
