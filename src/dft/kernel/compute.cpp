// Compute entries of complex descriptors, one template over precision, direction, rank class and
// placement. An entry takes the chain's work buffer (4096-byte aligned, `workspace_bytes` long, none
// when that is 0), runs one path (direct 1-D slot, direct 2-D pass, serial driver, the fast pair or
// the threading layer) and releases the buffer before it answers. It writes nothing in the node,
// so several threads may compute with one committed descriptor at once.
#include "common/scratch.hpp"
#include "dft/dft_node.hpp"
#include "dft/kernel/f_dft/drivers.hpp"
#include "dft/kernel/f_dft/engine.hpp"

using namespace vek::dft;

namespace {

// Compile-time choice that decides whether run may try the fast pair: only the `one` instances
// contain that branch, so an md entry goes from the serial test straight to the threading layer.
enum class rank_class { one, many };
enum class place { in, out };

// Maps a precision to the node's fast pair, its 2-D pass slot and the threading entries, so run
// can be written once. Both specialisations must offer the same four members.
template <class R> struct slots;
template <> struct slots<double> {
  template <way W> static kernel_1d_fn fast(const dft_node* n) { return W == way::forward ? n->z_fast_forward : n->z_fast_backward; }
  static void* pass2d(const dft_node* n) { return n->z2d_fn; }
  template <way W> static int32_t par(dft_node** h, void* p, void* w) {
    return W == way::forward ? vek_dft_compute_forward_z_par(h, p, w) : vek_dft_compute_backward_z_par(h, p, w);
  }
  template <way W> static int32_t par_out(dft_node** h, void* i, void* o, void* w) {
    return W == way::forward ? vek_dft_compute_forward_z_out_par(h, i, o, w) : vek_dft_compute_backward_z_out_par(h, i, o, w);
  }
};
template <> struct slots<float> {
  template <way W> static kernel_1d_fn fast(const dft_node* n) { return W == way::forward ? n->c_fast_forward : n->c_fast_backward; }
  static void* pass2d(const dft_node* n) { return n->c2d_fn; }
  template <way W> static int32_t par(dft_node** h, void* p, void* w) {
    return W == way::forward ? vek_dft_compute_forward_c_par(h, p, w) : vek_dft_compute_backward_c_par(h, p, w);
  }
  template <way W> static int32_t par_out(dft_node** h, void* i, void* o, void* w) {
    return W == way::forward ? vek_dft_compute_forward_c_out_par(h, i, o, w) : vek_dft_compute_backward_c_out_par(h, i, o, w);
  }
};

using pass2d_in = int32_t (*)(void*, const int64_t*, const int64_t*, kernel_1d_fn, kernel_1d_fn, dft_node*, void*);
using pass2d_out = int32_t (*)(void*, void*, const int64_t*, const int64_t*, const int64_t*, const int64_t*, kernel_1d_fn,
                               kernel_1d_fn, dft_node*, void*);

// Tries the paths in a fixed order and the first match answers: direct 1-D, direct 2-D, serial,
// fast pair, threads. K and P come from the entry's name and are not checked against the node, so
// the committed node must match the entry it is called through.
template <class R, way W, rank_class K, place P>
int32_t run(dft_node* node, void* a, void* b, void* c, void* d, void* w) {
  using E = engine<R>;
  using S = slots<R>;
  // The meaning of a to d depends on storage. Split storage reads a and b as the real and
  // imaginary input parts, c and d as the output parts; otherwise a is the input, b the output,
  // and c and d are ignored.
  const bool split = node->complex_storage == real_real;
  R* pair_in[2] = {nullptr, nullptr};
  R* pair_out[2] = {nullptr, nullptr};
  void* in;
  void* out;
  if (split) {
    // Offsets count single R values here, since each part is its own array; in the interleaved
    // branch they count whole complex elements of E::bytes.
    pair_in[0] = static_cast<R*>(a) + node->input_offset;
    pair_in[1] = static_cast<R*>(b) + node->input_offset;
    if constexpr (P == place::out) {
      pair_out[0] = static_cast<R*>(c) + node->output_offset;
      pair_out[1] = static_cast<R*>(d) + node->output_offset;
    }
    in = pair_in;
    // In place, both pointers name the same pair, so the kernel sees in == out exactly as it does
    // for interleaved data.
    out = P == place::in ? static_cast<void*>(pair_in) : static_cast<void*>(pair_out);
  } else {
    in = at(a, node->input_offset, E::bytes);
    out = P == place::in ? in : at(b, node->output_offset, E::bytes);
  }
  kernel_1d_fn k = E::template fn<W>(node);
  if (node->flags & flag_direct_1d) return k(in, out, node, w);
  // The slot is an untyped pointer and placement picks the signature it is cast to, so it must
  // hold a function of the matching kind. Strides go by address, straight from the two nodes.
  if (node->flags & flag_direct_2d) {
    dft_node* next = node->next;
    kernel_1d_fn k1 = E::template fn<W>(next);
    if constexpr (P == place::in)
      return reinterpret_cast<pass2d_in>(S::pass2d(node))(at(a, node->input_offset, E::bytes), &node->input_stride,
                                                          &next->input_stride, k, k1, node, w);
    else
      return reinterpret_cast<pass2d_out>(S::pass2d(node))(at(a, node->input_offset, E::bytes), at(b, node->output_offset, E::bytes),
                                                           &node->input_stride, &next->input_stride, &node->output_stride,
                                                           &next->output_stride, k, k1, node, w);
  }
  // Split data stay on the serial driver whatever the thread count is, because the threading
  // entries take one data pointer per side.
  if (node->threads == 1 || split) {
    if constexpr (P == place::in) return serial_in<R, W>(node, in, node->howmany, w);
    else return serial_out<R, W>(node, in, out, node->howmany, w);
  }
  if constexpr (K == rank_class::one) {
    // The fast pair handles a single transform only; a batch, or an empty slot, falls through to
    // the threading layer.
    if (node->howmany == 1 && S::template fast<W>(node)) {
      if (!node->backend_data_2) return status_internal;
      return S::template fast<W>(node)(in, out, node, w);
    }
  }
  // The threading entries take the address of a node pointer, so they get a local copy and the
  // caller's own pointer stays out of reach.
  dft_node* h = node;
  if constexpr (P == place::in) return S::template par<W>(&h, in, w);
  else return S::template par_out<W>(&h, in, out, w);
}

template <class R, way W, rank_class K, place P>
int32_t compute(dft_node* node, void* a, void* b, void* c, void* d) {
  // Owns the buffer for the whole call, so each return path of run releases it.
  vek::scratch work;
  if (node->workspace_bytes != 0) {
    work.adopt(vek_serv_allocate(static_cast<size_t>(node->workspace_bytes), 4096));
    if (!work) return status_memory;
  }
  return run<R, W, K, P>(node, a, b, c, d, work.get());
}

}  // namespace

// Pastes the entry name from its parts: fwd, d, 1d and i give vek_dft_qj_compute_fwd_d_c2c_1d_i,
// which calls compute<double, way::forward, rank_class::one, place::in>. All entries share one
// signature, so in-place interleaved calls simply leave b, c and d unused.
#define VEK_DFT_COMPUTE(dir, W, p, R, rk, K, m, P)                                                            \
  VEK_API int32_t vek_dft_qj_compute_##dir##_##p##_c2c_##rk##_##m(dft_node* n, void* a, void* b, void* c, void* d) { \
    return compute<R, way::W, rank_class::K, place::P>(n, a, b, c, d);                                       \
  }
#define VEK_DFT_COMPUTE_PREC(p, R)                                          \
  VEK_DFT_COMPUTE(fwd, forward, p, R, 1d, one, i, in)                       \
  VEK_DFT_COMPUTE(bwd, backward, p, R, 1d, one, i, in)                      \
  VEK_DFT_COMPUTE(fwd, forward, p, R, 1d, one, o, out)                      \
  VEK_DFT_COMPUTE(bwd, backward, p, R, 1d, one, o, out)                     \
  VEK_DFT_COMPUTE(fwd, forward, p, R, md, many, i, in)                      \
  VEK_DFT_COMPUTE(bwd, backward, p, R, md, many, i, in)                     \
  VEK_DFT_COMPUTE(fwd, forward, p, R, md, many, o, out)                     \
  VEK_DFT_COMPUTE(bwd, backward, p, R, md, many, o, out)
VEK_DFT_COMPUTE_PREC(d, double)
VEK_DFT_COMPUTE_PREC(s, float)
#undef VEK_DFT_COMPUTE_PREC
#undef VEK_DFT_COMPUTE
