// What the Poisson solvers call: the trigonometric transforms' staged routines, the eigenvalue and
// right-hand side routines, the printers, and per precision the facts that differ (tolerance, the
// routines of the precision, the threading layer's loops by pair code). The report rule: a code
// below 900 is printed when the error print flag param_ints[1] is nonzero, 900 to 999 when the
// warning print flag param_ints[2] is; the printer selector param_ints[21] picks _c or _f.
#ifndef VEK_PDEPL_POISSON_HPP
#define VEK_PDEPL_POISSON_HPP

#include <stdint.h>

#include <initializer_list>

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
                                                     int64_t* stat);                                                 \
  VEK_API void vek_pdepl_qj_##p##_sphere_s(const int64_t* n, const R* a, const R* b, R* out);                        \
  VEK_API void vek_pdepl_qj_##p##_sph_spectr_2d(const int64_t* n, const R* ha, const R* hb, R* lambda,               \
                                                int64_t* stat);                                                      \
  VEK_API void vek_pdepl_qj_##p##_sph_spectr_dddd_2d(const int64_t* n, const R* ha, const R* hb, R* lambda,          \
                                                     int64_t* stat);                                                 \
  VEK_API void vek_pdepl_qj_##p##_sph_right_2d(const int64_t* n_phi, const int64_t* n_theta, const R* ha,            \
                                               const R* hb, R* q, const R* sines, R* f, int64_t* stat);
extern "C" {
VEK_PL_DECLARE(d, double)
VEK_PL_DECLARE(s, float)
VEK_API void vek_pdett_qj_free_trig_transform(vek_dft_handle* handle, int64_t* pi, int64_t* stat);
VEK_API void vek_pdepl_qj_d_right_hand_side_3d(const int64_t* nx, const int64_t* ny, const int64_t* nz, const double* h,
                                               double* f, int64_t* stat);
VEK_API void vek_pdepl_qj_s_right_hand_side_3d(const int64_t* nx, const int64_t* ny, const int64_t* nz, const float* h,
                                               float* f, int64_t* stat);
VEK_API int64_t vek_pdepl_qj_chr_cpm(const char* letters, const char* letter, const int64_t* position, int64_t length,
                                     int64_t letter_length);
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
    static constexpr void (*right_hand_side_3d)(const i64*, const i64*, const i64*, const R*, R*,                    \
                                                i64*) = vek_pdepl_qj_##p##_right_hand_side_3d;                       \
    static constexpr loop ft_3d_x[5] = {vek_pdepl_##p##_ft_3d_x_dd, vek_pdepl_##p##_ft_3d_x_dn,                      \
                                        vek_pdepl_##p##_ft_3d_x_nd, vek_pdepl_##p##_ft_3d_x_nn,                      \
                                        vek_pdepl_##p##_ft_3d_x_pp};                                                 \
    static constexpr loop ft_3d_y[5] = {vek_pdepl_##p##_ft_3d_y_dd, vek_pdepl_##p##_ft_3d_y_dn,                      \
                                        vek_pdepl_##p##_ft_3d_y_nd, vek_pdepl_##p##_ft_3d_y_nn,                      \
                                        vek_pdepl_##p##_ft_3d_y_pp};                                                 \
    static constexpr loop lu_3d[5] = {vek_pdepl_##p##_lu_3d_dd, vek_pdepl_##p##_lu_3d_dn, vek_pdepl_##p##_lu_3d_nd,  \
                                      vek_pdepl_##p##_lu_3d_nn, vek_pdepl_##p##_lu_3d_pp};                           \
    static constexpr loop inv_ft_3d_y[5] = {vek_pdepl_##p##_inv_ft_3d_y_dd, vek_pdepl_##p##_inv_ft_3d_y_dn,          \
                                            vek_pdepl_##p##_inv_ft_3d_y_nd, vek_pdepl_##p##_inv_ft_3d_y_nn,          \
                                            vek_pdepl_##p##_inv_ft_3d_y_pp};                                         \
    static constexpr loop inv_ft_3d_x[5] = {vek_pdepl_##p##_inv_ft_3d_x_dd, vek_pdepl_##p##_inv_ft_3d_x_dn,          \
                                            vek_pdepl_##p##_inv_ft_3d_x_nd, vek_pdepl_##p##_inv_ft_3d_x_nn,          \
                                            vek_pdepl_##p##_inv_ft_3d_x_pp};                                         \
    static void set_3d(vek_pdepl_solver_block* b, R* f, R* pr, R* lambda_x, R* lambda_y) {                           \
      b->f_##p = f;                                                                                                  \
      b->param_reals_##p = pr;                                                                                       \
      b->lambda_x_##p = lambda_x;                                                                                    \
      b->lambda_y_##p = lambda_y;                                                                                    \
    }                                                                                                                \
    static void set(vek_pdepl_solver_block* b, R* f, R* pr, R* lambda) {                                             \
      b->f_##p = f;                                                                                                  \
      b->param_reals_##p = pr;                                                                                       \
      b->lambda_##p = lambda;                                                                                        \
    }                                                                                                                \
    static constexpr void (*sphere_s)(const i64*, const R*, const R*, R*) = vek_pdepl_qj_##p##_sphere_s;             \
    static constexpr void (*sph_spectr)(const i64*, const R*, const R*, R*, i64*) = vek_pdepl_qj_##p##_sph_spectr_2d; \
    static constexpr void (*sph_spectr_dddd)(const i64*, const R*, const R*, R*,                                     \
                                             i64*) = vek_pdepl_qj_##p##_sph_spectr_dddd_2d;                          \
    static constexpr void (*sph_right)(const i64*, const i64*, const R*, const R*, R*, const R*, R*,                 \
                                       i64*) = vek_pdepl_qj_##p##_sph_right_2d;                                      \
    /* along theta: Dirichlet ends (pole flag 1), the poles (pole flag 0) */                                         \
    static constexpr loop lu_sph_dd = vek_pdepl_##p##_lu_sph_2d_dd;                                                  \
    static constexpr loop lu_sph_pp = vek_pdepl_##p##_lu_sph_2d_pp;                                                  \
    static void set_sphere(vek_pdepl_solver_block* b, R* f, R* pr, R* lambda, R* sines) {                            \
      set(b, f, pr, lambda);                                                                                         \
      b->sines_##p = sines;                                                                                          \
      b->q_##p = pr[3];                                                                                              \
    }                                                                                                                \
  };
VEK_PL_PRECISION(d, double, 1.0e-10)
VEK_PL_PRECISION(s, float, 1.0e-4f)
#undef VEK_PL_PRECISION

// Reports code through the printer of the precision when the code's flag allows it: warnings are
// 900 to 999 and, for the spherical solvers, 10900 to 10999.
template <class R>
void report(i64 code, const i64* pi, const R* pr, const char* label = " ") {
  const i64 own = code >= 10000 ? code - 10000 : code;
  const bool warning = own >= 900 && own <= 999;
  if (pi[warning ? 2 : 1] != 0) pl<R>::print(code, pi, pr, label);
}

// Sets the status and the stage word together.
inline void fail(i64* stat, i64* pi, i64 value) {
  *stat = value;
  pi[0] = value;
}

// A refusal: code reported, value in *stat and the stage word; false.
template <class R>
bool refuse(i64 code, i64* pi, const R* pr, i64* stat, i64 value = -100, const char* label = " ") {
  report<R>(code, pi, pr, label);
  fail(stat, pi, value);
  return false;
}

// The stage word a routine accepts: a commit one of the eight stage values, a solve 0 or 1;
// otherwise code (12, or 10012 on the sphere) and -10000.
enum class entry { commit, solve };
template <class R>
bool stage_accepted(entry e, i64* pi, const R* pr, i64* stat, i64 code);

// The grid's interval counts param_ints[10], [11] (and [12]) must be positive: the code of the
// first that is not, with -100.
template <class R>
bool lengths_positive(std::initializer_list<i64> codes, i64* pi, const R* pr, i64* stat) {
  int k = 10;
  for (i64 code : codes)
    if (pi[k++] <= 0) return refuse(code, pi, pr, stat);
  return true;
}

// Whether the steps are divided (the mark param_ints[13] that init clears) as the routine needs:
// a transform stage needs them undivided, every other stage and the solve divided; otherwise code
// and -10000.
template <class R>
bool mark_as_needed(bool divided, i64* pi, const R* pr, i64* stat, i64 code) {
  if ((pi[13] != 0) == divided) return true;
  return refuse(code, pi, pr, stat, -10000, "");
}

// The boundary code of the letter at the 1-based position: D or d 0, N or n 1, P or p 2, else -1
// (the lower-case letter compared first).
inline i64 boundary_code(const char* letters, i64 position, i64 length) {
  static const char* const pairs[3][2] = {{"d", "D"}, {"n", "N"}, {"p", "P"}};
  for (i64 c = 0; c < 3; ++c)
    for (const char* letter : pairs[c])
      if (vek_pdepl_qj_chr_cpm(letters, letter, &position, length, 1) == 1) return c;
  return -1;
}

// The solver's print flags, printer selector and thread count copied into a transform window.
inline void copy_flags(const i64* pi, i64* window) {
  window[1] = pi[1];
  window[2] = pi[2];
  window[8] = pi[21];
  window[9] = pi[22];
}

inline bool stage_value(i64 s) {
  return s == 0 || s == 9 || s == 90 || s == 99 || s == 900 || s == 909 || s == 990 || s == 999;
}

template <class R>
bool stage_accepted(entry e, i64* pi, const R* pr, i64* stat, i64 code) {
  const i64 s = pi[0];
  if (e == entry::commit ? stage_value(s) : s == 0 || s == 1) return true;
  return refuse(code, pi, pr, stat, -10000, "");
}

// The codes a direction's transform preparation reports.
struct transform_codes {
  i64 init, commit, sine_init, sine_commit, cosine_init, cosine_commit;
};

// Initialises a transform of the length and kind in the window at pi + window (its reals at the
// 1-based position held in pi[reals_at]), copies the solver's flags into it and commits it into
// *handle with lambda as its f. False after a failure, reported with init_code or commit_code and
// -1000 in *stat and the stage word.
template <class R>
bool transform_in_window(i64* pi, R* pr, vek_dft_handle* handle, i64 length, i64 kind, int window, int reals_at,
                         const R* lambda, i64 init_code, i64 commit_code, i64* stat) {
  pl<R>::init_tt(&length, &kind, pi + window, pr + (pi[reals_at] - 1), stat);
  if (*stat != 0) {
    report<R>(init_code, pi, pr, "");
    fail(stat, pi, -1000);
    return false;
  }
  copy_flags(pi, pi + window);
  pl<R>::commit_tt(lambda, handle, pi + window, pr + (pi[reals_at] - 1), stat);
  if (*stat != 0) {
    report<R>(commit_code, pi, pr);
    fail(stat, pi, -1000);
    return false;
  }
  return true;
}

// Prepares the transforms of one direction of n intervals with the pair code pair: one transform
// of length n in the first window (kind 0, 1 or 2 by the pair), or for a periodic pair a sine
// transform of length n/2 in the first window, whose descriptor is released once committed, and
// a cosine transform of length n/2 in the second, on the one descriptor variable. The windows'
// integers start at pi + window1 and pi + window2, their reals at the 1-based positions held in
// pi[reals1_at] and pi[reals2_at]; lambda is the direction's eigenvalue area (the commits' f).
// False after a failure, reported with its code and -1000 in *stat and the stage word.
template <class R>
bool prepare_transforms(i64* pi, R* pr, vek_dft_handle* handle, i64 n, i64 pair, int window1, int window2,
                        int reals1_at, int reals2_at, const R* lambda, const transform_codes& codes, i64* stat) {
  if (pair != 6)
    return transform_in_window(pi, pr, handle, n, pair == 0 ? 0 : pair == 3 ? 1 : 2, window1, reals1_at, lambda,
                               codes.init, codes.commit, stat);
  if (!transform_in_window(pi, pr, handle, n / 2, 0, window1, reals1_at, lambda, codes.sine_init, codes.sine_commit,
                           stat))
    return false;
  vek_pdett_qj_free_trig_transform(handle, pi + window1, stat);
  if (*stat != 0) {
    report<R>(codes.sine_commit, pi, pr);
    fail(stat, pi, -1000);
    return false;
  }
  return transform_in_window(pi, pr, handle, n / 2, 1, window2, reals2_at, lambda, codes.cosine_init,
                             codes.cosine_commit, stat);
}

// The eigenvalue routine of a pair code: Dirichlet-Dirichlet and Neumann-Neumann, the mixed
// pairs, the periodic pair.
template <class R>
auto spectrum_of(i64 pair) {
  return pair == 0 || pair == 3 ? pl<R>::spectr : pair == 6 ? pl<R>::spectr_pp : pl<R>::spectr_mixed;
}

// The driver's record, or null after reporting code 27 with -100 in *stat (no loop may run).
template <class R>
vek_pdepl_solver_block* new_record(const i64* pi, const R* pr, i64* stat) {
  auto* b =
      static_cast<vek_pdepl_solver_block*>(vek_serv_malloc(VEK_PDEPL_SOLVER_BLOCK_BYTES, VEK_PDEPL_SOLVER_BLOCK_ALIGN));
  if (b == nullptr) {
    report<R>(27, pi, pr);
    *stat = -100;
  }
  return b;
}

// One loop of a driver: a status the loop left negative is reported with code and becomes -100.
template <class R>
void run_loop(vek_pdepl_solver_block* b, loop l, i64 code, const i64* pi, const R* pr) {
  l(b);
  if (b->status < 0) {
    report<R>(code, pi, pr);
    b->status = -100;
  }
}

// One step of a driver: the loop of the pair, or the status 7 for a pair without one.
template <class R>
void run_step(vek_pdepl_solver_block* b, const loop* loops, i64 pair, i64 code, const i64* pi, const R* pr) {
  if (!valid_pair(pair)) {
    b->status = 7;
    return;
  }
  run_loop(b, loops[loop_index(pair)], code, pi, pr);
}

// The end of a driver: a singular problem that solved gets warning 900, the status 1 and its
// mean (the sum of the points divided by their count, in the routine's precision) removed; a
// pair without a loop gets code 13 and -100; the status goes to *stat and the record is freed.
template <class R>
void finish(vek_pdepl_solver_block* b, R* f, i64 points, const i64* pi, const R* pr, i64* stat) {
  if (b->singular == 1 && b->status == 0) {
    report<R>(900, pi, pr);
    b->status = 1;
    R sum = R(0);
    for (i64 k = 0; k < points; ++k) sum += f[k];
    const R mean = sum / static_cast<R>(points);
    for (i64 k = 0; k < points; ++k) f[k] -= mean;
  } else if (b->status == 7) {
    report<R>(13, pi, pr);
    b->status = -100;
  }
  *stat = b->status;
  vek_serv_free(b);
}

}  // namespace vek::pdepl

#endif
