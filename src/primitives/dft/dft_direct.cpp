// The direct DFT: one unnormalised DFT of any length n ≥ 1 from the roots of the direct table of n
// (dft_tables.cpp), for interleaved complex, split complex, real-to-Perm and Perm-to-real data, in
// double and single precision. Nothing is checked or scaled (a length below 1 returns before any
// access, tested at the width the entry takes it in, before it is narrowed to int); dst may equal
// src.
//
// Order of operations (m pairs: (n−1)/2 for odd n, n/2 − 1 for even n; h = x[n/2] for even n):
// 1. One pass reads the whole input: S_j = x_j + x_{n−j}, D_j = x_j − x_{n−j} into the scratch
//    (the real inverse stores 2·R_j and 2·I_j), so an in-place call is safe.
// 2. X_0 = ((x_0 [+ h]) + S_1) + S_2 + … ; for even n X_{n/2}: A = x_0, A = S_j − A for j = 1 … m,
//    A = A − h, negated when 4 divides n.
// 3. For k = 1 … ⌊(n−1)/2⌋ ascending, e_k = x_0 (odd n), x_0 − h (odd k) or x_0 + h (even k):
//    C = e_k + Σ S_j·c_jk and Q = Σ D_j·s_jk with (c_jk, s_jk) the root jk mod n (s the stored,
//    negated sine), the root position walking through the index part (r ← index[r/2 + k]).
//    Summation: the double complex members add the pairs in one pass, j ascending, into sums that
//    start at e_k (C) and 0 (Q); the single complex members and the real members of both precisions
//    keep two partial sums, the first starting at e_k (or 0) and taking pairs 1, 3, 5, …, the second
//    starting at 0 and taking pairs 2, 4, …; after the last full two the second is added to the
//    first, and an odd last pair is added to that.
//    Forward X_k = (C_re − Q_im, C_im + Q_re), X_{n−k} = (C_re + Q_im, C_im − Q_re); the inverse
//    exchanges the two. Real forward: Re X_k = C, Im X_k = Q. Real inverse: x_k = A + B,
//    x_{n−k} = A − B with A = e_k + Σ 2R_j·c_jk and B = Σ 2I_j·s_jk.
// The outputs are computed four pairs k … k+3 at a time, as four independent chains whose own orders
// are the ones above. Every member computes in its own precision.
#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/sse.hpp"
#include "common/vek_types.hpp"
#include "primitives/dft/dft_entries.h"

namespace vek::dft {
namespace {

// X_0: start + S_1 + S_2 + … (S_j at s[(j−1)·step]).
template <class R>
VEK_INLINE R first_sum(const R* s, int step, int m, R start) {
  for (int j = 1; j <= m; ++j) start = start + s[(j - 1) * step];
  return start;
}

// X_{n/2} of even n: A = x0, A = S_j − A for j = 1 … m, A − h, negated when 4 divides n.
template <class R>
VEK_INLINE R alternating_sum(const R* s, int step, int m, R x0, R h, int n) {
  R a = x0;
  for (int j = 1; j <= m; ++j) a = s[(j - 1) * step] - a;
  a = a - h;
  return n % 4 == 0 ? -a : a;
}

template <class R>
struct table_view {
  const R* roots;
  const std::int32_t* index;
  table_view(const void* table, int n)
      : roots(static_cast<const R*>(table)),
        index(reinterpret_cast<const std::int32_t*>(static_cast<const std::uint8_t*>(table) + 2 * n * sizeof(R))) {}
};

// Complex data as two real arrays with a stride: interleaved (re at 2j, im at 2j + 1) or split.
template <class R>
struct cview {
  R* re;
  R* im;
  int step;
  R& r(int j) const { return re[static_cast<std::int64_t>(j) * step]; }
  R& i(int j) const { return im[static_cast<std::int64_t>(j) * step]; }
};

// The four sums of the output pairs k0 … k0+K−1 of a complex member, in registers, K chains side by
// side (independent additions, each in its own order): double precision one pass with
// (C_re, C_im) and (Q_re, Q_im) in two registers, single precision two partial sums of
// (C_re, C_im, Q_re, Q_im) in one register each; every lane adds exactly in the order of the file's
// opening comment (the pair's reals are S re, S im, D re, D im).
template <int K>
VEK_INLINE void complex_sums(double (&acc)[K][4], const double* s, const table_view<double>& tab, int k0, int m) {
  using namespace vek::sse;
  d2 c[K], q[K];
  int r[K];
  for (int i = 0; i < K; ++i) {
    c[i] = set_lanes(acc[i][0], acc[i][1]);
    q[i] = zero<double>();
    r[i] = 2 * (k0 + i);
  }
  for (int j = 1; j <= m; ++j) {
    const double* p = s + 4 * (j - 1);
    const d2 sv = loadu(p), dv = loadu(p + 2);
    for (int i = 0; i < K; ++i) {
      const d2 root = loadu(tab.roots + r[i]);
      c[i] = add(c[i], mul(sv, dup_re(root)));
      q[i] = add(q[i], mul(dv, dup_im(root)));
      r[i] = tab.index[r[i] / 2 + k0 + i];
    }
  }
  for (int i = 0; i < K; ++i) {
    storeu(acc[i], c[i]);
    storeu(acc[i] + 2, q[i]);
  }
}

template <int K>
VEK_INLINE void complex_sums(float (&acc)[K][4], const float* s, const table_view<float>& tab, int k0, int m) {
  using namespace vek::sse;
  f4 first[K], second[K];
  int r[K];
  for (int i = 0; i < K; ++i) {
    first[i] = set_lanes(acc[i][0], acc[i][1], 0.0f, 0.0f);
    second[i] = zero<float>();
    r[i] = 2 * (k0 + i);
  }
  auto term = [&](f4 pair, int i) VEK_INLINE_LAMBDA {
    const f4 root = load_pair(tab.roots + r[i]);
    r[i] = tab.index[r[i] / 2 + k0 + i];
    return mul(pair, shuffle<0, 0, 1, 1>(root, root));
  };
  int j = 1;
  for (; j + 1 <= m; j += 2) {
    const f4 p1 = loadu(s + 4 * (j - 1)), p2 = loadu(s + 4 * j);
    for (int i = 0; i < K; ++i) {
      first[i] = add(first[i], term(p1, i));
      second[i] = add(second[i], term(p2, i));
    }
  }
  for (int i = 0; i < K; ++i) {
    first[i] = add(first[i], second[i]);
    if (j <= m) first[i] = add(first[i], term(loadu(s + 4 * (j - 1)), i));
    storeu(acc[i], first[i]);
  }
}

// The two sums (Σ S_j·c, Σ D_j·s) of the outputs k0 … k0+K−1 of a real member, K chains side by
// side, each with its two partial sums: the first (starting at acc) takes the pairs 1, 3, 5, …, the
// second (starting at 0) the pairs 2, 4, …; then first + second, then an odd last pair.
template <int K, class R>
VEK_INLINE void real_sums(R (&acc)[K][2], const R* s, const table_view<R>& tab, int k0, int m) {
  R second[K][2];
  int r[K];
  for (int i = 0; i < K; ++i) {
    second[i][0] = second[i][1] = R(0);
    r[i] = 2 * (k0 + i);
  }
  auto add_pair = [&](R(&to)[2], int j, int i) VEK_INLINE_LAMBDA {
    to[0] = to[0] + s[2 * (j - 1)] * tab.roots[r[i]];
    to[1] = to[1] + s[2 * (j - 1) + 1] * tab.roots[r[i] + 1];
    r[i] = tab.index[r[i] / 2 + k0 + i];
  };
  int j = 1;
  for (; j + 1 <= m; j += 2)
    for (int i = 0; i < K; ++i) {
      add_pair(acc[i], j, i);
      add_pair(second[i], j + 1, i);
    }
  for (int i = 0; i < K; ++i) {
    acc[i][0] = acc[i][0] + second[i][0];
    acc[i][1] = acc[i][1] + second[i][1];
    if (j <= m) add_pair(acc[i], j, i);
  }
}

// Runs body(k0, chains) over k = 1 … last in groups of four, the rest one at a time.
template <class Body>
VEK_INLINE void by_chains(int last, Body body) {
  int k = 1;
  for (; k + 3 <= last; k += 4) body(k, std::integral_constant<int, 4>{});
  for (; k <= last; ++k) body(k, std::integral_constant<int, 1>{});
}

// The complex direct DFT over views (src and dst may be the same).
template <class R>
void complex_direct(cview<R> x, cview<R> y, std::int64_t length, bool forward, const void* table, void* scratch) {
  if (length < 1) return;  // no point: nothing is read or written
  const int n = static_cast<int>(length);
  const table_view<R> tab(table, n);
  R* s = static_cast<R*>(scratch);  // pair j: S re, S im, D re, D im at 4(j−1)
  const bool even = n % 2 == 0;
  const int m = even ? n / 2 - 1 : (n - 1) / 2;
  const R x0r = x.r(0), x0i = x.i(0);
  const R hr = even ? x.r(n / 2) : R(0), hi = even ? x.i(n / 2) : R(0);
  for (int j = 1; j <= m; ++j) {
    const R ar = x.r(j), ai = x.i(j), br = x.r(n - j), bi = x.i(n - j);
    R* p = s + 4 * (j - 1);
    p[0] = ar + br;
    p[1] = ai + bi;
    p[2] = ar - br;
    p[3] = ai - bi;
  }
  y.r(0) = first_sum(s, 4, m, even ? x0r + hr : x0r);
  y.i(0) = first_sum(s + 1, 4, m, even ? x0i + hi : x0i);
  if (even) {
    y.r(n / 2) = alternating_sum(s, 4, m, x0r, hr, n);
    y.i(n / 2) = alternating_sum(s + 1, 4, m, x0i, hi, n);
  }
  // e_k, and the pair of outputs k, n−k from the four sums.
  auto start = [&](R(&acc)[4], int k) VEK_INLINE_LAMBDA {
    const R sign = !even ? R(0) : k % 2 ? R(-1) : R(1);
    acc[0] = sign == 0 ? x0r : sign < 0 ? x0r - hr : x0r + hr;
    acc[1] = sign == 0 ? x0i : sign < 0 ? x0i - hi : x0i + hi;
    acc[2] = acc[3] = R(0);
  };
  auto write = [&](const R(&acc)[4], int k) VEK_INLINE_LAMBDA {
    const R cr = acc[0], ci = acc[1], qr = acc[2], qi = acc[3];
    const R ur = cr - qi, ui = ci + qr;  // C + i·Q
    const R vr = cr + qi, vi = ci - qr;  // C − i·Q
    y.r(k) = forward ? ur : vr;
    y.i(k) = forward ? ui : vi;
    y.r(n - k) = forward ? vr : ur;
    y.i(n - k) = forward ? vi : ui;
  };
  by_chains((n - 1) / 2, [&](int k0, auto chains) VEK_INLINE_LAMBDA {
    constexpr int K = decltype(chains)::value;
    R acc[K][4];
    for (int i = 0; i < K; ++i) start(acc[i], k0 + i);
    complex_sums<K>(acc, s, tab, k0, m);
    for (int i = 0; i < K; ++i) write(acc[i], k0 + i);
  });
}

// The real forward direct DFT into Perm.
template <class R>
void real_forward_direct(const R* x, R* y, std::int64_t length, const void* table, void* scratch) {
  if (length < 1) return;  // no point: nothing is read or written
  const int n = static_cast<int>(length);
  const table_view<R> tab(table, n);
  R* s = static_cast<R*>(scratch);  // pair j: S, D at 2(j−1)
  const bool even = n % 2 == 0;
  const int m = even ? n / 2 - 1 : (n - 1) / 2;
  const R x0 = x[0], h = even ? x[n / 2] : R(0);
  for (int j = 1; j <= m; ++j) {
    s[2 * (j - 1)] = x[j] + x[n - j];
    s[2 * (j - 1) + 1] = x[j] - x[n - j];
  }
  y[0] = first_sum(s, 2, m, even ? x0 + h : x0);
  if (even) y[1] = alternating_sum(s, 2, m, x0, h, n);
  const int first = even ? 2 : 1;
  by_chains((n - 1) / 2, [&](int k0, auto chains) VEK_INLINE_LAMBDA {
    constexpr int K = decltype(chains)::value;
    R acc[K][2];
    for (int i = 0; i < K; ++i) {
      const int k = k0 + i;
      acc[i][0] = !even ? x0 : k % 2 ? x0 - h : x0 + h;
      acc[i][1] = R(0);
    }
    real_sums<K>(acc, s, tab, k0, m);
    for (int i = 0; i < K; ++i) {
      y[first + 2 * (k0 + i - 1)] = acc[i][0];
      y[first + 2 * (k0 + i - 1) + 1] = acc[i][1];
    }
  });
}

// The real inverse direct DFT from Perm.
template <class R>
void real_inverse_direct(const R* x, R* y, std::int64_t length, const void* table, void* scratch) {
  if (length < 1) return;  // no point: nothing is read or written
  const int n = static_cast<int>(length);
  const table_view<R> tab(table, n);
  R* s = static_cast<R*>(scratch);  // pair j: 2·R_j, 2·I_j at 2(j−1)
  const bool even = n % 2 == 0;
  const int m = even ? n / 2 - 1 : (n - 1) / 2;
  const int first = even ? 2 : 1;
  const R r0 = x[0], rh = even ? x[1] : R(0);
  for (int j = 1; j <= m; ++j) {
    const R re = x[first + 2 * (j - 1)], im = x[first + 2 * (j - 1) + 1];
    s[2 * (j - 1)] = re + re;
    s[2 * (j - 1) + 1] = im + im;
  }
  y[0] = first_sum(s, 2, m, even ? r0 + rh : r0);
  if (even) y[n / 2] = alternating_sum(s, 2, m, r0, rh, n);
  by_chains((n - 1) / 2, [&](int k0, auto chains) VEK_INLINE_LAMBDA {
    constexpr int K = decltype(chains)::value;
    R acc[K][2];
    for (int i = 0; i < K; ++i) {
      const int k = k0 + i;
      acc[i][0] = !even ? r0 : k % 2 ? r0 - rh : r0 + rh;
      acc[i][1] = R(0);
    }
    real_sums<K>(acc, s, tab, k0, m);
    for (int i = 0; i < K; ++i) {
      y[k0 + i] = acc[i][0] + acc[i][1];
      y[n - k0 - i] = acc[i][0] - acc[i][1];
    }
  });
}

template <class R>
cview<R> interleaved(const complex_t<R>* p) {
  R* b = const_cast<R*>(reinterpret_cast<const R*>(p));
  return {b, b + 1, 2};
}
template <class R>
cview<R> split(const R* re, const R* im) {
  return {const_cast<R*>(re), const_cast<R*>(im), 1};
}

}  // namespace
}  // namespace vek::dft

using namespace vek::dft;

// The direction selects the forward transform when it equals 1, the inverse otherwise.
VEK_API void zq_ownscDft_Dir_64fc(const vek_complex16* src, vek_complex16* dst, std::int64_t n, std::int64_t dir,
                                  const void* table, void* scratch) {
  complex_direct<double>(interleaved<double>(src), interleaved<double>(dst), n, dir == 1, table, scratch);
}
VEK_API void zq_ownscDft_Dir_32fc(const vek_complex8* src, vek_complex8* dst, std::int64_t n, std::int64_t dir,
                                  const void* table, void* scratch) {
  complex_direct<float>(interleaved<float>(src), interleaved<float>(dst), n, dir == 1, table, scratch);
}
VEK_API void zq_ownscDft_Dir_64f(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm, int n, int dir,
                                 const void* table, void* scratch) {
  complex_direct<double>(split(srcRe, srcIm), split<double>(dstRe, dstIm), n, dir == 1, table, scratch);
}
VEK_API void zq_ownscDft_Dir_32f(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int n, int dir,
                                 const void* table, void* scratch) {
  complex_direct<float>(split(srcRe, srcIm), split<float>(dstRe, dstIm), n, dir == 1, table, scratch);
}
VEK_API void zq_ownsrDftFwd_Dir_64f(const double* src, double* dst, std::int64_t n, const void* table, void* scratch) {
  real_forward_direct<double>(src, dst, n, table, scratch);
}
VEK_API void zq_ownsrDftFwd_Dir_32f(const float* src, float* dst, std::int64_t n, const void* table, void* scratch) {
  real_forward_direct<float>(src, dst, n, table, scratch);
}
VEK_API void zq_ownsrDftInv_Dir_64f(const double* src, double* dst, std::int64_t n, const void* table, void* scratch) {
  real_inverse_direct<double>(src, dst, n, table, scratch);
}
VEK_API void zq_ownsrDftInv_Dir_32f(const float* src, float* dst, std::int64_t n, const void* table, void* scratch) {
  real_inverse_direct<float>(src, dst, n, table, scratch);
}
