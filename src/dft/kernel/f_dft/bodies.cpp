// Per-thread bodies of the complex engine: the threading layer gives each thread its share of
// one pass (a first transform and a count, or a range of the split dimension) and calls one of
// these. Two-dimensional bodies: rows along the node's dimension (_c_, in place and out of place)
// and along its next node's dimension (_r_). Multi-dimensional bodies: every 1-D transform along
// one dimension D >= 1 of the share (1_nd), or the planes of dimensions 0 and 1 (2_nd). One
// template per family over precision; like the drivers they move data and call the nodes' 1-D
// functions, nothing else, so a share gives the bits the serial driver gives on the same rows.
// A transform whose function fails is not scattered back.
#include "common/scratch.hpp"
#include "dft/kernel/f_dft/engine.hpp"
#include "dft/kernel/node_internal.hpp"

namespace vek::dft {

namespace {

// In-place transforms along the node's own dimension: stride separates the elements of a row,
// distance separates the first elements of neighbouring rows, both in complex elements. The first
// non-zero status ends the share, and rows finished before it stay transformed.
template <class R>
int32_t rows_c(void* data, int64_t stride, int64_t distance, int64_t count, kernel_1d_fn k, dft_node* node, void* work) {
  using E = engine<R>;
  const int64_t n = node->length;
  // Contiguous rows need no copy, so the 1-D function works directly on the caller's data.
  if (stride == 1) {
    for (int64_t i = 0; i < count; ++i) {
      void* row = at(data, i * distance, E::bytes);
      if (int32_t s = k(row, row, node, work)) return s;
    }
    return 0;
  }
  // Double precision moves one row at a time through a buffer of n elements, reused for each row.
  if constexpr (E::is_double) {
    vek::scratch buf(static_cast<size_t>(n * E::bytes), block_alignment());
    if (!buf) return status_memory;
    for (int64_t i = 0; i < count; ++i) {
      void* row = at(data, i * distance, E::bytes);
      E::gather(n, 1, buf.get(), 0, row, stride, 0);
      if (int32_t s = k(buf.get(), buf.get(), node, work)) return s;
      E::scatter(n, 1, buf.get(), 0, row, stride, 0);
    }
    return 0;
  } else {
    // This must come before B is computed: with count 0, B would be 0 and the block loop's test 0
    // + 0 <= 0 would hold forever.
    if (count == 0) return 0;
    // Up to 8 rows share the buffer. Each starts r elements after the last, where r is n rounded
    // up to a multiple of 8: n = 13 gives 20 & ~7 = 16, and n = 16 stays 16.
    const int64_t B = count < 8 ? count : 8, r = (n + 7) & ~int64_t{7};
    vek::scratch buf(static_cast<size_t>(B * r * E::bytes), 64);
    if (!buf) return status_memory;
    unsigned char* b = static_cast<unsigned char*>(buf.get());
    int64_t i = 0;
    // Handles one block: gather all its rows, transform each in the buffer, then scatter them
    // together. If one row fails, nothing of that block is written back, not even rows that
    // succeeded. It advances i itself, so the loops below have no step of their own.
    auto run = [&](int64_t rows) -> int32_t {
      void* first = at(data, i * distance, E::bytes);
      E::gather(n, rows, b, r, first, stride, distance);
      for (int64_t m = 0; m < rows; ++m)
        if (int32_t s = k(b + m * r * E::bytes, b + m * r * E::bytes, node, work)) return s;
      E::scatter(n, rows, b, r, first, stride, distance);
      i += rows;
      return 0;
    };
    // Full blocks first, then the rest row by row: count = 19 runs rows 0-7 and 8-15 as blocks,
    // then 16, 17 and 18 singly. With count below 8, B equals count and one block does it all.
    while (i + B <= count)
      if (int32_t s = run(B)) return s;
    while (i < count)
      if (int32_t s = run(1)) return s;
    return 0;
  }
}

// Out-of-place counterpart of rows_c, with separate strides and distances for each side. The input
// is only read by the gather, or by the 1-D function when both strides are 1.
template <class R>
int32_t rows_c_out(void* in, void* out, int64_t is, int64_t idist, int64_t os, int64_t odist, int64_t count,
                   kernel_1d_fn k, dft_node* node, void* work) {
  using E = engine<R>;
  const int64_t n = node->length;
  if (is == 1 && os == 1) {
    for (int64_t i = 0; i < count; ++i)
      if (int32_t s = k(at(in, i * idist, E::bytes), at(out, i * odist, E::bytes), node, work)) return s;
    return 0;
  }
  // One non-unit stride on either side is enough to send the rows through the buffer, where the
  // 1-D function runs in place.
  vek::scratch buf(static_cast<size_t>(n * E::bytes), block_alignment());
  if (!buf) return status_memory;
  for (int64_t i = 0; i < count; ++i) {
    E::gather(n, 1, buf.get(), 0, at(in, i * idist, E::bytes), is, 0);
    if (int32_t s = k(buf.get(), buf.get(), node, work)) return s;
    E::scatter(n, 1, buf.get(), 0, at(out, i * odist, E::bytes), os, 0);
  }
  return 0;
}

// In-place transforms along the next node's dimension. The parameter order is the reverse of
// rows_c: distance, between neighbouring columns, comes before stride, between elements of one
// column. Both the length and the node handed to the 1-D function are those of node->next.
template <class R>
int32_t rows_r(void* data, int64_t distance, int64_t stride, int64_t count, kernel_1d_fn k, dft_node* node, void* work) {
  using E = engine<R>;
  dft_node* next = node->next;
  const int64_t n = next->length;
  // Columns that are not adjacent in memory cannot share a batched pass, so each one is gathered,
  // transformed and scattered alone.
  if (distance != 1) {
    vek::scratch buf(static_cast<size_t>(n * E::bytes), block_alignment());
    if (!buf) return status_memory;
    for (int64_t i = 0; i < count; ++i) {
      void* col = at(data, i * distance, E::bytes);
      E::gather(n, 1, buf.get(), 0, col, stride, 0);
      if (int32_t s = k(buf.get(), buf.get(), next, work)) return s;
      E::scatter(n, 1, buf.get(), 0, col, stride, 0);
    }
    return 0;
  }
  const int64_t L = node->length;
  int32_t e;
  // From here the columns are adjacent and only the block exponent e is left to choose. Double
  // precision compares the bytes touched with the reported cache size: 16 per element in place, 32
  // out of place for two arrays. A 256 by 256 plane in place needs 1048576 bytes; e is 2 if the
  // cache is larger than that and 3 otherwise. An L that is no power of two always takes 3.
  if constexpr (E::is_double) {
    const int64_t c = static_cast<int64_t>(static_cast<int32_t>(vek_serv_get_cache_size(0)));
    const int64_t need = L * n * (node->placement == inplace ? 16 : 32);
    e = (is_pow2(static_cast<uint64_t>(L)) && c > need) ? 2 : 3;
  } else if (node->forward_domain == complex_domain) {
    // Single precision on a complex domain takes 4 when L is no power of two, or when the plane
    // size lies between lo and 2^21 inclusive. So 256 by 512, which is 2^17 elements, takes 4 out
    // of place but 3 in place, where lo is 2^18.
    const int64_t P = L * n;
    const int64_t lo = node->placement == inplace ? (int64_t{1} << 18) : (int64_t{1} << 17);
    e = !is_pow2(static_cast<uint64_t>(L)) ? 4 : ((P >= lo && P <= (int64_t{1} << 21)) ? 4 : 3);
  } else {
    // For other forward domains the batch decides: count 40 takes 3, count 1000 takes 3 with n =
    // 32 and 4 with n = 64.
    e = (count < 64 || (count <= 32768 && n <= 32)) ? 3 : 4;
  }
  return batched_copy<R>(data, stride, data, stride, k, next, count, 1, 1, e, work);
}

// Multi-dimensional tables of a chain, sized from its rank.
struct nd_tables {
  // Single owner of all six tables; the pointers below are slices of it and die with it. If the
  // allocation fails they stay null and r stays 0, so users must test block first.
  vek::scratch block;
  int64_t *n = nullptr, *is = nullptr, *os = nullptr, *P = nullptr, *idx = nullptr;
  dft_node** node = nullptr;
  int32_t r = 0;
  explicit nd_tables(dft_node* head) : block(static_cast<size_t>(head->committed_rank) * (5 * sizeof(int64_t) + sizeof(void*)), 64) {
    if (!block) return;
    r = head->committed_rank;
    n = block.as<int64_t>(), is = n + r, os = is + r, P = os + r, idx = P + r;
    node = reinterpret_cast<dft_node**>(idx + r);
    dft_node* q = head;
    int64_t p = 1;
    // P[k] becomes the product of lengths 0 to k. Should the chain end before the rank does, the
    // remaining dimensions count as length 1 with stride 0, which leaves products and offsets
    // unchanged.
    for (int32_t k = 0; k < r; ++k, q = q ? q->next : nullptr) {
      node[k] = q;
      n[k] = q ? q->length : 1, is[k] = q ? q->input_stride : 0, os[k] = q ? q->output_stride : 0;
      P[k] = p *= n[k];
      idx[k] = 0;
    }
  }
};

// Runs the 1-D transforms along dimension D for one thread's share, in place on data. Out only
// selects which strides describe that data: the output strides after an out-of-place first pass,
// the input strides otherwise. A D outside 1 to r - 1 or an empty share returns 0 without touching
// anything.
template <class R, bool Out>
int32_t nd_1(void* data, int64_t len, int64_t D, dft_node* head, kernel_1d_fn k, dft_node* nodeD, void* work) {
  using E = engine<R>;
  nd_tables t(head);
  if (!t.block) return status_memory;
  const int32_t r = t.r;
  if (D < 1 || D >= r || len < 1) return 0;
  const int64_t* s = Out ? t.os : t.is;
  // Counts the leading dimensions that lie packed, each starting where the previous ones end.
  // Lengths 4, 5, 6 with strides 1, 4, 20 give p = 3, since 5 * 4 = 20 and 6 * 20 = 120. This
  // needs the full lengths, so it runs before n[T] is cut to the share.
  int32_t p = 1;
  while (p < r && t.n[p] * s[p] == s[0] * t.P[p]) ++p;
  // The batch spans dimensions 0 to q, which must be packed and lie below D.
  const int32_t q = (p < D ? p : static_cast<int32_t>(D)) - 1;
  // The split dimension is the outermost one that is not being transformed. When it falls inside
  // the batch it is the batch's last dimension, so shortening it keeps the batch packed.
  const int32_t T = D == r - 1 ? r - 2 : r - 1;
  // The share holds len indices of the split dimension T.
  t.n[T] = len;
  // Products are rebuilt with the share's length. For 4 by 5 by 6, packed, D = 1 and len = 3:
  // batch is 4, total is 60 / 5 = 12, so three batches run at offsets 0, 20 and 40.
  int64_t prod = 1;
  for (int32_t j = 0; j < r; ++j) t.P[j] = prod *= t.n[j];
  const int64_t batch = t.P[q];
  const int64_t total = (t.P[r - 1] / t.n[D]);
  const int32_t e = E::is_double ? 3 : (s[0] == 1 ? 4 : 3);
  for (int64_t done = 0; done < total; done += batch) {
    int64_t off = 0;
    for (int32_t j = q + 1; j < r; ++j)
      if (j != D) off += t.idx[j] * s[j];
    if (t.n[D] != 1)
      if (int32_t st = batched_copy<R>(at(data, off, E::bytes), s[D], at(data, off, E::bytes), s[D], k, nodeD, batch, s[0],
                                       s[0], e, work))
        return st;
    // Odometer over the dimensions above the batch, skipping D: the first index that does not wrap
    // ends the carry.
    for (int32_t j = q + 1; j < r; ++j) {
      if (j == D) continue;
      if (++t.idx[j] < t.n[j]) break;
      t.idx[j] = 0;
    }
  }
  return 0;
}

// Transforms the planes of dimensions 0 and 1 in one thread's share, stopping at the first plane
// that fails. Ranks below 3 have no outer dimension to split and return 0.
template <class R, bool Out>
int32_t nd_2(void* in, void* out, int64_t len, kernel_1d_fn k0, kernel_1d_fn k1, dft_node* head, void* work) {
  using E = engine<R>;
  nd_tables t(head);
  if (!t.block) return status_memory;
  const int32_t r = t.r;
  if (r < 3) return 0;
  // The share is a range of the last dimension. Lengths 8, 8, 5, 6 with len = 2 give 5 * 2 = 10
  // planes, and a len of 0 gives none.
  t.n[r - 1] = len;
  int64_t planes = 1;
  for (int32_t j = 2; j < r; ++j) planes *= t.n[j];
  dft_node* n1 = head->next;
  for (int64_t pl = 0; pl < planes; ++pl) {
    int64_t ioff = 0, ooff = 0;
    for (int32_t j = 2; j < r; ++j) ioff += t.idx[j] * t.is[j], ooff += t.idx[j] * t.os[j];
    int32_t s;
    if constexpr (Out)
      s = pass_2d_out<R>(at(in, ioff, E::bytes), at(out, ooff, E::bytes), &head->input_stride, &n1->input_stride,
                         &head->output_stride, &n1->output_stride, k0, k1, head, work);
    else
      s = pass_2d<R>(at(in, ioff, E::bytes), &t.is[0], &t.is[1], k0, k1, head, work);
    if (s) return s;
    for (int32_t j = 2; j < r; ++j) {
      if (++t.idx[j] < t.n[j]) break;
      t.idx[j] = 0;
    }
  }
  return 0;
}

}  // namespace

}  // namespace vek::dft

using namespace vek::dft;

// Scalars arrive by address and are read once at entry. The 2-D bodies answer through *status, the
// nd bodies through their return value.
#define VEK_DFT_BODIES(p, R)                                                                                            \
  VEK_API void vek_dft_qj_##p##2_c_dft(void* data, const int64_t* stride, const int64_t* distance, const int64_t* count, \
                                       kernel_1d_fn k, dft_node* node, int32_t* status, void* work) {                   \
    *status = rows_c<R>(data, *stride, *distance, *count, k, node, work);                                               \
  }                                                                                                                     \
  VEK_API void vek_dft_qj_##p##2_c_out_dft(void* in, void* out, const int64_t* is, const int64_t* idist,               \
                                           const int64_t* os, const int64_t* odist, const int64_t* count,               \
                                           kernel_1d_fn k, dft_node* node, int32_t* status, void* work) {               \
    *status = rows_c_out<R>(in, out, *is, *idist, *os, *odist, *count, k, node, work);                                  \
  }                                                                                                                     \
  VEK_API void vek_dft_qj_##p##2_r_dft(void* data, const int64_t* distance, const int64_t* stride, const int64_t* count, \
                                       kernel_1d_fn k, dft_node* node, int32_t* status, void* work) {                   \
    *status = 0;                                                                                                        \
    *status = rows_r<R>(data, *distance, *stride, *count, k, node, work);                                               \
  }                                                                                                                     \
  VEK_API int32_t vek_dft_qj_##p##1_nd_par(void* data, const int64_t* len, const int64_t* D, dft_node* head,            \
                                           kernel_1d_fn k, dft_node* nodeD, void* work) {                               \
    return nd_1<R, false>(data, *len, *D, head, k, nodeD, work);                                                        \
  }                                                                                                                     \
  VEK_API int32_t vek_dft_qj_##p##1_nd_out_par(void* data, const int64_t* len, const int64_t* D, dft_node* head,        \
                                               kernel_1d_fn k, dft_node* nodeD, void* work) {                           \
    return nd_1<R, true>(data, *len, *D, head, k, nodeD, work);                                                         \
  }                                                                                                                     \
  VEK_API int32_t vek_dft_qj_##p##2_nd_par(void* data, const int64_t* len, kernel_1d_fn k0, kernel_1d_fn k1,            \
                                           dft_node* head, void* work) {                                                \
    return nd_2<R, false>(data, data, *len, k0, k1, head, work);                                                        \
  }                                                                                                                     \
  VEK_API int32_t vek_dft_qj_##p##2_nd_out_par(void* in, void* out, const int64_t* len, kernel_1d_fn k0,                \
                                               kernel_1d_fn k1, dft_node* head, void* work) {                           \
    return nd_2<R, true>(in, out, *len, k0, k1, head, work);                                                            \
  }
// The letter becomes part of each name, as in vek_dft_qj_z2_c_dft for double and
// vek_dft_qj_c2_c_dft for float.
VEK_DFT_BODIES(z, double)
VEK_DFT_BODIES(c, float)
#undef VEK_DFT_BODIES
