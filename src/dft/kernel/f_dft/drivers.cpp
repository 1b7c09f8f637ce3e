// Serial complex drivers: one committed complex chain on the calling thread, one template over
// precision, direction and placement. A driver walks the batch, the dimensions and the strides and
// hands contiguous rows to the nodes' 1-D functions, the batched passes and the 2-D passes; it
// computes nothing itself, so every row gets exactly the bits of its node's 1-D function.
//
// A row whose 1-D function fails is not scattered: the caller's data keep their old values there.
#include "common/scratch.hpp"
#include "dft/kernel/f_dft/drivers.hpp"
#include "dft/kernel/f_dft/engine.hpp"

namespace vek::dft {

namespace {

// Selects at compile time which strides and distances describe the result: the input ones in
// place, the output ones out of place.
enum class place { in, out };

// Block exponent of the column passes of rank 3 and higher, by precision, direction and
// placement, when the innermost stride is 1 (rules Z and C) and otherwise.
template <class R, way W, place P>
int32_t column_exponent(int64_t s0, int64_t q, int64_t a, int64_t b) {
  // Here q is the packed prefix length, a the length of dimension 1 and b that of dimension 2. A
  // packed 256 by 16 by 32 transform has q = 131072 and meets rule_z through its first half. A
  // packed 4 by 4 by 4 has q = 64 and meets rule_c.
  const bool rule_z = a <= 32 && ((b <= 32 && q >= 4096) || (q <= 16 && a <= 16 && b > 2048));
  const bool rule_c = a <= 32 && ((b <= 32 && q <= 128) || (q <= 16 && a <= 16 && b > 8192));
  if constexpr (engine<R>::is_double) {
    if (s0 != 1) return (W == way::backward && P == place::in) ? 2 : 3;
    return rule_z ? 2 : 3;
  } else {
    if (s0 != 1) return 3;
    // These two pairings take 4 at unit stride whatever the lengths are; only the other two
    // consult rule_c.
    if ((W == way::backward && P == place::in) || (W == way::forward && P == place::out)) return 4;
    return rule_c ? 3 : 4;
  }
}

// Per-dimension tables of rank 3 and more, in one block sized from the rank.
struct dim_table {
  // Owns the storage behind each table below. After a failed allocation the pointers are still
  // null, so block must be tested before any use.
  vek::scratch block;
  dft_node** node = nullptr;
  int64_t *n = nullptr, *is = nullptr, *os = nullptr, *prefix = nullptr, *idx = nullptr;
  explicit dim_table(int32_t r)
      : block(static_cast<size_t>(r) * (5 * sizeof(int64_t) + sizeof(dft_node*)), 64) {
    if (!block) return;
    n = block.as<int64_t>();
    is = n + r, os = is + r, prefix = os + r, idx = prefix + r;
    node = reinterpret_cast<dft_node**>(idx + r);
  }
};

// Rank 3 and more: planes of the two innermost dimensions, then every further dimension through
// batched column passes whose batch spans the packed prefix.
template <class R, way W, place P>
int32_t rank_n(dft_node* head, void* in, void* out, void* work) {
  using E = engine<R>;
  const int32_t r = head->committed_rank;
  dim_table t(r);
  if (!t.block) return status_memory;
  dft_node* q = head;
  // Copies the chain into the tables so later steps can index by dimension. A chain shorter than
  // its committed rank is an internal error, caught before any data are touched.
  for (int32_t d = 0; d < r; ++d, q = q->next) {
    if (!q) return status_internal;
    t.node[d] = q, t.n[d] = q->length, t.is[d] = q->input_stride, t.os[d] = q->output_stride, t.idx[d] = 0;
  }
  // Strides of the array that holds the result, used by every pass after the planes.
  const int64_t* S = P == place::in ? t.is : t.os;
  int64_t p = 1;
  for (int32_t d = 0; d < r; ++d) t.prefix[d] = p *= t.n[d];
  // J is the last dimension up to which the data are packed. Lengths 4, 5, 6 with strides 1, 4, 20
  // give J = 2; a stride of 24 for the last makes 6 * 24 = 144 differ from 120, so J stays 1.
  int32_t J = 0;
  for (int32_t d = 1; d < r; ++d) {
    if (t.n[d] * S[d] != t.prefix[d] * S[0]) break;
    J = d;
  }
  int64_t* idx = t.idx;
  int64_t* prefix = t.prefix;
  kernel_1d_fn k0 = E::template fn<W>(t.node[0]), k1 = E::template fn<W>(t.node[1]);
  // Planes in odometer order over dimensions 2 .. r-1.
  const int64_t planes = head->total_length / (t.n[0] * t.n[1]);
  // The first phase transforms dimensions 0 and 1 of every plane. Out of place it also moves the
  // data, so the column passes that follow need only the output.
  for (int64_t pl = 0; pl < planes; ++pl) {
    int64_t ioff = 0, ooff = 0;
    for (int32_t d = 2; d < r; ++d) ioff += idx[d] * t.is[d], ooff += idx[d] * t.os[d];
    int32_t s;
    if constexpr (P == place::in) {
      s = pass_2d<R>(at(in, ioff, E::bytes), &t.is[0], &t.is[1], k0, k1, head, work);
    } else if constexpr (W == way::forward) {
      s = pass_2d_out<R>(at(in, ioff, E::bytes), at(out, ooff, E::bytes), &t.is[0], &t.is[1], &t.os[0], &t.os[1], k0, k1,
                         head, work);
    } else {
      // Backward out of place: the plane is copied into the output row by row, then transformed
      // there in place.
      for (int64_t i1 = 0; i1 < t.n[1]; ++i1) {
        // Each row goes from input strides to output strides, leaving the input unchanged.
        const void* src = at(in, ioff + i1 * t.is[1], E::bytes);
        void* dst = at(out, ooff + i1 * t.os[1], E::bytes);
        if constexpr (E::is_double) vek_dft_qj_dft_zcopy(&t.n[0], src, &t.is[0], dst, &t.os[0]);
        else vek_dft_qj_dft_ccopy(&t.n[0], src, &t.is[0], dst, &t.os[0]);
      }
      // The plane now lives in the output, so both strides come from the output table.
      s = pass_2d<R>(at(out, ooff, E::bytes), &t.os[0], &t.os[1], k0, k1, head, work);
    }
    if (s) return s;
    // Advances the plane position: dimension 2 runs fastest and a wrapped index carries into the
    // next.
    for (int32_t d = 2; d < r; ++d) {
      if (++idx[d] < t.n[d]) break;
      idx[d] = 0;
    }
  }
  void* data = P == place::in ? in : out;
  // One exponent serves every column pass; it depends on the first three lengths and the packed
  // prefix, not on m.
  const int32_t e = column_exponent<R, W, P>(S[0], prefix[J], t.n[1], t.n[2]);
  // The second phase takes one further dimension at a time, in place on the result. It must follow
  // the planes, because out of place the output is not filled until they are done.
  for (int32_t m = 2; m < r; ++m) {
    if (t.n[m] == 1) continue;
    // The batch covers dimensions 0 to g, which are packed and all below m. For a packed 4 by 5 by
    // 6 by 7, m = 2 gives g = 1, a batch of 20 and 840 / (6 * 20) = 7 batches; m = 3 gives g = 2,
    // a batch of 120 and a single call.
    const int32_t g = m - 1 < J ? m - 1 : J;
    const int64_t batch = prefix[g];
    kernel_1d_fn km = E::template fn<W>(t.node[m]);
    // Odometer over the dimensions above g except m; each position is one batch.
    for (int32_t d = 0; d < r; ++d) idx[d] = 0;
    const int64_t batches = head->total_length / (t.n[m] * batch);
    for (int64_t bi = 0; bi < batches; ++bi) {
      int64_t off = 0;
      for (int32_t d = g + 1; d < r; ++d)
        if (d != m) off += idx[d] * S[d];
      if (int32_t s = batched_copy<R>(at(data, off, E::bytes), S[m], at(data, off, E::bytes), S[m], km, t.node[m], batch,
                                      S[0], S[0], e, work))
        return s;
      // Steps to the next batch. Dimension m is passed over because batched_copy itself runs along
      // it.
      for (int32_t d = g + 1; d < r; ++d) {
        if (d == m) continue;
        if (++idx[d] < t.n[d]) break;
        idx[d] = 0;
      }
    }
  }
  return 0;
}

// Split storage (rank 1 only): rows of real and imaginary parts moved together.
template <class R, way W, place P>
int32_t split_driver(dft_node* head, R* const* in, R* const* out, int64_t howmany, void* work) {
  using E = engine<R>;
  // Other ranks are refused before anything is allocated or read.
  if (head->committed_rank != 1) return status_unimplemented;
  const int64_t n = head->length, is = head->input_stride, os = head->output_stride;
  const int64_t idist = head->input_distance, odist = P == place::in ? idist : head->output_distance;
  kernel_1d_fn k = E::template fn<W>(head);
  const int align = block_alignment();
  // The result's stride alone decides. A contiguous output can serve as the work area itself, even
  // when the input is strided.
  const bool need_block = P == place::in ? is != 1 : os != 1;
  vek::scratch block;
  R* bre = nullptr;
  R* bim = nullptr;
  if (need_block) {
    // Room for both parts plus align bytes, which is the most that aligning the second part can
    // cost.
    block.adopt(vek_serv_allocate(static_cast<size_t>(2 * n * sizeof(R) + align), align));
    if (!block) return status_memory;
    bre = block.as<R>();
    // Rounds down from one alignment step past the real part, which keeps the parts apart and the
    // imaginary part aligned; align must be a power of two. With n = 5 doubles, align = 64 and an
    // aligned bre, (40 + 64) & ~63 = 64, and the imaginary part ends at byte 104 of the 144
    // allocated.
    const uintptr_t im = (reinterpret_cast<uintptr_t>(bre) + n * sizeof(R) + align) & ~static_cast<uintptr_t>(align - 1);
    bim = reinterpret_cast<R*>(im);
  }
  R* const ire = in[0];
  R* const iim = in[1];
  R* const ore = P == place::in ? in[0] : out[0];
  R* const oim = P == place::in ? in[1] : out[1];
  for (int64_t t = 0; t < howmany; ++t) {
    R* a_re = ire + t * idist;
    R* a_im = iim + t * idist;
    R* b_re = ore + t * odist;
    R* b_im = oim + t * odist;
    if (!need_block) {
      // In place and contiguous: the same pair serves as input and output.
      if constexpr (P == place::in) {
        R* pair[2] = {a_re, a_im};
        if (int32_t s = k(pair, pair, head, work)) return s;
      } else if (is == 1) {
        // Both sides are contiguous, so the 1-D function reads one pair and writes the other with
        // no copy.
        R* ip[2] = {a_re, a_im};
        R* op[2] = {b_re, b_im};
        if (int32_t s = k(ip, op, head, work)) return s;
      } else {
        // Strided input with contiguous output: the parts are gathered straight into their final
        // place and transformed there.
        E::gather_part(n, 1, b_re, 0, a_re, is, 0);
        E::gather_part(n, 1, b_im, 0, a_im, is, 0);
        R* op[2] = {b_re, b_im};
        if (int32_t s = k(op, op, head, work)) return s;
      }
      continue;
    }
    // The remaining cases go through the block. A failure returns before the scatter, so this
    // transform's destination keeps its old values while earlier ones stay done.
    E::gather_part(n, 1, bre, 0, a_re, is, 0);
    E::gather_part(n, 1, bim, 0, a_im, is, 0);
    R* pair[2] = {bre, bim};
    if (int32_t s = k(pair, pair, head, work)) return s;
    E::scatter_part(n, 1, bre, 0, P == place::in ? a_re : b_re, P == place::in ? is : os, 0);
    E::scatter_part(n, 1, bim, 0, P == place::in ? a_im : b_im, P == place::in ? is : os, 0);
  }
  return 0;
}

// Common body of all serial entries. It applies no offsets, so in and out must already point at
// the first element. Batches of adjacent rank 1 or 2 transforms go through batched passes;
// everything else runs one transform at a time and stops at the first failure.
template <class R, way W, place P>
int32_t driver(dft_node* head, void* in, void* out, int64_t howmany, void* work) {
  using E = engine<R>;
  // For split storage in and out are not data but arrays of two part pointers, hence the cast
  // before any address is formed from them.
  if (head->complex_storage == real_real)
    return split_driver<R, W, P>(head, static_cast<R* const*>(in), static_cast<R* const*>(out), howmany, work);
  const int32_t r = head->committed_rank;
  const int64_t n0 = head->length, is0 = head->input_stride, os0 = head->output_stride;
  const int64_t idist = head->input_distance, odist = head->output_distance;
  kernel_1d_fn k0 = E::template fn<W>(head);
  // Distance 1 means equal elements of successive transforms are neighbours, so the whole batch
  // can be treated as adjacent columns. Out of place this must hold on both sides.
  const bool unit_distance = P == place::in ? idist == 1 : (idist == 1 && odist == 1);
  if (unit_distance && n0 != 1 && (r == 1 || r == 2)) {
    // Double takes exponent 2 for howmany = 1000 and n0 = 16, but 3 for n0 = 64. Float takes 3 for
    // howmany = 50, and for howmany = 1000 it takes 3 with n0 = 32 and 4 with n0 = 64.
    if (r == 1) return batched_copy<R>(in, is0, P == place::in ? in : out, P == place::in ? is0 : os0, k0, head, howmany,
                                       idist, P == place::in ? idist : odist,
                                       E::is_double ? ((howmany > 16384 || n0 > 32) ? 3 : 2)
                                                    : ((howmany < 64 || (howmany <= 32768 && n0 <= 32)) ? 3 : 4),
                                       work);
    dft_node* n1 = head->next;
    kernel_1d_fn k1 = E::template fn<W>(n1);
    // One batched pass: howmany adjacent 1-D transforms along the given node's dimension. The
    // exponent follows the rule of the rank 1 case, but with this node's length.
    auto mult = [&](dft_node* node, void* a, void* b, int64_t s_in, int64_t s_out, int64_t di, int64_t dout,
                    kernel_1d_fn k) {
      const int64_t n = node->length;
      const int32_t e = E::is_double ? ((howmany > 16384 || n > 32) ? 3 : 2)
                                     : ((howmany < 64 || (howmany <= 32768 && n <= 32)) ? 3 : 4);
      return batched_copy<R>(a, s_in, b, s_out, k, node, howmany, di, dout, e, work);
    };
    if constexpr (P == place::in) {
      // Dimension 0 is finished for the whole batch before dimension 1 starts. Lengths 3 and 4
      // with howmany = 10 make 4 calls along dimension 0, then 3 along dimension 1, each covering
      // 10 transforms.
      for (int64_t i1 = 0; i1 < n1->length; ++i1)
        if (int32_t s = mult(head, at(in, i1 * n1->input_stride, E::bytes), at(in, i1 * n1->input_stride, E::bytes), is0,
                             is0, idist, idist, k0))
          return s;
      for (int64_t i0 = 0; i0 < n0; ++i0)
        if (int32_t s = mult(n1, at(in, i0 * is0, E::bytes), at(in, i0 * is0, E::bytes), n1->input_stride,
                             n1->input_stride, n1->input_distance, n1->input_distance, k1))
          return s;
    } else {
      // The first pass reads the input and writes the output, so it alone needs both sets of
      // strides.
      for (int64_t i1 = 0; i1 < n1->length; ++i1)
        if (int32_t s = mult(head, at(in, i1 * n1->input_stride, E::bytes), at(out, i1 * n1->output_stride, E::bytes),
                             is0, os0, idist, odist, k0))
          return s;
      // The second pass runs in place on the output with node 1's output strides.
      for (int64_t i0 = 0; i0 < n0; ++i0)
        if (int32_t s = mult(n1, at(out, i0 * os0, E::bytes), at(out, i0 * os0, E::bytes), n1->output_stride,
                             n1->output_stride, n1->output_distance, n1->output_distance, k1))
          return s;
    }
    return 0;
  }
  if (howmany <= 0) return 0;
  for (int64_t t = 0; t < howmany; ++t) {
    void* a = at(in, t * idist, E::bytes);
    void* b = P == place::in ? a : at(out, t * odist, E::bytes);
    int32_t s = 0;
    if (r == 1) {
      if constexpr (P == place::in) {
        // A contiguous row is transformed where it lies; a strided one needs the block below,
        // which is released after each transform.
        if (is0 == 1) {
          s = k0(a, a, head, work);
        } else {
          vek::scratch block(static_cast<size_t>(n0 * E::bytes), block_alignment());
          if (!block) return status_memory;
          E::gather(n0, 1, block.get(), 0, a, is0, 0);
          s = k0(block.get(), block.get(), head, work);
          // The scatter depends on success, so a failed transform leaves the caller's row as it
          // was. The status is returned after the branches join.
          if (s == 0) E::scatter(n0, 1, block.get(), 0, a, is0, 0);
        }
      } else {
        // The direct call from input to output needs unit strides on both sides and an ordering
        // other than backward_scrambled. With that ordering the row is first copied to the output
        // and transformed there in place.
        if (os0 == 1 && is0 == 1 && head->ordering != backward_scrambled) {
          s = k0(a, b, head, work);
        } else if (os0 == 1) {
          E::gather(n0, 1, b, 0, a, is0, 0);
          s = k0(b, b, head, work);
        } else {
          // A strided output cannot hold the row contiguously, so a temporary block does, even if
          // the input stride is 1.
          vek::scratch block(static_cast<size_t>(n0 * E::bytes), block_alignment());
          if (!block) return status_memory;
          E::gather(n0, 1, block.get(), 0, a, is0, 0);
          s = k0(block.get(), block.get(), head, work);
          if (s == 0) E::scatter(n0, 1, block.get(), 0, b, os0, 0);
        }
      }
    } else if (r == 2) {
      dft_node* n1 = head->next;
      if constexpr (P == place::in)
        s = pass_2d<R>(a, &head->input_stride, &n1->input_stride, k0, E::template fn<W>(n1), head, work);
      else
        s = pass_2d_out<R>(a, b, &head->input_stride, &n1->input_stride, &head->output_stride, &n1->output_stride, k0,
                           E::template fn<W>(n1), head, work);
    } else {
      s = rank_n<R, W, P>(head, a, b, work);
    }
    // The first failure ends the batch: later transforms are not started and earlier results
    // remain.
    if (s) return s;
  }
  return 0;
}

}  // namespace

// Passing data as both input and output lets one driver signature serve both placements.
template <class R, way W>
int32_t serial_in(dft_node* head, void* data, int64_t howmany, void* work) {
  return driver<R, W, place::in>(head, data, data, howmany, work);
}
template <class R, way W>
int32_t serial_out(dft_node* head, void* in, void* out, int64_t howmany, void* work) {
  return driver<R, W, place::out>(head, in, out, howmany, work);
}
// The templates are defined in this file, so callers elsewhere, such as the compute entries, link
// against these instances. A new precision or direction needs its own lines here.
template int32_t serial_in<double, way::forward>(dft_node*, void*, int64_t, void*);
template int32_t serial_in<double, way::backward>(dft_node*, void*, int64_t, void*);
template int32_t serial_in<float, way::forward>(dft_node*, void*, int64_t, void*);
template int32_t serial_in<float, way::backward>(dft_node*, void*, int64_t, void*);
template int32_t serial_out<double, way::forward>(dft_node*, void*, void*, int64_t, void*);
template int32_t serial_out<double, way::backward>(dft_node*, void*, void*, int64_t, void*);
template int32_t serial_out<float, way::forward>(dft_node*, void*, void*, int64_t, void*);
template int32_t serial_out<float, way::backward>(dft_node*, void*, void*, int64_t, void*);

}  // namespace vek::dft

using namespace vek::dft;

// C entries over the same templates, with direction and placement fixed by the name and the batch
// count supplied by the caller rather than read from the node.
#define VEK_DFT_DRIVERS(p, R)                                                                                         \
  VEK_API int32_t vek_dft_qj_x##p##forward(dft_node* node, void* data, int64_t howmany, void* work) {                 \
    return serial_in<R, way::forward>(node, data, howmany, work);                                                    \
  }                                                                                                                   \
  VEK_API int32_t vek_dft_qj_x##p##backward(dft_node* node, void* data, int64_t howmany, void* work) {                \
    return serial_in<R, way::backward>(node, data, howmany, work);                                                   \
  }                                                                                                                   \
  VEK_API int32_t vek_dft_qj_x##p##forward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work) {    \
    return serial_out<R, way::forward>(node, in, out, howmany, work);                                                \
  }                                                                                                                   \
  VEK_API int32_t vek_dft_qj_x##p##backward_out(dft_node* node, void* in, void* out, int64_t howmany, void* work) {   \
    return serial_out<R, way::backward>(node, in, out, howmany, work);                                               \
  }
// The letter follows the x in each name: vek_dft_qj_xzforward is double, vek_dft_qj_xcforward is
// float.
VEK_DFT_DRIVERS(z, double)
VEK_DFT_DRIVERS(c, float)
#undef VEK_DFT_DRIVERS
