// The threading layer: runs a per-thread body of the kernel library on the core's pool of threads
// (pool.hpp), and the thread count the parallel entries take by default. The kernels themselves
// never create a thread; they are handed a slice and an index.
//
// The pool is a list of teams (at most max_teams), made on demand and kept for the life of the
// process. A run claims a free team (an atomic flag; a second user thread running at the same
// time claims a second team), grows it to the width it needs (at most team_threads, the caller's
// thread among them), publishes its body and wakes the workers; the caller's thread and the
// workers then take the run's indices one at a time from the run's claim word until none is left
// (one each in a run whose bodies run together; index 0 is the caller's), and the caller waits
// for the indices others took. A run of more indices than its team has threads therefore runs
// them on the threads it has, and a worker that is slow to wake or loses its processor delays
// nobody. Both waits spin for a short while (spin_budget) and then sleep on a futex, so a run on
// a quiet machine costs a few microseconds and idle workers take no processor time. A team spins
// only while it fits the processors and its spinners are not being preempted for whole scheduler
// slices (late_ns, passive_period_ns): then the processors belong to other work, and the team
// sleeps at once for a while.
//
// Threads are made with pthread_create and counted once they exist. When the system refuses one
// (or a test asks for refusals), a run goes on with the threads its team has, down to the caller
// alone; a run whose bodies must run together and cannot have all its threads runs nothing and
// says so (the caller then runs one share). Nothing is thrown.
//
// A worker tells a new run from the one it last saw by the team's run count, 64 bits that do not
// repeat in the life of a process; it reads the run's width after the count, and a worker that is
// not part of the run reads none of the run's other fields. No word that wraps decides whether a
// run is new: the claim word's sequence (20 bits) only names which run an exchange may take, the
// futex word a worker sleeps on holds one bit per worker, set by that worker alone, and the
// caller's wait on the indices left compares a count that only falls (see each). The other futex
// words (a transient run's go, the hold control's state) are states, each set once per wait.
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
#include <memory>
#include <new>
#include <thread>

#include "threading/pool.hpp"
#include "vek/core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

// The OpenMP runtime's query, when the program has that runtime loaded: a run asked for inside a
// caller's own parallel region counts as nested.
extern "C" int omp_in_parallel(void) __attribute__((weak));

namespace {

std::atomic<int> chosen_threads{0};

constexpr int max_teams = 64;
constexpr int team_threads = 64;                       // threads of a team, the caller's among them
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

// A sleeping worker announces itself by its bit in its team's sleep words (worker i: bit i % 32 of
// word i / 32) and sleeps on that word under that bit; a run clears and wakes only the bits of the
// workers it needs, so after a wide run has grown a team a narrow run wakes no idle worker.
//
// Only the worker sets its bit, and only a run (or the worker itself, once awake) clears it. The
// value a worker passes to futex_wait has its bit set, so the kernel puts it to sleep only while
// the bit is still set, that is while no run has cleared it since the worker last saw the run
// count unchanged; a run clears the bit before it wakes. The other workers' bits may change and
// come back meanwhile: that only makes a wait return early (the worker then looks again), never
// sleep through a run that needs it. No count is compared, so nothing here can wrap.
constexpr int sleep_words = (team_threads + 31) / 32;
uint32_t worker_bit(int index) { return 1u << (index % 32); }
// The bits of word k that belong to workers 1..width-1.
uint32_t run_bits(int width, int k) {
  const int below = std::clamp(width - 32 * k, 0, 32);
  return (below == 32 ? ~0u : (1u << below) - 1) & (k == 0 ? ~1u : ~0u);
}
void futex_wait_bit(std::atomic<uint32_t>* word, uint32_t expected, uint32_t bit) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_BITSET_PRIVATE, expected, nullptr, nullptr, bit);
}
void futex_wake_bits(std::atomic<uint32_t>* word, uint32_t bits) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_BITSET_PRIVATE, INT_MAX, nullptr, nullptr, bits);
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

// The claim word of a run: its sequence number (the low bits of the team's run count), its index count
// and the next index nobody has taken. Every thread of a run takes indices from it, so a worker
// that is slow to wake or loses its processor delays nobody: the threads already running take
// the indices it would have run.
//
// The word repeats: its sequence keeps 20 bits, so the team's run 2^20 runs later may publish the
// same word. A thread therefore reads the run's fields (body, argument, whether the bodies run
// together) only after its exchange has succeeded, never before: the successful exchange gives
// it an index of the run that is published at that moment, whatever run it first read the word
// of, and while that index is not done the run cannot end (remaining counts it), so its owner
// cannot release the team and no later run can rewrite the fields. The exchange (acquire) reads
// the claim word's release sequence, which begins with the owner's publishing store (release),
// made after the fields were written: the fields read after it are the published run's. A worker
// held between reading the word and its exchange while exactly k x 2^20 runs pass therefore runs
// an index of the run it lands in, with that run's body and argument, as every thread of that run
// would.
constexpr int claim_bits = 22;
constexpr uint64_t claim_mask = (uint64_t{1} << claim_bits) - 1;
constexpr int max_claimed = static_cast<int>(claim_mask);  // larger counts run on the caller
constexpr uint64_t claim_of(uint32_t sequence, int count) {
  return static_cast<uint64_t>(sequence) << (2 * claim_bits) | static_cast<uint64_t>(count) << claim_bits;
}
constexpr uint32_t claim_sequence(uint64_t c) { return static_cast<uint32_t>(c >> (2 * claim_bits)); }
constexpr int claim_count(uint64_t c) { return static_cast<int>(c >> claim_bits & claim_mask); }
constexpr int claim_next(uint64_t c) { return static_cast<int>(c & claim_mask); }
// The part of a run count that the claim word carries.
constexpr uint32_t sequence_of(uint64_t run) {
  return static_cast<uint32_t>(run & ((uint64_t{1} << (64 - 2 * claim_bits)) - 1));
}

// A test control: the next worker about to take an index is held before its exchange until the
// test releases it (hold_state 1 while held, 2 once released).
std::atomic<int> hold_armed{0};
std::atomic<uint32_t> hold_state{0};

void hold_here() {
  int armed = 1;
  if (!hold_armed.compare_exchange_strong(armed, 0)) return;
  hold_state.store(1);
  while (hold_state.load() == 1) futex_wait(&hold_state, 1);
}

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
  std::atomic<uint64_t> runs{0};       // runs published on the team (never wraps)
  std::atomic<int> width{0};           // threads of the latest run, written before runs
  std::atomic<uint32_t> asleep[sleep_words] = {};  // a bit per sleeping worker (worker_bit)
  std::atomic<uint32_t> remaining{0};  // indices of the run not yet done
  std::atomic<int> owner_asleep{0};
  int workers = 0;                     // worker threads made (indices 1..workers)
  team* abandoned = nullptr;           // the list of teams a forked child left behind
};

// Takes indices of the run with this sequence number and runs them until none is left (one only
// in a run whose bodies run together). Answers how many it ran. The run's fields are read after
// the exchange that took the index (see the claim word).
int take_indices(team* tm, uint32_t sequence, bool worker) {
  int ran = 0;
  for (uint64_t c = tm->claim.load(std::memory_order_acquire);;) {
    // A 20-bit comparison, and safe: the word read is the run's own or a later run's (its store
    // comes before the run count the worker read). A later run's word that differs sends the
    // worker back to find that run by its count; one that agrees lands the exchange in the run
    // published at that moment, whose fields it then reads (see the claim word).
    if (claim_sequence(c) != sequence || claim_next(c) >= claim_count(c)) return ran;
    if (worker && hold_armed.load(std::memory_order_relaxed)) hold_here();
    if (!tm->claim.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    const vek_thread_body body = tm->body.load(std::memory_order_relaxed);
    void* const arg = tm->arg.load(std::memory_order_relaxed);
    const bool one = tm->together.load(std::memory_order_relaxed);
    body(arg, claim_next(c), claim_count(c));
    ++ran;
    if (tm->remaining.fetch_sub(1, std::memory_order_acq_rel) == 1 && tm->owner_asleep.load())
      futex_wake(&tm->remaining, 1);
    if (one) return ran;
    c = tm->claim.load(std::memory_order_acquire);
  }
}

// Sleeps until the team's run count differs from seen and answers it. The worker sets its bit
// before it reads the count, and a run stores the count before it reads the bits (all
// sequentially consistent): either this read sees the new count, or that run sees the bit, clears
// it and wakes the worker, and a wait whose value has the bit set then returns or does not begin.
uint64_t sleep_until_new(team* tm, int index, uint64_t seen) {
  std::atomic<uint32_t>& word = tm->asleep[index / 32];
  const uint32_t bit = worker_bit(index);
  word.fetch_or(bit);
  uint64_t r;
  while ((r = tm->runs.load()) == seen) {
    const uint32_t v = word.load();
    if (v & bit) futex_wait_bit(&word, v, bit);
    else word.fetch_or(bit);  // cleared by a run that this worker then finds on its next read
  }
  if (word.load(std::memory_order_relaxed) & bit) word.fetch_and(~bit);
  return r;
}

void work(team* tm, int index, uint64_t seen) {
  depth = 1;  // everything a worker runs is inside a run
  for (;;) {
    uint64_t r = 0;
    const bool spin = tm->spin.load(std::memory_order_relaxed);
    if (spin_until(spin, [&] { return (r = tm->runs.load(std::memory_order_acquire)) != seen; })) {
      if (spin) {
        const int64_t t = now_ns();
        if (t - tm->published.load(std::memory_order_relaxed) > late_ns)
          tm->passive_until.store(t + passive_period_ns, std::memory_order_relaxed);
      }
    } else {
      r = sleep_until_new(tm, index, seen);
    }
    seen = r;
    // The width of run r, or of a later run once r has ended (it is written before the count):
    // then the claim word no longer carries r's sequence and the next pass sees the later run.
    if (index >= tm->width.load(std::memory_order_relaxed)) continue;
    take_indices(tm, sequence_of(r), true);
  }
}

std::atomic<team*> teams[max_teams];
std::atomic<int> usable_teams{max_teams};  // runs claim among the first usable_teams (a test control)
std::atomic<int> usable_processors{0};  // the affinity when the first run was made
team* abandoned_teams = nullptr;

// A free team, claimed; null when max_teams are all busy (or no memory is left for a new one).
team* claim() {
  const int usable = usable_teams.load(std::memory_order_relaxed);
  for (int i = 0; i < usable; ++i) {
    std::atomic<team*>& slot = teams[i];
    team* tm = slot.load(std::memory_order_acquire);
    if (!tm) {
      auto* fresh = new (std::nothrow) team;  // busy from the start: claimed by its maker
      if (!fresh) return nullptr;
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

// Thread creations still to refuse (a test control), as on a system out of threads.
std::atomic<int> refused_creations{0};

// Starts a thread running entry(arg), detached or joinable (its id in *id); false when the system
// (or the test control) refuses it.
bool start_thread(pthread_t* id, void* (*entry)(void*), void* arg, bool detached) {
  for (int left = refused_creations.load(std::memory_order_relaxed); left > 0;)
    if (refused_creations.compare_exchange_weak(left, left - 1)) return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  if (detached) pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t made;
  const int e = pthread_create(&made, &attr, entry, arg);
  pthread_attr_destroy(&attr);
  if (e != 0) return false;
  if (id) *id = made;
  return true;
}

struct worker_start {
  team* tm;
  int index;
  uint64_t seen;
};

void* worker_entry(void* p) {
  const worker_start s = *static_cast<worker_start*>(p);
  delete static_cast<worker_start*>(p);
  work(s.tm, s.index, s.seen);
  return nullptr;
}

// Grows the claimed team towards `want` threads (the caller's among them) and answers how many it
// has, at most want. A worker is counted once its thread exists; a refused thread ends the growth
// for this run (the next run tries again).
int grow(team* tm, int want, uint64_t seen) {
  while (tm->workers < want - 1) {
    auto* s = new (std::nothrow) worker_start{tm, tm->workers + 1, seen};
    if (!s) break;
    if (!start_thread(nullptr, worker_entry, s, true)) {
      delete s;
      break;
    }
    ++tm->workers;
  }
  return std::min(want, tm->workers + 1);
}

// A run on threads made for it and joined before it returns: when every team is busy, and for a
// run whose bodies run together on more threads than a team has.
struct transient_run {
  vek_thread_body body;
  void* arg;
  int count;
  bool together;
  std::atomic<int> next{1};
  std::atomic<uint32_t> go{0};  // 1: run, 2: called off (a thread of a together run was refused)
};
struct transient_start {
  transient_run* run;
  int index;
};

void* transient_entry(void* p) {
  const auto* s = static_cast<const transient_start*>(p);
  transient_run* r = s->run;
  uint32_t g;
  while ((g = r->go.load(std::memory_order_acquire)) == 0) futex_wait(&r->go, 0);
  if (g != 1) return nullptr;
  inside_run in;
  if (r->together) {
    r->body(r->arg, s->index, r->count);
    return nullptr;
  }
  for (int t; (t = r->next.fetch_add(1)) < r->count;) r->body(r->arg, t, r->count);
  return nullptr;
}

// Index 0 on the caller's thread, the others on threads made for the run (at most team_threads
// with the caller's, each taking indices in turn; count of them when the bodies run together).
// Answers false having run nothing when a together run cannot have all its threads.
bool run_on_new_threads(int count, bool together, vek_thread_body body, void* arg) {
  const int threads = together ? count : std::min(count, team_threads);
  transient_run r{body, arg, count, together};
  std::unique_ptr<pthread_t[]> ids(new (std::nothrow) pthread_t[static_cast<size_t>(threads - 1)]);
  std::unique_ptr<transient_start[]> starts(new (std::nothrow) transient_start[static_cast<size_t>(threads - 1)]);
  int made = 0;
  if (ids && starts)
    for (; made < threads - 1; ++made) {
      starts[made] = {&r, made + 1};
      if (!start_thread(&ids[made], transient_entry, &starts[made], false)) break;
    }
  const bool called_off = together && made < threads - 1;
  r.go.store(called_off ? 2 : 1, std::memory_order_release);
  futex_wake(&r.go, INT_MAX);
  if (!called_off) {
    inside_run in;
    body(arg, 0, count);
    if (!together)
      for (int t; (t = r.next.fetch_add(1)) < count;) body(arg, t, count);
  }
  for (int i = 0; i < made; ++i) pthread_join(ids[i], nullptr);
  return !called_off;
}

// The run on a claimed team: up to width threads, the caller's among them, taking the count
// indices from the claim word; the team is released before it returns. Answers false having run
// nothing when the bodies run together and the team cannot have width threads.
bool run_on(team* tm, int count, int width, bool together, vek_thread_body body, void* arg) {
  int procs = usable_processors.load(std::memory_order_relaxed);
  if (procs == 0) usable_processors.store(procs = vek::core::processors(), std::memory_order_relaxed);
  const uint64_t before = tm->runs.load(std::memory_order_relaxed);  // written only by the team's owner
  width = grow(tm, width, before);
  if (width < 2) {  // no worker could be had: the caller runs every index
    tm->busy.store(false, std::memory_order_release);
    if (together) return false;
    inside_run in;
    for (int t = 0; t < count; ++t) body(arg, t, count);
    return true;
  }
  if (together && width < count) {
    tm->busy.store(false, std::memory_order_release);
    return false;
  }
  const uint64_t next = before + 1;
  tm->body.store(body, std::memory_order_relaxed);
  tm->arg.store(arg, std::memory_order_relaxed);
  tm->together.store(together, std::memory_order_relaxed);
  tm->remaining.store(static_cast<uint32_t>(count), std::memory_order_relaxed);
  tm->claim.store(claim_of(sequence_of(next), count) | 1, std::memory_order_release);  // 0 is the caller's
  const int64_t t = now_ns();
  const bool spin = width <= procs && t >= tm->passive_until.load(std::memory_order_relaxed);
  tm->spin.store(spin, std::memory_order_relaxed);
  tm->published.store(t, std::memory_order_relaxed);
  tm->width.store(width, std::memory_order_relaxed);
  tm->runs.store(next);  // sequentially consistent: before the sleep words are read (sleep_until_new)
  for (int k = 0; k < sleep_words; ++k) {
    const uint32_t bits = run_bits(width, k);
    if (bits && (tm->asleep[k].load() & bits) && (tm->asleep[k].fetch_and(~bits) & bits))
      futex_wake_bits(&tm->asleep[k], bits);
  }
  {
    inside_run in;
    body(arg, 0, count);
    tm->remaining.fetch_sub(1, std::memory_order_relaxed);
    if (!together) take_indices(tm, sequence_of(next), false);
  }
  // The caller spins for the indices others took even when its workers sleep: it has nothing else
  // to do, and sleeping would add a wake-up to every run.
  if (!spin_until(width <= procs, [&] { return tm->remaining.load(std::memory_order_acquire) == 0; })) {
    tm->owner_asleep.store(1);
    // The value only falls while the owner waits (the next run sets it again, after this wait), so
    // a wait begun with a stale value returns at once: no value can come back.
    for (uint32_t r; (r = tm->remaining.load()) != 0;) futex_wait(&tm->remaining, r);
    tm->owner_asleep.store(0);
  }
  tm->busy.store(false, std::memory_order_release);
  return true;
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
  if (nested() || count > max_claimed) {
    inside_run in;
    for (int t = 0; t < count; ++t) body(arg, t, count);
    return;
  }
  if (team* tm = claim()) {
    run_on(tm, count, std::min(count, team_threads), false, body, arg);
    return;
  }
  run_on_new_threads(count, false, body, arg);
}

bool run_together(int count, vek_thread_body body, void* arg) {
  if (count <= 1) {
    body(arg, 0, 1);
    return true;
  }
  if (nested()) return false;
  if (count <= team_threads)
    if (team* tm = claim()) return run_on(tm, count, count, true, body, arg);
  return run_on_new_threads(count, true, body, arg);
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
  return std::clamp(n, 1, team_threads);
}

// Clamped as VEK_NUM_THREADS is: at most team_threads; 0 or a negative count restores the default.
CORE_API void vek_thr_set_num_threads(int count) { chosen_threads.store(count > 0 ? std::min(count, team_threads) : 0); }

CORE_API int vek_core_test_fail_thread_creation(int count) { return refused_creations.exchange(count > 0 ? count : 0); }

CORE_API void vek_core_test_hold_next_claim(int hold) {
  if (hold) {
    hold_state.store(0);
    hold_armed.store(1);
    return;
  }
  hold_armed.store(0);
  uint32_t held = 1;
  if (hold_state.compare_exchange_strong(held, 2)) futex_wake(&hold_state, INT_MAX);
}

CORE_API int vek_core_test_claim_held(void) { return hold_state.load() == 1 ? 1 : 0; }

CORE_API void vek_core_test_limit_teams(int count) {
  usable_teams.store(count > 0 ? std::min(count, max_teams) : max_teams, std::memory_order_relaxed);
}

// Each free team is claimed for the change, as a run would claim it; a team in use is left alone.
// Nothing is woken: a worker asleep sees the new count only at the team's next run that needs it.
// An amount that would take a team's count past advanced_runs_limit leaves that team as it is:
// the team's runs are told apart by a count that never repeats, and a few calls of any amount
// would wrap it, so that a later run carries a count its sleeping workers have seen (they would
// sleep through it). Real runs move a count on one at a time and cannot bring it near 2^64 in the
// life of a process.
constexpr uint64_t advanced_runs_limit = uint64_t{1} << 62;

CORE_API int vek_core_test_advance_runs(int64_t runs) {
  if (runs <= 0) return 0;
  int moved = 0;
  for (auto& slot : teams) {
    team* tm = slot.load(std::memory_order_acquire);
    bool idle = false;
    if (!tm || !tm->busy.compare_exchange_strong(idle, true, std::memory_order_acquire)) continue;
    const uint64_t now = tm->runs.load(std::memory_order_relaxed);  // written only by the team's owner
    if (now <= advanced_runs_limit && static_cast<uint64_t>(runs) <= advanced_runs_limit - now) {
      const uint64_t count = now + static_cast<uint64_t>(runs);
      tm->claim.store(claim_of(sequence_of(count), 0), std::memory_order_release);  // no index left
      tm->runs.store(count);
      ++moved;
    }
    tm->busy.store(false, std::memory_order_release);
  }
  return moved;
}
