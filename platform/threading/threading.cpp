// The threading layer: runs a per-thread body of the kernel library on the core's pool of threads
// (pool.hpp), and the thread count the parallel entries take by default. The kernels themselves
// never create a thread; they are handed a slice and an index.
//
// The pool is a list of teams (at most max_teams), made on demand and kept for the life of the
// process. A run claims a free team (an atomic flag; a second user thread running at the same
// time claims a second team), grows it to the width it needs, publishes its body and wakes the
// workers; the caller's thread and the workers then take the run's indices one at a time from
// the run's claim word until none is left (one each in a run whose bodies run together; index 0
// is the caller's), and the caller waits for the indices others took. A worker that is slow to wake or loses its processor
// therefore delays nobody. Both waits spin for a short while (spin_budget) and then sleep on a
// futex, so a run on a quiet machine costs a few microseconds and idle workers take no processor
// time. A team spins only while it fits the processors and its spinners are not being preempted
// for whole scheduler slices (late_ns, passive_period_ns): then the processors belong to other
// work, and the team sleeps at once for a while.
//
// The word a worker waits on holds the run's sequence number and its width together, so a
// worker that is not part of a run never reads the run's other fields.
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "threading/pool.hpp"
#include "vek/core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

// The OpenMP runtime's query, when the program has that runtime loaded: a run asked for inside a
// caller's own parallel region counts as nested.
extern "C" int omp_in_parallel(void) __attribute__((weak));

namespace {

std::atomic<int> chosen_threads{0};

constexpr int max_teams = 64;
constexpr uint32_t width_bits = 10;                    // the run word: sequence << 10 | width
constexpr int max_width = (1 << width_bits) - 1;       // wider runs: each thread takes several indices
constexpr auto spin_budget = std::chrono::microseconds(50);
// A spinning worker that sees a run later than this after it was published has lost its processor
// for about a scheduler slice while it spun (the processors are shared with other work): its team
// then sleeps at once for passive_period, leaving the processors to that work. Shorter delays are
// left alone: the indices a slow worker would have run are taken by the threads already running.
constexpr int64_t late_ns = 1000000;
constexpr int64_t passive_period_ns = 200000000;

int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void futex_wait(std::atomic<uint32_t>* word, uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}
void futex_wake(std::atomic<uint32_t>* word, int count) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

// Spins until done() holds or the budget is spent (no spinning when spin is false); answers done().
template <class Done>
bool spin_until(bool spin, Done done) {
  if (done()) return true;
  if (!spin) return false;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      _mm_pause();
    }
    if (std::chrono::steady_clock::now() - start > spin_budget) return done();
  }
}

// Parallel runs this thread is executing a body of; a run asked for inside one is nested.
thread_local int depth = 0;

struct inside_run {
  inside_run() { ++depth; }
  ~inside_run() { --depth; }
  inside_run(const inside_run&) = delete;
  inside_run& operator=(const inside_run&) = delete;
};

bool nested() { return depth > 0 || (omp_in_parallel && omp_in_parallel()); }

// The claim word of a run: its sequence number (the low bits of the run word's), its index count
// and the next index nobody has taken. Every thread of a run takes indices from it, so a worker
// that is slow to wake or loses its processor delays nobody: the threads already running take
// the indices it would have run. A successful exchange of the word is the proof that the run's
// fields read before it belong to that run (the team is reused only once every index is taken).
constexpr int claim_bits = 22;
constexpr uint64_t claim_mask = (uint64_t{1} << claim_bits) - 1;
constexpr int max_claimed = static_cast<int>(claim_mask);  // larger counts run on the caller
constexpr uint64_t claim_of(uint32_t sequence, int count) {
  return static_cast<uint64_t>(sequence) << (2 * claim_bits) | static_cast<uint64_t>(count) << claim_bits;
}
constexpr uint32_t claim_sequence(uint64_t c) { return static_cast<uint32_t>(c >> (2 * claim_bits)); }
constexpr int claim_count(uint64_t c) { return static_cast<int>(c >> claim_bits & claim_mask); }
constexpr int claim_next(uint64_t c) { return static_cast<int>(c & claim_mask); }
// The part of a run word's sequence number that the claim word carries.
constexpr uint32_t sequence_of(uint32_t word) { return (word >> width_bits) & ((1u << (64 - 2 * claim_bits)) - 1); }

struct team {
  std::atomic<bool> busy{true};
  // The run: written by the claiming thread before it publishes the claim and run words.
  std::atomic<vek_thread_body> body{nullptr};
  std::atomic<void*> arg{nullptr};
  std::atomic<bool> together{false};  // every thread takes one index (the bodies wait for each other)
  std::atomic<uint64_t> claim{0};
  std::atomic<bool> spin{true};      // whether the waits spin before they sleep
  std::atomic<int64_t> published{0};   // when the current run was published (now_ns)
  std::atomic<int64_t> passive_until{0};
  std::atomic<uint32_t> word{0};       // sequence << width_bits | width
  std::atomic<int> sleepers{0};        // workers asleep on word
  std::atomic<uint32_t> remaining{0};  // indices of the run not yet done
  std::atomic<int> owner_asleep{0};
  int workers = 0;                     // worker threads made (indices 1..workers)
  team* abandoned = nullptr;           // the list of teams a forked child left behind
};

// Takes indices of the run with this sequence number and runs them until none is left (one only
// in a run whose bodies run together). Answers how many it ran.
int take_indices(team* tm, uint32_t sequence) {
  int ran = 0;
  for (uint64_t c = tm->claim.load(std::memory_order_acquire);;) {
    if (claim_sequence(c) != sequence || claim_next(c) >= claim_count(c)) return ran;
    const vek_thread_body body = tm->body.load(std::memory_order_relaxed);
    void* const arg = tm->arg.load(std::memory_order_relaxed);
    const bool one = tm->together.load(std::memory_order_relaxed);
    if (!tm->claim.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    body(arg, claim_next(c), claim_count(c));
    ++ran;
    if (tm->remaining.fetch_sub(1, std::memory_order_acq_rel) == 1 && tm->owner_asleep.load())
      futex_wake(&tm->remaining, 1);
    if (one) return ran;
    c = tm->claim.load(std::memory_order_acquire);
  }
}

void work(team* tm, int index, uint32_t seen) {
  depth = 1;  // everything a worker runs is inside a run
  for (;;) {
    uint32_t w = 0;
    const bool spin = tm->spin.load(std::memory_order_relaxed);
    if (spin_until(spin, [&] { return (w = tm->word.load(std::memory_order_acquire)) != seen; })) {
      if (spin) {
        const int64_t t = now_ns();
        if (t - tm->published.load(std::memory_order_relaxed) > late_ns)
          tm->passive_until.store(t + passive_period_ns, std::memory_order_relaxed);
      }
    } else {
      tm->sleepers.fetch_add(1);
      while ((w = tm->word.load()) == seen) futex_wait(&tm->word, seen);
      tm->sleepers.fetch_sub(1);
    }
    seen = w;
    if (index >= static_cast<int>(w & max_width)) continue;
    take_indices(tm, sequence_of(w));
  }
}

std::atomic<team*> teams[max_teams];
std::atomic<int> usable_processors{0};  // the affinity when the first run was made
team* abandoned_teams = nullptr;

// A free team, claimed; null when max_teams are all busy.
team* claim() {
  for (auto& slot : teams) {
    team* tm = slot.load(std::memory_order_acquire);
    if (!tm) {
      auto* fresh = new team;  // busy from the start: claimed by its maker
      team* expected = nullptr;
      if (slot.compare_exchange_strong(expected, fresh)) return fresh;
      delete fresh;
      tm = expected;
    }
    bool idle = false;
    if (tm->busy.compare_exchange_strong(idle, true, std::memory_order_acquire)) return tm;
  }
  return nullptr;
}

// In a child made by fork only the forking thread exists: the teams' workers are gone, so the
// child starts a list of its own (the old teams are abandoned, not freed: their memory may be in
// any state).
void after_fork_in_child() {
  for (auto& slot : teams)
    if (team* tm = slot.exchange(nullptr, std::memory_order_relaxed)) {
      tm->abandoned = abandoned_teams;
      abandoned_teams = tm;
    }
}

struct fork_watch {
  fork_watch() { pthread_atfork(nullptr, nullptr, after_fork_in_child); }
} const watch;

// Bodies 1..count-1 on threads made for this run, body 0 on the caller's; joined before return.
void run_on_new_threads(int count, vek_thread_body body, void* arg) {
  auto one = [=](int t) {
    inside_run in;
    body(arg, t, count);
  };
  std::vector<std::thread> made;
  made.reserve(static_cast<size_t>(count - 1));
  for (int t = 1; t < count; ++t) made.emplace_back(one, t);
  one(0);
  for (auto& th : made) th.join();
}

// The run on a claimed team: width threads, the caller's among them, taking the count indices
// from the claim word.
void run_on(team* tm, int count, int width, bool together, vek_thread_body body, void* arg) {
  int procs = usable_processors.load(std::memory_order_relaxed);
  if (procs == 0) usable_processors.store(procs = vek::core::processors(), std::memory_order_relaxed);
  const uint32_t before = tm->word.load(std::memory_order_relaxed);
  while (tm->workers < width - 1) {
    ++tm->workers;
    std::thread(work, tm, tm->workers, before).detach();
  }
  const uint32_t next = ((before >> width_bits) + 1) << width_bits | static_cast<uint32_t>(width);
  tm->body.store(body, std::memory_order_relaxed);
  tm->arg.store(arg, std::memory_order_relaxed);
  tm->together.store(together, std::memory_order_relaxed);
  tm->remaining.store(static_cast<uint32_t>(count), std::memory_order_relaxed);
  tm->claim.store(claim_of(sequence_of(next), count) | 1, std::memory_order_release);  // 0 is the caller's
  const int64_t t = now_ns();
  const bool spin = width <= procs && t >= tm->passive_until.load(std::memory_order_relaxed);
  tm->spin.store(spin, std::memory_order_relaxed);
  tm->published.store(t, std::memory_order_relaxed);
  tm->word.store(next);
  if (tm->sleepers.load() > 0) futex_wake(&tm->word, INT_MAX);
  {
    inside_run in;
    body(arg, 0, count);
    tm->remaining.fetch_sub(1, std::memory_order_relaxed);
    if (!together) take_indices(tm, sequence_of(next));
  }
  // The caller spins for the indices others took even when its workers sleep: it has nothing else
  // to do, and sleeping would add a wake-up to every run.
  if (!spin_until(width <= procs, [&] { return tm->remaining.load(std::memory_order_acquire) == 0; })) {
    tm->owner_asleep.store(1);
    for (uint32_t r; (r = tm->remaining.load()) != 0;) futex_wait(&tm->remaining, r);
    tm->owner_asleep.store(0);
  }
  tm->busy.store(false, std::memory_order_release);
}

}  // namespace

namespace vek::core {

int processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  // A mask wider than cpu_set_t (more than 1024 processors): read it into a larger set.
  const int bits = 1 << 15;
  cpu_set_t* big = CPU_ALLOC(bits);
  int n = 0;
  if (big) {
    const size_t bytes = CPU_ALLOC_SIZE(bits);
    CPU_ZERO_S(bytes, big);
    if (sched_getaffinity(0, bytes, big) == 0) n = CPU_COUNT_S(bytes, big);
    CPU_FREE(big);
  }
  if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
  return std::max(1, n);
}

void run_each(int count, vek_thread_body body, void* arg) {
  if (count <= 1) {
    body(arg, 0, 1);
    return;
  }
  if (nested()) {
    inside_run in;
    for (int t = 0; t < count; ++t) body(arg, t, count);
    return;
  }
  if (count > max_claimed) {
    inside_run in;
    for (int t = 0; t < count; ++t) body(arg, t, count);
    return;
  }
  if (team* tm = claim()) return run_on(tm, count, std::min(count, max_width), false, body, arg);
  run_on_new_threads(count, body, arg);
}

bool run_together(int count, vek_thread_body body, void* arg) {
  if (count <= 1) {
    body(arg, 0, 1);
    return true;
  }
  if (nested()) return false;
  team* tm = count <= max_width ? claim() : nullptr;
  if (tm) run_on(tm, count, count, true, body, arg);
  else run_on_new_threads(count, body, arg);
  return true;
}

}  // namespace vek::core

CORE_API void vek_thr_run(int thread_count, vek_thread_body body, void* arg) {
  vek::core::run_each(thread_count, body, arg);
}

CORE_API int vek_thr_max_threads(void) {
  int chosen = chosen_threads.load();
  if (chosen > 0) return chosen;
  int n = 0;
  if (const char* env = std::getenv("VEK_NUM_THREADS")) n = std::atoi(env);
  if (n <= 0) n = vek::core::processors();
  return std::clamp(n, 1, 64);
}

CORE_API void vek_thr_set_num_threads(int count) { chosen_threads.store(count > 0 ? count : 0); }
