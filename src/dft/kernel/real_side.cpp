// The descriptor layer's side of real transforms: the real commit cores, the complex transform of
// the later nodes of a real chain, and the sixteen real compute entries.
//
// The cores give a node the real codelets when its length is a power of two from 2 to 64 and the
// head's first strides are both 1, and the primitives' real adapters otherwise. The compute
// entries run the direct 1-D path (one transform of unit strides on one thread) or the serial
// drivers of the real engine: the packed-format drivers for complex-real storage, the
// complex-storage drivers for complex-complex storage; a node committed for several threads goes
// to the threading layer's real entries, which split the batch over the threads through the same
// drivers (the result does not depend on the thread count).
#include "common/scratch.hpp"
#include "dft/dft_node.hpp"
#include "dft/kernel/node_internal.hpp"
#include "dft/kernel/real/real_engine.hpp"

using namespace vek::dft;

namespace {

// These three enums serve only as template arguments, so direction, rank class and placement are
// settled at compile time and each combination becomes its own function.
enum class way { forward, backward };
enum class rank_class { one, many };
enum class place { in, out };

// Maps a precision to its node fields and kernel functions, so that real_core and real_compute are
// written once. The two specialisations must offer the same members with the same meaning, since
// the shared code calls them by name.
template <class R> struct real_facts;
template <> struct real_facts<double> {
  static constexpr bool single = false;
  // The rules take the node's own max_threads as the limit; real_core treats a nonzero result as a
  // status and stops the commit with it.
  static int32_t rule_1d(dft_node* n) { return vek_dft_qj_threaded_mode_definition_d_r2c_1d(n, n->max_threads); }
  static int32_t rule_md(dft_node* n) { return vek_dft_qj_threaded_mode_definition_d_r2c_md(n, n->max_threads); }
  static void set_pair(dft_node* q) { q->d1d_forward = vek_dft_qj_xzors_fwd_rtocomplex_64f, q->d1d_backward = vek_dft_qj_xzors_inv_complextor_64f; }
  static int32_t real_init(dft_node* q, dft_node* h, int64_t i) { return vek_dft_qj_z_zor_real_init(q, h, i); }
  static int32_t complex_part(dft_node** q, dft_node* h) { return vek_dft_qj_complex_for_real_dft_d(q, h); }
  // Reads the fields that set_pair writes; real_compute calls through the result only on the
  // direct 1-D path.
  template <way W> static kernel_1d_fn fn(const dft_node* n) { return W == way::forward ? n->d1d_forward : n->d1d_backward; }
  static void set_codelets(dft_node* q) { vek_dft_qj_set_codelet_df(q), vek_dft_qj_set_codelet_db(q); }
  // The drivers are stored as untyped pointers, so whoever calls them must cast back to the exact
  // signature of the driver chosen here. The choice depends on the storage at commit time.
  static void set_2d(dft_node* h) {
    const bool cc = h->conjugate_even_storage == complex_complex;
    h->d2d_forward = reinterpret_cast<void*>(cc ? vek_dft_qj_xdzzdft2d : vek_dft_qj_xdzdft2d);
    h->d2d_backward = reinterpret_cast<void*>(cc ? vek_dft_qj_xzzddft2d : vek_dft_qj_xzddft2d);
  }
  // One data pointer is enough: packed storage in place has the result start where the input
  // starts.
  template <way W> static int32_t packed_in(dft_node* q, void* d, int64_t h, void* w) {
    return W == way::forward ? vek_dft_qj_xdforward(q, d, h, w) : vek_dft_qj_xdbackward(q, d, h, w);
  }
  template <way W> static int32_t packed_out(dft_node* q, void* i, void* o, int64_t h, void* w) {
    return W == way::forward ? vek_dft_qj_xdforward_out(q, i, o, h, w) : vek_dft_qj_xdbackward_out(q, i, o, h, w);
  }
  // Two pointers even in place, because the input and output offsets count different units (reals
  // on one side, complex values on the other) and are turned into addresses separately.
  template <way W> static int32_t complex_in(dft_node* q, void* i, void* o, int64_t h, void* w) {
    return W == way::forward ? vek_dft_qj_xdzforward(q, i, o, h, w) : vek_dft_qj_xzdbackward(q, i, o, h, w);
  }
  template <way W> static int32_t complex_out(dft_node* q, void* i, void* o, int64_t h, void* w) {
    return W == way::forward ? vek_dft_qj_xdzforward_out(q, i, o, h, w) : vek_dft_qj_xzdbackward_out(q, i, o, h, w);
  }
  // Storage is a run-time choice and is tested first; direction and placement are template
  // arguments. Both data pointers are passed in every case, in place too.
  template <way W, bool Out> static int32_t par(dft_node** h, bool cce, void* i, void* o, void* w) {
    if (cce) {
      if constexpr (W == way::forward) return Out ? vek_dft_compute_forward_dz_out_par(h, i, o, w) : vek_dft_compute_forward_dz_par(h, i, o, w);
      else return Out ? vek_dft_compute_backward_zd_out_par(h, i, o, w) : vek_dft_compute_backward_zd_par(h, i, o, w);
    }
    if constexpr (W == way::forward) return Out ? vek_dft_compute_forward_d_out_par(h, i, o, w) : vek_dft_compute_forward_d_par(h, i, o, w);
    else return Out ? vek_dft_compute_backward_d_out_par(h, i, o, w) : vek_dft_compute_backward_d_par(h, i, o, w);
  }
};
template <> struct real_facts<float> {
  static constexpr bool single = true;
  static int32_t rule_1d(dft_node* n) { return vek_dft_qj_threaded_mode_definition_s_r2c_1d(n, n->max_threads); }
  static int32_t rule_md(dft_node* n) { return vek_dft_qj_threaded_mode_definition_s_r2c_md(n, n->max_threads); }
  static void set_pair(dft_node* q) { q->s1d_forward = vek_dft_qj_xzors_fwd_rtocomplex_32f, q->s1d_backward = vek_dft_qj_xzors_inv_complextor_32f; }
  static int32_t real_init(dft_node* q, dft_node* h, int64_t i) { return vek_dft_qj_c_zor_real_init(q, h, i); }
  static int32_t complex_part(dft_node** q, dft_node* h) { return vek_dft_qj_complex_for_real_dft_c(q, h); }
  template <way W> static kernel_1d_fn fn(const dft_node* n) { return W == way::forward ? n->s1d_forward : n->s1d_backward; }
  static void set_codelets(dft_node* q) { vek_dft_qj_set_codelet_sf(q), vek_dft_qj_set_codelet_sb(q); }
  static void set_2d(dft_node* h) {
    const bool cc = h->conjugate_even_storage == complex_complex;
    h->s2d_forward = reinterpret_cast<void*>(cc ? vek_dft_qj_xsccdft2d : vek_dft_qj_xscdft2d);
    h->s2d_backward = reinterpret_cast<void*>(cc ? vek_dft_qj_xccsdft2d : vek_dft_qj_xcsdft2d);
  }
  template <way W> static int32_t packed_in(dft_node* q, void* d, int64_t h, void* w) {
    return W == way::forward ? vek_dft_qj_xsforward(q, d, h, w) : vek_dft_qj_xsbackward(q, d, h, w);
  }
  template <way W> static int32_t packed_out(dft_node* q, void* i, void* o, int64_t h, void* w) {
    return W == way::forward ? vek_dft_qj_xsforward_out(q, i, o, h, w) : vek_dft_qj_xsbackward_out(q, i, o, h, w);
  }
  template <way W> static int32_t complex_in(dft_node* q, void* i, void* o, int64_t h, void* w) {
    return W == way::forward ? vek_dft_qj_xscforward(q, i, o, h, w) : vek_dft_qj_xcsbackward(q, i, o, h, w);
  }
  template <way W> static int32_t complex_out(dft_node* q, void* i, void* o, int64_t h, void* w) {
    return W == way::forward ? vek_dft_qj_xscforward_out(q, i, o, h, w) : vek_dft_qj_xcsbackward_out(q, i, o, h, w);
  }
  template <way W, bool Out> static int32_t par(dft_node** h, bool cce, void* i, void* o, void* w) {
    if (cce) {
      if constexpr (W == way::forward) return Out ? vek_dft_compute_forward_sc_out_par(h, i, o, w) : vek_dft_compute_forward_sc_par(h, i, o, w);
      else return Out ? vek_dft_compute_backward_cs_out_par(h, i, o, w) : vek_dft_compute_backward_cs_par(h, i, o, w);
    }
    if constexpr (W == way::forward) return Out ? vek_dft_compute_forward_s_out_par(h, i, o, w) : vek_dft_compute_forward_s_par(h, i, o, w);
    else return Out ? vek_dft_compute_backward_s_out_par(h, i, o, w) : vek_dft_compute_backward_s_par(h, i, o, w);
  }
};

// In place with complex-complex storage the offsets and the strides after the first must pair
// reals with complex values: one of each pair twice the other.
bool inconsistent_ri_cce(const dft_node* n) {
  // Zero offsets pass, since 0 == 2 * 0. A real offset of 4 pairs with a complex offset of 2, and
  // either side may be the larger, so one test covers both directions.
  const int64_t a = n->input_offset, b = n->output_offset;
  if (!(b == 2 * a || a == 2 * b)) return true;
  // Starts at 1, so the first strides are never compared here and a node with a single dimension
  // is judged by its offsets alone.
  for (int32_t k = 1; k < n->dims.count; ++k) {
    const int64_t s = n->dims.items[k].input_stride, t = n->dims.items[k].output_stride;
    if (!(t == 2 * s || s == 2 * t)) return true;
  }
  return false;
}

// Declared ahead of its definition because the table below takes its addresses and real_core,
// which also comes first, uses the table.
template <class R, way W, rank_class K, place P> int32_t real_compute(dft_node*, void*, void*, void*, void*);

template <class R, rank_class K> struct entries {
  // The order is a contract with real_core: in place before out of place, and forward before
  // backward within each, so index 2 is the out-of-place forward entry and 3 the backward one.
  static constexpr compute_fn e[4] = {real_compute<R, way::forward, K, place::in>, real_compute<R, way::backward, K, place::in>,
                                      real_compute<R, way::forward, K, place::out>, real_compute<R, way::backward, K, place::out>};
};

// Commits the chain from the head: checks the layout, applies the threading rule, prepares each
// node in turn, then installs the compute entries on the head. Returns 0 or the first failing
// status; the compute entries are written only after every node has succeeded.
template <class R, rank_class C> int32_t real_core(dft_node* head) {
  using F = real_facts<R>;
  if (head->placement == inplace && head->conjugate_even_storage == complex_complex && inconsistent_ri_cce(head))
    return status_inconsistent;
  if (int32_t s = C == rank_class::one ? F::rule_1d(head) : F::rule_md(head)) return s;
  dft_node* q = head;
  // Stops at the end of the chain or after committed_rank nodes, whichever comes first.
  for (int32_t i = 0; q && i < head->committed_rank; ++i, q = q->next) {
    // The head's settings overwrite those of each later node; for i == 0 the node is the head and
    // the assignments change nothing. Length and strides are not copied, as they belong to the
    // node's own dimension.
    q->input_offset = head->input_offset, q->output_offset = head->output_offset;
    q->input_distance = head->input_distance, q->output_distance = head->output_distance;
    q->precision = head->precision, q->forward_domain = head->forward_domain, q->ordering = head->ordering;
    q->complex_storage = head->complex_storage, q->real_storage = head->real_storage;
    q->conjugate_even_storage = head->conjugate_even_storage, q->packed_format = head->packed_format;
    q->howmany = head->howmany, q->placement = head->placement, q->workspace_setting = head->workspace_setting;
    q->transpose = head->transpose, q->core_setting_a = head->core_setting_a, q->core_setting_b = head->core_setting_b;
    q->chain_index = i;
    if (C == rank_class::many && head->conjugate_even_storage != complex_complex && q->committed_rank >= 3)
      return status_unimplemented;
    // Later nodes receive a complex transform in addition to the real one set up below; the two
    // use separate function fields. The call gets the address of a copy, so the loop's q cannot be
    // moved by it.
    if (i >= 1) {
      dft_node* v = q;
      if (int32_t s = F::complex_part(&v, head)) return s;
    }
    // CCE is a layout of complex-complex storage only, for the one-dimensional core.
    if (C == rank_class::one && head->packed_format == cce_format && head->conjugate_even_storage == complex_real) {
      head->uncommit(head);
      return status_unimplemented;
    }
    // The cast turns a negative length into a huge value, which the upper bound of 64 then
    // rejects.
    const uint64_t n = static_cast<uint64_t>(q->length);
    // The strides tested are the head's, also for later nodes. With both equal to 1, length 32
    // takes the codelets, while 48 or 128 goes to the primitives; with a stride of 2, length 32
    // does so too.
    if (is_pow2(n) && n >= 2 && n <= 64 && head->input_stride == 1 && head->output_stride == 1) {
      // The codelets need no record and no buffer.
      F::set_codelets(q);
      q->commit_status = committed;
      continue;
    }
    F::set_pair(q);
    if (!real_prims(q, F::single)) {
      // The chain goes back whole through the head (clearing q's `next` first would lose the
      // nodes after it).
      head->uncommit(head);
      return status_unimplemented;
    }
    q->uses_primitives = 1;
    // Needs the function pair and the primitives from the steps above; a nonzero status leaves
    // before the node is marked committed.
    if (int32_t s = F::real_init(q, head, i)) return s;
    q->commit_status = committed;
    // The head keeps the maximum, not the sum: needs of 1024 and 4096 bytes give 4096.
    // real_compute allocates one buffer of that size per call.
    if (q->primitives_buffer_bytes > head->workspace_bytes) head->workspace_bytes = q->primitives_buffer_bytes;
  }
  if (head->committed_rank == 2) F::set_2d(head);
  // Offset of the placement's pair in the entry table: 0 and 1 in place, 2 and 3 out of place.
  const int m = head->placement == inplace ? 0 : 2;
  // A chain of rank 1 committed through the multidimensional core still gets the one-dimensional
  // entries.
  const compute_fn* e = (C == rank_class::one || head->committed_rank == 1) ? entries<R, rank_class::one>::e
                                                                             : entries<R, rank_class::many>::e;
  head->compute_forward = e[m];
  head->compute_backward = e[m + 1];
  // The number of data pointers a compute call uses: in place, real_compute ignores the second.
  head->nioargs = head->placement == inplace ? 1 : 2;
  head->commit_status = committed;
  return 0;
}

// Allocates the workspace, turns the offsets into addresses, then picks a route: direct kernel,
// threaded entry, or serial driver by storage. K is not read in the body; it only keeps the 1-D
// and multidimensional entries distinct functions. The last two arguments are unused.
template <class R, way W, rank_class K, place P>
int32_t real_compute(dft_node* node, void* a, void* b, void*, void*) {
  using F = real_facts<R>;
  // Declared at function scope so that the buffer outlives the kernel calls in the return
  // statements below.
  vek::scratch work;
  if (node->workspace_bytes != 0) {
    work.adopt(vek_serv_allocate(static_cast<size_t>(node->workspace_bytes), 4096));
    if (!work) return status_memory;
  }
  const bool cce = node->conjugate_even_storage == complex_complex;
  // Offsets count elements of their own side, so each needs its own size: for double, 8 bytes per
  // real and 16 per complex value.
  const int64_t cbytes = 2 * static_cast<int64_t>(sizeof(R)), rbytes = sizeof(R);
  auto* base_a = static_cast<unsigned char*>(a);
  // In place, b is never looked at and both addresses derive from a.
  auto* base_b = static_cast<unsigned char*>(P == place::in ? a : b);
  void* in;
  void* out;
  // In double precision, in place with complex-complex storage, offsets 4 and 2 give 4 * 8 and 2 *
  // 16, both 32 bytes, so input and output start together.
  if constexpr (W == way::forward) {
    in = base_a + node->input_offset * rbytes;
    // Packed storage in place takes the input address as it is and ignores output_offset.
    if (cce) out = base_b + node->output_offset * cbytes;
    else out = P == place::in ? in : base_b + node->output_offset * rbytes;
  } else {
    in = base_a + node->input_offset * (cce ? cbytes : rbytes);
    // The mirror of the forward case: the output is real, so its offset counts reals, and packed
    // storage in place again reuses the input address.
    out = (P == place::in && !cce) ? in : base_b + node->output_offset * rbytes;
  }
  // Tested before the thread count, so a node with this flag runs the direct kernel even if
  // threads is above 1. No batch count is passed: this path is for one transform.
  if (node->flags & flag_direct_1d) return F::template fn<W>(node)(in, out, node, work.get());
  // The threaded entries take a pointer to the node pointer; a local copy is handed over so that
  // node itself is not exposed.
  if (node->threads > 1) {
    dft_node* h = node;
    return F::template par<W, P == place::out>(&h, cce, in, out, work.get());
  }
  if (!cce) {
    if constexpr (P == place::in) return F::template packed_in<W>(node, in, node->howmany, work.get());
    else return F::template packed_out<W>(node, in, out, node->howmany, work.get());
  }
  if constexpr (P == place::in) return F::template complex_in<W>(node, in, out, node->howmany, work.get());
  else return F::template complex_out<W>(node, in, out, node->howmany, work.get());
}

}  // namespace

// Gives the node its complex kernels and initialises them according to the head's forward domain,
// so a complex head is served too. The head's workspace grows only after a successful
// initialisation, and never shrinks.
VEK_API int32_t vek_dft_qj_complex_for_real_dft_d(dft_node** qp, dft_node* head) {
  dft_node* q = *qp;
  q->uses_primitives = 1;
  q->z1d_backward = vek_dft_qj_xzors_inv_64fc;
  q->z1d_forward = vek_dft_qj_xzors_fwd_64fc;
  const int32_t s = head->forward_domain == complex_domain ? vek_dft_qj_zor_init_d_c2c(q, head) : vek_dft_qj_zor_init_d_r2c(q, head);
  if (s) return s;
  if (q->primitives_buffer_bytes > head->workspace_bytes) head->workspace_bytes = q->primitives_buffer_bytes;
  return 0;
}
VEK_API int32_t vek_dft_qj_complex_for_real_dft_c(dft_node** qp, dft_node* head) {
  dft_node* q = *qp;
  // Single precision sets the mark only for powers of two: length 16 sets it, length 12 leaves the
  // field as it was. The double version sets it for every length.
  if (is_pow2(static_cast<uint64_t>(q->length))) q->uses_primitives = 1;
  q->c1d_backward = vek_dft_qj_xzors_inv_32fc;
  q->c1d_forward = vek_dft_qj_xzors_fwd_32fc;
  const int32_t s = head->forward_domain == complex_domain ? vek_dft_qj_zor_init_s_c2c(q, head) : vek_dft_qj_zor_init_s_r2c(q, head);
  if (s) return s;
  if (q->primitives_buffer_bytes > head->workspace_bytes) head->workspace_bytes = q->primitives_buffer_bytes;
  return 0;
}

// The rank class chosen here decides the threading rule, which storage and format combinations are
// refused, and which entry table is used.
VEK_API int32_t vek_dft_qj_commit_descriptor_core_d_r2c_1d(dft_node* h) { return real_core<double, rank_class::one>(h); }
VEK_API int32_t vek_dft_qj_commit_descriptor_core_d_r2c_md(dft_node* h) { return real_core<double, rank_class::many>(h); }
VEK_API int32_t vek_dft_qj_commit_descriptor_core_s_r2c_1d(dft_node* h) { return real_core<float, rank_class::one>(h); }
VEK_API int32_t vek_dft_qj_commit_descriptor_core_s_r2c_md(dft_node* h) { return real_core<float, rank_class::many>(h); }

// The arguments fwd, d, 1d and i, for example, form vek_dft_qj_compute_fwd_d_r2c_1d_i. The commit
// cores store the real_compute instantiations directly, not these exported wrappers, so a change
// in behaviour belongs in the template.
#define VEK_DFT_REAL_COMPUTE(dir, W, p, R, rk, K, m, P)                                                        \
  VEK_API int32_t vek_dft_qj_compute_##dir##_##p##_r2c_##rk##_##m(dft_node* n, void* a, void* b, void* c, void* d) { \
    return real_compute<R, way::W, rank_class::K, place::P>(n, a, b, c, d);                                   \
  }
// Two directions, two placements and two rank classes make eight entries per precision; the suffix
// i or o must agree with the place argument beside it.
#define VEK_DFT_REAL_COMPUTE_PREC(p, R)                      \
  VEK_DFT_REAL_COMPUTE(fwd, forward, p, R, 1d, one, i, in)   \
  VEK_DFT_REAL_COMPUTE(bwd, backward, p, R, 1d, one, i, in)  \
  VEK_DFT_REAL_COMPUTE(fwd, forward, p, R, 1d, one, o, out)  \
  VEK_DFT_REAL_COMPUTE(bwd, backward, p, R, 1d, one, o, out) \
  VEK_DFT_REAL_COMPUTE(fwd, forward, p, R, md, many, i, in)  \
  VEK_DFT_REAL_COMPUTE(bwd, backward, p, R, md, many, i, in) \
  VEK_DFT_REAL_COMPUTE(fwd, forward, p, R, md, many, o, out) \
  VEK_DFT_REAL_COMPUTE(bwd, backward, p, R, md, many, o, out)
VEK_DFT_REAL_COMPUTE_PREC(d, double)
VEK_DFT_REAL_COMPUTE_PREC(s, float)
#undef VEK_DFT_REAL_COMPUTE_PREC
#undef VEK_DFT_REAL_COMPUTE
