// The panel kernels of the tridiagonal reductions: each exported name is one member of
// panel_mv, panel_rank2 or panel_rank2k (lapack/kernel/tuned/panel_*.hpp) with its rules. The
// increment arguments, and trans, alpha and beta of the rank-2k kernels, are never read.
#include "lapack/kernel/tuned/panel_mv.hpp"
#include "lapack/kernel/tuned/panel_rank2.hpp"
#include "lapack/kernel/tuned/panel_rank2k.hpp"

namespace {

using vek::i64;
namespace tuned = vek::lapack::tuned;
using tuned::fold_class;
using tuned::mv_rules;
using tuned::plain_sum;
using tuned::rank2_rules;
using tuned::term_order;

// Every set here is a template argument of panel_mv, so a change to it rebuilds one kernel's code
// and adds no run-time test of the rules. This set and dsymv agree in all members but sum: pairs4
// here, pairs8 there.
constexpr mv_rules chemv{.sum = plain_sum::pairs4,
                         .row_terms = term_order::c0_first,
                         .pair_lanes = true,
                         .element_16 = false,
                         .classes = true,
                         .skip_empty_aligned_lower = true,
                         .skip_empty_offset = true};
// The set furthest from the others: it alone uses the running sum, starts the row terms at c3,
// turns pair_lanes off and turns element_16 on. It shares skip_empty_aligned_lower with chemv and
// dsymv, but not skip_empty_offset.
constexpr mv_rules zhemv{.sum = plain_sum::running,
                         .row_terms = term_order::c3_first,
                         .pair_lanes = false,
                         .element_16 = true,
                         .classes = true,
                         .skip_empty_aligned_lower = true,
                         .skip_empty_offset = false};
constexpr mv_rules dsymv{.sum = plain_sum::pairs8,
                         .row_terms = term_order::c0_first,
                         .pair_lanes = true,
                         .element_16 = false,
                         .classes = true,
                         .skip_empty_aligned_lower = true,
                         .skip_empty_offset = true};
// The only set with classes off; both skip_empty members are off as well, so neither empty-case
// skip of chemv and dsymv is selected for this kernel.
constexpr mv_rules ssymv{.sum = plain_sum::quads8,
                         .row_terms = term_order::c0_first,
                         .pair_lanes = true,
                         .element_16 = false,
                         .classes = false,
                         .skip_empty_aligned_lower = false,
                         .skip_empty_offset = false};

// Unlike the panel_mv sets, these two are shared, each by two kernels. Editing one changes both of
// its users; to alter a single kernel, give it a constant of its own.
constexpr rank2_rules fixed_forms{.fixed_forms = true};
constexpr rank2_rules free_forms{.fixed_forms = false};

}  // namespace

// The unnamed parameter after x is the increment. It has to stay in the list so that beta and y
// keep their positions, but panel_mv never receives it, so a caller's stride other than 1 has no
// effect.
#define VEK_PANEL_MV(name, T, rules)                                                                              \
  VEK_API void vek_lapack_ps_qj_##name(const char* uplo, const i64* n, const i64* nb, const T* alpha, const T* a, \
                                       const i64* lda, const T* x, const i64*, const T* beta, T* y) {             \
    tuned::panel_mv<T, rules>(uplo, n, nb, alpha, a, lda, x, beta, y);                                            \
  }
// Both increments are unnamed and dropped in the same way; only the nine remaining arguments reach
// panel_rank2, with a and lda last.
#define VEK_PANEL_RANK2(name, T, rules)                                                                           \
  VEK_API void vek_lapack_ps_qj_##name(const char* uplo, const i64* n, const i64* nb, const T* alpha, const T* x, \
                                       const i64*, const T* y, const i64*, T* a, const i64* lda) {                \
    tuned::panel_rank2<T, rules>(uplo, n, nb, alpha, x, y, a, lda);                                               \
  }
// The three ignored arguments are const void*, so one signature serves whatever type the caller's
// scalars have, for instance a real beta beside a complex alpha. Since they are dropped, a caller
// cannot select a transposed form or another scaling through them. The last macro argument is a
// fold_class value, not a rules struct: never for both complex types, parity_8 for double and
// phase_4 for float.
#define VEK_PANEL_RANK2K(name, T, fold)                                                                          \
  VEK_API void vek_lapack_ps_qj_##name(const char* uplo, const void*, const i64* n, const i64* k, const i64* nb, \
                                       const void*, const T* a, const i64* lda, const T* b, const i64* ldb,      \
                                       const void*, T* c, const i64* ldc) {                                      \
    tuned::panel_rank2k<T, fold>(uplo, n, k, nb, a, lda, b, ldb, c, ldc);                                        \
  }

VEK_PANEL_MV(chemv_nb, vek_complex8, chemv)
VEK_PANEL_MV(zhemv_nb, vek_complex16, zhemv)
VEK_PANEL_MV(dsymv_nb, double, dsymv)
// The single real member has an eleventh argument, incy, which it does not read either.
VEK_API void vek_lapack_ps_qj_ssymv_nb(const char* uplo, const i64* n, const i64* nb, const float* alpha,
                                       const float* a, const i64* lda, const float* x, const i64*, const float* beta,
                                       float* y, const i64*) {
  // Written out by hand because VEK_PANEL_MV generates exactly ten parameters; the forwarded
  // arguments are the same nine as in the macro.
  tuned::panel_mv<float, ssymv>(uplo, n, nb, alpha, a, lda, x, beta, y);
}

// The choice follows neither precision nor real against complex: single complex and double take
// fixed_forms, float and double complex take free_forms.
VEK_PANEL_RANK2(cher2_nb, vek_complex8, fixed_forms)
VEK_PANEL_RANK2(dsyr2_nb, double, fixed_forms)
VEK_PANEL_RANK2(ssyr2_nb, float, free_forms)
VEK_PANEL_RANK2(zher2_nb, vek_complex16, free_forms)

VEK_PANEL_RANK2K(cher2k_nb, vek_complex8, fold_class::never)
VEK_PANEL_RANK2K(zher2k_nb, vek_complex16, fold_class::never)
VEK_PANEL_RANK2K(dsyr2k_nb, double, fold_class::parity_8)
VEK_PANEL_RANK2K(ssyr2k_nb, float, fold_class::phase_4)
