// The DFT node: creation, destruction, the twenty node operations, the commit walk over the
// backend list and uncommit. Records come from vek_serv_calloc / vek_serv_malloc and go back
// through vek_serv_free; nothing here computes.
#include <cmath>
#include <cstring>

#include "common/serv.h"
#include "dft/dft_node.hpp"
#include "dft/kernel/node_internal.hpp"

using namespace vek::dft;

namespace {

int64_t default_cache_size() { return static_cast<int64_t>(vek_serv_get_cache_size(0)); }

void static_uncommit(dft_node* node);
void static_destroy(dft_node* node);

// A NaN counts as different even from another NaN, so setting a NaN scale uncommits the node each
// time.
bool differs(double a, double b) { return a != b || std::isnan(a) || std::isnan(b); }

// The caller's array needs rank + 1 entries: the offset first, then one stride per dimension. The
// values come from the user's dims, not from the committed copy that commit may sort and shorten.
int32_t get_input_strides(dft_node* n, int64_t* out) {
  out[0] = n->input_offset;
  for (int32_t i = 0; i < n->dims.count; ++i) out[i + 1] = n->dims.items[i].input_stride;
  return 0;
}
int32_t get_output_strides(dft_node* n, int64_t* out) {
  out[0] = n->output_offset;
  for (int32_t i = 0; i < n->dims.count; ++i) out[i + 1] = n->dims.items[i].output_stride;
  return 0;
}
// Uncommit runs before any field changes, so the owner's detach still sees the old layout, and it
// happens even when the strides are the same as before.
int32_t set_input_strides(dft_node* n, const int64_t* in) {
  n->uncommit(n);
  n->input_offset = in[0];
  for (int32_t i = 0; i < n->dims.count; ++i) n->dims.items[i].input_stride = in[i + 1];
  return 0;
}
int32_t set_output_strides(dft_node* n, const int64_t* in) {
  n->uncommit(n);
  n->output_offset = in[0];
  for (int32_t i = 0; i < n->dims.count; ++i) n->dims.items[i].output_stride = in[i + 1];
  return 0;
}
int32_t get_lengths(dft_node* n, int64_t* out) {
  for (int32_t i = 0; i < n->dims.count; ++i) out[i] = n->dims.items[i].length;
  return 0;
}
// The name is a fixed field of 10 bytes without a terminator; with a larger len the rest of out is
// left untouched.
int32_t get_name(dft_node* n, char* out, uint64_t len) {
  std::memcpy(out, n->name, len < 10 ? len : 10);
  return 0;
}
// The field is always filled to 10 bytes: a name of 4 characters is followed by 6 copies of fill,
// and characters past the tenth are dropped.
int32_t set_name(dft_node* n, const char* in, uint64_t len, char fill) {
  const uint64_t k = len < 10 ? len : 10;
  std::memcpy(n->name, in, k);
  for (uint64_t i = k; i < 10; ++i) n->name[i] = fill;
  return 0;
}
int32_t get_scale(dft_node* n, double* out, int32_t which) {
  if (which == forward_scale_selector) *out = n->user_forward_scale;
  else if (which == backward_scale_selector) *out = n->user_backward_scale;
  else return status_inconsistent;
  return 0;
}
// Commit copies the scales into the node and a backend may accept only certain values, as the tiny
// cubes accept only 1.0, so a changed scale needs a new commit. Setting the value already held
// keeps the node committed.
int32_t set_scale(dft_node* n, int32_t which, double value) {
  double* slot = which == forward_scale_selector ? &n->user_forward_scale
                 : which == backward_scale_selector ? &n->user_backward_scale : nullptr;
  if (!slot) return status_inconsistent;
  if (differs(*slot, value)) n->uncommit(n);
  *slot = value;
  return 0;
}

// Copies the settings and the four tensors, but not the owner, the compute pointers, the backend's
// private data, the buffers or the chain in next. Those belong to the source node and would
// otherwise be released twice; the copy has to be committed before it can compute.
int32_t copy_node(dft_node* n, dft_node** out) {
  auto* c = static_cast<dft_node*>(vek_serv_calloc(1, sizeof(dft_node), 16));
  if (!c) return status_memory;
  // The destroy and uncommit pointers go in first because the failure paths below tear the copy
  // down through them; the zeroed record makes the parts not yet filled read as absent.
  c->uncommit = n->uncommit;
  c->destroy = n->destroy;
  c->methods = n->methods;
  c->services = n->services;
  c->precision = n->precision;
  c->forward_domain = n->forward_domain;
  c->backend_list = n->backend_list;
  c->rank = n->rank;
  if (vek_dft_qj_Iotensor_copy(&c->dims, &n->dims, 0) || vek_dft_qj_Iotensor_copy(&c->howmany_tensor, &n->howmany_tensor, 0)) {
    c->destroy(c);
    return status_memory;
  }
  c->committed_rank = n->committed_rank;
  if (vek_dft_qj_Iotensor_copy(&c->committed_dims, &n->committed_dims, 0) ||
      vek_dft_qj_Iotensor_copy(&c->committed_howmany, &n->committed_howmany, 0)) {
    c->destroy(c);
    return status_memory;
  }
  c->ordering = n->ordering;
  c->input_offset = n->input_offset;
  c->output_offset = n->output_offset;
  c->howmany = n->howmany;
  c->input_distance = n->input_distance;
  c->output_distance = n->output_distance;
  c->nioargs = n->nioargs;
  c->magic = n->magic;
  c->thread_limit = n->thread_limit;
  c->user_threads = n->user_threads;
  c->complex_storage = n->complex_storage;
  c->real_storage = n->real_storage;
  c->conjugate_even_storage = n->conjugate_even_storage;
  c->packed_format = n->packed_format;
  c->placement = n->placement;
  c->transpose = n->transpose;
  c->workspace_setting = n->workspace_setting;
  c->user_forward_scale = n->user_forward_scale;
  c->user_backward_scale = n->user_backward_scale;
  *out = c;
  return 0;
}

// The count and distance setters also write the committed copies, so a committed node computes
// with the new value. Several backends (the direct path, the single-transform and split
// backends) fix these at commit, so a changed value uncommits the node.
template <int64_t iotensor_item::*Field, int64_t dft_node::*Copy>
int32_t set_howmany_field(dft_node* n, int64_t v) {
  // The comparison has to come before the write below, or a change could no longer be seen.
  if (n->howmany_tensor.items[0].*Field != v) n->uncommit(n);
  n->howmany_tensor.items[0].*Field = v;
  if (n->committed_howmany.items && n->committed_howmany.count > 0) n->committed_howmany.items[0].*Field = v;
  n->*Copy = v;
  return 0;
}
// The single item of howmany_tensor describes the batch: its length is the number of transforms
// and its strides are the distances between them.
constexpr auto set_input_distance = set_howmany_field<&iotensor_item::input_stride, &dft_node::input_distance>;
constexpr auto set_output_distance = set_howmany_field<&iotensor_item::output_stride, &dft_node::output_distance>;
constexpr auto set_number_of_transforms = set_howmany_field<&iotensor_item::length, &dft_node::howmany>;

int32_t get_input_distance(dft_node* n, int64_t* out) {
  *out = n->howmany_tensor.items[0].input_stride;
  return 0;
}
int32_t get_output_distance(dft_node* n, int64_t* out) {
  *out = n->howmany_tensor.items[0].output_stride;
  return 0;
}
int32_t get_number_of_transforms(dft_node* n, int64_t* out) {
  *out = n->howmany_tensor.items[0].length;
  return 0;
}

// The services record and each of its hooks are optional; a missing one means that one thread is
// not forced.
int32_t single_thread_forced(const dft_node* n) {
  return n->services && n->services->single_thread && n->services->single_thread() != 0;
}
// A committed node answers the smaller of its own thread count and what the service reports now: 8
// threads with a service count of 4 give 4, and 2 threads give 2. Before commit the answer is the
// configured limit, where 0 means that commit will choose.
int32_t get_thread_limit(dft_node* n, int64_t* out) {
  if (n->commit_status == committed) {
    int32_t t = n->threads;
    const int32_t s = n->services && n->services->thread_count ? n->services->thread_count() : t;
    if (!(t < s)) t = n->services && n->services->thread_count ? n->services->thread_count() : t;
    *out = t;
  } else {
    *out = single_thread_forced(n) ? 1 : static_cast<int64_t>(n->thread_limit);
  }
  return 0;
}
// Zero is accepted and leaves the choice to commit. The node is not uncommitted, so a committed
// one keeps the thread count it resolved until the next commit.
int32_t set_thread_limit(dft_node* n, int64_t v) {
  if (v < 0) return status_inconsistent;
  n->thread_limit = single_thread_forced(n) ? 1 : static_cast<int32_t>(v);
  return 0;
}

int32_t static_dt_commit(dft_node* n);

// Normalizes copies of the user's tensors, so the getters go on reporting the layout as it was
// set.
int32_t static_dfti_commit(dft_node* n) {
  // An in-place complex transform has one layout, so mode 1 uses the input strides on both sides
  // and the output strides set by the user are ignored.
  const int32_t mode = (n->placement == inplace && n->forward_domain == complex_domain) ? 1 : 0;
  if (int32_t s = vek_dft_qj_Iotensor_copy(&n->committed_dims, &n->dims, mode)) return s;
  if (int32_t s = vek_dft_qj_Iotensor_copy(&n->committed_howmany, &n->howmany_tensor, mode)) return s;
  // Sorting gives backends one order to test: a 4 x 4 x 4 cube given with strides 16, 4, 1 arrives
  // as 1, 4, 16, which the tiny complex cube requires. Real nodes keep the order they were given;
  // the tiny real cube expects its unit-stride axis at item 0.
  if (n->forward_domain == complex_domain) {
    vek_dft_qj_Iotensor_sort(&n->committed_dims);
    vek_dft_qj_Iotensor_remove1(&n->committed_dims);
    vek_dft_qj_Iotensor_sort(&n->committed_howmany);
    vek_dft_qj_Iotensor_remove1(&n->committed_howmany);
    // Only the batch loops may be fused. Fusing transform dimensions would change the result,
    // since a 4 x 3 transform is not one of length 12.
    vek_dft_qj_Iotensor_compress(&n->committed_howmany);
  }
  return static_dt_commit(n);
}

// Takes the committed tensors as they stand and offers the node to the backends in list order. It
// does not uncommit the node itself; the cube backends do that when they take it, so a node they
// decline stays as it was.
int32_t static_dt_commit(dft_node* n) {
  n->committed_rank = n->committed_dims.count;
  // The flat fields mirror item 0 of each tensor, so both tensors must hold at least one item
  // here; removing the loops of length 1 respects that.
  n->length = n->committed_dims.items[0].length;
  n->input_stride = n->committed_dims.items[0].input_stride;
  n->output_stride = n->committed_dims.items[0].output_stride;
  n->howmany = n->committed_howmany.items[0].length;
  n->input_distance = n->committed_howmany.items[0].input_stride;
  n->output_distance = n->committed_howmany.items[0].output_stride;
  n->forward_scale = n->user_forward_scale;
  n->backward_scale = n->user_backward_scale;
  n->forward_scale_f = static_cast<float>(n->user_forward_scale);
  n->backward_scale_f = static_cast<float>(n->user_backward_scale);
  n->threads = n->thread_limit;
  // A limit of 0 takes the service's thread count, or 1 when there is no such hook.
  if (n->threads == 0) n->threads = n->services && n->services->thread_count ? n->services->thread_count() : 1;
  n->max_threads = n->services && n->services->max_threads ? n->services->max_threads() : 0;
  // A missing or empty list cannot commit the node: the next compute would call a null entry.
  if (!n->backend_list || !n->backend_list[0]) return status_inconsistent;
  int32_t answer = status_decline;
  int32_t first_failure = 0;
  // The list ends at a null entry and its order is the priority, since the first backend to answer
  // 0 keeps the node. Each one receives its own record, which the cube backends store as owner so
  // that uncommit can find their detach.
  for (const dft_backend* const* b = n->backend_list; *b; ++b) {
    answer = (*b)->commit(*b, n);
    if (answer == 0) return 0;
    // A backend that failed after accepting says more than the declines after it.
    if (answer != status_decline && answer != status_decline_101 && first_failure == 0) first_failure = answer;
  }
  // Reached only when no backend took the node. Answers of decline, status_memory, decline return
  // status_memory; declines alone return status_inconsistent.
  if (first_failure != 0) return first_failure;
  return status_inconsistent;
}

// Works on a node in any state, including one never committed or only partly built, because each
// resource is tested before release and its pointer cleared afterwards.
void static_uncommit(dft_node* n) {
  // The chained node is unhooked first; its destroy runs its own uncommit, which releases the rest
  // of the chain in the same way.
  if (n->next) {
    dft_node* next = n->next;
    n->next = nullptr;
    next->destroy(next);
  }
  // The owner stays set after this call, so a repeated uncommit calls detach again, and a detach
  // has to accept a node it has already released.
  if (n->owner && n->owner->detach) n->owner->detach(n->owner, n);
  if (n->backend_data_2 && n->backend_data_2_free) {
    n->backend_data_2_free(n);
    n->backend_data_2 = nullptr;
    n->backend_data_2_free = nullptr;
  }
  n->workspace_bytes = 0;
  n->primitives_buffer_bytes = 0;
  n->real_codelet_format = 0;
  release_primitive_specs(n);
  // The loop variable is a reference to the pointer, so the node's own entries are nulled and a
  // second uncommit does not free them again.
  for (void*& b : n->buffers) {
    if (b) vek_serv_free(b);
    b = nullptr;
  }
  n->commit_status = not_committed;
  n->compute_forward = nullptr;
  n->compute_backward = nullptr;
  // Only this bit is cleared; the other flags outlive the commit.
  n->flags = static_cast<uint8_t>(n->flags & ~flag_direct_1d);
}

// Uncommit has to come first, as it reads the node's owner, chain and buffers, which are out of
// reach once the record is freed. The failure paths of creation and copying also come here, with
// tensors that may still be null.
void static_destroy(dft_node* n) {
  if (!n) return;
  if (n->uncommit) n->uncommit(n);
  vek_dft_qj_Iotensor_destroy(&n->dims);
  vek_dft_qj_Iotensor_destroy(&n->howmany_tensor);
  vek_dft_qj_Iotensor_destroy(&n->committed_dims);
  vek_dft_qj_Iotensor_destroy(&n->committed_howmany);
  vek_serv_free(n);
}

// The initializers are positional and must follow the member order of dft_methods. Several
// neighbours share a signature, such as the two distance getters, so exchanging them would still
// compile.
const dft_methods static_methods = {
    static_dfti_commit,   static_dt_commit,     get_input_strides,       get_output_strides,
    set_input_strides,    set_output_strides,   get_lengths,             get_name,
    set_name,             get_scale,            set_scale,               copy_node,
    get_input_distance,   get_output_distance,  get_number_of_transforms, set_input_distance,
    set_output_distance,  set_number_of_transforms, get_thread_limit,    set_thread_limit,
};

}  // namespace

// Builds an uncommitted node with default settings: in place, one transform, scales of 1.0 and
// dense strides. The caller's pointer is written only on success.
VEK_API int32_t vek_dft_qj_dfti_create_node(dft_node** out, int32_t precision, int32_t domain, int32_t rank,
                                            const int64_t* lengths) {
  if (rank < 0) return status_invalid;
  // Zero and negative lengths are refused before anything is allocated.
  for (int32_t i = 0; i < rank; ++i)
    if (lengths[i] <= 0) return status_invalid;
  auto* n = static_cast<dft_node*>(vek_serv_calloc(1, sizeof(dft_node), 16));
  if (!n) return status_memory;
  n->precision = precision;
  n->services = vek_serv_dft_services();
  n->forward_domain = domain;
  // These pointers are set before the first tensor is allocated because every later failure cleans
  // up through destroy.
  n->uncommit = static_uncommit;
  n->destroy = static_destroy;
  n->methods = &static_methods;
  n->rank = rank;
  if (vek_dft_qj_Iotensor_create(&n->dims, rank) != 0) {
    n->destroy(n);
    return status_memory;
  }
  for (int32_t i = 0; i < rank; ++i) n->dims.items[i] = {lengths[i], unset_stride, unset_stride};
  if (vek_dft_qj_Iotensor_create(&n->howmany_tensor, 1) != 0) {
    n->destroy(n);
    return status_memory;
  }
  n->howmany_tensor.items[0] = {1, 0, 0};
  n->ordering = ordered;
  n->complex_storage = complex_complex;
  n->real_storage = real_real;
  n->conjugate_even_storage = complex_real;
  n->packed_format = ccs_format;
  n->placement = inplace;
  n->transpose = no_transpose;
  n->howmany = 1;
  n->workspace_setting = workspace_allow;
  n->commit_status = not_committed;
  n->magic = node_magic;
  n->user_threads = 1;
  n->user_forward_scale = 1.0;
  n->user_backward_scale = 1.0;
  // Default strides are dense with the first dimension fastest: lengths {4, 3, 2} get strides 1,
  // 4, 12 on both sides.
  int64_t p_in = 1, p_out = 1;
  for (int32_t i = 0; i < rank; ++i) {
    iotensor_item& it = n->dims.items[i];
    if (it.input_stride == unset_stride) it.input_stride = p_in;
    if (it.output_stride == unset_stride) it.output_stride = p_out;
    p_in = it.length * it.input_stride;
    p_out = it.length * it.output_stride;
  }
  // The committed tensors exist from creation on, which lets the distance and count setters write
  // to them before any commit.
  if (vek_dft_qj_Iotensor_copy(&n->committed_dims, &n->dims, 0) != 0 ||
      vek_dft_qj_Iotensor_copy(&n->committed_howmany, &n->howmany_tensor, 0) != 0) {
    n->destroy(n);
    return status_memory;
  }
  *out = n;
  // A cache size hook already present in the services record is kept; only an empty entry is
  // filled.
  if (n->services && !n->services->cache_size) n->services->cache_size = default_cache_size;
  return 0;
}

// Copies up to the string's end or the smaller of size and 198 characters, whichever comes first;
// the terminating zero itself is not copied.
VEK_API int32_t vek_dft_qj_dfti_get_version_string(char* buffer, uint64_t size) {
  char local[200] = {};
  vek_serv_get_version_string_c(local, 198);
  const uint64_t limit = size < 198 ? size : 198;
  for (uint64_t i = 0; i < limit && local[i] != 0; ++i) buffer[i] = local[i];
  return 0;
}

namespace vek::dft {

// The list is stored by pointer, not copied, so it has to outlive the node, whose every commit
// walks it again. Rank 0, which plain creation lets through, is refused here.
int32_t create_with_list(dft_node** out, int32_t precision, int32_t domain, int32_t rank, const int64_t* lengths,
                         const dft_backend* const* list) {
  if (!out) return status_inconsistent;
  if (rank <= 0) return status_invalid;
  if (int32_t s = vek_dft_qj_dfti_create_node(out, precision, domain, rank, lengths)) return s;
  (*out)->backend_list = list;
  return 0;
}

}  // namespace vek::dft
