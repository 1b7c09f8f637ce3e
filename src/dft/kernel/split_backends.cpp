// Split-storage backends (real parts and imaginary parts in two arrays). Two decompositions
// reduce every split problem to one dimension over one repetition level: as2s_n_m makes one child
// per dimension (the first pass from input to output with the user's scales, every later one in
// place on the output), as2s_1_m removes the last repetition level and loops over it. The
// single-dimension backends ds2s_1_1 and ss2s_1_1 then share the m transforms among the tasks of
// the service table's parallel run, gathering strided transforms into scratch rows and scattering
// them back; each task scales its rows when the factor is not exactly 1.
#include <cstring>

#include "common/scratch.hpp"
#include "common/serv.h"
#include "dft/dft_node.hpp"
#include "dft/kernel/node_internal.hpp"
#include "dft/kernel/prim.hpp"

using namespace vek::dft;

namespace {

// Size of one real number, not of a complex pair, because the two parts live in separate arrays.
// Offsets and strides are counted in these elements.
int64_t element_bytes(const dft_node* n) { return n->precision == single_precision ? 4 : 8; }
unsigned char* adv(void* p, int64_t elements, int64_t bytes) { return static_cast<unsigned char*>(p) + elements * bytes; }

// Called as the last step of each commit, once everything that can fail has succeeded, so a node
// is marked committed only with a complete record behind it. In-place entries take two pointers,
// out-of-place entries four.
void set_entries(dft_node* node, compute_fn fi, compute_fn bi, compute_fn fo, compute_fn bo) {
  if (node->placement == inplace) node->compute_forward = fi, node->compute_backward = bi, node->nioargs = 2;
  else node->compute_forward = fo, node->compute_backward = bo, node->nioargs = 4;
  node->commit_status = committed;
}

// The child takes over precision and domain only. The caller must still set its storage,
// placement, backend list, scales, thread settings, strides and repetition levels before
// committing it.
int32_t new_child(const dft_node* node, int64_t length, dft_node** out) {
  return vek_dft_qj_dfti_create_node(out, node->precision, node->forward_domain, 1, &length);
}

// ---- as2s_1_m ----
struct loop_record {
  // The removed repetition level: how many times the child runs, and the distances in elements
  // between consecutive runs.
  int64_t count, idist, odist;
  dft_node* child;
};

// Runs the child once per step of the removed level, on the calling thread. In place, the output
// pointers stay null and only the input pair advances. The first failing run ends the loop, and
// runs already finished keep their results.
template <bool Forward, bool Out> int32_t loop_compute(dft_node* node, void* a, void* b, void* c, void* d) {
  auto* r = static_cast<loop_record*>(node->backend_data);
  const int64_t e = element_bytes(node);
  // The child is typeless here, since precision is known only at run time, so pointers move in
  // bytes: an offset of 3 doubles advances by 24.
  unsigned char *ire = adv(a, node->input_offset, e), *iim = adv(b, node->input_offset, e);
  unsigned char *ore = Out ? adv(c, node->output_offset, e) : nullptr, *oim = Out ? adv(d, node->output_offset, e) : nullptr;
  dft_node* ch = r->child;
  for (int64_t i = 0; i < r->count; ++i) {
    compute_fn f = Forward ? ch->compute_forward : ch->compute_backward;
    if (int32_t s = f(ch, ire, iim, ore, oim)) return s;
    ire += r->idist * e, iim += r->idist * e;
    if (Out) ore += r->odist * e, oim += r->odist * e;
  }
  return 0;
}

// Takes one-dimensional split nodes with at least two repetition levels. The child gets one level
// fewer, so a node with three levels can pass through this backend twice before a single level is
// left for split_commit.
int32_t loop_commit(const dft_backend* self, dft_node* node) {
  if (node->forward_domain != complex_domain || node->complex_storage != real_real || node->committed_dims.count != 1 ||
      node->committed_howmany.count < 2 || (node->flags & flag_inner_node))
    return status_decline;
  if (node->owner != self) node->uncommit(node);
  // Ownership is taken before anything is allocated, because loop_detach refuses a node owned by
  // another backend and so could not release a half-built record after a later failure.
  node->owner = self;
  if (!node->backend_data) {
    node->backend_data = vek_serv_calloc(1, sizeof(loop_record), 16);
    if (!node->backend_data) return status_memory;
  }
  auto* r = static_cast<loop_record*>(node->backend_data);
  // The record is zero-filled, so a null child means none has been made yet. A repeated commit
  // keeps the existing child and overwrites its settings below.
  if (!r->child)
    if (int32_t s = new_child(node, node->committed_dims.items[0].length, &r->child)) return s;
  dft_node* c = r->child;
  c->complex_storage = real_real;
  c->placement = node->placement;
  c->backend_list = node->backend_list;
  c->user_forward_scale = node->user_forward_scale, c->user_backward_scale = node->user_backward_scale;
  c->thread_limit = node->thread_limit, c->user_threads = node->user_threads;
  if (vek_dft_qj_Iotensor_copy(&c->committed_howmany, &node->committed_howmany, 0) ||
      vek_dft_qj_Iotensor_copy(&c->committed_dims, &node->committed_dims, 0))
    return status_memory;
  // The level is read from the child's copy before the count drops, leaving the node's own tensor
  // untouched. Levels of 4, 8 and 16 give a loop of 16 over a child that repeats 4 by 8.
  const iotensor_item last = c->committed_howmany.items[c->committed_howmany.count - 1];
  r->count = last.length, r->idist = last.input_stride, r->odist = last.output_stride;
  --c->committed_howmany.count;
  if (int32_t s = c->methods->dt_commit(c)) return s;
  set_entries(node, loop_compute<true, false>, loop_compute<false, false>, loop_compute<true, true>, loop_compute<false, true>);
  return 0;
}

// Also handles a record whose commit stopped early, where the child may be null. The child goes
// before the record, which holds the pointer to it.
int32_t loop_detach(const dft_backend* self, dft_node* node) {
  if (node->owner != self) return status_internal;
  node->compute_forward = node->compute_backward = nullptr;
  node->commit_status = not_committed;
  if (auto* r = static_cast<loop_record*>(node->backend_data)) {
    if (r->child) r->child->destroy(r->child);
    vek_serv_free(r);
  }
  node->backend_data = nullptr;
  return 0;
}

// ---- as2s_n_m ----
struct dims_record {
  // Number of slots in children. A slot can be null when a commit failed before reaching it, so
  // detach tests each one.
  int32_t count;
  dft_node** children;
};

// Runs the passes in dimension order, each over the whole data set. Out of place, only pass 0
// reads the input and the rest rework the output, so the order matters. In place, ore and oim are
// the input pointers and every pass takes the two-pointer call.
template <bool Forward, bool Out> int32_t dims_compute(dft_node* node, void* a, void* b, void* c, void* d) {
  auto* r = static_cast<dims_record*>(node->backend_data);
  const int64_t e = element_bytes(node);
  void *ire = adv(a, node->input_offset, e), *iim = adv(b, node->input_offset, e);
  void *ore = Out ? adv(c, node->output_offset, e) : ire, *oim = Out ? adv(d, node->output_offset, e) : iim;
  for (int32_t i = 0; i < r->count; ++i) {
    dft_node* ch = r->children[i];
    compute_fn f = Forward ? ch->compute_forward : ch->compute_backward;
    const int32_t s = (Out && i == 0) ? f(ch, ire, iim, ore, oim) : f(ch, ore, oim, nullptr, nullptr);
    if (s) return s;
  }
  return 0;
}

// Builds one child per dimension, each a one-dimensional transform repeated over all the other
// dimensions and the node's own levels. Children from an earlier commit are reused slot by slot,
// so recommitting with another rank has to grow or trim the array first.
int32_t dims_commit(const dft_backend* self, dft_node* node) {
  if (node->forward_domain != complex_domain || node->complex_storage != real_real || (node->flags & flag_inner_node) ||
      node->committed_dims.count == 1)
    return status_decline;
  const int32_t r = node->committed_dims.count;
  if (node->owner != self) node->uncommit(node);
  node->owner = self;
  if (!node->backend_data) {
    node->backend_data = vek_serv_calloc(1, sizeof(dims_record), 16);
    if (!node->backend_data) return status_memory;
  }
  auto* rec = static_cast<dims_record*>(node->backend_data);
  // Growing moves the old children into a zero-filled array and leaves the new slots null, which
  // makes the loop below create them. The old count is still needed here and in the trimming loop,
  // so it is replaced only afterwards.
  if (!rec->children || rec->count < r) {
    auto* fresh = static_cast<dft_node**>(vek_serv_calloc(static_cast<size_t>(r), sizeof(dft_node*), 16));
    if (!fresh) return status_memory;
    if (rec->children) {
      for (int32_t i = 0; i < rec->count; ++i) fresh[i] = rec->children[i];
      vek_serv_free(rec->children);
    }
    rec->children = fresh;
  }
  for (int32_t i = r; i < rec->count; ++i)
    if (rec->children[i]) rec->children[i]->destroy(rec->children[i]), rec->children[i] = nullptr;
  rec->count = r;
  for (int32_t i = 0; i < r; ++i) {
    const iotensor_item dim = node->committed_dims.items[i];
    if (!rec->children[i])
      if (int32_t s = new_child(node, dim.length, &rec->children[i])) return s;
    dft_node* c = rec->children[i];
    c->complex_storage = real_real;
    c->backend_list = node->backend_list;
    // The passes multiply together, so the factor may enter only once. With 1/64 on both passes of
    // an 8 by 8 transform the result would be scaled by 1/4096.
    c->user_forward_scale = i == 0 ? node->user_forward_scale : 1.0;
    c->user_backward_scale = i == 0 ? node->user_backward_scale : 1.0;
    c->thread_limit = node->thread_limit, c->user_threads = node->user_threads;
    c->committed_dims.count = 1;
    c->committed_dims.items[0] = dim;
    // The dimensions come first in the joined tensor, so index i still names this child's own
    // dimension, and setting its length to 1 stops it from counting as a repetition. For 8 by 16
    // repeated 3 times, child 0 has length 8 over 16 and 3, child 1 length 16 over 8 and 3.
    if (int32_t s = vek_dft_qj_Iotensor_join(&c->committed_howmany, &node->committed_dims, &node->committed_howmany)) return s;
    c->committed_howmany.items[i].length = 1;
    vek_dft_qj_Iotensor_remove1(&c->committed_howmany);
    if (node->placement == not_inplace && i == 0) {
      c->placement = not_inplace;
    } else {
      c->placement = inplace;
      // This pass finds its data already in the output layout, so the output strides have to serve
      // for reading as well, both along the transform and between repetitions.
      c->committed_dims.items[0].input_stride = c->committed_dims.items[0].output_stride;
      for (int32_t k = 0; k < c->committed_howmany.count; ++k)
        c->committed_howmany.items[k].input_stride = c->committed_howmany.items[k].output_stride;
    }
    // Runs after the strides are final, since it works on the levels as they stand. A child still
    // left with several levels can be taken by the loop backend, because split_commit accepts
    // exactly one.
    vek_dft_qj_Iotensor_sort(&c->committed_howmany);
    vek_dft_qj_Iotensor_compress(&c->committed_howmany);
    if (int32_t s = c->methods->dt_commit(c)) return s;
  }
  set_entries(node, dims_compute<true, false>, dims_compute<false, false>, dims_compute<true, true>, dims_compute<false, true>);
  return 0;
}

// Frees the children, then the array, then the record, each while the pointer to it is still
// reachable. A record without an array, left by a failed allocation, is accepted.
int32_t dims_detach(const dft_backend* self, dft_node* node) {
  if (node->owner != self) return status_internal;
  node->compute_forward = node->compute_backward = nullptr;
  node->commit_status = not_committed;
  if (auto* r = static_cast<dims_record*>(node->backend_data)) {
    for (int32_t i = 0; i < r->count; ++i)
      if (r->children && r->children[i]) r->children[i]->destroy(r->children[i]);
    if (r->children) vek_serv_free(r->children);
    vek_serv_free(r);
  }
  node->backend_data = nullptr;
  return 0;
}

// ---- ds2s_1_1 / ss2s_1_1 ----
template <class R> struct split_record {
  // The primitive's handle, owned by the record. It is rebuilt only when length, flag or pref
  // differ from the values stored beside it.
  void* spec;
  int64_t length;
  int32_t flag;
  int32_t pref;
  // Size of the work buffer the primitive asks for. Every task allocates its own, so tasks do not
  // share it; zero means none.
  int32_t buffer_bytes;
  int64_t m, is, os, idist, odist;
  // Factors the worker still has to apply; 1 when the primitive scales by itself.
  R forward_factor, backward_factor;
  // Transforms per block, elements per scratch row of one part, and the amount of parallelism
  // passed to parallel_run.
  int64_t w, row_length, request;
};

// Lives on the stack of split_compute and is read by all tasks at once, so the workers must not
// write to it.
template <class R> struct split_context {
  dft_node* node;
  split_record<R>* rec;
  R *ire, *iim, *ore, *oim;
  bool forward;
  R factor;
};

// Copies rows transforms of n elements into contiguous rows. Here step separates rows in the
// target, s separates elements of one source transform, and d separates source transforms. scatter
// takes the same layout the other way.
template <class R> void gather(int64_t n, int64_t rows, R* bre, R* bim, int64_t step, const R* dre, const R* dim, int64_t s, int64_t d) {
  if constexpr (sizeof(R) == 8) vek_dft_qj_gather_dd_dd(n, rows, bre, bim, step, dre, dim, s, d);
  else vek_dft_qj_gather_ss_ss(n, rows, bre, bim, step, dre, dim, s, d);
}
template <class R> void scatter(int64_t n, int64_t rows, const R* bre, const R* bim, int64_t step, R* dre, R* dim, int64_t s, int64_t d) {
  if constexpr (sizeof(R) == 8) vek_dft_qj_scatter_dd_dd(n, rows, bre, bim, step, dre, dim, s, d);
  else vek_dft_qj_scatter_ss_ss(n, rows, bre, bim, step, dre, dim, s, d);
}
template <class R> void scale(int64_t n, R* re, R* im, R f) {
  // An exact comparison: a factor even slightly off 1 is applied, and so is a NaN.
  if (!(f == R(1))) {
    if constexpr (sizeof(R) == 8) vek_dft_qj_scal_dd(n, re, im, f);
    else vek_dft_qj_scal_ss(n, re, im, f);
  }
}

// Gives task ithr its contiguous range of the m transforms. With w above 1 the range starts on a
// multiple of w, so no block is split between tasks. Trailing tasks may receive a count of zero
// with first beyond m, so count must be tested before first is used.
void share(int64_t ithr, int64_t nthr, int64_t m, int64_t w, int64_t* first, int64_t* count) {
  if (nthr <= 1) {
    *first = 0, *count = m;
    return;
  }
  if (w == 1) {
    // The chunk is m/nthr rounded up: 10 transforms on 4 tasks give 3, 3, 3 and 1, while 5 on 4
    // give 2, 2, 1 and 0.
    const int64_t c = (m - 1) / nthr + 1, full = m / c;
    *first = ithr * c;
    *count = ithr < full ? c : (ithr == full ? m - full * c : 0);
    return;
  }
  // The same split in whole blocks: m = 20, w = 8 and 2 tasks make B = 3 and c = 2, so task 0 gets
  // 16 transforms and task 1 starts at 16 with 8.
  const int64_t B = (m - 1) / w + 1, c = ((m - 1) / w) / nthr + 1, full = B / c;
  *first = ithr * c * w;
  int64_t k = ithr < full ? c * w : (ithr == full ? (B - full * c) * w : 0);
  // Trims the last, partial block: in that example 16 + 8 exceeds 20, so 4 are taken off. For a
  // task past the end k can turn negative, hence the clamp that follows.
  if (m % w != 0 && *first + k > m) k -= w - m % w;
  *count = k < 0 ? 0 : k;
}

// One task of either placement; in place the output is the input.
template <class R, bool Out> int32_t worker(int64_t ithr, int64_t nthr, void* ctx) {
  auto* c = static_cast<split_context<R>*>(ctx);
  const split_record<R>* r = c->rec;
  const bool single = sizeof(R) == 4;
  const int64_t n = r->length;
  vek::scratch buffer;
  if (r->buffer_bytes != 0) {
    buffer.adopt(vek_serv_allocate(static_cast<size_t>(r->buffer_bytes), 64));
    if (!buffer) return status_memory;
  }
  int64_t first, count;
  share(ithr, nthr, r->m, r->w, &first, &count);
  if (count == 0) return 0;
  // In place, the output strides of the record are ignored and results return to the input's
  // positions.
  const int64_t os = Out ? r->os : r->is, odist = Out ? r->odist : r->idist;
  R* ire = c->ire + first * r->idist;
  R* iim = c->iim + first * r->idist;
  R* ore = (Out ? c->ore : c->ire) + first * odist;
  R* oim = (Out ? c->oim : c->iim) + first * odist;
  // Transforms one row and scales it while it is still contiguous, before any scatter. The
  // primitive's status is translated to the library's own codes.
  auto run = [&](const R* a, const R* b, R* x, R* y) -> int32_t {
    const int32_t s = prim::split_run(single, c->forward, a, b, x, y, r->spec, buffer.get());
    if (s) return vek_dft_qj_transfer_zor_vek_error(s);
    scale(n, x, y, c->factor);
    return 0;
  };
  // Both sides are contiguous, so each transform goes straight from source to destination and
  // needs no scratch rows.
  if (r->is == 1 && os == 1) {
    for (int64_t t = 0; t < count; ++t)
      if (int32_t s = run(ire + t * r->idist, iim + t * r->idist, ore + t * odist, oim + t * odist)) return s;
    return 0;
  }
  if (Out && r->is != 1 && os == 1) {
    // The output serves as the gather target.
    for (int64_t done = 0; done < count;) {
      const int64_t b = count - done < r->w ? count - done : r->w;
      gather<R>(n, b, ore + done * odist, oim + done * odist, odist, ire + done * r->idist, iim + done * r->idist, r->is, r->idist);
      for (int64_t k = 0; k < b; ++k) {
        R* x = ore + (done + k) * odist;
        R* y = oim + (done + k) * odist;
        if (int32_t s = run(x, y, x, y)) return s;
      }
      done += b;
    }
    return 0;
  }
  const int64_t rl = r->row_length;
  // Each row holds n real parts and then, rl elements further on, the imaginary parts. With rl =
  // 24, row 2 has its real parts at 96 and its imaginary parts at 120.
  vek::scratch block(static_cast<size_t>(rl * 2 * r->w) * sizeof(R), 64);
  if (!block) return status_memory;
  R* bre = block.as<R>();
  R* bim = bre + rl;
  for (int64_t done = 0; done < count;) {
    const int64_t b = count - done < r->w ? count - done : r->w;
    // Both sides advance by whole blocks: every block lands on its own transforms.
    const R* are = ire + done * r->idist;
    const R* aim = iim + done * r->idist;
    // A contiguous input needs no gather: the transform itself moves the data into the scratch
    // rows. This happens only out of place, since an in-place unit stride has already returned
    // above.
    if (r->is == 1) {
      for (int64_t k = 0; k < b; ++k)
        if (int32_t s = run(are + k * r->idist, aim + k * r->idist, bre + k * 2 * rl, bim + k * 2 * rl)) return s;
    } else {
      gather<R>(n, b, bre, bim, 2 * rl, are, aim, r->is, r->idist);
      for (int64_t k = 0; k < b; ++k)
        if (int32_t s = run(bre + k * 2 * rl, bim + k * 2 * rl, bre + k * 2 * rl, bim + k * 2 * rl)) return s;
    }
    scatter<R>(n, b, bre, bim, 2 * rl, ore + done * odist, oim + done * odist, os, odist);
    done += b;
  }
  return 0;
}

// The casts give typed pointers, so the offsets count elements here. Without a parallel service
// the worker runs as task 0 of 1 and covers all m transforms.
template <class R, bool Forward, bool Out> int32_t split_compute(dft_node* node, void* a, void* b, void* c, void* d) {
  auto* r = static_cast<split_record<R>*>(node->backend_data);
  split_context<R> ctx{node, r, static_cast<R*>(a) + node->input_offset, static_cast<R*>(b) + node->input_offset,
                       Out ? static_cast<R*>(c) + node->output_offset : nullptr,
                       Out ? static_cast<R*>(d) + node->output_offset : nullptr, Forward,
                       Forward ? r->forward_factor : r->backward_factor};
  dft_services* sv = node->services;
  if (sv && sv->parallel_run) return sv->parallel_run(r->request, worker<R, Out>, &ctx);
  return worker<R, Out>(0, 1, &ctx);
}

// Prepares the primitive and picks block width, row length and parallelism for the stride pattern.
// These choices follow the same cases as the branches of worker, so the two must change together.
template <class R> int32_t split_commit(const dft_backend* self, dft_node* node) {
  constexpr bool single = sizeof(R) == 4;
  if (node->precision != (single ? single_precision : double_precision) || node->forward_domain != complex_domain ||
      node->complex_storage != real_real || (node->flags & flag_inner_node) || node->committed_dims.count != 1 ||
      node->committed_howmany.count != 1)
    return status_decline;
  if (node->owner != self) node->uncommit(node);
  node->owner = self;
  if (!node->backend_data) {
    node->backend_data = vek_serv_calloc(1, sizeof(split_record<R>), 16);
    if (!node->backend_data) return status_memory;
  }
  auto* r = static_cast<split_record<R>*>(node->backend_data);
  const iotensor_item dim = node->committed_dims.items[0], hm = node->committed_howmany.items[0];
  const int64_t n = dim.length;
  int32_t flag = 8;
  vek_dft_qj_zor_can_scale(node, &flag);
  const int64_t n32 = static_cast<int64_t>(static_cast<int32_t>(n));
  if (r->length != n32 || r->flag != flag || r->pref != 0 || !r->spec) {
    // The handle is cleared right after it is freed, so that a failing init does not leave detach
    // a stale pointer to free again. The key fields are stored only after success.
    if (r->spec) prim::split_free(single, r->spec);
    r->spec = nullptr;
    int32_t bytes = 0;
    const int32_t s = prim::split_init(single, &r->spec, static_cast<int32_t>(n), flag, &bytes);
    if (s) return vek_dft_qj_transfer_zor_vek_error(s);
    r->length = n32, r->flag = flag, r->pref = 0, r->buffer_bytes = bytes;
  }
  r->m = hm.length, r->idist = hm.input_stride, r->odist = hm.output_stride;
  r->is = dim.input_stride, r->os = dim.output_stride;
  // With these flags the primitive applies the factor, and a second one in the worker would scale
  // twice.
  const bool scaled = flag == 1 || flag == 2 || flag == 4;
  r->forward_factor = scaled ? R(1) : static_cast<R>(node->user_forward_scale);
  r->backward_factor = scaled ? R(1) : static_cast<R>(node->user_backward_scale);
  const int64_t V = single ? 16 : 8, T = single ? 64 : 32;
  // Block width from the distance between transforms: in double precision, distances 1, 2, 3 and 5
  // give 8, 4, 2 and 1. A distance of 0 counts as 1, and the sign is ignored.
  auto width = [V](int64_t d) {
    const int64_t a = d < 0 ? -d : d;
    const int64_t w = V / (a > 1 ? a : 1);
    return w > 1 ? w : int64_t{1};
  };
  // Rounds up to an odd number of groups of V elements: in double precision both 16 and 17 become
  // 24, and 64 becomes 72. A group is 64 bytes in either precision, so every scratch row keeps the
  // block's alignment.
  auto padded = [V](int64_t x) {
    int64_t p = (x + V - 1) / V;
    if (p % 2 == 0) ++p;
    return p * V;
  };
  // Short transforms count by their total size: in double precision, 100 transforms of length 8
  // request 800 / 32 = 25, while those longer than 32 request one each.
  const int64_t direct = n <= T ? n * r->m / T : r->m;
  auto blocked = [r](int64_t w) { return r->m / w > 1 ? r->m / w : int64_t{1}; };
  const bool in_place = node->placement == inplace;
  if (in_place ? r->is == 1 : (r->is == 1 && r->os == 1)) {
    r->w = 1, r->row_length = 1, r->request = direct;
  } else if (in_place) {
    r->w = width(r->idist), r->row_length = padded(n), r->request = blocked(r->w);
  } else if (r->is == 1) {
    r->w = width(r->odist), r->row_length = padded(n), r->request = blocked(r->w);
  } else if (r->os == 1) {
    r->w = width(r->idist), r->row_length = 1, r->request = direct;
  } else {
    // Both sides are strided, so the wider of the two widths wins: distances 1 and 4 in double
    // precision give 8 and 2, and blocks of 8.
    const int64_t a = width(r->idist), b = width(r->odist);
    r->w = a > b ? a : b, r->row_length = padded(n), r->request = blocked(r->w);
  }
  set_entries(node, split_compute<R, true, false>, split_compute<R, false, false>, split_compute<R, true, true>,
              split_compute<R, false, true>);
  return 0;
}

// The primitive is freed with the precision it was created for, and before the record that holds
// its handle.
template <class R> int32_t split_detach(const dft_backend* self, dft_node* node) {
  if (node->owner != self) return status_internal;
  node->compute_forward = node->compute_backward = nullptr;
  node->commit_status = not_committed;
  if (auto* r = static_cast<split_record<R>*>(node->backend_data)) {
    if (r->spec) prim::split_free(sizeof(R) == 4, r->spec);
    vek_serv_free(r);
  }
  node->backend_data = nullptr;
  return 0;
}

}  // namespace

// The four accept disjoint sets of nodes: this one takes one dimension with several levels, the
// next any other rank than one, the last two one dimension with one level, told apart by
// precision.
VEK_API const dft_backend vek_dft_qj_bkd_as2s_1_m = {loop_commit, loop_detach};
VEK_API const dft_backend vek_dft_qj_bkd_as2s_n_m = {dims_commit, dims_detach};
VEK_API const dft_backend vek_dft_qj_bkd_ds2s_1_1 = {split_commit<double>, split_detach<double>};
VEK_API const dft_backend vek_dft_qj_bkd_ss2s_1_1 = {split_commit<float>, split_detach<float>};
