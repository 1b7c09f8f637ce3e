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
//   (form_dif8, form_dif16 of pfa_kernels.hpp, each sum written as it is grouped); single: two or
//   four 4-point transforms, products with the lane twiddles exp(∓2πi·q·r/n) (lane 0 too, by
//   1 + 0i), then the last 2- or 4-point combination (form_dit).
// The dedicated radices run in registers (pfa_split.hpp): the first passes a transform per lane,
// the last passes a column per lane; every lane computes the bits of the one-value form.
// The general radices (first pass and last pass of an odd radix above 13) evaluate the symmetric
// form over the direct table's roots in the interleaved kernels' order (pfa_kernels.hpp). A loop
// over transforms or blocks tests its end before each step, so counts of 0 write nothing; a last
// pass over a count of 0 or below, or a general first or last pass of a radix below 1, reads and
// writes nothing.
#include <cstdint>

#include "common/inline.hpp"
#include "primitives/dft/pfa_engine.h"
#include "primitives/dft/pfa_kernels.hpp"
#include "primitives/dft/pfa_split.hpp"

namespace vek::dft::pfa {
namespace {

using i64 = std::int64_t;

// The dedicated radices: the register bodies of pfa_split.hpp.
template <class R, int P, bool Inv>
void split_prime(const R* re, const R* im, int stride, R* work, int count, int blocks, const i32* index) {
  split::first_lanes<R, P, Inv>(re, im, stride, work, count, blocks, index);
}
template <class R, int P, bool Inv>
void split_fact(const R* work, R* dre, R* dim, int count, const R* tw) {
  split::last_lanes<R, P, Inv>(work, dre, dim, count, tw);
}

// The general radices: one block of the first pass, the whole last pass.
template <class R, bool Inv>
void split_prime_general(const R* re, const R* im, int stride, R* dst, int p, int count, const void* direct,
                         void* scratch) {
  generic_first_pass<R, Inv>(split_in<R>{re, im}, stride, reinterpret_cast<cx<R>*>(dst), p, count, direct, scratch);
}
template <class R, bool Inv>
void split_fact_general(const R* work, R* dre, R* dim, int p, int m, const void* direct, const R* tw, void* scratch) {
  with_table_roots<R>(direct, p, [&](const table_roots<R>& roots) VEK_INLINE_LAMBDA {
    twiddle_block<R, Inv>(work, split_out<R>{dre, dim}, p, m, tw, form_of<R>(p, m, false), static_cast<cx<R>*>(scratch),
                          generic_dft<R, Inv>{roots, p});
  });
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
