// The three-multiplication complex GEMM: C := alpha*op(A)*op(B) + beta*C for complex A, B, C, each
// complex block product formed from three real products on the real GEMM engine of the same
// precision. With op(A) = Ar + i*Ai and op(B) = Br + i*Bi, P1 = Ar*Br, P2 = Ai*Bi and
// P3 = (Ar + Ai)*(Br + Bi), op(A)*op(B) = (P1 - P2) + i*((P3 - P1) - P2). One template over the
// real type R serves both precisions.
//
// Orders of rounding:
// - the plane packers copy real and imaginary parts bit for bit (the imaginary sign bit flipped for
//   the conjugate transpose) and form each sum-plane element with one rounded addition
//   (real + imaginary, as stored);
// - the merges, per element, R = P1 - P2 and I = (P3 - P1) - P2, then the table of merge_engine
//   (engine path) or merge_entry (entry path);
// - the products are the real engine's.
// Work memory: three blocks from vek_serv_allocate (alignment 128), each checked with
// vek_serv_check_ptr under "xgemm3m"; a refused block sends the whole call to the complex entry.
#pragma once

#include <cstdint>

#include "blas/kernel/qj/level3/r9d/dzgemm.hpp"
#include "blas/kernel/qj/level3/r9d/gemm3m_binding.hpp"
#include "common/options.hpp"
#include "common/scratch.hpp"
#include "common/serv.h"
#include "common/sse.hpp"

namespace vek::gemm3m {

inline constexpr opt::trans_rule letter_rule = opt::trans_rule::n_t_else_c;

// ---- plane packers ----
// The rows by cols block of op(X) starting at (r0, c0), X complex with leading dimension ldx, as
// three column-major real planes of leading dimension rows. Element (e, l) is X(r0 + e, c0 + l)
// for N (a contiguous run of column c0 + l) and X(c0 + l, r0 + e) for T and C (row c0 + l, stride
// ldx). The sum is formed from the register values that are stored, so it equals the sum of the
// stored planes. The A side and the B side are the same routine.
template <class R, opt::trans Op>
void pack_planes(i64 rows, i64 cols, const complex_t<R>* x, i64 ldx, i64 r0, i64 c0, R* re, R* im, R* sum) {
  if (rows <= 0 || cols <= 0) return;
  constexpr int per = sse::lanes<R>;  // plane elements in a register
  constexpr bool conj = Op == opt::trans::c;
  const R* xr = reinterpret_cast<const R*>(x);
  const i64 step = Op == opt::trans::n ? 2 : 2 * ldx;  // reals between elements e and e + 1
  for (i64 l = 0; l < cols; ++l) {
    const R* src = Op == opt::trans::n ? xr + 2 * (r0 + ldx * (c0 + l)) : xr + 2 * ((c0 + l) + ldx * r0);
    R* pr = re + rows * l;
    R* pi = im + rows * l;
    R* ps = sum + rows * l;
    i64 e = 0;
    for (; e + per <= rows; e += per) {
      const R* p = src + e * step;
      sse::reg<R> vr, vi;
      if constexpr (per == 2) {
        const auto x0 = sse::loadu(p), x1 = sse::loadu(p + step);
        vr = sse::unpacklo(x0, x1);
        vi = sse::unpackhi(x0, x1);
      } else {
        const auto x01 = sse::load_high_half(sse::load_pair(p), p + step);
        const auto x23 = sse::load_high_half(sse::load_pair(p + 2 * step), p + 3 * step);
        vr = sse::shuffle<0, 2, 0, 2>(x01, x23);
        vi = sse::shuffle<1, 3, 1, 3>(x01, x23);
      }
      if constexpr (conj) vi = sse::negate(vi);
      sse::storeu(pr + e, vr);
      sse::storeu(pi + e, vi);
      sse::storeu(ps + e, sse::add(vr, vi));
    }
    for (; e < rows; ++e) {
      const R* p = src + e * step;
      const R vr = p[0], vi = conj ? -p[1] : p[1];  // negation flips the sign bit alone
      pr[e] = vr;
      pi[e] = vi;
      ps[e] = vr + vi;
    }
  }
}

// ---- merges ----
// Element (i, j) of the m block: planes at i + mm*j, C at (i, j) of cblock.
enum class beta_case { zero, one, other };
enum class alpha_case { one, other };

// Engine path, six variants:
//   beta 0,    alpha 1:   (R, I)
//   beta 0,    other:     (ar*R - ai*I, ai*R + ar*I)
//   beta 1+0i, alpha 1:   (cr + R, ci + I)
//   beta 1+0i, other:     ((cr + ar*R) - ai*I, (ci + ai*R) + ar*I)
//   other,     alpha 1:   ((br*cr - bi*ci) + R, (bi*cr + br*ci) + I)
//   other,     other:     (((br*cr - bi*ci) + ar*R) - ai*I, ((bi*cr + br*ci) + ai*R) + ar*I)
template <class R, beta_case B, alpha_case A>
void merge_engine_variant(i64 mm, i64 n, const R* p1, const R* p2, const R* p3, complex_t<R>* c, i64 ldc,
                          complex_t<R> alpha, complex_t<R> beta) {
  using C = complex_t<R>;
  const R ar = alpha.re, ai = alpha.im, br = beta.re, bi = beta.im;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < mm; ++i) {
      const i64 q = i + mm * j;
      const R rr = p1[q] - p2[q];
      const R ii = (p3[q] - p1[q]) - p2[q];
      C& x = c[i + ldc * j];
      R base_re = 0, base_im = 0;  // what the product is added to
      if constexpr (B == beta_case::one) {
        base_re = x.re;
        base_im = x.im;
      } else if constexpr (B == beta_case::other) {
        base_re = br * x.re - bi * x.im;
        base_im = bi * x.re + br * x.im;
      }
      if constexpr (B == beta_case::zero) {
        if constexpr (A == alpha_case::one)
          x = C{rr, ii};
        else
          x = C{ar * rr - ai * ii, ai * rr + ar * ii};
      } else {
        if constexpr (A == alpha_case::one)
          x = C{base_re + rr, base_im + ii};
        else
          x = C{(base_re + ar * rr) - ai * ii, (base_im + ai * rr) + ar * ii};
      }
    }
}

template <class R>
void merge_engine(i64 mm, i64 n, const R* p1, const R* p2, const R* p3, complex_t<R>* c, i64 ldc,
                  complex_t<R> alpha, complex_t<R> beta) {
  const bool a1 = is_one_pair(alpha);
  const auto run = [&]<beta_case B>() {
    if (a1)
      merge_engine_variant<R, B, alpha_case::one>(mm, n, p1, p2, p3, c, ldc, alpha, beta);
    else
      merge_engine_variant<R, B, alpha_case::other>(mm, n, p1, p2, p3, c, ldc, alpha, beta);
  };
  if (is_zero_pair(beta))
    run.template operator()<beta_case::zero>();
  else if (is_one_pair(beta))
    run.template operator()<beta_case::one>();
  else
    run.template operator()<beta_case::other>();
}

// Entry path, one rule for every alpha: beta 0 gives (ar*R - ai*I, ai*R + ar*I) without reading C;
// beta 1+0i adds C to it, ((ar*R - ai*I) + cr, (ai*R + ar*I) + ci), so C is never multiplied by
// one; any other beta gives (((ar*R - ai*I) + br*cr) - bi*ci, ((ai*R + ar*I) + bi*cr) + br*ci).
template <class R>
void merge_entry(i64 mm, i64 n, const R* p1, const R* p2, const R* p3, complex_t<R>* c, i64 ldc,
                 complex_t<R> alpha, complex_t<R> beta) {
  using C = complex_t<R>;
  const R ar = alpha.re, ai = alpha.im, br = beta.re, bi = beta.im;
  const beta_case bc = is_zero_pair(beta) ? beta_case::zero : is_one_pair(beta) ? beta_case::one : beta_case::other;
  for (i64 j = 0; j < n; ++j)
    for (i64 i = 0; i < mm; ++i) {
      const i64 q = i + mm * j;
      const R rr = p1[q] - p2[q];
      const R ii = (p3[q] - p1[q]) - p2[q];
      const R tr = ar * rr - ai * ii, ti = ai * rr + ar * ii;
      C& x = c[i + ldc * j];
      if (bc == beta_case::zero)
        x = C{tr, ti};
      else if (bc == beta_case::one)
        x = C{tr + x.re, ti + x.im};
      else
        x = C{(tr + br * x.re) - bi * x.im, (ti + bi * x.re) + br * x.im};
    }
}

// ---- the entry ----
// Blocks of 1000 rows, 1000 columns and 128 inner indices on both paths.
inline constexpr i64 mb = 1000, nb = 1000, kb = 128;

template <class R>
void gemm3m(const char* transa, const char* transb, const i64* m, const i64* n, const i64* k,
            const complex_t<R>* alpha, const complex_t<R>* a, const i64* lda, const complex_t<R>* b, const i64* ldb,
            const complex_t<R>* beta, complex_t<R>* c, const i64* ldc) {
  using C = complex_t<R>;
  using E = engine<R>;
  gemm_kernel_desc desc;
  E::zero_desc(&desc);
  const i64 M = *m, N = *n, K = *k;
  if (M <= 0 || N <= 0) return;
  if (K == 0 || is_zero_pair(*alpha)) {  // scaling only; beta 1+0i leaves C as it is
    if (!is_one_pair(*beta)) dzgemm::mscale<R>(M, N, *beta, c, *ldc);
    return;
  }
  const auto whole_complex = [&] { E::complex_entry(transa, transb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc); };
  if (M <= 8 || N <= 8 || K <= 8) return whole_complex();

  bool engine_path = false;
  if (E::api_support() != 0) {
    E::optimal_kernel(&desc);
    engine_path = (desc.strategies & GEMM_STRATEGY_256) && (desc.strategies & GEMM_STRATEGY_64);
  }
  const opt::trans ta = opt::decode_trans<letter_rule>(transa), tb = opt::decode_trans<letter_rule>(transb);
  const char* const la = letter(ta);
  const char* const lb = letter(tb);
  const i64 lda_v = *lda, ldb_v = *ldb, ldc_v = *ldc;
  const C alpha_v = *alpha, beta_v = *beta;
  const R one = 1, zero = 0;
  // The op(A) block of rows i0.. and inner indices l0.., the op(B) block of inner indices l0.. and
  // columns j0.., and the caller's rows i0.. of op(A).
  const auto a_block = [&](i64 i0, i64 l0) { return ta == opt::trans::n ? a + i0 + lda_v * l0 : a + l0 + lda_v * i0; };
  const auto b_block = [&](i64 l0, i64 j0) { return tb == opt::trans::n ? b + l0 + ldb_v * j0 : b + j0 + ldb_v * l0; };
  const auto refused = [](const scratch& s) { return vek_serv_check_ptr(s.get(), "xgemm3m") != 0; };

  if (engine_path) {
    E::set_blks_size(mb, nb, kb, &desc);
    desc.get_bufs_size(GEMM_BUFS_A_B, GEMM_SIZE_CLAMPED, &mb, &nb, &kb, &desc);
    const i64 ab = desc.a_bytes, bb = desc.b_bytes;
    scratch ablock(std::size_t(3 * ab + 384), 128);
    scratch bblock(std::size_t(3 * bb + 384), 128);
    scratch pblock(std::size_t(mb * 3 * i64(sizeof(R)) * (N + 4)), 128);
    if (refused(ablock) || refused(bblock) || refused(pblock)) {
      ablock.release();
      bblock.release();
      pblock.release();
      return whole_complex();
    }
    R* ap[3];
    R* bp[3];
    ap[0] = ablock.as<R>();
    bp[0] = bblock.as<R>();
    for (int p = 1; p < 3; ++p) {
      ap[p] = round_up<R>(reinterpret_cast<char*>(ap[p - 1]) + ab, 128);
      bp[p] = round_up<R>(reinterpret_cast<char*>(bp[p - 1]) + bb, 128);
    }
    R* const pp[3] = {pblock.as<R>(), pblock.as<R>() + mb * (N + 4), pblock.as<R>() + 2 * mb * (N + 4)};
    const i64 lda2 = 2 * lda_v, ldb2 = 2 * ldb_v;
    for (i64 i0 = 0; i0 < M; i0 += mb) {
      const i64 mm = min(mb, M - i0);
      bool failed = false;
      for (i64 l0 = 0; l0 < K; l0 += kb) {
        const i64 kk = min(kb, K - l0);
        desc.copy_a_ext(EXT_OP_SPLIT3, la, nullptr, nullptr, nullptr, &mm, &kk, a_block(i0, l0), &lda2,
                        reinterpret_cast<void* const*>(ap), &desc.a_panel_len, nullptr);
        const R* block_beta = l0 == 0 ? &zero : &one;
        for (i64 j0 = 0; j0 < N; j0 += nb) {
          const i64 nn = min(nb, N - j0);
          desc.copy_b_ext(EXT_OP_SPLIT3, lb, nullptr, nullptr, nullptr, &kk, &nn, b_block(l0, j0), &ldb2,
                          reinterpret_cast<void* const*>(bp), &desc.b_panel_len, nullptr);
          for (int p = 0; p < 3; ++p)
            failed |= E::real_par(la, lb, &mm, &nn, &kk, &one, ap[p], &desc.a_panel_len, bp[p], &desc.b_panel_len,
                                  block_beta, pp[p] + mm * j0, &mm, GEMM_STRATEGY_64, &desc) != 0;
        }
      }
      if (failed)  // planes not formed: these rows through the complex entry
        E::complex_entry(transa, transb, &mm, n, k, alpha, ta == opt::trans::n ? a + i0 : a + lda_v * i0, lda, b, ldb,
                         beta, c + i0, ldc);
      else
        merge_engine<R>(mm, N, pp[0], pp[1], pp[2], c + i0, ldc_v, alpha_v, beta_v);
    }
    pblock.release();
    ablock.release();
    bblock.release();
    return;
  }

  // Entry path: plain column-major planes multiplied by the real entry with letters "n", "n".
  using packer = void (*)(i64, i64, const C*, i64, i64, i64, R*, R*, R*);
  const auto pick = [](opt::trans t) -> packer {
    if (t == opt::trans::n) return pack_planes<R, opt::trans::n>;
    if (t == opt::trans::t) return pack_planes<R, opt::trans::t>;
    return pack_planes<R, opt::trans::c>;
  };
  const packer pack_a = pick(ta), pack_b = pick(tb);
  scratch ablock(std::size_t(3 * mb * kb * i64(sizeof(R))), 128);
  scratch bblock(std::size_t(3 * kb * nb * i64(sizeof(R))), 128);
  scratch pblock(std::size_t(3 * mb * N * i64(sizeof(R))), 128);
  if (refused(ablock) || refused(bblock) || refused(pblock)) {
    pblock.release();
    ablock.release();
    bblock.release();
    return whole_complex();
  }
  R* const ap[3] = {ablock.as<R>(), ablock.as<R>() + mb * kb, ablock.as<R>() + 2 * mb * kb};
  R* const bp[3] = {bblock.as<R>(), bblock.as<R>() + kb * nb, bblock.as<R>() + 2 * kb * nb};
  R* const pp[3] = {pblock.as<R>(), pblock.as<R>() + mb * N, pblock.as<R>() + 2 * mb * N};
  for (i64 i0 = 0; i0 < M; i0 += mb) {
    const i64 mm = min(mb, M - i0);
    for (i64 l0 = 0; l0 < K; l0 += kb) {
      i64 kk = min(kb, K - l0);
      pack_a(mm, kk, a, lda_v, i0, l0, ap[0], ap[1], ap[2]);
      const R* block_beta = l0 == 0 ? &zero : &one;
      for (i64 j0 = 0; j0 < N; j0 += nb) {
        i64 nn = min(nb, N - j0);
        pack_b(kk, nn, b, ldb_v, l0, j0, bp[0], bp[1], bp[2]);
        for (int p = 0; p < 3; ++p)
          E::real_entry("n", "n", &mm, &nn, &kk, &one, ap[p], &mm, bp[p], &kk, block_beta, pp[p] + mm * j0, &mm);
      }
    }
    merge_entry<R>(mm, N, pp[0], pp[1], pp[2], c + i0, ldc_v, alpha_v, beta_v);
  }
  pblock.release();
  ablock.release();
  bblock.release();
}

}  // namespace vek::gemm3m
