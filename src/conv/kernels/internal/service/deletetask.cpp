// Deleting a task: the free hook, then the user-data block and the record released in every case.
#include "common/serv.h"
#include "conv/kernels/internal/service/conv_task.hpp"

using namespace vek::conv;

VEK_API int vek_conv_qj_deletetask(vek_conv_task** task_inout) {
  if (!task_inout) return task_null;
  conv_task* t = *task_inout;
  if (!t) return task_ok;
  bool failed = false;
  if (t->user_data) {
    failed = !t->free_hook || t->free_hook(t, t->user_data) != 0;
    // The hook may have replaced the field: release what it holds now.
    if (t->user_data) vek_serv_free(t->user_data);
    t->user_data = nullptr;
  }
  vek_serv_free(t);
  *task_inout = nullptr;
  return failed ? task_free_hook_failed : task_ok;
}
