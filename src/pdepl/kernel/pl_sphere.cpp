// The staged spherical Helmholtz solvers on (n_phi+1) x (n_theta+1) points of longitude phi and
// colatitude theta, phi fastest (f[i + j (n_phi+1)]), and their two drivers: the periodic solver
// (phi over a full period, the two theta ends poles when the grid reaches both within the
// tolerance, else Dirichlet ends) and the non-periodic one (Dirichlet phi and theta ends).
// vek/poisson.h documents the discrete system the drivers' loops solve.
//
// param_ints: [0] stage word, [1] [2] print flags, [3] pole flag (0: both poles), [10] n_phi,
// [11] n_theta, [13] eigenvalue area start (6; 0 after init: the mark that the steps are not yet
// divided), [14] .. [18] and, periodic, [23] [24] the layout, [21] printer selector, [22] thread
// count, [40..59] the sine transform (length n_phi/2 periodic, n_phi non-periodic), [80..99] the
// periodic solver's cosine transform (length n_phi/2). param_reals: [0] h_phi, [1] h_theta (the
// lengths before the commit), [2] theta0, [3] q, scaled once by h_theta^2 when the steps are
// formed, [4] the tolerance, from [5] the phi eigenvalues, then the sines of the theta grid and
// the transform windows.
//
// Commit by stage value: the transform stage (units digit not 9) checks the lengths, divides them
// into steps, scales q, writes the layout, prepares the transforms, the sines and the eigenvalues;
// the right-hand side stage (hundreds digit not 9) multiplies row j of f by sin(theta_j) h_theta^2
// through the coefficient routine on a copy of the scaled q, so that q is scaled once whatever
// stages run. The transform stage refuses arrays whose steps are already divided, the stages that
// rely on an earlier commit and the solve refuse arrays without the mark (code 10012, -10000), and
// the solve refuses a layout no commit wrote (warning 903, -10000) rather than run the loops on it.
#include <stdint.h>

#include <cmath>

#include "common/serv.h"
#include "pdepl/kernel/poisson.hpp"

namespace vek::pdepl {
namespace {

constexpr i64 area_start = 6;  // the eigenvalue area, 1-based; also the mark of divided steps

enum class sphere { periodic, dirichlet };

// The layout entries 13 .. 18 (and 23, 24 for the periodic solver) of n_phi, n_theta.
struct sphere_layout {
  i64 e13, e14, e15, e16, e17, e18, e23, e24;
};

template <sphere S>
sphere_layout sphere_layout_of(i64 n_phi, i64 n_theta) {
  sphere_layout l{};
  l.e13 = area_start;
  l.e14 = l.e13 + n_phi + 1;
  l.e15 = l.e14 + 1;
  l.e16 = l.e15 + n_theta + 1;
  l.e17 = l.e16 + 1;
  l.e18 = l.e17 + (S == sphere::periodic ? (3 * n_phi) / 4 : (3 * n_phi) / 2);
  if (S == sphere::periodic) {
    l.e23 = l.e18 + 1;
    l.e24 = l.e23 + (3 * n_phi) / 4;
  }
  return l;
}

template <sphere S>
bool sphere_layout_holds(const i64* pi, i64 n_phi, i64 n_theta) {
  const sphere_layout l = sphere_layout_of<S>(n_phi, n_theta);
  bool ok = pi[13] == l.e13 && pi[14] == l.e14 && pi[15] == l.e15 && pi[16] == l.e16 && pi[17] == l.e17 &&
            pi[18] == l.e18;
  if (S == sphere::periodic) ok = ok && pi[23] == l.e23 && pi[24] == l.e24;
  return ok;
}

// The layout without entry 13, which the stage sets when it divides the steps.
template <sphere S>
void write_sphere_layout(i64* pi, i64 n_phi, i64 n_theta) {
  const sphere_layout l = sphere_layout_of<S>(n_phi, n_theta);
  pi[14] = l.e14;
  pi[15] = l.e15;
  pi[16] = l.e16;
  pi[17] = l.e17;
  pi[18] = l.e18;
  if (S == sphere::periodic) {
    pi[23] = l.e23;
    pi[24] = l.e24;
  } else {
    pi[19] = 0;
    pi[20] = 0;
  }
}

template <class R>
R* sines_of(const i64* pi, R* pr) {
  return pr + (pi[15] - 1);
}

template <sphere S, class R>
void init(const R* phi0, const R* phi1, const R* theta0, const R* theta1, const i64* n_phi, const i64* n_theta,
          const R* q, i64* pi, R* pr, i64* stat) {
  fail(stat, pi, -99999);
  pi[1] = 1;
  pi[2] = 1;
  const R t = pl<R>::tolerance;
  pr[4] = t;
  const R pi_r = static_cast<R>(3.14159265358979323846264338327950288);
  if (S == sphere::periodic)
    pi[3] = (std::fabs(*theta0) > t || std::fabs(pi_r - *theta1) > t) ? 1 : 0;
  else
    pi[3] = 1;
  pr[2] = *theta0;
  pr[0] = *phi1 - *phi0;
  pr[1] = *theta1 - *theta0;
  pr[3] = *q;
  pi[10] = *n_phi;
  pi[11] = *n_theta;
  pi[13] = 0;
  pi[21] = 1;
  vek_pdepl_pl_get_max_thread(pi + 22, stat);
  fail(stat, pi, 0);
}

// The transform stage; false when it failed (stat and the stage word set).
template <sphere S, class R>
bool transform_stage(i64* pi, R* pr, vek_dft_handle* sine_handle, vek_dft_handle* cosine_handle, i64* stat,
                     bool& warned) {
  const i64 n_phi = pi[10], n_theta = pi[11];
  if (pi[2] != 0 && pi[2] != 1) return refuse(10009, pi, pr, stat);
  *stat = -99999;
  // The lengths become steps before any descriptor exists: a refused length leaves none, and the
  // mark is set exactly when the steps are divided.
  if (pr[0] <= R(0)) return refuse(10003, pi, pr, stat);  // a NaN passes
  pr[0] = pr[0] / static_cast<R>(n_phi);
  pi[13] = area_start;
  if (pr[1] <= R(0)) return refuse(10004, pi, pr, stat);
  const R theta_length = pr[1];
  pr[1] = pr[1] / static_cast<R>(n_theta);
  write_sphere_layout<S>(pi, n_phi, n_theta);
  R* lambda = pr + (area_start - 1);
  const i64 m = S == sphere::periodic ? n_phi / 2 : n_phi;
  lambda[0] = R(0);
  lambda[m] = R(0);
  lambda[m + 1] = R(0);
  if (pr[3] < R(0)) {
    report<R>(10904, pi, pr);
    warned = true;
  }
  // q is scaled here, once, with the step that scales the right-hand side.
  pr[3] = pr[3] * (pr[1] * pr[1]);
  if (!transform_in_window(pi, pr, sine_handle, m, 0, 40, 17, lambda, 10023, 10024, stat)) return false;
  if (S == sphere::periodic &&
      !transform_in_window(pi, pr, cosine_handle, m, 1, 80, 23, lambda, 10029, 10030, stat))
    return false;
  const R theta1 = pr[2] + theta_length;
  pl<R>::sphere_s(&pi[11], &pr[2], &theta1, sines_of(pi, pr));
  (S == sphere::periodic ? pl<R>::sph_spectr : pl<R>::sph_spectr_dddd)(&pi[10], &pr[0], &pr[1], lambda, stat);
  if (*stat != 0) {
    report<R>(10026, pi, pr);
    pi[0] = *stat;
    return false;
  }
  return true;
}

template <sphere S, class R>
void commit(R* f, vek_dft_handle* sine_handle, vek_dft_handle* cosine_handle, i64* pi, R* pr, i64* stat) {
  const i64 s = pi[0];
  if (!stage_accepted(entry::commit, pi, pr, stat, 10012)) return;
  if (s == 999) {
    fail(stat, pi, 0);
    return;
  }
  if (!lengths_positive({10000, 10001}, pi, pr, stat)) return;
  if (S == sphere::periodic && pi[10] % 2 != 0) {
    refuse(10202, pi, pr, stat);
    return;
  }
  const bool transform = s % 10 != 9, rhs = s / 100 != 9;
  // A transform stage divides the lengths; the others rely on the steps an earlier one left.
  if (!mark_as_needed(!transform, pi, pr, stat, 10012)) return;
  if (s == 909) {
    fail(stat, pi, 0);
    return;
  }
  bool warned = false;
  if (transform) {
    if (!transform_stage<S>(pi, pr, sine_handle, cosine_handle, stat, warned)) return;
  } else {
    *stat = -99999;
    if (pr[1] <= R(0)) {
      refuse(10015, pi, pr, stat);
      return;
    }
  }
  if (rhs) {
    R q = pr[3];  // the coefficient routine scales its own copy: q was scaled with the steps
    pl<R>::sph_right(&pi[10], &pi[11], &pr[0], &pr[1], &q, sines_of(pi, pr), f, stat);
    if (*stat != 0) {
      report<R>(10016, pi, pr);
      pi[0] = *stat;
      return;
    }
  }
  fail(stat, pi, warned ? 1 : 0);
}

// The drivers: forward along phi, the solve along theta, the inverse; the periodic one removes
// the mean of the singular problem of the whole sphere.
template <sphere S, class R>
void basic_sphere(R* f, vek_dft_handle* handle, i64* pi, R* pr, i64* stat) {
  vek_pdepl_solver_block* b = new_record(pi, pr, stat);
  if (b == nullptr) return;
  pl<R>::set_sphere(b, f, pr, pr + (pi[13] - 1), sines_of(pi, pr));
  b->param_ints = pi;
  b->n1 = pi[10];
  b->n2 = pi[11];
  b->singular = 0;
  b->status = 0;
  b->handle = *handle;
  for (int64_t& w : b->words) w = 0;
  constexpr i64 phi_pair = S == sphere::periodic ? 6 : 0;
  if (S == sphere::periodic && pi[3] == 0 && pr[4] > std::fabs(pr[3])) b->singular = 1;
  run_step(b, pl<R>::ft_2d, phi_pair, 25, pi, pr);
  const i64 pole = S == sphere::periodic ? pi[3] : 1;
  if (pole == 0 || pole == 1)
    run_loop(b, pole == 0 ? pl<R>::lu_sph_pp : pl<R>::lu_sph_dd, 26, pi, pr);
  else
    b->status = 7;
  run_step(b, pl<R>::inv_ft_2d, phi_pair, 25, pi, pr);
  finish(b, f, (pi[10] + 1) * (pi[11] + 1), pi, pr, stat);
}

// first is the sine transform's descriptor (the non-periodic solver's only one), second the
// periodic solver's cosine transform's, which its driver is given.
template <sphere S, class R>
void solve(R* f, vek_dft_handle* first, vek_dft_handle* second, i64* pi, R* pr, i64* stat) {
  if (!stage_accepted(entry::solve, pi, pr, stat, 10012)) return;
  if (!lengths_positive({10000, 10001}, pi, pr, stat)) return;
  // Only arrays a transform stage prepared, with the layout it wrote, reach the loops.
  if (!mark_as_needed(true, pi, pr, stat, 10012)) return;
  fail(stat, pi, -99999);
  if (!sphere_layout_holds<S>(pi, pi[10], pi[11])) {
    refuse(903, pi, pr, stat, -10000);
    return;
  }
  basic_sphere<S>(f, S == sphere::periodic ? second : first, pi, pr, stat);
  pi[0] = *stat;
}

void release(vek_dft_handle* sine_handle, vek_dft_handle* cosine_handle, i64* pi, i64* stat) {
  const double zero = 0.0;
  *stat = -99999;
  vek_pdett_qj_free_trig_transform(sine_handle, pi + 40, stat);
  if (*stat != 0) {
    report<double>(10014, pi, &zero, "");
    fail(stat, pi, -1000);
    return;
  }
  if (cosine_handle != nullptr) {
    i64 own = 0;
    vek_pdett_qj_free_trig_transform(cosine_handle, pi + 80, &own);
    if (own != 0) *stat = own;
    if (*stat != 0) {
      report<double>(10032, pi, &zero, "");
      fail(stat, pi, -1000);
      return;
    }
  }
  pi[0] = 0;
}

}  // namespace
}  // namespace vek::pdepl

using vek::pdepl::sphere;
#define VEK_PL_SPHERE(p, R)                                                                                           \
  VEK_API void vek_pdepl_qj_##p##_init_sph_p(const R* phi0, const R* phi1, const R* theta0, const R* theta1,          \
                                             const int64_t* n_phi, const int64_t* n_theta, const R* q,                \
                                             int64_t* param_ints, R* param_reals, int64_t* stat) {                    \
    vek::pdepl::init<sphere::periodic, R>(phi0, phi1, theta0, theta1, n_phi, n_theta, q, param_ints, param_reals,    \
                                          stat);                                                                      \
  }                                                                                                                   \
  VEK_API void vek_pdepl_qj_##p##_init_sph_np(const R* phi0, const R* phi1, const R* theta0, const R* theta1,         \
                                              const int64_t* n_phi, const int64_t* n_theta, const R* q,               \
                                              int64_t* param_ints, R* param_reals, int64_t* stat) {                   \
    vek::pdepl::init<sphere::dirichlet, R>(phi0, phi1, theta0, theta1, n_phi, n_theta, q, param_ints, param_reals,   \
                                           stat);                                                                     \
  }                                                                                                                   \
  VEK_API void vek_pdepl_qj_##p##_commit_sph_p(R* f, vek_dft_handle* sine_handle, vek_dft_handle* cosine_handle,      \
                                               int64_t* param_ints, R* param_reals, int64_t* stat) {                  \
    vek::pdepl::commit<sphere::periodic, R>(f, sine_handle, cosine_handle, param_ints, param_reals, stat);            \
  }                                                                                                                   \
  VEK_API void vek_pdepl_qj_##p##_commit_sph_np(R* f, vek_dft_handle* handle, int64_t* param_ints, R* param_reals,    \
                                                int64_t* stat) {                                                      \
    vek::pdepl::commit<sphere::dirichlet, R>(f, handle, nullptr, param_ints, param_reals, stat);                      \
  }                                                                                                                   \
  VEK_API void vek_pdepl_qj_##p##_sph_p(R* f, vek_dft_handle* sine_handle, vek_dft_handle* cosine_handle,             \
                                        int64_t* param_ints, R* param_reals, int64_t* stat) {                         \
    vek::pdepl::solve<sphere::periodic, R>(f, sine_handle, cosine_handle, param_ints, param_reals, stat);             \
  }                                                                                                                   \
  VEK_API void vek_pdepl_qj_##p##_sph_np(R* f, vek_dft_handle* handle, int64_t* param_ints, R* param_reals,           \
                                         int64_t* stat) {                                                             \
    vek::pdepl::solve<sphere::dirichlet, R>(f, handle, nullptr, param_ints, param_reals, stat);                       \
  }                                                                                                                   \
  VEK_API void vek_pdepl_qj_##p##_basic_sphere(R* f, vek_dft_handle* unused, vek_dft_handle* handle,                  \
                                               int64_t* param_ints, R* param_reals, int64_t* stat) {                  \
    (void)unused;                                                                                                     \
    vek::pdepl::basic_sphere<sphere::periodic, R>(f, handle, param_ints, param_reals, stat);                          \
  }                                                                                                                   \
  VEK_API void vek_pdepl_qj_##p##_basic_sphere_dd(R* f, vek_dft_handle* handle, int64_t* param_ints, R* param_reals,  \
                                                  int64_t* stat) {                                                    \
    vek::pdepl::basic_sphere<sphere::dirichlet, R>(f, handle, param_ints, param_reals, stat);                         \
  }
VEK_PL_SPHERE(d, double)
VEK_PL_SPHERE(s, float)
#undef VEK_PL_SPHERE

VEK_API void vek_pdepl_qj_free_sph_p(vek_dft_handle* sine_handle, vek_dft_handle* cosine_handle, int64_t* param_ints,
                                     int64_t* stat) {
  vek::pdepl::release(sine_handle, cosine_handle, param_ints, stat);
}
VEK_API void vek_pdepl_qj_free_sph_np(vek_dft_handle* handle, int64_t* param_ints, int64_t* stat) {
  vek::pdepl::release(handle, nullptr, param_ints, stat);
}
