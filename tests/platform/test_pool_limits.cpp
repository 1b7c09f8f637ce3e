// The threading layer's pool under many user threads, refused threads and fork:
// - Refused thread creation (the core's test control, as on a system out of threads): runs go on
//   with the threads that exist, down to the caller alone; every index runs once, nothing aborts;
//   a barrier-run transform whose threads are refused runs as one task and gives the same bits.
//   (First in the program, so its pool starts empty also when the whole program runs in one
//   process.)
// - Runs of 100, 1,000 and 4,000 indices from 16 user threads at once: every index once, no run
//   on more than 64 threads, and the process holds at most 63 workers more per team in use.
// - vek_thr_set_num_threads clamps as VEK_NUM_THREADS does: at most 64, 0 or less the default.
// - A worker held between reading a run's claim word and taking the index while exactly 2^20
//   runs pass on its team (the word then repeats) runs the index of the run it lands in, with
//   that run's body and argument.
// - Runs that need every worker of their team (a run of full width whose bodies meet, a barrier
//   run of the large real 1-D transform) after the team's run count has moved on by 2^20 - 1,
//   2^22 - 1 and 2^32 - 1 runs its sleeping workers took no part in (a word of 20, 22 or 32 bits
//   of the count would then repeat): every index once, the bodies meet, the transform's bits
//   (under a deadline: a worker that took the run for one it saw would leave it waiting for ever).
//   The same after advances of the count whose sums pass 2^64 (2^63 - 1 twice, then a run of two;
//   2^63 - 1 twice and 1; (2^64 - 1) / 3 three times): the control takes no count past 2^62.
// - A team grown to 64 threads: narrow runs of mixed widths (bodies that meet) with advances and
//   pauses between them, so that workers of both sleep words (below 32 and from 32 up) sleep
//   through runs others take part in; then barrier runs of every width 1 to 64: every index once
//   on its own thread, the bodies meet (under a deadline).
// - Every team busy (the pool held to two teams, both kept by long runs for half the time, six
//   user threads): a run whose bodies meet on threads made for it; transforms, barrier runs, the
//   CSR runner and raw runs on such threads, some of them refused: the one-thread bits, every
//   index once, no hang, and the process's threads bounded by the runs' widths.
// - A parent whose threads look kernels up, allocate, ask for the cache record, report errors and
//   compute threaded transforms forks 100 times; every child looks a kernel up, allocates, asks for
//   the cache record, reports an error, computes a threaded transform and exits in time (not
//   under emulation).
// - Small transforms, which run on the calling thread with the thread rules on: the bits of the
//   threaded passes and of one thread.
// - User threads calling the threaded transforms, the CSR runner and the rank-1 update while
//   another thread changes the thread count: the one-thread bits.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dft/dft_node.hpp"
#include "platform/pool_testing.hpp"
#include "vek/blas2_par.h"
#include "vek/core.h"
#include "vek/dft.h"
#include "vek/spblas.h"
#include "vek_test.hpp"

namespace {

using namespace pool_testing;
using namespace std::chrono_literals;

// Forward real 2-D n x n transform out of place (conjugate-even storage) with the thread limit T.
std::vector<vek_complex16> real_2d(i64 n, int T, const std::vector<double>& x) {
  VEK_DFT_HANDLE h = nullptr;
  const i64 lengths[2] = {n, n};
  std::vector<double> in = x;
  std::vector<vek_complex16> out(static_cast<size_t>(n * (n / 2 + 1)));
  if (vek_dft_dfticreatedescriptor_d_md(&h, 33, 2, lengths) != 0) return {};
  const i64 is[3] = {0, n, 1}, os[3] = {0, n / 2 + 1, 1};
  bool ok = vek_dft_dftisetvalue(h, 11, 44) == 0 && vek_dft_dftisetvalue(h, 10, 39) == 0 &&
            vek_dft_dftisetvalue(h, 12, is) == 0 && vek_dft_dftisetvalue(h, 13, os) == 0;
  ok = ok && (T == 0 || vek_dft_dftisetvalue(h, 18, int64_t{T}) == 0);
  ok = ok && vek_dft_dfticommitdescriptor(h) == 0 && vek_dft_dfticomputeforward(h, in.data(), out.data()) == 0;
  vek_dft_dftifreedescriptor(&h);
  return ok ? out : std::vector<vek_complex16>{};
}

// Every index of one run: how often it ran, on which thread, and whether a call came with another
// run's count.
struct index_record {
  int count;
  std::vector<std::atomic<int>> hits;
  std::vector<std::atomic<pid_t>> tid;
  std::atomic<int> wrong{0};
  explicit index_record(int n) : count(n), hits(static_cast<size_t>(n)), tid(static_cast<size_t>(n)) {}
  bool each_once() const {
    if (wrong.load() != 0) return false;
    for (const auto& h : hits)
      if (h.load() != 1) return false;
    return true;
  }
  size_t threads() const {
    std::set<pid_t> s;
    for (const auto& t : tid) s.insert(t.load());
    return s.size();
  }
};
void record_body(void* a, int t, int count) {
  auto* r = static_cast<index_record*>(a);
  if (count != r->count || t < 0 || t >= count) {
    r->wrong.fetch_add(1);
    return;
  }
  r->hits[static_cast<size_t>(t)].fetch_add(1);
  r->tid[static_cast<size_t>(t)].store(kernel_tid());
}

class PoolLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    vek_core_test_dft_threads(0, 0);  // no thread rule: a transform's limit is its count
    vek_thr_set_num_threads(0);
  }
  void TearDown() override {
    vek_core_test_fail_thread_creation(0);
    vek_core_test_hold_next_claim(0);
    vek_core_test_limit_teams(0);
    vek_core_test_dft_threads(0, -1);
    vek_thr_set_num_threads(0);
  }
};

TEST_F(PoolLimits, RefusedThreadsLeaveTheRunToTheThreadsThatExist) {
  vt::Rng rng(71);
  std::vector<vek_complex16> c_in(64 * 64);
  std::vector<double> r_in(16384);
  rng.fill(c_in.data(), c_in.size());
  rng.fill(r_in.data(), r_in.size());
  // Every creation refused: the first team has no worker, the caller runs every index; the
  // transforms (passes of every index, and barrier runs whose bodies wait for one another, which
  // then run as one task) complete. A barrier run of 100 threads is made for that run alone.
  vek_core_test_fail_thread_creation(1 << 30);
  index_record alone(50);
  vek_thr_run(50, record_body, &alone);
  EXPECT_TRUE(alone.each_once());
  EXPECT_EQ(alone.tid[49].load(), kernel_tid());
  EXPECT_EQ(alone.threads(), 1u);
  const std::vector<vek_complex16> c_refused = complex_2d(64, 4, c_in);
  const std::vector<double> r_refused = real_1d(16384, 4, r_in), r_refused_wide = real_1d(16384, 100, r_in);
  EXPECT_LT(vek_core_test_fail_thread_creation(0), 1 << 30) << "no thread creation was asked for";
  // A few refusals: the runs that meet them go on with the workers made so far.
  vek_core_test_fail_thread_creation(3);
  for (int run = 0; run < 8; ++run) {
    index_record some(20 + run);
    vek_thr_run(some.count, record_body, &some);
    EXPECT_TRUE(some.each_once()) << "run " << run;
  }
  EXPECT_EQ(vek_core_test_fail_thread_creation(0), 0);
  // Runs from several user threads at once, with refusals mixed in: new teams meet them.
  vek_core_test_fail_thread_creation(40);
  std::atomic<int> failures{0};
  std::vector<std::thread> users;
  for (int u = 0; u < 8; ++u)
    users.emplace_back([&, u] {
      for (int run = 0; run < 10; ++run) {
        index_record r(30 + 7 * u + run);
        vek_thr_run(r.count, record_body, &r);
        if (!r.each_once()) failures.fetch_add(1);
      }
    });
  for (auto& t : users) t.join();
  vek_core_test_fail_thread_creation(0);
  EXPECT_EQ(failures.load(), 0);
  // The same transforms with every thread they ask for: the same bits.
  EXPECT_TRUE(same_bits(c_refused, complex_2d(64, 4, c_in)));
  EXPECT_TRUE(same_bits(c_refused, complex_2d(64, 1, c_in)));
  const std::vector<double> r_threads = real_1d(16384, 4, r_in);
  EXPECT_TRUE(same_bits(r_refused, r_threads));
  EXPECT_TRUE(same_bits(r_refused_wide, r_threads));
  EXPECT_TRUE(same_bits(real_1d(16384, 100, r_in), r_threads));
}

TEST_F(PoolLimits, ThreadCountIsClamped) {
  const char* saved = std::getenv("VEK_NUM_THREADS");
  const std::string keep = saved ? saved : "";
  unsetenv("VEK_NUM_THREADS");
  vek_thr_set_num_threads(0);
  const int fallback = vek_thr_max_threads();
  EXPECT_GE(fallback, 1);
  EXPECT_LE(fallback, 64);
  const struct {
    int set, want;
  } table[] = {{1000, 64}, {65, 64}, {64, 64}, {63, 63}, {1, 1}, {INT32_MAX, 64}, {0, fallback}, {-5, fallback},
               {INT32_MIN, fallback}};
  for (const auto& row : table) {
    vek_thr_set_num_threads(row.set);
    EXPECT_EQ(vek_thr_max_threads(), row.want) << "set " << row.set;
  }
  setenv("VEK_NUM_THREADS", "1000", 1);
  vek_thr_set_num_threads(0);
  EXPECT_EQ(vek_thr_max_threads(), 64);
  vek_thr_set_num_threads(1000);
  EXPECT_EQ(vek_thr_max_threads(), 64);
  vek_thr_set_num_threads(0);
  if (saved) setenv("VEK_NUM_THREADS", keep.c_str(), 1);
  else unsetenv("VEK_NUM_THREADS");
}

// The run a held worker first saw, the runs that pass while it is held, and the run it lands in.
struct held_run {
  index_record record{2};
  std::atomic<int> stage{0};  // first run: 0 until a worker is held; last run: 1 once released
};
void first_body(void* a, int t, int count) {
  auto* r = static_cast<held_run*>(a);
  if (t == 0) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!vek_core_test_claim_held() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    r->stage.store(vek_core_test_claim_held());
  }
  record_body(&r->record, t, count);
}
void passing_body(void* a, int, int) { static_cast<std::atomic<int64_t>*>(a)->fetch_add(1, std::memory_order_relaxed); }
void last_body(void* a, int t, int count) {
  auto* r = static_cast<held_run*>(a);
  record_body(&r->record, t, count);
  if (t == 0) {
    vek_core_test_hold_next_claim(0);  // the held worker takes index 1 of this run, or nothing
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (r->record.hits[1].load() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  }
}

TEST_F(PoolLimits, HeldWorkerRunsTheRunItLandsIn) {
  if (emulated()) GTEST_SKIP() << "2^20 runs in a row take minutes under the emulator";
  std::atomic<int64_t> passed{0};
  vek_thr_run(2, passing_body, &passed);  // the team of this thread has its worker 1
  vek_core_test_hold_next_claim(1);
  held_run first, last;
  vek_thr_run(2, first_body, &first);
  ASSERT_EQ(first.stage.load(), 1) << "no worker was held";
  // The claim word carries 20 bits of the team's run sequence: it repeats 2^20 runs later. Index 1
  // of the runs between runs on this thread (the team's only other thread in a run of two is held).
  passed = 0;
  constexpr int period = 1 << 20;
  for (int run = 1; run < period; ++run) vek_thr_run(2, passing_body, &passed);
  EXPECT_EQ(passed.load(), 2 * int64_t{period - 1});
  vek_thr_run(2, last_body, &last);
  // The worker released in the last run: its index is the last run's, with the last run's body.
  EXPECT_TRUE(first.record.each_once()) << "index 0: " << first.record.hits[0].load() << " index 1: "
                                        << first.record.hits[1].load() << " (a run's body ran on a later run's index)";
  EXPECT_TRUE(last.record.each_once()) << "index 1 of the last run ran " << last.record.hits[1].load() << " times";
  EXPECT_EQ(vek_core_test_claim_held(), 0);
}

// A run of count bodies that wait for one another until all have come or the time is up: each of
// the team's workers must take one index, none is left to the caller.
struct meeting {
  index_record record;
  std::atomic<int> arrived{0}, missed{0};
  std::chrono::steady_clock::time_point until;
  meeting(int count, std::chrono::seconds patience)
      : record(count), until(std::chrono::steady_clock::now() + patience) {}
};
void meeting_body(void* a, int t, int count) {
  auto* m = static_cast<meeting*>(a);
  record_body(&m->record, t, count);
  m->arrived.fetch_add(1);
  while (m->arrived.load() < m->record.count)
    if (std::chrono::steady_clock::now() > m->until) {
      m->missed.fetch_add(1);
      return;
    } else {
      std::this_thread::yield();
    }
}

// A run that needs all `width` threads of its team (a run of full width whose bodies meet, or the
// transform's barrier run when barrier is set) after the runs of a meeting of every worker: the
// advances, then a number of meetings of two (their worker 1 sees those counts, the others sleep
// through them). Under a deadline: a worker that took the run for one it saw would leave it
// waiting for ever.
// The barrier run of after_advances: a real transform of 65536 values on eight threads, its
// random input and its result on the first run.
struct transform_of_eight {
  std::vector<double> x = std::vector<double>(65536);
  real_1d_plan plan{65536, 8};
  std::vector<double> once;
  explicit transform_of_eight(uint64_t seed) {
    vt::Rng rng(seed);
    rng.fill(x.data(), x.size());
    once = plan.compute(x);
  }
};

struct after_advances {
  int width;
  std::chrono::seconds patience;
  real_1d_plan& plan;
  const std::vector<double>& x;
  const std::vector<double>& once;
  void check(const std::vector<int64_t>& advances, int meetings_of_two, bool barrier, const std::string& what) const {
    SCOPED_TRACE(what);
    // The run every worker sees last, then time for them to fall asleep.
    meeting first(width, patience);
    vek_thr_run(width, meeting_body, &first);
    ASSERT_TRUE(first.record.each_once());
    ASSERT_EQ(first.missed.load(), 0);
    std::this_thread::sleep_for(20ms);
    // An amount past 2^62 moves no team (whatever its count, it would pass 2^62); the others here
    // are small and move this thread's team at least.
    for (int64_t runs : advances) {
      const int moved = vek_core_test_advance_runs(runs);
      if (runs > int64_t{1} << 62) {
        EXPECT_EQ(moved, 0) << "advance of " << runs;
      } else {
        EXPECT_GT(moved, 0) << "advance of " << runs;
      }
    }
    const deadline limit(patience * (1 + meetings_of_two) + (emulated() ? 60s : 10s), what);
    for (int k = 0; k < meetings_of_two; ++k) {
      meeting two(2, patience);
      vek_thr_run(2, meeting_body, &two);
      EXPECT_TRUE(two.record.each_once());
      EXPECT_EQ(two.missed.load(), 0);
    }
    if (barrier) {
      EXPECT_TRUE(same_bits(plan.compute(x), once));
    } else {
      meeting again(width, patience);
      vek_thr_run(width, meeting_body, &again);
      EXPECT_TRUE(again.record.each_once());
      EXPECT_EQ(again.missed.load(), 0) << "bodies that waited in vain for the others";
      EXPECT_EQ(again.record.threads(), static_cast<size_t>(width));
    }
  }
};

TEST_F(PoolLimits, RunsThatNeedEveryWorkerAfterTheRunCountPassesAWrap) {
  transform_of_eight data(75);
  ASSERT_FALSE(data.once.empty());
  const after_advances runs{8, emulated() ? 60s : 5s, data.plan, data.x, data.once};
  // Counts after which the next run's count agrees with the one before in its low 20 (the claim
  // word's sequence), 22 and 32 bits.
  const int64_t skips[] = {(int64_t{1} << 20) - 1, (int64_t{1} << 22) - 1, (int64_t{1} << 32) - 1};
  for (int64_t skip : skips)
    for (bool barrier : {false, true})
      runs.check({skip}, 0, barrier,
                 std::string(barrier ? "barrier run" : "run of full width") + " after " + std::to_string(skip) +
                     " runs without its workers");
}

// Advances whose sums pass 2^64: were the count to wrap, the run after them (or after a run of
// two that follows them) would carry the count the sleeping workers last saw, and they would take
// it for a run they already had. The control leaves a team alone when an amount would take its
// count past 2^62, so these amounts move nothing (the 1 moves it on) and the runs end.
TEST_F(PoolLimits, RunsThatNeedEveryWorkerAfterAdvancesThatWouldWrapTheCount) {
  transform_of_eight data(77);
  ASSERT_FALSE(data.once.empty());
  const after_advances runs{8, emulated() ? 60s : 5s, data.plan, data.x, data.once};
  constexpr int64_t most = INT64_MAX, third = static_cast<int64_t>(UINT64_MAX / 3);  // 3 x third = 2^64 - 1
  const struct {
    const char* what;
    std::vector<int64_t> advances;
    int meetings_of_two;
  } table[] = {
      {"2^63 - 1 twice, then a run of 2", {most, most}, 1},  // 2^64 - 2, and the run of 2 one more
      {"2^63 - 1 twice and 1", {most, most, 1}, 0},
      {"(2^64 - 1) / 3 three times", {third, third, third}, 0},
  };
  for (const auto& row : table)
    for (bool barrier : {false, true})
      runs.check(row.advances, row.meetings_of_two, barrier,
                 std::string(barrier ? "barrier run" : "run of full width") + " after advances of " + row.what);
}

// A body of a barrier run of the core (the transforms' kind, through the DFT service table): every
// thread of the run at once, each with one index, here meeting the others. One thread missing
// leaves the run waiting for ever: the caller's thread takes no index but its own.
int32_t meeting_task(void*, int64_t t, int64_t count, void* m) {
  meeting_body(m, static_cast<int>(t), static_cast<int>(count));
  return 0;
}

// A team grown to 64 threads, then narrow runs (bodies that meet, so each of workers 1..width-1
// takes part) of mixed widths, some right after the one before, some after a pause longer than a
// worker spins or with an advance of the run count between them: workers below 32 and from 32 up
// (the two sleep words) sleep through runs other workers take part in, each having last seen a
// different run. Then barrier runs of every width up to 64, in rising order, so each worker
// first wakes for one with the count it saw in the narrow runs. Under a deadline: a worker that
// slept through the run that needed it would leave the barrier waiting for ever.
TEST_F(PoolLimits, BarrierRunsOfEveryWidthAfterNarrowRunsOnATeamOfSixtyFour) {
  constexpr int team = 64;
  const auto patience = emulated() ? 120s : 10s;
  const deadline limit(emulated() ? 900s : 120s, "narrow runs and barrier runs on a team of 64");
  meeting grown(team, patience);
  vek_thr_run(team, meeting_body, &grown);
  ASSERT_TRUE(grown.record.each_once());
  ASSERT_EQ(grown.missed.load(), 0);
  ASSERT_EQ(grown.record.threads(), static_cast<size_t>(team));
  // Widths on either side of 32 and the processors' count; a pause of 0 leaves the workers that
  // took part in the run before spinning (below the processors' count) or about to sleep.
  const struct {
    int width;
    int64_t advance;
    std::chrono::microseconds pause;
  } narrow[] = {
      {2, 0, 2000us},
      {40, (int64_t{1} << 20) - 1, 2000us},
      {7, 0, 0us},
      {33, 1, 500us},
      {31, (int64_t{1} << 22) - 1, 2000us},
      {5, 0, 0us},
      {48, (int64_t{1} << 32) - 1, 2000us},
      {3, 0, 100us},
      {63, 0, 2000us},
      {32, int64_t{1} << 20, 2000us},
      {12, 0, 0us},
      {36, 0, 2000us},
      {16, 3, 300us},
      {57, 0, 0us},
      {4, 0, 2000us},
  };
  const int rounds = emulated() ? 2 : 8;
  int failed = 0;
  for (int round = 0; round < rounds; ++round)
    for (const auto& row : narrow) {
      if (row.advance > 0) EXPECT_GT(vek_core_test_advance_runs(row.advance), 0) << row.advance;
      meeting m(row.width, patience);
      vek_thr_run(row.width, meeting_body, &m);
      if (!m.record.each_once() || m.missed.load() != 0 || m.record.threads() != static_cast<size_t>(row.width)) {
        ADD_FAILURE() << "round " << round << ": narrow run of " << row.width << ": " << m.missed.load()
                      << " bodies missed the others, on " << m.record.threads() << " threads";
        if (++failed == 3) return;
      }
      std::this_thread::sleep_for(row.pause);
    }
  std::this_thread::sleep_for(2ms);  // every worker asleep
  dft_services* services = vek_serv_dft_services();
  ASSERT_NE(services, nullptr);
  for (int width = 1; width <= team; ++width) {
    meeting m(width, patience);
    const deadline run_limit(patience + (emulated() ? 60s : 10s), "barrier run of " + std::to_string(width));
    services->parallel_run_barrier(width, meeting_task, &m);
    EXPECT_TRUE(m.record.each_once()) << "barrier run of " << width;
    EXPECT_EQ(m.missed.load(), 0) << "barrier run of " << width;
    EXPECT_EQ(m.record.threads(), static_cast<size_t>(width)) << "barrier run of " << width;
  }
}

TEST_F(PoolLimits, WideRunsFromSixteenUserThreadsStayWithinTheTeams) {
  const int users = emulated() ? 4 : 16;
  const std::vector<int> counts = emulated() ? std::vector<int>{100, 1000} : std::vector<int>{100, 1000, 4000};
  const int before = process_threads();
  ASSERT_GT(before, 0);
  for (int count : counts) {
    std::atomic<int> ready{0}, failures{0}, wide{0};
    std::vector<std::thread> team;
    for (int u = 0; u < users; ++u)
      team.emplace_back([&] {
        index_record r(count);
        ready.fetch_add(1);
        while (ready.load() < users) std::this_thread::yield();
        vek_thr_run(count, record_body, &r);
        if (!r.each_once()) failures.fetch_add(1);
        if (r.threads() > 64) wide.fetch_add(1);
      });
    for (auto& t : team) t.join();
    EXPECT_EQ(failures.load(), 0) << "count " << count;
    EXPECT_EQ(wide.load(), 0) << "count " << count << ": a run on more than 64 threads";
    // The users' runs took at most `users` teams (the lowest free ones), each of at most 63
    // workers beside its caller (a joined user thread may take a moment to leave).
    const int most = before + users * 63;
    for (int wait = 0; wait < 100 && process_threads() > most; ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_LE(process_threads(), most) << "count " << count;
  }
}

// Waits for a child: true when it exited with status 0 within the timeout; a child still running
// then is killed.
bool child_ends(pid_t child, std::chrono::seconds timeout, std::string& why) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
      why = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
      return false;
    }
    if (r < 0) {
      why = "waitpid failed";
      return false;
    }
    if (std::chrono::steady_clock::now() > until) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      why = "no end within the timeout (killed)";
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
}

// Under the address sanitizer (GCC 12's) a child forked while another thread is inside the
// sanitizer's allocator waits for ever for that allocator's lock, whatever the program does: there
// the parent's allocating threads (allocations, transforms) stand still at this gate while the
// main thread forks, and only the look-ups and cache queries go on through the forks.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool gate_allocations = true;
#else
constexpr bool gate_allocations = false;
#endif
struct fork_gate {
  std::atomic<bool> closed{false};
  std::atomic<int> inside{0};
  // True once the caller may allocate; false when the gate closed meanwhile (call again).
  bool enter() {
    if (!gate_allocations) return true;
    inside.fetch_add(1);
    if (!closed.load()) return true;
    inside.fetch_sub(1);
    while (closed.load()) std::this_thread::yield();
    return false;
  }
  void leave() {
    if (gate_allocations) inside.fetch_sub(1);
  }
  void close() {
    if (!gate_allocations) return;
    closed.store(true);
    while (inside.load() != 0) std::this_thread::yield();
  }
  void open() { closed.store(false); }
};

TEST_F(PoolLimits, ChildrenOfABusyParentFinish) {
  // qemu-user (7.2) aborts in a forked child that creates a thread while the parent has threads
  // alive; the child's pool cannot be made there.
  if (emulated()) GTEST_SKIP() << "the emulator cannot create threads in a child of a threaded process";
  vt::Rng rng(72);
  std::vector<vek_complex16> c_in(64 * 64);
  rng.fill(c_in.data(), c_in.size());
  const std::vector<vek_complex16> c_one = complex_2d(64, 1, c_in);
  ASSERT_FALSE(c_one.empty());
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  fork_gate gate;
  std::vector<std::thread> busy;
  busy.emplace_back([&] {
    while (!stop.load())
      if (!vek_core_kernel("vek_dft_qj_z2_c_dft")) wrong.fetch_add(1);
  });
  busy.emplace_back([&] {
    while (!stop.load()) {
      if (!gate.enter()) continue;
      void* p = vek_serv_allocate(4096, 64);
      if (!p) wrong.fetch_add(1);
      vek_serv_deallocate(p);
      gate.leave();
    }
  });
  busy.emplace_back([&] {
    int32_t record[8];
    const int64_t position = 3;
    while (!stop.load()) {
      vek_serv_cache_info(record);
      vek_serv_xerbla("VEKFORK", &position, 7);
    }
  });
  for (int u = 0; u < 2; ++u)
    busy.emplace_back([&] {
      while (!stop.load()) {
        if (!gate.enter()) continue;
        if (!same_bits(complex_2d(64, 4, c_in), c_one)) wrong.fetch_add(1);
        gate.leave();
      }
    });
  std::this_thread::sleep_for(20ms);
  int ended = 0;
  std::string why;
  for (int round = 0; round < 100; ++round) {
    gate.close();
    const pid_t child = fork();
    gate.open();
    ASSERT_NE(child, -1);
    if (child == 0) {
      bool ok = vek_core_kernel("vek_dft_qj_z2_c_dft") != nullptr;
      void* p = vek_serv_allocate(1000, 64);
      ok = ok && p != nullptr;
      vek_serv_deallocate(p);
      int32_t record[8];
      vek_serv_cache_info(record);
      const int64_t position = 4;
      vek_serv_xerbla("VEKCHILD", &position, 8);
      ok = ok && vek_core_test_xerbla_position() == 4;
      ok = ok && same_bits(complex_2d(64, 4, c_in), c_one);
      _exit(ok ? 0 : 1);
    }
    if (!child_ends(child, 10s, why)) {
      ADD_FAILURE() << "child " << round << ": " << why;
      break;
    }
    ++ended;
  }
  stop = true;
  for (auto& t : busy) t.join();
  vek_core_test_reset();
  EXPECT_EQ(ended, 100);
  EXPECT_EQ(wrong.load(), 0);
}

// With the thread rules on, calls of few values run on the calling thread through the serial
// driver: the bits of the threaded passes (rules off) and of one thread.
TEST_F(PoolLimits, SmallThreadedTransformsKeepTheirBits) {
  vt::Rng rng(74);
  for (i64 n : {16, 32, 64, 90, 128}) {
    std::vector<vek_complex16> c_in(static_cast<size_t>(n * n));
    std::vector<double> r_in(static_cast<size_t>(n * n));
    rng.fill(c_in.data(), c_in.size());
    rng.fill(r_in.data(), r_in.size());
    vek_core_test_dft_threads(0, 0);  // rules off: the passes on 7 threads
    const std::vector<vek_complex16> c_par = complex_2d(n, 7, c_in), r_par = real_2d(n, 7, r_in);
    vek_core_test_dft_threads(0, -1);  // rules on
    vek_thr_set_num_threads(7);
    EXPECT_TRUE(same_bits(complex_2d(n, 7, c_in), c_par)) << "complex " << n;
    EXPECT_TRUE(same_bits(complex_2d(n, 0, c_in), c_par)) << "complex " << n;
    EXPECT_TRUE(same_bits(complex_2d(n, 1, c_in), c_par)) << "complex " << n;
    EXPECT_TRUE(same_bits(real_2d(n, 7, r_in), r_par)) << "real " << n;
    EXPECT_TRUE(same_bits(real_2d(n, 0, r_in), r_par)) << "real " << n;
    EXPECT_TRUE(same_bits(real_2d(n, 1, r_in), r_par)) << "real " << n;
    vek_thr_set_num_threads(0);
  }
}

// A CSR matrix of 13 diagonals (one-based).
struct csr {
  i64 m;
  std::vector<i64> rb, re, cols;
  std::vector<double> vals, x;
};
csr banded(i64 m, vt::Rng& rng) {
  csr a{m, {}, {}, {}, {}, std::vector<double>(static_cast<size_t>(m))};
  rng.fill(a.x.data(), a.x.size());
  for (i64 i = 0; i < m; ++i) {
    a.rb.push_back(static_cast<i64>(a.cols.size()) + 1);
    for (i64 c = std::max<i64>(0, i - 6); c <= std::min(m - 1, i + 6); ++c) {
      a.cols.push_back(c + 1);
      a.vals.push_back(rng.uniform(-1, 1));
    }
    a.re.push_back(static_cast<i64>(a.cols.size()) + 1);
  }
  return a;
}

// y = 1.5 A x + 0.5 y, y starting at 0.25, through the CSR runner with the kernel mv on the given
// thread count (0: the core's).
std::vector<double> csr_mv(void* mv, const csr& a, int threads) {
  const double alpha = 1.5, beta = 0.5;
  std::vector<double> y(static_cast<size_t>(a.m), 0.25);
  vek_core_spblas_mv_run(mv, VEK_SPBLAS_MV_GATHER, 'd', 64, threads, &a.m, &a.m, &alpha, a.vals.data(), a.cols.data(),
                         a.rb.data(), a.re.data(), a.x.data(), y.data(), &beta);
  return y;
}

TEST_F(PoolLimits, PublicEntriesWhileTheThreadCountChanges) {
  vt::Rng rng(73);
  std::vector<vek_complex16> c_in(64 * 64);
  std::vector<double> r_in(128 * 128);  // above the real computes' one-thread size
  rng.fill(c_in.data(), c_in.size());
  rng.fill(r_in.data(), r_in.size());
  const std::vector<vek_complex16> c_one = complex_2d(64, 1, c_in), r_one = real_2d(128, 1, r_in);
  ASSERT_FALSE(c_one.empty());
  ASSERT_FALSE(r_one.empty());
  const csr a = banded(3000, rng);
  void* mv = vek_core_kernel("vek_spblas_qj_dcsr1ng__f__mvout_par");
  ASSERT_NE(mv, nullptr);
  const std::vector<double> mv_one = csr_mv(mv, a, 1);
  const i64 n = 200, lda = 203, inc = 1;
  std::vector<double> sym(static_cast<size_t>(lda * n)), sx(static_cast<size_t>(n));
  rng.fill(sym.data(), sym.size());
  rng.fill(sx.data(), sx.size());
  const double salpha = 0.75;
  auto syr = [&] {
    std::vector<double> s = sym;
    vek_thr_dsyr("U", &n, &salpha, sx.data(), &inc, s.data(), &lda);
    return s;
  };
  vek_thr_set_num_threads(1);
  const std::vector<double> syr_one = syr();
  vek_thr_set_num_threads(0);

  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0}, calls{0};
  std::thread changer([&] {
    std::mt19937 g(5);
    std::uniform_int_distribution<int> count(0, 70), pause(200, 2000);
    while (!stop.load()) {
      vek_thr_set_num_threads(count(g));
      std::this_thread::sleep_for(std::chrono::microseconds(pause(g)));
    }
  });
  const auto until = std::chrono::steady_clock::now() + (emulated() ? 3s : 2s);
  std::vector<std::thread> users;
  for (int u = 0; u < 6; ++u)
    users.emplace_back([&, u] {
      for (int k = 0; std::chrono::steady_clock::now() < until; ++k) {
        bool ok = true;
        switch ((u + k) % 4) {
          case 0: ok = same_bits(complex_2d(64, k % 3 == 0 ? 0 : 1 + k % 9, c_in), c_one); break;
          case 1: ok = same_bits(real_2d(128, k % 3 == 0 ? 0 : 1 + k % 9, r_in), r_one); break;
          case 2: ok = same_bits(csr_mv(mv, a, k % 2 == 0 ? 0 : 1 + k % 13), mv_one); break;
          default: ok = same_bits(syr(), syr_one); break;
        }
        if (!ok) wrong.fetch_add(1);
        calls.fetch_add(1);
      }
    });
  for (auto& t : users) t.join();
  stop = true;
  changer.join();
  EXPECT_EQ(wrong.load(), 0) << "of " << calls.load() << " calls";
  EXPECT_GT(calls.load(), 24);
}

// A run that keeps its team until it is let go.
struct holding_run {
  std::atomic<int>* holding;
  std::atomic<bool>* let_go;
};
void holding_body(void* a, int t, int) {
  const auto* h = static_cast<const holding_run*>(a);
  if (t != 0) return;
  h->holding->fetch_add(1);
  while (!h->let_go->load()) std::this_thread::sleep_for(1ms);
}

// More user threads than teams: the runs that find every team busy make their threads and join
// them. For the first half of the time two runs hold both teams, so every run of the users then
// takes that path; in the second half the users' runs meet the teams and that path by turns.
TEST_F(PoolLimits, RunsWhenEveryTeamIsBusy) {
  constexpr int teams = 2, users = 6, widest = 8;  // no run asks for more than widest threads
  vt::Rng rng(76);
  std::vector<vek_complex16> c_in(64 * 64);
  std::vector<double> r_in(16384);
  rng.fill(c_in.data(), c_in.size());
  rng.fill(r_in.data(), r_in.size());
  const std::vector<vek_complex16> c_one = complex_2d(64, 1, c_in);
  const std::vector<double> r_two = real_1d(16384, 2, r_in);  // the large real backend
  const csr a = banded(3000, rng);
  void* mv = vek_core_kernel("vek_spblas_qj_dcsr1ng__f__mvout_par");
  ASSERT_NE(mv, nullptr);
  const std::vector<double> mv_one = csr_mv(mv, a, 1);
  ASSERT_FALSE(c_one.empty());
  ASSERT_FALSE(r_two.empty());

  const deadline limit(emulated() ? 240s : 60s, "runs while every team is busy");
  vek_core_test_limit_teams(teams);
  const int before = process_threads();
  ASSERT_GT(before, 0);
  std::atomic<bool> stop{false}, let_go{false};
  std::atomic<int> wrong{0}, calls{0}, peak{before}, holding{0};
  std::vector<std::thread> holders;
  for (int h = 0; h < teams; ++h)
    holders.emplace_back([&] {
      holding_run r{&holding, &let_go};
      vek_thr_run(2, holding_body, &r);
    });
  while (holding.load() < teams) std::this_thread::sleep_for(1ms);
  // With both teams held a run goes past them: its bodies meet on widest threads made for it.
  meeting beside(widest, emulated() ? 60s : 5s);
  vek_thr_run(widest, meeting_body, &beside);
  EXPECT_TRUE(beside.record.each_once());
  EXPECT_EQ(beside.missed.load(), 0);
  EXPECT_EQ(beside.record.threads(), static_cast<size_t>(widest));
  std::thread sampler([&] {
    while (!stop.load()) {
      const int now = process_threads();
      for (int p = peak.load(); now > p && !peak.compare_exchange_weak(p, now);) {
      }
      std::this_thread::sleep_for(200us);
    }
  });
  const auto half = emulated() ? 1500ms : 750ms;
  const auto until = std::chrono::steady_clock::now() + 2 * half;
  std::vector<std::thread> user;
  for (int u = 0; u < users; ++u)
    user.emplace_back([&, u] {
      for (int k = 0; std::chrono::steady_clock::now() < until; ++k) {
        const int T = 2 + (u + k) % (widest - 1);
        if (u == 0 && k % 8 == 0) vek_core_test_fail_thread_creation(3);  // refused on some runs
        bool ok = true;
        switch ((u + k) % 4) {
          case 0: ok = same_bits(complex_2d(64, T, c_in), c_one); break;
          case 1: ok = same_bits(real_1d(16384, T, r_in), r_two); break;  // one barrier run
          case 2: ok = same_bits(csr_mv(mv, a, T), mv_one); break;
          default: {
            index_record r(T);
            vek_thr_run(T, record_body, &r);
            ok = r.each_once();
          }
        }
        if (!ok) wrong.fetch_add(1);
        calls.fetch_add(1);
      }
    });
  std::this_thread::sleep_for(half);
  let_go = true;
  for (auto& t : holders) t.join();
  for (auto& t : user) t.join();
  stop = true;
  sampler.join();
  vek_core_test_fail_thread_creation(0);
  EXPECT_EQ(wrong.load(), 0) << "of " << calls.load() << " calls";
  EXPECT_GT(calls.load(), 4 * users);
  // At any moment: the holders, the users, the sampler, the teams' workers (the runs grow them to
  // at most widest threads) and the threads of the runs made beside the teams, one run a user.
  // Afterwards only the teams' workers are left (a joined thread may take a moment to leave).
  EXPECT_LE(peak.load(), before + teams + users + 1 + (teams + users) * (widest - 1));
  const int left = before + teams * (widest - 1);
  for (int wait = 0; wait < 100 && process_threads() > left; ++wait) std::this_thread::sleep_for(10ms);
  EXPECT_LE(process_threads(), left);
}

}  // namespace
