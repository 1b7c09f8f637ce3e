// The prime-factor DFT engine of interleaved complex data: the plan builder, the forward and
// inverse drivers with their depth-first step, and the first-pass and twiddle-pass kernels of every
// radix, one template over precision, direction and radix.
//
// A length N = p_0 · … · p_L is computed by decimation in time: the first pass reads the input in
// digit-reversed order through the index table and computes DFTs of the last radix p_L; every
// twiddle pass (stages L − 1 down to 0) multiplies column k, row r of its blocks by
// T(k, r) = exp(−2πi·r·k/(p·m)) (its conjugate in the inverse) and computes the p-point DFT of
// each column in place. Between passes a double transform of even length keeps its data in the
// two-lane layout (values 2c, 2c+1 as Re, Re, Im, Im), a single transform of a length divisible by
// 4 in the four-lane layout (four real parts, four imaginary parts). An exported twiddle-pass
// kernel called with block count 0 writes one block interleaved. The drivers' last pass (stage 0)
// writes the caller's interleaved array from either layout, the generic radices too, so no reorder
// follows it: the values are those that the generic pass and the reorder would leave. The split
// drivers run the same walk with the split first and last passes of pfa_split.cpp; the real
// drivers of odd lengths are pfa_real.cpp's.
//
// The dedicated radices compute one column (twiddle passes: the lane layouts' groups, pairs of
// interleaved double columns) or one transform (first passes: the lane width's transforms at a
// time) per register lane; every lane performs exactly the scalar operations below.
//
// Orders of the floating-point operations, the same in every kernel and every layout:
// - twiddle product z·T = (zr·tr − zi·ti, zr·ti + zi·tr); inverse conj(T)·z
//   = (tr·zr + ti·zi, tr·zi − ti·zr); column 0 of a pass of odd remaining length takes no product
//   (its entries are not in the table), of an even one it is multiplied like every column.
// - odd radix p, h = (p − 1)/2: s_j = a_j + a_(p−j), d_j = a_j − a_(p−j) (j = 1 … h); with
//   (c, σ) = (cos, −sin)(2π·jk/p) (the constants, or the direct table's roots for a generic radix)
//   B = ((σ_k1·d_1) + σ_k2·d_2) + … (the sum of the sine terms negated, exactly); forward
//   X_k = (A.re − B.im, A.im + B.re), X_(p−k) = (A.re + B.im, A.im − B.re), the inverse exchanging
//   X_k and X_(p−k). Radices 3, 5 and the generic ones add a_0 first: X_0 = ((a_0 + s_1) + s_2) + …,
//   A = ((a_0 + c_k1·s_1) + c_k2·s_2) + …; radices 7, 11 and 13 add it last:
//   X_0 = ((s_1 + s_2) + …) + a_0, A = ((c_k1·s_1 + c_k2·s_2) + …) + a_0.
// - radix 2: a_0 ± a_1. Radix 4: P = a_0 + a_2, Q = a_0 − a_2, U = a_1 + a_3, V = a_1 − a_3;
//   X_0 = P + U, X_2 = P − U, forward X_1 = Q − iV, X_3 = Q + iV (exchanged in the inverse).
// - first passes of radix 6: 3 × 2 without twiddles (the 3-point transforms of a_0, a_2, a_4 and
//   of a_3, a_5, a_1, then their sums and differences); 8: decimation in frequency, products by √½
//   only; 16: 4 × 4, in double precision with products by √½, cos(π/8) and sin(π/8) only, in single
//   precision with the roots exp(∓2πi·q·r/16) of the 4-point transforms' values; each grouping
//   as pfa_kernels.hpp writes it.
// Every kernel reads a whole column group (the lane width's columns) before it writes, so a
// twiddle pass may run in place, also when it turns the lane layout into the interleaved one.
// The kernels allocate nothing; the generic ones gather into the caller's scratch. A generic
// first or twiddle pass of a radix below 1 reads and writes nothing.
#include "primitives/dft/pfa_engine.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "primitives/dft/dft_entries.h"
#include "primitives/dft/dft_plan.hpp"
#include "primitives/dft/dft_spec.hpp"
#include "primitives/dft/pfa_constants.hpp"
#include "primitives/dft/pfa_kernels.hpp"
#include "primitives/dft/pfa_roots.hpp"
#include "primitives/ps_common.hpp"

namespace vek::dft::pfa {
namespace {

// ---- drivers ----

template <class R, bool Inv>
struct walk {
  const dft_spec<R>* plan;
  void* scratch;
  int f;  // last_pair: the first twiddle pass's stage

  const dft_stage& st(int i) const { return plan->stages[i]; }

  // The first pass of stage f's columns (radix p_L, stride P_f, count p_f) over `blocks` blocks.
  template <class In>
  void first(In a, cx<R>* w, int blocks) const {
    const int q = st(f + 1).radix, stride = st(f).earlier_product, count = st(f).radix;
    const i32* index = plan->index_table;
    if constexpr (std::is_same_v<In, split_in<R>>) {
      split_first<R, Inv>(a.re, a.im, stride, w, count, blocks, index, q, st(f + 1).direct_table, scratch);
    } else {
      switch (q) {
        case 2: return first_pass<R, 2, Inv>(a, stride, w, count, blocks, index);
        case 3: return first_pass<R, 3, Inv>(a, stride, w, count, blocks, index);
        case 4: return first_pass<R, 4, Inv>(a, stride, w, count, blocks, index);
        case 5: return first_pass<R, 5, Inv>(a, stride, w, count, blocks, index);
        case 6: return first_pass<R, 6, Inv>(a, stride, w, count, blocks, index);
        case 7: return first_pass<R, 7, Inv>(a, stride, w, count, blocks, index);
        case 8: return first_pass<R, 8, Inv>(a, stride, w, count, blocks, index);
        case 11: return first_pass<R, 11, Inv>(a, stride, w, count, blocks, index);
        case 13: return first_pass<R, 13, Inv>(a, stride, w, count, blocks, index);
        case 16: return first_pass<R, 16, Inv>(a, stride, w, count, blocks, index);
        default:
          for (int j = 0; j < blocks; ++j)
            generic_first_pass<R, Inv>(a.shifted(index[j]), stride, w + std::int64_t(j) * count * q, q, count,
                                       st(f + 1).direct_table, scratch);
      }
    }
  }

  // The twiddle pass of stage i in place on `blocks` blocks of w.
  void pass(int i, cx<R>* w, int blocks) const {
    const dft_stage& s = st(i);
    const int m = s.remaining_length;
    switch (s.radix) {
      case 2: return fact_pass<R, 2, Inv>(w, w, m, blocks, s.twiddle_table);
      case 3: return fact_pass<R, 3, Inv>(w, w, m, blocks, s.twiddle_table);
      case 4: return fact_pass<R, 4, Inv>(w, w, m, blocks, s.twiddle_table);
      case 5: return fact_pass<R, 5, Inv>(w, w, m, blocks, s.twiddle_table);
      case 7: return fact_pass<R, 7, Inv>(w, w, m, blocks, s.twiddle_table);
      case 11: return fact_pass<R, 11, Inv>(w, w, m, blocks, s.twiddle_table);
      case 13: return fact_pass<R, 13, Inv>(w, w, m, blocks, s.twiddle_table);
      default: {
        const std::int64_t len = std::int64_t(s.radix) * m;
        for (int j = 0; j < blocks; ++j)
          generic_fact_pass<R, Inv>(w + j * len, w + j * len, s.radix, m, s.direct_table, s.twiddle_table, scratch);
      }
    }
  }

  // The sub-transform of depth b: src[t·P_b] into dst, split while above the threshold.
  template <class In>
  void step(In src, cx<R>* dst, int b) const {
    const dft_stage& s = st(b);
    if (std::int64_t(s.radix) * s.remaining_length > traits<R>::threshold || b == f) {
      if (b == f)
        first(src, dst, 1);
      else
        for (int r = 0; r < s.radix; ++r)
          step(src.shifted(std::int64_t(r) * s.earlier_product), dst + std::int64_t(r) * s.remaining_length, b + 1);
      pass(b, dst, 1);
    } else {
      first(src, dst, st(f).block_count);
      for (int i = f; i >= b; --i) pass(i, dst, st(i).block_count);
    }
  }

  // The last pass, stage 0, from the work area into out.
  template <class Out>
  void last(const cx<R>* work, const Out& out) const {
    const dft_stage& s = st(0);
    const R* x = reinterpret_cast<const R*>(work);
    const form fm = form_of<R>(s.radix, s.remaining_length, false);
    const int m = s.remaining_length;
    if constexpr (std::is_same_v<Out, split_out<R>>)
      return split_last<R, Inv>(work, out.re, out.im, s.radix, m, s.direct_table, s.twiddle_table, scratch);
    cx<R> a[4 * 13];
    switch (s.radix) {
      case 2: return twiddle_block<R, Inv>(x, out, 2, m, s.twiddle_table, fm, a, dedicated_dft<R, 2, Inv>{});
      case 3: return twiddle_block<R, Inv>(x, out, 3, m, s.twiddle_table, fm, a, dedicated_dft<R, 3, Inv>{});
      case 4: return twiddle_block<R, Inv>(x, out, 4, m, s.twiddle_table, fm, a, dedicated_dft<R, 4, Inv>{});
      case 5: return twiddle_block<R, Inv>(x, out, 5, m, s.twiddle_table, fm, a, dedicated_dft<R, 5, Inv>{});
      case 7: return twiddle_block<R, Inv>(x, out, 7, m, s.twiddle_table, fm, a, dedicated_dft<R, 7, Inv>{});
      case 11: return twiddle_block<R, Inv>(x, out, 11, m, s.twiddle_table, fm, a, dedicated_dft<R, 11, Inv>{});
      case 13: return twiddle_block<R, Inv>(x, out, 13, m, s.twiddle_table, fm, a, dedicated_dft<R, 13, Inv>{});
      default:
        twiddle_block<R, Inv>(x, out, s.radix, m, s.twiddle_table, fm, static_cast<cx<R>*>(scratch),
                              generic_dft<R, Inv>{table_roots<R>(s.direct_table, s.radix), s.radix});
    }
  }

  template <class In, class Out>
  void run(In src, const Out& out, cx<R>* work) const {
    const dft_stage& s0 = st(0);
    const std::int64_t n = std::int64_t(s0.radix) * s0.remaining_length;
    if (f == 0) {
      first(src, work, 1);
    } else if (n <= traits<R>::threshold) {
      first(src, work, st(f).block_count);
      for (int i = f; i >= 1; --i) pass(i, work, st(i).block_count);
    } else {
      for (int r = 0; r < s0.radix; ++r) step(src.shifted(r), work + std::int64_t(r) * s0.remaining_length, 1);
    }
    last(work, out);
  }
};

// One transform from the port src to the port dst; an in-place call (the ports on the same
// array) builds the result in the buffer, so that the first pass never overwrites input it
// has still to read.
template <class R, bool Inv, class In, class Out>
void drive(const void* spec, In src, const Out& dst, void* buffer) {
  const auto* plan = static_cast<const dft_spec<R>*>(spec);
  const std::int64_t n = std::int64_t(plan->stages[0].radix) * plan->stages[0].remaining_length;
  auto* buf = static_cast<unsigned char*>(buffer);
  auto* work = reinterpret_cast<cx<R>*>(buf);
  void* scratch = buf;
  if (src.id() == dst.id()) {
    const auto end = reinterpret_cast<std::uintptr_t>(buf + n * traits<R>::value_bytes);
    scratch = reinterpret_cast<void*>((end + 63) & ~std::uintptr_t(63));
  } else if constexpr (std::is_same_v<Out, interleaved_out<R>>) {
    work = dst.p;
  } else {
    const auto end = reinterpret_cast<std::uintptr_t>(buf + n * traits<R>::value_bytes);
    scratch = reinterpret_cast<void*>((end + 63) & ~std::uintptr_t(63));
  }
  walk<R, Inv>{plan, scratch, plan->last_pair}.run(src, dst, work);
}

// ---- plan builder ----

template <class R>
struct builder {
  dft_spec<R>* spec;
  int n;
  const cx<R>* base;
  int base_length;

  void* create_direct(int p) const {
    if constexpr (sizeof(R) == 8)
      return zq_ownsCreateTabDftDir_64f(p, base, base_length);
    else
      return zq_ownsCreateTabDftDir_32f(p, base, base_length);
  }

  // Step 1: an even factor (with a following 4 merged in) becomes the first-pass radix.
  void reorder() const {
    dft_stage* s = spec->stages;
    int& last = spec->last_pair;
    if (s[1].radix == 4 && s[0].radix != 6) {
      s[0].radix *= 4;
      for (int i = 1; i <= last; ++i) s[i].radix = s[i + 1].radix;
      s[last + 1].radix = 0;
      --last;
    }
    const int r0 = s[0].radix;
    if (r0 == 2 || r0 == 4 || r0 == 6 || r0 == 8 || r0 == 16) {
      s[0].radix = s[last + 1].radix;
      s[last + 1].radix = r0;
    }
  }

  // The twiddle T_i(k, r) of a stage with earlier product P.
  cx<R> root(std::int64_t P, std::int64_t k, int r) const {
    const std::int64_t h = base_length / n;
    return base[h * P * r * k];
  }

  void fill(const dft_stage& s, R* t, bool real_input) const {
    const form f = form_of<R>(s.radix, s.remaining_length, real_input);
    for (std::int64_t k = f.shift ? 1 : 0; k < s.remaining_length; ++k)
      for (int r = f.full ? 0 : 1; r < s.radix; ++r) {
        const column_slots cs = slots_of(f, s.radix, k);
        const cx<R> v = root(s.earlier_product, k, r);
        t[cs.re(r)] = v.re;
        t[cs.im(r)] = v.im;
      }
  }

  ps::status build() const {
    const bool ooo = spec->out_of_order != 0;
    if (!ooo) reorder();
    dft_stage* s = spec->stages;
    const int L = spec->last_pair + 1;
    constexpr int T = traits<R>::threshold;
    std::int64_t rest = n, earlier = 1;
    for (int i = 0; i < L; ++i) {
      rest /= s[i].radix;
      s[i].remaining_length = static_cast<i32>(rest);
      s[i].earlier_product = static_cast<i32>(earlier);
      earlier *= s[i].radix;
    }
    if (!ooo) {
      s[0].block_count = 1;
      for (int i = 1; i < L; ++i)
        s[i].block_count =
            std::int64_t(s[i - 1].radix) * s[i - 1].remaining_length <= T ? s[i - 1].radix * s[i - 1].block_count : 1;
    }
    std::int64_t S = 0;
    int last_radix = 0;
    void* last_table = nullptr;
    auto direct = [&](dft_stage& st) -> bool {
      if (st.radix % 2 == 0 || st.radix <= 13) return true;
      if (st.radix != last_radix) {
        last_table = create_direct(st.radix);
        if (!last_table) return false;
        last_radix = st.radix;
      }
      st.direct_table = last_table;
      if (st.radix > S) S = st.radix;
      return true;
    };
    for (int i = 0; i < L; ++i) {
      if (!direct(s[i])) return ps::no_memory;
      if (i == L - 1 && !direct(s[L])) return ps::no_memory;
      const std::int64_t bytes = std::int64_t(s[i].radix) * s[i].remaining_length * traits<R>::value_bytes;
      R* t = reinterpret_cast<R*>(zq_zorsMalloc_8u(static_cast<int>(bytes)));
      if (!t) return ps::no_memory;
      if (!ooo) {
        fill(s[i], t, spec->real_plan != 0);
        if (s[i].radix > 13 && traits<R>::lane_data(s[i].remaining_length))
          S = std::max<std::int64_t>(S, std::int64_t(traits<R>::width) * s[i].radix);
      }
      s[i].twiddle_table = t;
    }
    if (!ooo) {
      spec->work_size = static_cast<i32>((n + S) * traits<R>::value_bytes + 128);
      const int B = s[L - 1].block_count;
      auto* index = reinterpret_cast<i32*>(zq_zorsMalloc_8u(B * 4));
      if (!index) return ps::no_memory;
      spec->index_table = index;
      // Expanded in place from the top down: entry t·ℓ + j is written after every old entry j' > j
      // of the rows t' ≥ t has been read, since old(j) sits at j ≤ t·ℓ + j.
      index[0] = 0;
      int len = 1;
      for (int st = L - 2; st >= 0; --st) {
        const int p = s[st].radix;
        if (len < B) {
          for (int t = p - 1; t >= 0; --t)
            for (int j = len - 1; j >= 0; --j) index[t * len + j] = p * index[j] + t;
          len *= p;
        } else {
          for (int j = 0; j < len; ++j) index[j] *= p;
        }
      }
      return ps::ok;
    }
    // Out-of-order plans: the digit-order column form from the digit orders d_(L−1) … d_0.
    auto* d = reinterpret_cast<i32*>(zq_zorsMalloc_8u(n * 4));
    if (!d) return ps::no_memory;
    spec->index_table = d;
    auto* copy = reinterpret_cast<i32*>(zq_zorsMalloc_8u(n * 4));
    if (!copy) return ps::no_memory;
    for (int k = 0; k < s[L].radix; ++k) d[k] = k;
    for (int st = L - 1; st >= 0; --st) {
      const dft_stage& g = s[st];
      const form f{1, false, g.radix > 13, false};
      R* t = static_cast<R*>(g.twiddle_table);
      for (std::int64_t k = 0; k < g.remaining_length; ++k)
        for (int r = f.full ? 0 : 1; r < g.radix; ++r) {
          const column_slots cs = slots_of(f, g.radix, k);
          const cx<R> v = root(g.earlier_product, d[k], r);
          t[cs.re(r)] = v.re;
          t[cs.im(r)] = v.im;
        }
      if (st == 0) break;
      for (int k = 0; k < g.remaining_length; ++k) copy[k] = d[k];
      for (int j = 0; j < g.remaining_length; ++j)
        for (int t2 = 0; t2 < g.radix; ++t2) d[g.radix * j + t2] = copy[j] + t2 * g.remaining_length;
    }
    std::int64_t u = n / s[L].radix, v = 1;
    for (int st = L - 1; st >= 0; --st) {
      s[st].block_count = static_cast<i32>(v);
      if (u <= T || st == 1) v *= s[st].radix;
      u /= s[st].radix;
    }
    spec->work_size = S > 0 ? static_cast<i32>(S * traits<R>::value_bytes + 128) : 0;
    zq_zorsFree(copy);
    zq_zorsFree(d);
    spec->index_table = nullptr;
    return ps::ok;
  }
};

}  // namespace
}  // namespace vek::dft::pfa

using namespace vek::dft;
using namespace vek::dft::pfa;

VEK_API int zq_ownsInitAllocDftPrimeFact_64f(void* spec, int n, const void* base, int base_length) {
  return builder<double>{static_cast<dft_spec<double>*>(spec), n, static_cast<const vek_complex16*>(base), base_length}
      .build();
}
VEK_API int zq_ownsInitAllocDftPrimeFact_32f(void* spec, int n, const void* base, int base_length) {
  return builder<float>{static_cast<dft_spec<float>*>(spec), n, static_cast<const vek_complex8*>(base), base_length}
      .build();
}

#define VEK_PFA_DIR(Dir, Inv, T, R, C)                                                                              \
  VEK_API void zq_ownscDft##Dir##_PrimeFact_##T(const void* spec, const C* src, C* dst, void* buffer) {             \
    drive<R, Inv>(spec, interleaved_in<R>{src}, interleaved_out<R>{dst}, buffer);                                   \
  }                                                                                                                 \
  VEK_API void zq_ownscDft##Dir##_Prime_##T(const C* src, int stride, C* dst, int q, int count, const void* direct, \
                                            void* scratch) {                                                        \
    generic_first_pass<R, Inv>(interleaved_in<R>{src}, stride, dst, q, count, direct, scratch);                     \
  }                                                                                                                 \
  VEK_API void zq_ownscDft##Dir##_Fact_##T(const C* src, C* dst, int p, int m, const void* direct,                  \
                                           const void* twiddles, void* scratch) {                                   \
    generic_fact_pass<R, Inv>(src, dst, p, m, direct, twiddles, scratch);                                           \
  }
#define VEK_PFA_WIDE(Dir, Inv, P, T, R, C)                                                                      \
  VEK_API void zq_ownscDft##Dir##_Prime##P##_##T(const C* src, std::int64_t stride, C* dst, std::int64_t count, \
                                                 int blocks, const int* index) {                                \
    first_pass<R, P, Inv>(interleaved_in<R>{src}, stride, dst, count, blocks, index);                           \
  }                                                                                                             \
  VEK_API void zq_ownscDft##Dir##_Fact##P##_##T(const C* src, C* dst, std::int64_t m, std::int64_t blocks,      \
                                                const void* tw) {                                               \
    fact_pass<R, P, Inv>(src, dst, m, blocks, tw);                                                              \
  }
#define VEK_PFA_PRIME(Dir, Inv, P, T, R, C)                                                               \
  VEK_API void zq_ownscDft##Dir##_Prime##P##_##T(const C* src, int stride, C* dst, int count, int blocks, \
                                                 const int* index) {                                      \
    first_pass<R, P, Inv>(interleaved_in<R>{src}, stride, dst, count, blocks, index);                     \
  }
#define VEK_PFA_FACT(Dir, Inv, P, T, R, C)                                                                 \
  VEK_API void zq_ownscDft##Dir##_Fact##P##_##T(const C* src, C* dst, int m, int blocks, const void* tw) { \
    fact_pass<R, P, Inv>(src, dst, m, blocks, tw);                                                         \
  }
#define VEK_PFA(Dir, Inv, T, R, C)                                                                                   \
  VEK_PFA_DIR(Dir, Inv, T, R, C)                                                                                     \
  VEK_PFA_WIDE(Dir, Inv, 2, T, R, C)                                                                                 \
  VEK_PFA_WIDE(Dir, Inv, 3, T, R, C)                                                                                 \
  VEK_PFA_WIDE(Dir, Inv, 4, T, R, C)                                                                                 \
  VEK_PFA_WIDE(Dir, Inv, 5, T, R, C)                                                                                 \
  VEK_PFA_PRIME(Dir, Inv, 6, T, R, C) VEK_PFA_PRIME(Dir, Inv, 7, T, R, C) VEK_PFA_PRIME(Dir, Inv, 8, T, R, C)        \
      VEK_PFA_PRIME(Dir, Inv, 11, T, R, C) VEK_PFA_PRIME(Dir, Inv, 13, T, R, C) VEK_PFA_PRIME(Dir, Inv, 16, T, R, C) \
          VEK_PFA_FACT(Dir, Inv, 7, T, R, C) VEK_PFA_FACT(Dir, Inv, 11, T, R, C) VEK_PFA_FACT(Dir, Inv, 13, T, R, C)
VEK_PFA(Fwd, false, 64fc, double, vek_complex16)
VEK_PFA(Inv, true, 64fc, double, vek_complex16)
VEK_PFA(Fwd, false, 32fc, float, vek_complex8)
VEK_PFA(Inv, true, 32fc, float, vek_complex8)
#undef VEK_PFA
#undef VEK_PFA_FACT
#undef VEK_PFA_PRIME
#undef VEK_PFA_WIDE
#undef VEK_PFA_DIR

// The split-complex drivers: the same walk, reading and writing through their ports.
#define VEK_PFA_PORTS(F, R)                                                                                \
  VEK_API void zq_ownscrDftFwd_PrimeFact_##F(const void* spec, const R* sre, const R* sim, R* dre, R* dim, \
                                             void* buffer) {                                               \
    drive<R, false>(spec, split_in<R>{sre, sim}, split_out<R>{dre, dim}, buffer);                          \
  }                                                                                                        \
  VEK_API void zq_ownscrDftInv_PrimeFact_##F(const void* spec, const R* sre, const R* sim, R* dre, R* dim, \
                                             void* buffer) {                                               \
    drive<R, true>(spec, split_in<R>{sre, sim}, split_out<R>{dre, dim}, buffer);                           \
  }
VEK_PFA_PORTS(64f, double)
VEK_PFA_PORTS(32f, float)
#undef VEK_PFA_PORTS
