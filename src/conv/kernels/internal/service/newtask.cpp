// Creating a task: one record, the caller's arrays copied into it.
#include "common/serv.h"
#include "conv/kernels/internal/service/conv_task.hpp"

using namespace vek::conv;

// On a refusal or a failed allocation `*task_out` is left untouched. Kind, mode, domain and
// precision are stored without a check.
VEK_API int vek_conv_qj_newtaskx(vek_conv_task** task_out, int kind, int stored_value, int mode, int domain,
                                 int precision, int rank, const int* xshape, const int* yshape, const int* zshape,
                                 const void* x, const int* xstride) {
  if (!task_out) return task_null;
  // The inline arrays hold seven entries: a larger rank is refused before anything is allocated.
  if (rank > max_rank) return task_bad_rank;
  auto* t = static_cast<conv_task*>(vek_serv_malloc(task_bytes, task_alignment));
  if (!t) return task_no_memory;
  t->kind = kind;
  t->stored_value = stored_value;
  t->mode = mode;
  t->domain = domain;
  t->data_precision = precision;
  // Starts equal to the data precision; an edit with code 9 can change it alone.
  t->internal_precision = precision;
  t->rank = rank;
  t->code4_value = 0;
  t->start = nullptr;
  t->decimation = nullptr;
  // A given array is copied into the record and the field points at that copy, so the caller may
  // reuse its own. A null array leaves the field null, which later code tests.
  auto set = [rank](int32_t*& field, int32_t* own, const int* given) {
    if (given) {
      copy_entries(own, given, rank);
      field = own;
    } else {
      field = nullptr;
    }
  };
  set(t->xshape, t->xshape_values, xshape);
  set(t->yshape, t->yshape_values, yshape);
  set(t->zshape, t->zshape_values, zshape);
  set(t->xstride, t->xstride_values, xstride);
  // Only the address is kept, so the data of x must still exist when `vek_conv_qj_execx` runs.
  t->x = x;
  t->committed = 0;
  t->user_data = nullptr;
  t->free_hook = nullptr;
  t->copy_hook = nullptr;
  // Edits, commits and executions return at once on a nonzero status, so it must be 0 before the
  // task is handed out.
  vek_conv_qj_ccsetstatus(t, 0);
  *task_out = t;
  return task_ok;
}

VEK_API int vek_conv_qj_newtask(vek_conv_task** task_out, int kind, int stored_value, int mode, int domain,
                                int precision, int rank, const int* xshape, const int* yshape, const int* zshape) {
  return vek_conv_qj_newtaskx(task_out, kind, stored_value, mode, domain, precision, rank, xshape, yshape, zshape,
                              nullptr, nullptr);
}
