// A scalar model of the direct one-dimensional convolution and correlation, written from the
// member tables: for each type pair, which summation serves the common sums, the range sums and
// the partial-overlap sum on each stride path, and what the entries do before the core runs.
#pragma once

#include <cstdint>
#include <vector>

#include "support/vek_test.hpp"

namespace cm {

using i64 = std::int64_t;

enum class pair { cc, cz, dd, sd, ss, zz };
enum class op { conv, corr };
enum class path { unit, zero, general };
enum class sum { ltr, running, pair, four, eight, lanes8, lanes4 };

// Element and working types.
template <pair P> struct types;
template <> struct types<pair::cc> { using elem = vek_complex8; using work = vek_complex8; };
template <> struct types<pair::cz> { using elem = vek_complex8; using work = vek_complex16; };
template <> struct types<pair::dd> { using elem = double; using work = double; };
template <> struct types<pair::sd> { using elem = float; using work = double; };
template <> struct types<pair::ss> { using elem = float; using work = float; };
template <> struct types<pair::zz> { using elem = vek_complex16; using work = vek_complex16; };

// Working-type arithmetic: the plain complex product, four rounded products, a difference, a sum.
template <class W> W plus(W a, W b) {
  if constexpr (vt::is_complex<W>) return W{a.re + b.re, a.im + b.im};
  else return a + b;
}
template <class W> W times(W a, W b) {
  if constexpr (vt::is_complex<W>) return W{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  else return a * b;
}
template <class W, class E> W wide(E e) {
  if constexpr (vt::is_complex<W>) return W{e.re, e.im};
  else return W(e);
}
template <class E, class W> E narrow(W w) {
  if constexpr (vt::is_complex<E>) return E{static_cast<decltype(E{}.re)>(w.re), static_cast<decltype(E{}.re)>(w.im)};
  else return E(w);
}

// The schemes, over the products q[0..n-1] in increasing index.
template <class W>
W by(sum s, const std::vector<W>& q) {
  const i64 n = i64(q.size());
  const W z{};
  switch (s) {
    case sum::ltr: {
      if (n == 0) return z;
      W a = q[0];
      for (i64 k = 1; k < n; ++k) a = plus(a, q[k]);
      return a;
    }
    case sum::running: {
      W a = z;
      for (i64 k = 0; k < n; ++k) a = plus(a, q[k]);
      return a;
    }
    case sum::pair: {
      W e = z, o = z;
      for (i64 k = 0; k < n / 2; ++k) {
        e = plus(e, q[2 * k]);
        o = plus(o, q[2 * k + 1]);
      }
      W a = plus(e, o);
      if (n % 2) a = plus(a, q[n - 1]);
      return a;
    }
    case sum::four: {
      W a = z, b = z;
      const i64 m = n / 4 * 4;
      for (i64 k = 0; k < m; k += 4) {
        a = plus(plus(a, q[k]), q[k + 2]);
        b = plus(plus(b, q[k + 1]), q[k + 3]);
      }
      W s2 = plus(a, b);
      for (i64 k = m; k < n; ++k) s2 = plus(s2, q[k]);
      return s2;
    }
    case sum::eight: {
      W s4[4] = {z, z, z, z};
      const i64 m = n / 8 * 8;
      for (i64 k = 0; k < m; ++k) s4[k % 4] = plus(s4[k % 4], q[k]);
      W a = plus(plus(s4[0], s4[2]), plus(s4[1], s4[3]));
      for (i64 k = m; k < n; ++k) a = plus(a, q[k]);
      return a;
    }
    case sum::lanes8: {
      W l[8] = {z, z, z, z, z, z, z, z};
      const i64 m = n / 8 * 8;
      for (i64 k = 0; k < m; ++k) l[k % 8] = plus(l[k % 8], q[k]);
      W a4[4];
      for (int r = 0; r < 4; ++r) a4[r] = plus(l[r], l[r + 4]);
      W a = plus(plus(a4[0], a4[2]), plus(a4[1], a4[3]));
      for (i64 k = m; k < n; ++k) a = plus(a, q[k]);
      return a;
    }
    case sum::lanes4: {
      W v[4] = {z, z, z, z};
      const i64 m = n / 4 * 4;
      for (i64 k = 0; k < m; ++k) v[k % 4] = plus(v[k % 4], q[k]);
      W a = plus(plus(v[0], v[2]), plus(v[1], v[3]));
      for (i64 k = m; k < n; ++k) a = plus(a, q[k]);
      return a;
    }
  }
  return z;
}
// A range sum: up to four products left to right from the first, then the scheme.
template <class W>
W range(sum s, const std::vector<W>& q) {
  return q.size() <= 4 ? by(sum::ltr, q) : by(s, q);
}

struct schemes {
  sum common, range, simple;
};
// The member tables.
inline schemes table(pair p, path k) {
  const bool zero = k == path::zero, unit = k == path::unit;
  switch (p) {
    case pair::dd:
      return {zero ? sum::running : sum::pair, sum::pair, sum::pair};
    case pair::sd:
      return {zero ? sum::running : sum::pair, unit || zero ? sum::running : sum::eight,
              unit ? sum::pair : zero ? sum::running : sum::eight};
    case pair::cc:
      return {zero ? sum::running : sum::pair, zero ? sum::running : sum::four, zero ? sum::running : sum::four};
    case pair::cz:
      return {sum::running, sum::running, sum::running};
    case pair::ss:
      return {unit ? sum::lanes4 : sum::running, unit ? sum::lanes8 : sum::pair, unit ? sum::lanes8 : sum::pair};
    case pair::zz:
      return {sum::running, sum::ltr, sum::pair};
  }
  return {};
}

// The core over element-order vectors x and y: output i of the correlation at positions
// shift + i*decimation, in groups of four.
template <pair P>
std::vector<typename types<P>::elem> core(path k, const std::vector<typename types<P>::elem>& x,
                                           const std::vector<typename types<P>::elem>& y, i64 zshape, i64 shift,
                                           i64 decimation) {
  using E = typename types<P>::elem;
  using W = typename types<P>::work;
  const schemes s = table(P, k);
  const i64 nx = i64(x.size()), ny = i64(y.size());
  auto lo = [&](i64 p) { return std::max<i64>(0, -p); };
  auto hi = [&](i64 p) { return std::min<i64>(nx - 1, ny - 1 - p); };
  auto products = [&](i64 a, i64 b, i64 p) {
    std::vector<W> q;
    for (i64 j = a; j <= b; ++j) q.push_back(times(wide<W>(x[j]), wide<W>(y[p + j])));
    return q;
  };
  std::vector<E> z(zshape);
  for (i64 i = 0; i < zshape; ++i) {
    const i64 g = i / 4 * 4, p = shift + i * decimation;
    W v;
    if (g + 3 < zshape) {
      const i64 L = lo(shift + g * decimation), H = hi(shift + (g + 3) * decimation);
      if (L <= H) {
        v = plus(plus(range(s.range, products(lo(p), L - 1, p)), by(s.common, products(L, H, p))),
                 range(s.range, products(H + 1, hi(p), p)));
      } else {
        v = range(i == g ? s.simple : s.range, products(lo(p), hi(p), p));
      }
    } else {
      v = range(s.range, products(lo(p), hi(p), p));
    }
    z[i] = narrow<E>(v);
  }
  return z;
}

inline path path_of(i64 xstride, i64 ystride) {
  if (xstride == 1 && ystride == 1) return path::unit;
  if (xstride == 0 || ystride == 0) return path::zero;
  return path::general;
}

// What the entry hands the core: the convolution reverses the shorter input and packs the longer
// one when it is strided and zshape*N > 2*M; the correlation runs in place when
// 2*yshape > zshape*xshape or 2*xshape > zshape*yshape, else on dense copies.
template <pair P>
std::vector<typename types<P>::elem> entry(op o, std::vector<typename types<P>::elem> x, i64 xstride,
                                            std::vector<typename types<P>::elem> y, i64 ystride, i64 start,
                                            i64 zshape, i64 decimation) {
  if (o == op::conv) {
    if (x.size() > y.size()) {
      std::swap(x, y);
      std::swap(xstride, ystride);
    }
    const i64 n = i64(x.size()), m = i64(y.size());
    std::vector<typename types<P>::elem> reversed(x.rbegin(), x.rend());
    const bool copied = ystride != 1 && double(zshape * n) > 2.0 * double(m);
    return core<P>(path_of(1, copied ? 1 : ystride), reversed, y, zshape, start - n + 1, decimation);
  }
  const double nx = double(x.size()), ny = double(y.size());
  const bool in_place = 2.0 * ny > double(zshape) * nx || 2.0 * nx > double(zshape) * ny;
  return core<P>(in_place ? path_of(xstride, ystride) : path::unit, x, y, zshape, start, decimation);
}

}  // namespace cm
