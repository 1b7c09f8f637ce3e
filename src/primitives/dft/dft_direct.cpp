// The direct DFT: one unnormalised DFT of any length n ≥ 1 from the roots of the direct table of n
// (dft_tables.cpp), for interleaved complex, split complex, real-to-Perm and Perm-to-real data, in
// double and single precision. Nothing is checked or scaled; dst may equal src.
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
// Every member computes in its own precision.
#include <cstdint>

#include "common/inline.hpp"
#include "common/vek_types.hpp"
#include "primitives/dft/dft_entries.h"

namespace vek::dft {
namespace {

enum class accumulation { single_pass, two_partial };

// Adds term(j, c, s, t) for the pairs j = 1 … m into acc, by rule A; the root position starts at
// 2k and walks the index part.
template <accumulation A, int W, class R, class Term>
VEK_INLINE void accumulate(R (&acc)[W], const R* roots, const std::int32_t* index, int k, int m, Term term) {
  int r = 2 * k;
  R t[W];
  if constexpr (A == accumulation::single_pass) {
    for (int j = 1; j <= m; ++j) {
      term(j, roots[r], roots[r + 1], t);
      for (int w = 0; w < W; ++w) acc[w] = acc[w] + t[w];
      r = index[r / 2 + k];
    }
  } else {
    R second[W];
    for (int w = 0; w < W; ++w) second[w] = R(0);
    int j = 1;
    for (; j + 1 <= m; j += 2) {
      term(j, roots[r], roots[r + 1], t);
      for (int w = 0; w < W; ++w) acc[w] = acc[w] + t[w];
      r = index[r / 2 + k];
      term(j + 1, roots[r], roots[r + 1], t);
      for (int w = 0; w < W; ++w) second[w] = second[w] + t[w];
      r = index[r / 2 + k];
    }
    for (int w = 0; w < W; ++w) acc[w] = acc[w] + second[w];
    if (j <= m) {
      term(j, roots[r], roots[r + 1], t);
      for (int w = 0; w < W; ++w) acc[w] = acc[w] + t[w];
    }
  }
}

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

template <class R>
constexpr accumulation complex_rule = sizeof(R) == 8 ? accumulation::single_pass : accumulation::two_partial;

// The complex direct DFT over views (src and dst may be the same).
template <class R>
void complex_direct(cview<R> x, cview<R> y, int n, bool forward, const void* table, void* scratch) {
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
  for (int k = 1; k <= (n - 1) / 2; ++k) {
    R acc[4];
    if (!even) {
      acc[0] = x0r;
      acc[1] = x0i;
    } else if (k % 2) {
      acc[0] = x0r - hr;
      acc[1] = x0i - hi;
    } else {
      acc[0] = x0r + hr;
      acc[1] = x0i + hi;
    }
    acc[2] = acc[3] = R(0);
    accumulate<complex_rule<R>, 4>(acc, tab.roots, tab.index, k, m, [&](int j, R c, R sn, R (&t)[4]) VEK_INLINE_LAMBDA {
      const R* p = s + 4 * (j - 1);
      t[0] = p[0] * c;
      t[1] = p[1] * c;
      t[2] = p[2] * sn;
      t[3] = p[3] * sn;
    });
    const R cr = acc[0], ci = acc[1], qr = acc[2], qi = acc[3];
    const R ur = cr - qi, ui = ci + qr;  // C + i·Q
    const R vr = cr + qi, vi = ci - qr;  // C − i·Q
    if (forward) {
      y.r(k) = ur;
      y.i(k) = ui;
      y.r(n - k) = vr;
      y.i(n - k) = vi;
    } else {
      y.r(k) = vr;
      y.i(k) = vi;
      y.r(n - k) = ur;
      y.i(n - k) = ui;
    }
  }
}

// The real forward direct DFT into Perm.
template <class R>
void real_forward_direct(const R* x, R* y, int n, const void* table, void* scratch) {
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
  for (int k = 1; k <= (n - 1) / 2; ++k) {
    R acc[2] = {!even ? x0 : k % 2 ? x0 - h : x0 + h, R(0)};
    accumulate<accumulation::two_partial, 2>(acc, tab.roots, tab.index, k, m, [&](int j, R c, R sn, R (&t)[2]) VEK_INLINE_LAMBDA {
      t[0] = s[2 * (j - 1)] * c;
      t[1] = s[2 * (j - 1) + 1] * sn;
    });
    y[first + 2 * (k - 1)] = acc[0];
    y[first + 2 * (k - 1) + 1] = acc[1];
  }
}

// The real inverse direct DFT from Perm.
template <class R>
void real_inverse_direct(const R* x, R* y, int n, const void* table, void* scratch) {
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
  for (int k = 1; k <= (n - 1) / 2; ++k) {
    R acc[2] = {!even ? r0 : k % 2 ? r0 - rh : r0 + rh, R(0)};
    accumulate<accumulation::two_partial, 2>(acc, tab.roots, tab.index, k, m, [&](int j, R c, R sn, R (&t)[2]) VEK_INLINE_LAMBDA {
      t[0] = s[2 * (j - 1)] * c;
      t[1] = s[2 * (j - 1) + 1] * sn;
    });
    y[k] = acc[0] + acc[1];
    y[n - k] = acc[0] - acc[1];
  }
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
  complex_direct<double>(interleaved<double>(src), interleaved<double>(dst), static_cast<int>(n), dir == 1, table,
                         scratch);
}
VEK_API void zq_ownscDft_Dir_32fc(const vek_complex8* src, vek_complex8* dst, std::int64_t n, std::int64_t dir,
                                  const void* table, void* scratch) {
  complex_direct<float>(interleaved<float>(src), interleaved<float>(dst), static_cast<int>(n), dir == 1, table,
                        scratch);
}
VEK_API void zq_ownscDft_Dir_64f(const double* srcRe, const double* srcIm, double* dstRe, double* dstIm, int n,
                                 int dir, const void* table, void* scratch) {
  complex_direct<double>(split(srcRe, srcIm), split<double>(dstRe, dstIm), n, dir == 1, table, scratch);
}
VEK_API void zq_ownscDft_Dir_32f(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm, int n, int dir,
                                 const void* table, void* scratch) {
  complex_direct<float>(split(srcRe, srcIm), split<float>(dstRe, dstIm), n, dir == 1, table, scratch);
}
VEK_API void zq_ownsrDftFwd_Dir_64f(const double* src, double* dst, std::int64_t n, const void* table, void* scratch) {
  real_forward_direct<double>(src, dst, static_cast<int>(n), table, scratch);
}
VEK_API void zq_ownsrDftFwd_Dir_32f(const float* src, float* dst, std::int64_t n, const void* table, void* scratch) {
  real_forward_direct<float>(src, dst, static_cast<int>(n), table, scratch);
}
VEK_API void zq_ownsrDftInv_Dir_64f(const double* src, double* dst, std::int64_t n, const void* table, void* scratch) {
  real_inverse_direct<double>(src, dst, static_cast<int>(n), table, scratch);
}
VEK_API void zq_ownsrDftInv_Dir_32f(const float* src, float* dst, std::int64_t n, const void* table, void* scratch) {
  real_inverse_direct<float>(src, dst, static_cast<int>(n), table, scratch);
}
