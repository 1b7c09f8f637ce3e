// Copying a task: a new record with its own arrays; the user-data block duplicated by the copy
// hook. A record with user data and no copy hook cannot be copied safely (both records would
// release one block), so a missing hook counts as a failed one.
#include "common/serv.h"
#include "conv/kernels/internal/service/conv_task.hpp"

using namespace vek::conv;

VEK_API int vek_conv_qj_copytask(vek_conv_task** task_out, const vek_conv_task* source) {
  if (!task_out || !source) return task_null;
  if (source->status != 0) return source->status;
  auto* t = static_cast<conv_task*>(vek_serv_malloc(task_bytes, task_alignment));
  if (!t) return task_no_memory;
  t->kind = source->kind;
  t->stored_value = source->stored_value;
  t->mode = source->mode;
  t->code4_value = source->code4_value;
  t->domain = source->domain;
  t->data_precision = source->data_precision;
  t->internal_precision = source->internal_precision;
  t->rank = source->rank;
  const int32_t rank = source->rank;
  auto set = [rank](int32_t*& field, int32_t* own, const int32_t* given) {
    if (given) {
      copy_entries(own, given, rank);
      field = own;
    } else {
      field = nullptr;
    }
  };
  set(t->start, t->start_values, source->start);
  set(t->decimation, t->decimation_values, source->decimation);
  set(t->xshape, t->xshape_values, source->xshape);
  set(t->yshape, t->yshape_values, source->yshape);
  set(t->zshape, t->zshape_values, source->zshape);
  set(t->xstride, t->xstride_values, source->xstride);
  t->x = source->x;
  t->free_hook = source->free_hook;
  t->copy_hook = source->copy_hook;
  t->committed = source->committed;
  t->user_data = source->user_data;
  if (t->user_data) {
    if (!t->copy_hook || t->copy_hook(t, &t->user_data) != 0) {
      vek_serv_free(t);
      return task_copy_hook_failed;
    }
  }
  t->status = 0;
  *task_out = t;
  return task_ok;
}
