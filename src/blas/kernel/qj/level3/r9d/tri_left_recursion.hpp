// The left-side recursion of the triangular solve and multiply, for any value type.
//
// B (m x n, in place) is cut into column chunks of `chunk_cols`; within a chunk the rows of the
// triangle are split into a "split part" of split(m) rows and the rest, recursively, down to
// leaves of at most `leaf_rows` rows. The split part lies at the top of the rows (`split_top`) or
// at the bottom; the coupling block of op(A) between the two parts is read by one GEMM
//     C(rest rows) += gemm_alpha * op(A coupling) * B(split rows),
// whose A operand is A(rest, split) as stored ("N") or A(split, rest) used transposed ("T").
// Each chunk is finished at every level before the next chunk begins.
//
// The order of the three steps is the algorithm's own and fixes the rounding:
//   order::solve    (split part first): solve the split part, the GEMM with alpha -1, solve the
//                   rest; the split part is the one that comes first in solve order.
//   order::multiply (rest first): multiply the rest, the GEMM with alpha 1, multiply the split
//                   part, so the split rows that the GEMM reads are still the inputs.
//
// Parameters of an instantiation (struct `Rule`):
//   using value = T;                    element type
//   static constexpr bool split_top;    split part at the top rows, else at the bottom
//   static constexpr bool transposed;   coupling GEMM reads A transposed ("T"), else "N"
//   static constexpr const char* coupling_letter;   optional: the GEMM letter of a transposed
//                                       coupling block when it is not "T" (the conjugate "C")
//   static constexpr left_order order;  solve or multiply
//   static constexpr i64 leaf_rows;     a part of at most this many rows goes to the leaf
//   static constexpr i64 chunk_cols;    width of the column chunks
//   static i64 split(i64 m);            rows of the split part for a part of m > leaf_rows rows
//   using context = ...;                what every leaf of one call needs (the diag letter, work
//                                       areas), handed down the recursion unchanged
//   static void leaf(const context& ctx, i64 m, i64 n, const T* a, i64 lda, T* b, i64 ldb);
//   static void gemm(const char* ta, i64 m, i64 n, i64 k, const T* alpha, const T* a, i64 lda,
//                    const T* b, i64 ldb, T* c, i64 ldc);   C := alpha*op(A)*B + C (beta 1)
// The depth of the recursion grows by one for every further split part, m/128 for large m.
#pragma once

#include "common/inline.hpp"
#include "common/scalar.hpp"
#include "common/vek_types.hpp"

namespace vek::tri {

enum class left_order { solve, multiply };

// Split rule of the single-precision solve and multiply: 16 up to 32 rows, (m/32)*16 up to 128,
// then 128.
inline constexpr i64 split_16_128(i64 m) { return m > 128 ? 128 : m <= 32 ? 16 : (m / 32) * 16; }

// Split rule of the single-complex solve and multiply: 8 up to 16 rows, (m/16)*8 up to 128, then
// 128.
inline constexpr i64 split_8_128(i64 m) { return m > 128 ? 128 : m <= 16 ? 8 : (m / 16) * 8; }

// The GEMM letter of the coupling block: "N" as stored, "T" transposed, or the rule's own letter
// for a transposed block (the conjugate transpose "C").
template <class Rule>
constexpr const char* coupling_letter_of() {
  if constexpr (requires { Rule::coupling_letter; })
    return Rule::transposed ? Rule::coupling_letter : "N";
  else
    return Rule::transposed ? "T" : "N";
}

template <class Rule>
struct left_recursion {
  using T = typename Rule::value;
  using context = typename Rule::context;

  // One part of a chunk: rows [0, m) of the part, with its diagonal block at a and its rows of B
  // at b; nc columns.
  static void part(const context& ctx, i64 m, i64 nc, const T* a, i64 lda, T* b, i64 ldb) {
    if (m <= Rule::leaf_rows) {
      Rule::leaf(ctx, m, nc, a, lda, b, ldb);
      return;
    }
    const i64 s = Rule::split(m), r = m - s;
    // First rows of the split part and of the rest within the part.
    const i64 f0 = Rule::split_top ? 0 : r, r0 = Rule::split_top ? s : 0;
    const T* const a_split = a + f0 * (lda + 1);
    const T* const a_rest = a + r0 * (lda + 1);
    const T* const a_coupling = Rule::transposed ? a + f0 + r0 * lda : a + r0 + f0 * lda;
    const char* const ta = coupling_letter_of<Rule>();
    if constexpr (Rule::order == left_order::solve) {
      static constexpr T minus_one = minus_one_of<T>();
      part(ctx, s, nc, a_split, lda, b + f0, ldb);
      Rule::gemm(ta, r, nc, s, &minus_one, a_coupling, lda, b + f0, ldb, b + r0, ldb);
      part(ctx, r, nc, a_rest, lda, b + r0, ldb);
    } else {
      static constexpr T one = one_of<T>();
      part(ctx, r, nc, a_rest, lda, b + r0, ldb);
      Rule::gemm(ta, r, nc, s, &one, a_coupling, lda, b + f0, ldb, b + r0, ldb);
      part(ctx, s, nc, a_split, lda, b + f0, ldb);
    }
  }

  static void run(const context& ctx, i64 m, i64 n, const T* a, i64 lda, T* b, i64 ldb) {
    if (n <= 0) return;
    for (i64 c0 = 0; c0 < n; c0 += Rule::chunk_cols) {
      const i64 nc = n - c0 < Rule::chunk_cols ? n - c0 : Rule::chunk_cols;
      part(ctx, m, nc, a, lda, b + c0 * ldb, ldb);
    }
  }
};

}  // namespace vek::tri
