// The right-side triangular multiply B := alpha*B*op(A) on a GEMM engine, for any real value type:
// the small-n kernels, the blocked piece of one diagonal block and the blocked walk.
//
// Write t(k, j) for op(A)(k, j) (A(k, j), or A(j, k) with the transpose). New column j is the sum
// over k of t(k, j)*b_k: k >= j when op(A) is lower (A lower untransposed, A upper transposed),
// k <= j when it is upper. Every multiplier is alpha*t(k, j), or t(k, j) when alpha is exactly 1
// (a NaN alpha is not 1); the diagonal term is d*b_j with d = alpha*A(j, j) (non-unit) or alpha
// (unit), or b_j itself for a unit diagonal with alpha 1. A sum starts from its first term and
// adds the others one at a time, each operation rounded:
//   op(A) lower, every n:      diagonal term, then k = j+1, j+2, ..., n-1
//   op(A) upper, n <= 8:       k = 0, 1, ..., j-1, then the diagonal term
//   op(A) upper, n > 8:        diagonal term, then k = 0 .. j-1 (A upper) or j-1 .. 0 (A lower,
//                              transposed): the order of the column loop below
// A column whose sum holds only b_j itself is never written. n <= 0 or m <= 0 returns before
// anything of A or B is read (no multiplier formed, nothing called). n = 1 goes to the scaling route
// (factor alpha*A(0, 0), A(0, 0), or alpha; nothing for a unit diagonal with alpha 1), the unit
// diagonal with n = 2 and alpha 1 to the axpy route.
//
// n = 1 .. 8 (straight line): the multipliers are formed once; rows go a register of lanes at a
// time, then one at a time, all old values of a row group read before its new values are stored.
// n > 8 (column loop): one pass over the rows per term, columns finished in an order that reads
// every source column before it changes.
//
// Blocked piece (one diagonal block, any n, the caller's descriptor holding the work block):
// n <= 4 is one kernel call. Otherwise rows go in chunks of `chunk_rows`; in each chunk the
// 4-column steps are taken in the direction of the coupling (forward for op(A) lower), the kernel
// applies the step's own triangle, the first step is followed by one packing of alpha times all n
// columns of the chunk as they came in, and one loop-strategy-8 engine call per step adds
//     B_step += (alpha*B_in(columns still unchanged)) * op(A)(those columns, step).
// The engine runs the depth rounded up to its unroll kr (4 for the real engines): when the
// unchanged columns of a backward step end short of a multiple of kr, the packed columns after
// them up to that multiple (the step's own, already used) are set to +0 first, so that no value in
// them reaches the product through the zero padding of the triangle operand. (After the last
// packed column of a chunk, as in a forward step or a short block, the packing itself stores zero
// k-steps up to the next multiple of kr.)
//
// Blocked walk (n > 8): blocks of `block_cols` columns in the same direction; for a block J with
// finished blocks, every row chunk of J is packed once with alpha folded in and added by one
// strategy-8 call into every finished block, nearest the start first; then the blocked piece
// applies J's diagonal block. Updates read J before the piece rewrites it.
//
// Parameters (struct `Engine`):
//   using value = T;                         float or double
//   static constexpr i64 mr;                 rows of one packed panel of the engine's A layout
//   using reg = sse::reg<T>;                 register of sse::lanes<T> lanes for the row groups
//   static int32_t api_support();
//   static int32_t get_kernel(int32_t index, gemm_kernel_desc*);
//   static void set_blks_size(i64 mb, i64 nb, i64 kb, gemm_kernel_desc*);
//   static void par(ta, tb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc, strategy, desc);
//                                            status not needed: strategy 8 completes the
//                                            product without buffers when its block is refused
//   static void scal(i64 m, T factor, T* x); x(0..m-1) *= factor  (sscal / dscal)
//   static void axpy(i64 m, T t, const T* x, T* y); y += t*x      (the core's saxpy / daxpy)
//   static constexpr i64 chunk_rows;        optional: rows of a chunk, else 512
//   static constexpr i64 kr;                optional: the depth unroll of the engine, else 4
// and (struct `Member`): static constexpr bool upper, transposed;  of A as stored;
//   static constexpr bool conjugated;       optional: op(A) is the conjugate transpose
// The blocked piece and walk (right_multiply_walk) take the small-n kernel as a parameter, so
// that other value types bring their own kernels to the same walk.
#pragma once

#include <cstdint>
#include <type_traits>

#include "blas/kernel/qj/level3/r9d/tri_right_solve.hpp"
#include "blas/kernel/qj/level3/r9d/tri_span.hpp"
#include "common/gemm_desc.h"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scratch.hpp"
#include "common/serv.h"
#include "common/sse.hpp"
#include "common/unaligned.hpp"
#include "common/vek_types.hpp"

namespace vek::tri {

inline constexpr i64 multiply_chunk_rows = 512, multiply_block_cols = 128, multiply_step_cols = 4;

// The depth unroll of the engine's strategy-8 product: Engine::kr, else 4.
template <class Engine>
constexpr i64 k_unroll_of() {
  if constexpr (requires { Engine::kr; })
    return Engine::kr;
  else
    return 4;
}

// The work block of the blocked multiply: kernel-table entry 0, blocks (512, 0, 128), one A
// buffer of 512 x 128 elements held by `work`. False when the engine offers no strategy 8 or no
// usable block came (a refused block that is not null is still released by the guard).
template <class Engine>
bool take_multiply_block(gemm_kernel_desc* d, scratch& work, const char* name) {
  if (Engine::api_support() == 0) return false;
  Engine::get_kernel(0, d);
  if ((d->strategies & GEMM_STRATEGY_8) == 0) return false;
  constexpr i64 rows = chunk_rows_of<Engine>(multiply_chunk_rows);
  Engine::set_blks_size(rows, 0, multiply_block_cols, d);
  const i64 mb = rows, nb = 0, kb = multiply_block_cols;
  d->get_bufs_size(GEMM_BUFS_A, GEMM_SIZE_CLAMPED, &mb, &nb, &kb, d);
  void* block = nullptr;
  d->get_bufs(GEMM_BUFS_A, &block, d);
  work.adopt(block);
  return vek_serv_check_ptr(block, name) == 0 && d->a_buf != nullptr;
}

// The blocked piece of one diagonal block, the blocked walk and the right side of the entry, over
// the small-n kernel `Kernels::kernel` of the member (see the header comment).
template <class Engine, class Member, class Kernels>
struct right_multiply_walk {
  using T = typename Engine::value;
  static constexpr bool lower = Member::upper == Member::transposed;  // op(A) lower
  static constexpr bool transposed = Member::transposed;
  static constexpr i64 chunk_rows = chunk_rows_of<Engine>(multiply_chunk_rows);
  // The engine's depth unroll: it runs the depth of a packed operand rounded up to this.
  static constexpr i64 k_round = k_unroll_of<Engine>();

  static constexpr T one_v = T(1);

  static void pack(gemm_kernel_desc* d, i64 rows, i64 cols, const T* b, i64 ldb, const T* alpha) {
    d->copy_a_n(&rows, &cols, b, &ldb, static_cast<T*>(d->a_buf), &d->a_panel_len, alpha);
  }

  // +0 into packed columns c0..c1-1 of every panel of `rows` rows.
  static void clear_columns(gemm_kernel_desc* d, i64 rows, i64 c0, i64 c1) {
    T* const buf = static_cast<T*>(d->a_buf);
    for (i64 p = 0; p * Engine::mr < rows; ++p)
      for (i64 c = c0; c < c1; ++c)
        for (i64 r = 0; r < Engine::mr; ++r) buf[p * d->a_panel_len + c * Engine::mr + r] = T{};
  }

  static void update(gemm_kernel_desc* d, i64 rows, i64 w, i64 k, const T* alpha, const T* panel, const T* tri,
                     i64 lda, T* c, i64 ldb) {
    Engine::set_blks_size(0, 0, 0, d);
    Engine::par("N", coupling_letter<Member>(), rows, w, k, alpha, panel, d->a_panel_len, tri, lda, &one_v, c, ldb, 8,
                d);
  }

  static void piece(const char* diag, i64 m, i64 n, const T* alpha, const T* a, i64 lda, T* b, i64 ldb,
                    gemm_kernel_desc* d) {
    if (n <= multiply_step_cols) {
      Kernels::kernel(diag, m, n, alpha, a, lda, b, ldb);
      return;
    }
    if (m <= 0) return;
    if constexpr (checks_piece_descriptor<Engine>()) {
      if (!holds_chunk<T>(d, Engine::mr, m < chunk_rows ? m : chunk_rows, n, 2)) {
        Kernels::kernel(diag, m, n, alpha, a, lda, b, ldb);
        return;
      }
    }
    const i64 steps = (n + multiply_step_cols - 1) / multiply_step_cols;
    T* const buf = static_cast<T*>(d->a_buf);
    for (i64 r0 = 0; r0 < m; r0 += chunk_rows) {
      const i64 rows = m - r0 < chunk_rows ? m - r0 : chunk_rows;
      T* const br = b + r0;
      for (i64 q = 0; q < steps; ++q) {
        const block_span st = span_of_block(q, multiply_step_cols, n, lower);
        const i64 i = st.s;
        Kernels::kernel(diag, rows, st.w, alpha, a + i * (lda + 1), lda, br + i * ldb, ldb);
        if (q == 0) pack(d, rows, n, br, ldb, alpha);
        if (st.rest_n == 0) continue;
        if (lower) {
          update(d, rows, multiply_step_cols, st.rest_n, alpha, buf + Engine::mr * (i + multiply_step_cols),
                 coupling_at(a, lda, transposed, i + multiply_step_cols, i), lda, br + i * ldb, ldb);
        } else {
          const i64 round = (i + k_round - 1) / k_round * k_round;
          if (round > i) clear_columns(d, rows, i, round);
          update(d, rows, multiply_step_cols, i, alpha, buf, coupling_at(a, lda, transposed, 0, i), lda,
                 br + i * ldb, ldb);
        }
      }
    }
  }

  static void blocked(const char* diag, i64 m, i64 n, const T* alpha, const T* a, i64 lda, T* b, i64 ldb,
                      gemm_kernel_desc* d) {
    const i64 blocks = (n + multiply_block_cols - 1) / multiply_block_cols;
    for (i64 q = 0; q < blocks; ++q) {
      const block_span J = span_of_block(q, multiply_block_cols, n, lower);
      if (q > 0) {
        for (i64 i0 = 0; i0 < m; i0 += chunk_rows) {
          const i64 rows = m - i0 < chunk_rows ? m - i0 : chunk_rows;
          pack(d, rows, J.w, b + i0 + J.s * ldb, ldb, alpha);
          for (i64 r = 0; r < q; ++r) {
            const block_span K = span_of_block(r, multiply_block_cols, n, lower);
            update(d, rows, K.w, J.w, alpha, static_cast<T*>(d->a_buf), coupling_at(a, lda, transposed, J.s, K.s),
                   lda, b + i0 + K.s * ldb, ldb);
          }
        }
      }
      piece(diag, m, J.w, alpha, a + J.s * (lda + 1), lda, b + J.s * ldb, ldb, d);
    }
  }

  // The right side of the entry: n <= 8 straight to the kernel; wider problems blocked over one
  // work block, or by the kernel's column loop on the whole problem when no block can be had.
  static void right_side(const char* diag, i64 m, i64 n, const T* alpha, const T* a, i64 lda, T* b, i64 ldb,
                         gemm_kernel_desc* d, const char* name) {
    if (n <= 8) {
      Kernels::kernel(diag, m, n, alpha, a, lda, b, ldb);
      return;
    }
    scratch work;
    if (!take_multiply_block<Engine>(d, work, name)) {
      Kernels::kernel(diag, m, n, alpha, a, lda, b, ldb);
      return;
    }
    blocked(diag, m, n, alpha, a, lda, b, ldb, d);
  }
};

template <class Engine, class Member>
struct right_multiply : right_multiply_walk<Engine, Member, right_multiply<Engine, Member>> {
  using T = typename Engine::value;
  using R = typename Engine::reg;
  static constexpr int L = sse::lanes<T>;
  static constexpr bool lower = Member::upper == Member::transposed;  // op(A) lower
  static constexpr bool transposed = Member::transposed;

  static VEK_INLINE T t_of(const T* a, i64 lda, i64 k, i64 j) { return transposed ? a[j + k * lda] : a[k + j * lda]; }

  // ---- straight-line cases, n = 2 .. 8 ----
  struct one {
    using V = T;
    static VEK_INLINE V ld(const T* p) { return vek::load(p); }
    static VEK_INLINE void st(T* p, V v) { vek::store(p, v); }
    static VEK_INLINE V splat(T x) { return x; }
    static VEK_INLINE V mul(V a, V b) { return a * b; }
    static VEK_INLINE V add(V a, V b) { return a + b; }
  };
  struct lanes {
    using V = R;
    static VEK_INLINE V ld(const T* p) { return sse::loadu(p); }
    static VEK_INLINE void st(T* p, V v) { sse::storeu(p, v); }
    static VEK_INLINE V splat(T x) { return sse::splat(x); }
    static VEK_INLINE V mul(V a, V b) { return sse::mul(a, b); }
    static VEK_INLINE V add(V a, V b) { return sse::add(a, b); }
  };

  // Diag: 0 the diagonal term is b_j itself, 1 it is c[j][j]*b_j.
  template <int N, bool Scaled>
  struct fixed {
    // Term idx (0-based) of column j's sum: the summation index k.
    static constexpr int term(int j, int idx) { return lower ? j + idx : idx; }
    static constexpr int terms(int j) { return lower ? N - j : j + 1; }
    static constexpr bool written(int j) { return Scaled || terms(j) > 1; }

    template <class P>
    static VEK_INLINE void rows(T* b, i64 ldb, const T (&c)[N][N]) {
      typename P::V x[N];
      vek::static_for<N>([&](auto jc) VEK_INLINE_LAMBDA { x[jc] = P::ld(b + jc * ldb); });
      vek::static_for<N>([&](auto jc) VEK_INLINE_LAMBDA {
        constexpr int j = jc;
        if constexpr (written(j)) {
          auto product = [&](auto kc) VEK_INLINE_LAMBDA {
            constexpr int k = kc;
            if constexpr (k == j && !Scaled)
              return x[j];
            else
              return P::mul(P::splat(c[k][j]), x[k]);
          };
          auto s = product(std::integral_constant<int, term(j, 0)>{});
          vek::static_for<terms(j) - 1>([&](auto ic) VEK_INLINE_LAMBDA {
            s = P::add(s, product(std::integral_constant<int, term(j, ic + 1)>{}));
          });
          P::st(b + j * ldb, s);
        }
      });
    }

    // c[k][j]: the multiplier of b_k in column j; c[j][j] the diagonal factor.
    static void run(bool unit, i64 m, T alpha, bool alpha_one, const T* a, i64 lda, T* b, i64 ldb) {
      T c[N][N] = {};
      for (int j = 0; j < N; ++j)
        for (int k = 0; k < N; ++k) {
          if (lower ? k < j : k > j) continue;
          if (k == j) {
            c[j][j] = unit ? alpha : (alpha_one ? a[j + j * lda] : alpha * a[j + j * lda]);
          } else {
            const T t = t_of(a, lda, k, j);
            c[k][j] = alpha_one ? t : alpha * t;
          }
        }
      if (m <= 0) return;
      i64 i = 0;
      for (; i + L <= m; i += L) rows<lanes>(b + i, ldb, c);
      for (; i < m; ++i) rows<one>(b + i, ldb, c);
    }
  };

  template <int N>
  static void fixed_n(bool unit, i64 m, T alpha, const T* a, i64 lda, T* b, i64 ldb) {
    const bool alpha_one = alpha == T(1);
    if (unit && alpha_one)
      fixed<N, false>::run(unit, m, alpha, alpha_one, a, lda, b, ldb);
    else
      fixed<N, true>::run(unit, m, alpha, alpha_one, a, lda, b, ldb);
  }

  // ---- the column loop, n > 8 ----
  static void scale(T* col, i64 m, T f) {
    i64 i = 0;
    const R fv = sse::splat(f);
    for (; i + L <= m; i += L) sse::storeu(col + i, sse::mul(fv, sse::loadu(col + i)));
    for (; i < m; ++i) vek::store(col + i, f * vek::load(col, i));
  }
  // col := col + t*x.
  static void add_scaled(T* col, const T* x, i64 m, T t) {
    i64 i = 0;
    const R tv = sse::splat(t);
    for (; i + L <= m; i += L) sse::storeu(col + i, sse::add(sse::loadu(col + i), sse::mul(tv, sse::loadu(x + i))));
    for (; i < m; ++i) vek::store(col + i, vek::load(col, i) + t * vek::load(x, i));
  }

  static void general(bool unit, i64 m, i64 n, T alpha, const T* a, i64 lda, T* b, i64 ldb) {
    const bool alpha_one = alpha == T(1);
    auto col = [&](i64 j) { return b + j * ldb; };
    auto diagonal = [&](i64 j) {
      if (unit) {
        if (!alpha_one && m > 0) scale(col(j), m, alpha);
      } else {
        const T d = alpha * a[j + j * lda];
        if (!(d == T(1)) && m > 0) scale(col(j), m, d);
      }
    };
    auto add = [&](i64 target, i64 source) {
      const T c = alpha * t_of(a, lda, source, target);
      if (m > 0) add_scaled(col(target), col(source), m, c);
    };
    if constexpr (lower) {
      // Column j needs the old columns j..n-1: finish columns 0, 1, ... in turn.
      for (i64 j = 0; j < n; ++j) {
        diagonal(j);
        for (i64 k = j + 1; k < n; ++k) add(j, k);
      }
    } else if constexpr (!transposed) {
      // Column j needs the old columns 0..j: finish columns n-1, n-2, ... in turn.
      for (i64 j = n - 1; j >= 0; --j) {
        diagonal(j);
        for (i64 k = 0; k < j; ++k) add(j, k);
      }
    } else {
      // From the last column: scale column k, then add it into every later column.
      for (i64 k = n - 1; k >= 0; --k) {
        for (i64 j = k + 1; j < n; ++j) add(j, k);
        diagonal(k);
      }
    }
  }

  // The small-n kernel, any n.
  static void kernel(const char* diag, i64 m, i64 n, const T* alpha_p, const T* a, i64 lda, T* b, i64 ldb) {
    if (n <= 0 || m <= 0) return;  // an empty B: nothing of A or B is read
    const bool unit = opt::decode_diag(*diag) == opt::diag::unit;
    const T alpha = *alpha_p;
    const bool alpha_one = alpha == T(1);
    if (n > 8) {
      general(unit, m, n, alpha, a, lda, b, ldb);
      return;
    }
    if (n == 1) {
      if (unit) {
        if (!alpha_one) Engine::scal(m, alpha, b);
      } else {
        Engine::scal(m, alpha_one ? a[0] : alpha * a[0], b);
      }
      return;
    }
    if (n == 2 && unit && alpha_one) {
      const T t = Member::upper ? a[0 + 1 * lda] : a[1 + 0 * lda];
      if (lower)
        Engine::axpy(m, t, b + ldb, b);  // column 0 += t*column 1
      else
        Engine::axpy(m, t, b, b + ldb);  // column 1 += t*column 0
      return;
    }
    switch (n) {
      case 2: fixed_n<2>(unit, m, alpha, a, lda, b, ldb); break;
      case 3: fixed_n<3>(unit, m, alpha, a, lda, b, ldb); break;
      case 4: fixed_n<4>(unit, m, alpha, a, lda, b, ldb); break;
      case 5: fixed_n<5>(unit, m, alpha, a, lda, b, ldb); break;
      case 6: fixed_n<6>(unit, m, alpha, a, lda, b, ldb); break;
      case 7: fixed_n<7>(unit, m, alpha, a, lda, b, ldb); break;
      case 8: fixed_n<8>(unit, m, alpha, a, lda, b, ldb); break;
      default: break;
    }
  }

};

// The four members of a family: the triangle and transposition of A as stored.
template <bool Upper, bool Transposed>
struct multiply_member {
  static constexpr bool upper = Upper, transposed = Transposed;
};
namespace multiply_members {
using rln = multiply_member<false, false>;
using rlt = multiply_member<false, true>;
using run = multiply_member<true, false>;
using rut = multiply_member<true, true>;
}  // namespace multiply_members

}  // namespace vek::tri
