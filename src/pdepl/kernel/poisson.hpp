// What the Poisson solvers call: the trigonometric transforms' staged routines, the eigenvalue and
// right-hand side routines, the printers, and per precision the facts that differ (tolerance, the
// routines of the precision, the threading layer's loops by pair code). The report rule: a code
// below 900 is printed when the error print flag param_ints[1] is nonzero, 900 to 999 when the
// warning print flag param_ints[2] is; the printer selector param_ints[21] picks _c or _f.
#ifndef VEK_PDEPL_POISSON_HPP
#define VEK_PDEPL_POISSON_HPP

#include <stdint.h>

#include "common/serv.h"
#include "common/vek_types.hpp"
#include "pdepl/kernel/solver_block.h"

#define VEK_PL_DECLARE(p, R)                                                                                         \
  VEK_API void vek_pdett_qj_##p##_init_trig_transform(const int64_t* n, const int64_t* kind, int64_t* pi, R* pr,     \
                                                      int64_t* stat);                                                \
  VEK_API void vek_pdett_qj_##p##_commit_trig_transform(const R* f, vek_dft_handle* handle, int64_t* pi, R* pr,      \
                                                        int64_t* stat);                                              \
  VEK_API void vek_pdepl_qj_##p##_pl_print_diagnostics_c(const int64_t* code, const int64_t* param_ints,             \
                                                         const R* param_reals, const char* label);                   \
  VEK_API void vek_pdepl_qj_##p##_pl_print_diagnostics_f(const int64_t* code, const int64_t* param_ints,             \
                                                         const R* param_reals, const char* label);                   \
  VEK_API void vek_pdepl_qj_##p##_spectr_2d(const int64_t* n, const R* ha, const R* hb, const R* q, R* lambda,       \
                                            const R* c, int64_t* stat);                                              \
  VEK_API void vek_pdepl_qj_##p##_spectr_2d_mixed(const int64_t* n, const R* ha, const R* hb, const R* q, R* lambda, \
                                                  const R* c, int64_t* stat);                                        \
  VEK_API void vek_pdepl_qj_##p##_spectr_2d_pp(const int64_t* n, const R* ha, const R* hb, const R* q, R* lambda,    \
                                               const R* c, int64_t* stat);                                           \
  VEK_API void vek_pdepl_qj_##p##_right_hand_side_2d(const int64_t* nx, const int64_t* ny, const R* h, R* f,         \
                                                     int64_t* stat);
extern "C" {
VEK_PL_DECLARE(d, double)
VEK_PL_DECLARE(s, float)
VEK_API void vek_pdett_qj_free_trig_transform(vek_dft_handle* handle, int64_t* pi, int64_t* stat);
}
#undef VEK_PL_DECLARE

namespace vek::pdepl {

using i64 = int64_t;
using loop = void (*)(vek_pdepl_solver_block*);

// The boundary codes and the pair codes they make (2 * first side + last side).
enum bc : i64 { dirichlet = 0, neumann = 1, periodic = 2 };
constexpr i64 pair_of(i64 first, i64 last) { return 2 * first + last; }
constexpr bool valid_pair(i64 p) { return p == 0 || p == 1 || p == 2 || p == 3 || p == 6; }
// The position of a valid pair code in the loop tables (dd, dn, nd, nn, pp).
constexpr int loop_index(i64 p) { return p == 6 ? 4 : static_cast<int>(p); }

template <class R>
struct pl;

#define VEK_PL_PRECISION(p, R, tol)                                                                                  \
  template <>                                                                                                        \
  struct pl<R> {                                                                                                     \
    static constexpr R tolerance = tol;                                                                              \
    static void init_tt(const i64* n, const i64* kind, i64* pi, R* pr, i64* stat) {                                  \
      vek_pdett_qj_##p##_init_trig_transform(n, kind, pi, pr, stat);                                                 \
    }                                                                                                                \
    static void commit_tt(const R* f, vek_dft_handle* h, i64* pi, R* pr, i64* stat) {                                \
      vek_pdett_qj_##p##_commit_trig_transform(f, h, pi, pr, stat);                                                  \
    }                                                                                                                \
    static void print(i64 code, const i64* pi, const R* pr, const char* label) {                                     \
      (pi[21] != 0 ? vek_pdepl_qj_##p##_pl_print_diagnostics_c                                                       \
                   : vek_pdepl_qj_##p##_pl_print_diagnostics_f)(&code, pi, pr, label);                               \
    }                                                                                                                \
    static constexpr void (*spectr)(const i64*, const R*, const R*, const R*, R*, const R*, i64*) = vek_pdepl_qj_##p \
        ##_spectr_2d;                                                                                                \
    static constexpr void (*spectr_mixed)(const i64*, const R*, const R*, const R*, R*, const R*,                    \
                                          i64*) = vek_pdepl_qj_##p##_spectr_2d_mixed;                                \
    static constexpr void (*spectr_pp)(const i64*, const R*, const R*, const R*, R*, const R*,                       \
                                       i64*) = vek_pdepl_qj_##p##_spectr_2d_pp;                                      \
    static constexpr void (*right_hand_side)(const i64*, const i64*, const R*, R*, i64*) = vek_pdepl_qj_##p          \
        ##_right_hand_side_2d;                                                                                       \
    static constexpr loop ft_2d[5] = {vek_pdepl_##p##_ft_2d_dd, vek_pdepl_##p##_ft_2d_dn, vek_pdepl_##p##_ft_2d_nd,  \
                                      vek_pdepl_##p##_ft_2d_nn, vek_pdepl_##p##_ft_2d_pp};                           \
    static constexpr loop lu_2d[5] = {vek_pdepl_##p##_lu_2d_dd, vek_pdepl_##p##_lu_2d_dn, vek_pdepl_##p##_lu_2d_nd,  \
                                      vek_pdepl_##p##_lu_2d_nn, vek_pdepl_##p##_lu_2d_pp};                           \
    static constexpr loop inv_ft_2d[5] = {vek_pdepl_##p##_inv_ft_2d_dd, vek_pdepl_##p##_inv_ft_2d_dn,                \
                                          vek_pdepl_##p##_inv_ft_2d_nd, vek_pdepl_##p##_inv_ft_2d_nn,                \
                                          vek_pdepl_##p##_inv_ft_2d_pp};                                             \
    static void set(vek_pdepl_solver_block* b, R* f, R* pr, R* lambda) {                                             \
      b->f_##p = f;                                                                                                  \
      b->param_reals_##p = pr;                                                                                       \
      b->lambda_##p = lambda;                                                                                        \
    }                                                                                                                \
  };
VEK_PL_PRECISION(d, double, 1.0e-10)
VEK_PL_PRECISION(s, float, 1.0e-4f)
#undef VEK_PL_PRECISION

// Reports code through the printer of the precision when the code's flag allows it.
template <class R>
void report(i64 code, const i64* pi, const R* pr, const char* label = " ") {
  const bool warning = code >= 900 && code <= 999;
  if (pi[warning ? 2 : 1] != 0) pl<R>::print(code, pi, pr, label);
}

// Sets the status and the stage word together.
inline void fail(i64* stat, i64* pi, i64 value) {
  *stat = value;
  pi[0] = value;
}

}  // namespace vek::pdepl

#endif
