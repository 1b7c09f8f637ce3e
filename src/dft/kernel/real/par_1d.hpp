// The parallel large one-dimensional real backend: which nodes it takes and how it splits their
// length n = n1 * n2 into complex column transforms of length n1 and real row transforms of the
// even length n2.
//
// Both are functions of the node alone (nothing is allocated and nothing is written), so the
// backend's commit asks them before it builds any table.
//
// Acceptance, in this order: a real descriptor; CCS, Perm or CCE (Pack refused); one transform of
// one dimension with unit strides on both sides and no offsets; an even length of at least 16384;
// two or more threads, or one thread and a length above the one-thread limit (a power of two
// above 2^26, any other length above 2^24; in single precision 2^27 and 2^25). A taken length
// whose column or row transform is longer than the primitives' arbitrary-length transform takes
// answers 7 (no table is built for it).
//
// The split: n1 = 1, n2 = 2 and r = n/2; a factor 9 of r gives 3 to each side, then once a factor
// 25 gives 5 to each; the rest of r is divided by ascending trial divisors, each prime going to
// n1 while n1 < n2 and (n1 = 1 or d * n1 <= 512), else to n2. Division stops once d * d > r: the
// rest is then one prime and goes by the same rule, so the split is that of unbounded trial
// division.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/scalar.hpp"
#include "common/vek_types.hpp"
#include "dft/dft_node.hpp"
#include "primitives/dft/dft_plan.hpp"

namespace vek::dft::real {

struct par_1d_split {
  uint64_t n1, n2;
};

// Gives prime d to n1 or n2 by the rule above.
constexpr void par_1d_place(par_1d_split& s, uint64_t d) {
  if (s.n1 < s.n2 && (s.n1 == 1 || d * s.n1 <= 512)) s.n1 *= d;
  else s.n2 *= d;
}

// n even and at least 2.
constexpr par_1d_split par_1d_factor(uint64_t n) {
  par_1d_split s{1, 2};
  uint64_t r = n / 2;
  if (r % 9 == 0) r /= 9, s.n1 *= 3, s.n2 *= 3;
  if (r % 25 == 0) r /= 25, s.n1 *= 5, s.n2 *= 5;
  for (uint64_t d = 2; r > 1;) {
    if (d > r / d) {  // d * d > r without forming d * d
      par_1d_place(s, r);
      break;
    }
    if (r % d != 0) {
      ++d;
      continue;
    }
    r /= d;
    par_1d_place(s, d);
  }
  return s;
}

// The one-thread limits of a precision (R the real type).
template <class R> struct par_1d_limits {
  static constexpr uint64_t power_of_two = sizeof(R) == 8 ? uint64_t{1} << 26 : uint64_t{1} << 27;
  static constexpr uint64_t other = sizeof(R) == 8 ? uint64_t{1} << 24 : uint64_t{1} << 25;
};

// 0 taken, 100 not taken, 7 taken but beyond the primitives' lengths.
template <class R> int32_t par_1d_acceptance(const dft_node& q) {
  if (q.forward_domain != real_domain) return status_decline;
  if (q.packed_format != cce_format && q.packed_format != perm_format && q.packed_format != ccs_format)
    return status_decline;
  if (q.howmany != 1) return status_decline;
  if (q.committed_dims.count != 1) return status_decline;
  const iotensor_item& d = q.committed_dims.items[0];
  if (d.input_stride != 1 || d.output_stride != 1) return status_decline;
  if (q.input_offset != 0 || q.output_offset != 0) return status_decline;
  const uint64_t n = static_cast<uint64_t>(d.length);
  if (n % 2 != 0 || n < 16384) return status_decline;
  if (q.threads < 2) {
    const uint64_t len = static_cast<uint64_t>(q.length);
    const bool pow2 = (len & (len - 1)) == 0;
    if (len <= (pow2 ? par_1d_limits<R>::power_of_two : par_1d_limits<R>::other)) return status_decline;
  }
  const par_1d_split s = par_1d_factor(n);
  const uint64_t limit = static_cast<uint64_t>(rules_of<R>.length_limit);
  if (s.n1 > limit || s.n2 > limit) return status_internal;
  return 0;
}

// Entry k of the chirp table of length n, exp(-i*pi*k*k/(2n)), as (real, imaginary). The angle
// grows like k*k, so it is first reduced exactly: with m = k*k mod 4n (formed in 128 bits) the
// entry is exp(-2*pi*i*m/(4n)), whose angle lies below 2*pi; cos and sin are evaluated in double
// precision for both precisions and the single entry is their rounding.
template <class R> void par_1d_chirp_entry(uint64_t k, uint64_t n, R* entry) {
  const uint64_t period = 4 * n;
  const uint64_t m = static_cast<uint64_t>(static_cast<unsigned __int128>(k) * k % period);
  const double a = 2 * M_PI * static_cast<double>(m) / static_cast<double>(period);
  entry[0] = static_cast<R>(std::cos(a));
  entry[1] = static_cast<R>(-std::sin(a));
}

// This thread's share of the in-place transposition of the n x n complex matrix at data (complex
// values as pairs of R). The matrix is cut into blocks of B x B values, one 64-byte line per block
// row (B = 4 in double, 8 in single), nb = n / B blocks a side; thread ithr takes the block rows
// ithr, ithr + nthr, ...; block row t swaps block (t, u) with block (u, t), each transposed, for
// u = t .. t + nb/2 when t < nb/2, else for u = t .. nb - 1 and then 0 .. t - nb/2 - 1, so every
// pair of blocks is handled once and every block row costs about nb/2 swaps. Answers 0 and does
// nothing when data is not 64-byte aligned, n is not a multiple of B or nb not of nthr; else 1.
template <class R> int32_t par_1d_transpose_square(uint64_t n, R* data, int64_t nthr, int64_t ithr) {
  constexpr uint64_t B = 64 / (2 * sizeof(R));
  if (reinterpret_cast<uintptr_t>(data) % 64 != 0 || n % B != 0 || nthr < 1) return 0;
  const uint64_t nb = n / B, half = nb / 2;
  if (nb % static_cast<uint64_t>(nthr) != 0) return 0;
  auto swap_values = [&](uint64_t i, uint64_t j, uint64_t k, uint64_t l) {
    R* a = data + 2 * (i * n + j);
    R* b = data + 2 * (k * n + l);
    const R re = a[0], im = a[1];
    a[0] = b[0], a[1] = b[1];
    b[0] = re, b[1] = im;
  };
  auto swap_blocks = [&](uint64_t t, uint64_t u) {
    for (uint64_t r = 0; r < B; ++r)
      for (uint64_t c = t == u ? r + 1 : 0; c < B; ++c) swap_values(t * B + r, u * B + c, u * B + c, t * B + r);
  };
  for (uint64_t t = static_cast<uint64_t>(ithr); t < nb; t += static_cast<uint64_t>(nthr)) {
    if (t < half) {
      for (uint64_t u = t; u <= t + half; ++u) swap_blocks(t, u);
    } else {
      for (uint64_t u = t; u < nb; ++u) swap_blocks(t, u);
      for (uint64_t u = 0; u + half < t; ++u) swap_blocks(t, u);
    }
  }
  return 1;
}

// The twiddles of one row from two chirp entries: out[j] = x[j] * (p[j] * conj(q[j])), the product
// p[j] * conj(q[j]) formed first (it is w^(k*j) for p = chirp + k, q = chirp - k).
template <class C> void par_1d_twiddle_row(C* out, const C* x, const C* p, const C* q, uint64_t count) {
  for (uint64_t j = 0; j < count; ++j) out[j] = vek::mul(x[j], vek::mul(p[j], vek::conj(q[j])));
}

// Rows k and h - k of the result from the column transforms A of row k and B of row h - k:
// out[2m] = A[m], out[2m + 1] = conj(B[n1 - 1 - m]) for m < n1/2, and out[n1 - 1] = A[(n1 - 1)/2]
// for odd n1. Moves only (conjugation flips a sign).
template <class C> void par_1d_interlace(C* out, const C* a, const C* b, uint64_t n1) {
  for (uint64_t m = 0; m < n1 / 2; ++m) {
    out[2 * m] = a[m];
    out[2 * m + 1] = vek::conj(b[n1 - 1 - m]);
  }
  if (n1 % 2 != 0) out[n1 - 1] = a[(n1 - 1) / 2];
}

// The exact inverse of par_1d_interlace.
template <class C> void par_1d_deinterlace(const C* in, C* a, C* b, uint64_t n1) {
  for (uint64_t m = 0; m < n1 / 2; ++m) {
    a[m] = in[2 * m];
    b[n1 - 1 - m] = vek::conj(in[2 * m + 1]);
  }
  if (n1 % 2 != 0) a[(n1 - 1) / 2] = in[n1 - 1];
}

}  // namespace vek::dft::real
