/* The stand-in core library: the services that kernels import, the loader that finds the
   kernel library and its entries by name, the threading layer, and the controls that tests use
   to steer the services. */
#ifndef VEK_CORE_H
#define VEK_CORE_H

#include <stddef.h>
#include <stdint.h>

#include "common/serv.h"
#include "common/zor.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- loader ---- */
/* Opens the kernel library at path (null: the one beside the core, or $VEK_KERNEL_LIBRARY),
   checks that its edition matches the detected processor class and keeps it for vek_core_kernel.
   Answers 0 on success; otherwise a negative code and a message in vek_core_last_error(). */
int vek_core_load(const char* path);
/* The entry named name in the loaded kernel library, or null. */
void* vek_core_kernel(const char* name);
const char* vek_core_last_error(void);
/* The path of the loaded kernel library, or null. */
const char* vek_core_library_path(void);

/* ---- threading layer ---- */
/* Runs body(arg, thread_index, thread_count) on thread_count threads of the core's pool (the
   caller's thread takes index 0) and returns when all have finished; inside a running body the
   bodies run one after another on the calling thread. */
typedef void (*vek_thread_body)(void* arg, int thread_index, int thread_count);
void vek_thr_run(int thread_count, vek_thread_body body, void* arg);
/* Threads a parallel entry may use: the count set by vek_thr_set_num_threads, else
   $VEK_NUM_THREADS, else the processors the calling thread may run on; at most 64. */
int vek_thr_max_threads(void);
/* Sets the count vek_thr_max_threads answers: at most 64 (a larger count sets 64); 0 or a
   negative count restores the default. */
void vek_thr_set_num_threads(int count);

/* ---- test controls ---- */
/* Answers of the processor queries; a negative value restores what the machine says. */
void vek_core_test_set_cpu_class(int cpu_class);
void vek_core_test_set_haskql(int answer);
int vek_core_test_cpu_detect_calls(void);
int vek_core_test_haskql_calls(void);
/* Cache record answered by vek_serv_cache_info; null restores the default. */
void vek_core_test_set_cache_record(const int32_t* record, int count);
/* Allocation failure: the nth call of vek_serv_allocate from now on fails (1 = the next one);
   fail_all makes every call fail; both 0 restore normal service. */
void vek_core_test_fail_allocation(int nth, int fail_all);
/* Blocks of vek_serv_allocate not yet released, and the calls made so far. */
int64_t vek_core_test_live_blocks(void);
int64_t vek_core_test_allocations(void);
/* Bytes asked for by allocation call number call (1 = the first call counted by
   vek_core_test_allocations, refused calls included); -1 for a call not made or no longer
   recorded (the record keeps the latest 65536 calls). */
int64_t vek_core_test_allocation_bytes(int64_t call);
/* The alignment asked for by allocation call number call; -1 as above. */
int vek_core_test_allocation_alignment(int64_t call);
/* Garbage in new blocks: with a nonzero pattern every block that vek_serv_allocate hands out from
   now on is filled with that byte (0 restores the default, blocks with whatever malloc left), so a
   kernel that relies on zeroed scratch shows it. A request of 0 bytes still gets a block. */
void vek_core_test_fill_allocations(int pattern);
/* Nonzero: vek_serv_allocate answers a request of 0 bytes with no block (a core may); 0 restores
   the default, a block for every request. */
void vek_core_test_zero_bytes_as_null(int on);
/* The log of vek_serv_deallocate calls since the last vek_core_test_release_log_reset (the first
   4096 kept): its size, and entry index (0 the oldest) as the number of the allocation call that
   handed the released block out (as counted by vek_core_test_allocations); -1 outside the log. */
void vek_core_test_release_log_reset(void);
int64_t vek_core_test_release_log_size(void);
int64_t vek_core_test_release_log_entry(int64_t index);
/* The heap pair vek_serv_malloc / vek_serv_free, counted apart from vek_serv_allocate: the nth
   call of vek_serv_malloc from now on fails (1 = the next one), fail_all makes every call fail,
   both 0 restore service; blocks of vek_serv_malloc and vek_serv_calloc not yet freed; the
   malloc calls made so far; the bytes and alignment of the latest malloc call (-1 before any). */
/* Every vek_serv_allocate call made on the calling thread from now on is refused (nonzero) or
   served again (0); other threads are not affected. */
void vek_core_test_refuse_allocations_here(int refuse);
void vek_core_test_fail_malloc(int nth, int fail_all);
int64_t vek_core_test_malloc_live_blocks(void);
int64_t vek_core_test_malloc_calls(void);
int64_t vek_core_test_malloc_last_bytes(void);
int vek_core_test_malloc_last_alignment(void);
/* The log of vek_serv_malloc requests since the last vek_core_test_malloc_log_reset (at most the
   first 4096): its size, and entry index (0 the oldest) as bytes, alignment and whether the block
   was granted (1) or refused (0); the entry answers -1 for an index outside the log. */
void vek_core_test_malloc_log_reset(void);
int64_t vek_core_test_malloc_log_size(void);
int vek_core_test_malloc_log_entry(int64_t index, int64_t* bytes, int* alignment, int* granted);
/* The next count calls of vek_serv_check_ptr with a non-null block answer nonzero (refused), as a
   core that finds the block unusable would; 0 restores normal answers. */
void vek_core_test_refuse_checks(int count);
/* vek_serv_xerbla log: the number of reports, and the last routine name and position. */
int vek_core_test_xerbla_count(void);
const char* vek_core_test_xerbla_name(void);
int64_t vek_core_test_xerbla_position(void);
/* The answer of vek_serv_cbwr_get (1 by default and after vek_core_test_reset); the number of
   vek_serv_cbwr_get calls so far. */
void vek_core_test_set_cbwr(int answer);
int64_t vek_core_test_cbwr_calls(void);
/* The vek_serv_lsame calls made on the calling thread since its last
   vek_core_test_lsame_log_reset (other threads' calls are not counted): their number, and call
   index (0 the first; the first 16 are kept) as the two characters it compared, the option's in
   bits 0-7 and the literal's in bits 8-15; -1 for an index outside the kept calls. */
void vek_core_test_lsame_log_reset(void);
int64_t vek_core_test_lsame_calls(void);
int vek_core_test_lsame_call(int64_t index);
/* Calls so far of the core's BLAS entry named entry ("vek_blas_dscal", ...) made by the LAPACK
   helper kernels: the scal family, dger, cgerc, cdotc, zdotc, ssyr and zher; -1 for another
   name. */
int64_t vek_core_test_entry_calls(const char* entry);
/* Nonzero: the threading layer's transposition asks the loader for its serial routines under
   names no library exports (vek_core_kernel answers null), as with a library that lacks them;
   0 restores the real names. */
void vek_core_test_hide_trans_serial(int hide);
/* The next count thread creations of the threading layer are refused, as on a system out of
   threads (the runs go on with the threads that exist); 0 restores normal creation. Answers the
   refusals still pending from the previous call. */
int vek_core_test_fail_thread_creation(int count);
/* Nonzero: the next pool worker about to take an index of a run waits, before it takes it, until
   vek_core_test_hold_next_claim(0) releases it (0 also disarms); vek_core_test_claim_held
   answers 1 while a worker is held. */
void vek_core_test_hold_next_claim(int hold);
int vek_core_test_claim_held(void);
/* Runs claim teams of the pool only among the first count (as if the pool held no more), so that
   more user threads running at once find every team busy and make threads for their runs; 0 or
   less restores the whole pool. */
void vek_core_test_limit_teams(int count);
/* Every team of the pool not running a run counts runs more runs, as if that many runs had been
   made on it that none of its workers took part in (its run count and the sequence its claim word
   carries move on; nothing runs and no worker is woken); 0 or less changes nothing. An amount
   that would take a team's count past 2^62 (far more runs than a process makes) leaves that team
   as it is, so that the count, which tells a team's runs apart, never wraps. Answers the number
   of teams moved on. */
int vek_core_test_advance_runs(int64_t runs);
/* Fixes the answer of vek_serv_get_cache_size to bytes (any value, negative ones included) while
   forced is nonzero; forced 0 restores the measured answer. */
void vek_core_test_set_cache_size(int64_t bytes, int forced);
void vek_core_test_reset(void);
/* The primitives' allocator (zorMalloc): the nth call from now on fails (1 = the next one),
   fail_all makes every call fail, both 0 restore service; blocks not yet freed; calls so far. */
void vek_core_test_zor_fail(int nth, int fail_all);
int64_t vek_core_test_zor_live_blocks(void);
int64_t vek_core_test_zor_calls(void);
/* The processor identification read by the primitives' cache probe. vek_core_test_cpuid(leaf,
   regs) is what the kernel library asks first: 0 ("not overridden", the library then asks the
   processor) unless vek_core_test_set_cpuid gave leaf an answer, which it copies into regs (EAX,
   EBX, ECX, EDX) answering 1. vek_core_test_set_cpuid takes leaves 0 to 3; null regs restores
   the processor's answer. Every call of vek_core_test_cpuid is counted per leaf (leaves above 3
   together under 4). */
int vek_core_test_cpuid(unsigned leaf, unsigned regs[4]);
void vek_core_test_set_cpuid(unsigned leaf, const unsigned* regs);
int64_t vek_core_test_cpuid_calls(unsigned leaf);

#ifdef __cplusplus
}
#endif

#endif
