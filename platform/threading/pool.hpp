// The stand-in core's pool of worker threads, which every parallel run of the core uses: teams of
// threads made on the first run that needs them and kept for the life of the process (a team
// grows to the largest count asked of it, at most 64 threads with the caller's; runs started at
// the same time from different user threads take different teams). No thread is made or joined
// on a run, except when every team is busy (or a run together wants more than 64 threads): that
// run makes its threads and joins them before it returns.
// - A thread the system refuses leaves the run to the threads that exist (the caller alone if
//   need be): every index still runs once, nothing is thrown.
// - A run asked for while the calling thread executes inside a parallel run (one of ours, or a
//   caller's own OpenMP region when that runtime is loaded) starts no team: run_each runs its
//   bodies one after another on the calling thread, run_together declines (the caller then runs
//   one share).
// - A child made by fork starts teams of its own on its first run (the parent's workers are not in
//   the child).
// - No lock is taken: teams are claimed with an atomic flag, workers wait on futexes.
#pragma once

#include <cstdint>

#include "vek/core.h"

namespace vek::core {

// Processors the calling thread may run on (its affinity mask; 1 when the mask cannot be read).
int processors();

// Runs body(arg, t, count) for every t below count and returns when all have ended: index 0 on the
// caller's thread, every other index once, on whichever of the run's threads (the caller's among
// them, at most 64) takes it first, so a thread may run several. count <= 1 runs body(arg, 0, 1)
// on the caller's thread, and so does a count beyond what a run's claim word holds (4,194,303),
// one index after another.
void run_each(int count, vek_thread_body body, void* arg);

// Runs body(arg, t, count) for every t below count on count threads executing at the same time
// (bodies may wait for one another) and answers true; answers false having run nothing when the
// call is nested inside a parallel run or the system refuses one of the threads. count <= 1 runs
// body(arg, 0, 1) and answers true.
bool run_together(int count, vek_thread_body body, void* arg);

// The same with a callable f(t): f(t) for every t below count.
template <class F>
void run_each(int count, F& f) {
  run_each(
      count, [](void* a, int t, int) { (*static_cast<F*>(a))(t); }, &f);
}

}  // namespace vek::core
