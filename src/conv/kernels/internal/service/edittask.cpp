// Editing one parameter of a task by code. Every edit that passes the status test clears
// `committed`, whether it succeeds or not; no value is judged here (execution and the kernels do).
#include "conv/kernels/internal/service/conv_task.hpp"

using namespace vek::conv;

VEK_API int vek_conv_qj_edittask(vek_conv_task* task, int code, const int* value) {
  if (!task) return task_null;
  if (task->status != 0) return task->status;
  task->committed = 0;
  if (!value) return task_null;
  if (code < 1 || code > 19) return task_bad_code;
  switch (code) {
    case 3:
      task->mode = *value;
      return task_ok;
    case 4:
      task->code4_value = *value;
      return task_ok;
    case 5:
      copy_entries(task->start_values, value, task->rank);
      task->start = task->start_values;
      return task_ok;
    case 6:
      copy_entries(task->decimation_values, value, task->rank);
      task->decimation = task->decimation_values;
      return task_ok;
    case 9:
      task->internal_precision = *value;
      return task_ok;
    default:
      return task_code_not_editable;
  }
}
