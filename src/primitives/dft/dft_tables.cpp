// Root tables of the arbitrary-length DFT: the base table of a length (made while a record is
// planned, released before its builder returns), the direct table cut from it, and the two
// recombination tables of an even real length.
//
// Base table of N: entry k = (cos(2πk/N), −sin(2πk/N)). Only the first stretch calls the
// mathematics library (cos and sin of k·a in double, a = 6.283185307179586 / N in double): entries
// 0 … ⌊N/2⌋ for odd N, 0 … ⌊N/4⌋ for N ≡ 2 (mod 4), 0 … ⌊N/8⌋ for N ≡ 0 (mod 4). The rest follows
// by exact symmetries: the quarter-turn rule w[k] = (−Im w[N/4−k], −Re w[N/4−k]) up to N/4, the
// half-turn rule w[k] = (−Re w[N/2−k], Im w[N/2−k]) up to N/2, conjugation w[k] = conj w[N−k]
// beyond. Every negation is a subtraction from zero, so zeros come out +0; entry N/4 is exactly
// (+0, −1) and entry N/2 exactly (−1, +0). Single tables take the computed values in double,
// rounded when stored, and form the symmetric entries from the stored singles in single.
//
// Direct table of n from a base table of L (a multiple of n): n roots, root q = base[q·L/n] bit for
// bit, then 2n int32 indices, t and t + n both holding 2t (the position of root t in reals).
//
// Recombination tables of N = 2M, T = ⌊(N+3)/4⌋, from the base table of N:
// - forward: α_k = 0.5·Re base_k, β_k = 0.5·Im base_k + 0.5; inverse: Re base_k, Im base_k;
// - double: groups of four (first k = 2g+1, first k = 2g+2, second k = 2g+1, second k = 2g+2),
//   whole groups up to k = 2⌈T/2⌉, block 16T + 16 bytes; single: T pairs, block 8T bytes, α formed
//   in single from the stored cosine, β in double from the stored sine and rounded to single.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "primitives/dft/dft_entries.h"
#include "primitives/dft/dft_spec.hpp"

namespace vek::dft {
namespace {

template <class R>
complex_t<R>* base_table(int n) {
  if (n < 1 || static_cast<std::int64_t>(n) * sizeof(complex_t<R>) > 0x7fffffff) return nullptr;
  auto* w = reinterpret_cast<complex_t<R>*>(zq_zorsMalloc_8u(static_cast<int>(n * sizeof(complex_t<R>))));
  if (!w) return nullptr;
  const R zero = R(0);
  const double a = 6.283185307179586 / n;
  const int computed = n % 2 ? n / 2 : n % 4 ? n / 4 : n / 8;
  for (int k = 0; k <= computed; ++k) {
    const double x = k * a;
    w[k].re = static_cast<R>(std::cos(x));
    w[k].im = static_cast<R>(0.0 - std::sin(x));
  }
  if (n % 4 == 0) {
    const int q = n / 4;
    for (int k = computed + 1; k <= q; ++k) w[k] = {zero - w[q - k].im, zero - w[q - k].re};
  }
  if (n % 2 == 0) {
    const int h = n / 2;
    for (int k = (n % 4 ? computed : n / 4) + 1; k <= h; ++k) w[k] = {zero - w[h - k].re, w[h - k].im};
  }
  for (int k = n / 2 + 1; k < n; ++k) w[k] = {w[n - k].re, zero - w[n - k].im};
  return w;
}

template <class R>
void* direct_table(int n, const void* base_v, int base_length) {
  if (n < 1) return nullptr;
  const std::int64_t bytes = static_cast<std::int64_t>(n) * (sizeof(complex_t<R>) + 2 * sizeof(std::int32_t));
  if (bytes > 0x7fffffff) return nullptr;
  std::uint8_t* block = zq_zorsMalloc_8u(static_cast<int>(bytes));
  if (!block) return nullptr;
  const auto* base = static_cast<const complex_t<R>*>(base_v);
  auto* roots = reinterpret_cast<complex_t<R>*>(block);
  auto* index = reinterpret_cast<std::int32_t*>(block + n * sizeof(complex_t<R>));
  const int step = base_length / n;
  for (int q = 0; q < n; ++q) roots[q] = base[static_cast<std::int64_t>(q) * step];
  for (int t = 0; t < n; ++t) index[t] = index[t + n] = 2 * t;
  return block;
}

enum class rec { fwd, inv };

// The first and second values of entry k of a recombination table.
template <class R, rec D>
void rec_entry(const complex_t<R>& b, R& first, R& second) {
  if constexpr (D == rec::inv) {
    first = b.re;
    second = b.im;
  } else if constexpr (sizeof(R) == 8) {
    first = 0.5 * b.re;
    second = 0.5 * b.im + 0.5;
  } else {
    first = 0.5f * b.re;
    second = static_cast<float>(0.5 * static_cast<double>(b.im) + 0.5);
  }
}

template <class R, rec D>
void* recombination_table(int n, const void* base_v) {
  const auto* base = static_cast<const complex_t<R>*>(base_v);
  const int t = (n + 3) / 4;
  if constexpr (sizeof(R) == 8) {
    auto* tab = reinterpret_cast<double*>(zq_zorsMalloc_8u(16 * t + 16));
    if (!tab) return nullptr;
    for (int g = 0; g < (t + 1) / 2; ++g) {
      rec_entry<R, D>(base[2 * g + 1], tab[4 * g], tab[4 * g + 2]);
      rec_entry<R, D>(base[2 * g + 2], tab[4 * g + 1], tab[4 * g + 3]);
    }
    return tab;
  } else {
    auto* tab = reinterpret_cast<float*>(zq_zorsMalloc_8u(8 * t));
    if (!tab) return nullptr;
    for (int k = 1; k <= t; ++k) rec_entry<R, D>(base[k], tab[2 * (k - 1)], tab[2 * (k - 1) + 1]);
    return tab;
  }
}

}  // namespace
}  // namespace vek::dft

using vek::dft::rec;

VEK_API void* zq_ownsCreateTabDftBase_64f(int n) { return vek::dft::base_table<double>(n); }
VEK_API void* zq_ownsCreateTabDftBase_32f(int n) { return vek::dft::base_table<float>(n); }
VEK_API void* zq_ownsCreateTabDftDir_64f(int n, const void* base, int base_length) {
  return vek::dft::direct_table<double>(n, base, base_length);
}
VEK_API void* zq_ownsCreateTabDftDir_32f(int n, const void* base, int base_length) {
  return vek::dft::direct_table<float>(n, base, base_length);
}
VEK_API void* zq_ownsCreateTabDftFwdRec_64f(int n, const void* base) {
  return vek::dft::recombination_table<double, rec::fwd>(n, base);
}
VEK_API void* zq_ownsCreateTabDftFwdRec_32f(int n, const void* base) {
  return vek::dft::recombination_table<float, rec::fwd>(n, base);
}
VEK_API void* zq_ownsCreateTabDftInvRec_64f(int n, const void* base) {
  return vek::dft::recombination_table<double, rec::inv>(n, base);
}
VEK_API void* zq_ownsCreateTabDftInvRec_32f(int n, const void* base) {
  return vek::dft::recombination_table<float, rec::inv>(n, base);
}
