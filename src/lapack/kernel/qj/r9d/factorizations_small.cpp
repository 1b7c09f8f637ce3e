// The small Cholesky and Bunch-Kaufman factorizations of the four value types: each exported
// name is one member of potrf_small (lapack/kernel/tuned/potrf_small.hpp) or sytrf_small
// (lapack/kernel/tuned/sytrf_small.hpp), with the member's threshold and core path. uplo is not
// read: the name fixes the triangle.
#include "lapack/kernel/tuned/potrf_small.hpp"
#include "lapack/kernel/tuned/sytrf_small.hpp"

namespace {

using vek::i64;
using vek::lapack::tuned::potrf_core;
using vek::lapack::tuned::potrf_rules;
using vek::lapack::tuned::sytrf_rules;
using vek::opt::uplo;

// Each set is a template argument of potrf_small, so it must stay constexpr, and its values are
// fixed at compile time instead of being passed on each call. The designated initializers must
// keep the members' declaration order. cpotrf_u differs from cpotrf_l only in core_scal_always,
// which no other set turns on.
constexpr potrf_rules cpotrf_l{.core_from = 50, .core = potrf_core::dot_gemv, .core_scal_always = false};
constexpr potrf_rules cpotrf_u{.core_from = 50, .core = potrf_core::dot_gemv, .core_scal_always = true};
constexpr potrf_rules dpotrf_l{.core_from = 40, .core = potrf_core::gemv_whole, .core_scal_always = false};
constexpr potrf_rules dpotrf_u{.core_from = 50, .core = potrf_core::gemv_whole, .core_scal_always = false};
constexpr potrf_rules spotrf_l{.core_from = 50, .core = potrf_core::scal_only, .core_scal_always = false};
// The one set with potrf_core::none, and its core_from is 0; the other seven pair a named path
// with a threshold of 40 or 50.
constexpr potrf_rules spotrf_u{.core_from = 0, .core = potrf_core::none, .core_scal_always = false};
constexpr potrf_rules zpotrf_l{.core_from = 40, .core = potrf_core::right_looking, .core_scal_always = false};
constexpr potrf_rules zpotrf_u{.core_from = 40, .core = potrf_core::dot_gemv, .core_scal_always = false};

// No two of these sets agree: dsytrf_u alone sets upper_blocks, and ssytrf_l alone has a nonzero
// rank1_from.
constexpr sytrf_rules dsytrf_l{.scal_from = 45, .rank1_from = 0, .upper_blocks = false};
constexpr sytrf_rules dsytrf_u{.scal_from = 0, .rank1_from = 0, .upper_blocks = true};
constexpr sytrf_rules ssytrf_l{.scal_from = 0, .rank1_from = 60, .upper_blocks = false};
constexpr sytrf_rules ssytrf_u{.scal_from = 1, .rank1_from = 0, .upper_blocks = false};

}  // namespace

// Expands to a complete function definition, so its uses take no semicolon. The triangle and the
// rules are separate arguments of unrelated types: a lower kernel given the upper set would still
// compile, so each use must pair them by hand.
#define VEK_POTRF_SMALL(name, T, triangle, rules)                                                    \
  VEK_API void vek_lapack_ps_qj_##name(const char*, const i64* n, T* a, const i64* lda, i64* info) { \
    vek::lapack::tuned::potrf_small<T, triangle, rules>(n, a, lda, info);                            \
  }
#define VEK_SYTRF_SMALL(name, R, triangle, rules)                                                               \
  VEK_API void vek_lapack_ps_qj_##name(const char*, const i64* n, R* a, const i64* lda, i64* ipiv, i64* info) { \
    vek::lapack::tuned::sytrf_small<R, triangle, rules>(n, a, lda, ipiv, info);                                 \
  }

// This line defines vek_lapack_ps_qj_cpotrf_l_small, which runs potrf_small<vek_complex8,
// uplo::lower, cpotrf_l>; a caller that passes "U" still gets the lower triangle.
VEK_POTRF_SMALL(cpotrf_l_small, vek_complex8, uplo::lower, cpotrf_l)
VEK_POTRF_SMALL(cpotrf_u_small, vek_complex8, uplo::upper, cpotrf_u)
VEK_POTRF_SMALL(dpotrf_l_small, double, uplo::lower, dpotrf_l)
VEK_POTRF_SMALL(dpotrf_u_small, double, uplo::upper, dpotrf_u)
VEK_POTRF_SMALL(spotrf_l_small, float, uplo::lower, spotrf_l)
VEK_POTRF_SMALL(spotrf_u_small, float, uplo::upper, spotrf_u)
VEK_POTRF_SMALL(zpotrf_l_small, vek_complex16, uplo::lower, zpotrf_l)
VEK_POTRF_SMALL(zpotrf_u_small, vek_complex16, uplo::upper, zpotrf_u)

VEK_SYTRF_SMALL(dsytrf_l_small, double, uplo::lower, dsytrf_l)
VEK_SYTRF_SMALL(dsytrf_u_small, double, uplo::upper, dsytrf_u)
VEK_SYTRF_SMALL(ssytrf_l_small, float, uplo::lower, ssytrf_l)
VEK_SYTRF_SMALL(ssytrf_u_small, float, uplo::upper, ssytrf_u)
