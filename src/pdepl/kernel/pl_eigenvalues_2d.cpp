// The two-dimensional eigenvalue tables, the right-hand side scaling, and the two sines they use.
//   lambda_k = (s w)(s w) + base, s = sin(m_k step), w = (2 hb)/ha, base = 2 c + (q hb) hb,
// k = 0 .. n, with step = P / n and the angle a product m_k * step (not a running sum):
//   spectr_2d (Dirichlet-Dirichlet, Neumann-Neumann): P = pi/2, m_k = k;
//   spectr_2d_mixed (Dirichlet-Neumann either way): P = pi/4, m_k = 2k+1;
//   spectr_2d_pp (periodic): P = pi, m_k = k.
// Every formula is evaluated in the routine's precision (the single routines' constants are the
// single roundings); the single sine widens its angle, takes the double sin and rounds.
// spectr_2d and spectr_2d_pp refuse n = 0, all three a step ha equal to 0: -2, nothing written.
// right_hand_side_2d multiplies each of the (nx+1)(ny+1) points by h*h, formed once.
//
// The spherical solvers' tables, in the same way:
//   sph_spectr_2d (periodic phi): P = pi, m_k = k; sph_spectr_dddd_2d (Dirichlet phi ends):
//   P = pi/2, m_k = k; both lambda_k = (s w)(s w) with no constant term, refusing n = 0 and ha = 0;
//   sphere_s: out_j = sin(j h + a), h = (b - a)/n, j = 0 .. n (a product, not a running sum);
//   sph_right_2d: t = hb*hb, q := q t, and every point of row j (n_phi + 1 values) times
//   sines_j * t; ha = 0 refused with -2, nothing changed.
#include <stdint.h>

#include <cmath>

#include "common/inline.hpp"
#include "common/vek_types.hpp"

VEK_API double vek_pdepl_qj_pl_dsin(const double* angle) { return std::sin(*angle); }
VEK_API float vek_pdepl_qj_pl_ssin(const float* angle) {
  return static_cast<float>(std::sin(static_cast<double>(*angle)));
}

namespace vek::pdepl {
namespace {

using i64 = int64_t;

VEK_INLINE double sine(double a) { return vek_pdepl_qj_pl_dsin(&a); }
VEK_INLINE float sine(float a) { return vek_pdepl_qj_pl_ssin(&a); }

// The angles of a table: P and whether the multiplier is k or 2k+1; whether n = 0 is refused.
enum class angles { quarter_wave, mixed, periodic };

template <class R>
constexpr R period_of(angles a) {
  constexpr double pi = 3.14159265358979323846264338327950288;
  return a == angles::quarter_wave ? static_cast<R>(pi / 2)
      : a == angles::mixed         ? static_cast<R>(pi / 4)
                                   : static_cast<R>(pi);
}

// Whether a table carries the Cartesian constant term 2c + q hb^2 (the spherical ones do not:
// q enters their solves through the scaled coefficient).
enum class terms { shifted, plain };

template <angles A, class R, terms T = terms::shifted>
void spectrum(const i64* n_at, const R* ha, const R* hb, const R* q, R* lambda, const R* c, i64* stat) {
  const i64 n = *n_at;
  if (A != angles::mixed && n == 0) {
    *stat = -2;
    return;
  }
  const R step = period_of<R>(A) / static_cast<R>(n);
  if (*ha == R(0)) {
    *stat = -2;
    return;
  }
  const R w = (R(2) * *hb) / *ha;
  const R base = T == terms::shifted ? R(2) * *c + (*q * *hb) * *hb : R(0);
  for (i64 k = 0; k <= n; ++k) {
    const R m = A == angles::mixed ? static_cast<R>(2 * k + 1) : static_cast<R>(k);
    const R s = sine(m * step);
    if constexpr (T == terms::shifted)
      lambda[k] = (s * w) * (s * w) + base;
    else
      lambda[k] = (s * w) * (s * w);
  }
  *stat = 0;
}

template <class R>
void sphere_sines(const i64* n_at, const R* a, const R* b, R* out) {
  const i64 n = *n_at;
  const R h = (*b - *a) / static_cast<R>(n);
  for (i64 j = 0; j <= n; ++j) out[j] = sine(static_cast<R>(j) * h + *a);
}

template <class R>
void sphere_right_hand_side(const i64* n_phi, const i64* n_theta, const R* ha, const R* hb, R* q, const R* sines,
                            R* f, i64* stat) {
  if (*ha == R(0)) {
    *stat = -2;
    return;
  }
  const R t = *hb * *hb;
  *q = *q * t;
  const i64 w = *n_phi + 1;
  for (i64 j = 0; j <= *n_theta; ++j) {
    const R e = sines[j] * t;
    for (i64 i = 0; i < w; ++i) f[i + j * w] = f[i + j * w] * e;
  }
  *stat = 0;
}

template <class R>
void right_hand_side(const i64* nx, const i64* ny, const R* h, R* f, i64* stat) {
  const R s2 = *h * *h;
  const i64 count = (*nx + 1) * (*ny + 1);
  for (i64 i = 0; i < count; ++i) f[i] = f[i] * s2;
  *stat = 0;
}

}  // namespace
}  // namespace vek::pdepl

#define VEK_PL_SPECTRUM(p, R, suffix, rule)                                                                            \
  VEK_API void vek_pdepl_qj_##p##_spectr_2d##suffix(const int64_t* n, const R* ha, const R* hb, const R* q, R* lambda, \
                                                    const R* c, int64_t* stat) {                                       \
    vek::pdepl::spectrum<vek::pdepl::angles::rule, R>(n, ha, hb, q, lambda, c, stat);                                  \
  }
VEK_PL_SPECTRUM(d, double, , quarter_wave)
VEK_PL_SPECTRUM(s, float, , quarter_wave)
VEK_PL_SPECTRUM(d, double, _mixed, mixed)
VEK_PL_SPECTRUM(s, float, _mixed, mixed)
VEK_PL_SPECTRUM(d, double, _pp, periodic)
VEK_PL_SPECTRUM(s, float, _pp, periodic)

VEK_API void vek_pdepl_qj_d_right_hand_side_2d(const int64_t* nx, const int64_t* ny, const double* h, double* f,
                                               int64_t* stat) {
  vek::pdepl::right_hand_side<double>(nx, ny, h, f, stat);
}
VEK_API void vek_pdepl_qj_s_right_hand_side_2d(const int64_t* nx, const int64_t* ny, const float* h, float* f,
                                               int64_t* stat) {
  vek::pdepl::right_hand_side<float>(nx, ny, h, f, stat);
}

// The spherical tables; the unused q and c of the shared template are not read.
#define VEK_PL_SPHERE(p, R)                                                                                           \
  VEK_API void vek_pdepl_qj_##p##_sph_spectr_2d(const int64_t* n, const R* ha, const R* hb, R* lambda,               \
                                                int64_t* stat) {                                                     \
    vek::pdepl::spectrum<vek::pdepl::angles::periodic, R, vek::pdepl::terms::plain>(n, ha, hb, nullptr, lambda,      \
                                                                                     nullptr, stat);                 \
  }                                                                                                                  \
  VEK_API void vek_pdepl_qj_##p##_sph_spectr_dddd_2d(const int64_t* n, const R* ha, const R* hb, R* lambda,          \
                                                     int64_t* stat) {                                                \
    vek::pdepl::spectrum<vek::pdepl::angles::quarter_wave, R, vek::pdepl::terms::plain>(n, ha, hb, nullptr, lambda,  \
                                                                                         nullptr, stat);             \
  }                                                                                                                  \
  VEK_API void vek_pdepl_qj_##p##_sphere_s(const int64_t* n, const R* a, const R* b, R* out) {                       \
    vek::pdepl::sphere_sines<R>(n, a, b, out);                                                                       \
  }                                                                                                                  \
  VEK_API void vek_pdepl_qj_##p##_sph_right_2d(const int64_t* n_phi, const int64_t* n_theta, const R* ha,            \
                                               const R* hb, R* q, const R* sines, R* f, int64_t* stat) {             \
    vek::pdepl::sphere_right_hand_side<R>(n_phi, n_theta, ha, hb, q, sines, f, stat);                                \
  }
VEK_PL_SPHERE(d, double)
VEK_PL_SPHERE(s, float)
#undef VEK_PL_SPHERE
