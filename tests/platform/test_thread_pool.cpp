// The threading layer's pool of threads, made on the first run and kept: every run of the core
// (vek_thr_run, the transforms' passes, the barrier runs of the large real 1-D transform) on it.
// - The workers of a run are the same kernel threads from run to run (none made per run), the
//   caller's thread takes index 0, and 10,000 runs in a row leave the number of threads of the
//   process (/proc/self/task), its resident memory and the live scratch blocks where they were.
// - Every index of every run runs once with its own run's body, argument and count, whichever
//   thread takes it, while runs of other bodies follow at once and from another user thread.
// - A run after a failed one: a body that gives up, a transform whose allocations are refused;
//   the next run covers every index and the transforms give the one-thread bits again.
// - Nested runs: a run asked for inside a body runs all its indices on that body's thread; a
//   threaded 2-D transform and a barrier-run real 1-D transform inside the bodies give the
//   one-thread bits.
// - Two user threads running threaded transforms and runs at the same time: the one-thread bits.
// - A child made by fork after the parent used the pool runs a parallel entry (with a watchdog;
//   not under emulation, where the emulator cannot create threads in such a child).
// - The default thread count: the processors the calling thread may run on (a thread bound to two
//   processors sees 2), overridden by VEK_NUM_THREADS and vek_thr_set_num_threads.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vek/core.h"
#include "vek/dft.h"
#include "platform/pool_testing.hpp"
#include "vek_test.hpp"

namespace {

using namespace pool_testing;

long resident_kb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// The kernel thread of each index of one run of count bodies.
std::vector<pid_t> run_tids(int count) {
  std::vector<pid_t> tid(static_cast<size_t>(count), 0);
  vek_thr_run(
      count, [](void* a, int t, int) { static_cast<pid_t*>(a)[t] = kernel_tid(); }, tid.data());
  return tid;
}

// Inputs and their one-thread results.
struct cases {
  std::vector<vek_complex16> c_in, c_one;
  std::vector<double> r_in, r_one;
  static constexpr i64 c_n = 64, r_n = 16384;
  cases() : c_in(static_cast<size_t>(c_n * c_n)), r_in(static_cast<size_t>(r_n)) {
    vt::Rng rng(65);
    rng.fill(c_in.data(), c_in.size());
    rng.fill(r_in.data(), r_in.size());
    c_one = complex_2d(c_n, 1, c_in);
    r_one = real_1d(r_n, 2, r_in);  // the large real backend (one thread is another backend)
  }
};

class ThreadPool : public ::testing::Test {
 protected:
  void SetUp() override { vek_core_test_dft_threads(0, 0); }  // no thread rule: the limit is the count
  void TearDown() override { vek_core_test_dft_threads(0, -1); }
};

TEST_F(ThreadPool, WorkersAreMadeOnceAndKept) {
  // Any of a run's threads may take any index but 0, so the threads of one run are a subset of the
  // caller and its five workers; a layer that made threads per run would show 1,000 of them here.
  run_tids(6);
  const int threads = process_threads();
  std::set<pid_t> seen;
  for (int run = 0; run < 200; ++run) {
    const std::vector<pid_t> tid = run_tids(6);
    ASSERT_EQ(tid[0], kernel_tid()) << "index 0 runs on the caller's thread, run " << run;
    seen.insert(tid.begin(), tid.end());
  }
  EXPECT_LE(seen.size(), 6u);
  EXPECT_EQ(process_threads(), threads);
}

// The threads of a run take its indices from one word, and a worker may come late to a run that
// is over and the team already running the next: every index of every run must run exactly once,
// with its own run's body, argument and count. Runs of two bodies alternate over counts from 2 to
// beyond the processors (the caller then waits without spinning), on two user threads at once.
struct tagged_run {
  int tag, count;
  std::vector<std::atomic<int>> hits;
  std::atomic<int> wrong{0};
  tagged_run(int t, int n) : tag(t), count(n), hits(static_cast<size_t>(n)) {}
};
template <int Tag> void tagged_body(void* a, int t, int count) {
  auto* r = static_cast<tagged_run*>(a);
  if (r->tag != Tag || count != r->count || t < 0 || t >= count) {
    r->wrong.fetch_add(1);
    return;
  }
  r->hits[static_cast<size_t>(t)].fetch_add(1);
}

TEST_F(ThreadPool, EveryIndexOnceWithItsOwnRun) {
  const int rounds = emulated() ? 30 : 600;
  std::atomic<int> failures{0};
  auto user = [&](int offset) {
    const int counts[] = {2, 3, 5, 8, 13, 40};
    for (int r = 0; r < rounds; ++r) {
      const int n = counts[(r + offset) % 6];
      tagged_run a(1, n), b(2, n + 1);
      vek_thr_run(n, tagged_body<1>, &a);
      vek_thr_run(n + 1, tagged_body<2>, &b);
      bool ok = a.wrong.load() == 0 && b.wrong.load() == 0;
      for (const auto& h : a.hits) ok = ok && h.load() == 1;
      for (const auto& h : b.hits) ok = ok && h.load() == 1;
      if (!ok) failures.fetch_add(1);
    }
  };
  std::thread first(user, 0), second(user, 3);
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(ThreadPool, TenThousandRunsGrowNeitherThreadsNorMemory) {
  const cases c;
  // Warm: the largest team of the loop and every kind of run once.
  run_tids(8);
  ASSERT_TRUE(same_bits(complex_2d(32, 4, std::vector<vek_complex16>(c.c_in.begin(), c.c_in.begin() + 1024)),
                        complex_2d(32, 1, std::vector<vek_complex16>(c.c_in.begin(), c.c_in.begin() + 1024))));
  ASSERT_TRUE(same_bits(real_1d(c.r_n, 4, c.r_in), c.r_one));
  const int threads = process_threads();
  const long resident = resident_kb();
  const int64_t live = vek_core_test_live_blocks();
  std::atomic<int64_t> bodies{0};
  int64_t want = 0;
  const std::vector<vek_complex16> small(c.c_in.begin(), c.c_in.begin() + 1024);
  const std::vector<vek_complex16> small_one = complex_2d(32, 1, small);
  for (int run = 0; run < 10000; ++run) {
    const int count = 2 + run % 7;
    want += count;
    vek_thr_run(
        count, [](void* a, int, int) { static_cast<std::atomic<int64_t>*>(a)->fetch_add(1); }, &bodies);
    if (run % 10 == 0) ASSERT_TRUE(same_bits(complex_2d(32, count, small), small_one)) << "run " << run;
    if (run % 100 == 0) ASSERT_TRUE(same_bits(real_1d(c.r_n, count, c.r_in), c.r_one)) << "run " << run;
  }
  EXPECT_EQ(bodies.load(), want);
  EXPECT_EQ(process_threads(), threads);
  EXPECT_EQ(vek_core_test_live_blocks(), live);
#if !defined(__SANITIZE_ADDRESS__)
  // (Under the address sanitizer freed blocks sit in its quarantine; its leak check covers them.)
  EXPECT_LT(resident_kb() - resident, 4096) << "resident memory grew by more than 4 MB";
#endif
}

TEST_F(ThreadPool, RunAfterAFailedRun) {
  const cases c;
  // A body that gives up part-way: the next run still covers every index.
  struct state {
    std::atomic<int> done{0};
    int give_up;
  } s;
  s.give_up = 2;
  vek_thr_run(
      5,
      [](void* a, int t, int) {
        auto* p = static_cast<state*>(a);
        if (t == p->give_up) return;
        p->done.fetch_add(1);
      },
      &s);
  EXPECT_EQ(s.done.load(), 4);
  s.done = 0, s.give_up = -1;
  vek_thr_run(
      5,
      [](void* a, int, int) { static_cast<state*>(a)->done.fetch_add(1); }, &s);
  EXPECT_EQ(s.done.load(), 5);
  // Transforms whose allocations are refused answer a failure; the next ones give the bits.
  {
    vt::NoLeakedBlocks none;
    for (int round = 0; round < 3; ++round) {
      VEK_DFT_HANDLE h = nullptr;
      const i64 lengths[2] = {c.c_n, c.c_n};
      ASSERT_EQ(vek_dft_dfticreatedescriptor_d_md(&h, 32, 2, lengths), 0);
      ASSERT_EQ(vek_dft_dftisetvalue(h, 18, int64_t{4}), 0);
      ASSERT_EQ(vek_dft_dfticommitdescriptor(h), 0);
      std::vector<vek_complex16> data = c.c_in;
      vek_core_test_fail_allocation(0, 1);
      EXPECT_NE(vek_dft_dfticomputeforward(h, data.data()), 0);
      vek_core_test_fail_allocation(0, 0);
      vek_dft_dftifreedescriptor(&h);
      EXPECT_TRUE(same_bits(complex_2d(c.c_n, 4, c.c_in), c.c_one)) << "round " << round;
      EXPECT_TRUE(same_bits(real_1d(c.r_n, 4, c.r_in), c.r_one)) << "round " << round;
    }
  }
}

TEST_F(ThreadPool, NestedRunsStayOnTheCallingThread) {
  const cases c;
  constexpr int outer = 4, inner = 3;
  struct state {
    const cases* c;
    pid_t outer_tid[outer];
    pid_t inner_tid[outer][inner];
    std::atomic<int> inner_runs{0};
    std::atomic<int> wrong{0};
  } s{};
  s.c = &c;
  vek_thr_run(
      outer,
      [](void* a, int t, int) {
        auto* p = static_cast<state*>(a);
        p->outer_tid[t] = kernel_tid();
        struct job {
          state* p;
          int t;
        } j{p, t};
        vek_thr_run(
            inner,
            [](void* b, int u, int count) {
              auto* q = static_cast<job*>(b);
              q->p->inner_tid[q->t][u] = kernel_tid();
              if (count != inner) q->p->wrong.fetch_add(1);
              q->p->inner_runs.fetch_add(1);
            },
            &j);
        if (!same_bits(complex_2d(p->c->c_n, 4, p->c->c_in), p->c->c_one)) p->wrong.fetch_add(1);
        if (!same_bits(real_1d(p->c->r_n, 4, p->c->r_in), p->c->r_one)) p->wrong.fetch_add(1);
      },
      &s);
  EXPECT_EQ(s.inner_runs.load(), outer * inner);
  EXPECT_EQ(s.wrong.load(), 0);
  for (int t = 0; t < outer; ++t)
    for (int u = 0; u < inner; ++u) EXPECT_EQ(s.inner_tid[t][u], s.outer_tid[t]) << "outer " << t << " inner " << u;
}

TEST_F(ThreadPool, TwoUserThreadsAtOnce) {
  const cases c;
  const int rounds = emulated() ? 4 : 40;
  std::atomic<int> wrong{0}, ready{0};
  auto user = [&](int T) {
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    for (int r = 0; r < rounds; ++r) {
      if (!same_bits(complex_2d(c.c_n, T, c.c_in), c.c_one)) wrong.fetch_add(1);
      if (!same_bits(real_1d(c.r_n, T, c.r_in), c.r_one)) wrong.fetch_add(1);
      std::atomic<int> bodies{0};
      vek_thr_run(
          T + 1, [](void* a, int, int) { static_cast<std::atomic<int>*>(a)->fetch_add(1); }, &bodies);
      if (bodies.load() != T + 1) wrong.fetch_add(1);
    }
  };
  std::thread a(user, 3), b(user, 4);
  a.join();
  b.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ThreadPool, ChildOfForkRunsParallelEntries) {
  // qemu-user (7.2) aborts in a forked child that creates a thread while the parent has threads
  // alive, whatever makes them; the child's pool cannot be made there.
  if (emulated()) GTEST_SKIP() << "the emulator cannot create threads in a child of a threaded process";
  const cases c;
  ASSERT_EQ(run_tids(4).size(), 4u);  // the parent's pool is in use before the fork
  ASSERT_TRUE(same_bits(complex_2d(c.c_n, 4, c.c_in), c.c_one));
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    alarm(emulated() ? 300 : 60);  // a run that never ends kills the child
    std::atomic<int> bodies{0};
    vek_thr_run(
        4, [](void* a, int, int) { static_cast<std::atomic<int>*>(a)->fetch_add(1); }, &bodies);
    bool ok = bodies.load() == 4;
    ok = ok && same_bits(complex_2d(c.c_n, 4, c.c_in), c.c_one);
    ok = ok && same_bits(real_1d(c.r_n, 4, c.r_in), c.r_one);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << "the child was stopped by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  if (WIFEXITED(status)) EXPECT_EQ(WEXITSTATUS(status), 0);
  // The parent's pool still serves.
  EXPECT_TRUE(same_bits(complex_2d(c.c_n, 4, c.c_in), c.c_one));
}

TEST_F(ThreadPool, DefaultCountIsTheProcessorsThisThreadMayUse) {
  const char* saved = std::getenv("VEK_NUM_THREADS");
  const std::string keep = saved ? saved : "";
  unsetenv("VEK_NUM_THREADS");
  vek_thr_set_num_threads(0);
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  EXPECT_EQ(vek_thr_max_threads(), std::min(64, CPU_COUNT(&mask)));
  // A thread bound to (at most) two of the processors.
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &mask)) CPU_SET(cpu, &two), ++taken;
  int seen = 0, bound = -1;
  std::thread t([&] {
    bound = sched_setaffinity(0, sizeof two, &two);
    seen = vek_thr_max_threads();
  });
  t.join();
  ASSERT_EQ(bound, 0);
  EXPECT_EQ(seen, CPU_COUNT(&two));
  setenv("VEK_NUM_THREADS", "3", 1);
  EXPECT_EQ(vek_thr_max_threads(), 3);
  vek_thr_set_num_threads(5);
  EXPECT_EQ(vek_thr_max_threads(), 5);
  vek_thr_set_num_threads(0);
  EXPECT_EQ(vek_thr_max_threads(), 3);
  if (saved) setenv("VEK_NUM_THREADS", keep.c_str(), 1);
  else unsetenv("VEK_NUM_THREADS");
}

}  // namespace
