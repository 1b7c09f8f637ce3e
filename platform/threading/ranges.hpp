// One range splitter for the threading layer's runners of per-thread bodies over right-hand sides:
// items 1..total cut into at most `threads` contiguous, disjoint ranges whose inner boundaries fall
// on multiples of a granule (the last range takes the rest), and the run of one body per range on
// real threads.
#pragma once

#include <algorithm>
#include <cstdint>

#include "vek/core.h"

namespace vek::core {

struct ranges {
  int64_t total;
  int64_t granule;
  int count;

  // threads < 1 takes vek_thr_max_threads(); never more ranges than granules, at least one.
  ranges(int64_t total_items, int threads, int64_t granule_items = 1)
      : total(std::max<int64_t>(total_items, 0)), granule(std::max<int64_t>(granule_items, 1)), count(1) {
    if (threads < 1) threads = vek_thr_max_threads();
    const int64_t units = (total + granule - 1) / granule;
    count = static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(threads, units)));
  }
  // Range t is first(t) .. last(t), one-based and inclusive (empty when total is 0).
  int64_t boundary(int t) const {
    const int64_t units = (total + granule - 1) / granule;
    return std::min(total, units * t / count * granule);
  }
  int64_t first(int t) const { return boundary(t) + 1; }
  int64_t last(int t) const { return boundary(t + 1); }
};

// body(t, first, last) on thread t for every range, all on real threads; returns when all are done.
template <class Body>
void run_ranges(const ranges& r, Body& body) {
  struct job {
    const ranges* r;
    Body* body;
  } j{&r, &body};
  vek_thr_run(
      r.count,
      [](void* arg, int t, int) {
        auto* p = static_cast<job*>(arg);
        (*p->body)(t, p->r->first(t), p->r->last(t));
      },
      &j);
}

}  // namespace vek::core
