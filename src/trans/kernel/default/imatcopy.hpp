// In-place scaled transposition, AB := alpha·op(AB), read with leading dimension lda and written
// back with ldb: the entry's choice between the square and the general path, the square kernels
// (scaling, conjugate transposition, transposition through the threading layer, the block kernel
// or an element loop), the per-thread square body and its block runs, and the general kernels
// (a line copy in a safe direction, and transposition by following the cycles of the index
// permutation without work memory).
#pragma once

#include "trans/kernel/default/trans_common.hpp"
#include "trans/kernel/default/workers/sqtrans.hpp"

namespace vek::trans {

// ---- the threading layer's entries and the per-thread bodies handed to them, by type ----
inline std::int32_t square_t_par(u64 n, float* ab, u64 lda) {
  return vek_trans_vek_simatcopy_square_t_par(n, ab, lda, &vek_trans_qj_vek_simatcopy_square_t_team);
}
inline std::int32_t square_t_par(u64 n, double* ab, u64 lda) {
  return vek_trans_vek_dimatcopy_square_t_par(n, ab, lda, &vek_trans_qj_vek_dimatcopy_square_t_team);
}
inline std::int32_t square_t_par(u64 n, vek_complex8* ab, u64 lda) {
  return vek_trans_vek_cimatcopy_square_t_par(n, ab, lda, &vek_trans_qj_vek_cimatcopy_square_t_team);
}
inline std::int32_t square_t_par(u64 n, vek_complex16* ab, u64 lda) {
  return vek_trans_vek_zimatcopy_square_t_par(n, ab, lda, &vek_trans_qj_vek_zimatcopy_square_t_team);
}

// ---- square scaling: AB(i, j) = alpha·op(AB(i, j)), leading dimension n, always multiplied ----
template <class T, bool Conj>
void imatcopy_square_n(u64 n, T* ab, T alpha) {
  constexpr int k = per_reg<T>;
  const elementwise<T, apply::scale, Conj> f(alpha);
  for (u64 i = 0; i < n; ++i) {
    T* line = ab + i * n;
    u64 j = 0;
    for (; j + 2 * k <= n; j += 2 * k) {
      const vreg<T> v0 = vload(line + j), v1 = vload(line + j + k);
      vstore(line + j, f(v0));
      vstore(line + j + k, f(v1));
    }
    for (; j < n; ++j) line[j] = f(line[j]);
  }
}

// The element loop of the square transpositions: for i, and j ≤ i, read AB(i, j) and AB(j, i),
// then write each scaled into the other's place (a diagonal element once).
template <class T, bool Conj>
void square_swap_scaled(u64 n, T* ab, u64 lda, T alpha) {
  const elementwise<T, apply::scale, Conj> f(alpha);
  for (u64 i = 0; i < n; ++i)
    for (u64 j = 0; j <= i; ++j) {
      const T x = ab[i * lda + j], y = ab[j * lda + i];
      ab[i * lda + j] = f(y);
      ab[j * lda + i] = f(x);
    }
}

// AB := alpha·conj(AB)ᵀ, leading dimension n.
template <class T>
void imatcopy_square_c(u64 n, T* ab, T alpha) {
  square_swap_scaled<T, true>(n, ab, n, alpha);
}

// AB := alpha·ABᵀ, leading dimension lda. With alpha one: the threading layer above 64, then the
// block kernel; whatever they leave to it goes to the element loop, which multiplies even by one.
template <class T>
void imatcopy_square_t(u64 n, T* ab, u64 lda, T alpha) {
  if (is_one(alpha)) {
    if (n > 64 && square_t_par(n, ab, lda) != 0) return;
    if (sq::sqtrans(ab, n, lda) == 0) return;
  }
  square_swap_scaled<T, false>(n, ab, lda, alpha);
}

// A run of block exchanges: with p = q and count > 0 the block at p is transposed in place and
// the blocks k·b lines below p trade with those k·b elements right of q for k = 1 .. count - 1;
// otherwise the same exchange for k = 0 .. count - 1.
template <class T>
void imatcopy_square_t_64x64n(T* p, T* q, u64 lda, u64 count) {
  constexpr u64 b = sq::block<T>;
  u64 k = 0;
  if (p == q && count > 0) {
    sq::transpose_block(p, lda);
    k = 1;
  }
  for (; k < count; ++k) {
    if (k + 2 < count) {
      sq::prefetch_block(p + (k + 2) * b * lda, lda);
      sq::prefetch_block(q + (k + 2) * b, lda);
    }
    sq::exchange(p + k * b * lda, q + k * b, lda);
  }
}

// One thread's share of AB := ABᵀ on the leading b·⌊n/b⌋ square: block rows t, t + T, ... With
// h = ⌊nb/2⌋, a row g < h takes its diagonal block and the pairs (g, g + 1) .. (g, g + h); a
// row g ≥ h its diagonal block, the pairs (g, g + 1) .. (g, nb - 1) and (0, g) .. (g - h - 1, g).
// Every pair of distinct block indices is exchanged once over all thread indices.
template <class T>
void imatcopy_square_t_team(u64 n, T* ab, u64 lda, std::int32_t t, std::int32_t threads) {
  constexpr u64 b = sq::block<T>;
  if (t < 0 || threads <= 0) return;
  const u64 nb = n / b, h = nb / 2;
  const auto at = [&](u64 i, u64 j) { return ab + i * lda + j; };
  u64 g = static_cast<u64>(t);
  for (; g < h; g += static_cast<u64>(threads))
    imatcopy_square_t_64x64n(at(b * g, b * g), at(b * g, b * g), lda, h + 1);
  for (; g < nb; g += static_cast<u64>(threads)) {
    imatcopy_square_t_64x64n(at(b * g, b * g), at(b * g, b * g), lda, nb - g);
    imatcopy_square_t_64x64n(at(0, b * g), at(b * g, 0), lda, g - h);
  }
}

// ---- general copy to a new leading dimension: B(i, j) = alpha·op(A(i, j)) ----
// Growing the leading dimension walks backwards from the last element, shrinking or keeping it
// walks forwards, so no element is overwritten before it is read.
template <class T, bool Conj>
void imatcopy_mipt_n(u64 p, u64 q, T* ab, u64 lda, u64 ldb, T alpha) {
  const elementwise<T, apply::scale, Conj> f(alpha);
  if (lda < ldb) {
    for (u64 i = p; i-- > 0;)
      for (u64 j = q; j-- > 0;) ab[i * ldb + j] = f(ab[i * lda + j]);
  } else {
    for (u64 i = 0; i < p; ++i)
      for (u64 j = 0; j < q; ++j) ab[i * ldb + j] = f(ab[i * lda + j]);
  }
}

// ---- general transposition by cycle following: B(j, i) = alpha·op(A(i, j)) ----
// next(f) = ⌊f/lda⌋ + ldb·(f mod lda) takes element j of line i (index i·lda + j) to its place
// i + j·ldb. Each cycle is walked from its smallest source index; a value is carried along the
// cycle and stored only where it comes from a source index, so places outside the result keep
// their contents and every element is multiplied exactly once.
template <class T, bool Conj>
void imatcopy_mipt_t(u64 p, u64 q, T* ab, u64 lda, u64 ldb, T alpha) {
  const elementwise<T, apply::scale, Conj> f(alpha);
  const auto next = [&](u64 x) { return x / lda + ldb * (x % lda); };
  const auto is_source = [&](u64 x) { return x % lda < q && x / lda < p; };
  for (u64 i = 0; i < p; ++i)
    for (u64 j = 0; j < q; ++j) {
      const u64 s = i * lda + j;
      u64 x = next(s);
      while (!(x <= s && x % lda < q)) x = next(x);
      if (x != s) continue;  // the cycle holds a smaller source index: already done
      T carried = ab[s];
      bool valid = true;
      x = s;
      do {
        x = next(x);
        const bool next_valid = is_source(x);
        T next_value{};
        if (next_valid) next_value = ab[x];
        if (valid) ab[x] = f(carried);
        carried = next_value;
        valid = next_valid;
      } while (x != s);
    }
}

// ---- entry ----
template <class T>
void imatcopy(char ordering, char trans, u64 rows, u64 cols, T alpha, T* ab, u64 lda, u64 ldb) {
  if (rows == 0 || cols == 0) return;
  op o;
  if (!parse_op<T>(trans, o)) return;
  if (o == op::t) {
    if (rows == cols && lda == ldb) {
      imatcopy_square_t(rows, ab, lda, alpha);
      return;
    }
  } else if (rows == cols && cols == lda && lda == ldb) {
    switch (o) {
      case op::n: imatcopy_square_n<T, false>(rows, ab, alpha); break;
      case op::r: imatcopy_square_n<T, true>(rows, ab, alpha); break;
      default: imatcopy_square_c(rows, ab, alpha); break;
    }
    return;
  }
  u64 p, q;
  if (!row_major_view(ordering, rows, cols, p, q)) return;
  switch (o) {
    case op::n: imatcopy_mipt_n<T, false>(p, q, ab, lda, ldb, alpha); break;
    case op::r: imatcopy_mipt_n<T, true>(p, q, ab, lda, ldb, alpha); break;
    case op::t: imatcopy_mipt_t<T, false>(p, q, ab, lda, ldb, alpha); break;
    case op::c: imatcopy_mipt_t<T, true>(p, q, ab, lda, ldb, alpha); break;
  }
}

}  // namespace vek::trans
