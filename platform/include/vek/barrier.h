/* The spin barrier of the threads of one barrier parallel run (the DFT service table's barrier
   entry): a combining tree over the thread numbers on the run's counters, one signed 64-bit
   counter per thread, 64 bytes apart, all equal when the run starts.

   vek_barrier(counters, ithr, nthr) returns when all nthr threads have called it the same number
   of times. Thread t waits for its children t + 1, t + 2, t + 4, ... (as many as the trailing zero
   bits of t allow, 8 for thread 0, and only existing ones), raises its own counter, then waits
   for counter 0, which thread 0 raises last. The tree reaches 256 threads: a larger nthr answers
   at once without waiting (callers cap their runs at VEK_BARRIER_MAX_THREADS). No lock and no
   read-modify-write: each counter has one writer, its store is a release and every read an
   acquire. */
#ifndef VEK_BARRIER_H
#define VEK_BARRIER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VEK_BARRIER_MAX_THREADS 256

void vek_barrier(int64_t* counters, int64_t ithr, int64_t nthr);

#ifdef __cplusplus
}
#endif

#endif
