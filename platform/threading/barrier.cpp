// The spin barrier of one barrier parallel run (vek/barrier.h): the library's own barrier, so the
// core's entry and the library's tasks wait in the same tree.
#include "vek/barrier.h"

#include "dft/kernel/real/par_1d_barrier.hpp"

static_assert(VEK_BARRIER_MAX_THREADS == vek::dft::real::par_1d_max_threads);

extern "C" __attribute__((visibility("default"))) void vek_barrier(int64_t* counters, int64_t ithr, int64_t nthr) {
  vek::dft::real::par_1d_barrier(counters, ithr, nthr);
}
