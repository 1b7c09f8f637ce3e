// The single-transform backends vek_dft_qj_bkd1_z and vek_dft_qj_bkd1_c: one 1-D transform of
// interleaved data with unit strides, no offsets, length 1 to 4096, a scale pair the primitives
// apply themselves and a primitives buffer of at most 2048 bytes. Compute is one primitive call
// with the buffer on the stack: no scaling pass, no allocation, no thread.
#include "common/serv.h"
#include "dft/dft_node.hpp"
#include "dft/kernel/prim.hpp"

using namespace vek::dft;

namespace {

// Length, flag and pref record what spec was built for; commit compares them to decide whether the
// spec can be reused.
struct private_record {
  void* spec;
  uint32_t length;
  int32_t flag;
  int32_t pref;
};

template <bool Single, bool Forward>
int32_t compute_one(dft_node* node, void* in, void* out) {
  // The run call is given no buffer size, so this array must stay at least as large as the limit
  // commit checks. Being local, it is separate for each call.
  alignas(16) unsigned char buffer[2048];
  auto* rec = static_cast<private_record*>(node->backend_data);
  const int32_t s = prim::single_run(Single, Forward, in, out, rec->spec, buffer);
  return vek_dft_qj_transfer_zor_vek_error(s);
}
template <bool Single, bool Forward> int32_t compute_i(dft_node* n, void* a, void*, void*, void*) {
  return compute_one<Single, Forward>(n, a, a);
}
template <bool Single, bool Forward> int32_t compute_o(dft_node* n, void* a, void* b, void*, void*) {
  return compute_one<Single, Forward>(n, a, b);
}

// The record is freed and the pointer cleared even if releasing the spec reports an error; that
// status is only passed on. A node without a record gives the translation of 0.
template <bool Single> int32_t myfree(const dft_backend*, dft_node* node) {
  int32_t kept = 0;
  if (auto* rec = static_cast<private_record*>(node->backend_data)) {
    if (rec->spec) kept = prim::single_free(Single, rec->spec);
    vek_serv_free(rec);
  }
  node->backend_data = nullptr;
  return vek_dft_qj_transfer_zor_vek_error(kept);
}

// All tests up to the scale check come before the node is changed, so a decline there leaves an
// earlier commit intact.
template <bool Single> int32_t commit(const dft_backend* self, dft_node* node) {
  const Iotensor& d = node->committed_dims;
  const Iotensor& h = node->committed_howmany;
  if (node->precision != (Single ? single_precision : double_precision) || node->forward_domain != complex_domain ||
      d.count != 1)
    return status_decline_101;
  if (!(h.count == 0 || (h.count == 1 && h.items[0].length == 1))) return status_decline_101;
  // The unsigned cast turns a negative length into a huge one, which the 4096 limit then rejects.
  const uint64_t n = static_cast<uint64_t>(d.items[0].length);
  if (n < 1 || n > 4096 || d.items[0].input_stride != 1) return status_decline_101;
  if (node->flags & flag_inner_node) return status_decline_101;
  // In place, compute_i uses only the first array, so output stride and output offset are tested
  // only for separate arrays.
  if (node->placement != inplace && d.items[0].output_stride != 1) return status_decline_101;
  if (node->complex_storage != complex_complex || node->input_offset != 0 ||
      (node->placement != inplace && node->output_offset != 0))
    return status_decline_101;
  int32_t flag = 0;
  if (!vek_dft_qj_zor_can_scale(node, &flag)) return status_decline_101;

  node->uncommit(node);
  if (!node->backend_data) {
    auto* rec = static_cast<private_record*>(vek_serv_malloc(sizeof(private_record), 16));
    if (!rec) return status_memory;
    rec->spec = nullptr;
    node->backend_data = rec;
    node->owner = self;
  }
  auto* rec = static_cast<private_record*>(node->backend_data);
  const uint32_t m = static_cast<uint32_t>(n);
  // A new record has a null spec, which ends the test before its still unset fields are read.
  if (!(rec->spec && rec->length == m && rec->flag == flag && rec->pref == 0)) {
    if (rec->spec) prim::single_free(Single, rec->spec);
    rec->spec = nullptr;
    rec->length = m, rec->flag = flag, rec->pref = 0;
    int32_t bytes = 0;
    const int32_t s = prim::single_init(Single, &rec->spec, static_cast<int32_t>(m), flag, &bytes);
    // A buffer need above 2048 is known only after init. It becomes a decline, but by now the node
    // is uncommitted, so spec and record are released and backend_data is cleared.
    const int32_t answer = s != 0 ? vek_dft_qj_transfer_zor_vek_error(s) : (bytes > 2048 ? status_decline_101 : 0);
    if (answer != 0) {
      if (rec->spec) prim::single_free(Single, rec->spec);
      vek_serv_free(rec);
      node->backend_data = nullptr;
      return answer;
    }
  }
  // Placement is fixed into the function pointers here, so changing it later takes another commit.
  if (node->placement == inplace) {
    node->compute_forward = compute_i<Single, true>;
    node->compute_backward = compute_i<Single, false>;
  } else {
    node->compute_forward = compute_o<Single, true>;
    node->compute_backward = compute_o<Single, false>;
  }
  node->commit_status = committed;
  node->nioargs = node->placement == inplace ? 1 : 2;
  return 0;
}

}  // namespace

// The template argument is Single: false gives the double-precision record, true the
// single-precision one.
VEK_API const dft_backend vek_dft_qj_bkd1_z = {commit<false>, myfree<false>};
VEK_API const dft_backend vek_dft_qj_bkd1_c = {commit<true>, myfree<true>};
