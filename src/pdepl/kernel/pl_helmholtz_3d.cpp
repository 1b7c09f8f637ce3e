// The staged three-dimensional Cartesian Helmholtz solver -Δu + q u = f on a box with the
// seven-point operator on (nx+1)(ny+1)(nz+1) points, x fastest, then y, then z
// (f[i + j (nx+1) + k (nx+1)(ny+1)]), and its driver.
//
// param_ints as in two dimensions, extended: [4..9] the codes of the faces x0, x1, y0, y1, z0,
// z1, [12] nz, [13] [14] and [15] [16] the x and y eigenvalue areas ([13] is 0 after init: the
// mark that the steps are not divided yet), [17] [18] [23] [24] the x windows, [19] [20] [25] [26]
// the y windows, [40..59] [80..99] the x transforms, [60..79] [100..119] the y transforms.
// param_reals: [0] [1] [2] hx, hy, hz (the lengths before the commit), [3] q, [4] the tolerance
// 1e-10, from [5] the x then the y eigenvalues (diagonal weight 1/2 each; q hz^2 in the x table).
//
// The commit's right-hand side stage multiplies every point by hz*hz; its boundary stage clears
// the Dirichlet faces, adds the face data (weights (hz/hx)^2, (hz/hy)^2, 1 for Dirichlet values;
// hz*hz/hx, hz*hz/hy, hz for Neumann data, the x and y faces taking the sum of a datum and its z
// neighbour on their z edges), in the order x, y, z, and halves every Neumann face. The driver
// runs the x and y transforms, the z solves and the inverse transforms on the threading layer.
//
// As in two dimensions, the transform stage refuses arrays whose steps are already divided, the
// stages that rely on an earlier commit and the solve refuse arrays without the mark, the solve
// checks the layout, and an odd nx (code 2) or ny (code 17) with a periodic pair is refused.
#include <stdint.h>

#include <cmath>

#include "common/serv.h"
#include "pdepl/kernel/poisson.hpp"

namespace vek::pdepl {
namespace {

constexpr i64 area_start = 6;

struct layout3 {
  i64 e[27];
};

// The layout entries 13 to 26 of the x and y pairs (entries 25 and 26 only for a periodic y).
layout3 layout_of(i64 nx, i64 ny, bool px, bool py, const i64* old) {
  layout3 l{};
  for (int k = 0; k < 27; ++k) l.e[k] = old[k];
  l.e[13] = area_start;
  l.e[14] = nx + 6;
  l.e[15] = nx + 7;
  l.e[16] = nx + ny + 7;
  l.e[17] = nx + ny + 8;
  l.e[18] = px ? l.e[17] + (3 * nx) / 4 : l.e[17] + 1 + (3 * nx) / 2;
  l.e[23] = px ? l.e[18] + 1 : l.e[18];
  l.e[24] = px ? l.e[23] + (3 * nx) / 4 : l.e[18];
  l.e[19] = l.e[24] + 1;
  l.e[20] = py ? l.e[19] + (3 * ny) / 4 : l.e[19] + 1 + (3 * ny) / 2;
  if (py) {
    l.e[25] = l.e[20] + 1;
    l.e[26] = l.e[25] + (3 * ny) / 4;
  }
  return l;
}

bool layout_holds(const i64* pi) {
  const bool px = pi[4] == periodic, py = pi[6] == periodic;
  const layout3 l = layout_of(pi[10], pi[11], px, py, pi);
  for (int k = 13; k <= 26; ++k)
    if ((k != 21 && k != 22) && pi[k] != l.e[k]) return false;
  return true;
}

template <class R>
void init(const R* x0, const R* x1, const R* y0, const R* y1, const R* z0, const R* z1, const i64* nx, const i64* ny,
          const i64* nz, const char* letters, const R* q, i64* pi, R* pr, i64* stat) {
  pi[10] = *nx;
  pi[11] = *ny;
  pi[12] = *nz;
  fail(stat, pi, -99999);
  pi[1] = 1;
  pi[2] = 1;
  for (i64 k = 1; k <= 6; ++k) pi[3 + k] = boundary_code(letters, k, 6);
  pi[13] = 0;
  pi[21] = 1;
  pr[0] = *x1 - *x0;
  pr[1] = *y1 - *y0;
  pr[2] = *z1 - *z0;
  pr[3] = *q;
  pr[4] = static_cast<R>(1.0e-10);
  vek_pdepl_pl_get_max_thread(pi + 22, stat);
  fail(stat, pi, 0);
}

template <class R>
bool codes_valid(i64* pi, R* pr, i64* stat) {
  static constexpr i64 codes[6] = {6, 7, 8, 9, 20, 21};
  if (static_cast<uint64_t>(pi[3]) > 63) {
    report<R>(19, pi, pr);
    fail(stat, pi, -100);
    return false;
  }
  for (int k = 0; k < 6; ++k)
    if (pi[4 + k] < 0 || pi[4 + k] > 2) {
      report<R>(codes[k], pi, pr);
      fail(stat, pi, -100);
      return false;
    }
  return true;
}

template <class R>
bool transform_stage(R* pr, i64* pi, vek_dft_handle* hx_handle, vek_dft_handle* hy_handle, i64* stat, bool& warned) {
  constexpr bool single = sizeof(R) == 4;
  const i64 nx = pi[10], ny = pi[11], nz = pi[12];
  if (!codes_valid(pi, pr, stat)) return false;
  const i64 z_code = single ? 22 : 10020;
  const i64 pairing[3] = {10067, 10089, z_code};
  for (int d = 0; d < 3; ++d)
    if ((pi[4 + 2 * d] == periodic) != (pi[5 + 2 * d] == periodic)) return refuse(pairing[d], pi, pr, stat);
  const bool px = pi[4] == periodic, py = pi[6] == periodic;
  if (px && nx % 2 != 0) return refuse(2, pi, pr, stat);
  if (py && ny % 2 != 0) return refuse(17, pi, pr, stat);
  if (pr[0] <= R(0)) return refuse(3, pi, pr, stat);  // a NaN passes
  pr[0] = pr[0] / static_cast<R>(nx);
  pi[13] = area_start;  // the steps are being divided: no second transform stage on these arrays
  if (pr[1] <= R(0)) return refuse(4, pi, pr, stat);
  pr[1] = pr[1] / static_cast<R>(ny);
  if (pr[2] <= R(0)) return refuse(18, pi, pr, stat);
  pr[2] = pr[2] / static_cast<R>(nz);
  *stat = -99999;
  if (pr[3] < R(0)) {
    report<R>(904, pi, pr);
    warned = true;
  }
  const layout3 l = layout_of(nx, ny, px, py, pi);
  for (int k = 13; k <= 26; ++k)
    if (k != 21 && k != 22) pi[k] = l.e[k];
  R* lx = pr + (pi[13] - 1);
  R* ly = pr + (pi[15] - 1);
  auto clear_checked = [](R* lambda, i64 n, bool p) {
    lambda[0] = R(0);
    if (!p) {
      lambda[n] = R(0);
    } else {
      lambda[n / 2] = R(0);
      lambda[n / 2 + 1] = R(0);
    }
  };
  clear_checked(lx, nx, px);
  clear_checked(ly, ny, py);
  const i64 xpair = pair_of(pi[4], pi[5]), ypair = pair_of(pi[6], pi[7]);
  const transform_codes x_codes{23, 24, 10023, single ? 23 : 10024, 10029, 10030};
  const transform_codes y_codes{23, 24, 10023, single ? 24 : 10024, 10029, single ? 30 : 10030};
  if (!prepare_transforms(pi, pr, hx_handle, nx, xpair, 40, 80, 17, 23, lx, x_codes, stat)) return false;
  if (!prepare_transforms(pi, pr, hy_handle, ny, ypair, 60, 100, 19, 25, ly, y_codes, stat)) return false;
  const R half = R(0.5), zero = R(0);
  spectrum_of<R>(xpair)(&pi[10], &pr[0], &pr[2], &pr[3], lx, &half, stat);
  if (*stat == 0) spectrum_of<R>(ypair)(&pi[11], &pr[1], &pr[2], &zero, ly, &half, stat);
  if (*stat != 0) {
    report<R>(26, pi, pr);
    pi[0] = *stat;
    return false;
  }
  return true;
}

// The face arrays in the order x0, x1, y0, y1, z0, z1.
template <class R>
using faces = const R* const[6];

template <class R>
void fold_faces(R* f, faces<R>& face, const i64* pi, const R* pr) {
  const i64 nx = pi[10], ny = pi[11], nz = pi[12], w = nx + 1, plane = (nx + 1) * (ny + 1);
  const R hx = pr[0], hy = pr[1], hz = pr[2];
  const R rx = (hz / hx) * (hz / hx), sx = (hz * hz) / hx, ry = (hz / hy) * (hz / hy), sy = (hz * hz) / hy;
  const i64* code = pi + 4;
  auto at = [&](i64 i, i64 j, i64 k) -> R& { return f[i + j * w + k * plane]; };
  // A point of each face: x faces (j, k), y faces (i, k), z faces (i, j).
  auto on_face = [&](int face_index, i64 a, i64 b) -> R& {
    const int d = face_index / 2;
    const bool last = face_index % 2 == 1;
    if (d == 0) return at(last ? nx : 0, a, b);
    if (d == 1) return at(a, last ? ny : 0, b);
    return at(a, b, last ? nz : 0);
  };
  const i64 extent_a[3] = {ny, nx, nx}, extent_b[3] = {nz, nz, ny};
  auto each_point = [&](int face_index, auto op) {
    const int d = face_index / 2;
    for (i64 b = 0; b <= extent_b[d]; ++b)
      for (i64 a = 0; a <= extent_a[d]; ++a) op(on_face(face_index, a, b));
  };
  for (int face_index = 0; face_index < 6; ++face_index)
    if (code[face_index] == dirichlet) each_point(face_index, [](R& v) { v = R(0); });
  // The Neumann datum of an x or y face at (a, k): the z edges take the sum with the neighbour.
  auto edge_data = [&](const R* g, i64 stride, i64 a, i64 k, R s) {
    if (k == 0) return s * (g[a + stride] + g[a]);
    if (k == nz) return s * (g[a + nz * stride] + g[a + (nz - 1) * stride]);
    return (R(2) * s) * g[a + k * stride];
  };
  for (i64 j = 0; j <= ny; ++j)
    for (i64 k = 0; k <= nz; ++k) {
      const i64 fi = j + k * (ny + 1);
      if (code[0] == dirichlet) {
        at(0, j, k) = R(0);
        at(1, j, k) += rx * face[0][fi];
      } else if (code[0] == neumann) {
        at(0, j, k) += edge_data(face[0], ny + 1, j, k, sx);
      }
      if (code[1] == dirichlet) {
        at(nx, j, k) = R(0);
        at(nx - 1, j, k) += rx * face[1][fi];
      } else if (code[1] == neumann) {
        at(nx, j, k) += edge_data(face[1], ny + 1, j, k, sx);
      }
    }
  for (i64 k = 0; k <= nz; ++k)
    for (i64 i = 0; i <= nx; ++i) {
      const i64 fi = i + k * (nx + 1);
      if (code[2] == dirichlet) {
        at(i, 1, k) += ry * face[2][fi];
        at(i, 0, k) = R(0);
      } else if (code[2] == neumann) {
        at(i, 0, k) += edge_data(face[2], nx + 1, i, k, sy);
      }
      if (code[3] == dirichlet) {
        at(i, ny - 1, k) += ry * face[3][fi];
        at(i, ny, k) = R(0);
      } else if (code[3] == neumann) {
        at(i, ny, k) += edge_data(face[3], nx + 1, i, k, sy);
      }
    }
  for (i64 j = 0; j <= ny; ++j)
    for (i64 i = 0; i <= nx; ++i) {
      const i64 fi = i + j * (nx + 1);
      if (code[4] == dirichlet) {
        at(i, j, 1) += face[4][fi];
        at(i, j, 0) = R(0);
      } else if (code[4] == neumann) {
        at(i, j, 0) += (R(2) * hz) * face[4][fi];
      }
      if (code[5] == dirichlet) {
        at(i, j, nz - 1) += face[5][fi];
        at(i, j, nz) = R(0);
      } else if (code[5] == neumann) {
        at(i, j, nz) += (R(2) * hz) * face[5][fi];
      }
    }
  for (int face_index = 0; face_index < 6; ++face_index)
    if (code[face_index] == neumann) each_point(face_index, [](R& v) { v *= R(0.5); });
}

template <class R>
void commit(R* f, faces<R>& face, vek_dft_handle* hx, vek_dft_handle* hy, i64* pi, R* pr, i64* stat) {
  const i64 s = pi[0];
  if (!stage_accepted(entry::commit, pi, pr, stat, 12)) return;
  if (s == 999) {
    fail(stat, pi, 0);
    return;
  }
  if (!lengths_positive({0, 1, 11}, pi, pr, stat)) return;
  const bool transform = s % 10 != 9, rhs = s / 100 != 9, edges = (s / 10) % 10 != 9;
  // A transform stage divides the lengths; the others rely on the steps an earlier one left.
  if (!mark_as_needed(!transform, pi, pr, stat, 12)) return;
  bool warned = false;
  if (transform) {
    if (!transform_stage(pr, pi, hx, hy, stat, warned)) return;
  } else {
    *stat = -99999;
    if (rhs && pr[2] <= R(0)) {
      refuse(33, pi, pr, stat);
      return;
    }
  }
  if (rhs) {
    pl<R>::right_hand_side_3d(&pi[10], &pi[11], &pi[12], &pr[2], f, stat);
    if (*stat != 0) {
      report<R>(16, pi, pr);
      pi[0] = *stat;
      return;
    }
  }
  if (edges) {
    if (!transform && !codes_valid(pi, pr, stat)) return;
    fold_faces(f, face, pi, pr);
  }
  fail(stat, pi, warned ? 1 : 0);
}

template <class R>
void basic_3d(const i64* nx, const i64* ny, const i64* nz, R* pr, i64* pi, R* f, R* lx, R* ly, vek_dft_handle* hx,
              vek_dft_handle* hy, i64* stat) {
  vek_pdepl_solver_block* b = new_record(pi, pr, stat);
  if (b == nullptr) return;
  pl<R>::set_3d(b, f, pr, lx, ly);
  b->param_ints = pi;
  b->n1 = *nx;
  b->n2 = *ny;
  b->n3 = *nz;
  b->singular = 0;
  b->status = 0;
  b->handle_x = *hx;
  b->handle_y = *hy;
  for (int64_t& w : b->words) w = 0;
  const i64 xp = pair_of(pi[4], pi[5]), yp = pair_of(pi[6], pi[7]), zp = pair_of(pi[8], pi[9]);
  auto free_pair = [](i64 p) { return p == 3 || p == 6; };
  if (free_pair(xp) && free_pair(yp) && free_pair(zp)) {
    // The single driver adds the two zero-mode entries in its precision, then compares in double.
    const double gap =
        sizeof(R) == 4 ? static_cast<double>(lx[0] + ly[0]) - 2.0 : static_cast<double>((lx[0] - R(2)) + ly[0]);
    if (std::fabs(gap) <= static_cast<double>(pr[4])) b->singular = 1;
  }
  run_step(b, pl<R>::ft_3d_x, xp, 31, pi, pr);
  run_step(b, pl<R>::ft_3d_y, yp, 31, pi, pr);
  run_step(b, pl<R>::lu_3d, zp, 26, pi, pr);
  run_step(b, pl<R>::inv_ft_3d_y, yp, 31, pi, pr);
  run_step(b, pl<R>::inv_ft_3d_x, xp, 31, pi, pr);
  finish(b, f, (*nz + 1) * (*nx + 1) * (*ny + 1), pi, pr, stat);
}

template <class R>
void solve(R* f, faces<R>& face, vek_dft_handle* hx, vek_dft_handle* hy, i64* pi, R* pr, i64* stat) {
  if (!stage_accepted(entry::solve, pi, pr, stat, 12)) return;
  if (!lengths_positive({0, 1, 11}, pi, pr, stat)) return;
  const i64 nx = pi[10], ny = pi[11], nz = pi[12];
  // Only arrays a transform stage prepared, with the layout it wrote, reach the loops.
  if (!mark_as_needed(true, pi, pr, stat, 12)) return;
  if (!layout_holds(pi)) {
    refuse(903, pi, pr, stat, -10000);
    return;
  }
  fail(stat, pi, -99999);
  basic_3d<R>(&pi[10], &pi[11], &pi[12], pr, pi, f, pr + (pi[13] - 1), pr + (pi[15] - 1), hx, hy, stat);
  if (*stat != 0 && *stat != 1) {
    pi[0] = *stat;
    return;
  }
  const i64 w = nx + 1, plane = (nx + 1) * (ny + 1);
  for (i64 k = 0; k <= nz; ++k)
    for (i64 j = 0; j <= ny; ++j) {
      if (pi[4] == dirichlet) f[j * w + k * plane] = face[0][j + k * (ny + 1)];
      if (pi[5] == dirichlet) f[nx + j * w + k * plane] = face[1][j + k * (ny + 1)];
    }
  for (i64 k = 0; k <= nz; ++k)
    for (i64 i = 0; i <= nx; ++i) {
      if (pi[6] == dirichlet) f[i + k * plane] = face[2][i + k * (nx + 1)];
      if (pi[7] == dirichlet) f[i + ny * w + k * plane] = face[3][i + k * (nx + 1)];
    }
  for (i64 j = 0; j <= ny; ++j)
    for (i64 i = 0; i <= nx; ++i) {
      if (pi[8] == dirichlet) f[i + j * w] = face[4][i + j * w];
      if (pi[9] == dirichlet) f[i + j * w + nz * plane] = face[5][i + j * w];
    }
  pi[0] = 0;
}

void release(vek_dft_handle* hx, vek_dft_handle* hy, i64* pi, i64* stat) {
  *stat = -99999;
  i64 second = -99999;
  vek_pdett_qj_free_trig_transform(hx, pi + 40, stat);
  vek_pdett_qj_free_trig_transform(hy, pi + 60, &second);
  if (second != 0) *stat = second;
  if (*stat == 0) {
    pi[0] = 0;
    return;
  }
  const float zero = 0.0f;
  report<float>(32, pi, &zero, "");
  fail(stat, pi, -1000);
}

}  // namespace
}  // namespace vek::pdepl

#define VEK_PL_3D(p, R)                                                                                              \
  VEK_API void vek_pdepl_qj_##p##_init_helmholtz_3d(const R* x0, const R* x1, const R* y0, const R* y1, const R* z0, \
                                                    const R* z1, const int64_t* nx, const int64_t* ny,               \
                                                    const int64_t* nz, const char* bc_letters, const R* q,           \
                                                    int64_t* param_ints, R* param_reals, int64_t* stat) {            \
    vek::pdepl::init<R>(x0, x1, y0, y1, z0, z1, nx, ny, nz, bc_letters, q, param_ints, param_reals, stat);           \
  }                                                                                                                  \
  VEK_API void vek_pdepl_qj_##p##_commit_helmholtz_3d(R* f, const R* face_x0, const R* face_x1, const R* face_y0,    \
                                                      const R* face_y1, const R* face_z0, const R* face_z1,          \
                                                      vek_dft_handle* handle_x, vek_dft_handle* handle_y,            \
                                                      int64_t* param_ints, R* param_reals, int64_t* stat) {          \
    const R* const faces[6] = {face_x0, face_x1, face_y0, face_y1, face_z0, face_z1};                                \
    vek::pdepl::commit<R>(f, faces, handle_x, handle_y, param_ints, param_reals, stat);                              \
  }                                                                                                                  \
  VEK_API void vek_pdepl_qj_##p##_helmholtz_3d(R* f, const R* face_x0, const R* face_x1, const R* face_y0,           \
                                               const R* face_y1, const R* face_z0, const R* face_z1,                 \
                                               vek_dft_handle* handle_x, vek_dft_handle* handle_y,                   \
                                               int64_t* param_ints, R* param_reals, int64_t* stat) {                 \
    const R* const faces[6] = {face_x0, face_x1, face_y0, face_y1, face_z0, face_z1};                                \
    vek::pdepl::solve<R>(f, faces, handle_x, handle_y, param_ints, param_reals, stat);                               \
  }                                                                                                                  \
  VEK_API void vek_pdepl_qj_##p##_basic_3d_poisson(const int64_t* nx, const int64_t* ny, const int64_t* nz,          \
                                                   const int64_t* spare, R* param_reals, int64_t* param_ints, R* f,  \
                                                   R* lambda_x, R* lambda_y, vek_dft_handle* handle_x,               \
                                                   vek_dft_handle* handle_y, int64_t* stat) {                        \
    (void)spare;                                                                                                     \
    vek::pdepl::basic_3d<R>(nx, ny, nz, param_reals, param_ints, f, lambda_x, lambda_y, handle_x, handle_y, stat);   \
  }
VEK_PL_3D(d, double)
VEK_PL_3D(s, float)
#undef VEK_PL_3D

VEK_API void vek_pdepl_qj_free_helmholtz_3d(vek_dft_handle* handle_x, vek_dft_handle* handle_y, int64_t* param_ints,
                                            int64_t* stat) {
  vek::pdepl::release(handle_x, handle_y, param_ints, stat);
}
