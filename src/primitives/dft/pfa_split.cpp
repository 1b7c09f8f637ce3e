// The split-complex kernels of the prime-factor engine: the first passes, which read the caller's
// real-part and imaginary-part arrays through the plan's index table into the work area, and the
// last passes, which multiply by the stage-0 twiddles and write the two output arrays in natural
// order; every radix, both directions and precisions. The middle passes are the interleaved
// kernels (pfa_engine.cpp), which keep the work-area layout.
//
// Work-area layouts: a first pass of an even radix writes the two-lane split layout in double
// precision (values 2c, 2c+1 as Re, Re, Im, Im), of radix 4, 8 or 16 the four-lane one in single
// precision, every other first pass interleaved values. A last pass reads the layout that its
// count (the stage-0 sub-length) gives: double even two-lane, single multiple of 4 four-lane, else
// interleaved. Twiddles of the last pass: every column is multiplied by its stored factors, except
// column 0 of an odd count, which takes no product and reads no table entry.
//
// Orders of the floating-point operations, fixed for every radix with kernels of its own (each
// operation one rounding, no fused multiply-add; j·z is the exact quarter turn −i·z forward, +i·z
// inverse; c_t = cos(2πt/p), S_t = −sin(2πt/p), the constants of pfa_constants.hpp):
// - twiddle product forward (c·Re x − s·Im x, c·Im x + s·Re x), inverse (c·Re x + s·Im x,
//   c·Im x − s·Re x), (c, s) the stored factor.
// - radices 2, 3, 4 and 5 of the first pass, the last pass of radices 2, 3 and 4, and the last
//   pass of radix 5 in its interleaved form (butterfly 0 of an odd count; single precision with a
//   count not a multiple of 4): x_0 first, X_0 = (x_0 + s_1) + s_2, A_1 = (x_0 + c_1·s_1) + c_2·s_2,
//   A_2 = (x_0 + c_2·s_1) + c_1·s_2, B_1 = S_1·d_1 + S_2·d_2, B_2 = S_2·d_1 − S_1·d_2, forward
//   X_1 = A_1 + i·B_1, X_4 = A_1 − i·B_1 (likewise X_2, X_3; the inverse exchanges them); radix 4
//   X_0 = (x_0 + x_2) + (x_1 + x_3), X_2 = (x_0 + x_2) − (x_1 + x_3), X_1 = (x_0 − x_2) + j·(x_1 − x_3),
//   X_3 = (x_0 − x_2) − j·(x_1 − x_3).
// - radices 7, 11 and 13 of both passes and the last pass of radix 5 in its split form (every
//   other butterfly): x_0 last, X_0 = ((s_1 + s_2) + …) + x_0, A_k = ((c·s_1 + c·s_2) + …) + x_0,
//   B_k = (S·d_1 + S·d_2) + …, each factor that of index k·m mod p folded into 1 … h, the sine
//   negated above the fold; X_k = A_k + i·B_k, X_(p−k) = A_k − i·B_k forward, exchanged inverse.
// - radix 6 (first pass): the 3-point transforms (A) of x_0, x_2, x_4 and (B) of x_3, x_5, x_1,
//   then X_0 = A_0 + B_0, X_3 = A_0 − B_0, X_4 = A_1 + B_1, X_1 = A_1 − B_1, X_2 = A_2 + B_2,
//   X_5 = A_2 − B_2.
// - radices 8 and 16 of the first pass, double: decimation in frequency with real constants only
//   (dif8, dif16 below, each sum written as it is grouped); single: two or four 4-point
//   transforms, products with the lane twiddles exp(∓2πi·q·r/n) (lane 0 too, by 1 + 0i), then
//   the last 2- or 4-point combination.
// The general radices (first pass and last pass of an odd radix above 13) evaluate the symmetric
// form over the direct table's roots in the interleaved kernels' order (pfa_kernels.hpp). A loop
// over transforms or blocks tests its end before each step, so counts of 0 write nothing.
#include <cstdint>

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "primitives/dft/pfa_engine.h"
#include "primitives/dft/pfa_kernels.hpp"

namespace vek::dft::pfa {
namespace {

using i64 = std::int64_t;

// Where x_0 enters the sums of a symmetric odd butterfly.
enum class x0_at { first, last };

// j·z: −i·z forward, +i·z inverse.
template <class R, bool Inv>
VEK_INLINE cx<R> quarter(cx<R> z) {
  if constexpr (Inv)
    return cx<R>{-z.im, z.re};
  else
    return cx<R>{z.im, -z.re};
}

// The symmetric odd P-point butterfly in place on a, x_0 entering first or last.
template <class R, int P, bool Inv, x0_at X0, class V>
VEK_INLINE void symmetric_fixed(V* a) {
  constexpr int h = (P - 1) / 2;
  constexpr constant_roots<R, P> roots{};
  V s[h + 1], d[h + 1];
  vek::static_for<h>([&](auto jj) VEK_INLINE_LAMBDA {
    constexpr int j = jj + 1;
    s[j] = v_add(a[j], a[P - j]);
    d[j] = v_sub(a[j], a[P - j]);
  });
  const V x0 = a[0];
  V sum = X0 == x0_at::first ? v_add(x0, s[1]) : s[1];
  for (int j = 2; j <= h; ++j) sum = v_add(sum, s[j]);
  a[0] = X0 == x0_at::first ? sum : v_add(sum, x0);
  vek::static_for<h>([&](auto kk) VEK_INLINE_LAMBDA {
    constexpr int k = kk + 1;
    V A{}, B{};
    vek::static_for<h>([&](auto jj) VEK_INLINE_LAMBDA {
      constexpr int j = jj + 1, q = j * k % P;
      const V cs = v_scale(roots.c(q), s[j]), sd = v_scale(roots.s(q), d[j]);
      if constexpr (j == 1) {
        A = X0 == x0_at::first ? v_add(x0, cs) : cs;
        B = sd;
      } else {
        A = v_add(A, cs);
        B = v_add(B, sd);
      }
    });
    if constexpr (X0 == x0_at::last) A = v_add(A, x0);
    a[Inv ? P - k : k] = v_plus_i(A, B);
    a[Inv ? k : P - k] = v_minus_i(A, B);
  });
}

// Radix 6 as 3 · 2 without twiddles between the steps.
template <class R, bool Inv>
VEK_INLINE void pfa6(cx<R>* z) {
  cx<R> A[3] = {z[0], z[2], z[4]}, B[3] = {z[3], z[5], z[1]};
  symmetric_fixed<R, 3, Inv, x0_at::last>(A);
  symmetric_fixed<R, 3, Inv, x0_at::last>(B);
  z[0] = vek::add(A[0], B[0]);
  z[3] = vek::sub(A[0], B[0]);
  z[4] = vek::add(A[1], B[1]);
  z[1] = vek::sub(A[1], B[1]);
  z[2] = vek::add(A[2], B[2]);
  z[5] = vek::sub(A[2], B[2]);
}

template <class R>
VEK_INLINE cx<R> scaled(R c, cx<R> z) {
  return cx<R>{c * z.re, c * z.im};
}

// Radix 8, double: decimation in frequency with c = cos(π/4).
template <class R, bool Inv>
VEK_INLINE void dif8(cx<R>* x) {
  using vek::add, vek::sub;
  const R c = radix_roots<R, 8>::c[1];
  cx<R> S[4], D[4];
  for (int m = 0; m < 4; ++m) S[m] = add(x[m], x[m + 4]), D[m] = sub(x[m], x[m + 4]);
  const cx<R> s02 = add(S[0], S[2]), s13 = add(S[1], S[3]), t02 = sub(S[0], S[2]);
  const cx<R> t13 = quarter<R, Inv>(sub(S[1], S[3]));
  const cx<R> g1 = scaled(c, D[1]), g3 = scaled(c, D[3]);
  const cx<R> gm = sub(g1, g3), gp = add(g1, g3);
  const cx<R> a = add(D[0], gm), b = quarter<R, Inv>(add(D[2], gp));
  const cx<R> a2 = sub(D[0], gm), b2 = quarter<R, Inv>(sub(D[2], gp));
  x[0] = add(s02, s13);
  x[4] = sub(s02, s13);
  x[2] = add(t02, t13);
  x[6] = sub(t02, t13);
  x[1] = add(a, b);
  x[7] = sub(a, b);
  x[3] = sub(a2, b2);
  x[5] = add(a2, b2);
}

// Radix 16, double: decimation in frequency with c = cos(π/4), c1 = cos(π/8), c3 = cos(3π/8).
template <class R, bool Inv>
VEK_INLINE void dif16(cx<R>* x) {
  using vek::add, vek::sub;
  const R c = radix_roots<R, 16>::c[2], c1 = radix_roots<R, 16>::c[1], c3 = radix_roots<R, 16>::c[3];
  auto j = [](cx<R> z) VEK_INLINE_LAMBDA { return quarter<R, Inv>(z); };
  cx<R> S[8], D[8];
  for (int m = 0; m < 8; ++m) S[m] = add(x[m], x[m + 8]), D[m] = sub(x[m], x[m + 8]);
  cx<R> P[4], Q[4];
  for (int m = 0; m < 4; ++m) P[m] = add(S[m], S[m + 4]), Q[m] = sub(S[m], S[m + 4]);
  const cx<R> p02 = add(P[0], P[2]), p13 = add(P[1], P[3]), q02 = sub(P[0], P[2]), q13 = j(sub(P[1], P[3]));
  x[0] = add(p02, p13);
  x[8] = sub(p02, p13);
  x[4] = add(q02, q13);
  x[12] = sub(q02, q13);
  const cx<R> u1 = scaled(c, Q[1]), u3 = scaled(c, Q[3]);
  const cx<R> V = sub(u1, u3), U = add(u1, u3);
  const cx<R> qv = add(Q[0], V), qu = j(add(Q[2], U)), qw = sub(Q[0], V), qx = j(sub(Q[2], U));
  x[2] = add(qv, qu);
  x[14] = sub(qv, qu);
  x[10] = add(qw, qx);
  x[6] = sub(qw, qx);
  const cx<R> a2 = scaled(c, D[2]), a6 = scaled(c, D[6]);
  const cx<R> am = sub(a2, a6), ap = add(a2, a6);
  const cx<R> v = add(D[0], am), z = sub(D[0], am), F = add(D[4], ap), G = sub(ap, D[4]);
  const cx<R> b1 = sub(scaled(c1, D[1]), scaled(c3, D[5])), b3 = sub(scaled(c3, D[3]), scaled(c1, D[7]));
  const cx<R> e1 = add(scaled(c1, D[5]), scaled(c3, D[1])), e3 = add(scaled(c3, D[7]), scaled(c1, D[3]));
  const cx<R> B = add(b1, b3), E = add(e1, e3), H = sub(e3, e1), K = sub(b3, b1);
  const cx<R> vb = add(v, B), ef = j(add(E, F)), vB = sub(v, B), fe = j(sub(F, E));
  const cx<R> zh = add(z, H), gk = j(add(G, K)), zH = sub(z, H), kg = j(sub(K, G));
  x[1] = add(vb, ef);
  x[15] = sub(vb, ef);
  x[9] = add(vB, fe);
  x[7] = sub(vB, fe);
  x[5] = sub(zh, gk);
  x[11] = add(zh, gk);
  x[3] = sub(zH, kg);
  x[13] = add(zH, kg);
}

// exp(∓2πi·e/n) of the lane twiddles of the single radices 8 and 16, from the nearest floats of
// the first half circle (the second half their exact negations).
template <class R, int N>
VEK_INLINE cx<R> lane_root(int e) {
  constexpr int H = N / 2;
  return e < H ? cx<R>{radix_roots<R, N>::c[e], radix_roots<R, N>::s[e]}
               : cx<R>{-radix_roots<R, N>::c[e - H], -radix_roots<R, N>::s[e - H]};
}

// The 4-point transform of a_0, a_1, a_2, a_3 (radix 4's grouping).
template <class R, bool Inv>
VEK_INLINE void four(cx<R>& a0, cx<R>& a1, cx<R>& a2, cx<R>& a3) {
  const cx<R> p = vek::add(a0, a2), q = vek::sub(a0, a2), u = vek::add(a1, a3), v = quarter<R, Inv>(vek::sub(a1, a3));
  a0 = vek::add(p, u);
  a2 = vek::sub(p, u);
  a1 = vek::add(q, v);
  a3 = vek::sub(q, v);
}

// Radices 8 and 16, single: decimation in time over 4-point transforms and lane twiddles.
template <class R, int N, bool Inv>
VEK_INLINE void dit_lanes(cx<R>* x) {
  constexpr int G = N / 4;  // 4-point transforms
  cx<R> Z[G][4];
  for (int q = 0; q < G; ++q) {
    for (int r = 0; r < 4; ++r) Z[q][r] = x[q + G * r];
    four<R, Inv>(Z[q][0], Z[q][1], Z[q][2], Z[q][3]);
    if (q > 0)
      for (int r = 0; r < 4; ++r) Z[q][r] = twiddle<R, Inv>(Z[q][r], lane_root<R, N>(q * r));
  }
  for (int r = 0; r < 4; ++r) {
    if constexpr (G == 2) {
      x[r] = vek::add(Z[0][r], Z[1][r]);
      x[r + 4] = vek::sub(Z[0][r], Z[1][r]);
    } else {
      const cx<R> s02 = vek::add(Z[0][r], Z[2][r]), s13 = vek::add(Z[1][r], Z[3][r]);
      const cx<R> t02 = vek::sub(Z[0][r], Z[2][r]), t13 = quarter<R, Inv>(vek::sub(Z[1][r], Z[3][r]));
      x[r] = vek::add(s02, s13);
      x[r + 8] = vek::sub(s02, s13);
      x[r + 4] = vek::add(t02, t13);
      x[r + 12] = vek::sub(t02, t13);
    }
  }
}

// The first-pass butterfly of radix P, in place.
template <class R, int P, bool Inv>
VEK_INLINE void first_dft(cx<R>* z) {
  if constexpr (P <= 5)
    small_dft<R, P, Inv>(z);
  else if constexpr (P == 6)
    pfa6<R, Inv>(z);
  else if constexpr (P == 8 || P == 16) {
    if constexpr (sizeof(R) == 8) {
      if constexpr (P == 8)
        dif8<R, Inv>(z);
      else
        dif16<R, Inv>(z);
    } else {
      dit_lanes<R, P, Inv>(z);
    }
  } else {
    symmetric_fixed<R, P, Inv, x0_at::last>(z);
  }
}

// The last-pass butterfly of radix P, in place; radix 5 in its interleaved or split form.
template <class R, int P, bool Inv, class V>
VEK_INLINE void last_dft(V* y, bool interleaved_form) {
  if constexpr (P == 5) {
    if (interleaved_form)
      small_dft<R, 5, Inv>(y);
    else
      symmetric_fixed<R, 5, Inv, x0_at::last>(y);
  } else if constexpr (P <= 4) {
    small_dft<R, P, Inv>(y);
  } else {
    symmetric_fixed<R, P, Inv, x0_at::last>(y);
  }
}

// The first pass of radix P: blocks b, transforms j; inputs at index[b] + j·stride + t·stride·count
// of both arrays, outputs as elements (b·count + j)·P + s of the work area in the radix's layout.
template <class R, int P, bool Inv>
void split_prime(const R* re, const R* im, int stride, R* work, int count, int blocks, const i32* index) {
  constexpr lay L = traits<R>::lane_first(P) ? lay::lane : lay::interleaved;
  const i64 step = i64(count) * stride;
  i64 o = 0;
  for (int b = 0; b < blocks; ++b) {
    for (int j = 0; j < count; ++j) {
      const i64 a = index[b] + i64(j) * stride;
      cx<R> z[P];
      for (int t = 0; t < P; ++t) z[t] = cx<R>{re[a + t * step], im[a + t * step]};
      first_dft<R, P, Inv>(z);
      for (int s = 0; s < P; ++s) put<R, L>(work, o + s, z[s]);
      o += P;
    }
  }
}

// The last pass of radix P over count columns of the work area in the layout that count gives.
template <class R, int P, bool Inv, lay L>
VEK_INLINE void split_fact_in(const R* x, R* dre, R* dim, int count, const R* tw) {
  const form f = form_of<R>(P, count, false);
  const bool odd = count % 2 != 0;
  for (i64 k = 0; k < count; ++k) {
    const bool plain = odd && k == 0;
    cx<R> y[P];
    y[0] = get<R, L>(x, k);
    if (plain) {
      for (int r = 1; r < P; ++r) y[r] = get<R, L>(x, k + r * i64(count));
    } else {
      const column_slots cs = slots_of(f, P, k);
      for (int r = 1; r < P; ++r)
        y[r] = twiddle<R, Inv>(get<R, L>(x, k + r * i64(count)), cx<R>{tw[cs.re(r)], tw[cs.im(r)]});
    }
    last_dft<R, P, Inv>(y, plain || (sizeof(R) == 4 && count % 4 != 0));
    for (int s = 0; s < P; ++s) {
      dre[k + s * i64(count)] = y[s].re;
      dim[k + s * i64(count)] = y[s].im;
    }
  }
}
template <class R, int P, bool Inv>
void split_fact(const R* work, R* dre, R* dim, int count, const R* tw) {
  if (traits<R>::lane_data(count)) {
    // One butterfly per register lane, in the split grouping (no column of an even count is
    // plain); consecutive column groups' twiddles lie (P − 1)·2·width reals apart.
    constexpr int w = traits<R>::width;
    const form f = form_of<R>(P, count, false);
    column_slots cs = slots_of(f, P, 0);
    const split_out<R> out{dre, dim};
    for (i64 k0 = 0; k0 < count; k0 += w, cs.first += 2 * w * (P - 1)) {
      lanes_cx<R> y[P];
      for (int r = 0; r < P; ++r) {
        const R* e = work + re_at<R, lay::lane>(k0 + r * i64(count));
        const lanes_cx<R> v{sse::loadu(e), sse::loadu(e + w)};
        y[r] = r == 0 ? v : twiddle<R, Inv>(v, lanes_cx<R>{sse::loadu(tw + cs.re(r)), sse::loadu(tw + cs.im(r))});
      }
      last_dft<R, P, Inv>(y, false);
      for (int s = 0; s < P; ++s) out.put_lanes(k0 + s * i64(count), y[s]);
    }
  } else {
    split_fact_in<R, P, Inv, lay::interleaved>(work, dre, dim, count, tw);
  }
}

// The general radices: one block of the first pass, the whole last pass.
template <class R, bool Inv>
void split_prime_general(const R* re, const R* im, int stride, R* dst, int p, int count, const void* direct,
                         void* scratch) {
  generic_first_pass<R, Inv>(split_in<R>{re, im}, stride, reinterpret_cast<cx<R>*>(dst), p, count, direct, scratch);
}
template <class R, bool Inv>
void split_fact_general(const R* work, R* dre, R* dim, int p, int m, const void* direct, const R* tw, void* scratch) {
  twiddle_block<R, Inv>(work, split_out<R>{dre, dim}, p, m, tw, form_of<R>(p, m, false), static_cast<cx<R>*>(scratch),
                        generic_dft<R, Inv>{table_roots<R>(direct, p), p});
}

}  // namespace

template <class R, bool Inv>
void split_first(const R* re, const R* im, int stride, cx<R>* work, int count, int blocks, const i32* index, int q,
                 const void* direct, void* scratch) {
  R* w = reinterpret_cast<R*>(work);
  switch (q) {
    case 2: return split_prime<R, 2, Inv>(re, im, stride, w, count, blocks, index);
    case 3: return split_prime<R, 3, Inv>(re, im, stride, w, count, blocks, index);
    case 4: return split_prime<R, 4, Inv>(re, im, stride, w, count, blocks, index);
    case 5: return split_prime<R, 5, Inv>(re, im, stride, w, count, blocks, index);
    case 6: return split_prime<R, 6, Inv>(re, im, stride, w, count, blocks, index);
    case 7: return split_prime<R, 7, Inv>(re, im, stride, w, count, blocks, index);
    case 8: return split_prime<R, 8, Inv>(re, im, stride, w, count, blocks, index);
    case 11: return split_prime<R, 11, Inv>(re, im, stride, w, count, blocks, index);
    case 13: return split_prime<R, 13, Inv>(re, im, stride, w, count, blocks, index);
    case 16: return split_prime<R, 16, Inv>(re, im, stride, w, count, blocks, index);
    default:
      for (int j = 0; j < blocks; ++j)
        split_prime_general<R, Inv>(re + index[j], im + index[j], stride, w + 2 * i64(j) * count * q, q, count, direct,
                                    scratch);
  }
}

template <class R, bool Inv>
void split_last(const cx<R>* work, R* dre, R* dim, int p, int m, const void* direct, const void* tw, void* scratch) {
  const R* w = reinterpret_cast<const R*>(work);
  const R* t = static_cast<const R*>(tw);
  switch (p) {
    case 2: return split_fact<R, 2, Inv>(w, dre, dim, m, t);
    case 3: return split_fact<R, 3, Inv>(w, dre, dim, m, t);
    case 4: return split_fact<R, 4, Inv>(w, dre, dim, m, t);
    case 5: return split_fact<R, 5, Inv>(w, dre, dim, m, t);
    case 7: return split_fact<R, 7, Inv>(w, dre, dim, m, t);
    case 11: return split_fact<R, 11, Inv>(w, dre, dim, m, t);
    case 13: return split_fact<R, 13, Inv>(w, dre, dim, m, t);
    default: return split_fact_general<R, Inv>(w, dre, dim, p, m, direct, t, scratch);
  }
}

template void split_first<double, false>(const double*, const double*, int, cx<double>*, int, int, const i32*, int,
                                         const void*, void*);
template void split_first<double, true>(const double*, const double*, int, cx<double>*, int, int, const i32*, int,
                                        const void*, void*);
template void split_first<float, false>(const float*, const float*, int, cx<float>*, int, int, const i32*, int,
                                        const void*, void*);
template void split_first<float, true>(const float*, const float*, int, cx<float>*, int, int, const i32*, int,
                                       const void*, void*);
template void split_last<double, false>(const cx<double>*, double*, double*, int, int, const void*, const void*, void*);
template void split_last<double, true>(const cx<double>*, double*, double*, int, int, const void*, const void*, void*);
template void split_last<float, false>(const cx<float>*, float*, float*, int, int, const void*, const void*, void*);
template void split_last<float, true>(const cx<float>*, float*, float*, int, int, const void*, const void*, void*);

}  // namespace vek::dft::pfa

using namespace vek::dft::pfa;

#define VEK_PFA_SPLIT_PRIME(Dir, Inv, P, F, R)                                                                \
  VEK_API void zq_ownscrDft##Dir##_Prime##P##_##F(const R* sre, const R* sim, int stride, R* work, int count, \
                                                  int blocks, const int* index) {                             \
    split_prime<R, P, Inv>(sre, sim, stride, work, count, blocks, index);                                     \
  }
#define VEK_PFA_SPLIT_FACT(Dir, Inv, P, F, R)                                                             \
  VEK_API void zq_ownscrDft##Dir##_Fact##P##_##F(const R* work, R* dre, R* dim, int count, const R* tw) { \
    split_fact<R, P, Inv>(work, dre, dim, count, tw);                                                     \
  }
#define VEK_PFA_SPLIT(Dir, Inv, F, R)                                                                          \
  VEK_PFA_SPLIT_PRIME(Dir, Inv, 2, F, R)                                                                       \
  VEK_PFA_SPLIT_PRIME(Dir, Inv, 3, F, R)                                                                       \
  VEK_PFA_SPLIT_PRIME(Dir, Inv, 4, F, R)                                                                       \
  VEK_PFA_SPLIT_PRIME(Dir, Inv, 5, F, R)                                                                       \
  VEK_PFA_SPLIT_PRIME(Dir, Inv, 6, F, R)                                                                       \
  VEK_PFA_SPLIT_PRIME(Dir, Inv, 7, F, R)                                                                       \
  VEK_PFA_SPLIT_PRIME(Dir, Inv, 8, F, R)                                                                       \
  VEK_PFA_SPLIT_PRIME(Dir, Inv, 11, F, R)                                                                      \
  VEK_PFA_SPLIT_PRIME(Dir, Inv, 13, F, R)                                                                      \
  VEK_PFA_SPLIT_PRIME(Dir, Inv, 16, F, R)                                                                      \
  VEK_PFA_SPLIT_FACT(Dir, Inv, 2, F, R)                                                                        \
  VEK_PFA_SPLIT_FACT(Dir, Inv, 3, F, R)                                                                        \
  VEK_PFA_SPLIT_FACT(Dir, Inv, 4, F, R)                                                                        \
  VEK_PFA_SPLIT_FACT(Dir, Inv, 5, F, R)                                                                        \
  VEK_PFA_SPLIT_FACT(Dir, Inv, 7, F, R)                                                                        \
  VEK_PFA_SPLIT_FACT(Dir, Inv, 11, F, R)                                                                       \
  VEK_PFA_SPLIT_FACT(Dir, Inv, 13, F, R)                                                                       \
  VEK_API void zq_ownscrDft##Dir##_Prime_##F(const R* sre, const R* sim, int stride, R* dst, int p, int count, \
                                             const void* direct, void* scratch) {                              \
    split_prime_general<R, Inv>(sre, sim, stride, dst, p, count, direct, scratch);                             \
  }                                                                                                            \
  VEK_API void zq_ownscrDft##Dir##_Fact_##F(const R* work, R* dre, R* dim, int p, int m, const void* direct,   \
                                            const R* tw, void* scratch) {                                      \
    split_fact_general<R, Inv>(work, dre, dim, p, m, direct, tw, scratch);                                     \
  }
VEK_PFA_SPLIT(Fwd, false, 64f, double)
VEK_PFA_SPLIT(Inv, true, 64f, double)
VEK_PFA_SPLIT(Fwd, false, 32f, float)
VEK_PFA_SPLIT(Inv, true, 32f, float)
#undef VEK_PFA_SPLIT
#undef VEK_PFA_SPLIT_FACT
#undef VEK_PFA_SPLIT_PRIME
