// Dot products of a sparse vector with a dense one: sdoti, ddoti, cdotui, cdotci, zdotui,
// zdotci. The last bits of each result are fixed by the order in which the terms are summed, so
// each kernel names its order of accumulation below; one template builds them all.
#include "blas/kernel/qj/level1/r9d/sparse_vec.hpp"

namespace vek::sparse {
namespace {

// Adds the terms first..last-1 onto s in increasing order.
template <class T, class Term>
inline T add_in_order(T s, i64 first, i64 last, const Term& term) {
  for (i64 i = first; i < last; ++i) s = add(s, term(i));
  return s;
}

enum class tail { up, down };

// `Sums` partial sums s0..s(Sums-1), each starting at zero, take the terms whose i mod Sums is
// 0..Sums-1 over the whole blocks of Sums terms. They are combined left to right,
// ((s0 + s1) + s2) + ..., and the terms after the last whole block are then added one by one,
// in increasing i (tail::up) or from the last term down (tail::down). With one sum this is the
// plain sum of all terms in order.
template <int Sums, tail Tail>
struct interleaved {
  template <class T, class Term>
  static T sum(i64 nz, const vek_int* /*indx*/, const Term& term) {
    T s[Sums];
    for (T& v : s) v = zero<T>();
    const i64 whole = nz - nz % Sums;
    for (i64 i = 0; i < whole; i += Sums)
#pragma GCC unroll 8
      for (int k = 0; k < Sums; ++k) s[k] = add(s[k], term(i + k));
    T acc = s[0];
    for (int k = 1; k < Sums; ++k) acc = add(acc, s[k]);
    if constexpr (Tail == tail::up) {
      acc = add_in_order(acc, whole, nz, term);
    } else {
      for (i64 i = nz - 1; i >= whole; --i) acc = add(acc, term(i));
    }
    return acc;
  }
};

// Pairs of partial sums (A_j, B_j), j < Pairs, fed in groups of eight terms after a peel that
// depends on where the index array lies: p = 1 term when it starts 8 bytes past a 16-byte
// boundary, none when it starts on one, so that the indices of every group start on a 16-byte
// boundary. The peeled terms form P, from which A_0 starts. Within a group, the terms at
// offsets 2r and 2r+1 go to A_(r mod Pairs) and B_(r mod Pairs). After the last whole group,
// A := pairwise sum of the A_j ((A0 + A1) + (A2 + A3) for four pairs), B likewise, the sum is
// A + B, and the remaining terms are added in order. Short vectors (fewer than p + 8 terms) and
// index arrays off an 8-byte boundary take the plain sum of all terms in order.
template <int Pairs>
struct paired_groups {
  static_assert(Pairs > 0 && (Pairs & (Pairs - 1)) == 0 && Pairs <= 4, "pairs combine as a balanced tree");
  static constexpr i64 group = 8;

  template <class T, class Term>
  static T sum(i64 nz, const vek_int* indx, const Term& term) {
    const auto addr = reinterpret_cast<std::uintptr_t>(indx);
    const i64 p = (addr & 8) ? 1 : 0;
    if ((addr & 7) != 0 || nz < p + group) return add_in_order(zero<T>(), 0, nz, term);

    T a[Pairs], b[Pairs];
    for (int j = 0; j < Pairs; ++j) a[j] = b[j] = zero<T>();
    a[0] = add_in_order(zero<T>(), 0, p, term);
    i64 i = p;
    for (; nz - i >= group; i += group)
#pragma GCC unroll 8
      for (int r = 0; r < group / 2; ++r) {
        const int j = r % Pairs;
        a[j] = add(a[j], term(i + 2 * r));
        b[j] = add(b[j], term(i + 2 * r + 1));
      }
    // Balanced combination: neighbours first, then neighbours of the results. The inner bound is
    // taken before its loop: in the sanitizer build the division's overflow check would stand in
    // the loop's condition, and GCC then finds no loop for the unroll annotation.
#pragma GCC unroll 4
    for (int width = Pairs; width > 1; width /= 2) {
      const int half = width / 2;
#pragma GCC unroll 4
      for (int j = 0; j < half; ++j) {
        a[j] = add(a[2 * j], a[2 * j + 1]);
        b[j] = add(b[2 * j], b[2 * j + 1]);
      }
    }
    return add_in_order(add(a[0], b[0]), i, nz, term);
  }
};

template <class T, conj Conj, class Order>
inline T dot(const vek_int* nz, const T* x, const vek_int* indx, const T* y) {
  const i64 n = *nz;
  if (n <= 0) return zero<T>();
  const auto term = [x, indx, y](i64 i) { return dot_term<Conj>(load(x, i), load(y, dense_pos(indx, i))); };
  return Order::template sum<T>(n, indx, term);
}

}  // namespace
}  // namespace vek::sparse

using vek::sparse::conj;
using vek::sparse::dot;
using vek::sparse::interleaved;
using vek::sparse::paired_groups;
using vek::sparse::tail;
using c8 = vek_complex8;
using c16 = vek_complex16;

// sdoti: eight interleaved sums, tail from the last term down; ddoti: four pairs after the
// index-array peel; cdotui/cdotci: one pair after the peel; zdotui: four interleaved sums;
// zdotci: one sum in order.
VEK_API float vek_blas_qj_sdoti(const vek_int* nz, const float* x, const vek_int* indx, const float* y) { return dot<float, conj::no, interleaved<8, tail::down>>(nz, x, indx, y); }
VEK_API double vek_blas_qj_ddoti(const vek_int* nz, const double* x, const vek_int* indx, const double* y) { return dot<double, conj::no, paired_groups<4>>(nz, x, indx, y); }
VEK_API void vek_blas_qj_cdotui(c8* r, const vek_int* nz, const c8* x, const vek_int* indx, const c8* y) { *r = dot<c8, conj::no, paired_groups<1>>(nz, x, indx, y); }
VEK_API void vek_blas_qj_cdotci(c8* r, const vek_int* nz, const c8* x, const vek_int* indx, const c8* y) { *r = dot<c8, conj::yes, paired_groups<1>>(nz, x, indx, y); }
VEK_API void vek_blas_qj_zdotui(c16* r, const vek_int* nz, const c16* x, const vek_int* indx, const c16* y) { *r = dot<c16, conj::no, interleaved<4, tail::up>>(nz, x, indx, y); }
VEK_API void vek_blas_qj_zdotci(c16* r, const vek_int* nz, const c16* x, const vek_int* indx, const c16* y) { *r = dot<c16, conj::yes, interleaved<1, tail::up>>(nz, x, indx, y); }
