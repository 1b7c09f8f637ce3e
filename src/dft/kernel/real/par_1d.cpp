// The backend records of the parallel large one-dimensional real transform, first in each
// precision's real one-dimensional list.
//
// The commit asks the node's acceptance (par_1d.hpp) and passes on its refusals and its 7; a node
// that it accepts is, for now, left to the next record of the list (answer 100, node untouched):
// the tasks that compute it on several threads are not in the library yet. The detach releases
// nothing of a node it never took and refuses a node that another record owns.
#include "dft/kernel/real/par_1d.hpp"

#include "dft/dft_node.hpp"

using namespace vek::dft;
using namespace vek::dft::real;

namespace {

template <class R> int32_t commit(const dft_backend*, dft_node* node) {
  const int32_t answer = par_1d_acceptance<R>(*node);
  if (answer != 0) return answer;
  return status_decline;
}

int32_t detach(const dft_backend* self, dft_node* node) {
  if (node->owner != self) return status_internal;
  node->compute_backward = nullptr;
  node->compute_forward = nullptr;
  node->commit_status = not_committed;
  return 0;
}

}  // namespace

VEK_API const dft_backend vek_dft_qj_par_1d_r2c_d = {commit<double>, detach};
VEK_API const dft_backend vek_dft_qj_par_1d_r2c_s = {commit<float>, detach};
