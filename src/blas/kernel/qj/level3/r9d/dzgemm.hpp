// The real-by-complex GEMM: C := alpha*op(A)*op(B) + beta*C with A real and B, C, alpha, beta
// complex, both precisions from one template over the real type R (double: the dz routines,
// float: the sc routines). Because A is real, Re C and Im C gain two independent real products:
// op(A)*Re(alpha*op(B)) and op(A)*Im(alpha*op(B)). The entry turns B into real matrices, lets the
// real GEMM engine form the products in blocks and merges them into C, applying beta there.
//
// Orders of rounding, every product rounded on its own, nothing fused:
// - alpha*b (copies): (ar*br - ai*bi, ar*bi + ai*br); for the conjugate transpose
//   (ar*br + ai*bi, ai*br - ar*bi). The column-pair copy always multiplies; the two-plane copy
//   copies the parts (the imaginary sign flipped for the conjugate transpose) for alpha exactly 1+0i.
// - merges: beta 0 stores W; beta 1+0i gives (cr + Wr, ci + Wi); otherwise
//   ((br*cr - bi*ci) + Wr, (br*ci + bi*cr) + Wi).
// - scaling: beta 0 stores +0 without reading C; otherwise (br*cr - bi*ci, bi*cr + br*ci), also for
//   beta 1+0i.
// - the plain product: see pst below; it returns before any read when m <= 0 or n <= 0.
// Work memory comes from vek_serv_allocate through vek::scratch; nothing survives a call.
#pragma once

#include <cstdint>

#include "blas/kernel/qj/level3/r9d/gemm3m_binding.hpp"
#include "common/options.hpp"
#include "common/scratch.hpp"
#include "common/serv.h"
#include "common/sse.hpp"

namespace vek::dzgemm {

using gemm3m::engine;
using gemm3m::is_one_pair;
using gemm3m::is_zero_pair;
using gemm3m::letter;
using gemm3m::min;
using gemm3m::round_up;

// The real GEMM's letter for a real A, and the copies' letter for B: N, T, anything else C.
inline constexpr opt::trans_rule b_rule = opt::trans_rule::n_t_else_c;

// s*x in the scaling order: (sr*xr - si*xi, si*xr + sr*xi).
template <class C>
VEK_INLINE C scaled(C s, C x) {
  return C{s.re * x.re - s.im * x.im, s.im * x.re + s.re * x.im};
}

// ---- complex scaling ----
// C := beta*C over an m by n block, lane for lane the scalar order above: the products
// (cr*br, cr*bi) and (ci*bi, ci*br) rounded, then the even lanes subtracted and the odd ones added
// (addsub), so the real part is cr*br - ci*bi and the imaginary part cr*bi + ci*br.
template <class R>
void mscale(i64 m, i64 n, complex_t<R> beta, complex_t<R>* c, i64 ldc) {
  using C = complex_t<R>;
  if (m <= 0 || n <= 0) return;
  if (is_zero_pair(beta)) {
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) c[i + ldc * j] = C{0, 0};
    return;
  }
  constexpr i64 per = sse::lanes<R> / 2;  // complex values in a register
  sse::reg<R> bb, bs;
  if constexpr (per == 1) {
    bb = sse::set_lanes(beta.re, beta.im);
    bs = sse::set_lanes(beta.im, beta.re);
  } else {
    bb = sse::set_lanes(beta.re, beta.im, beta.re, beta.im);
    bs = sse::set_lanes(beta.im, beta.re, beta.im, beta.re);
  }
  for (i64 j = 0; j < n; ++j) {
    R* col = reinterpret_cast<R*>(c + ldc * j);
    i64 i = 0;
    for (; i + per <= m; i += per) {
      const auto x = sse::loadu(col + 2 * i);
      sse::storeu(col + 2 * i, sse::addsub(sse::mul(sse::dup_re(x), bb), sse::mul(sse::dup_im(x), bs)));
    }
    for (; i < m; ++i) {
      const C x = c[i + ldc * j];
      c[i + ldc * j] = C{x.re * beta.re - x.im * beta.im, x.re * beta.im + x.im * beta.re};
    }
  }
}

// ---- copies of alpha*op(B) into real columns ----
// Element (r, col) of the k by n block of op(B) goes to re_of(col)[r] and im_of(col)[r].
enum class alpha_one { multiply, copy };

template <class R, alpha_one One, class Re, class Im>
void copy_b(opt::trans t, i64 k, i64 n, const complex_t<R>* b, i64 ldb, complex_t<R> alpha, Re re_of, Im im_of) {
  if (n <= 0 || k <= 0) return;
  const R ar = alpha.re, ai = alpha.im;
  const bool copy = One == alpha_one::copy && is_one_pair(alpha);
  for (i64 col = 0; col < n; ++col) {
    R* wr = re_of(col);
    R* wi = im_of(col);
    for (i64 r = 0; r < k; ++r) {
      const complex_t<R> x = t == opt::trans::n ? b[r + ldb * col] : b[col + ldb * r];
      if (copy) {
        wr[r] = x.re;
        wi[r] = t == opt::trans::c ? -x.im : x.im;  // negation flips the sign bit alone
      } else if (t == opt::trans::c) {
        wr[r] = ar * x.re + ai * x.im;
        wi[r] = ai * x.re - ar * x.im;
      } else {
        wr[r] = ar * x.re - ai * x.im;
        wi[r] = ar * x.im + ai * x.re;
      }
    }
  }
}

// ---- merges of real results into C ----
// C(i, j) := beta*C(i, j) + W(i, j), W(i, j) = (wr_of(j)[i], wi_of(j)[i]).
template <class R, class Re, class Im>
void merge(i64 m, i64 n, complex_t<R>* c, i64 ldc, complex_t<R> beta, Re wr_of, Im wi_of) {
  using C = complex_t<R>;
  if (m <= 0 || n <= 0) return;
  const R br = beta.re, bi = beta.im;
  const bool store = br == 0 && bi == 0, add = !store && br == 1 && bi == 0;
  for (i64 j = 0; j < n; ++j) {
    const R* wr = wr_of(j);
    const R* wi = wi_of(j);
    C* cj = c + ldc * j;
    if (store)
      for (i64 i = 0; i < m; ++i) cj[i] = C{wr[i], wi[i]};
    else if (add)
      for (i64 i = 0; i < m; ++i) cj[i] = C{cj[i].re + wr[i], cj[i].im + wi[i]};
    else
      for (i64 i = 0; i < m; ++i) {
        const C x = cj[i];
        cj[i] = C{(br * x.re - bi * x.im) + wr[i], (br * x.im + bi * x.re) + wi[i]};
      }
  }
}

// ---- buffers ----
// Two planes of mb*nb reals in one block, each on a 4096-byte boundary. All three outputs stay
// null when the block cannot be had.
template <class R>
void getbufs_c(i64 mb, i64 nb, void** raw, R** wre, R** wim) {
  *raw = nullptr;
  *wre = nullptr;
  *wim = nullptr;
  const i64 plane = mb * nb * i64(sizeof(R));
  scratch block(std::size_t(2 * plane + 8192), 128);
  if (!block) return;
  R* re = round_up<R>(block.get(), 4096);
  R* im = round_up<R>(reinterpret_cast<char*>(re) + plane, 4096);
  *raw = block.take();
  *wre = re;
  *wim = im;
}

// Four areas in one block: two of 500 (double) or 1000 (single) by 5000 reals, two of 128 by 5000.
template <class R>
void getbufs(void** raw, R** area1, R** area2, R** area3, R** area4) {
  *raw = nullptr;
  *area1 = *area2 = *area3 = *area4 = nullptr;
  constexpr i64 big = 20000000, small = 128 * 5000 * i64(sizeof(R));
  constexpr i64 bytes = sizeof(R) == 8 ? 50256384 : 45136384;
  scratch block(std::size_t(bytes), 128);
  if (!block) return;
  R* a1 = round_up<R>(block.get(), 4096);
  R* a2 = round_up<R>(reinterpret_cast<char*>(a1) + big, 4096);
  R* a3 = round_up<R>(reinterpret_cast<char*>(a2) + big, 4096);
  R* a4 = round_up<R>(reinterpret_cast<char*>(a3) + small, 4096);
  *raw = block.take();
  *area1 = a1;
  *area2 = a2;
  *area3 = a3;
  *area4 = a4;
}

// ---- the plain product ----
// Three forms by operand case (op(A) from transa: N as stored, else transposed):
// - axpy form (A with any op(B); A transposed with the conjugate transpose of B): beta applied to
//   the whole block first (0 stores +0, 1+0i leaves C, else the scaling order); then per column j
//   and inner index l, t = alpha*x in the scaling order (x conjugated first for C) and
//   C(i, j) += op(A)(i, l)*t, the real times complex product (a*tr, a*ti). With op(A) = A the
//   terms of consecutive l go in groups of eight, ((((C + p0) + p1) + p2) + p3) + (((p4 + p5) +
//   p6) + p7), the k mod 8 last ones one at a time; otherwise each term is added alone.
// - dot form (A transposed, B or B transposed): per column, rows in pairs, each a running sum from
//   +0 over ascending l; an odd last row in four interleaved partial sums (term l to sum l mod 4)
//   over 4*floor(k/4) terms, ((s0 + s1) + s2) + s3, then the rest one at a time. Then beta 0:
//   C := alpha*s, else C := beta*C + alpha*s (both in the scaling order, beta*C first).
// - blocked form (A transposed, B transposed, beta 0): C zeroed, terms added one at a time in
//   ascending l over blocks of 125 columns, 125 inner indices and 128 rows, then C := alpha*C.
template <class R>
struct plain {
  using C = complex_t<R>;
  opt::trans ta, tb;
  i64 m, n, k;
  C alpha;
  const R* a;
  i64 lda;
  const C* b;
  i64 ldb;
  C beta;
  C* c;
  i64 ldc;

  VEK_INLINE R op_a(i64 i, i64 l) const { return ta == opt::trans::n ? a[i + lda * l] : a[l + lda * i]; }
  VEK_INLINE C op_b(i64 l, i64 j) const {
    if (tb == opt::trans::n) return b[l + ldb * j];
    const C x = b[j + ldb * l];
    return tb == opt::trans::c ? C{x.re, -x.im} : x;
  }
  static VEK_INLINE C times(R s, C t) { return C{s * t.re, s * t.im}; }
  static VEK_INLINE C plus(C x, C y) { return C{x.re + y.re, x.im + y.im}; }

  void run() const {
    if (n <= 0 || m <= 0) return;  // an empty C: nothing of A, B or C is read
    if (ta == opt::trans::n || tb == opt::trans::c) return axpy();
    if (tb == opt::trans::t && is_zero_pair(beta)) return blocked();
    dot();
  }

  void axpy() const {
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) {
        C& x = c[i + ldc * j];
        if (is_zero_pair(beta))
          x = C{0, 0};
        else if (!is_one_pair(beta))
          x = scaled(beta, x);
      }
    if (k <= 0) return;
    for (i64 j = 0; j < n; ++j) {
      C* cj = c + ldc * j;
      i64 l = 0;
      if (ta == opt::trans::n)
        for (; l + 8 <= k; l += 8) {
          C t[8];
          for (int q = 0; q < 8; ++q) t[q] = scaled(alpha, op_b(l + q, j));
          for (i64 i = 0; i < m; ++i) {
            C p[8];
            for (int q = 0; q < 8; ++q) p[q] = times(a[i + lda * (l + q)], t[q]);
            const C head = plus(plus(plus(plus(cj[i], p[0]), p[1]), p[2]), p[3]);
            cj[i] = plus(head, plus(plus(plus(p[4], p[5]), p[6]), p[7]));
          }
        }
      for (; l < k; ++l) {
        const C t = scaled(alpha, op_b(l, j));
        for (i64 i = 0; i < m; ++i) cj[i] = plus(cj[i], times(op_a(i, l), t));
      }
    }
  }

  VEK_INLINE void finish(C& x, C s) const {
    const C as = scaled(alpha, s);
    x = is_zero_pair(beta) ? as : plus(scaled(beta, x), as);
  }

  void dot() const {
    for (i64 j = 0; j < n; ++j) {
      i64 i = 0;
      for (; i + 2 <= m; i += 2) {
        C s0{0, 0}, s1{0, 0};
        const R* a0 = a + lda * i;
        const R* a1 = a0 + lda;
        for (i64 l = 0; l < k; ++l) {
          const C x = op_b(l, j);
          s0 = plus(s0, times(a0[l], x));
          s1 = plus(s1, times(a1[l], x));
        }
        finish(c[i + ldc * j], s0);
        finish(c[i + 1 + ldc * j], s1);
      }
      if (i < m) {
        const R* a0 = a + lda * i;
        C s[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
        i64 l = 0;
        for (; l + 4 <= k; l += 4)
          for (int q = 0; q < 4; ++q) s[q] = plus(s[q], times(a0[l + q], op_b(l + q, j)));
        C t = plus(plus(plus(s[0], s[1]), s[2]), s[3]);
        for (; l < k; ++l) t = plus(t, times(a0[l], op_b(l, j)));
        finish(c[i + ldc * j], t);
      }
    }
  }

  void blocked() const {
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) c[i + ldc * j] = C{0, 0};
    for (i64 j0 = 0; j0 < n; j0 += 125)
      for (i64 l0 = 0; l0 < k; l0 += 125)
        for (i64 i0 = 0; i0 < m; i0 += 128)
          for (i64 j = j0; j < min(j0 + 125, n); ++j)
            for (i64 i = i0; i < min(i0 + 128, m); ++i) {
              C x = c[i + ldc * j];
              for (i64 l = l0; l < min(l0 + 125, k); ++l) x = plus(x, times(a[l + lda * i], b[j + ldb * l]));
              c[i + ldc * j] = x;
            }
    for (i64 j = 0; j < n; ++j)
      for (i64 i = 0; i < m; ++i) c[i + ldc * j] = scaled(alpha, c[i + ldc * j]);
  }
};

template <class R>
void pst(const char* transa, const char* transb, const i64* m, const i64* n, const i64* k, const complex_t<R>* alpha,
         const R* a, const i64* lda, const complex_t<R>* b, const i64* ldb, const complex_t<R>* beta,
         complex_t<R>* c, const i64* ldc) {
  plain<R>{opt::decode_trans<opt::trans_rule::n_else_t>(transa), opt::decode_trans<b_rule>(transb), *m, *n, *k, *alpha, a,
           *lda, b, *ldb, *beta, c, *ldc}
      .run();
}

// ---- the entry ----
// m blocks of 500 rows (double) or 1000 (single), n blocks of 5000 columns, k chunks of 128.
template <class R>
struct blocking {
  static constexpr i64 mb = sizeof(R) == 8 ? 500 : 1000, nb = 5000, kb = 128;
};

template <class R>
void gemm(const char* transa, const char* transb, const i64* m, const i64* n, const i64* k, const complex_t<R>* alpha,
          const R* a, const i64* lda, const complex_t<R>* b, const i64* ldb, const complex_t<R>* beta,
          complex_t<R>* c, const i64* ldc) {
  using C = complex_t<R>;
  using E = engine<R>;
  constexpr i64 MB = blocking<R>::mb, NB = blocking<R>::nb, KB = blocking<R>::kb;
  const i64 M = *m, N = *n, K = *k;
  if (M <= 0 || N <= 0) return;
  if (K == 0 || is_zero_pair(*alpha)) {
    if (!is_one_pair(*beta)) mscale<R>(M, N, *beta, c, *ldc);
    return;
  }
  const auto whole_plain = [&] { pst<R>(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc); };
  if (M < 4 || N < 4 || K < 4) return whole_plain();
  const opt::trans ta = opt::decode_trans<opt::trans_rule::n_else_t>(transa), tb = opt::decode_trans<b_rule>(transb);
  if (E::api_support() == 0) return whole_plain();
  gemm_kernel_desc desc;
  E::zero_desc(&desc);
  E::optimal_kernel(&desc);
  E::set_blks_size(MB, NB, KB, &desc);
  const i32 offered = desc.strategies;
  i32 strategy;
  if ((offered & GEMM_STRATEGY_4) && M > 1000000 && K * N < 16384)
    strategy = GEMM_STRATEGY_4;
  else if (offered & GEMM_STRATEGY_64)
    strategy = GEMM_STRATEGY_64;
  else if (offered & GEMM_STRATEGY_2)
    strategy = GEMM_STRATEGY_2;
  else
    return whole_plain();

  const C alpha_copy = *alpha;
  const C beta_v = *beta;
  const R one = 1, zero = 0;
  const char* a_letter = ta == opt::trans::n ? "N" : "T";
  const char* b_letter = letter(tb);
  const i64 lda_v = *lda, ldb_v = *ldb, ldc_v = *ldc;
  const i64 ldb2 = 2 * ldb_v;
  // One pass of the loop nest: product(i0, mm, j0, nn, l0, kk, chunk beta) forms the chunk's real
  // results and answers the engine's status; merge(i0, mm, j0, nn) folds them into C. A block
  // whose products failed is formed again by the plain routine instead of being merged.
  const auto nest = [&](auto&& product, auto&& merge_block) {
    for (i64 j0 = 0; j0 < N; j0 += NB) {
      const i64 nn = min(NB, N - j0);
      for (i64 i0 = 0; i0 < M; i0 += MB) {
        const i64 mm = min(MB, M - i0);
        bool failed = false;
        for (i64 l0 = 0; l0 < K; l0 += KB) {
          const i64 kk = min(KB, K - l0);
          const R* ablock = ta == opt::trans::n ? a + i0 + lda_v * l0 : a + l0 + lda_v * i0;
          const C* bblock = tb == opt::trans::n ? b + l0 + ldb_v * j0 : b + j0 + ldb_v * l0;
          failed |= product(mm, nn, kk, ablock, bblock, l0 == 0 ? &zero : &one) != 0;
        }
        C* cblock = c + i0 + ldc_v * j0;
        if (failed) {
          const R* arows = ta == opt::trans::n ? a + i0 : a + lda_v * i0;
          const C* bcols = tb == opt::trans::n ? b + ldb_v * j0 : b + j0;
          pst<R>(transa, transb, &mm, &nn, k, alpha, arows, lda, bcols, ldb, beta, cblock, ldc);
        } else {
          merge_block(mm, nn, cblock);
        }
      }
    }
  };

  if (strategy != GEMM_STRATEGY_64) {  // column-pair method
    scratch bwork(std::size_t(KB * 2 * NB * i64(sizeof(R))), 128);
    scratch cwork(std::size_t(40000000), 128);
    if (!bwork || !cwork) {
      cwork.release();
      bwork.release();
      return whole_plain();
    }
    R* bw = bwork.as<R>();
    R* cw = cwork.as<R>();
    nest(
        [&](i64 mm, i64 nn, i64 kk, const R* ablock, const C* bblock, const R* chunk_beta) {
          copy_b<R, alpha_one::multiply>(
              tb, kk, nn, bblock, ldb_v, alpha_copy, [&](i64 col) { return bw + 2 * col * kk; },
              [&](i64 col) { return bw + (2 * col + 1) * kk; });
          const i64 cols = 2 * nn;
          return E::real_par(a_letter, "N", &mm, &cols, &kk, &one, ablock, lda, bw, &kk, chunk_beta, cw, &mm,
                             strategy, &desc);
        },
        [&](i64 mm, i64 nn, C* cblock) {
          merge<R>(
              mm, nn, cblock, ldc_v, beta_v, [&](i64 j) { return cw + 2 * j * mm; },
              [&](i64 j) { return cw + (2 * j + 1) * mm; });
        });
    return;  // C work, then B work released
  }

  // Two-plane method.
  E::set_blks_size(MB, NB, KB, &desc);
  desc.get_bufs_size(GEMM_BUFS_A_B, GEMM_SIZE_CLAMPED, m, n, k, &desc);
  scratch bpacked(std::size_t(2 * desc.b_bytes + (i64{1} << (desc.b_align_shift + 1))), 128);
  if (!bpacked) return whole_plain();
  void* raw = nullptr;
  R *wre, *wim;
  getbufs_c<R>(MB, NB, &raw, &wre, &wim);
  scratch planes;
  planes.adopt(raw);
  if (!planes) {
    bpacked.release();
    return whole_plain();
  }
  void* araw = nullptr;
  desc.get_bufs(GEMM_BUFS_A, &araw, &desc);
  scratch apacked;
  apacked.adopt(araw);
  if (!apacked) {
    planes.release();
    bpacked.release();
    return whole_plain();
  }
  R* const bp[2] = {bpacked.as<R>(),
                    round_up<R>(bpacked.as<char>() + desc.b_bytes, std::uintptr_t{1} << desc.b_align_shift)};
  void* const ap[1] = {desc.a_buf};
  nest(
      [&](i64 mm, i64 nn, i64 kk, const R* ablock, const C* bblock, const R* chunk_beta) {
        desc.copy_a_ext(EXT_OP_MIXED, a_letter, nullptr, nullptr, nullptr, &mm, &kk, ablock, lda, ap,
                        &desc.a_panel_len, nullptr);
        desc.copy_b_ext(EXT_OP_MIXED, b_letter, nullptr, nullptr, nullptr, &kk, &nn, bblock, &ldb2,
                        reinterpret_cast<void* const*>(bp), &desc.b_panel_len, &alpha_copy);
        const R* abuf = static_cast<const R*>(desc.a_buf);
        i32 status = E::real_par("N", "N", &mm, &nn, &kk, &one, abuf, &desc.a_panel_len, bp[0], &desc.b_panel_len,
                                 chunk_beta, wre, &mm, GEMM_STRATEGY_64, &desc);
        status |= E::real_par("N", "N", &mm, &nn, &kk, &one, abuf, &desc.a_panel_len, bp[1], &desc.b_panel_len,
                              chunk_beta, wim, &mm, GEMM_STRATEGY_64, &desc);
        return status;
      },
      [&](i64 mm, i64 nn, C* cblock) {
        merge<R>(
            mm, nn, cblock, ldc_v, beta_v, [&](i64 j) { return wre + j * mm; }, [&](i64 j) { return wim + j * mm; });
      });
  // The packed A block, the planes and the packed B block are released in this order.
}

}  // namespace vek::dzgemm
