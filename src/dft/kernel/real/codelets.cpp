// The twenty-four real power-of-two codelets (lengths 2 to 64, double and single, forward and
// backward) and the four selectors that install them in a node's real 1-D slots.
//
// A member reads its whole input into locals before it writes anything, so it gives the same bits
// in place and out of place. The arithmetic is the scheme of codelet_scheme.hpp in the member's
// precision; the layout changes only where values are read and written. Forward members write
// n + 2 places in CCS (zeros at 1 and n + 1) and n in Pack and Perm; backward members read
// positions 0 and 2 .. n in CCS (1 and n + 1 are never read) and 0 .. n - 1 in Pack and Perm, and
// Perm's positions whatever the format when `real_codelet_format` is 1. Then the scale: nothing
// when the factor compares equal to 1 (a NaN factor multiplies), else one multiplication of each
// of the first m output places: forward m = n + 2 in CCS, n otherwise; backward m = n, or n + 2
// when CCS positions were read in place (positions n and n + 1 still hold input values).
#include <cstring>

#include "dft/kernel/real/codelet_scheme.hpp"
#include "dft/kernel/real/real_engine.hpp"

using namespace vek::dft;
using namespace vek::dft::real;
namespace scheme = vek::dft::real_scheme;

namespace {

// Position of Re X_k (Im at the next place) for 0 < k < N/2, and of X_(N/2).
template <format F> constexpr int re_at(int k) { return F == format::pack ? 2 * k - 1 : 2 * k; }
template <format F, int N> constexpr int nyquist_at() {
  return F == format::ccs ? N : F == format::pack ? N - 1 : 1;
}

template <class R> R forward_factor(const dft_node* q) {
  if constexpr (sizeof(R) == 8) return q->forward_scale;
  else return q->forward_scale_f;
}
template <class R> R backward_factor(const dft_node* q) {
  if constexpr (sizeof(R) == 8) return q->backward_scale;
  else return q->backward_scale_f;
}

template <class R> void scale(R* y, int64_t m, R s) {
  for (int64_t p = 0; p < m; ++p) y[p] = y[p] * s;
}

template <class R, int N, format F> VEK_INLINE void store(const R* Xr, const R* Xi, R* y) {
  y[0] = Xr[0];
  y[nyquist_at<F, N>()] = Xr[N / 2];
  if constexpr (F == format::ccs) y[1] = R(0), y[N + 1] = R(0);
  vek::static_for<N / 2 - 1>([&](auto kk) VEK_INLINE_LAMBDA {
    constexpr int k = decltype(kk)::value + 1;
    y[re_at<F>(k)] = Xr[k];
    y[re_at<F>(k) + 1] = Xi[k];
  });
}

template <class R, int N, format F> VEK_INLINE void load(const R* y, R* Xr, R* Xi) {
  Xr[0] = y[0];
  Xr[N / 2] = y[nyquist_at<F, N>()];
  Xi[0] = Xi[N / 2] = R(0);  // not read by the scheme
  vek::static_for<N / 2 - 1>([&](auto kk) VEK_INLINE_LAMBDA {
    constexpr int k = decltype(kk)::value + 1;
    Xr[k] = y[re_at<F>(k)];
    Xi[k] = y[re_at<F>(k) + 1];
  });
}

template <class R, int N> int32_t forward_member(void* in, void* out, dft_node* node, void*) {
  R x[N];
  std::memcpy(x, in, sizeof x);
  R Xr[N / 2 + 1], Xi[N / 2 + 1];
  scheme::forward<scheme::plain<R>, N, 1>(x, Xr, Xi);
  R* y = static_cast<R*>(out);
  const format f = effective_format(node);
  if (f == format::ccs) store<R, N, format::ccs>(Xr, Xi, y);
  else if (f == format::pack) store<R, N, format::pack>(Xr, Xi, y);
  else store<R, N, format::perm>(Xr, Xi, y);
  const R s = forward_factor<R>(node);
  if (s == R(1)) return 0;
  scale(y, f == format::ccs ? N + 2 : N, s);
  return 0;
}

template <class R, int N> int32_t backward_member(void* in, void* out, dft_node* node, void*) {
  const R* y = static_cast<const R*>(in);
  const format f = node->real_codelet_format == 1 ? format::perm : effective_format(node);
  R Xr[N / 2 + 1], Xi[N / 2 + 1];
  if (f == format::ccs) load<R, N, format::ccs>(y, Xr, Xi);
  else if (f == format::pack) load<R, N, format::pack>(y, Xr, Xi);
  else load<R, N, format::perm>(y, Xr, Xi);
  R x[N];
  scheme::backward<scheme::plain<R>, N, 1>(Xr, Xi, x);
  R* o = static_cast<R*>(out);
  std::memcpy(o, x, sizeof x);
  const R s = backward_factor<R>(node);
  if (s == R(1)) return 0;
  scale(o, (f == format::ccs && node->placement == inplace) ? N + 2 : N, s);
  return 0;
}

// The members of each slot, indexed by log2 n - 1.
constexpr kernel_1d_fn d_forward[] = {vek_dft_qj_xd_f2_1df, vek_dft_qj_xd_f4_1df, vek_dft_qj_xd_f8_1df,
                                      vek_dft_qj_xd_f16_1df, vek_dft_qj_xd_f32_1df, vek_dft_qj_xd_f64_1df};
constexpr kernel_1d_fn d_backward[] = {vek_dft_qj_xd_f2_1db, vek_dft_qj_xd_f4_1db, vek_dft_qj_xd_f8_1db,
                                       vek_dft_qj_xd_f16_1db, vek_dft_qj_xd_f32_1db, vek_dft_qj_xd_f64_1db};
constexpr kernel_1d_fn s_forward[] = {vek_dft_qj_xs_f2_1df, vek_dft_qj_xs_f4_1df, vek_dft_qj_xs_f8_1df,
                                      vek_dft_qj_xs_f16_1df, vek_dft_qj_xs_f32_1df, vek_dft_qj_xs_f64_1df};
constexpr kernel_1d_fn s_backward[] = {vek_dft_qj_xs_f2_1db, vek_dft_qj_xs_f4_1db, vek_dft_qj_xs_f8_1db,
                                       vek_dft_qj_xs_f16_1db, vek_dft_qj_xs_f32_1db, vek_dft_qj_xs_f64_1db};

// Slot of the node's length: 0 for 2 .. 5 for 64, -1 for any other length.
int slot_of(int64_t n) {
  for (int i = 0; i < 6; ++i)
    if (n == (int64_t{2} << i)) return i;
  return -1;
}

// 1 when the backward members must read Perm positions: out of place, committed rank 2 or more,
// and an effective CCS layout (storage 39, CCS or CCE).
int32_t perm_rows(const dft_node* q) {
  return (q->placement != inplace && q->committed_rank >= 2 && effective_format(q) == format::ccs) ? 1 : 0;
}

}  // namespace

#define VEK_REAL_CODELET_DEF(N)                                                                                          \
  VEK_API int32_t vek_dft_qj_xd_f##N##_1df(void* i, void* o, dft_node* q, void* w) { return forward_member<double, N>(i, o, q, w); } \
  VEK_API int32_t vek_dft_qj_xd_f##N##_1db(void* i, void* o, dft_node* q, void* w) { return backward_member<double, N>(i, o, q, w); } \
  VEK_API int32_t vek_dft_qj_xs_f##N##_1df(void* i, void* o, dft_node* q, void* w) { return forward_member<float, N>(i, o, q, w); } \
  VEK_API int32_t vek_dft_qj_xs_f##N##_1db(void* i, void* o, dft_node* q, void* w) { return backward_member<float, N>(i, o, q, w); }
VEK_REAL_CODELET_LENGTHS(VEK_REAL_CODELET_DEF)
#undef VEK_REAL_CODELET_DEF

namespace {

// Installs the member of the node's length in one slot; the backward selectors also set the Perm
// rows flag.
template <kernel_1d_fn dft_node::*Slot, const kernel_1d_fn* Members, bool Backward> int32_t select(dft_node* node) {
  node->uses_primitives = 0;
  if constexpr (Backward) node->real_codelet_format = perm_rows(node);
  if (const int i = slot_of(node->length); i >= 0) node->*Slot = Members[i];
  return 0;
}

}  // namespace

VEK_API int32_t vek_dft_qj_set_codelet_df(dft_node* q) { return select<&dft_node::d1d_forward, d_forward, false>(q); }
VEK_API int32_t vek_dft_qj_set_codelet_db(dft_node* q) { return select<&dft_node::d1d_backward, d_backward, true>(q); }
VEK_API int32_t vek_dft_qj_set_codelet_sf(dft_node* q) { return select<&dft_node::s1d_forward, s_forward, false>(q); }
VEK_API int32_t vek_dft_qj_set_codelet_sb(dft_node* q) { return select<&dft_node::s1d_backward, s_backward, true>(q); }
