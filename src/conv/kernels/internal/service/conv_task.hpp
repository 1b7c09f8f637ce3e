// The convolution and correlation task record and its operations.
//
// One 400-byte block from vek_serv_malloc at alignment 4096, laid out at fixed byte offsets: the
// holder of a task sets `user_data` and the two hooks from outside the library. Pointer fields
// other than `x`, `user_data` and the hooks are null or point at the record's own inline arrays of
// seven entries, so a rank above 7 is refused at creation (and again at execution) before any
// array entry is written. Reserved fields and array entries beyond `rank` are never touched.
//
// Hooks: `free_hook(task, user_data)` runs at deletion before `user_data` is released;
// `copy_hook(new_task, &new_task->user_data)` duplicates the block at copy, leaving in the field
// null or a block from vek_serv_malloc that belongs to the new record alone. A copy hook that fails
// after writing a new block into the field leaves that block to the hook: the failed copy releases
// only its record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/vek_types.hpp"

namespace vek::conv {

struct conv_task;
using free_hook_fn = int (*)(conv_task* task, void* user_data);
using copy_hook_fn = int (*)(conv_task* new_task, void** user_data);

inline constexpr int max_rank = 7;

struct conv_task {
  std::int64_t reserved0;
  std::int32_t status;
  std::int32_t reserved1[3];
  std::int32_t kind;
  std::int32_t stored_value;
  std::int32_t mode;
  std::int32_t code4_value;
  std::int32_t* start;
  std::int32_t* decimation;
  std::int32_t domain;
  std::int32_t data_precision;
  std::int32_t internal_precision;
  std::int32_t rank;
  std::int32_t* xshape;
  std::int32_t* yshape;
  std::int32_t* zshape;
  std::int32_t* xstride;
  std::int64_t reserved2[2];
  const void* x;
  std::int64_t reserved3[2];
  std::int32_t start_values[max_rank];
  std::int32_t decimation_values[max_rank];
  std::int32_t xshape_values[max_rank];
  std::int32_t yshape_values[max_rank];
  std::int32_t zshape_values[max_rank];
  std::int32_t xstride_values[max_rank];
  std::int32_t reserved4[14];
  std::int32_t committed;
  std::int32_t alignment_gap;
  void* user_data;
  free_hook_fn free_hook;
  copy_hook_fn copy_hook;
};

static_assert(sizeof(conv_task) == 400);
static_assert(offsetof(conv_task, status) == 8);
static_assert(offsetof(conv_task, reserved1) == 12);
static_assert(offsetof(conv_task, kind) == 24);
static_assert(offsetof(conv_task, stored_value) == 28);
static_assert(offsetof(conv_task, mode) == 32);
static_assert(offsetof(conv_task, code4_value) == 36);
static_assert(offsetof(conv_task, start) == 40);
static_assert(offsetof(conv_task, decimation) == 48);
static_assert(offsetof(conv_task, domain) == 56);
static_assert(offsetof(conv_task, data_precision) == 60);
static_assert(offsetof(conv_task, internal_precision) == 64);
static_assert(offsetof(conv_task, rank) == 68);
static_assert(offsetof(conv_task, xshape) == 72);
static_assert(offsetof(conv_task, yshape) == 80);
static_assert(offsetof(conv_task, zshape) == 88);
static_assert(offsetof(conv_task, xstride) == 96);
static_assert(offsetof(conv_task, reserved2) == 104);
static_assert(offsetof(conv_task, x) == 120);
static_assert(offsetof(conv_task, reserved3) == 128);
static_assert(offsetof(conv_task, start_values) == 144);
static_assert(offsetof(conv_task, decimation_values) == 172);
static_assert(offsetof(conv_task, xshape_values) == 200);
static_assert(offsetof(conv_task, yshape_values) == 228);
static_assert(offsetof(conv_task, zshape_values) == 256);
static_assert(offsetof(conv_task, xstride_values) == 284);
static_assert(offsetof(conv_task, reserved4) == 312);
static_assert(offsetof(conv_task, committed) == 368);
static_assert(offsetof(conv_task, user_data) == 376);
static_assert(offsetof(conv_task, free_hook) == 384);
static_assert(offsetof(conv_task, copy_hook) == 392);

inline constexpr std::size_t task_bytes = sizeof(conv_task);
inline constexpr int task_alignment = 4096;

// The statuses of the task operations and of execution.
enum : int {
  task_ok = 0,
  task_no_memory = -4,
  task_null = -5,
  task_bad_code = -2211,
  task_code_not_editable = -2212,
  task_copy_hook_failed = -2230,
  task_free_hook_failed = -2240,
  task_bad_rank = -2301,
};

// The first n entries of `from` into `to` (none when n <= 0).
inline void copy_entries(std::int32_t* to, const std::int32_t* from, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) to[i] = from[i];
}

}  // namespace vek::conv

using vek_conv_task = vek::conv::conv_task;

VEK_API int vek_conv_qj_newtaskx(vek_conv_task** task_out, int kind, int stored_value, int mode, int domain,
                                 int precision, int rank, const int* xshape, const int* yshape, const int* zshape,
                                 const void* x, const int* xstride);
VEK_API int vek_conv_qj_newtask(vek_conv_task** task_out, int kind, int stored_value, int mode, int domain,
                                int precision, int rank, const int* xshape, const int* yshape, const int* zshape);
VEK_API int vek_conv_qj_edittask(vek_conv_task* task, int code, const int* value);
VEK_API int vek_conv_qj_copytask(vek_conv_task** task_out, const vek_conv_task* source);
VEK_API int vek_conv_qj_deletetask(vek_conv_task** task_inout);
VEK_API int vek_conv_qj_committask(vek_conv_task* task);
VEK_API int vek_conv_qj_ccgetstatus(const vek_conv_task* task);
VEK_API int vek_conv_qj_ccsetstatus(vek_conv_task* task, int value);
VEK_API int vek_conv_qj_exec(vek_conv_task* task, const void* x, const int* xstride, const void* y,
                             const int* ystride, void* z, const int* zstride);
VEK_API int vek_conv_qj_execx(vek_conv_task* task, const void* y, const int* ystride, void* z, const int* zstride);
