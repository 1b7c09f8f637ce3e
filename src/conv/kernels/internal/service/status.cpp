// The sticky status of a task and its commit. Their callers pass valid records.
#include "conv/kernels/internal/service/conv_task.hpp"

using namespace vek::conv;

VEK_API int vek_conv_qj_ccgetstatus(const vek_conv_task* task) { return task->status; }

VEK_API int vek_conv_qj_ccsetstatus(vek_conv_task* task, int value) {
  const int previous = task->status;
  task->status = value;
  return previous;
}

// Commit validates and builds nothing: it records that the parameters are final until the next edit.
VEK_API int vek_conv_qj_committask(vek_conv_task* task) {
  if (const int st = vek_conv_qj_ccgetstatus(task)) return st;
  task->committed = 1;
  return task_ok;
}
