// The trigonometric transforms of both precisions.
// - Raw mode (no scaling, no boundary checks): each kernel against FFTW's r2r transform of the
//   same definition (RODFT00 on f[1..n-1], REDFT00, REDFT01/10, RODFT01/10), n = 2 to 64 and
//   large; the entries a kind does not use untouched.
// - Scaled mode: forward and backward against FFTW with the factors 1/n and 1/2 (the staggered
//   sine on f[1..n]); forward then backward returns the input; the closed forms at n = 2 and 3;
//   forward results and round trips of every kind at lengths from 256 to 8192.
// - The status table: lengths, kinds, state, tolerance and thread resets, boundary warnings,
//   the table switch, zero divisors; the double-underscore entries give the same bits.
// - The transform interface failing at each call (1001 printed, -1000, nothing left live).
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "page_guard.hpp"
#include "pdett/kernel/default/tt_anchor_plan.hpp"
#include "trig_support.hpp"

namespace {

using tt::i64;

template <class R> class TrigTransform : public ::testing::Test {};
using precisions = ::testing::Types<double, float>;
TYPED_TEST_SUITE(TrigTransform, precisions);

bool emulated() { return std::getenv("VEK_EMULATED") != nullptr; }
bool reporting() { return std::getenv("VEK_TRIG_REPORT") != nullptr; }

std::vector<i64> lengths() {
  std::vector<i64> ns;
  for (i64 n = 2; n <= 64; ++n) ns.push_back(n);
  for (i64 n : {100, 127, 255, 256, 1000, 1024, 4097}) ns.push_back(n);
  if (!emulated()) ns.push_back(65536);
  return ns;
}

// The largest error against the oracle relative to the oracle's largest magnitude.
template <class R> double relative_error(const R* got, const std::vector<double>& want, double scale = 1.0) {
  double e = 0, m = 1e-300;
  for (size_t i = 0; i < want.size(); ++i) {
    e = std::max(e, std::fabs(static_cast<double>(got[i]) - want[i] * scale));
    m = std::max(m, std::fabs(want[i] * scale));
  }
  return e / m;
}

// The error the kernels' fixed steps allow, relative to the result's largest magnitude. The sine
// and cosine kernels (tables of products, one folding pass) grow like log n, and so do the second
// staggered kinds (one signed permutation or one pair of rotations on each side of the DFT). The
// staggered kinds map onto the DFT by a reordering and one rotation on each side of it, with no
// division and no running sum, and are held to 10 eps (log2 n + 1) (eps = 2^-23 / 2^-52 here).
template <class R> double bound(i64 n, i64 kind = 0) {
  const double eps = std::numeric_limits<R>::epsilon(), m = static_cast<double>(n), lg = std::log2(m) + 1.0;
  if (kind <= 1 || kind >= 4) return 16.0 * eps * lg * (1.0 + std::sqrt(m) / 8.0);
  return 10.0 * eps * lg;
}

// Lengths where a bound says something (below 1e-2) in the precision.
template <class R> bool meaningful(i64 n, i64 kind) { return bound<R>(n, kind) < 1e-2; }

// The oracle of one kind and direction in raw mode, on the entries the kernel works on: the first
// place of those entries in f and FFTW's result there.
struct raw_case {
  i64 first;
  std::vector<double> values;
};

raw_case raw_oracle(i64 kind, bool forward, const std::vector<double>& f, i64 n) {
  auto part = [&](i64 from, i64 count) { return std::vector<double>(f.begin() + from, f.begin() + from + count); };
  switch (kind) {
    case 0: return {1, tt::r2r(part(1, n - 1), FFTW_RODFT00)};
    case 1: return {0, tt::r2r(part(0, n + 1), FFTW_REDFT00)};
    case 2: return {0, tt::r2r(part(0, n), forward ? FFTW_REDFT01 : FFTW_REDFT10)};
    case 3: return {0, tt::r2r(part(0, n), forward ? FFTW_RODFT01 : FFTW_RODFT10)};
    case 4: return {0, tt::r2r(part(0, n), FFTW_REDFT11)};
    default: return {0, tt::r2r(part(0, n), FFTW_RODFT11)};
  }
}

TYPED_TEST(TrigTransform, RawKernelsAgreeWithFftw) {
  using R = TypeParam;
  vt::Rng rng(7);
  for (i64 n : lengths())
    for (i64 kind = 0; kind <= 5; ++kind)
      for (bool forward : {true, false}) {
        tt::transform<R> t(n, kind);
        t.ints[10] = 1;
        std::vector<R> f(static_cast<size_t>(n + 2));
        rng.fill(f.data(), f.size());
        ASSERT_EQ(t.commit(f.data()), 0) << n << " " << kind;
        std::vector<double> wide(f.begin(), f.end());
        const raw_case want = raw_oracle(kind, forward, wide, n);
        ASSERT_EQ(forward ? t.forward(f.data()) : t.backward(f.data()), 0);
        EXPECT_EQ(t.ints[6], 0);
        if (meaningful<R>(n, kind))
          EXPECT_LE(relative_error(f.data() + want.first, want.values), bound<R>(n, kind))
            << "n " << n << " kind " << kind << (forward ? " forward" : " backward");
        if (kind == 0) EXPECT_EQ(f[0], R(0));
        if (kind != 1) EXPECT_BITEQ(f[n], static_cast<R>(wide[n])) << "f[n] is not used by kind " << kind;
        EXPECT_BITEQ(f[n + 1], static_cast<R>(wide[n + 1]));
        EXPECT_EQ(t.release(), 0);
      }
  EXPECT_EQ(vek_core_test_dft_live_descriptors(), 0);
}

// Scaled results: forward 1/n and backward 1/2 times the raw ones (the sine backward leaves f[n]
// as it was, its forward divides it), and forward then backward is the identity.
TYPED_TEST(TrigTransform, ScaledTransformsAndRoundTrips) {
  using R = TypeParam;
  vt::Rng rng(11);
  for (i64 n : {2, 3, 4, 5, 8, 17, 31, 64, 100, 1024})
    for (i64 kind = 0; kind <= 5; ++kind) {
      if (!meaningful<R>(n, kind)) continue;
      tt::transform<R> t(n, kind);
      std::vector<R> f = tt::scaled_input<R>(rng, n, kind);
      ASSERT_EQ(t.commit(f.data()), 0) << n << " " << kind;
      const std::vector<R> input = f;
      std::vector<double> wide(f.begin(), f.end());
      // The kernels' array: f[1..n] for the staggered sine.
      const i64 shift = kind == 3 ? 1 : 0;
      std::vector<double> shifted(wide.begin() + shift, wide.end());
      raw_case want = raw_oracle(kind, true, shifted, n);
      ASSERT_EQ(t.forward(f.data()), 0);
      EXPECT_LE(relative_error(f.data() + shift + want.first, want.values, 1.0 / n), bound<R>(n, kind)) << n << " " << kind;
      const raw_case back = raw_oracle(kind, false, std::vector<double>(f.begin() + shift, f.end()), n);
      ASSERT_EQ(t.backward(f.data()), 0);
      EXPECT_LE(relative_error(f.data() + shift + back.first, back.values, 0.5), bound<R>(n, kind)) << n << " " << kind;
      EXPECT_LE(tt::round_trip_error(f, input), 2 * bound<R>(n, kind)) << "round trip n " << n << " kind " << kind;
      EXPECT_EQ(t.release(), 0);
    }
}

// Accuracy at long lengths, data of unit size: the scaled forward result against FFTW's r2r in
// double on the same input, and forward then backward against the input, every kind, within the
// kind's bound. The single-precision second staggered kinds, where they read no table (odd n),
// are also held to four times the error of FFTW's own single-precision r2r of the same kind.
TYPED_TEST(TrigTransform, LongLengthsAgainstFftw) {
  using R = TypeParam;
  static const fftw_r2r_kind forward_kinds[] = {FFTW_RODFT00, FFTW_REDFT00, FFTW_REDFT01,
                                                FFTW_RODFT01, FFTW_REDFT11, FFTW_RODFT11};
  vt::Rng rng(19);
  for (i64 n : {256, 257, 1000, 1001, 4096, 4097, 8191, 8192})
    for (i64 kind = 0; kind <= 5; ++kind) {
      tt::transform<R> t(n, kind);
      std::vector<R> f = tt::scaled_input<R>(rng, n, kind);
      ASSERT_EQ(t.commit(f.data()), 0) << n << " " << kind;
      const std::vector<R> input = f;
      const i64 shift = kind == 3 ? 1 : 0;
      const std::vector<double> wide(f.begin() + shift, f.end());
      const raw_case want = raw_oracle(kind, true, wide, n);
      ASSERT_EQ(t.forward(f.data()), 0);
      const double forward = relative_error(f.data() + shift + want.first, want.values, 1.0 / n);
      EXPECT_LE(forward, bound<R>(n, kind)) << "forward n " << n << " kind " << kind;
      if (sizeof(R) == 4 && kind >= 4 && n % 2 != 0) {
        const std::vector<float> narrow(wide.begin() + want.first, wide.begin() + want.first + want.values.size());
        const std::vector<float> peer = tt::r2r(narrow, forward_kinds[kind]);
        const double own = std::max(relative_error(peer.data(), want.values), 1e-7);
        EXPECT_LE(forward, 4 * own) << "against FFTW's single precision, n " << n << " kind " << kind;
      }
      ASSERT_EQ(t.backward(f.data()), 0);
      // the cosine transform's round trip outgrows its one-way bound (1.4e-12 at n = 8191 in double)
      const double eps = std::numeric_limits<R>::epsilon(), m = static_cast<double>(n);
      const double trip = kind == 1 ? 16.0 * eps * m * (std::log2(m) + 1.0) : 2 * bound<R>(n, kind);
      EXPECT_LE(tt::round_trip_error(f, input), trip) << "round trip n " << n << " kind " << kind;
      EXPECT_EQ(t.release(), 0);
    }
}

// Every kernel (raw mode) on arrays of exactly the entries it owns (n + 1 for the sine and cosine,
// n for the others) against a no-access page on either side: right results, nothing outside
// touched, no scratch asked of the core at any length (only what the kernel's one DFT call asks by
// itself), and with every allocation refused the same bits and status. The sine kernel leaves
// f[n] as it was. The staggered kinds' lengths cover both parities, reorderings inside one chunk
// of 2048 (double) or 4096 (single) places, of whole chunks, and of whole chunks and a part; the
// sine and cosine lengths anchor their walks by a transform of the bins (powers of two), by the
// bins' sums (262, 1000, 1001, 4095, 4097, 30030) and by passes over the input besides (a divisor
// of 85 at 65535, of 2 at 262142, none at the primes 8191 and 65521, and none from 3 to 256 at
// the prime 209173 and at 2 x 221477, whose direct sums are capped and taken by blocks centred on
// a pair, with the terms of the even and the odd j apart at the even length).
std::vector<i64> staggered_lengths() {
  std::vector<i64> ns{2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 31, 32, 64, 100, 257, 1000, 1001};
  for (i64 n : {2047, 2048, 2049, 2050, 4095, 4096, 4097, 6075, 8192, 8193, 10241, 12000}) ns.push_back(n);
  if (emulated()) ns.resize(ns.size() - 5);
  return ns;
}

std::vector<i64> sine_cosine_lengths() {
  std::vector<i64> ns = {2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 64, 100, 257, 262, 1000, 1001, 1024, 4095, 4097};
  if (!emulated()) ns.insert(ns.end(), {8191, 30030, 65521, 65535, 65536, 209173, 262142, 442954});
  return ns;
}

std::vector<i64> second_staggered_lengths() {
  std::vector<i64> ns = {2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 33, 64, 257, 1000, 1001, 4095, 4097};
  if (!emulated()) ns.insert(ns.end(), {65521, 65535, 65536});
  return ns;
}

TYPED_TEST(TrigTransform, MemoryAndScratch) {
  using R = TypeParam;
  vt::Rng rng(23);
  for (i64 kind : {0, 1, 2, 3, 4, 5})
    for (i64 n : kind <= 1 ? sine_cosine_lengths() : kind <= 3 ? staggered_lengths() : second_staggered_lengths())
      for (bool forward : {true, false})
        for (vt::page_side side : vt::page_sides) {
          if (kind <= 1 && !forward) continue;  // one kernel serves both directions
          const i64 size = kind <= 1 ? n + 1 : n;
          tt::transform<R> t(n, kind);
          t.ints[10] = 1;
          vt::PageGuarded<R> f(static_cast<size_t>(size), side);
          ASSERT_TRUE(f);
          std::vector<R> input(static_cast<size_t>(size));
          rng.fill(input.data(), input.size());
          f.assign(input);
          ASSERT_EQ(t.commit(f.data()), 0);
          const raw_case want = raw_oracle(kind, forward, std::vector<double>(input.begin(), input.end()), n);
          int64_t by_dft = 0;
          {
            vt::NoLeakedBlocks blocks;
            // what the kernel's one DFT call asks of the core by itself
            std::vector<R> copy = input;
            int64_t calls = vek_core_test_allocations();
            ASSERT_EQ(tt::dft_call<R>(!forward, &t.handle, copy.data()), 0);
            by_dft = vek_core_test_allocations() - calls;
            calls = vek_core_test_allocations();
            ASSERT_EQ(forward ? t.forward(f.data()) : t.backward(f.data()), 0);
            EXPECT_EQ(vek_core_test_allocations() - calls, by_dft) << "scratch taken, n " << n << " kind " << kind;
          }
          EXPECT_TRUE(f.canaries_intact()) << n << " " << kind;
          EXPECT_LE(relative_error(f.data() + want.first, want.values), bound<R>(n, kind))
              << "n " << n << " kind " << kind << (forward ? " forward" : " backward");
          if (kind == 0) EXPECT_TRUE(vt::bits_equal("", "", f[n], input[static_cast<size_t>(n)])) << "f[n], n " << n;
          if (by_dft == 0) {  // refused: nothing changes
            const std::vector<R> plain(f.data(), f.data() + size);
            f.assign(input);
            vek_core_test_fail_allocation(0, 1);
            vt::NoLeakedBlocks blocks;
            const i64 status = forward ? t.forward(f.data()) : t.backward(f.data());
            vek_core_test_fail_allocation(0, 0);
            EXPECT_EQ(status, 0) << "refused, n " << n << " kind " << kind;
            EXPECT_EQ(t.ints[6], 0);
            for (i64 i = 0; i < size; ++i)
              if (!vt::bits_equal("", "", f[i], plain[i])) {
                ADD_FAILURE() << "a refused allocation changed entry " << i << ", n " << n << " kind " << kind
                              << (forward ? " forward" : " backward");
                break;
              }
            EXPECT_TRUE(f.canaries_intact());
          }
          EXPECT_EQ(t.release(), 0);
        }
}

// The sine and cosine kernels keep their bins, anchors and passes on the stack. A call's stack, by
// its kind and the anchor list of its length's plan (plan_of(n).longer()), with the DFT on one
// thread or on the default thread count (init leaves the thread count at 1, so the commit sets none
// on the descriptor and the DFT takes the core's count, vek_thr_max_threads; long real DFTs then
// run on the core's pool, the caller's thread taking a share), is held to the figures below. A
// figure is what a user passes to pthread_attr_setstacksize: the least size, rounded up to the
// KiB with a KiB or more to spare, on which the call runs, at every length of the table, either
// way, both precisions, in this build (35.5 and 74.5 KiB measured for both kinds, 15 threads by
// default; in a Release build the threaded DFT's frames take the shorter list's calls to 42.5
// KiB, which the README's figure for that case holds). That size holds what glibc
// keeps at the stack's top, the thread's descriptor and the static TLS of every module loaded:
// 6720 bytes in this test's process, 4224 in a C program linking nothing but libc. The bins and
// the passes' scratch are off the stack during the DFT call. Each length and way, each kind and
// precision:
// - the call on a thread whose stack (1 MiB, mapped here) was painted beforehand: the depth it
//   wrote, from the stack's top (where glibc lays the thread's descriptor and static TLS, as it does
//   in a stack of a set size), within the figure;
// - at the first length of each kind, way and list, the least size that runs the call, searched in
//   steps of 256 bytes, each size tried in a child process (a fault there is a size too small),
//   within the figure;
// - where those hold, the call on a thread of exactly the figure's stack, a guard page below it:
//   no fault;
// and every call gives the bits of the call on the test's own thread. With VEK_TRIG_REPORT the
// depths, and the least size searched at every length (each call's least and the largest of each
// kind, way and list); VEK_TRIG_STACK adds bytes to the small stacks.
// Sanitizer builds lay out far larger frames, and forking a threaded process fails under
// emulation: skipped.
// The figures are the README's advice, for the way it gives each: with the DFT threaded the
// pool's run and a first call starting the pool lie on the caller's stack below the anchors.
constexpr size_t stack_figures[2][2] = {
    // the shorter list, the longer list
    {39 * 1024, 80 * 1024},  // the DFT on one thread
    {46 * 1024, 80 * 1024},  // the DFT threaded
};

// The lengths of each list and of each way the walks take the bins' anchors (through them, with
// the bins filled; past them, the sine's pre-pass without bins, the cosine's with its ends' only):
// the shorter's up to 2^20 (a divisor of 85, 2^16, 2 x a prime, primes, 7 x a large prime,
// 2 x 524287, 73^2, 2^17, 3 x 49999, whose passes are lean, and 3^8 x 17, whose sub-gaps across
// the bins' places are short); the longer's (2^20, 2^19, 7 x 163 x 919, 4, 3, 49, 139 and 199 x a
// prime, 131 x 1597, 3^3 x 5 x 7^2 x 11^2, short across).
constexpr i64 stack_lengths[] = {65535,   65536,   262142,  999983,  209167,  1048574, 1048573, 5329,   131072,
                                 1048576, 1048579, 1048556, 1048557, 1048199, 1046939, 209207,  524288, 897337,
                                 149997,  334611,  800415};

template <class R> struct stack_call {
  tt::transform<R>* t;
  R* f;
  i64 status;
  static void* run(void* p) {
    auto* c = static_cast<stack_call*>(p);
    c->status = c->t->forward(c->f);
    return nullptr;
  }
};

// Runs body(arg) on a thread of its own whose 1 MiB stack was painted with one byte beforehand;
// answers the depth written below the stack's top.
size_t stack_depth(void* (*body)(void*), void* arg) {
  constexpr size_t size = size_t{1} << 20;
  constexpr unsigned char paint = 0xa5;
  void* region = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (region == MAP_FAILED) {
    ADD_FAILURE() << "no stack mapped";
    return size;
  }
  auto* low = static_cast<unsigned char*>(region);
  std::memset(low, paint, size);
  pthread_attr_t attr;
  EXPECT_EQ(pthread_attr_init(&attr), 0);
  EXPECT_EQ(pthread_attr_setstack(&attr, region, size), 0);
  pthread_t id;
  EXPECT_EQ(pthread_create(&id, &attr, body, arg), 0);
  pthread_join(id, nullptr);
  pthread_attr_destroy(&attr);
  size_t untouched = 0;
  while (untouched < size && low[untouched] == paint) ++untouched;
  munmap(region, size);
  return size - untouched;
}

// A thread of a stack of a set size. glibc hands a new thread a cached stack of an ended one when
// that is up to four times the size asked for, so a thread whose stack is not of the size it asked
// for holds that stack, waiting, until the run is over, and another is made. What glibc keeps at
// the stack's top (descriptor, static TLS) is the distance from the top to the entry's frame.
struct sized_run {
  size_t stack;
  void* (*body)(void*);
  void* arg;
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t told = PTHREAD_COND_INITIALIZER;
  int verdict = -1;  // -1 not yet known, 0 a larger cached stack, 1 the size asked for
  bool over = false;
  size_t kept_at_top = 0;
};

// The size of the calling thread's stack, and the distance from its top to here, as glibc tells.
__attribute__((noinline)) size_t own_stack(size_t* kept_at_top) {
  pthread_attr_t attr;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  *kept_at_top = static_cast<size_t>(static_cast<char*>(low) + size - static_cast<char*>(__builtin_frame_address(0)));
  return size;
}

void* sized_entry(void* p) {
  auto* r = static_cast<sized_run*>(p);
  size_t kept = 0;
  const size_t own = own_stack(&kept);
  const bool asked = own != 0 && own <= r->stack;  // glibc rounds a size down to the TLS's alignment
  pthread_mutex_lock(&r->lock);
  r->verdict = asked ? 1 : 0;
  if (asked) r->kept_at_top = kept;
  pthread_cond_broadcast(&r->told);
  if (!asked)
    while (!r->over) pthread_cond_wait(&r->told, &r->lock);
  pthread_mutex_unlock(&r->lock);
  if (asked) r->body(r->arg);
  return nullptr;
}

// Runs body(arg) on a thread made with pthread_attr_setstacksize(stack) on a stack mapped for it
// (glibc adds a guard page below); false when no such thread could be made. *kept_at_top, if
// given, is what glibc kept at that stack's top.
bool on_new_stack_of(size_t stack, void* (*body)(void*), void* arg, size_t* kept_at_top = nullptr) {
  sized_run r{stack, body, arg};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ran = false;
  std::vector<pthread_t> made;  // the last runs body when ran; the others hold cached stacks
  if (pthread_attr_setstacksize(&attr, stack) == 0)
    for (int tries = 0; tries < 256 && !ran; ++tries) {
      r.verdict = -1;
      pthread_t id;
      if (pthread_create(&id, &attr, sized_entry, &r) != 0) break;
      made.push_back(id);
      pthread_mutex_lock(&r.lock);
      while (r.verdict < 0) pthread_cond_wait(&r.told, &r.lock);
      ran = r.verdict == 1;
      pthread_mutex_unlock(&r.lock);
    }
  pthread_mutex_lock(&r.lock);
  r.over = true;
  pthread_cond_broadcast(&r.told);
  pthread_mutex_unlock(&r.lock);
  for (pthread_t id : made) pthread_join(id, nullptr);
  pthread_attr_destroy(&attr);
  if (ran && kept_at_top) *kept_at_top = r.kept_at_top;
  return ran;
}

// Runs body(arg) on a thread of a stack of the given size (glibc puts a guard page below it).
void on_stack_of(size_t stack, void* (*body)(void*), void* arg) {
  ASSERT_TRUE(on_new_stack_of(stack, body, arg)) << "no thread of a " << stack << "-byte stack";
}

// One forward call of the committed transform t on a copy of input, on a thread made with
// pthread_attr_setstacksize(stack), in a child process: runs (the bits of want), faults (the stack
// too small), or fails otherwise (the code in *code). The core starts its pool anew in a child
// made by fork; the child's own thread brings it up to the DFT's thread count first, so that the
// call measured is the steady one, as the test's calls are.
enum class on_stack { runs, faults, fails };

template <class R>
on_stack call_in_child(size_t stack, tt::transform<R>& t, const std::vector<R>& input, const std::vector<R>& want,
                       int* code) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    *code = -errno;
    return on_stack::fails;
  }
  if (pid == 0) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    alarm(120);
    vek_thr_run(vek_thr_max_threads(), [](void*, int, int) {}, nullptr);
    std::vector<R> f = input;
    stack_call<R> call{&t, f.data(), -7};
    if (!on_new_stack_of(stack, stack_call<R>::run, &call)) _exit(4);
    if (call.status != 0) _exit(5);
    if (std::memcmp(f.data(), want.data(), want.size() * sizeof(R)) != 0) _exit(6);
    _exit(0);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) {
      *code = -errno;
      return on_stack::fails;
    }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return on_stack::runs;
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGSEGV || WTERMSIG(status) == SIGBUS)) return on_stack::faults;
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  return on_stack::fails;
}

// The least stack size, a multiple of 256 bytes from PTHREAD_STACK_MIN (rounded up) to 256 KiB,
// on which runs(size) holds, for a runs that holds on every size from some size on: out from the
// guess by steps doubling until a size that runs and one 256 bytes or more below it that does not
// (or the least size) are found, then halving between them. 0 when none up to 256 KiB runs or a
// try fails (failed is set); *tries counts the sizes tried.
template <class Runs> size_t least_stack(size_t guess, Runs runs, int* tries, bool* failed) {
  constexpr size_t step = 256, high = 256 * 1024;
  const size_t least = (static_cast<size_t>(sysconf(_SC_THREAD_STACK_MIN)) + step - 1) / step * step;
  auto on = [&](size_t size) -> int {  // 1 runs, 0 does not, -1 failed
    ++*tries;
    const on_stack r = runs(size);
    if (r == on_stack::fails) *failed = true;
    return r == on_stack::runs ? 1 : r == on_stack::faults ? 0 : -1;
  };
  size_t ok = 0, short_of = 0;  // runs on ok; not on short_of (0: nothing below ok tried, or ok the least)
  const size_t start = std::clamp((guess + step - 1) / step * step, least, high);
  int r = on(start);
  if (r < 0) return 0;
  if (r == 1) {
    ok = start;
    for (size_t d = step; ok > least; d *= 2) {
      const size_t below = ok - least > d ? ok - d : least;
      if ((r = on(below)) < 0) return 0;
      if (r == 0) {
        short_of = below;
        break;
      }
      ok = below;
    }
    if (short_of == 0) return ok;
  } else {
    short_of = start;
    for (size_t d = step; ok == 0; d *= 2) {
      if (short_of == high) return 0;
      const size_t above = std::min(short_of + d, high);
      if ((r = on(above)) < 0) return 0;
      if (r == 1) ok = above;
      else short_of = above;
    }
  }
  while (ok - short_of > step) {
    const size_t middle = short_of + (ok - short_of) / 2 / step * step;
    if ((r = on(middle)) < 0) return 0;
    (r == 1 ? ok : short_of) = middle;
  }
  return ok;
}

// The DFT's threads: one, or the core's default count (at least 4, so that the caller's share of a
// threaded DFT is measured on a machine of fewer processors too).
enum class dft_threads { one, default_count };
struct threads_for {
  explicit threads_for(dft_threads way) {
    vek_thr_set_num_threads(way == dft_threads::one ? 1 : 0);
    if (way == dft_threads::default_count && vek_thr_max_threads() < 4) vek_thr_set_num_threads(4);
  }
  ~threads_for() { vek_thr_set_num_threads(0); }
};

TYPED_TEST(TrigTransform, SineAndCosineOnASmallStack) {
  using R = TypeParam;
  if (tt::sanitized || emulated()) GTEST_SKIP() << "frames of another size";
  const size_t extra = std::getenv("VEK_TRIG_STACK") ? std::strtoul(std::getenv("VEK_TRIG_STACK"), nullptr, 10) : 0;
  vt::Rng rng(31);
  size_t deepest[2][2][2] = {}, least[2][2][2] = {};  // [kind][way][longer list]
  int per_list[2] = {}, tries = 0;
  for (i64 n : stack_lengths) ++per_list[vek::pdett::plan_of(n).longer() ? 1 : 0];
  EXPECT_GE(per_list[0], 1) << "no length of the shorter list";
  EXPECT_GE(per_list[1], 1) << "no length of the longer list";
  const char* precision = sizeof(R) == 8 ? "double" : "single";
  size_t kept_at_top = 0;
  double searching = 0;
  for (const dft_threads way : {dft_threads::one, dft_threads::default_count}) {
    const threads_for scoped(way);
    const int w = way == dft_threads::one ? 0 : 1;
    const char* way_name = w == 0 ? "one thread" : "default threads";
    for (i64 kind : {0, 1})
      for (const i64 n : stack_lengths) {
        const bool longer = vek::pdett::plan_of(n).longer();
        const size_t figure = stack_figures[w][longer ? 1 : 0];
        const std::string where = "n " + std::to_string(n) + " kind " + std::to_string(kind) + ", " + way_name +
                                  (longer ? ", the longer list" : ", the shorter list");
        tt::transform<R> t(n, kind);
        std::vector<R> f(static_cast<size_t>(n + 1));
        rng.fill(f.data(), f.size());
        if (kind == 0) f[0] = f[static_cast<size_t>(n)] = R(0);
        ASSERT_EQ(t.commit(f.data()), 0);
        std::vector<R> want = f, painted = f, small = f;
        ASSERT_EQ(t.forward(want.data()), 0);  // the DFT's own tables and plans made on the test's stack
        stack_call<R> measured{&t, painted.data(), -7}, tight{&t, small.data(), -7};
        const size_t depth = stack_depth(stack_call<R>::run, &measured);
        EXPECT_EQ(measured.status, 0);
        EXPECT_LE(depth, figure) << where;
        // The least size that runs the call, searched from the depth at the first length of each
        // kind, way and list (those lengths' calls are the quickest of their lists), and at every
        // length, from the largest before, with VEK_TRIG_REPORT. At the other lengths the run on the
        // figure's stack below holds the call to the figure alike: a call runs on every size from
        // its least on.
        size_t& top = least[kind][w][longer ? 1 : 0];
        const bool searched = top == 0 || reporting();
        size_t fits = 0;
        if (searched) {
          bool failed = false;
          int code = 0;
          const auto started = std::chrono::steady_clock::now();
          fits = least_stack(
              top ? top : depth, [&](size_t size) { return call_in_child(size, t, f, want, &code); }, &tries,
              &failed);
          searching += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
          EXPECT_FALSE(failed) << "a child ended with " << code << ", " << where;
          EXPECT_NE(fits, 0u) << "no stack up to 256 KiB runs the call, " << where;
          EXPECT_LE(fits, figure + extra) << where;
          top = std::max(top, fits);
        }
        // The figure's stack in this process, unless the depth or the children found it too small
        // (a fault here would end the test).
        const bool on_figure = depth <= figure + extra && (!searched || (fits != 0 && fits <= figure + extra));
        if (on_figure) {
          ASSERT_NO_FATAL_FAILURE(on_stack_of(figure + extra, stack_call<R>::run, &tight));
          EXPECT_EQ(tight.status, 0);
        }
        for (const std::vector<R>* got : {&painted, &small})
          for (size_t i = 0; i < want.size() && (got == &painted || on_figure); ++i)
            if (!vt::bits_equal("", "", (*got)[i], want[i])) {
              ADD_FAILURE() << "entry " << i << ", " << where
                            << (got == &small ? ", the small stack" : ", the painted stack");
              break;
            }
        size_t& drawn = deepest[kind][w][longer ? 1 : 0];
        drawn = std::max(drawn, depth);
        if (reporting())
          std::printf("%s kind %lld n %7lld %-15s (%d threads) %-7s list: depth %6zu, least stack %6zu bytes\n",
                      precision, static_cast<long long>(kind), static_cast<long long>(n), way_name,
                      vek_thr_max_threads(), longer ? "longer" : "shorter", depth, fits);
        EXPECT_EQ(t.release(), 0);
      }
  }
  if (reporting()) {
    on_new_stack_of(stack_figures[0][0], [](void*) -> void* { return nullptr; }, nullptr, &kept_at_top);
    for (int kind = 0; kind < 2; ++kind)
      for (int w = 0; w < 2; ++w)
        std::printf("%s %s, %s: least stack %.2f KiB (shorter list), %.2f KiB (longer list); deepest %.2f, %.2f KiB\n",
                    precision, kind == 0 ? "sine" : "cosine", w == 0 ? "one thread" : "default threads",
                    static_cast<double>(least[kind][w][0]) / 1024, static_cast<double>(least[kind][w][1]) / 1024,
                    static_cast<double>(deepest[kind][w][0]) / 1024, static_cast<double>(deepest[kind][w][1]) / 1024);
    std::printf("%s: %d sizes tried in children, %.1f s; %zu bytes from a stack's top to its entry's frame\n",
                precision, tries, searching, kept_at_top);
  }
}

TYPED_TEST(TrigTransform, ClosedFormsAtTwoAndThree) {
  using R = TypeParam;
  const double tol = 8 * std::numeric_limits<R>::epsilon();
  auto raw = [](i64 n, i64 kind, std::vector<R> f, bool forward) {
    tt::transform<R> t(n, kind);
    t.ints[10] = 1;
    EXPECT_EQ(t.commit(f.data()), 0);
    EXPECT_EQ(forward ? t.forward(f.data()) : t.backward(f.data()), 0);
    t.release();
    return f;
  };
  const R f0 = R(0.75), f1 = R(-1.25), f2 = R(2.5);
  std::vector<R> s2 = raw(2, 0, {R(9), f1, R(5)}, true);
  EXPECT_EQ(s2[0], R(0));
  EXPECT_NEAR(s2[1], 2 * f1, tol * 4);
  EXPECT_EQ(s2[2], R(5));
  std::vector<R> c2 = raw(2, 1, {f0, f1, f2}, true);
  EXPECT_NEAR(c2[0], f0 + 2 * f1 + f2, tol * 8);
  EXPECT_NEAR(c2[1], f0 - f2, tol * 8);
  EXPECT_NEAR(c2[2], f0 - 2 * f1 + f2, tol * 8);
  std::vector<R> s3 = raw(3, 0, {R(9), f1, f2, R(4)}, true);
  EXPECT_EQ(s3[0], R(0));
  EXPECT_NEAR(s3[1], std::sqrt(3.0) * (f1 + f2), tol * 8);
  EXPECT_NEAR(s3[2], std::sqrt(3.0) * (f1 - f2), tol * 8);
  EXPECT_EQ(s3[3], R(4));
  std::vector<R> b2 = raw(2, 2, {f0, f1, R(3)}, false);
  EXPECT_NEAR(b2[0], 2 * (f0 + f1), tol * 8);
  EXPECT_NEAR(b2[1], std::sqrt(2.0) * (f0 - f1), tol * 8);
  std::vector<R> a2 = raw(2, 2, {f0, f1, R(3)}, true);
  EXPECT_NEAR(a2[0], f0 + std::sqrt(2.0) * f1, tol * 8);
  EXPECT_NEAR(a2[1], f0 - std::sqrt(2.0) * f1, tol * 8);
  // the second staggered kinds: both kernels of a kind give the same transform
  for (bool forward : {true, false}) {
    std::vector<R> c = raw(2, 4, {f0, f1, R(3)}, forward);
    EXPECT_NEAR(c[0], 2 * std::cos(M_PI / 8) * f0 + 2 * std::cos(3 * M_PI / 8) * f1, tol * 8);
    EXPECT_NEAR(c[1], 2 * std::cos(3 * M_PI / 8) * f0 - 2 * std::cos(M_PI / 8) * f1, tol * 8);
    EXPECT_EQ(c[2], R(3));
    std::vector<R> s = raw(2, 5, {f0, f1, R(3)}, forward);
    EXPECT_NEAR(s[0], 2 * std::cos(3 * M_PI / 8) * f0 + 2 * std::cos(M_PI / 8) * f1, tol * 8);
    EXPECT_NEAR(s[1], 2 * std::cos(M_PI / 8) * f0 - 2 * std::cos(3 * M_PI / 8) * f1, tol * 8);
    std::vector<R> t = raw(3, 4, {R(1), R(2), R(3), R(7)}, forward);
    EXPECT_NEAR(t[0], 6.313193, 1e-5);
    EXPECT_NEAR(t[1], -5.656854, 1e-5);
    EXPECT_NEAR(t[2], 3.484766, 1e-5);
    EXPECT_EQ(t[3], R(7));
  }
}

// The same bits through the double-underscore entries, and with a thread count handed to the
// descriptor.
TYPED_TEST(TrigTransform, TwinEntriesAndThreadCountGiveTheSameBits) {
  using R = TypeParam;
  vt::Rng rng(3);
  for (i64 kind = 0; kind <= 5; ++kind) {
    const i64 n = 48;
    std::vector<R> f(n + 1);
    rng.fill(f.data(), f.size());
    f[0] = f[n] = R(0);
    std::vector<R> g = f, h = f;
    tt::transform<R> a(n, kind), b(n, kind, true), c(n, kind);
    c.ints[9] = 3;
    ASSERT_EQ(a.commit(f.data()), 0);
    ASSERT_EQ(b.commit(g.data()), 0);
    ASSERT_EQ(c.commit(h.data()), 0);
    EXPECT_EQ(a.ints, b.ints);
    for (size_t i = 0; i < a.reals.size(); ++i) EXPECT_BITEQ(a.reals[i], b.reals[i]);
    ASSERT_EQ(a.forward(f.data()), 0);
    ASSERT_EQ(b.forward(g.data()), 0);
    ASSERT_EQ(c.forward(h.data()), 0);
    ASSERT_EQ(a.backward(f.data()), 0);
    ASSERT_EQ(b.backward(g.data()), 0);
    ASSERT_EQ(c.backward(h.data()), 0);
    for (i64 i = 0; i <= n; ++i) {
      EXPECT_BITEQ(f[i], g[i]);
      EXPECT_BITEQ(f[i], h[i]);
    }
    EXPECT_EQ(b.release(), 0);
    EXPECT_EQ(b.ints[6], 0);
    a.release();
    c.release();
  }
}

// The tables as commit computes them: in their places, each entry within one ulp of the sine or
// cosine of its exact angle (long double from the integers of the angle; a cosine near pi/2 taken
// as the sine of its small complement), the places no kind writes left as they were.
TYPED_TEST(TrigTransform, TablesOfEachKind) {
  using R = TypeParam;
  using ld = long double;
  const ld pi = 3.14159265358979323846264338327950288L;
  // sin(pi num / den), 0 <= num <= den / 2
  auto sine = [&](i64 num, i64 den) { return sinl(pi * static_cast<ld>(num) / static_cast<ld>(den)); };
  auto within_ulp = [](R got, ld want) {
    const R near = static_cast<R>(want);
    const ld gap = std::fabs(static_cast<ld>(std::nextafter(near, R(2))) - static_cast<ld>(near));
    return std::fabs(static_cast<ld>(got) - want) <= gap;
  };
  for (i64 n : {7, 8, 1000, 4097}) {
    std::vector<R> f(n + 1, R(0));
    for (i64 kind = 0; kind <= 5; ++kind) {
      tt::transform<R> t(n, kind);
      t.ints[10] = 1;
      std::fill(t.reals.begin() + 1, t.reals.end(), R(-5));
      ASSERT_EQ(t.commit(f.data()), 0);
      const R* p = t.reals.data();
      auto check = [&](i64 at, ld want, const char* what, i64 i) {
        EXPECT_TRUE(within_ulp(p[at], want)) << what << " n " << n << " kind " << kind << " i " << i << ": "
                                             << static_cast<double>(p[at]) << " against " << static_cast<double>(want);
      };
      // sin(i pi/n) and cos(i pi/n) = sin((n - 2i) pi/(2n)), i <= n/2
      auto sin_i = [&](i64 i) { return sine(i, n); };
      auto cos_i = [&](i64 i) { return sine(n - 2 * i, 2 * n); };
      if (kind == 0) {
        for (i64 i = 1; i <= n / 2; ++i) check(1 + i, sin_i(i), "sine", i);
        EXPECT_EQ(p[2 + n / 2], R(-5));
        t.release();
        continue;
      }
      for (i64 i = 1; i <= n / 2; ++i) {
        check(2 * i, cos_i(i), "pair cosine", i);
        check(2 * i + 1, sin_i(i), "pair sine", i);
      }
      if (n % 2) EXPECT_EQ(p[n + 1], R(-5)) << "entry n+1 is not written for odd n";
      if (kind >= 2) {
        const i64 at = kind <= 3 ? n + 1 : 2 * n + 1;
        for (i64 i = 1; i <= n / 2; ++i) check(at + i, sine(2 * i - 1, 2 * n), "half-angle sine", i);
      }
      if (kind >= 4)
        for (i64 i = 1; i <= n; ++i) check(n + 1 + i, sine(2 * i - 1, 4 * n), "quarter-angle sine", i);
      t.release();
    }
  }
}

TYPED_TEST(TrigTransform, StatusTable) {
  using R = TypeParam;
  const R tol_default = sizeof(R) == 8 ? R(10 * 1.0e-12) : static_cast<R>(10.0f * 1.0e-5f);
  std::vector<R> f(12, R(0));
  {  // init's defaults; nothing checked
    tt::transform<R> t(10, 3);
    EXPECT_EQ(t.stat, 0);
    EXPECT_EQ(t.ints, (std::vector<i64>{10, 1, 1, -7, -7, 3, 0, 1, 1, 1, 0}));
    EXPECT_BITEQ(t.reals[0], tol_default);
  }
  for (i64 n : {1, 0, -4}) {  // too short: no tables, no descriptor
    tt::transform<R> t(n, 1);
    t.ints[1] = 0;
    EXPECT_EQ(t.commit(f.data()), -100);
    EXPECT_EQ(t.ints[6], -100);
    EXPECT_EQ(t.handle, nullptr);
  }
  for (i64 kind : {6, -1}) {
    tt::transform<R> t(10, kind);
    t.ints[1] = 0;
    EXPECT_EQ(t.commit(f.data()), -100);
    t.ints[6] = 0;
    EXPECT_EQ(t.forward(f.data()), -100);
    t.ints[6] = 0;
    EXPECT_EQ(t.backward(f.data()), -100);
    EXPECT_EQ(t.ints[6], -100);
  }
  {  // a negative tolerance: reset by kinds 0, 2, 3 (10), kept by 1, 4, 5
    for (i64 kind = 0; kind <= 5; ++kind) {
      tt::transform<R> t(10, kind);
      t.ints[2] = 0;
      t.reals[0] = R(-1);
      const bool resets = kind == 0 || kind == 2 || kind == 3;
      EXPECT_EQ(t.commit(f.data()), resets ? 10 : 0) << kind;
      EXPECT_BITEQ(t.reals[0], resets ? tol_default : R(-1));
      t.release();
    }
  }
  {  // boundary warnings: kind 0 both ends (1), with a negative tolerance too (11)
    std::vector<R> g(f);
    g[0] = R(1);
    g[10] = R(-1);
    tt::transform<R> t(10, 0);
    t.ints[2] = 0;
    EXPECT_EQ(t.commit(g.data()), 1);
    t.release();
    tt::transform<R> u(10, 0);
    u.reals[0] = R(-2);
    u.ints[2] = 0;
    EXPECT_EQ(u.commit(g.data()), 11);
    std::vector<R> before(g);
    u.ints[1] = 0;
    EXPECT_EQ(u.forward(g.data()), -10000) << "a warning status blocks forward";
    EXPECT_EQ(g, before);
    u.ints[6] = 0;
    u.release();
    // kind 2 reads f[n] only, kind 3 f[0] only; the raw-mode switch skips the checks
    tt::transform<R> k2(10, 2), k3(10, 3), raw(10, 0);
    k2.ints[2] = k3.ints[2] = 0;
    raw.ints[10] = 1;
    EXPECT_EQ(k2.commit(g.data()), 1);
    EXPECT_EQ(k3.commit(g.data()), 1);
    EXPECT_EQ(raw.commit(g.data()), 0);
    g[0] = static_cast<R>(t.reals[0]);  // equal to the tolerance: no warning
    g[10] = std::numeric_limits<R>::quiet_NaN();
    tt::transform<R> k0(10, 0);
    EXPECT_EQ(k0.commit(g.data()), 0);
    k2.release();
    k3.release();
    raw.release();
    k0.release();
  }
  {  // a negative thread count is reset to 1 (10); the table switch at 0 writes nothing
    tt::transform<R> t(10, 1);
    t.ints[9] = -3;
    t.ints[2] = 0;
    t.ints[7] = 0;
    std::fill(t.reals.begin() + 1, t.reals.end(), R(-5));
    EXPECT_EQ(t.commit(f.data()), 10);
    EXPECT_EQ(t.ints[9], 1);
    EXPECT_EQ(t.handle, nullptr);
    EXPECT_EQ(t.reals[2], R(-5));
    t.ints[6] = 0;
    EXPECT_EQ(t.commit(f.data()), 0) << "init or a clear status word allows another commit";
  }
  {  // a second commit while the status word is not 0
    tt::transform<R> t(10, 1);
    t.ints[1] = 0;
    t.ints[6] = 1;
    EXPECT_EQ(t.commit(f.data()), -10000);
  }
  {  // a zero divisor in the staggered tables: -200 through forward, the backward kernels never divide
    for (i64 kind : {2, 3, 4, 5}) {
      tt::transform<R> t(10, kind);
      t.ints[1] = 0;
      ASSERT_EQ(t.commit(f.data()), 0);
      std::fill(t.reals.begin() + 2, t.reals.end(), R(0));
      std::vector<R> g(12, R(1));
      EXPECT_EQ(t.forward(g.data()), -200);
      EXPECT_EQ(t.ints[6], -200);
      t.ints[6] = 0;
      EXPECT_EQ(t.backward(g.data()), 0);
      t.release();
    }
  }
  {  // forward with n set to 0 after commit: the kernel of kind 1 works on f[0] alone, then code 6
    tt::transform<R> t(4, 1);
    t.ints[1] = 0;
    ASSERT_EQ(t.commit(f.data()), 0);
    t.ints[0] = 0;
    std::vector<R> g(6, R(1));
    EXPECT_EQ(t.forward(g.data()), -10000);
    t.release();
  }
  EXPECT_EQ(vek_core_test_dft_live_descriptors(), 0);
}

// The zero-divisor test of the staggered forward kernels, entry by entry: a half-angle sine w_j
// (j < n/2; at param_reals[n+2+j] for kinds 2 and 3, [2n+2+j] for kinds 4 and 5) that compares
// equal to zero ends the forward call with -200 in stat and the status word, printing code 4 only
// under the error flag; a NaN there, or a zero in the tables no divisor comes from (the cosine and
// sine pairs, the quarter-angle sines), is no zero divisor; the backward kernels never test.
TYPED_TEST(TrigTransform, ZeroHalfAngleSineEndsTheForwardCall) {
  using R = TypeParam;
  for (i64 n : {10, 11})
    for (i64 kind : {2, 3, 4, 5}) {
      const i64 half_angles = (kind <= 3 ? n : 2 * n) + 2;
      auto forward_with = [&](i64 place, R value, i64 error_flag, std::string* printed) {
        tt::transform<R> t(n, kind);
        t.ints[10] = 1;
        std::vector<R> f(static_cast<size_t>(n + 1), R(0.25));
        EXPECT_EQ(t.commit(f.data()), 0);
        t.reals[static_cast<size_t>(place)] = value;
        t.ints[1] = error_flag;
        tt::capture out;
        const i64 status = t.forward(f.data());
        *printed = out.text();
        EXPECT_EQ(t.ints[6], status);
        if (status != 0) {
          t.ints[6] = 0;
          EXPECT_EQ(t.backward(f.data()), 0) << "n " << n << " kind " << kind;
        }
        t.release();
        return status;
      };
      std::string printed;
      for (i64 j : {i64{0}, n / 4, n / 2 - 1}) {
        EXPECT_EQ(forward_with(half_angles + j, R(0), 1, &printed), -200) << "n " << n << " kind " << kind << " w_" << j;
        EXPECT_FALSE(printed.empty());
        EXPECT_EQ(forward_with(half_angles + j, R(0), 0, &printed), -200);
        EXPECT_TRUE(printed.empty()) << printed;
        EXPECT_EQ(forward_with(half_angles + j, std::numeric_limits<R>::quiet_NaN(), 1, &printed), 0);
      }
      EXPECT_EQ(forward_with(2, R(0), 1, &printed), 0) << "the first cosine, n " << n << " kind " << kind;
      if (kind >= 4) EXPECT_EQ(forward_with(n + 2, R(0), 1, &printed), 0) << "a quarter-angle sine, n " << n;
    }
}

// The catalogue line of code 1001 in the _c printer of the precision.
template <class R> std::string failure_line() { return sizeof(R) == 8 ? "487" : "565"; }

// Every call of the transform interface failing in turn: code 1001 with the interface's text
// when the error flag is set, -1000, and nothing left live once free has run.
TYPED_TEST(TrigTransform, InterfaceFailures) {
  using R = TypeParam;
  std::vector<R> f(17, R(0));
  struct step {
    const char* operation;
    i64 threads;
  };
  for (step s : {step{"create", 1}, step{"set", 1}, step{"set", 4}, step{"commit", 4}, step{"commit", 1}}) {
    tt::transform<R> t(16, 1);
    t.ints[9] = s.threads;
    if (s.threads > 1 && std::string(s.operation) == "set")
      vek_core_test_dft_fail_nth("set", 2);
    else
      vek_core_test_dft_fail_next(s.operation);
    tt::capture out;
    EXPECT_EQ(t.commit(f.data()), -1000) << s.operation;
    const std::vector<std::string> lines = tt::lines_of(out.text());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "397");
    EXPECT_EQ(lines[3].substr(0, 3), failure_line<R>()) << lines[3];
    EXPECT_NE(lines[3].find("forced"), std::string::npos) << lines[3];
    EXPECT_EQ(t.ints[6], -1000);
    vek_core_test_dft_fail_next(nullptr);
    if (t.handle) t.release();
  }
  EXPECT_EQ(vek_core_test_dft_live_descriptors(), 0);
  for (bool forward : {true, false})
    for (i64 kind = 0; kind <= 5; ++kind) {
      tt::transform<R> t(16, kind);
      ASSERT_EQ(t.commit(f.data()), 0);
      vek_core_test_dft_fail_next("compute");
      tt::capture out;
      EXPECT_EQ(forward ? t.forward(f.data()) : t.backward(f.data()), -1000);
      EXPECT_EQ(tt::lines_of(out.text())[3].substr(0, 3), failure_line<R>());
      EXPECT_EQ(t.ints[6], -1000);
      t.ints[1] = 0;  // a silent failure sets the same status
      t.ints[6] = 0;
      vek_core_test_dft_fail_next("compute");
      tt::capture quiet;
      EXPECT_EQ(forward ? t.forward(f.data()) : t.backward(f.data()), -1000);
      EXPECT_EQ(quiet.text(), "");
      vek_core_test_dft_fail_next("free");
      EXPECT_EQ(t.release(), -1000);
      EXPECT_EQ(t.ints[6], -1000);
    }
  EXPECT_EQ(vek_core_test_dft_live_descriptors(), 0);
  {  // after free the handle is null: compute with it fails, a second free releases nothing
    tt::transform<R> t(16, 1);
    ASSERT_EQ(t.commit(f.data()), 0);
    ASSERT_EQ(t.release(), 0);
    t.ints[1] = 0;
    EXPECT_EQ(t.forward(f.data()), -1000);
    EXPECT_EQ(t.release(), 0);
    EXPECT_EQ(vek_core_test_dft_live_descriptors(), 0);
  }
}

}  // namespace
