// The I-th root sigma of the secular equation of the divide-and-conquer SVD merge,
// f(sigma) = 1/rho + sum_j z_j^2 / ((d_j - sigma)(d_j + sigma)), with DELTA(j) = d_j - sigma and
// WORK(j) = d_j + sigma kept as offsets from one pole (the origin) and moved by each correction.
//
// Iteration on sigma^2 with a two-pole model (plain or alternative form) or the core's three-pole
// model (laed6), inside a bracket for inner roots, at most 400 steps (INFO = 1 after the last one,
// untested). Every operation in the working precision in the order written below (sums left to
// right); eps = lamch("Epsilon"). N = 1 is closed-form, N = 2 is the core's lasd5.
#pragma once

#include <algorithm>
#include <cmath>

#include "common/inline.hpp"
#include "common/vek_types.hpp"
#include "lapack/kernel/lapack_core.h"

namespace vek::lapack {

// The unnamed first argument only selects the precision; its value is not used.
VEK_INLINE float lamch_long(float, const char* q, i64 len) { return vek_lapack_slamch(q, len); }
VEK_INLINE double lamch_long(double, const char* q, i64 len) { return vek_lapack_dlamch(q, len); }
// Overloads on the pointer type, so that the template below can call the core by one name in both
// precisions.
VEK_INLINE void lasd5(const i64* i, const float* d, const float* z, float* delta, const float* rho, float* s,
                      float* w) {
  vek_lapack_slasd5(i, d, z, delta, rho, s, w);
}
VEK_INLINE void lasd5(const i64* i, const double* d, const double* z, double* delta, const double* rho, double* s,
                      double* w) {
  vek_lapack_dlasd5(i, d, z, delta, rho, s, w);
}
VEK_INLINE void laed6(const i64* k, const i64* lower, const float* c, const float* dd, const float* zz, const float* w,
                      float* eta, i64* info) {
  vek_lapack_slaed6(k, lower, c, dd, zz, w, eta, info);
}
VEK_INLINE void laed6(const i64* k, const i64* lower, const double* c, const double* dd, const double* zz,
                      const double* w, double* eta, i64* info) {
  vek_lapack_dlaed6(k, lower, c, dd, zz, w, eta, info);
}

// i counts from 1 to n, the poles must be ascending and rho positive; none of this is checked.
// After a starting guess from the two nearest poles, each round computes a step in sigma^2, turns
// it into a step in sigma, shifts DELTA and WORK and evaluates again. The lambdas share w, psi,
// phi and their derivatives, so a step is valid only straight after an evaluation.
template <class R>
void lasd4(const i64* n_, const i64* i_, const R* d_, const R* z_, R* delta_, const R* rho_, R* sigma_out, R* work_,
           i64* info) {
  const i64 n = *n_, I = *i_;
  const R rho = *rho_;
  // Positions from 1, as the method is written.
  const auto D = [&](i64 j) { return d_[j - 1]; };
  const auto Z = [&](i64 j) { return z_[j - 1]; };
  const auto DELTA = [&](i64 j) -> R& { return delta_[j - 1]; };
  const auto WORK = [&](i64 j) -> R& { return work_[j - 1]; };
  *info = 0;
  if (n < 1) return;  // no pole: no array is read or written
  // d = 3, rho = 16, z = 1 give sqrt(9 + 16) = 5. DELTA and WORK are set to 1 here instead of the
  // difference and the sum.
  if (n == 1) {
    *sigma_out = std::sqrt(D(1) * D(1) + rho * Z(1) * Z(1));
    DELTA(1) = 1;
    WORK(1) = 1;
    return;
  }
  if (n == 2) return lasd5(i_, d_, z_, delta_, rho_, sigma_out, work_);
  const R eps = lamch_long(R(0), "Epsilon", 7);
  const R rhoinv = R(1) / rho;
  R sigma, tau, w, dw = 0, err, psi, dpsi, phi, dphi, eta;
  // The offsets are moved, not recomputed from sigma, so a small d_j - sigma keeps digits that
  // subtracting a rounded sigma would lose.
  const auto shift = [&](R e) {
    for (i64 j = 1; j <= n; ++j) {
      DELTA(j) = DELTA(j) - e;
      WORK(j) = WORK(j) + e;
    }
  };

  if (I == n) {
    // ---- the largest root, origin D(N) ----
    const R delsq = (D(n) - D(n - 1)) * (D(n) + D(n - 1));
    {
      // The trial point is sigma^2 = d_n^2 + rho / 2, and t is sigma - d_n written as a quotient
      // to avoid cancellation. With d_n = 3 and rho = 32, t = 16 / (3 + 5) = 2.
      const R t = (R(0.5) * rho) / (D(n) + std::sqrt(D(n) * D(n) + R(0.5) * rho));
      for (i64 j = 1; j <= n; ++j) {
        WORK(j) = (D(n) + D(j)) + t;
        DELTA(j) = (D(j) - D(n)) - t;
      }
    }
    // The far poles are summed once at the trial point and then held fixed as part of c, leaving a
    // model in the last two poles.
    R sum = 0;
    for (i64 j = 1; j <= n - 2; ++j) sum = sum + Z(j) * Z(j) / (DELTA(j) * WORK(j));
    R c = rhoinv + sum;
    w = c + Z(n - 1) * Z(n - 1) / (DELTA(n - 1) * WORK(n - 1)) + Z(n) * Z(n) / (DELTA(n) * WORK(n));
    bool at_rho = false;
    if (w <= 0) {
      // s is the upper end, sigma^2 = d_n^2 + rho. v is the negated sum of the last two poles'
      // terms there, so c <= v means that the model has not turned positive by that point.
      const R s = std::sqrt(D(n) * D(n) + rho);
      const R v = Z(n - 1) * Z(n - 1) / ((D(n - 1) + s) * (D(n) - D(n - 1) + rho / (D(n) + s))) + Z(n) * Z(n) / rho;
      at_rho = c <= v;
    }
    if (at_rho) {
      tau = rho;
    } else {
      // x = sigma^2 - d_n^2 solves c x^2 - a x - b = 0. The sign of a picks the form of the root
      // in which nothing cancels.
      const R a = -c * delsq + Z(n - 1) * Z(n - 1) + Z(n) * Z(n);
      const R b = Z(n) * Z(n) * delsq;
      const R tau2 =
          a < 0 ? R(2) * b / (std::sqrt(a * a + R(4) * b * c) - a) : (a + std::sqrt(a * a + R(4) * b * c)) / (R(2) * c);
      // Turns an offset in sigma^2 into one in sigma: d_n = 3 and tau2 = 16 give 16 / (3 + 5) = 2.
      tau = tau2 / (D(n) + std::sqrt(D(n) * D(n) + tau2));
    }
    sigma = D(n) + tau;
    for (i64 j = 1; j <= n; ++j) {
      DELTA(j) = (D(j) - D(n)) - tau;
      WORK(j) = (D(j) + D(n)) + tau;
    }
    // psi sums the poles below the last one and phi is the last pole's term; dpsi and dphi are
    // their derivatives in sigma^2. err adds up the partial sums as a measure of the rounding in
    // w, which the convergence test scales by eps.
    const auto evaluate = [&] {
      psi = dpsi = err = 0;
      for (i64 j = 1; j <= n - 1; ++j) {
        const R t = Z(j) / (DELTA(j) * WORK(j));
        psi = psi + Z(j) * t;
        dpsi = dpsi + t * t;
        err = err + psi;
      }
      err = std::fabs(err);
      const R t = Z(n) / (DELTA(n) * WORK(n));
      phi = Z(n) * t;
      dphi = t * t;
      err = R(8) * (-phi - psi) + err - phi + rhoinv;
      w = rhoinv + phi + psi;
    };
    const auto converged = [&] { return std::fabs(w) <= eps * err; };
    // e arrives as a step in sigma^2: sigma = 4 and e = 9 give 9 / (4 + 5) = 1. The shift must
    // precede the evaluation, which reads DELTA and WORK.
    const auto apply = [&](R e) {
      e = e / (sigma + std::sqrt(sigma * sigma + e));
      sigma = sigma + e;
      shift(e);
      evaluate();
    };
    evaluate();
    if (converged()) {
      *sigma_out = sigma;
      return;
    }
    // Counting starts at 2 because the evaluation above was the first.
    for (i64 niter = 2; niter <= 400; ++niter) {
      // Both are d_j^2 - sigma^2 for the last two poles, negative here. The step solves c * eta^2
      // - a * eta + b = 0.
      const R q1 = WORK(n - 1) * DELTA(n - 1), q = WORK(n) * DELTA(n);
      c = w - q1 * dpsi - q * dphi;
      const R a = (q + q1) * w - q1 * q * (dpsi + dphi);
      const R b = q1 * q * w;
      const bool first = niter == 2;
      if (first && c < 0) c = std::fabs(c);
      if (first && c == 0)
        eta = rho - sigma * sigma;
      else if (a >= 0)
        eta = (a + std::sqrt(std::fabs(a * a - R(4) * b * c))) / (R(2) * c);
      else
        eta = R(2) * b / (a - std::sqrt(std::fabs(a * a - R(4) * b * c)));
      // f grows with sigma^2, so the step must have the sign opposite to w; otherwise a Newton
      // step replaces it.
      if (w * eta > 0) eta = -w / (dpsi + dphi);
      if (first) {
        // eta - q is the new sigma^2 - d_n^2. The first step is capped so that this is at most
        // rho.
        if (eta - q > rho) eta = rho + q;
      } else if (eta - q <= 0) {
        // A later step that would reach or pass the pole d_n is halved.
        eta = R(0.5) * eta;
      }
      apply(eta);
      if (niter == 400) {
        *sigma_out = sigma;
        *info = 1;
        return;
      }
      if (converged()) {
        *sigma_out = sigma;
        return;
      }
    }
    return;
  }

  // ---- an inner root, origin D(I) or D(I+1) ----
  const R delsq = (D(I + 1) - D(I)) * (D(I + 1) + D(I));
  // The trial point is midway between the squared poles. With poles 1 and 7, delsq2 = 24, m =
  // sqrt(25) = 5 and t0 = 24 / (1 + 5) = 4.
  const R delsq2 = R(0.5) * delsq;
  const R m = std::sqrt(R(0.5) * (D(I) * D(I) + D(I + 1) * D(I + 1)));
  const R t0 = delsq2 / (D(I) + m);
  for (i64 j = 1; j <= n; ++j) {
    WORK(j) = (D(I) + D(j)) + t0;
    DELTA(j) = (D(j) - D(I)) - t0;
  }
  R below = 0, above = 0;
  for (i64 j = 1; j <= I - 1; ++j) below = below + Z(j) * Z(j) / (WORK(j) * DELTA(j));
  for (i64 j = n; j >= I + 2; --j) above = above + Z(j) * Z(j) / (WORK(j) * DELTA(j));
  R c = rhoinv + below + above;
  w = Z(I) * Z(I) / (WORK(I) * DELTA(I)) + c + Z(I + 1) * Z(I + 1) / (WORK(I + 1) * DELTA(I + 1));
  bool geo = false, lower;
  i64 o;
  R lo, hi;
  // f rises from minus to plus infinity between the two poles, so a positive value at the middle
  // puts the root in the lower half. The origin becomes the nearer pole, and lo and hi bound tau,
  // the offset from it.
  if (w > 0) {
    lower = true;
    o = I;
    lo = 0;
    hi = t0;
    const R a = c * delsq + Z(I) * Z(I) + Z(I + 1) * Z(I + 1);
    const R b = Z(I) * Z(I) * delsq;
    const R tau2 = a > 0 ? R(2) * b / (a + std::sqrt(std::fabs(a * a - R(4) * b * c)))
                         : (a - std::sqrt(std::fabs(a * a - R(4) * b * c))) / (R(2) * c);
    tau = tau2 / (D(I) + std::sqrt(D(I) * D(I) + tau2));
    const R seps = std::sqrt(eps);
    // When the lower pole is tiny beside the upper one and has little weight, the model's guess is
    // replaced by at most ten times the pole, and geo turns on geometric bisection.
    if (D(I) <= seps * D(I + 1) && std::fabs(Z(I)) <= seps && D(I) > 0) {
      tau = std::min(R(10) * D(I), hi);
      geo = true;
    }
  } else {
    lower = false;
    o = I + 1;
    // The middle seen from the upper pole: for poles 1 and 7 it is -24 / (7 + 5) = -2, again sigma
    // = 5.
    lo = -delsq2 / (D(I + 1) + m);
    hi = 0;
    const R a = c * delsq - Z(I) * Z(I) - Z(I + 1) * Z(I + 1);
    const R b = Z(I + 1) * Z(I + 1) * delsq;
    const R tau2 = a < 0 ? R(2) * b / (a - std::sqrt(std::fabs(a * a + R(4) * b * c)))
                         : -(a + std::sqrt(std::fabs(a * a + R(4) * b * c))) / (R(2) * c);
    tau = tau2 / (D(I + 1) + std::sqrt(std::fabs(D(I + 1) * D(I + 1) + tau2)));
  }
  sigma = D(o) + tau;
  for (i64 j = 1; j <= n; ++j) {
    WORK(j) = (D(o) + D(j)) + tau;
    DELTA(j) = (D(j) - D(o)) - tau;
  }
  R w0 = 0;
  // The origin's term is kept out of psi, phi and w0 and added last, to w and dw. Both loops run
  // towards the origin.
  const auto evaluate = [&] {
    psi = dpsi = err = phi = dphi = 0;
    for (i64 j = 1; j <= o - 1; ++j) {
      const R t = Z(j) / (WORK(j) * DELTA(j));
      psi = psi + Z(j) * t;
      dpsi = dpsi + t * t;
      err = err + psi;
    }
    err = std::fabs(err);
    for (i64 j = n; j >= o + 1; --j) {
      const R t = Z(j) / (WORK(j) * DELTA(j));
      phi = phi + Z(j) * t;
      dphi = dphi + t * t;
      err = err + phi;
    }
    R t = Z(o) / (WORK(o) * DELTA(o));
    dw = dpsi + dphi + t * t;
    t = Z(o) * t;
    w0 = rhoinv + phi + psi;
    w = w0 + t;
    err = R(8) * (phi - psi) + err + R(2) * rhoinv + R(3) * std::fabs(t);
  };
  const auto converged = [&] { return std::fabs(w) <= eps * err; };
  // The sign of w tells on which side of tau the root lies, so one end of the bracket moves in.
  const auto bracket = [&] {
    if (w <= 0)
      lo = std::max(lo, tau);
    else
      hi = std::min(hi, tau);
  };
  evaluate();
  // The three-pole model is chosen by the sign of f without the origin's term. It reads both
  // neighbours of the origin, so an origin at either end rules it out.
  bool three = lower ? w0 < 0 : w0 > 0;
  if (o == 1 || o == n) three = false;
  if (converged()) {
    *sigma_out = sigma;
    return;
  }
  bracket();

  enum class form { plain, alternative };
  // The plain form fixes the origin pole's own weight and lets the other pole absorb the rest of
  // the derivative. The alternative form adds the origin's term to dpsi or dphi, changing shared
  // values that the next evaluation resets.
  const auto two_pole = [&](form f) {
    const R p = WORK(I) * DELTA(I), p1 = WORK(I + 1) * DELTA(I + 1);
    R cc;
    if (f == form::plain) {
      const R q = lower ? Z(I) / p : Z(I + 1) / p1;
      cc = lower ? w - p1 * dw + delsq * (q * q) : w - p * dw - delsq * (q * q);
    } else {
      const R t = Z(o) / (WORK(o) * DELTA(o));
      if (lower)
        dpsi = dpsi + t * t;
      else
        dphi = dphi + t * t;
      cc = w - p * dpsi - p1 * dphi;
    }
    R a = (p + p1) * w - p * p1 * dw;
    const R b = p * p1 * w;
    // The quadratic has become linear, so the step is b / a; a zero a is first rebuilt from the
    // weights and derivatives.
    if (cc == 0) {
      if (a == 0) {
        if (f == form::alternative)
          a = p * p * dpsi + p1 * p1 * dphi;
        else if (lower)
          a = Z(I) * Z(I) + p1 * p1 * (dpsi + dphi);
        else
          a = Z(I + 1) * Z(I + 1) + p * p * (dpsi + dphi);
      }
      return b / a;
    }
    if (a <= 0) return (a - std::sqrt(std::fabs(a * a - R(4) * b * cc))) / (R(2) * cc);
    return R(2) * b / (a + std::sqrt(std::fabs(a * a - R(4) * b * cc)));
  };
  R dd[3], zz[3] = {0, 0, 0};
  bool alt = false;
  const auto three_pole = [&](i64 niter) {
    const R qm = WORK(o - 1) * DELTA(o - 1), qp = WORK(o + 1) * DELTA(o + 1);
    const R s = rhoinv + psi + phi;
    R cc;
    if (alt) {
      cc = s - qm * dpsi - qp * dphi;
      zz[0] = qm * qm * dpsi;
      zz[2] = qp * qp * dphi;
    } else if (lower) {
      // The nearest lower neighbour's share of dpsi. If rounding makes dpsi smaller than it, the
      // difference is dropped so that the weight stays nonnegative.
      const R t1 = (Z(o - 1) / qm) * (Z(o - 1) / qm);
      cc = s - qp * (dpsi + dphi) - (D(o - 1) - D(o + 1)) * (D(o - 1) + D(o + 1)) * t1;
      zz[0] = Z(o - 1) * Z(o - 1);
      zz[2] = dpsi < t1 ? qp * qp * dphi : qp * qp * ((dpsi - t1) + dphi);
    } else {
      const R t1 = (Z(o + 1) / qp) * (Z(o + 1) / qp);
      cc = s - qm * (dpsi + dphi) - (D(o + 1) - D(o - 1)) * (D(o - 1) + D(o + 1)) * t1;
      zz[0] = dphi < t1 ? qm * qm * dpsi : qm * qm * (dpsi + (dphi - t1));
      zz[2] = Z(o + 1) * Z(o + 1);
    }
    // The origin's weight does not change, so it is stored on the first step and kept in zz for
    // the later ones.
    if (niter == 2) zz[1] = Z(o) * Z(o);
    dd[0] = qm;
    dd[1] = WORK(o) * DELTA(o);
    dd[2] = qp;
    const i64 low = lower ? 1 : 0;
    R e = 0;
    laed6(&niter, &low, &cc, dd, zz, &w, &e, info);
    // A failure is not passed on: info is cleared, the two-pole step is used here and the
    // three-pole model stays off for the rest of the search.
    if (*info != 0) {
      three = false;
      *info = 0;
      return two_pole(niter == 2 || !alt ? form::plain : form::alternative);
    }
    return e;
  };
  R prew = w;
  const auto finish = [&](R e) {
    // A step that does not run against the sign of w is replaced by a Newton step.
    if (w * e >= 0) e = -w / dw;
    e = e / (sigma + std::sqrt(sigma * sigma + e));
    // A step leaving the bracket becomes a bisection towards the end where the root lies. With geo
    // set and positive values the geometric mean is used: tau = 1 and hi = 4 give 2 instead of
    // 2.5.
    if (tau + e > hi || tau + e < lo) {
      e = w < 0 ? R(0.5) * (hi - tau) : R(0.5) * (lo - tau);
      if (geo) {
        if (w < 0) {
          if (tau > 0) e = std::sqrt(tau * hi) - tau;
        } else if (lo > 0) {
          e = std::sqrt(tau * lo) - tau;
        }
      }
    }
    // Saved before evaluate replaces w, since the choice of form compares the two.
    prew = w;
    tau = tau + e;
    sigma = sigma + e;
    shift(e);
    evaluate();
  };
  finish(three ? three_pole(2) : two_pole(form::plain));
  // The form changes if the first step stayed on the same side without cutting |w| at least
  // tenfold: for a lower origin, w going from -5 to -1 changes it, to -0.4 does not.
  alt = lower ? -w > std::fabs(prew) / R(10) : w > std::fabs(prew) / R(10);
  for (i64 niter = 3; niter <= 400; ++niter) {
    if (converged()) {
      *sigma_out = sigma;
      return;
    }
    // Must come before the next step, which is held to the bracket it narrows.
    bracket();
    finish(three ? three_pole(niter) : two_pole(alt ? form::alternative : form::plain));
    if (niter == 400) break;
    // The form is switched back and forth whenever progress is slow: same sign and more than a
    // tenth of the previous |w| left.
    if (w * prew > 0 && std::fabs(w) > std::fabs(prew) / R(10)) alt = !alt;
  }
  *sigma_out = sigma;
  *info = 1;
}

}  // namespace vek::lapack
