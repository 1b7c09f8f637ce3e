// The Poisson solvers' loops on real threads: the thread count of their inits, and the
// two-dimensional forward transforms, tridiagonal solves and inverse transforms over a
// vek_pdepl_solver_block. vek/poisson.h documents the discrete system they solve.
//
// Lines (the transforms) and modes (the solves) are split into contiguous ranges, one per
// thread, up to the count in param_ints[22]; each thread works on a private copy of the transform
// windows' integers (the transforms write their status word there) and on private line buffers,
// and each line or mode is computed the same way whatever the split. The transforms are the
// kernel library's own staged routines, found by name.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vek/core.h"
#include "vek/poisson.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

using i64 = std::int64_t;
using block = vek_pdepl_solver_block;

std::atomic<int> fail_at{0};
std::atomic<i64> loop_calls{0};

// Counts the call and answers whether the loop may run (false: a failure was forced or an
// earlier step failed).
bool enter(block* b) {
  loop_calls.fetch_add(1);
  int n = fail_at.load();
  while (n > 0) {
    if (fail_at.compare_exchange_weak(n, n - 1)) {
      if (n == 1) {
        b->status = -1;
        return false;
      }
      break;
    }
  }
  return b->status >= 0;
}

template <class R>
struct fields;
template <>
struct fields<double> {
  static double* f(block* b) { return b->f_d; }
  static double* pr(block* b) { return b->param_reals_d; }
  static double* lambda(block* b) { return b->lambda_d; }
  static double* sines(block* b) { return b->sines_d; }
  static double q(block* b) { return b->q_d; }
  static constexpr const char* forward = "vek_pdett_qj_d_forward_trig_transform";
  static constexpr const char* backward = "vek_pdett_qj_d_backward_trig_transform";
};
template <>
struct fields<float> {
  static float* f(block* b) { return b->f_s; }
  static float* pr(block* b) { return b->param_reals_s; }
  static float* lambda(block* b) { return b->lambda_s; }
  static float* sines(block* b) { return b->sines_s; }
  static float q(block* b) { return b->q_s; }
  static constexpr const char* forward = "vek_pdett_qj_s_forward_trig_transform";
  static constexpr const char* backward = "vek_pdett_qj_s_backward_trig_transform";
};

// The three-dimensional drivers' fields (the grid, the x and y eigenvalue areas).
template <class R>
struct fields3;
template <>
struct fields3<double> {
  static double* f(block* b) { return b->f_d; }
  static double* lambda_x(block* b) { return b->lambda_x_d; }
  static double* lambda_y(block* b) { return b->lambda_y_d; }
};
template <>
struct fields3<float> {
  static float* f(block* b) { return b->f_s; }
  static float* lambda_x(block* b) { return b->lambda_x_s; }
  static float* lambda_y(block* b) { return b->lambda_y_s; }
};

template <class R>
using transform_fn = void (*)(R*, vek_dft_handle*, i64*, R*, i64*);

enum class pair { dd, dn, nd, nn, pp };

pair pair_of(i64 first, i64 last) {
  switch (2 * first + last) {
    case 0: return pair::dd;
    case 1: return pair::dn;
    case 2: return pair::nd;
    case 3: return pair::nn;
    default: return pair::pp;
  }
}

int thread_count(const block* b, i64 items) {
  i64 t = b->param_ints[22];
  if (t < 1) t = 1;
  if (t > items) t = items;
  return static_cast<int>(std::max<i64>(t, 1));
}

// Runs work(first, last, failed) over [0, items) split in thread_count ranges; any range that
// reports a failure makes the record's status -1.
template <class Work>
void split(block* b, i64 items, Work work) {
  struct shared {
    Work* work;
    i64 items;
    std::atomic<bool> failed;
  } s{&work, items, {false}};
  auto body = [](void* arg, int t, int count) {
    auto* sh = static_cast<shared*>(arg);
    const i64 first = sh->items * t / count, last = sh->items * (t + 1) / count;
    if (first < last && !(*sh->work)(first, last)) sh->failed.store(true);
  };
  vek_thr_run(thread_count(b, items), body, &s);
  if (s.failed.load()) b->status = -1;
}

// Where a transformed direction keeps its transforms: the window entries in param_ints (40 and
// 80 along x, 60 and 100 along y), the param_ints entries holding the windows' 1-based starts in
// param_reals, and the descriptor.
struct direction {
  i64 n;
  int window1, window2, reals1_at, reals2_at;
  void* handle;
};

direction x_2d(const block* b) { return {b->n1, 40, 80, 17, 23, b->handle}; }
direction x_3d(const block* b) { return {b->n1, 40, 80, 17, 23, b->handle_x}; }
direction y_3d(const block* b) { return {b->n2, 60, 100, 19, 25, b->handle_y}; }

// The transforms of one line of a direction for its pair, on the window copies of one thread.
template <class R>
struct line_transforms {
  block* b;
  pair p;
  i64 nx, m;  // the line has nx + 1 points
  i64 win1[20], win2[20];
  R *reals1, *reals2;
  vek_dft_handle handle;
  transform_fn<R> forward, backward;
  std::vector<R> even, odd;

  line_transforms(block* blk, pair line_pair, const direction& d) : b(blk), p(line_pair) {
    const i64* pi = b->param_ints;
    nx = d.n;
    m = nx / 2;
    std::memcpy(win1, pi + d.window1, sizeof win1);
    std::memcpy(win2, pi + d.window2, sizeof win2);
    R* pr = fields<R>::pr(b);
    reals1 = pr + (pi[d.reals1_at] - 1);
    reals2 = p == pair::pp ? pr + (pi[d.reals2_at] - 1) : nullptr;
    handle = static_cast<vek_dft_handle>(d.handle);
    forward = reinterpret_cast<transform_fn<R>>(vek_core_kernel(fields<R>::forward));
    backward = reinterpret_cast<transform_fn<R>>(vek_core_kernel(fields<R>::backward));
    if (p == pair::pp) {
      even.resize(static_cast<size_t>(m + 1));
      odd.resize(static_cast<size_t>(m + 1));
    }
  }

  bool run(transform_fn<R> t, R* x, i64* win, R* reals) {
    if (t == nullptr) return false;
    i64 st = 0;
    t(x, &handle, win, reals, &st);
    return st == 0;
  }

  bool forward_line(R* x) {
    switch (p) {
      case pair::dd: return run(forward, x, win1, reals1);
      case pair::nn:
        x[0] = R(2) * x[0];
        x[nx] = R(2) * x[nx];
        return run(forward, x, win1, reals1);
      case pair::dn: std::reverse(x, x + nx + 1); [[fallthrough]];
      case pair::nd: x[0] = R(2) * x[0]; return run(forward, x, win1, reals1);
      case pair::pp: {
        R* e = even.data();
        R* o = odd.data();
        e[0] = x[0];
        e[m] = x[m];
        o[0] = R(0);
        o[m] = R(0);
        for (i64 i = 1; i < m; ++i) {
          e[i] = R(0.5) * (x[i] + x[nx - i]);
          o[i] = R(0.5) * (x[i] - x[nx - i]);
        }
        if (!run(forward, e, win2, reals2) || !run(forward, o, win1, reals1)) return false;
        for (i64 k = 0; k <= m; ++k) x[k] = e[k];
        for (i64 k = 1; k < m; ++k) x[nx - k] = o[k];
        x[nx] = R(0);
        return true;
      }
    }
    return false;
  }

  bool inverse_line(R* x) {
    switch (p) {
      case pair::dd:
      case pair::nn:
      case pair::nd: return run(backward, x, win1, reals1);
      case pair::dn:
        if (!run(backward, x, win1, reals1)) return false;
        std::reverse(x, x + nx + 1);
        return true;
      case pair::pp: {
        R* e = even.data();
        R* o = odd.data();
        for (i64 k = 0; k <= m; ++k) e[k] = x[k];
        o[0] = R(0);
        o[m] = R(0);
        for (i64 k = 1; k < m; ++k) o[k] = x[nx - k];
        if (!run(backward, e, win2, reals2) || !run(backward, o, win1, reals1)) return false;
        for (i64 i = 0; i <= m; ++i) x[i] = e[i] + o[i];
        for (i64 i = 1; i < m; ++i) x[nx - i] = e[i] - o[i];
        x[nx] = x[0];
        return true;
      }
    }
    return false;
  }
};

template <class R, bool Forward>
void ft_2d(block* b, pair xp) {
  if (!enter(b)) return;
  R* f = fields<R>::f(b);
  const i64 nx = b->n1, ny = b->n2;
  split(b, ny + 1, [&](i64 first, i64 last) {
    line_transforms<R> t(b, xp, x_2d(b));
    for (i64 j = first; j < last; ++j)
      if (!(Forward ? t.forward_line(f + j * (nx + 1)) : t.inverse_line(f + j * (nx + 1)))) return false;
    return true;
  });
}

// Solves the tridiagonal system of rows lo .. hi (sub-diagonal a(j), diagonal d(j),
// super-diagonal e(j)) in place in v; c is scratch of the same length.
template <class R, class Sub, class Diagonal, class Super>
void tridiagonal(R* v, R* c, i64 lo, i64 hi, Sub a, Diagonal d, Super e) {
  if (hi < lo) return;
  R den = d(lo);
  c[lo] = e(lo) / den;
  v[lo] = v[lo] / den;
  for (i64 j = lo + 1; j <= hi; ++j) {
    den = d(j) - a(j) * c[j - 1];
    c[j] = e(j) / den;
    v[j] = (v[j] - a(j) * v[j - 1]) / den;
  }
  for (i64 j = hi - 1; j >= lo; --j) v[j] = v[j] - c[j] * v[j + 1];
}

// The Cartesian systems' off-diagonals are -1 (the products by -1 and the subtractions of them
// are exact, so this is the sum form d(j) + c(j-1), (v(j) + v(j-1)) of those systems).
template <class R, class Diagonal>
void tridiagonal(R* v, R* c, i64 lo, i64 hi, Diagonal d) {
  auto minus_one = [](i64) { return R(-1); };
  tridiagonal(v, c, lo, hi, minus_one, d, minus_one);
}

// g <= lanes independent tridiagonal systems interleaved so that their divisions overlap: row j
// of system b at v[j * lanes + b] (c the same), shared off-diagonals a(j), e(j) and a diagonal
// d(j, b) per system. Each system takes exactly the operations of tridiagonal(), so its result
// does not depend on the systems beside it.
constexpr int lanes = 8;

template <class R, class Sub, class Diagonal, class Super>
void tridiagonal_lanes(R* v, R* c, int g, i64 lo, i64 hi, Sub a, Diagonal d, Super e) {
  constexpr int B = lanes;
  if (hi < lo) return;
  for (int b = 0; b < g; ++b) {
    const R den = d(lo, b);
    c[lo * B + b] = e(lo) / den;
    v[lo * B + b] = v[lo * B + b] / den;
  }
  for (i64 j = lo + 1; j <= hi; ++j) {
    const R aj = a(j), ej = e(j);
    for (int b = 0; b < g; ++b) {
      const R den = d(j, b) - aj * c[(j - 1) * B + b];
      c[j * B + b] = ej / den;
      v[j * B + b] = (v[j * B + b] - aj * v[(j - 1) * B + b]) / den;
    }
  }
  for (i64 j = hi - 1; j >= lo; --j)
    for (int b = 0; b < g; ++b) v[j * B + b] = v[j * B + b] - c[j * B + b] * v[(j + 1) * B + b];
}

// Runs solve(v, c, g, l) on the columns [first, last) of f (w per row, rows 0 .. n) in groups
// of up to lanes neighbours, read and written row by row; l holds the groups' eigenvalues.
template <class R, class Eigenvalue, class Solve>
void column_groups(R* f, i64 w, i64 n, i64 first, i64 last, Eigenvalue eigenvalue, Solve solve) {
  constexpr int B = lanes;
  std::vector<R> v(static_cast<size_t>((n + 1) * B)), c(v.size());
  for (i64 col = first; col < last; col += B) {
    const int g = static_cast<int>(std::min<i64>(B, last - col));
    R l[B];
    for (int k = 0; k < g; ++k) l[k] = eigenvalue(col + k);
    for (i64 j = 0; j <= n; ++j)
      for (int k = 0; k < g; ++k) v[j * B + k] = f[col + k + j * w];
    solve(v.data(), c.data(), g, l);
    for (i64 j = 0; j <= n; ++j)
      for (int k = 0; k < g; ++k) f[col + k + j * w] = v[j * B + k];
  }
}

// The cyclic system of rows 0 .. n-1 with diagonal lambda: rows 1 .. n-1 are solved for the
// right-hand side and for the coupling to v(0), and row 0 then gives v(0).
template <class R>
void cyclic(R* v, R* c, R* z, i64 n, R lambda) {
  if (n == 1) {
    v[0] = v[0] / (lambda - R(2));
    return;
  }
  auto d = [lambda](i64) { return lambda; };
  for (i64 j = 0; j < n; ++j) z[j] = R(0);
  z[1] += R(1);
  z[n - 1] += R(1);
  tridiagonal(v, c, 1, n - 1, d);
  tridiagonal(z, c, 1, n - 1, d);
  const R v0 = (v[0] + v[1] + v[n - 1]) / (lambda - z[1] - z[n - 1]);
  v[0] = v0;
  for (i64 j = 1; j < n; ++j) v[j] = v[j] + v0 * z[j];
}

// One mode's system along a line of n + 1 points for the line's pair, in place in v (c and z are
// scratch of the same length): diagonal l, a Neumann row halved, Dirichlet rows 0, a periodic
// pair cyclic with the last point a copy of the first; pinned, v(0) = 0 and row 0 is dropped.
template <class R>
void solve_line(R* v, R* c, R* z, i64 n, R l, pair p, bool pinned) {
  const R half = l / R(2);
  const bool lo_neumann = p == pair::nd || p == pair::nn;
  const bool hi_neumann = p == pair::dn || p == pair::nn;
  auto d = [&](i64 j) { return (j == 0 && lo_neumann) || (j == n && hi_neumann) ? half : l; };
  if (p == pair::pp) {
    if (pinned) {
      v[0] = R(0);
      tridiagonal(v, c, 1, n - 1, [l](i64) { return l; });
    } else {
      cyclic(v, c, z, n, l);
    }
    v[n] = v[0];
    return;
  }
  const i64 lo = (p == pair::dd || p == pair::dn || pinned) ? 1 : 0;
  const i64 hi = (p == pair::dd || p == pair::nd) ? n - 1 : n;
  if (lo == 1) v[0] = R(0);
  if (hi == n - 1) v[n] = R(0);
  tridiagonal(v, c, lo, hi, d);
}

// The positions along a transformed direction of n intervals that hold modes, and the
// eigenvalue of each (the periodic pair's sine mode k sits at n - k).
struct modes {
  i64 first, last, n;
  bool periodic;
  modes(pair p, i64 intervals)
      : first(p == pair::dd ? 1 : 0),
        last(p == pair::nn ? intervals : intervals - 1),
        n(intervals),
        periodic(p == pair::pp) {}
  i64 count() const { return std::max<i64>(last - first + 1, 0); }
  i64 eigenvalue(i64 k) const { return periodic && k > n / 2 ? n - k : k; }
};

// The y systems of every x mode. The pinned zero mode is solved alone; the others in groups of
// neighbouring columns, with the operations of solve_line (and of cyclic() for a periodic y pair).
template <class R>
void lu_2d(block* b, pair yp) {
  if (!enter(b)) return;
  R* f = fields<R>::f(b);
  const R* lambda = fields<R>::lambda(b);
  const i64* pi = b->param_ints;
  const i64 nx = b->n1, ny = b->n2, w = nx + 1;
  const modes mx(pair_of(pi[4], pi[5]), nx);
  const bool singular = b->singular == 1;
  const bool lo_neumann = yp == pair::nd || yp == pair::nn, hi_neumann = yp == pair::dn || yp == pair::nn;
  const i64 lo = lo_neumann ? 0 : 1, hi = hi_neumann ? ny : ny - 1;
  split(b, mx.count(), [&](i64 a, i64 e) {
    i64 col = mx.first + a;
    const i64 end = mx.first + e;
    std::vector<R> v(static_cast<size_t>(ny + 1)), c(v.size()), z(v.size());
    auto one = [&](i64 k) {
      for (i64 j = 0; j <= ny; ++j) v[j] = f[k + j * w];
      solve_line(v.data(), c.data(), z.data(), ny, lambda[mx.eigenvalue(k)], yp, singular && k == 0);
      for (i64 j = 0; j <= ny; ++j) f[k + j * w] = v[j];
    };
    if (singular && col == 0) one(col++);
    auto minus_one = [](i64) { return R(-1); };
    if (yp == pair::pp) {  // cyclic over rows 0 .. ny-1, row ny the copy of row 0 (as cyclic())
      std::vector<R> z(static_cast<size_t>((ny + 1) * lanes));
      column_groups(f, w, ny, col, end, [&](i64 k) { return lambda[mx.eigenvalue(k)]; },
                    [&](R* gv, R* gc, int g, const R* l) {
                      constexpr int B = lanes;
                      const i64 n = ny;
                      if (n == 1) {
                        for (int k = 0; k < g; ++k) {
                          gv[k] = gv[k] / (l[k] - R(2));
                          gv[B + k] = gv[k];
                        }
                        return;
                      }
                      for (i64 j = 0; j < n; ++j)
                        for (int k = 0; k < g; ++k) z[j * B + k] = R(0);
                      for (int k = 0; k < g; ++k) {
                        z[B + k] += R(1);
                        z[(n - 1) * B + k] += R(1);
                      }
                      auto d = [&](i64, int k) { return l[k]; };
                      tridiagonal_lanes(gv, gc, g, 1, n - 1, minus_one, d, minus_one);
                      tridiagonal_lanes(z.data(), gc, g, 1, n - 1, minus_one, d, minus_one);
                      for (int k = 0; k < g; ++k) {
                        const R v0 = (gv[k] + gv[B + k] + gv[(n - 1) * B + k]) / (l[k] - z[B + k] - z[(n - 1) * B + k]);
                        gv[k] = v0;
                        for (i64 j = 1; j < n; ++j) gv[j * B + k] = gv[j * B + k] + v0 * z[j * B + k];
                        gv[n * B + k] = gv[k];
                      }
                    });
      return true;
    }
    column_groups(f, w, ny, col, end, [&](i64 k) { return lambda[mx.eigenvalue(k)]; },
                  [&](R* gv, R* gc, int g, const R* l) {
                    R halves[lanes];
                    for (int k = 0; k < g; ++k) halves[k] = l[k] / R(2);
                    auto d = [&](i64 j, int k) {
                      return (j == 0 && lo_neumann) || (j == ny && hi_neumann) ? halves[k] : l[k];
                    };
                    for (int k = 0; k < g; ++k) {
                      if (lo == 1) gv[k] = R(0);
                      if (hi == ny - 1) gv[ny * lanes + k] = R(0);
                    }
                    tridiagonal_lanes(gv, gc, g, lo, hi, minus_one, d, minus_one);
                  });
    return true;
  });
}

// The x lines of a three-dimensional grid (fixed j, k), contiguous.
template <class R, bool Forward>
void ft_3d_x(block* b, pair xp) {
  if (!enter(b)) return;
  R* f = fields3<R>::f(b);
  const i64 nx = b->n1, lines = (b->n2 + 1) * (b->n3 + 1);
  split(b, lines, [&](i64 first, i64 last) {
    line_transforms<R> t(b, xp, x_3d(b));
    for (i64 l = first; l < last; ++l)
      if (!(Forward ? t.forward_line(f + l * (nx + 1)) : t.inverse_line(f + l * (nx + 1)))) return false;
    return true;
  });
}

// The y lines (fixed i, k), gathered into a line buffer of ny + 1 points and scattered back.
template <class R, bool Forward>
void ft_3d_y(block* b, pair yp) {
  if (!enter(b)) return;
  R* f = fields3<R>::f(b);
  const i64 nx = b->n1, ny = b->n2, w = nx + 1, plane = (nx + 1) * (ny + 1);
  split(b, (nx + 1) * (b->n3 + 1), [&](i64 first, i64 last) {
    line_transforms<R> t(b, yp, y_3d(b));
    std::vector<R> line(static_cast<size_t>(ny + 1));
    for (i64 l = first; l < last; ++l) {
      R* at = f + (l % w) + (l / w) * plane;
      for (i64 j = 0; j <= ny; ++j) line[j] = at[j * w];
      if (!(Forward ? t.forward_line(line.data()) : t.inverse_line(line.data()))) return false;
      for (i64 j = 0; j <= ny; ++j) at[j * w] = line[j];
    }
    return true;
  });
}

// The z systems of every (x mode, y mode) pair, diagonal lambda_x + lambda_y.
template <class R>
void lu_3d(block* b, pair zp) {
  if (!enter(b)) return;
  R* f = fields3<R>::f(b);
  const R* lx = fields3<R>::lambda_x(b);
  const R* ly = fields3<R>::lambda_y(b);
  const i64* pi = b->param_ints;
  const i64 nx = b->n1, ny = b->n2, nz = b->n3, plane = (nx + 1) * (ny + 1);
  const modes mx(pair_of(pi[4], pi[5]), nx), my(pair_of(pi[6], pi[7]), ny);
  const bool singular = b->singular == 1;
  split(b, mx.count() * my.count(), [&](i64 a, i64 e) {
    std::vector<R> v(static_cast<size_t>(nz + 1)), c(v.size()), z(v.size());
    for (i64 m = a; m < e; ++m) {
      const i64 i = mx.first + m % mx.count(), j = my.first + m / mx.count();
      R* at = f + i + j * (nx + 1);
      for (i64 k = 0; k <= nz; ++k) v[k] = at[k * plane];
      const R l = lx[mx.eigenvalue(i)] + ly[my.eigenvalue(j)];
      solve_line(v.data(), c.data(), z.data(), nz, l, zp, singular && i == 0 && j == 0);
      for (i64 k = 0; k <= nz; ++k) at[k * plane] = v[k];
    }
    return true;
  });
}

// The zero phi mode's system along theta with pole rows (rows 0 .. n), in place in v (c is
// scratch): half[j] is sin(theta_j + h/2), sines[j] sin(theta_j), l the mode's eigenvalue and q
// the scaled coefficient; interior row j: -half[j-1] v(j-1) + d(j) v(j) - half[j] v(j+1), d(j) =
// ((half[j-1] + half[j]) + l / sines[j]) + q sines[j]; the pole rows half[0] (v(0) - v(1)) = 0 and
// half[n-1] (v(n) - v(n-1)) = 0 (the pole value is the mean of the nearest ring); pinned, v(0) = 0
// and row 0 dropped. With no interior row (n < 2) the mode is 0. Every other mode takes the
// interior rows with v(0) = v(n) = 0 (lu_sph).
template <class R>
void solve_sphere_zero_mode(R* v, R* c, i64 n, R l, const R* half, const R* sines, R q, bool pinned) {
  if (n < 2) {
    for (i64 j = 0; j <= n; ++j) v[j] = R(0);
    return;
  }
  auto sub = [&](i64 j) { return -half[j - 1]; };
  auto sup = [&](i64 j) { return j < n ? -half[j] : R(0); };  // row n has none
  auto diag = [&](i64 j) {
    if (j == 0) return half[0];
    if (j == n) return half[n - 1];
    return ((half[j - 1] + half[j]) + l / sines[j]) + q * sines[j];
  };
  v[0] = R(0);
  v[n] = R(0);
  tridiagonal(v, c, pinned ? 1 : 0, n, sub, diag, sup);
}

// The spherical solves along theta of every phi mode: Poles selects the pole rows (pole flag 0),
// else Dirichlet ends. The phi pair is told by the first window's transform length (n_phi/2 for
// the periodic pair, whose mode k sits in columns k and n_phi - k, n_phi for Dirichlet ends,
// modes 1 .. n_phi-1); column n_phi is left 0 (a Dirichlet end, or the periodic copy that the
// inverse loop writes). The zero mode with pole rows is solved alone; the other modes in groups of
// neighbouring columns, read and written row by row.
template <class R, bool Poles>
void lu_sph(block* b) {
  if (!enter(b)) return;
  R* f = fields<R>::f(b);
  const R* lambda = fields<R>::lambda(b);
  const R* sines = fields<R>::sines(b);
  const R* pr = fields<R>::pr(b);
  const R q = fields<R>::q(b);
  const i64 n_phi = b->n1, nt = b->n2, w = n_phi + 1;
  const bool periodic = 2 * b->param_ints[40] == n_phi;
  const modes mp(periodic ? pair::pp : pair::dd, n_phi);
  const bool singular = b->singular == 1;
  std::vector<R> half(static_cast<size_t>(std::max<i64>(nt, 1)));
  const R theta0 = pr[2], h = pr[1];
  for (i64 j = 0; j < nt; ++j) half[j] = std::sin(theta0 + (static_cast<R>(j) + R(0.5)) * h);
  split(b, mp.count(), [&](i64 a, i64 e) {
    i64 col = mp.first + a;
    const i64 end = mp.first + e;
    if (Poles && periodic && col == 0) {
      std::vector<R> v(static_cast<size_t>(nt + 1)), c(v.size());
      for (i64 j = 0; j <= nt; ++j) v[j] = f[j * w];
      solve_sphere_zero_mode(v.data(), c.data(), nt, lambda[0], half.data(), sines, q, singular);
      for (i64 j = 0; j <= nt; ++j) f[j * w] = v[j];
      ++col;
    }
    // Every other mode has Dirichlet-type end rows: v(0) = v(n) = 0, rows 1 .. n-1.
    column_groups(f, w, nt, col, end, [&](i64 k) { return lambda[mp.eigenvalue(k)]; },
                  [&](R* v, R* c, int g, const R* l) {
                    for (int k = 0; k < g; ++k) {
                      v[k] = R(0);
                      v[nt * lanes + k] = R(0);
                    }
                    auto sub = [&](i64 j) { return -half[j - 1]; };
                    auto sup = [&](i64 j) { return -half[j]; };
                    auto diag = [&](i64 j, int k) {
                      return ((half[j - 1] + half[j]) + l[k] / sines[j]) + q * sines[j];
                    };
                    tridiagonal_lanes(v, c, g, 1, nt - 1, sub, diag, sup);
                  });
    return true;
  });
  for (i64 j = 0; j <= nt; ++j) f[n_phi + j * w] = R(0);
}

}  // namespace

CORE_API void vek_pdepl_pl_get_max_thread(int64_t* count, int64_t* stat) {
  (void)stat;
  *count = vek_thr_max_threads();
}

CORE_API void vek_core_test_poisson_fail_loop(int nth) { fail_at.store(nth > 0 ? nth : 0); }
CORE_API int64_t vek_core_test_poisson_loop_calls(void) { return loop_calls.load(); }

// The loops of each pair: the transforms of the x pair, the solves of the y pair (which read the
// x pair from the boundary codes to know the columns that hold modes).
#define VEK_PL_LOOPS(p, R, pr)                                                                 \
  CORE_API void vek_pdepl_##p##_ft_2d_##pr(block* b) { ft_2d<R, true>(b, pair::pr); }          \
  CORE_API void vek_pdepl_##p##_inv_ft_2d_##pr(block* b) { ft_2d<R, false>(b, pair::pr); }     \
  CORE_API void vek_pdepl_##p##_lu_2d_##pr(block* b) { lu_2d<R>(b, pair::pr); }                \
  CORE_API void vek_pdepl_##p##_ft_3d_x_##pr(block* b) { ft_3d_x<R, true>(b, pair::pr); }      \
  CORE_API void vek_pdepl_##p##_ft_3d_y_##pr(block* b) { ft_3d_y<R, true>(b, pair::pr); }      \
  CORE_API void vek_pdepl_##p##_inv_ft_3d_y_##pr(block* b) { ft_3d_y<R, false>(b, pair::pr); } \
  CORE_API void vek_pdepl_##p##_inv_ft_3d_x_##pr(block* b) { ft_3d_x<R, false>(b, pair::pr); } \
  CORE_API void vek_pdepl_##p##_lu_3d_##pr(block* b) { lu_3d<R>(b, pair::pr); }
#define VEK_PL_PAIRS(p, R) \
  VEK_PL_LOOPS(p, R, dd)   \
  VEK_PL_LOOPS(p, R, dn)   \
  VEK_PL_LOOPS(p, R, nd)   \
  VEK_PL_LOOPS(p, R, nn)   \
  VEK_PL_LOOPS(p, R, pp)
VEK_PL_PAIRS(d, double)
VEK_PL_PAIRS(s, float)

CORE_API void vek_pdepl_d_lu_sph_2d_dd(block* b) { lu_sph<double, false>(b); }
CORE_API void vek_pdepl_d_lu_sph_2d_pp(block* b) { lu_sph<double, true>(b); }
CORE_API void vek_pdepl_s_lu_sph_2d_dd(block* b) { lu_sph<float, false>(b); }
CORE_API void vek_pdepl_s_lu_sph_2d_pp(block* b) { lu_sph<float, true>(b); }
