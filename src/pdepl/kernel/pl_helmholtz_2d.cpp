// The staged two-dimensional Cartesian Helmholtz solver -Δu + q u = f on [x0,x1] x [y0,y1] with
// the five-point operator on (nx+1) x (ny+1) points, x fastest (f[i + j (nx+1)]), and its driver.
//
// param_ints: [0] stage word, [1] [2] error and warning print flags, [3] checked by stages 9 and
// 909, [4..7] boundary codes of x0, x1, y0, y1, [10] nx, [11] ny, [13] eigenvalue area start (6;
// 0 after init: the mark that the steps are not yet divided), [14] [17] [18] (and [15] [16] [23]
// [24] for a periodic x pair) the layout, [21] printer selector, [22] thread count, [40..59] and
// [80..99] the transform windows. param_reals: [0] hx, [1] hy (the lengths before the commit),
// [3] q, [4] the driver's singularity tolerance, from [5] the eigenvalues, then the windows.
//
// Commit by stage value (digits 9 skip a stage): transform (units), right-hand side (hundreds),
// boundary (tens), in the order transform, right-hand side, boundary. The right-hand side stage
// multiplies every point by hy*hy; the boundary stage folds the edges in: Dirichlet points are
// cleared and their values enter the neighbours (weight (hy/hx)^2 along x, 1 along y); a Neumann
// side adds its data (2 hy g, or hy (g_end + g_next) at an end; hy*hy/hx along x) and its line
// is halved. The driver runs the threading layer's loops (forward along x, tridiagonal along y,
// inverse) on a 304-byte record and removes the mean of a singular problem.
//
// The transform stage refuses arrays whose steps a commit has already divided (init clears the
// mark); the stages that rely on an earlier commit, and the solve, refuse arrays without it, and
// the solve checks the layout the transform stage wrote. An odd nx with a periodic x pair, which
// the half-length transforms cannot represent, is refused (code 2).
#include <stdint.h>

#include <cmath>

#include "common/serv.h"
#include "pdepl/kernel/poisson.hpp"


namespace vek::pdepl {
namespace {

constexpr i64 area_start = 6;  // the eigenvalue area, 1-based; also the mark of divided steps

bool x_periodic(const i64* pi) { return pi[4] == periodic; }

// The layout entries a transform stage writes for the x pair.
struct layout {
  i64 e13, e14, e15, e16, e17, e18, e23, e24;
};

layout layout_of(i64 nx, i64 ny, bool periodic_x) {
  layout l{};
  l.e13 = area_start;
  if (!periodic_x) {
    l.e14 = nx + 6;
    l.e17 = nx + 7;
    // The window reaches the end of the staggered cosine tables (n + n/2 + 2 entries).
    l.e18 = l.e17 + 1 + (3 * nx) / 2;
  } else {
    l.e14 = nx + 7;
    l.e15 = nx + 8;
    l.e16 = nx + ny + 9;
    l.e17 = nx + ny + 10;
    l.e18 = l.e17 + (3 * nx) / 4;
    l.e23 = l.e18 + 1;
    l.e24 = l.e23 + (3 * nx) / 4;
  }
  return l;
}

void write_layout(i64* pi, const layout& l, bool periodic_x) {
  pi[13] = l.e13;
  pi[14] = l.e14;
  pi[17] = l.e17;
  pi[18] = l.e18;
  if (periodic_x) {
    pi[15] = l.e15;
    pi[16] = l.e16;
    pi[23] = l.e23;
    pi[24] = l.e24;
  }
}

bool layout_holds(const i64* pi, i64 nx, i64 ny) {
  const bool p = x_periodic(pi);
  const layout l = layout_of(nx, ny, p);
  bool ok = pi[13] == l.e13 && pi[14] == l.e14 && pi[17] == l.e17 && pi[18] == l.e18;
  if (p) ok = ok && pi[15] == l.e15 && pi[16] == l.e16 && pi[23] == l.e23 && pi[24] == l.e24;
  return ok;
}

template <class R>
void init(const R* x0, const R* x1, const R* y0, const R* y1, const i64* nx, const i64* ny, const char* letters,
          const R* q, i64* pi, R* pr, i64* stat) {
  fail(stat, pi, -99999);
  pi[1] = 1;
  pi[2] = 1;
  pi[10] = *nx;
  pi[11] = *ny;
  for (i64 k = 1; k <= 4; ++k) pi[3 + k] = boundary_code(letters, k, 4);
  pi[13] = 0;
  pi[21] = 1;
  pr[0] = *x1 - *x0;
  pr[1] = *y1 - *y0;
  pr[3] = *q;
  pr[4] = pl<R>::tolerance;
  vek_pdepl_pl_get_max_thread(pi + 22, stat);
  fail(stat, pi, 0);
}

// The boundary corrections of the prepared right-hand side (the y sides, the x sides with their
// halving, then the y halving; see the file's opening comment).
template <class R>
void fold_edges(R* f, const R* ex0, const R* ex1, const R* ey0, const R* ey1, const i64* pi, const R* pr) {
  const i64 nx = pi[10], ny = pi[11], w = nx + 1;
  const R hx = pr[0], hy = pr[1];
  const R r = (hy / hx) * (hy / hx), s = (hy * hy) / hx;
  const i64 cx0 = pi[4], cx1 = pi[5], cy0 = pi[6], cy1 = pi[7];
  auto at = [&](i64 i, i64 j) -> R& { return f[i + j * w]; };
  // The Neumann addition of a side: h (g_end + g_next) at the two ends, (2 h) g inside.
  auto neumann_data = [](const R* g, i64 k, i64 last, R h) {
    if (k == 0) return (g[0] + g[1]) * h;
    if (k == last) return (g[last] + g[last - 1]) * h;
    return (R(2) * h) * g[k];
  };
  for (i64 i = 0; i <= nx; ++i) {
    if (cy0 == dirichlet) at(i, 0) = R(0);
    if (cy1 == dirichlet) at(i, ny) = R(0);
    if (cy0 == dirichlet) at(i, 1) += ey0[i];
    if (cy0 == neumann) at(i, 0) += neumann_data(ey0, i, nx, hy);
    if (cy1 == dirichlet) at(i, ny - 1) += ey1[i];
    if (cy1 == neumann) at(i, ny) += neumann_data(ey1, i, nx, hy);
  }
  for (i64 j = 0; j <= ny; ++j) {
    if (cx0 == dirichlet) {
      at(0, j) = R(0);
      at(1, j) += r * ex0[j];
    }
    if (cx0 == neumann) at(0, j) += neumann_data(ex0, j, ny, s);
    if (cx1 == dirichlet) {
      at(nx, j) = R(0);
      at(nx - 1, j) += r * ex1[j];
    }
    if (cx1 == neumann) at(nx, j) += neumann_data(ex1, j, ny, s);
    if (cx0 == neumann) at(0, j) *= R(0.5);
    if (cx1 == neumann) at(nx, j) *= R(0.5);
  }
  for (i64 i = 0; i <= nx; ++i) {
    if (cy0 == neumann) at(i, 0) *= R(0.5);
    if (cy1 == neumann) at(i, ny) *= R(0.5);
  }
}

// The transform stage from its checks to the eigenvalues; false when it failed (stat set).
template <class R>
bool transform_stage(R* pr, i64* pi, vek_dft_handle* handle, i64* stat, bool& warned) {
  const i64 nx = pi[10], ny = pi[11];
  for (int k = 0; k < 4; ++k)
    if (pi[4 + k] < 0 || pi[4 + k] > 2) {
      report<R>(6 + k, pi, pr);
      fail(stat, pi, -100);
      return false;
    }
  if ((pi[4] == periodic) != (pi[5] == periodic)) {
    report<R>(10067, pi, pr);
    fail(stat, pi, -100);
    return false;
  }
  if ((pi[6] == periodic) != (pi[7] == periodic)) {
    report<R>(10089, pi, pr);
    fail(stat, pi, -100);
    return false;
  }
  const bool p = x_periodic(pi);
  if (p && nx % 2 != 0) {
    report<R>(2, pi, pr);
    fail(stat, pi, -100);
    return false;
  }
  if (pr[0] <= R(0)) {  // a NaN passes
    report<R>(3, pi, pr);
    fail(stat, pi, -100);
    return false;
  }
  pr[0] = pr[0] / static_cast<R>(nx);
  pi[13] = area_start;  // the steps are being divided: no second transform stage on these arrays
  if (pr[1] <= R(0)) {
    report<R>(4, pi, pr);
    fail(stat, pi, -100);
    return false;
  }
  pr[1] = pr[1] / static_cast<R>(ny);
  *stat = -99999;
  write_layout(pi, layout_of(nx, ny, p), p);
  R* lambda = pr + (pi[13] - 1);
  if (!p) {
    lambda[0] = R(0);
    lambda[nx] = R(0);
  } else {
    lambda[0] = R(0);
    lambda[nx / 2] = R(0);
    lambda[nx / 2 + 1] = R(0);
  }
  if (pr[3] < R(0)) {
    report<R>(904, pi, pr);
    warned = true;
  }
  const i64 xpair = pair_of(pi[4], pi[5]);
  if (!prepare_transforms(pi, pr, handle, nx, xpair, 40, 80, 17, 23, lambda, {23, 24, 10023, 10024, 10029, 10030},
                          stat))
    return false;
  const R one = R(1);
  spectrum_of<R>(xpair)(&pi[10], &pr[0], &pr[1], &pr[3], lambda, &one, stat);
  if (*stat != 0) {
    report<R>(26, pi, pr);
    pi[0] = *stat;
    return false;
  }
  return true;
}

template <class R>
void commit(R* f, const R* ex0, const R* ex1, const R* ey0, const R* ey1, vek_dft_handle* handle, i64* pi, R* pr,
            i64* stat) {
  const i64 s = pi[0];
  if (!stage_accepted(entry::commit, pi, pr, stat, 12)) return;
  if (s == 999) {
    fail(stat, pi, 0);
    return;
  }
  if (!lengths_positive({0, 1}, pi, pr, stat)) return;
  const bool transform = s % 10 != 9, rhs = s / 100 != 9, edges = (s / 10) % 10 != 9;
  // A transform stage divides the lengths; the others rely on the steps an earlier one left.
  if (!mark_as_needed(!transform, pi, pr, stat, 12)) return;
  bool warned = false;
  if (transform) {
    if (!transform_stage(pr, pi, handle, stat, warned)) return;
  } else {
    *stat = -99999;
    if (rhs && pr[1] <= R(0)) {
      report<R>(15, pi, pr);
      fail(stat, pi, -100);
      return;
    }
  }
  if (rhs) {
    pl<R>::right_hand_side(&pi[10], &pi[11], &pr[1], f, stat);
    if (*stat != 0) {
      report<R>(16, pi, pr);
      pi[0] = *stat;
      return;
    }
  }
  if (edges) {
    if (!transform) {
      if (static_cast<uint64_t>(pi[3]) > 15) {
        report<R>(5, pi, pr);
        fail(stat, pi, -100);
        return;
      }
      for (int k = 0; k < 4; ++k)
        if (pi[4 + k] < 0 || pi[4 + k] > 2) {
          report<R>(6 + k, pi, pr);
          fail(stat, pi, -100);
          return;
        }
    }
    fold_edges(f, ex0, ex1, ey0, ey1, pi, pr);
  }
  fail(stat, pi, warned ? 1 : 0);
}

template <class R>
void basic_2d(const i64* nx, const i64* ny, R* pr, i64* pi, R* f, R* lambda, vek_dft_handle* handle, i64* stat) {
  vek_pdepl_solver_block* b = new_record(pi, pr, stat);
  if (b == nullptr) return;
  pl<R>::set(b, f, pr, lambda);
  b->param_ints = pi;
  b->n1 = *nx;
  b->n2 = *ny;
  b->singular = 0;
  b->status = 0;
  b->handle = *handle;
  for (int64_t& w : b->words) w = 0;
  const i64 xp = pair_of(pi[4], pi[5]), yp = pair_of(pi[6], pi[7]);
  if ((xp == 3 || xp == 6) && (yp == 3 || yp == 6) && std::fabs(R(2) - lambda[0]) <= pr[4]) b->singular = 1;
  run_step(b, pl<R>::ft_2d, xp, 25, pi, pr);
  run_step(b, pl<R>::lu_2d, yp, 26, pi, pr);
  run_step(b, pl<R>::inv_ft_2d, xp, 25, pi, pr);
  finish(b, f, (*nx + 1) * (*ny + 1), pi, pr, stat);
}

template <class R>
void solve(R* f, const R* ex0, const R* ex1, const R* ey0, const R* ey1, vek_dft_handle* handle, i64* pi, R* pr,
           i64* stat) {
  if (!stage_accepted(entry::solve, pi, pr, stat, 12)) return;
  if (!lengths_positive({0, 1}, pi, pr, stat)) return;
  const i64 nx = pi[10], ny = pi[11];
  // Only arrays a transform stage prepared, with the layout it wrote, reach the loops.
  if (!mark_as_needed(true, pi, pr, stat, 12)) return;
  if (!layout_holds(pi, nx, ny)) {
    refuse(903, pi, pr, stat, -10000);
    return;
  }
  fail(stat, pi, -99999);
  basic_2d<R>(&pi[10], &pi[11], pr, pi, f, pr + (pi[13] - 1), handle, stat);
  if (*stat != 0 && *stat != 1) {
    pi[0] = *stat;
    return;
  }
  const i64 w = nx + 1;
  if (pi[4] == dirichlet)
    for (i64 j = 0; j <= ny; ++j) f[j * w] = ex0[j];
  if (pi[5] == dirichlet)
    for (i64 j = 0; j <= ny; ++j) f[nx + j * w] = ex1[j];
  if (pi[6] == dirichlet)
    for (i64 i = 0; i <= nx; ++i) f[i] = ey0[i];
  if (pi[7] == dirichlet)
    for (i64 i = 0; i <= nx; ++i) f[i + ny * w] = ey1[i];
  pi[0] = 0;
}

void release(vek_dft_handle* handle, i64* pi, i64* stat) {
  *stat = -99999;
  vek_pdett_qj_free_trig_transform(handle, pi + 40, stat);
  if (*stat == 0) {
    pi[0] = 0;
    return;
  }
  const float zero = 0.0f;
  report<float>(14, pi, &zero, "");
  fail(stat, pi, -1000);
}

}  // namespace
}  // namespace vek::pdepl

#define VEK_PL_2D(p, R)                                                                                               \
  VEK_API void vek_pdepl_qj_##p##_init_helmholtz_2d(const R* x0, const R* x1, const R* y0, const R* y1,               \
                                                    const int64_t* nx, const int64_t* ny, const char* bc_letters,     \
                                                    const R* q, int64_t* param_ints, R* param_reals, int64_t* stat) { \
    vek::pdepl::init<R>(x0, x1, y0, y1, nx, ny, bc_letters, q, param_ints, param_reals, stat);                        \
  }                                                                                                                   \
  VEK_API void vek_pdepl_qj_##p##_commit_helmholtz_2d(R* f, const R* edge_x0, const R* edge_x1, const R* edge_y0,     \
                                                      const R* edge_y1, vek_dft_handle* handle, int64_t* param_ints,  \
                                                      R* param_reals, int64_t* stat) {                                \
    vek::pdepl::commit<R>(f, edge_x0, edge_x1, edge_y0, edge_y1, handle, param_ints, param_reals, stat);              \
  }                                                                                                                   \
  VEK_API void vek_pdepl_qj_##p##_helmholtz_2d(R* f, const R* edge_x0, const R* edge_x1, const R* edge_y0,            \
                                               const R* edge_y1, vek_dft_handle* handle, int64_t* param_ints,         \
                                               R* param_reals, int64_t* stat) {                                       \
    vek::pdepl::solve<R>(f, edge_x0, edge_x1, edge_y0, edge_y1, handle, param_ints, param_reals, stat);               \
  }                                                                                                                   \
  VEK_API void vek_pdepl_qj_##p##_basic_2d_poisson(const int64_t* nx, const int64_t* ny, const int64_t* unused,       \
                                                   R* param_reals, int64_t* param_ints, R* f, R* lambda,              \
                                                   vek_dft_handle* handle, int64_t* stat) {                           \
    (void)unused;                                                                                                     \
    vek::pdepl::basic_2d<R>(nx, ny, param_reals, param_ints, f, lambda, handle, stat);                                \
  }
VEK_PL_2D(d, double)
VEK_PL_2D(s, float)
#undef VEK_PL_2D

VEK_API void vek_pdepl_qj_free_helmholtz_2d(vek_dft_handle* handle, int64_t* param_ints, int64_t* stat) {
  vek::pdepl::release(handle, param_ints, stat);
}
