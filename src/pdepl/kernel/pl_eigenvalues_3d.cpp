// The three-dimensional eigenvalue family and the right-hand side scaling.
//   lambda_x[i] = (w_x s_i)(w_x s_i) + base, s_i = sin(a_i), w_x = (2 hz)/hx, base = (q hz) hz + 1;
//   lambda_y[j] = (w_y t_j)(w_y t_j) + 1, t_j = sin(b_j), w_y = (2 hz)/hy;
// the angles a multiple of a step formed once: i ((pi/2)/nx) for a quarter-wave direction,
// (2i+1) ((pi/4)/nx) for a mixed one (spectr_3d both quarter-wave; mixed_1 y mixed; mixed_2 x
// mixed; mixed_3 both). spectr_3d first stores 1 into lambda_x[0] and lambda_y[0]. A zero nx,
// ny, hx or hy (exactly; a NaN passes) gives -2 before anything is written. Every formula in the
// routine's precision; the sines are the family's (the single one widens, takes the double sin
// and rounds). right_hand_side_3d multiplies each of the (nx+1)(ny+1)(nz+1) points by hz*hz.
#include <stdint.h>

#include "common/inline.hpp"
#include "common/vek_types.hpp"

extern "C" {
VEK_API double vek_pdepl_qj_pl_dsin(const double* angle);
VEK_API float vek_pdepl_qj_pl_ssin(const float* angle);
}

namespace vek::pdepl {
namespace {

using i64 = int64_t;

VEK_INLINE double sine(double a) { return vek_pdepl_qj_pl_dsin(&a); }
VEK_INLINE float sine(float a) { return vek_pdepl_qj_pl_ssin(&a); }

enum class angles { quarter_wave, mixed };

template <class R>
struct direction_angles {
  R step;
  bool mixed;
  R at(i64 k) const { return (mixed ? static_cast<R>(2 * k + 1) : static_cast<R>(k)) * step; }
};

template <class R>
direction_angles<R> angles_of(angles a, i64 n) {
  constexpr double pi = 3.14159265358979323846264338327950288;
  const R p = a == angles::mixed ? static_cast<R>(pi / 4) : static_cast<R>(pi / 2);
  return {p / static_cast<R>(n), a == angles::mixed};
}

template <angles X, angles Y, bool Ones, class R>
void spectrum_3d(const i64* nx, const i64* ny, const R* hx, const R* hy, const R* hz, const R* q, R* lx, R* ly,
                 i64* stat) {
  if (*nx == 0) {
    *stat = -2;
    return;
  }
  const direction_angles<R> ax = angles_of<R>(X, *nx);
  if (*ny == 0) {
    *stat = -2;
    return;
  }
  const direction_angles<R> ay = angles_of<R>(Y, *ny);
  if (*hx == R(0) || *hy == R(0)) {
    *stat = -2;
    return;
  }
  const R wx = (R(2) * *hz) / *hx, wy = (R(2) * *hz) / *hy;
  const R base = (*q * *hz) * *hz + R(1);
  if (Ones) lx[0] = R(1);
  for (i64 i = 0; i <= *nx; ++i) {
    const R s = sine(ax.at(i));
    lx[i] = (wx * s) * (wx * s) + base;
  }
  if (Ones) ly[0] = R(1);
  for (i64 j = 0; j <= *ny; ++j) {
    const R t = sine(ay.at(j));
    ly[j] = (wy * t) * (wy * t) + R(1);
  }
  *stat = 0;
}

template <class R>
void right_hand_side_3d(const i64* nx, const i64* ny, const i64* nz, const R* h, R* f, i64* stat) {
  const R s2 = *h * *h;
  const i64 count = (*nx + 1) * (*ny + 1) * (*nz + 1);
  for (i64 i = 0; i < count; ++i) f[i] = f[i] * s2;
  *stat = 0;
}

}  // namespace
}  // namespace vek::pdepl

#define VEK_PL_SPECTRUM_3D(p, R, suffix, x, y, ones)                                                                   \
  VEK_API void vek_pdepl_qj_##p##_spectr_3d##suffix(const int64_t* nx, const int64_t* ny, const R* hx, const R* hy,    \
                                                    const R* hz, const R* q, R* lambda_x, R* lambda_y, const R* spare, \
                                                    int64_t* stat) {                                                   \
    (void)spare;                                                                                                       \
    using vek::pdepl::angles;                                                                                          \
    vek::pdepl::spectrum_3d<angles::x, angles::y, ones, R>(nx, ny, hx, hy, hz, q, lambda_x, lambda_y, stat);           \
  }
#define VEK_PL_SPECTRA_3D(p, R)                                                                               \
  VEK_PL_SPECTRUM_3D(p, R, , quarter_wave, quarter_wave, true)                                                \
  VEK_PL_SPECTRUM_3D(p, R, _mixed_1, quarter_wave, mixed, false)                                              \
  VEK_PL_SPECTRUM_3D(p, R, _mixed_2, mixed, quarter_wave, false)                                              \
  VEK_PL_SPECTRUM_3D(p, R, _mixed_3, mixed, mixed, false)                                                     \
  VEK_API void vek_pdepl_qj_##p##_right_hand_side_3d(const int64_t* nx, const int64_t* ny, const int64_t* nz, \
                                                     const R* hz, R* f, int64_t* stat) {                      \
    vek::pdepl::right_hand_side_3d<R>(nx, ny, nz, hz, f, stat);                                               \
  }
VEK_PL_SPECTRA_3D(d, double)
VEK_PL_SPECTRA_3D(s, float)
