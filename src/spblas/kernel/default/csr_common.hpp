// What every one-based CSR kernel shares, matrix-vector (mv/) and matrix-matrix (mm/): the named
// template flags of the kinds, the two integer builds, the CSR position rule, the triangle rule
// and the export macros.
//
// A kernel is written once as a function template over the value type T, the build B and its
// named flags, and is exported under both builds' names by one macro family whose first argument
// is the operation:
//
//   template <class T, class B, entries E, uplo U, diag D>
//   void symmetric_rows(CSR_MV_PAR_PARAMS(T, typename B::index)) { ... }
//   VEK_CSR_PAR(mv, d, nslnf, symmetric_rows, entries::as_stored, uplo::lower, diag::non_unit)
//
// defines vek_spblas_qj_dcsr1nslnf__mvout_par and vek_spblas_lp64_qj_dcsr1nslnf__mvout_par, each
// calling symmetric_rows<double, build_ilp64 / build_lp64, ...> with its arguments. An export
// table is one such line per exported name.
//
// Value arithmetic is that of common/scalar.hpp (one operand order per function); arrays are
// reached through the unaligned helpers, so callers may pass any address.
#pragma once

#include <cstdint>

#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/unaligned.hpp"
#include "common/vek_kernel_types.h"
#include "common/vek_types.hpp"

namespace vek::csr {

// ---------------------------------------------------------------------------------------------
// The flags of the kinds
// ---------------------------------------------------------------------------------------------
//
// The triangle (uplo), the diagonal (diag) and the transposition of the Hermitian kinds (trans)
// are the BLAS options of common/options.hpp; whether a kind conjugates the stored values is
// `entries`. The export tables name each flag, so a line says what each parameter means.
namespace flags {
using opt::diag;
using opt::trans;
using opt::uplo;
// How the stored values enter op(A): as they are, or conjugated (the c, s kinds; real values
// pass through a conjugation unchanged).
enum class entries : std::uint8_t { as_stored, conjugated };

VEK_INLINE constexpr bool conjugated(entries e) { return e == entries::conjugated; }
VEK_INLINE constexpr bool is_lower(uplo u) { return u == uplo::lower; }
VEK_INLINE constexpr bool is_unit(diag d) { return d == diag::unit; }
}  // namespace flags
using namespace flags;

// Whether the entry in column c of row r belongs to the kind's triangle: with the stored diagonal
// c <= r (lower) or c >= r (upper), strictly (unit diagonal, or a strict triangle) c < r or c > r.
// Compared as signed integers of the wider of the two types.
template <uplo U, diag D, class C, class R>
VEK_INLINE bool in_triangle(C c, R r) {
  if constexpr (is_lower(U)) {
    if constexpr (is_unit(D)) return c < r;
    else return c <= r;
  } else {
    if constexpr (is_unit(D)) return c > r;
    else return c >= r;
  }
}
// Column c of row r lies strictly inside the lower (c < r) or the upper (c > r) triangle.
template <uplo U, class C, class R>
VEK_INLINE bool strictly_inside(C c, R r) {
  return in_triangle<U, diag::unit>(c, r);
}

// ---------------------------------------------------------------------------------------------
// Builds
// ---------------------------------------------------------------------------------------------
//
// The two builds run the same loops; the few places where their floating-point order differs are
// the named flags below, read with `if constexpr` by the kinds they concern.

struct build_ilp64 {
  using index = std::int64_t;
  static constexpr const char* prefix = "vek_spblas_qj_";
  // Unit-diagonal symmetric finish: true stores (y - total) + x*alpha, false (y + x*alpha) - total.
  static constexpr bool sym_unit_subtract_first = true;
  // Transposed triangular kinds: true takes an excluded entry out as t*v (the scattered product,
  // t = x*alpha), false as (v*alpha)*x.
  static constexpr bool tt_subtract_scatter_product = true;
  // Entries per block of the paired double scatter of tg/tt (does not change any result).
  static constexpr int pair_scatter_block = 4;
};

struct build_lp64 {
  using index = std::int32_t;
  static constexpr const char* prefix = "vek_spblas_lp64_qj_";
  static constexpr bool sym_unit_subtract_first = false;
  static constexpr bool tt_subtract_scatter_product = false;
  static constexpr int pair_scatter_block = 8;
};

// ---------------------------------------------------------------------------------------------
// The CSR position rule
// ---------------------------------------------------------------------------------------------
//
// Positions are relative to row_begin[0] (the index base): row r (one-based) holds the zero-based
// offsets row_begin[r-1] - base .. row_end[r-1] - base - 1 of values and column_indices. Arithmetic
// is at the build's width. A row whose end is not above its begin is empty (count <= 0). Columns
// and vector elements are one-based: column c is element c - 1.
template <class I>
struct rows {
  const I* row_begin;
  const I* row_end;
  I base;

  rows(const I* rb, const I* re) : row_begin(rb), row_end(re), base(load(rb)) {}
  // Offset of the first entry of row r.
  I first(I r) const { return static_cast<I>(load(row_begin, r - 1) - base); }
  // Number of entries of row r (<= 0 for an empty row).
  I count(I r) const { return static_cast<I>(load(row_end, r - 1) - load(row_begin, r - 1)); }
};

}  // namespace vek::csr

// ---------------------------------------------------------------------------------------------
// Export macros
// ---------------------------------------------------------------------------------------------
//
// VEK_CSR_PAR(op, t, code, kernel, flags...) and VEK_CSR_SEQ(op, t, code, kernel, flags...):
// op the operation (mv: matrix-vector, mm: matrix-matrix), t the value letter (s, d, c, z), code
// the five-letter kind code (ng__f, ntlnf, nd_uf, ...), kernel a function template <class T,
// class B, flags...> and the trailing arguments its named flags. PAR exports the per-thread body
// (`__<op>out_par`), SEQ the sequential kernel (`__<op>out_seq`); each exports both builds. The
// argument lists are CSR_MV_PAR_PARAMS / CSR_MV_SEQ_PARAMS (csr_mv_common.hpp) and
// CSR_MM_PAR_PARAMS / CSR_MM_SEQ_PARAMS (csr_mm_common.hpp).
#define VEK_CSR_VALUE_s float
#define VEK_CSR_VALUE_d double
#define VEK_CSR_VALUE_c vek_complex8
#define VEK_CSR_VALUE_z vek_complex16

// The argument lists of each operation and mode, by the names the export macros paste.
#define VEK_CSR_PARAMS_mv_par(T, I) CSR_MV_PAR_PARAMS(T, I)
#define VEK_CSR_PARAMS_mv_seq(T, I) CSR_MV_SEQ_PARAMS(T, I)
#define VEK_CSR_PARAMS_mm_par(T, I) CSR_MM_PAR_PARAMS(T, I)
#define VEK_CSR_PARAMS_mm_seq(T, I) CSR_MM_SEQ_PARAMS(T, I)
#define VEK_CSR_ARGS_mv_par CSR_MV_PAR_ARGS
#define VEK_CSR_ARGS_mv_seq CSR_MV_SEQ_ARGS
#define VEK_CSR_ARGS_mm_par CSR_MM_PAR_ARGS
#define VEK_CSR_ARGS_mm_seq CSR_MM_SEQ_ARGS

#define VEK_CSR_EXPORT_ONE(prefix, B, op, mode, t, code, kernel, ...)                            \
  VEK_API void prefix##t##csr1##code##__##op##out_##mode(                                       \
      VEK_CSR_PARAMS_##op##_##mode(VEK_CSR_VALUE_##t, B::index)) {                              \
    kernel<VEK_CSR_VALUE_##t, B __VA_OPT__(, ) __VA_ARGS__>(VEK_CSR_ARGS_##op##_##mode);         \
  }
#define VEK_CSR_EXPORT(op, mode, t, code, kernel, ...)                                                       \
  VEK_CSR_EXPORT_ONE(vek_spblas_qj_, ::vek::csr::build_ilp64, op, mode, t, code, kernel, __VA_ARGS__)      \
  VEK_CSR_EXPORT_ONE(vek_spblas_lp64_qj_, ::vek::csr::build_lp64, op, mode, t, code, kernel, __VA_ARGS__)

// Both builds of one per-thread body / one sequential kernel of operation op.
#define VEK_CSR_PAR(op, t, code, kernel, ...) VEK_CSR_EXPORT(op, par, t, code, kernel, __VA_ARGS__)
#define VEK_CSR_SEQ(op, t, code, kernel, ...) VEK_CSR_EXPORT(op, seq, t, code, kernel, __VA_ARGS__)
