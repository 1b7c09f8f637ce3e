// Services of the stand-in core: aligned scratch, processor and cache facts, option letters,
// error reports and messages. The kernel library imports all of these by name. Every answer the
// tests need to steer has a control beside it.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include <string>

#include <cpuid.h>
#include <unistd.h>

#include "serv/fork_guard.hpp"
#include "vek/core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int> forced_cpu_class{-1};
std::atomic<int> forced_haskql{-1};

// A count of calls from any thread, kept without a locked instruction on the calling path (the
// level-1 dispatchers ask for the processor class on every call, up to once per column of a band
// routine, and a locked addition costs more than a short column): each thread adds to a slot of its
// own, where it is the only writer, so a plain load and store keep the count exact, and the reader
// sums the slots. Threads beyond the slots share one atomic count.
constexpr int counter_slots = 256;
std::atomic<int> slots_taken{0};
thread_local int thread_slot = -1;

int slot_of_this_thread() {
  if (thread_slot < 0) thread_slot = slots_taken.fetch_add(1, std::memory_order_relaxed);
  return thread_slot;
}

class call_counter {
 public:
  void add() {
    const int t = slot_of_this_thread();
    if (t < counter_slots) {
      std::atomic<int>& n = slot_[t].n;
      n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    } else {
      shared_.fetch_add(1, std::memory_order_relaxed);
    }
  }
  int total() const {
    int sum = shared_.load();
    for (const auto& s : slot_) sum += s.n.load(std::memory_order_relaxed);
    return sum;
  }

 private:
  struct alignas(64) slot {
    std::atomic<int> n{0};
  };
  slot slot_[counter_slots];
  std::atomic<int> shared_{0};
};

call_counter cpu_detect_calls, haskql_calls;
std::atomic<int> forced_cbwr{1};
std::atomic<int64_t> cbwr_calls{0};

// The option-letter comparisons made on a thread since its last reset, so that a test sees which
// letters a kernel asks the core about and in which order; each thread writes only its own log.
constexpr int lsame_log_room = 16;
struct lsame_log {
  int64_t calls = 0;
  unsigned char option[lsame_log_room] = {}, letter[lsame_log_room] = {};
};
thread_local lsame_log lsame_here;

std::atomic<int64_t> live_blocks{0};
std::atomic<int64_t> allocation_calls{0};
std::atomic<int64_t> fail_at{0};  // allocation call number that fails, 0 for none
std::atomic<int> fail_all{0};
std::atomic<int> fill_pattern{0};  // byte written over every new block, 0 for none
std::atomic<int> zero_bytes_as_null{0};  // answer requests of 0 bytes with no block
// The calls whose blocks vek_serv_deallocate gave back since the last reset, in release order (the
// first release_log_room kept). A release takes a place with one atomic addition, so releases from
// the threads of a parallel run never wait for one another.
constexpr int64_t release_log_room = 4096;
std::atomic<int64_t> release_log[release_log_room];
std::atomic<int64_t> release_log_count{0};
// Bytes asked for by the latest allocation calls, by call number modulo the record's length.
constexpr int64_t request_record_length = 1 << 16;
std::atomic<int64_t> request_bytes[request_record_length];
std::atomic<int> request_alignment[request_record_length];
// The heap pair vek_serv_malloc / vek_serv_calloc / vek_serv_free, counted apart from the scratch
// pair above: blocks not yet freed, malloc calls, the call that fails, and the latest request.
std::atomic<int64_t> heap_live_blocks{0};
std::atomic<int64_t> malloc_calls{0};
std::atomic<int64_t> malloc_fail_at{0};  // malloc call number that fails, 0 for none
std::atomic<int> malloc_fail_all{0};
std::atomic<int64_t> malloc_last_bytes{-1};
std::atomic<int> malloc_last_alignment{-1};
// Checks of vek_serv_check_ptr still to refuse although their block is not null.
std::atomic<int> refuse_checks{0};

// The locks below are held across fork (fork_guard): a child may report, log and ask for the cache
// record while another parent thread did when the process forked.
std::mutex record_lock;
const vek::core::fork_guard<record_lock> record_lock_across_fork;
bool record_forced = false;
int32_t forced_record[8] = {};

std::mutex xerbla_lock;
const vek::core::fork_guard<xerbla_lock> xerbla_lock_across_fork;
int xerbla_count = 0;
std::string xerbla_name;
int64_t xerbla_position = 0;

struct cpu_facts {
  bool sse3 = false, ssse3 = false, intel = false;
};

cpu_facts read_cpu() {
  cpu_facts f;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    char vendor[13];
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    vendor[12] = 0;
    f.intel = std::strcmp(vendor, "GenuineIntel") == 0;
  }
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    f.sse3 = (c & bit_SSE3) != 0;
    f.ssse3 = (c & bit_SSSE3) != 0;
  }
  return f;
}

// The processor facts, read on the first call that needs them and kept in one atomic word (not a
// guarded static, whose first reader makes the others wait: a child forked during that read
// would wait for ever). 0: not read yet; else 1 | sse3 << 1 | ssse3 << 2 | intel << 3.
std::atomic<int> cpu_fact_bits{0};

cpu_facts facts() {
  int bits = cpu_fact_bits.load(std::memory_order_relaxed);
  if (bits == 0) {
    const cpu_facts f = read_cpu();
    bits = 1 | (f.sse3 ? 2 : 0) | (f.ssse3 ? 4 : 0) | (f.intel ? 8 : 0);
    cpu_fact_bits.store(bits, std::memory_order_relaxed);
  }
  cpu_facts f;
  f.sse3 = (bits & 2) != 0;
  f.ssse3 = (bits & 4) != 0;
  f.intel = (bits & 8) != 0;
  return f;
}

bool valid_alignment(int alignment) {
  return alignment >= 64 && alignment <= 4096 && (alignment & (alignment - 1)) == 0;
}

// Blocks carry a small header in front of the aligned address so that release needs only the
// pointer: the original allocation and a tag that catches foreign pointers.
constexpr uint64_t block_tag = 0x76656b626c6f636bULL;
struct block_header {
  void* base;
  uint64_t tag;
  int64_t call;  // the vek_serv_allocate call that handed the block out, 0 for the heap pair
};

void* aligned_block(size_t bytes, int alignment, bool zero) {
  if (!valid_alignment(alignment)) alignment = 64;
  size_t total = bytes + alignment + sizeof(block_header);
  if (total < bytes) return nullptr;
  void* base = std::malloc(total);
  if (!base) return nullptr;
  uintptr_t p = reinterpret_cast<uintptr_t>(base) + sizeof(block_header);
  p = (p + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
  auto* h = reinterpret_cast<block_header*>(p) - 1;
  h->base = base;
  h->tag = block_tag;
  h->call = 0;
  if (zero) std::memset(reinterpret_cast<void*>(p), 0, bytes);
  return reinterpret_cast<void*>(p);
}

void release_block(void* block) {
  if (!block) return;
  auto* h = static_cast<block_header*>(block) - 1;
  if (h->tag != block_tag) {
    std::fprintf(stderr, "vek core: release of a block it did not hand out (%p)\n", block);
    std::abort();
  }
  h->tag = 0;
  std::free(h->base);
}

int64_t largest_cache_bytes() {
  long l3 = sysconf(_SC_LEVEL3_CACHE_SIZE);
  long l2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
  long best = l3 > 0 ? l3 : l2;
  return best > 0 ? best : 4L << 20;
}

struct message {
  int number;
  const char* text;
};
// The message catalogue. Numbers are the family's; texts are this core's wording.
const message catalogue[] = {
    {1, "VEK: parameter %d was incorrect on entry to %s"},
    {2, "VEK: not enough memory for %s"},
    {3, "VEK: %s"},
};

}  // namespace

// Set by a threading-layer runner on the one thread whose scratch it refuses (see
// vek_core_test_refuse_allocations_here).
thread_local bool refuse_on_this_thread = false;

CORE_API void vek_core_test_refuse_allocations_here(int refuse) { refuse_on_this_thread = refuse != 0; }

CORE_API void* vek_serv_allocate(size_t bytes, int alignment) {
  int64_t call = allocation_calls.fetch_add(1) + 1;
  request_bytes[call % request_record_length].store(static_cast<int64_t>(bytes));
  request_alignment[call % request_record_length].store(alignment);
  if (fail_all.load() || refuse_on_this_thread) return nullptr;
  int64_t at = fail_at.load();
  if (at != 0 && call == at) return nullptr;
  if (bytes == 0 && zero_bytes_as_null.load()) return nullptr;
  void* p = aligned_block(bytes, alignment, false);
  if (p) {
    live_blocks.fetch_add(1);
    (static_cast<block_header*>(p) - 1)->call = call;
  }
  const int fill = fill_pattern.load();
  if (p && fill != 0) std::memset(p, fill, bytes);
  return p;
}

CORE_API void vek_serv_deallocate(void* block) {
  if (!block) return;
  {
    const int64_t call = (static_cast<const block_header*>(block) - 1)->call;
    const int64_t place = release_log_count.fetch_add(1, std::memory_order_relaxed);
    if (place < release_log_room) release_log[place].store(call, std::memory_order_relaxed);
  }
  live_blocks.fetch_sub(1);
  release_block(block);
}

CORE_API int vek_serv_check_ptr(const void* block, const char* name) {
  (void)name;
  if (block == nullptr) return 1;
  // A refusal asked for by a test: the caller must take its path without buffers and still give
  // the block back.
  int left = refuse_checks.load();
  while (left > 0 && !refuse_checks.compare_exchange_weak(left, left - 1)) {
  }
  return left > 0 ? 1 : 0;
}

// The log of vek_serv_malloc requests since the last reset of the log (the first 4096 kept).
struct malloc_request {
  int64_t bytes;
  int alignment;
  int granted;
};
std::mutex malloc_log_lock;
const vek::core::fork_guard<malloc_log_lock> malloc_log_lock_across_fork;
std::vector<malloc_request> malloc_log;
constexpr size_t malloc_log_room = 4096;

void log_malloc(size_t bytes, int alignment, bool granted) {
  std::lock_guard<std::mutex> g(malloc_log_lock);
  if (malloc_log.size() < malloc_log_room)
    malloc_log.push_back({static_cast<int64_t>(bytes), alignment, granted ? 1 : 0});
}

CORE_API void* vek_serv_malloc(size_t bytes, int alignment) {
  int64_t call = malloc_calls.fetch_add(1) + 1;
  malloc_last_bytes.store(static_cast<int64_t>(bytes));
  malloc_last_alignment.store(alignment);
  int64_t at = malloc_fail_at.load();
  if (malloc_fail_all.load() || (at != 0 && call == at)) {
    log_malloc(bytes, alignment, false);
    return nullptr;
  }
  void* p = aligned_block(bytes, alignment, false);
  if (p) heap_live_blocks.fetch_add(1);
  log_malloc(bytes, alignment, p != nullptr);
  return p;
}

CORE_API void* vek_serv_calloc(size_t count, size_t size, int alignment) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void* p = aligned_block(count * size, alignment, true);
  if (p) heap_live_blocks.fetch_add(1);
  return p;
}

CORE_API void vek_serv_free(void* block) {
  if (!block) return;
  heap_live_blocks.fetch_sub(1);
  release_block(block);
}

CORE_API int vek_serv_cpu_detect(void) {
  cpu_detect_calls.add();
  int forced = forced_cpu_class.load();
  if (forced >= 0) return forced;
  const cpu_facts f = facts();
  return f.ssse3 ? 2 : (f.sse3 ? 1 : 0);
}

CORE_API int vek_serv_cpuhaskql(void) {
  haskql_calls.add();
  int forced = forced_haskql.load();
  if (forced >= 0) return forced;
  const cpu_facts f = facts();
  return (f.ssse3 && f.intel) ? 1 : 0;
}

CORE_API void vek_serv_cache_info(int32_t* record) {
  std::lock_guard<std::mutex> g(record_lock);
  if (record_forced) {
    std::memcpy(record, forced_record, 6 * sizeof(int32_t));
    return;
  }
  long l2 = sysconf(_SC_LEVEL2_CACHE_SIZE);
  record[0] = 1;
  record[1] = static_cast<int32_t>(l2 > 0 ? l2 : 1 << 20);
  record[2] = static_cast<int32_t>(largest_cache_bytes());
  record[3] = 0;
  record[4] = 0;
  record[5] = 0;
}

// A test may fix the answer of the cache-size query (a negative one included).
namespace {
std::atomic<bool> cache_size_forced{false};
std::atomic<int64_t> forced_cache_size{0};
}  // namespace

CORE_API int64_t vek_serv_get_cache_size(int level) {
  (void)level;
  if (cache_size_forced.load()) return forced_cache_size.load();
  return largest_cache_bytes();
}

CORE_API void vek_core_test_set_cache_size(int64_t bytes, int forced) {
  forced_cache_size.store(bytes);
  cache_size_forced.store(forced != 0);
}

// Answer 1 lets the processor-tuned LAPACK panel kernels take their alignment-dependent paths;
// a test selects the plain paths by setting another answer.
CORE_API int vek_serv_cbwr_get(int what) {
  (void)what;
  cbwr_calls.fetch_add(1);
  return forced_cbwr.load();
}

CORE_API int vek_serv_lsame(const char* a, const char* b, int la, int lb) {
  (void)la;
  (void)lb;
  lsame_log& log = lsame_here;
  if (log.calls < lsame_log_room) {
    log.option[log.calls] = static_cast<unsigned char>(*a);
    log.letter[log.calls] = static_cast<unsigned char>(*b);
  }
  ++log.calls;
  return std::toupper(static_cast<unsigned char>(*a)) == std::toupper(static_cast<unsigned char>(*b));
}

CORE_API void vek_serv_xerbla(const char* name, const int64_t* position, int name_length) {
  int len = 0;
  while (len < name_length && name[len] != '\0') ++len;
  std::lock_guard<std::mutex> g(xerbla_lock);
  ++xerbla_count;
  xerbla_name.assign(name, len);
  xerbla_position = position ? *position : 0;
}

namespace vek_core_messages {
const char* pde_format(int number);
}

namespace {
// The printf format of a catalogue number: the core's own texts first, then the diagnostics'.
const char* message_format(int number) {
  for (const message& m : catalogue)
    if (m.number == number) return m.text;
  const char* f = vek_core_messages::pde_format(number);
  return f ? f : "";
}
thread_local char message_text[1024];
}  // namespace

// The text of message number with count values substituted (texts, or one double, as the
// message takes them); valid until the calling thread's next call.
CORE_API const char* vek_serv_get_msg(int number, int count, ...) {
  const char* format = message_format(number);
  if (count <= 0) {
    std::snprintf(message_text, sizeof message_text, "%s", format);
    return message_text;
  }
  va_list ap;
  va_start(ap, count);
  std::vsnprintf(message_text, sizeof message_text, format, ap);
  va_end(ap);
  return message_text;
}

CORE_API void vek_serv_print(int channel, int number, int count, ...) {
  (void)count;
  FILE* out = channel == 0 ? stderr : stdout;
  va_list ap;
  va_start(ap, count);
  std::vfprintf(out, message_format(number), ap);
  va_end(ap);
  std::fputc('\n', out);
}

CORE_API void vek_serv_get_version_string_c(char* buffer, int length) {
  if (!buffer || length <= 0) return;
  std::snprintf(buffer, static_cast<size_t>(length),
                "vek stand-in core 0.1, kernel edition for processor class 2 (SSE2, SSE3, SSSE3)");
}

CORE_API double vek_serv_d_sign(const double* a, const double* b) { return std::copysign(std::fabs(*a), *b); }
CORE_API float vek_serv_s_sign(const float* a, const float* b) { return std::copysign(std::fabs(*a), *b); }

CORE_API void vek_serv_libm_sincos(double x, double* s, double* c) {
  *s = std::sin(x);
  *c = std::cos(x);
}
CORE_API void vek_serv_libm_sincosf(float x, float* s, float* c) {
  *s = std::sin(x);
  *c = std::cos(x);
}

// ---- test controls ----

CORE_API void vek_core_test_set_cpu_class(int cpu_class) { forced_cpu_class.store(cpu_class); }
CORE_API void vek_core_test_set_haskql(int answer) { forced_haskql.store(answer); }
CORE_API int vek_core_test_cpu_detect_calls(void) { return cpu_detect_calls.total(); }
CORE_API int vek_core_test_haskql_calls(void) { return haskql_calls.total(); }
CORE_API void vek_core_test_set_cbwr(int answer) { forced_cbwr.store(answer); }
CORE_API int64_t vek_core_test_cbwr_calls(void) { return cbwr_calls.load(); }
CORE_API void vek_core_test_lsame_log_reset(void) { lsame_here.calls = 0; }
CORE_API int64_t vek_core_test_lsame_calls(void) { return lsame_here.calls; }
CORE_API int vek_core_test_lsame_call(int64_t index) {
  const lsame_log& log = lsame_here;
  if (index < 0 || index >= log.calls || index >= lsame_log_room) return -1;
  return log.option[index] | log.letter[index] << 8;
}

CORE_API void vek_core_test_set_cache_record(const int32_t* record, int count) {
  std::lock_guard<std::mutex> g(record_lock);
  record_forced = record != nullptr;
  std::memset(forced_record, 0, sizeof forced_record);
  if (record)
    for (int i = 0; i < count && i < 8; ++i) forced_record[i] = record[i];
}

CORE_API void vek_core_test_fail_allocation(int nth, int all) {
  fail_all.store(all);
  fail_at.store(nth > 0 ? allocation_calls.load() + nth : 0);
}

CORE_API void vek_core_test_fill_allocations(int pattern) { fill_pattern.store(pattern & 0xff); }
CORE_API void vek_core_test_zero_bytes_as_null(int on) { zero_bytes_as_null.store(on != 0); }
CORE_API void vek_core_test_release_log_reset(void) { release_log_count.store(0); }
CORE_API int64_t vek_core_test_release_log_size(void) {
  return std::min(release_log_count.load(), release_log_room);
}
CORE_API int64_t vek_core_test_release_log_entry(int64_t index) {
  if (index < 0 || index >= vek_core_test_release_log_size()) return -1;
  return release_log[index].load(std::memory_order_relaxed);
}

CORE_API int64_t vek_core_test_live_blocks(void) { return live_blocks.load(); }
CORE_API int64_t vek_core_test_allocations(void) { return allocation_calls.load(); }
CORE_API int64_t vek_core_test_allocation_bytes(int64_t call) {
  const int64_t last = allocation_calls.load();
  if (call < 1 || call > last || last - call >= request_record_length) return -1;
  return request_bytes[call % request_record_length].load();
}
CORE_API int vek_core_test_allocation_alignment(int64_t call) {
  const int64_t last = allocation_calls.load();
  if (call < 1 || call > last || last - call >= request_record_length) return -1;
  return request_alignment[call % request_record_length].load();
}
CORE_API void vek_core_test_fail_malloc(int nth, int all) {
  malloc_fail_all.store(all);
  malloc_fail_at.store(nth > 0 ? malloc_calls.load() + nth : 0);
}
CORE_API int64_t vek_core_test_malloc_live_blocks(void) { return heap_live_blocks.load(); }
CORE_API int64_t vek_core_test_malloc_calls(void) { return malloc_calls.load(); }
CORE_API int64_t vek_core_test_malloc_last_bytes(void) { return malloc_last_bytes.load(); }
CORE_API int vek_core_test_malloc_last_alignment(void) { return malloc_last_alignment.load(); }
CORE_API void vek_core_test_malloc_log_reset(void) {
  std::lock_guard<std::mutex> g(malloc_log_lock);
  malloc_log.clear();
}
CORE_API int64_t vek_core_test_malloc_log_size(void) {
  std::lock_guard<std::mutex> g(malloc_log_lock);
  return static_cast<int64_t>(malloc_log.size());
}
CORE_API int vek_core_test_malloc_log_entry(int64_t index, int64_t* bytes, int* alignment, int* granted) {
  std::lock_guard<std::mutex> g(malloc_log_lock);
  if (index < 0 || index >= static_cast<int64_t>(malloc_log.size())) return -1;
  const malloc_request& r = malloc_log[static_cast<size_t>(index)];
  *bytes = r.bytes;
  *alignment = r.alignment;
  *granted = r.granted;
  return 0;
}
CORE_API void vek_core_test_refuse_checks(int count) { refuse_checks.store(count > 0 ? count : 0); }

CORE_API int vek_core_test_xerbla_count(void) {
  std::lock_guard<std::mutex> g(xerbla_lock);
  return xerbla_count;
}
CORE_API const char* vek_core_test_xerbla_name(void) {
  std::lock_guard<std::mutex> g(xerbla_lock);
  return xerbla_name.c_str();
}
CORE_API int64_t vek_core_test_xerbla_position(void) {
  std::lock_guard<std::mutex> g(xerbla_lock);
  return xerbla_position;
}

CORE_API void vek_core_test_reset(void) {
  forced_cpu_class.store(-1);
  forced_haskql.store(-1);
  forced_cbwr.store(1);
  fail_all.store(0);
  fail_at.store(0);
  fill_pattern.store(0);
  zero_bytes_as_null.store(0);
  release_log_count.store(0);
  malloc_fail_all.store(0);
  malloc_fail_at.store(0);
  vek_core_test_zor_fail(0, 0);
  refuse_checks.store(0);
  vek_core_test_set_cache_record(nullptr, 0);
  vek_core_test_set_cache_size(0, 0);
  vek_core_test_fail_thread_creation(0);
  vek_core_test_limit_teams(0);
  std::lock_guard<std::mutex> g(xerbla_lock);
  xerbla_count = 0;
  xerbla_name.clear();
  xerbla_position = 0;
}
