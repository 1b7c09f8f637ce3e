// A lock of the core held across fork: every thread's critical section on it ends before the
// fork (the lock is taken in the prepare handler) and the lock is given back in the parent and
// in the child, so a child never starts with a lock that another parent thread held (nor with the
// data it was changing half-written). One object per lock, at namespace scope beside it:
//   std::mutex some_lock;
//   const vek::core::fork_guard<some_lock> some_lock_across_fork;
// No code of the core holds two of these locks at once, so the prepare handlers cannot wait for
// one another.
#pragma once

#include <pthread.h>

#include <mutex>

namespace vek::core {

template <std::mutex& Lock>
struct fork_guard {
  fork_guard() {
    pthread_atfork([] { Lock.lock(); }, [] { Lock.unlock(); }, [] { Lock.unlock(); });
  }
};

}  // namespace vek::core
