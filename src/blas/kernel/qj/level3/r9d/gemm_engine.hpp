// The GEMM entry and the blocked loop engine, written once for the real value types.
//
// C := alpha*op(A)*op(B) + beta*C. The entry sends tiny products to the small-matrix kernels,
// products below one register block to the plain unpacked GEMM, and all others to the loop
// engine on a descriptor loaded for the processor. The engine cuts the product into blocks,
// packs them through the descriptor's packing slots and hands each block to the descriptor's
// micro-kernel slot; the eight loop strategies differ in the order of the blocking loops and in
// which operands arrive already packed by the caller.
//
// Everything that depends on the value type comes in a rules record R:
//   value                                   the element type
//   small_min_mn, small_max_mn, small_max_k limits of the small-matrix road
//   takes_plain(d, m, n, k)                 the entry's choice of the plain GEMM for a loaded
//                                           descriptor
//   small(g), plain(g)                      the small-matrix dispatcher and the plain GEMM, on the
//                                           thirteen arguments g
//   mscale(m, n, beta, c, ldc)              the scaling of C
//   zero_desc, load_preferred               the type's descriptor operations
//   strategy_for(g, d), engine(g, s, d)     the type's strategy choice and its exported loop
//                                           engine
//   a_lane(set, r), b_tail_width(set, rc)   the packed formats of kernel set `set`: the lane of
//                                           row r inside an A panel, the width of a B panel that
//                                           holds the last rc < nr columns
//
// A complex rules record (complex_values = true) also brings `arith`, the scalar operations on its
// element type (see real_arith), and changes four things: the conjugate transpose is an op of its
// own (the descriptor's 'C' packers), strategies 4 and 16 are refused (the complex kernels read B
// only packed), strategy 128 scales C before the product like the others, and strategy 64 always
// adds the product to C (its kernels add whatever beta they are handed).
//
// Alpha enters through the packing of A (or through the caller's packed operands); beta is
// applied to C once before the product, except in strategy 64, which hands the caller's beta to
// the micro-kernel, and strategy 128, which leaves a beta of zero to the first depth block.
#pragma once

#include <cstdint>

#include "common/gemm_desc.h"
#include "common/serv.h"
#include "common/gemm_common.hpp"
#include "common/scalar.hpp"
#include "common/scratch.hpp"
#include "common/vek_types.hpp"

namespace vek::gemm_engine {

inline i64 min(i64 x, i64 y) { return x < y ? x : y; }

// Scalar operations of the engine on a real element type: the vek:: scalar functions, one
// rounding each.
template <class T>
struct real_arith {
  static constexpr T zero() { return zero_of<T>(); }
  static constexpr T one() { return one_of<T>(); }
  static bool is_zero(const T& x) { return vek::is_zero(x); }
  static bool is_one(const T& x) { return vek::is_one(x); }
  static T conj(const T& x) { return vek::conj(x); }
  // alpha times an element of op(A), as the A packers form it.
  static T scaled(const T& alpha, const T& x) { return vek::mul(alpha, x); }
  // s + a*b: one step of a sum over the depth.
  static T add_product(const T& s, const T& a, const T& b) { return vek::add(s, vek::mul(a, b)); }
  static T add(const T& x, const T& y) { return vek::add(x, y); }
};

// Rules records of complex element types.
template <class R>
concept complex_rules = requires { requires R::complex_values; };

template <class R>
struct arith_of {
  using type = real_arith<typename R::value>;
};
template <complex_rules R>
struct arith_of<R> {
  using type = typename R::arith;
};
template <class R>
using arith_t = typename arith_of<R>::type;

using vek::raise_to;

// The thirteen GEMM arguments as received, all by address.
template <class T>
struct gemm_args {
  const char* transa;
  const char* transb;
  const i64* m;
  const i64* n;
  const i64* k;
  const T* alpha;
  const T* a;
  const i64* lda;
  const T* b;
  const i64* ldb;
  const T* beta;
  T* c;
  const i64* ldc;
};

// ---- reading operands without buffers ----
// When the work block cannot be had, strategies 8, 16, 32 and 64 still complete the product by
// reading every operand where it lies: the caller's matrices in their own layout, the caller's
// packed operands in the packed format of the loaded kernel set.

// op(A)(i, l) of the caller's A, times alpha: the value the A packers would have stored.
template <class T, class A = real_arith<T>>
struct stored_a {
  const T* a;
  i64 lda;
  bool as_is, conj;
  T alpha;
  T operator()(i64 i, i64 l) const {
    if (as_is) return A::scaled(alpha, a[i + l * lda]);
    return A::scaled(alpha, conj ? A::conj(a[l + i * lda]) : a[l + i * lda]);
  }
};

// op(B)(l, j) of the caller's B.
template <class T, class A = real_arith<T>>
struct stored_b {
  const T* b;
  i64 ldb;
  bool as_is, conj;
  T operator()(i64 l, i64 j) const {
    if (as_is) return b[l + j * ldb];
    return conj ? A::conj(b[j + l * ldb]) : b[j + l * ldb];
  }
};

// Row i, depth l of a packed A block: panels of mr rows at distance dist, one k-step of mr
// values after the other, row i in lane a_lane(i mod mr) of its panel.
template <class R>
struct packed_a {
  const typename R::value* a;
  i64 dist, mr;
  i32 set;
  typename R::value operator()(i64 i, i64 l) const { return a[i / mr * dist + mr * l + R::a_lane(set, i % mr)]; }
};

// Depth l, column j of a packed B block of n columns: full panels of nr columns at distance
// dist, then one panel of the last rc columns, tail_width values per k-step.
template <class R>
struct packed_b {
  const typename R::value* b;
  i64 dist, nr, full, tail_width;  // full: the columns in full panels
  typename R::value operator()(i64 l, i64 j) const {
    if (j < full) return b[j / nr * dist + nr * l + j % nr];
    return b[full / nr * dist + tail_width * l + (j - full)];
  }
};

// The loop engine on one call: the arguments, the descriptor and the work block it holds.
template <class R>
class loop_engine {
 public:
  using T = typename R::value;
  using A = arith_t<R>;
  static constexpr bool complex = complex_rules<R>;
  // The real types read every letter but N as the transpose; the complex ones tell T from the
  // conjugate transpose (every letter but N and T).
  static constexpr opt::trans_rule letter_rule = complex ? opt::trans_rule::n_t_else_c : real_trans_rule;

  loop_engine(const gemm_args<T>& g, gemm_kernel_desc* d)
      : g_(g),
        d_(d),
        M_(*g.m),
        N_(*g.n),
        K_(*g.k),
        ta_(opt::decode_trans<letter_rule>(g.transa)),
        tb_(opt::decode_trans<letter_rule>(g.transb)),
        a_as_is_(ta_ == opt::trans::n),
        b_as_is_(tb_ == opt::trans::n),
        a_conj_(opt::conjugates(ta_)),
        b_conj_(opt::conjugates(tb_)) {}

  // Columns (nb), depth (kb), rows (mb). A is packed per row, depth and column block. With
  // b_packed B is packed once per column and depth block and the kernel runs the depth padded
  // to kr (strategy 2); otherwise the kernel reads B where it lies, over the true depth
  // (strategy 4).
  i32 columns_depth_rows(bool b_packed) {
    if (scale_c_first()) return 0;
    if (below_minimum() || !take_block(b_packed ? GEMM_BUFS_A_SCRATCH_B : GEMM_BUFS_A_SCRATCH, 0)) return plain(&one_);
    for (i64 j = 0; j < N_; j += d_->nb) {
      const i64 nc = min(d_->nb, N_ - j);
      for (i64 l = 0; l < K_; l += d_->kb) {
        const i64 kc = min(d_->kb, K_ - l);
        if (b_packed) pack_b(kc, nc, b_at(l, j), b_buf());
        for (i64 i = 0; i < M_; i += d_->mb) {
          const i64 mc = min(d_->mb, M_ - i);
          pack_a(mc, kc, a_at(i, l), a_buf());
          if (b_packed)
            kernel(mc, nc, raise_to(kc, d_->kr), &one_, a_buf(), &d_->a_panel_len, b_buf(), &d_->b_panel_len, &one_,
                   c_at(i, j), GEMM_B_PACKED);
          else
            kernel(mc, nc, kc, &one_, a_buf(), &d_->a_panel_len, b_at(l, j), g_.ldb, &one_, c_at(i, j),
                   GEMM_B_IN_PLACE);
        }
      }
    }
    return 0;
  }

  // Strategy 8: A packed by the caller over the whole depth (lda its panel distance); B packed
  // by the engine once per column block, over the whole depth in one step.
  i32 caller_a_packed_b() {
    if (scale_c_first()) return 0;
    if (!take_block(GEMM_BUFS_SCRATCH_B, K_)) return without_buffers(caller_packed_a(), callers_b(), false);
    for (i64 j = 0; j < N_; j += d_->nb) {
      const i64 nc = min(d_->nb, N_ - j);
      pack_b(K_, nc, b_at(0, j), b_buf());
      kernel(M_, nc, raise_to(K_, d_->kr), nullptr, g_.a, g_.lda, b_buf(), &d_->b_panel_len, &one_, c_at(0, j),
             GEMM_B_PACKED);
    }
    return 0;
  }

  // Strategy 16: A packed by the caller; the kernel reads B where it lies, one column block at a
  // time, over the true depth.
  i32 caller_a_b_in_place() {
    if (scale_c_first()) return 0;
    if (!take_block(GEMM_BUFS_SCRATCH, K_)) return without_buffers(caller_packed_a(), callers_b(), false);
    for (i64 j = 0; j < N_; j += d_->nb) {
      const i64 nc = min(d_->nb, N_ - j);
      kernel(M_, nc, K_, nullptr, g_.a, g_.lda, b_at(0, j), g_.ldb, &one_, c_at(0, j), GEMM_B_IN_PLACE);
    }
    return 0;
  }

  // Strategy 32: A packed by the engine once per row block, over the whole depth; B packed by
  // the caller (ldb its panel distance).
  i32 packed_a_caller_b() {
    if (scale_c_first()) return 0;
    if (!take_block(GEMM_BUFS_A_SCRATCH, K_)) return without_buffers(callers_a(), caller_packed_b(), false);
    for (i64 i = 0; i < M_; i += d_->mb) {
      const i64 mc = min(d_->mb, M_ - i);
      pack_a(mc, K_, a_at(i, 0), a_buf());
      kernel(mc, N_, raise_to(K_, d_->kr), nullptr, a_buf(), &d_->a_panel_len, g_.b, g_.ldb, &one_, c_at(i, 0),
             GEMM_B_PACKED);
    }
    return 0;
  }

  // Strategy 64: both operands packed by the caller; one kernel call over the whole depth with
  // the caller's alpha (never read) and beta (zero: C is stored, else added to). C is not scaled
  // here; with no depth, a zero beta still clears C.
  //
  // The complex kernels add whatever beta they get: nothing is stored, and without depth nothing
  // is done at all.
  i32 caller_packed_both() {
    if constexpr (complex) {
      if (K_ <= 0) return 0;
      if (!take_block(GEMM_BUFS_SCRATCH, K_)) return without_buffers(caller_packed_a(), caller_packed_b(), false);
      kernel(M_, N_, raise_to(K_, d_->kr), g_.alpha, g_.a, g_.lda, g_.b, g_.ldb, g_.beta, g_.c, GEMM_B_PACKED);
      return 0;
    }
    const bool store = A::is_zero(*g_.beta);
    if (K_ <= 0) {
      if (store) R::mscale(g_.m, g_.n, g_.beta, g_.c, g_.ldc);
      return 0;
    }
    if (!take_block(GEMM_BUFS_SCRATCH, K_)) return without_buffers(caller_packed_a(), caller_packed_b(), store);
    kernel(M_, N_, raise_to(K_, d_->kr), g_.alpha, g_.a, g_.lda, g_.b, g_.ldb, g_.beta, g_.c, GEMM_B_PACKED);
    return 0;
  }

  // Strategy 128: rows, depth, columns. The packed row block of the first column block is
  // packed one register group of rows at a time, each group followed at once by its kernel
  // call, and reused for the further column blocks. A zero beta is left to the first depth
  // block of every row block, which stores C without reading it. The complex types scale C
  // first, as the other strategies do, and run every depth block with beta 1.
  i32 rows_depth_columns() {
    const T beta = *g_.beta;
    T first_beta = one_;  // the beta of the first depth block of each row block
    if constexpr (complex) {
      if (scale_c_first()) return 0;
    } else {
      if (A::is_zero(beta))
        first_beta = A::zero();
      else if (!A::is_one(beta))
        R::mscale(g_.m, g_.n, g_.beta, g_.c, g_.ldc);
      if (A::is_zero(*g_.alpha) || K_ <= 0) {
        if (A::is_zero(beta)) R::mscale(g_.m, g_.n, g_.beta, g_.c, g_.ldc);
        return 0;
      }
    }
    if (below_minimum() || !take_block(GEMM_BUFS_A_SCRATCH_B, 0)) return plain(&first_beta);
    for (i64 i = 0; i < M_; i += d_->mb) {
      const i64 mc = min(d_->mb, M_ - i);
      for (i64 l = 0; l < K_; l += d_->kb) {
        const i64 kc = min(d_->kb, K_ - l);
        const i64 kp = raise_to(kc, d_->kr);
        const T* const block_beta = l == 0 ? &first_beta : &one_;
        const i64 nc0 = min(N_, d_->nb);
        const bool reused = N_ > d_->nb;  // further column blocks read the packed row block
        pack_b(kc, nc0, b_at(l, 0), b_buf());
        for (i64 ii = i; ii < i + mc; ii += d_->mr) {
          const i64 h = min(d_->mr, i + mc - ii);
          T* const place = reused ? a_buf() + (ii - i) / d_->mr * d_->a_panel_len : a_buf();
          pack_a(h, kc, a_at(ii, l), place);
          kernel(h, nc0, kp, &one_, place, &d_->a_panel_len, b_buf(), &d_->b_panel_len, block_beta, c_at(ii, 0),
                 GEMM_B_PACKED);
        }
        for (i64 j = d_->nb; j < N_; j += d_->nb) {
          const i64 nc = min(d_->nb, N_ - j);
          pack_b(kc, nc, b_at(l, j), b_buf());
          kernel(mc, nc, kp, &one_, a_buf(), &d_->a_panel_len, b_buf(), &d_->b_panel_len, block_beta, c_at(i, j),
                 GEMM_B_PACKED);
        }
      }
    }
    return 0;
  }

  // Strategy 256: columns, depth, rows. The packed column block of the first row block is
  // packed one register group of columns at a time, each group followed at once by its kernel
  // call, and reused for the further row blocks.
  i32 columns_depth_rows_reused() {
    if (scale_c_first()) return 0;
    if (below_minimum() || !take_block(GEMM_BUFS_A_SCRATCH_B, 0)) return plain(&one_);
    for (i64 j = 0; j < N_; j += d_->nb) {
      const i64 nc = min(d_->nb, N_ - j);
      for (i64 l = 0; l < K_; l += d_->kb) {
        const i64 kc = min(d_->kb, K_ - l);
        const i64 kp = raise_to(kc, d_->kr);
        const i64 mc0 = min(M_, d_->mb);
        const bool reused = M_ > d_->mb;  // further row blocks read the packed column block
        pack_a(mc0, kc, a_at(0, l), a_buf());
        for (i64 jj = 0; jj < nc; jj += d_->nr) {
          const i64 w = min(d_->nr, nc - jj);
          T* const place = reused ? b_buf() + jj / d_->nr * d_->b_panel_len : b_buf();
          pack_b(kc, w, b_at(l, j + jj), place);
          kernel(mc0, w, kp, &one_, a_buf(), &d_->a_panel_len, place, &d_->b_panel_len, &one_, c_at(0, j + jj),
                 GEMM_B_PACKED);
        }
        for (i64 i = d_->mb; i < M_; i += d_->mb) {
          const i64 mc = min(d_->mb, M_ - i);
          pack_a(mc, kc, a_at(i, l), a_buf());
          kernel(mc, nc, kp, &one_, a_buf(), &d_->a_panel_len, b_buf(), &d_->b_panel_len, &one_, c_at(i, j),
                 GEMM_B_PACKED);
        }
      }
    }
    return 0;
  }

 private:
  // ---- operands ----
  const T* a_at(i64 i, i64 l) const { return a_as_is_ ? g_.a + i + l * *g_.lda : g_.a + l + i * *g_.lda; }
  const T* b_at(i64 l, i64 j) const { return b_as_is_ ? g_.b + l + j * *g_.ldb : g_.b + j + l * *g_.ldb; }
  T* c_at(i64 i, i64 j) const { return g_.c + i + j * *g_.ldc; }
  T* a_buf() const { return static_cast<T*>(d_->a_buf); }
  T* b_buf() const { return static_cast<T*>(d_->b_buf); }

  // Packs rows x depth of op(A) from src, times alpha, with the panel distance a_panel_len.
  void pack_a(i64 rows, i64 depth, const T* src, T* dst) const {
    (a_as_is_ ? d_->copy_a_n : a_conj_ ? d_->copy_a_c : d_->copy_a_t)(&rows, &depth, src, g_.lda, dst,
                                                                      &d_->a_panel_len, g_.alpha);
  }
  // Packs depth x cols of op(B) from src, unscaled, with the panel distance b_panel_len.
  void pack_b(i64 depth, i64 cols, const T* src, T* dst) const {
    (b_as_is_ ? d_->copy_b_n : b_conj_ ? d_->copy_b_c : d_->copy_b_t)(&depth, &cols, src, g_.ldb, dst,
                                                                      &d_->b_panel_len, nullptr);
  }
  void kernel(i64 rows, i64 cols, i64 depth, const T* alpha, const T* a, const i64* lda, const T* b, const i64* ldb,
              const T* beta, T* c, i32 b_layout) const {
    d_->micro_kernel(g_.transa, g_.transb, &rows, &cols, &depth, alpha, a, lda, b, ldb, beta, c, g_.ldc,
                     d_->scratch_buf, b_layout);
  }

  // ---- steps shared by the strategies ----

  // Applies beta to C once, so that the product runs with beta 1 from here on. True when nothing
  // is left to do: alpha is 0, or there is no depth to multiply.
  bool scale_c_first() const {
    if (!A::is_one(*g_.beta)) R::mscale(g_.m, g_.n, g_.beta, g_.c, g_.ldc);
    return A::is_zero(*g_.alpha) || K_ <= 0;
  }

  bool below_minimum() const { return M_ < d_->min_m || N_ < d_->min_n || K_ < d_->min_k; }

  // The plain GEMM on the operands where they lie, with the given beta; it needs no memory.
  i32 plain(const T* beta) const {
    gemm_args<T> with_beta = g_;
    with_beta.beta = beta;
    R::plain(with_beta);
    return 0;
  }

  // Sizes the buffers of a set for the block sizes clamped to the problem, with the depth block
  // raised to `depth` while sizing when that is larger (strategies that run their whole depth in
  // one step; kb itself is left as it was), and takes the work block. True when its buffers may
  // be used. A nonzero answer of the sizing, of get_bufs (allocation failed) or of the core's
  // check refuses the block; a refused block that exists is given back at once, and none of its
  // buffers is touched. Block sizes that are not positive would make no progress: refused too.
  bool take_block(i32 set, i64 depth) {
    if (d_->mb <= 0 || d_->nb <= 0 || d_->kb <= 0) return false;
    const i64 kb = d_->kb;
    if (depth > kb) d_->kb = depth;
    const i32 sized = d_->get_bufs_size(set, GEMM_SIZE_CLAMPED, g_.m, g_.n, g_.k, d_);
    d_->kb = kb;
    if (sized != 0) return false;
    void* handle = nullptr;
    const bool carved = d_->get_bufs(set, &handle, d_) == 0;
    block_.adopt(handle);
    if (carved && vek_serv_check_ptr(handle, "xgemm") == 0) return true;
    block_.release();
    return false;
  }

  // ---- the path without buffers ----
  stored_a<T, A> callers_a() const { return {g_.a, *g_.lda, a_as_is_, a_conj_, *g_.alpha}; }
  stored_b<T, A> callers_b() const { return {g_.b, *g_.ldb, b_as_is_, b_conj_}; }
  packed_a<R> caller_packed_a() const { return {g_.a, *g_.lda, d_->mr, d_->kernel_index}; }
  packed_b<R> caller_packed_b() const {
    const i64 full = N_ / d_->nr * d_->nr;
    return {g_.b, *g_.ldb, d_->nr, full, R::b_tail_width(d_->kernel_index, N_ - full)};
  }

  // Completes the product reading both operands where they lie: every element's sum starts at
  // +0.0 and takes the products in increasing depth, then it is added to C once (or stored,
  // without C being read), the order of the register kernels. Answers 0: the product is done.
  template <class AOp, class BOp>
  i32 without_buffers(const AOp& op_a, const BOp& op_b, bool store) const {
    for (i64 j = 0; j < N_; ++j) {
      for (i64 i = 0; i < M_; ++i) {
        T sum = A::zero();
        for (i64 l = 0; l < K_; ++l) sum = A::add_product(sum, op_a(i, l), op_b(l, j));
        T* const cij = c_at(i, j);
        *cij = store ? sum : A::add(*cij, sum);
      }
    }
    return 0;
  }

  const gemm_args<T>& g_;
  gemm_kernel_desc* const d_;
  const i64 M_, N_, K_;
  const opt::trans ta_, tb_;  // op(A), op(B), decoded once
  const bool a_as_is_, b_as_is_;
  const bool a_conj_, b_conj_;  // op is the conjugate transpose (complex types only)
  const T one_ = A::one();
  // The work block carved by get_bufs, given back when the strategy's call ends (the engine is
  // destroyed right after it returns) or at once when it is refused.
  scratch block_;
};

// The loop engine: the thirteen arguments, a loop strategy (0: let the rules choose) and a
// loaded descriptor. 0 when the product was computed; 1 for a strategy it does not know.
template <class R>
i32 engine(const gemm_args<typename R::value>& g, i32 strategy, gemm_kernel_desc* d) {
  if (*g.m <= 0 || *g.n <= 0) return 0;
  if (d->mb == 0 || d->nb == 0 || d->kb == 0) d->get_blks_size(g.m, g.n, g.k, d);
  if (strategy == GEMM_STRATEGY_CHOOSE) strategy = R::strategy_for(g, d);
  loop_engine<R> e(g, d);
  // The complex kernels cannot read B where it lies: strategies 4 and 16 are refused before
  // anything is touched.
  constexpr bool b_in_place = !complex_rules<R>;
  switch (strategy) {
    case GEMM_STRATEGY_2: return e.columns_depth_rows(true);
    case GEMM_STRATEGY_4: return b_in_place ? e.columns_depth_rows(false) : 1;
    case GEMM_STRATEGY_8: return e.caller_a_packed_b();
    case GEMM_STRATEGY_16: return b_in_place ? e.caller_a_b_in_place() : 1;
    case GEMM_STRATEGY_32: return e.packed_a_caller_b();
    case GEMM_STRATEGY_64: return e.caller_packed_both();
    case GEMM_STRATEGY_128: return e.rows_depth_columns();
    case GEMM_STRATEGY_256: return e.columns_depth_rows_reused();
    default: return 1;
  }
}

// The GEMM entry: chooses the road and, for the loop engine, the descriptor and the strategy.
// Nothing for an empty C; the small-matrix kernels for small_min_mn <= m, n <= small_max_mn,
// 1 <= k <= small_max_k and beta exactly one; otherwise beta applied to C once, nothing more
// without depth or for a zero alpha, the plain GEMM on C as scaled with beta one where the rules'
// takes_plain(d, m, n, k) answers true for the loaded descriptor, and the loop engine on the
// chosen block sizes and strategy above it.
template <class R>
void entry(const gemm_args<typename R::value>& g) {
  using T = typename R::value;
  using A = arith_t<R>;
  const i64 M = *g.m, N = *g.n, K = *g.k;
  if (M <= 0 || N <= 0) return;
  if (M >= R::small_min_mn && M <= R::small_max_mn && N >= R::small_min_mn && N <= R::small_max_mn && K >= 1 &&
      K <= R::small_max_k && A::is_one(*g.beta)) {
    R::small(g);
    return;
  }
  gemm_kernel_desc d{};
  R::zero_desc(&d);
  R::load_preferred(&d);
  if (!A::is_one(*g.beta)) R::mscale(g.m, g.n, g.beta, g.c, g.ldc);
  if (K <= 0 || A::is_zero(*g.alpha)) return;
  // From here on the product runs on C as scaled, with beta one.
  static constexpr T one = A::one();
  gemm_args<T> rest = g;
  rest.beta = &one;
  if (R::takes_plain(d, M, N, K)) {
    R::plain(rest);
    return;
  }
  d.get_blks_size(g.m, g.n, g.k, &d);
  R::engine(rest, R::strategy_for(rest, &d), &d);
}

// The routines of one value type, by prefix letter: the small-matrix dispatcher, the plain GEMM,
// the scaling of C, the descriptor operations, the strategy choice and the exported loop engine.
// A rules record derives from it; VEK_GEMM_TYPE_API(p, T) defines it for the type T of prefix p
// (at global scope, after the type's exports are declared).
template <class T>
struct type_api;

}  // namespace vek::gemm_engine

#define VEK_GEMM_TYPE_API(p, T)                                                                                         \
  namespace vek::gemm_engine {                                                                                     \
  template <>                                                                                                      \
  struct type_api<T>        {                                                                                          \
    static void small(const vek::gemm_engine::gemm_args<T>& g) {                                                                     \
      vek_blas_qj_##p##gemm_sm_01_10(g.transa, g.transb, g.m, g.n, g.k, g.alpha, g.a, g.lda, g.b, g.ldb, g.beta,  \
                                     g.c, g.ldc);                                                                  \
    }                                                                                                              \
    static void plain(const vek::gemm_engine::gemm_args<T>& g) {                                                                     \
      vek_blas_qj_##p##gemm_pst(g.transa, g.transb, g.m, g.n, g.k, g.alpha, g.a, g.lda, g.b, g.ldb, g.beta, g.c,  \
                                g.ldc);                                                                            \
    }                                                                                                              \
    static void mscale(const i64* m, const i64* n, const T* beta, T* c, const i64* ldc) {                          \
      vek_blas_qj_##p##gemm_mscale(m, n, beta, c, ldc);                                                            \
    }                                                                                                              \
    static void zero_desc(gemm_kernel_desc* d) { vek_blas_qj_##p##gemm_zero_desc(d); }                            \
    static void load_preferred(gemm_kernel_desc* d) { vek_blas_qj_##p##gemm_get_optimal_kernel(d); }               \
    static i32 strategy_for(const vek::gemm_engine::gemm_args<T>& g, gemm_kernel_desc* d) {                                          \
      return vek_blas_qj_##p##gemm_get_kernel_version(g.transa, g.transb, g.m, g.n, g.k, g.alpha, g.a, g.lda, g.b, \
                                                      g.ldb, g.beta, g.c, g.ldc, d);                               \
    }                                                                                                              \
    static i32 engine(const vek::gemm_engine::gemm_args<T>& g, i32 strategy, gemm_kernel_desc* d) {                                  \
      return vek_blas_qj_x##p##gemm_par(g.transa, g.transb, g.m, g.n, g.k, g.alpha, g.a, g.lda, g.b, g.ldb, g.beta, \
                                        g.c, g.ldc, strategy, d);                                                  \
    }                                                                                                              \
  };                                                                                                                 \
  }
