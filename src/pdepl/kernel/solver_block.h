/* The record a Poisson solve hands to the threading layer's loops, and the loops themselves.
   The drivers of the kernel library fill it and the loops of the core's threading layer read and
   write it, so its 304 bytes, their offsets and its 64-byte alignment are fixed here once for
   both sides. Addresses and integers are 8 bytes; the d fields are set by the double drivers,
   the s fields by the single drivers; the bytes at 116 and 184 are never set. The drivers allocate the
   record with 64-byte alignment. */
#ifndef VEK_PDEPL_SOLVER_BLOCK_H
#define VEK_PDEPL_SOLVER_BLOCK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vek_pdepl_solver_block {
  double* f_d;           /*   0: the grid array */
  float* f_s;            /*   8 */
  double* param_reals_d; /*  16 */
  float* param_reals_s;  /*  24 */
  double* lambda_d;      /*  32: the eigenvalue area (2-D and spherical) */
  float* lambda_s;       /*  40 */
  double* lambda_x_d;    /*  48: the x eigenvalue area (3-D) */
  float* lambda_x_s;     /*  56 */
  double* lambda_y_d;    /*  64: the y eigenvalue area (3-D) */
  float* lambda_y_s;     /*  72 */
  int64_t* param_ints;   /*  80 */
  double* sines_d;       /*  88: the sines area (spherical) */
  float* sines_s;        /*  96 */
  double q_d;            /* 104: param_reals[3] (spherical) */
  float q_s;             /* 112 */
  int32_t unset_116;     /* 116 */
  int64_t n1;            /* 120: nx, or the intervals along phi */
  int64_t n2;            /* 128: ny, or along theta */
  int64_t n3;            /* 136: nz */
  int64_t singular;      /* 144: 1 when the mean is to be removed */
  int64_t status;        /* 152: 0 on entry; a loop sets it negative on failure */
  void* handle;          /* 160: the x transform's descriptor */
  void* handle_x;        /* 168: the 3-D x descriptor */
  void* handle_y;        /* 176: the 3-D y descriptor */
  int64_t unset_184;     /* 184 */
  int64_t words[14];     /* 192 ... 303: cleared by the drivers */
} vek_pdepl_solver_block;

#ifdef __cplusplus
static_assert(offsetof(vek_pdepl_solver_block, f_s) == 8, "solver_block layout");
static_assert(offsetof(vek_pdepl_solver_block, lambda_d) == 32, "solver_block layout");
static_assert(offsetof(vek_pdepl_solver_block, lambda_y_s) == 72, "solver_block layout");
static_assert(offsetof(vek_pdepl_solver_block, param_ints) == 80, "solver_block layout");
static_assert(offsetof(vek_pdepl_solver_block, q_d) == 104, "solver_block layout");
static_assert(offsetof(vek_pdepl_solver_block, q_s) == 112, "solver_block layout");
static_assert(offsetof(vek_pdepl_solver_block, n1) == 120, "solver_block layout");
static_assert(offsetof(vek_pdepl_solver_block, singular) == 144, "solver_block layout");
static_assert(offsetof(vek_pdepl_solver_block, status) == 152, "solver_block layout");
static_assert(offsetof(vek_pdepl_solver_block, handle) == 160, "solver_block layout");
static_assert(offsetof(vek_pdepl_solver_block, handle_y) == 176, "solver_block layout");
static_assert(offsetof(vek_pdepl_solver_block, words) == 192, "solver_block layout");
static_assert(sizeof(vek_pdepl_solver_block) == 304, "solver_block: 304 bytes");
#endif

/* The size the drivers allocate (the record's used bytes) and its alignment. */
#define VEK_PDEPL_SOLVER_BLOCK_BYTES 304
#define VEK_PDEPL_SOLVER_BLOCK_ALIGN 64

/* The thread count of the solver's loops and transforms, stored into *count. */
void vek_pdepl_pl_get_max_thread(int64_t* count, int64_t* stat);

/* The two-dimensional loops of the threading layer, by x pair (ft, inv_ft) or y pair (lu). */
#define VEK_PDEPL_LOOPS_2D(p)                                 \
  void vek_pdepl_##p##_ft_2d_dd(vek_pdepl_solver_block*);     \
  void vek_pdepl_##p##_ft_2d_dn(vek_pdepl_solver_block*);     \
  void vek_pdepl_##p##_ft_2d_nd(vek_pdepl_solver_block*);     \
  void vek_pdepl_##p##_ft_2d_nn(vek_pdepl_solver_block*);     \
  void vek_pdepl_##p##_ft_2d_pp(vek_pdepl_solver_block*);     \
  void vek_pdepl_##p##_lu_2d_dd(vek_pdepl_solver_block*);     \
  void vek_pdepl_##p##_lu_2d_dn(vek_pdepl_solver_block*);     \
  void vek_pdepl_##p##_lu_2d_nd(vek_pdepl_solver_block*);     \
  void vek_pdepl_##p##_lu_2d_nn(vek_pdepl_solver_block*);     \
  void vek_pdepl_##p##_lu_2d_pp(vek_pdepl_solver_block*);     \
  void vek_pdepl_##p##_inv_ft_2d_dd(vek_pdepl_solver_block*); \
  void vek_pdepl_##p##_inv_ft_2d_dn(vek_pdepl_solver_block*); \
  void vek_pdepl_##p##_inv_ft_2d_nd(vek_pdepl_solver_block*); \
  void vek_pdepl_##p##_inv_ft_2d_nn(vek_pdepl_solver_block*); \
  void vek_pdepl_##p##_inv_ft_2d_pp(vek_pdepl_solver_block*);
VEK_PDEPL_LOOPS_2D(d)
VEK_PDEPL_LOOPS_2D(s)
#undef VEK_PDEPL_LOOPS_2D

/* The spherical solves along theta: Dirichlet ends (dd) and the two poles (pp). */
void vek_pdepl_d_lu_sph_2d_dd(vek_pdepl_solver_block*);
void vek_pdepl_d_lu_sph_2d_pp(vek_pdepl_solver_block*);
void vek_pdepl_s_lu_sph_2d_dd(vek_pdepl_solver_block*);
void vek_pdepl_s_lu_sph_2d_pp(vek_pdepl_solver_block*);

/* The three-dimensional loops: the x and y transforms by their pairs, the z solves by the z pair. */
#define VEK_PDEPL_LOOPS_3D_PAIR(p, pr)                            \
  void vek_pdepl_##p##_ft_3d_x_##pr(vek_pdepl_solver_block*);     \
  void vek_pdepl_##p##_ft_3d_y_##pr(vek_pdepl_solver_block*);     \
  void vek_pdepl_##p##_lu_3d_##pr(vek_pdepl_solver_block*);       \
  void vek_pdepl_##p##_inv_ft_3d_y_##pr(vek_pdepl_solver_block*); \
  void vek_pdepl_##p##_inv_ft_3d_x_##pr(vek_pdepl_solver_block*);
#define VEK_PDEPL_LOOPS_3D(p)    \
  VEK_PDEPL_LOOPS_3D_PAIR(p, dd) \
  VEK_PDEPL_LOOPS_3D_PAIR(p, dn) \
  VEK_PDEPL_LOOPS_3D_PAIR(p, nd) \
  VEK_PDEPL_LOOPS_3D_PAIR(p, nn) \
  VEK_PDEPL_LOOPS_3D_PAIR(p, pp)
VEK_PDEPL_LOOPS_3D(d)
VEK_PDEPL_LOOPS_3D(s)
#undef VEK_PDEPL_LOOPS_3D
#undef VEK_PDEPL_LOOPS_3D_PAIR

#ifdef __cplusplus
}
#endif

#endif
