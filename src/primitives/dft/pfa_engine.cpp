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
// writes through the caller's port (interleaved, split, real into Perm, real parts) from either
// layout, the generic radices too, so no reorder follows it: the values are those that the generic
// pass and the reorder would leave.
//
// Orders of the floating-point operations, the same in every kernel and every layout:
// - twiddle product z·T = (zr·tr − zi·ti, zr·ti + zi·tr); inverse conj(T)·z
//   = (tr·zr + ti·zi, tr·zi − ti·zr); column 0 of an interleaved pass takes no product.
// - odd radix p, h = (p − 1)/2: s_j = a_j + a_(p−j), d_j = a_j − a_(p−j) (j = 1 … h);
//   X_0 = ((a_0 + s_1) + s_2) + …; for k = 1 … h, A = ((a_0 + c_k1·s_1) + c_k2·s_2) + …,
//   B = ((σ_k1·d_1) + σ_k2·d_2) + … with (c, σ) = (cos, −sin)(2π·jk/p) (the constants, or the
//   direct table's roots for a generic radix); forward X_k = (A.re − B.im, A.im + B.re),
//   X_(p−k) = (A.re + B.im, A.im − B.re); the inverse exchanges X_k and X_(p−k).
// - radix 2: a_0 ± a_1. Radix 4: P = a_0 + a_2, Q = a_0 − a_2, U = a_1 + a_3, V = a_1 − a_3;
//   X_0 = P + U, X_2 = P − U, forward X_1 = Q − iV, X_3 = Q + iV (exchanged in the inverse).
// - radices 6, 8, 16: E = DFT of the even inputs, O = DFT of the odd ones (half the radix, by the
//   rules above), t_k = O_k · w^k (w^k = (cos, ∓sin)(2πk/p), k ≥ 1; t_0 = O_0),
//   X_k = E_k + t_k, X_(k+p/2) = E_k − t_k.
// Every kernel reads a whole column group (the lane width's columns) before it writes, so a
// twiddle pass may run in place, also when it turns the lane layout into the interleaved one.
// The kernels allocate nothing; the generic ones gather into the caller's scratch.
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
#include "primitives/dft/pfa_roots.hpp"
#include "primitives/ps_common.hpp"

namespace vek::dft::pfa {
namespace {

using i32 = std::int32_t;
template <class R>
using cx = complex_t<R>;

// ---- precision traits ----

template <class R>
struct traits {
  static constexpr int threshold = rules_of<R>.depth_first;  // values of a breadth-first sub-transform
  static constexpr int width = sizeof(R) == 8 ? 2 : 4;       // values per lane-layout entry
  static constexpr int value_bytes = 2 * sizeof(R);
  // Whether data of remaining length m (or of length N) lies in the lane layout.
  static constexpr bool lane_data(std::int64_t m) { return m % width == 0; }
  // Whether a first pass of radix q writes the lane layout (only in a transform that keeps it).
  static constexpr bool lane_first(int q) { return q % width == 0; }
};

// ---- layouts ----

enum class lay { interleaved, lane };

// Offset, in reals, of the real part of value v; the imaginary part follows at + step.
template <class R, lay L>
VEK_INLINE std::int64_t re_at(std::int64_t v) {
  if constexpr (L == lay::interleaved) {
    return 2 * v;
  } else {
    constexpr int w = traits<R>::width;
    return 2 * w * (v / w) + v % w;
  }
}
template <class R, lay L>
inline constexpr int im_step = L == lay::interleaved ? 1 : traits<R>::width;

template <class R, lay L>
VEK_INLINE cx<R> get(const R* base, std::int64_t v) {
  const std::int64_t o = re_at<R, L>(v);
  return cx<R>{base[o], base[o + im_step<R, L>]};
}
template <class R, lay L>
VEK_INLINE void put(R* base, std::int64_t v, cx<R> z) {
  const std::int64_t o = re_at<R, L>(v);
  base[o] = z.re;
  base[o + im_step<R, L>] = z.im;
}

// ---- twiddle-table forms ----

// Every ordinary form is a grouping of columns: `group` consecutive columns share an entry of
// `group` values per row (split: their real parts, then their imaginary parts; else interleaved
// values); `full` forms hold rows 0 … p − 1, the others rows 1 … p − 1; `shift` forms start with
// column 1 (column 0's place, the first p − 1 slots, unwritten). So column k's entries begin at
// slot k·(rows) in every form. The digit-order column form of out-of-order plans is the
// column form (group 1) of the digit-reversed columns.
struct form {
  int group;
  bool split;
  bool full;
  bool shift;
};

// The form of a stage of radix p and remaining length m of an ordinary plan.
template <class R>
constexpr form form_of(int p, std::int64_t m, bool real_input) {
  const bool full = p > 13;
  if constexpr (sizeof(R) == 8) {
    if (m % 2 == 0) return {2, true, full, false};                         // pair form, full pair form
    if (full) return {1, false, true, false};                              // full column form
    if ((p == 3 || p == 5) && !real_input) return {2, true, false, true};  // shifted pair form
    return {1, false, false, false};                                       // column form
  } else {
    if (m % 4 == 0) return {4, true, full, false};    // group form, full group form
    if (full) return {1, false, true, false};         // full column form
    if (m % 4 == 2) return {2, false, false, false};  // interleaved pair form
    if (!real_input) return {2, false, false, true};  // its odd variant
    return {1, false, false, false};                  // column form
  }
}

// Where the twiddles of column k lie in a table of form f and radix p (k ≥ f.shift): Re T(k, r) at
// re(r) reals, Im T(k, r) im_step reals after it; the rows follow one another 2·group reals apart.
struct column_slots {
  std::int64_t first;  // re(0), or where row 0 would lie in a form without it
  std::int64_t row_step, im_step;
  VEK_INLINE std::int64_t re(int r) const { return first + r * row_step; }
  VEK_INLINE std::int64_t im(int r) const { return first + r * row_step + im_step; }
};
VEK_INLINE column_slots slots_of(const form& f, int p, std::int64_t k) {
  const std::int64_t kk = k - (f.shift ? 1 : 0);
  const std::int64_t c = kk / f.group, l = kk % f.group;
  const int rows = f.full ? p : p - 1;
  const std::int64_t s = (f.shift ? rows : 0) + f.group * (c * rows - (f.full ? 0 : 1));
  const std::int64_t first = f.split ? 2 * s + l : 2 * (s + l);
  return {first, 2 * std::int64_t(f.group), f.split ? f.group : 1};
}

// ---- butterflies ----

template <class R, bool Inv>
VEK_INLINE cx<R> twiddle(cx<R> z, cx<R> t) {
  if constexpr (Inv)
    return vek::mul_conj(t, z);
  else
    return vek::mul(z, t);
}

// The odd p-point DFT of a[0 … p−1] (overwritten by the sums and differences), each output handed
// to out(s, X_s) as it is finished, X_0 first.
template <class R, bool Inv, class Roots, class Out>
VEK_INLINE void odd_dft(cx<R>* a, int p, const Roots& roots, Out&& out) {
  const int h = (p - 1) / 2;
  cx<R> x0 = a[0];
  for (int j = 1; j <= h; ++j) {
    const cx<R> u = a[j], v = a[p - j];
    a[j] = vek::add(u, v);
    a[p - j] = vek::sub(u, v);
    x0 = vek::add(x0, a[j]);
  }
  out(0, x0);
  for (int k = 1; k <= h; ++k) {
    cx<R> A = a[0];
    cx<R> B{R(0), R(0)};
    int q = 0;
    for (int j = 1; j <= h; ++j) {
      q += k;
      if (q >= p) q -= p;
      const R c = roots.c(q), s = roots.s(q);
      A = cx<R>{A.re + c * a[j].re, A.im + c * a[j].im};
      const cx<R> sd{s * a[p - j].re, s * a[p - j].im};
      B = j == 1 ? sd : cx<R>{B.re + sd.re, B.im + sd.im};
    }
    const cx<R> lo{A.re - B.im, A.im + B.re}, hi{A.re + B.im, A.im - B.re};
    out(Inv ? p - k : k, lo);
    out(Inv ? k : p - k, hi);
  }
}

// odd_dft for a dedicated radix: the same sums in the same order, unrolled, the root of each term
// chosen at compile time.
template <class R, int P, bool Inv, class Out>
VEK_INLINE void odd_dft_fixed(cx<R>* a, Out&& out) {
  constexpr int h = (P - 1) / 2;
  constexpr constant_roots<R, P> roots{};
  cx<R> x0 = a[0];
  vek::static_for<h>([&](auto jj) VEK_INLINE_LAMBDA {
    constexpr int j = jj + 1;
    const cx<R> u = a[j], v = a[P - j];
    a[j] = vek::add(u, v);
    a[P - j] = vek::sub(u, v);
    x0 = vek::add(x0, a[j]);
  });
  out(0, x0);
  vek::static_for<h>([&](auto kk) VEK_INLINE_LAMBDA {
    constexpr int k = kk + 1;
    cx<R> A = a[0];
    cx<R> B{R(0), R(0)};
    vek::static_for<h>([&](auto jj) VEK_INLINE_LAMBDA {
      constexpr int j = jj + 1, q = j * k % P;
      const R c = roots.c(q), sg = roots.s(q);
      A = cx<R>{A.re + c * a[j].re, A.im + c * a[j].im};
      const cx<R> sd{sg * a[P - j].re, sg * a[P - j].im};
      if constexpr (j == 1)
        B = sd;
      else
        B = cx<R>{B.re + sd.re, B.im + sd.im};
    });
    const cx<R> lo{A.re - B.im, A.im + B.re}, hi{A.re + B.im, A.im - B.re};
    out(Inv ? P - k : k, lo);
    out(Inv ? k : P - k, hi);
  });
}

// The P-point DFT of a dedicated radix, in place on z.
template <class R, int P, bool Inv>
VEK_INLINE void small_dft(cx<R>* z) {
  if constexpr (P == 2) {
    const cx<R> a = z[0], b = z[1];
    z[0] = vek::add(a, b);
    z[1] = vek::sub(a, b);
  } else if constexpr (P == 4) {
    const cx<R> P0 = vek::add(z[0], z[2]), Q = vek::sub(z[0], z[2]);
    const cx<R> U = vek::add(z[1], z[3]), V = vek::sub(z[1], z[3]);
    const cx<R> minus_iv{Q.re + V.im, Q.im - V.re}, plus_iv{Q.re - V.im, Q.im + V.re};
    z[0] = vek::add(P0, U);
    z[2] = vek::sub(P0, U);
    z[1] = Inv ? plus_iv : minus_iv;
    z[3] = Inv ? minus_iv : plus_iv;
  } else if constexpr (P % 2 == 0) {
    constexpr int H = P / 2;
    cx<R> e[H], o[H];
    for (int k = 0; k < H; ++k) {
      e[k] = z[2 * k];
      o[k] = z[2 * k + 1];
    }
    small_dft<R, H, Inv>(e);
    small_dft<R, H, Inv>(o);
    for (int k = 0; k < H; ++k) {
      cx<R> t = o[k];
      if (k > 0) t = twiddle<R, Inv>(t, cx<R>{radix_roots<R, P>::c[k], radix_roots<R, P>::s[k]});
      z[k] = vek::add(e[k], t);
      z[k + H] = vek::sub(e[k], t);
    }
  } else {
    cx<R> a[P];
    for (int t = 0; t < P; ++t) a[t] = z[t];
    odd_dft_fixed<R, P, Inv>(a, [&](int s, cx<R> v) VEK_INLINE_LAMBDA { z[s] = v; });
  }
}

// ---- ports: where a first pass reads the input and the last pass writes the result ----

// Interleaved complex values.
template <class R>
struct interleaved_in {
  const cx<R>* p;
  VEK_INLINE cx<R> at(std::int64_t i) const { return p[i]; }
  VEK_INLINE interleaved_in shifted(std::int64_t d) const { return {p + d}; }
  const void* id() const { return p; }
};
template <class R>
struct interleaved_out {
  cx<R>* p;
  VEK_INLINE void put(std::int64_t v, cx<R> z) const { p[v] = z; }
  const void* id() const { return p; }
};
// Split complex: real parts and imaginary parts in two arrays.
template <class R>
struct split_in {
  const R* re;
  const R* im;
  VEK_INLINE cx<R> at(std::int64_t i) const { return cx<R>{re[i], im[i]}; }
  VEK_INLINE split_in shifted(std::int64_t d) const { return {re + d, im + d}; }
  const void* id() const { return re; }
};
template <class R>
struct split_out {
  R* re;
  R* im;
  VEK_INLINE void put(std::int64_t v, cx<R> z) const {
    re[v] = z.re;
    im[v] = z.im;
  }
  const void* id() const { return re; }
};
// A work area in a layout, from an offset in values.
template <class R, lay L>
struct area_out {
  R* p;
  VEK_INLINE void put(std::int64_t v, cx<R> z) const { vek::dft::pfa::put<R, L>(p, v, z); }
};

// ---- first passes ----

// Blocks j and DFTs k of radix Q: inputs src[index[j] + k·stride + t·count·stride], outputs the
// values (j·count + k)·Q + s of dst in the layout of the radix.
template <class R, int Q, bool Inv, class In>
void first_pass(In src, std::int64_t stride, cx<R>* dst, std::int64_t count, std::int64_t blocks, const i32* index) {
  constexpr lay L = traits<R>::lane_first(Q) ? lay::lane : lay::interleaved;
  R* d = reinterpret_cast<R*>(dst);
  const std::int64_t step = count * stride;
  for (std::int64_t j = 0; j < blocks; ++j) {
    for (std::int64_t k = 0; k < count; ++k) {
      const std::int64_t a = index[j] + k * stride;
      cx<R> z[Q];
      for (int t = 0; t < Q; ++t) z[t] = src.at(a + t * step);
      small_dft<R, Q, Inv>(z);
      const std::int64_t o = (j * count + k) * Q;
      for (int s = 0; s < Q; ++s) put<R, L>(d, o + s, z[s]);
    }
  }
}

// One block of count q-point DFTs of an odd radix without a dedicated kernel, interleaved output.
template <class R, bool Inv, class In>
void generic_first_pass(In src, int stride, cx<R>* dst, int q, int count, const void* direct, void* scratch) {
  const table_roots<R> roots(direct, q);
  auto* a = static_cast<cx<R>*>(scratch);
  const std::int64_t step = std::int64_t(count) * stride;
  for (int k = 0; k < count; ++k) {
    for (int t = 0; t < q; ++t) a[t] = src.at(k * std::int64_t(stride) + t * step);
    cx<R>* y = dst + std::int64_t(k) * q;
    odd_dft<R, Inv>(a, q, roots, [&](int s, cx<R> v) VEK_INLINE_LAMBDA { y[s] = v; });
  }
}

// ---- twiddle passes ----

// The columns k0 … k0 + g − 1 of one block at x (reals, layout LI) into out: gathered into a (g·p
// values), multiplied by their twiddles, transformed, each result handed to out.put(s·m + k, X_s).
template <class R, bool Inv, lay LI, class Out, class Dft>
VEK_INLINE void column_group(const R* x, const Out& out, int p, std::int64_t m, std::int64_t k0, int g, const R* tw,
                             const form& f, cx<R>* a, Dft&& dft) {
  for (int l = 0; l < g; ++l) {
    const std::int64_t k = k0 + l;
    cx<R>* col = a + l * p;
    col[0] = get<R, LI>(x, k);
    if (k == 0 && (f.shift || LI == lay::interleaved)) {
      for (int r = 1; r < p; ++r) col[r] = get<R, LI>(x, r * m + k);
    } else {
      const column_slots cs = slots_of(f, p, k);
      const R* t = tw + cs.first;
      for (int r = 1; r < p; ++r)
        col[r] = twiddle<R, Inv>(get<R, LI>(x, r * m + k), cx<R>{t[r * cs.row_step], t[r * cs.row_step + cs.im_step]});
    }
  }
  for (int l = 0; l < g; ++l) {
    const std::int64_t k = k0 + l;
    dft(a + l * p, [&](int s, cx<R> v) VEK_INLINE_LAMBDA { out.put(s * m + k, v); });
  }
}

// One block of p·m values at x in the layout that m gives, into out; twiddles of form f.
template <class R, bool Inv, class Out, class Dft>
VEK_INLINE void twiddle_block(const R* x, const Out& out, int p, std::int64_t m, const void* twiddles, const form& f,
                              cx<R>* a, Dft&& dft) {
  const R* tw = static_cast<const R*>(twiddles);
  if (traits<R>::lane_data(m)) {
    constexpr int g = traits<R>::width;
    for (std::int64_t k0 = 0; k0 < m; k0 += g) column_group<R, Inv, lay::lane>(x, out, p, m, k0, g, tw, f, a, dft);
  } else {
    for (std::int64_t k = 0; k < m; ++k) column_group<R, Inv, lay::interleaved>(x, out, p, m, k, 1, tw, f, a, dft);
  }
}

// blocks blocks of p·m values from src to dst in the layout that m gives; with blocks 0 exactly
// one, written interleaved.
template <class R, bool Inv, class Dft>
void twiddle_pass(const cx<R>* src, cx<R>* dst, int p, std::int64_t m, std::int64_t blocks, const void* twiddles,
                  const form& f, cx<R>* a, Dft&& dft) {
  const bool wide = traits<R>::lane_data(m);
  const std::int64_t count = blocks == 0 ? 1 : blocks;
  for (std::int64_t b = 0; b < count; ++b) {
    const R* x = reinterpret_cast<const R*>(src + b * p * m);
    R* y = reinterpret_cast<R*>(dst + b * p * m);
    if (wide && blocks != 0)
      twiddle_block<R, Inv>(x, area_out<R, lay::lane>{y}, p, m, twiddles, f, a, dft);
    else
      twiddle_block<R, Inv>(x, area_out<R, lay::interleaved>{y}, p, m, twiddles, f, a, dft);
  }
}

template <class R, int P, bool Inv>
struct dedicated_dft {
  template <class Out>
  VEK_INLINE void operator()(cx<R>* z, Out&& out) const {
    small_dft<R, P, Inv>(z);
    for (int s = 0; s < P; ++s) out(s, z[s]);
  }
};
template <class R, bool Inv>
struct generic_dft {
  table_roots<R> roots;
  int p;
  template <class Out>
  VEK_INLINE void operator()(cx<R>* z, Out&& out) const {
    odd_dft<R, Inv>(z, p, roots, out);
  }
};

template <class R, int P, bool Inv>
void fact_pass(const cx<R>* src, cx<R>* dst, std::int64_t m, std::int64_t blocks, const void* twiddles) {
  cx<R> a[4 * P];
  twiddle_pass<R, Inv>(src, dst, P, m, blocks, twiddles, form_of<R>(P, m, false), a, dedicated_dft<R, P, Inv>{});
}

template <class R, bool Inv>
void generic_fact_pass(const cx<R>* src, cx<R>* dst, int p, int m, const void* direct, const void* twiddles,
                       void* scratch) {
  twiddle_pass<R, Inv>(src, dst, p, m, 1, twiddles, form_of<R>(p, m, false), static_cast<cx<R>*>(scratch),
                       generic_dft<R, Inv>{table_roots<R>(direct, p), p});
}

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
#define VEK_PFA(Dir, Inv, T, R, C)                                                                                     \
  VEK_PFA_DIR(Dir, Inv, T, R, C)                                                                                       \
  VEK_PFA_WIDE(Dir, Inv, 2, T, R, C)                                                                                   \
  VEK_PFA_WIDE(Dir, Inv, 3, T, R, C)                                                                                   \
  VEK_PFA_WIDE(Dir, Inv, 4, T, R, C) VEK_PFA_WIDE(Dir, Inv, 5, T, R, C) VEK_PFA_PRIME(Dir, Inv, 6, T, R, C)            \
      VEK_PFA_PRIME(Dir, Inv, 7, T, R, C) VEK_PFA_PRIME(Dir, Inv, 8, T, R, C) VEK_PFA_PRIME(Dir, Inv, 11, T, R, C)     \
          VEK_PFA_PRIME(Dir, Inv, 13, T, R, C) VEK_PFA_PRIME(Dir, Inv, 16, T, R, C) VEK_PFA_FACT(Dir, Inv, 7, T, R, C) \
              VEK_PFA_FACT(Dir, Inv, 11, T, R, C) VEK_PFA_FACT(Dir, Inv, 13, T, R, C)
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
