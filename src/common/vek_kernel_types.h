/* C-level value types of the kernel interface: complex values are pairs of reals, real part first. */
#ifndef VEK_KERNEL_TYPES_H
#define VEK_KERNEL_TYPES_H

#include <stdint.h>

typedef struct vek_complex8 { float re, im; } vek_complex8;
typedef struct vek_complex16 { double re, im; } vek_complex16;

#endif
