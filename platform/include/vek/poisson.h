/* The threading layer's share of the Poisson solvers: the thread count of their inits and the
   loops that their drivers call with a vek_pdepl_solver_block (pdepl/kernel/solver_block.h).

   The discrete system the two-dimensional loops solve. The commit leaves in f, for the points
   (i, j) = (x0 + i hx, y0 + j hy), the right-hand side b scaled by hy*hy with the boundary data
   folded in, a Neumann line halved (once per Neumann side through the point) and a Dirichlet
   line cleared. With r = (hy/hx)^2 and lambda_k the commit's eigenvalues (c = 1), the solution u
   (before the solve writes the Dirichlet values) satisfies, at every point that is not on a
   Dirichlet side and not on the last line of a periodic direction,

     w_x(i) w_y(j) [ r (2 u(i,j) - u(i-1,j) - u(i+1,j)) + (2 u(i,j) - u(i,j-1) - u(i,j+1))
                     + q hy^2 u(i,j) ] = b(i,j)

   where w(.) is 1/2 on a Neumann side and 1 elsewhere, a neighbour beyond a Neumann side is the
   mirror point (u(-1,j) = u(1,j)), a neighbour on a Dirichlet side is 0 (its value is in b), and
   a periodic direction wraps (u(nx,j) = u(0,j), the caller's values on the last line are not
   read). The loops realise this as follows:
   - along x: the sine transform (Dirichlet-Dirichlet), the cosine transform (Neumann-Neumann),
     the staggered cosine transform (Neumann-Dirichlet; Dirichlet-Neumann reverses each line),
     each with the length nx, and for a periodic pair the even part (f_i + f_(nx-i))/2 through the
     cosine transform and the odd part (f_i - f_(nx-i))/2 through the sine transform of length
     nx/2 on the one descriptor the commit left. The cosine kinds weight a Neumann end by one half
     already, so the forward loops double the Neumann end points that the commit halved. Mode k
     sits in column k (the periodic pair's sine mode k in column nx-k) and has eigenvalue lambda_k;
   - along y, per mode: -v(j-1) + lambda v(j) - v(j+1) = g(j), a Neumann row being the halved
     symmetric row (lambda/2) v(0) - v(1) (or -v(ny-1) + (lambda/2) v(ny)), Dirichlet rows 0, a
     periodic pair cyclic over rows 0 .. ny-1 with row ny a copy of row 0. When the driver's
     singular flag is set, mode 0 (the constant mode of a Neumann or periodic x pair) is solved
     with v(0) pinned to 0 and row 0 dropped; the driver then removes the mean.
   The spherical system. The commit leaves in f, for the points (i, j) = (phi0 + i h_phi,
   theta0 + j h_theta), the right-hand side b times s_j h_theta^2 (s_j = sin theta_j), in
   param_reals[3] q' = q h_theta^2, and the eigenvalues lambda_k = 4 r sin^2(k pi / n_phi)
   (periodic phi) or 4 r sin^2(k pi / (2 n_phi)) (Dirichlet phi ends), r = (h_theta/h_phi)^2. With
   t_j = sin(theta0 + (j + 1/2) h_theta) (the flux form's sines at half steps) the solution u
   satisfies, at every point 0 < j < n_theta that is not on a Dirichlet phi end and not on the
   periodic copy i = n_phi,

     -t_(j-1) u(i,j-1) + (t_(j-1) + t_j + q' s_j) u(i,j) - t_j u(i,j+1)
       + (r / s_j) (2 u(i,j) - u(i-1,j) - u(i+1,j)) = f(i,j)

   with the periodic wrap (u(-1,j) = u(n_phi-1,j), u(n_phi,j) = u(0,j)) or 0 beyond Dirichlet phi
   ends (u(0,j) = u(n_phi,j) = 0). The theta ends: with the pole flag 0 each pole row holds one
   value, the mean of its nearest ring (t_0 sum_i (u(i,0) - u(i,1)) = 0 over i < n_phi, and the
   same with t_(n_theta-1) at the other pole; the prepared values of the pole rows are not read);
   with the pole flag 1 they are homogeneous Dirichlet rows, u = 0. The loops realise this as the
   periodic or Dirichlet-Dirichlet x transforms of the two-dimensional solver along phi, and per
   phi mode the theta system
     -t_(j-1) v(j-1) + ((t_(j-1) + t_j) + lambda / s_j + q' s_j) v(j) - t_j v(j+1) = g(j),
   the pole rows of mode 0 being t_0 (v(0) - v(1)) = 0 and t_(n-1) (v(n) - v(n-1)) = 0 and those of
   every other mode v = 0; the singular flag (the whole sphere with |q'| below the tolerance) pins
   v(0) of mode 0 to 0 and drops its row 0, and the driver removes the mean. The theta loops tell
   the phi pair by the first window's transform length (n_phi/2 periodic, n_phi Dirichlet), and
   leave 0 in column n_phi (a Dirichlet end; the periodic copy is written by the inverse loop);
   with fewer than two theta intervals there is no interior row and the solution is 0.
   Each line and each mode is computed the same way whatever the thread count, so the results do
   not depend on it. A loop that finds the record's status negative returns at once; a failing
   transform sets it to -1. */
#ifndef VEK_POISSON_H
#define VEK_POISSON_H

#include <stdint.h>

#include "pdepl/kernel/solver_block.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Test control: the nth loop call from now (1 = the next one) sets the record's status to -1
   without doing its work; 0 restores service. */
void vek_core_test_poisson_fail_loop(int nth);
/* Loop calls made so far. */
int64_t vek_core_test_poisson_loop_calls(void);

#ifdef __cplusplus
}
#endif

#endif
