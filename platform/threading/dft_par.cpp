// The threading layer's parallel compute entries of complex and real descriptors (the real ones
// at the end of the file). Up to the node's
// `threads` real threads each run the kernel library's per-thread body on their share of one
// pass: rank 1 splits the batch (_c_ bodies); rank 2 the rows of every transform (_c_), then its
// columns (_r_); higher ranks the planes over the last dimension (2_nd), then every further
// dimension D through the 1_nd bodies split over the last dimension (the one before it when D is
// the last). A pass ends before the next begins. Every thread but the
// first gets its own work buffer of the chain's size; the answer is the non-zero status of the
// lowest thread. Every share runs exactly the 1-D functions the serial driver runs on the same
// rows, so the results are the serial bits; a call of few values (small_call_values) runs
// through the serial driver itself, on the calling thread.
//
// The kernel library's entries these computes call are found by name once, when the first
// threaded descriptor is committed (dft_par_prepare, called by the commit entries), and kept in
// one table for the life of the process: the library is loaded once and never unloaded, so they
// are the same for every descriptor. A compute reads the table without a lock (a compute with no
// commit of this core before it fills the table itself).
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dft/dft_node.hpp"
#include "threading/dft_par.hpp"
#include "threading/pool.hpp"
#include "vek/core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

using namespace vek::dft;
using i64 = int64_t;

namespace {

enum class way { forward, backward };

template <class F> F kernel(const char* name) { return reinterpret_cast<F>(vek_core_kernel(name)); }

kernel_1d_fn fn_of(const dft_node* n, bool dbl, way w) {
  if (dbl) return w == way::forward ? n->z1d_forward : n->z1d_backward;
  return w == way::forward ? n->c1d_forward : n->c1d_backward;
}

unsigned char* at(void* p, int64_t e, int64_t bytes) { return static_cast<unsigned char*>(p) + e * bytes; }

// Runs body(t, first, count, work) for the T shares of `items` on T threads; answers the status
// of the lowest share that failed. Share 0 takes the caller's workspace; the others take one
// workspace each, cut from one block (4096-byte aligned pieces), so a pass costs one allocation
// whatever its thread count.
template <class Body>
int32_t shares(const dft_node* head, int64_t items, Body body, void* work) {
  const int64_t T = std::max<int64_t>(1, std::min<int64_t>(head->threads, items));
  constexpr int64_t inline_shares = 64;
  int32_t status_here[inline_shares] = {};
  void* buffers_here[inline_shares] = {};
  std::vector<int32_t> status_more;
  std::vector<void*> buffers_more;
  if (T > inline_shares) status_more.assign(static_cast<size_t>(T), 0), buffers_more.assign(static_cast<size_t>(T), nullptr);
  int32_t* status = T > inline_shares ? status_more.data() : status_here;
  void** buffers = T > inline_shares ? buffers_more.data() : buffers_here;
  buffers[0] = work;
  const int64_t piece = (head->workspace_bytes + 4095) / 4096 * 4096;
  void* block = nullptr;
  if (T > 1 && piece != 0) {
    block = vek_serv_allocate(static_cast<size_t>(piece * (T - 1)), 4096);
    if (!block) return status_memory;
    for (int64_t t = 1; t < T; ++t) buffers[t] = at(block, t - 1, piece);
  }
  auto run = [&](int t) {
    const int64_t first = items * t / T, last = items * (t + 1) / T;
    status[t] = body(first, last - first, buffers[t]);
  };
  vek::core::run_each(static_cast<int>(T), run);
  if (block) vek_serv_deallocate(block);
  for (int64_t t = 0; t < T; ++t)
    if (status[t] != 0) return status[t];
  return 0;
}

using body_c = void (*)(void*, const i64*, const i64*, const i64*, kernel_1d_fn, dft_node*, int32_t*, void*);
using body_c_out = void (*)(void*, void*, const i64*, const i64*, const i64*, const i64*, const i64*, kernel_1d_fn,
                            dft_node*, int32_t*, void*);
using body_nd1 = int32_t (*)(void*, const i64*, const i64*, dft_node*, kernel_1d_fn, dft_node*, void*);
using body_nd2 = int32_t (*)(void*, const i64*, kernel_1d_fn, kernel_1d_fn, dft_node*, void*);
using body_nd2_out = int32_t (*)(void*, void*, const i64*, kernel_1d_fn, kernel_1d_fn, dft_node*, void*);

using serial_in_fn = int32_t (*)(dft_node*, void*, int64_t, void*);
using serial_out_fn = int32_t (*)(dft_node*, void*, void*, int64_t, void*);

// The kernel library's per-thread bodies of the complex computes of one precision, and its serial
// drivers (in place and out of place, [backward]).
struct complex_kit {
  body_c c_in, r_in;
  body_c_out c_out;
  body_nd1 nd1_in, nd1_out;
  body_nd2 nd2;
  body_nd2_out nd2_out;
  serial_in_fn serial_in[2];
  serial_out_fn serial_out[2];
  bool ok;
  void read(bool dbl) {
    const std::string q = std::string("vek_dft_qj_") + (dbl ? 'z' : 'c');
    const std::string x = std::string("vek_dft_qj_x") + (dbl ? 'z' : 'c');
    serial_in[0] = kernel<serial_in_fn>((x + "forward").c_str());
    serial_in[1] = kernel<serial_in_fn>((x + "backward").c_str());
    serial_out[0] = kernel<serial_out_fn>((x + "forward_out").c_str());
    serial_out[1] = kernel<serial_out_fn>((x + "backward_out").c_str());
    c_in = kernel<body_c>((q + "2_c_dft").c_str());
    c_out = kernel<body_c_out>((q + "2_c_out_dft").c_str());
    r_in = kernel<body_c>((q + "2_r_dft").c_str());
    nd1_in = kernel<body_nd1>((q + "1_nd_par").c_str());
    nd1_out = kernel<body_nd1>((q + "1_nd_out_par").c_str());
    nd2 = kernel<body_nd2>((q + "2_nd_par").c_str());
    nd2_out = kernel<body_nd2_out>((q + "2_nd_out_par").c_str());
    ok = c_in && c_out && r_in && nd1_in && nd1_out && nd2 && nd2_out && serial_in[0] && serial_in[1] && serial_out[0] &&
         serial_out[1];
  }
};

// The table's kit of one precision (null when the table cannot be made).
const complex_kit* complex_kit_of(bool dbl);

// A call of few values (a 64 x 64 complex transform has 8192 reals) is over in about 15
// microseconds on one thread, of the order of what the team's runs cost it (the wake-ups, the
// values spread over the processors' caches and gathered again between the passes, and on a
// shared machine a preempted worker): with the thread rules on (the node's max_threads nonzero),
// a call of fewer real values than this (a complex value counts two) runs through the kernel
// library's serial driver on the calling thread. The driver runs the same 1-D functions on the
// same values, so the same bits. With the rules off every call runs on the node's threads.
constexpr int64_t small_call_values = 16384;
bool small_call(const dft_node* head, int64_t reals_per_value) {
  return head->max_threads != 0 && reals_per_value * head->total_length * head->howmany < small_call_values;
}

template <bool Dbl, way W, bool Out>
int32_t compute_par(dft_node** hp, void* in, void* out, void* work) {
  dft_node* head = *hp;
  const int64_t E = Dbl ? 16 : 8;
  const int32_t r = head->committed_rank;
  const complex_kit* kit = complex_kit_of(Dbl);
  if (!kit || !kit->ok) return status_internal;
  const body_c c_in = kit->c_in, r_in = kit->r_in;
  const body_c_out c_out = kit->c_out;
  const body_nd1 nd1 = Out ? kit->nd1_out : kit->nd1_in;
  const body_nd2 nd2 = kit->nd2;
  const body_nd2_out nd2_out = kit->nd2_out;
  if (small_call(head, 2)) {
    if constexpr (Out) return kit->serial_out[W == way::backward](head, in, out, head->howmany, work);
    else return kit->serial_in[W == way::backward](head, in, head->howmany, work);
  }
  const kernel_1d_fn k0 = fn_of(head, Dbl, W);
  // Rank 1: the batch split over the threads.
  if (r == 1) {
    return shares(head, head->howmany, [&](i64 first, i64 count, void* w) {
      int32_t st = 0;
      if constexpr (Out)
        c_out(at(in, first * head->input_distance, E), at(out, first * head->output_distance, E), &head->input_stride,
              &head->input_distance, &head->output_stride, &head->output_distance, &count, k0, head, &st, w);
      else
        c_in(at(in, first * head->input_distance, E), &head->input_stride, &head->input_distance, &count, k0, head, &st, w);
      return st;
    }, work);
  }
  // Tables of the chain.
  std::vector<dft_node*> node;
  for (dft_node* q = head; q && static_cast<int32_t>(node.size()) < r; q = q->next) node.push_back(q);
  if (static_cast<int32_t>(node.size()) != r) return status_internal;
  const kernel_1d_fn k1 = fn_of(node[1], Dbl, W);
  for (i64 t = 0; t < head->howmany; ++t) {
    void* a = at(in, t * head->input_distance, E);
    void* b = Out ? at(out, t * head->output_distance, E) : a;
    if (r == 2) {
      dft_node* n1 = node[1];
      // Rows along dimension 0, split over the index of dimension 1; then the columns.
      int32_t s = shares(head, n1->length, [&](i64 first, i64 count, void* w) {
        int32_t st = 0;
        if constexpr (Out)
          c_out(at(a, first * n1->input_stride, E), at(b, first * n1->output_stride, E), &head->input_stride,
                &n1->input_stride, &head->output_stride, &n1->output_stride, &count, k0, head, &st, w);
        else
          c_in(at(a, first * n1->input_stride, E), &head->input_stride, &n1->input_stride, &count, k0, head, &st, w);
        return st;
      }, work);
      if (s) return s;
      const i64* os0 = Out ? &head->output_stride : &head->input_stride;
      const i64* os1 = Out ? &n1->output_stride : &n1->input_stride;
      s = shares(head, head->length, [&](i64 first, i64 count, void* w) {
        int32_t st = 0;
        r_in(at(b, first * *os0, E), os0, os1, &count, k1, head, &st, w);
        return st;
      }, work);
      if (s) return s;
      continue;
    }
    // Planes of dimensions 0 and 1, split over the last dimension.
    dft_node* last = node[r - 1];
    int32_t s = shares(head, last->length, [&](i64 first, i64 count, void* w) {
      if constexpr (Out)
        return nd2_out(at(a, first * last->input_stride, E), at(b, first * last->output_stride, E), &count, k0, k1, head, w);
      else
        return nd2(at(a, first * last->input_stride, E), &count, k0, k1, head, w);
    }, work);
    if (s) return s;
    // Every further dimension, split over the last dimension (the one before it for the last).
    for (i64 D = 2; D < r; ++D) {
      dft_node* split = node[D == r - 1 ? r - 2 : r - 1];
      const i64 stride = Out ? split->output_stride : split->input_stride;
      const kernel_1d_fn kd = fn_of(node[D], Dbl, W);
      s = shares(head, split->length, [&](i64 first, i64 count, void* w) {
        return nd1(at(b, first * stride, E), &count, &D, head, kd, node[D], w);
      }, work);
      if (s) return s;
    }
  }
  return 0;
}

// ---- real descriptors ----
// Rank 1: the batch split over the threads, each share through the kernel library's serial real
// driver (packed formats: d, s; complex storage: dz, sc forward, zd, cs backward) on its
// transforms, where the transforms own their places (out of place, in place with the packed
// formats, in place with the complex storage when the real and the complex layouts coincide);
// otherwise the serial driver runs once on the whole call.
// Rank 2 and above: the transforms one after another, each cut into disjoint slices run by the
// kernel library's per-thread bodies, one pass after another:
// - packed formats, forward: rows (out of place first copied to the output rows), then the real
//   columns 0 and N1/2 (this layer, the second node's real forward function), then the interior
//   columns; backward: interior columns, real columns, rows;
// - complex storage, forward: rows (in place into a staging block of this layer), then the c
//   complex columns through the complex engine's batched transforms; backward: the real columns
//   0 and N1/2 (this layer), the interior columns, then the rows of the work array (in place with
//   a strided output a zeroed block of this layer, whose rows are then scattered);
// - rank 3 and above (complex storage): forward the planes of slabs of the last dimension, then
//   the lines of every further dimension; backward the input copied into a dense temporary of
//   this layer, the lines of dimensions r - 1 .. 2 in it, then the planes into the output.
// The bodies that read strides from the nodes get copies of the chain carrying the strides of
// the arrays they work on. Shapes the bodies cannot cover without overwriting unread input (in
// place where the layouts neither coincide nor go through a work array), transforms of fewer
// than two rows, and calls of fewer than small_call_values real values, run through the serial
// driver. Every share runs the 1-D functions the serial
// driver runs on the same values, so the results are the serial bits; the answer is the non-zero
// status of the lowest share of the first failing pass.
using real_driver_in = int32_t (*)(dft_node*, void*, int64_t, void*);
using real_driver = int32_t (*)(dft_node*, void*, void*, int64_t, void*);
using real_rows_fn = void (*)(void*, const i64*, const i64*, const i64*, kernel_1d_fn, dft_node*, int32_t*, void*);
using real_rows_out_fn = void (*)(void*, void*, const i64*, const i64*, const i64*, const i64*, const i64*, kernel_1d_fn,
                                  dft_node*, int32_t*, void*);
using real_cols_out_fn = void (*)(void*, void*, const i64*, kernel_1d_fn, dft_node*, int32_t*, void*);
using real_planes_fn = int32_t (*)(void*, void*, const i64*, kernel_1d_fn, kernel_1d_fn, dft_node*, void*);
using real_lines_fwd_fn = int32_t (*)(void*, const i64*, const i64*, dft_node*, kernel_1d_fn, dft_node*, void*);
using real_lines_bwd_fn = int32_t (*)(void*, void*, const i64*, const i64*, dft_node*, kernel_1d_fn, dft_node*, void*);
using batch_fn = int32_t (*)(void*, i64, kernel_1d_fn, dft_node*, i64, i64, int32_t, void*);
using batch_out_fn = int32_t (*)(void*, i64, void*, i64, kernel_1d_fn, dft_node*, i64, i64, i64, int32_t, void*);

// The kernel library's entries of one precision: the per-thread bodies and the serial drivers
// (driver[complex_storage * 4 + backward * 2 + out of place]).
struct real_kit {
  real_rows_fn packed_rows_f, packed_rows_b, work_rows, packed_cols_f, packed_cols_b;
  real_rows_out_fn complex_rows_f;
  real_cols_out_fn packed_cols_b_out, complex_cols_b;
  real_planes_fn planes_f, planes_b;
  real_lines_fwd_fn lines_f;
  real_lines_bwd_fn lines_b;
  batch_fn batch;
  batch_out_fn batch_out;
  void* driver[8];
  bool ok;
  void read(bool dbl) {
    const std::string f = dbl ? "dz" : "sc", b = dbl ? "zd" : "cs", cf = dbl ? "ddz" : "ssc", cb = dbl ? "zzd" : "ccs";
    const std::string q = "vek_dft_qj_";
    packed_rows_f = kernel<real_rows_fn>((q + f + "2_c_dft").c_str());
    packed_rows_b = kernel<real_rows_fn>((q + b + "2_c_dft").c_str());
    work_rows = kernel<real_rows_fn>((q + cb + "2_c_dft").c_str());
    packed_cols_f = kernel<real_rows_fn>((q + f + "2_r_dft").c_str());
    packed_cols_b = kernel<real_rows_fn>((q + b + "2_r_dft").c_str());
    complex_rows_f = kernel<real_rows_out_fn>((q + cf + "2_c_out_dft").c_str());
    packed_cols_b_out = kernel<real_cols_out_fn>((q + b + "2_r_out_dft").c_str());
    complex_cols_b = kernel<real_cols_out_fn>((q + cb + "2_r_out_dft").c_str());
    planes_f = kernel<real_planes_fn>((q + cf + "2_nd_out_par").c_str());
    planes_b = kernel<real_planes_fn>((q + cb + "2_nd_out_par").c_str());
    lines_f = kernel<real_lines_fwd_fn>((q + cf + "1_nd_out_par").c_str());
    lines_b = kernel<real_lines_bwd_fn>((q + cb + "1_nd_out_par").c_str());
    batch = kernel<batch_fn>(dbl ? "vek_dft_qj_xzdft1d_copy" : "vek_dft_qj_xcdft1d_copy");
    batch_out = kernel<batch_out_fn>(dbl ? "vek_dft_qj_xzdft1d_out_copy" : "vek_dft_qj_xcdft1d_out_copy");
    ok = packed_rows_f && packed_rows_b && work_rows && packed_cols_f && packed_cols_b && complex_rows_f &&
         packed_cols_b_out && complex_cols_b && planes_f && planes_b && lines_f && lines_b && batch && batch_out;
    const std::string packed = dbl ? "d" : "s";
    for (int i = 0; i < 8; ++i) {
      const bool cs = i >= 4, backward = (i & 2) != 0, out = (i & 1) != 0;
      const std::string prec = cs ? (backward ? b : f) : packed;
      driver[i] = vek_core_kernel((q + "x" + prec + (backward ? "backward" : "forward") + (out ? "_out" : "")).c_str());
      ok = ok && driver[i];
    }
  }
};

// The table of every kit, made once.
struct kits {
  complex_kit complex[2];  // [double]
  real_kit real[2];
};
std::atomic<const kits*> table{nullptr};

// The table, made by the first caller (callers at the same time each make one; the first to
// publish it wins, the others drop theirs), or null when no memory is left for it.
const kits* the_kits() {
  if (const kits* k = table.load(std::memory_order_acquire)) return k;
  auto* fresh = new (std::nothrow) kits;
  if (!fresh) return nullptr;
  for (int dbl = 0; dbl < 2; ++dbl) fresh->complex[dbl].read(dbl), fresh->real[dbl].read(dbl);
  const kits* expected = nullptr;
  if (table.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return fresh;
  delete fresh;
  return expected;
}

const complex_kit* complex_kit_of(bool dbl) {
  const kits* k = the_kits();
  return k ? &k->complex[dbl] : nullptr;
}

// A block of this layer from the core's allocator, released on every path.
struct layer_block {
  void* p = nullptr;
  explicit layer_block(int64_t bytes) : p(vek_serv_allocate(static_cast<size_t>(bytes), 256)) {}
  ~layer_block() {
    if (p) vek_serv_deallocate(p);
  }
  layer_block(const layer_block&) = delete;
  layer_block& operator=(const layer_block&) = delete;
};

// Copies of the first r nodes of a chain with the strides of the arrays a body works on.
struct chain_copy {
  std::vector<dft_node> node;
  chain_copy(const std::vector<dft_node*>& chain, const std::vector<i64>& is, const std::vector<i64>& os) {
    const size_t r = chain.size();
    node.resize(r);
    for (size_t k = 0; k < r; ++k) node[k] = *chain[k];
    for (size_t k = 0; k < r; ++k) {
      node[k].next = k + 1 < r ? &node[k + 1] : chain[k]->next;
      node[k].input_stride = is[k], node[k].output_stride = os[k];
    }
  }
  dft_node* head() { return &node[0]; }
};

template <class R> kernel_1d_fn real_fn(const dft_node* q, way w) {
  if constexpr (sizeof(R) == 8) return w == way::forward ? q->d1d_forward : q->d1d_backward;
  else return w == way::forward ? q->s1d_forward : q->s1d_backward;
}
template <class R> kernel_1d_fn complex_fn(const dft_node* q, way w) { return fn_of(q, sizeof(R) == 8, w); }

bool effective_ccs(const dft_node* q) {
  return q->conjugate_even_storage == complex_complex || (q->packed_format != pack_format && q->packed_format != perm_format);
}
bool effective_pack(const dft_node* q) { return q->conjugate_even_storage != complex_complex && q->packed_format == pack_format; }

// Lays a half spectrum of n complex values (element stride s, complex units) out in Perm.
template <class R> void perm_of(R* t, const R* v, i64 s, i64 n) {
  const i64 first = n % 2 == 0 ? 2 : 1;
  t[0] = v[0];
  if (n % 2 == 0 && n >= 2) t[1] = v[2 * (n / 2) * s];
  for (i64 k = 1; k <= (n - 1) / 2; ++k) t[first + 2 * (k - 1)] = v[2 * k * s], t[first + 2 * (k - 1) + 1] = v[2 * k * s + 1];
}

// Runs body(first, count) as shares of `items` and answers the lowest share's non-zero status.
template <class Body> int32_t pass(const dft_node* head, i64 items, void* work, Body body) {
  if (items <= 0) return 0;
  return shares(head, items, [&](i64 first, i64 count, void* w) { return body(first, count, w); }, work);
}

// One real column (N2 values along the rows, distance `d` reals) through the second node's real
// function in a block of this layer; `load` fills the block, the N2 (or `kept`) results go to
// `dst` at distance `dd`.
template <class R, class Load> int32_t real_column(dft_node* second, kernel_1d_fn f, Load load, R* dst, i64 dd, i64 kept, void* w) {
  const i64 n2 = second->length;
  layer_block b((2 * n2 + 4) * static_cast<i64>(sizeof(R)));
  if (!b.p) return status_memory;
  R* z = static_cast<R*>(b.p);
  load(z);
  if (const int32_t s = f(z, z, second, w)) return s;
  for (i64 r = 0; r < kept; ++r) dst[r * dd] = z[r];
  return 0;
}

template <class R, way W, bool Out>
int32_t packed_rank2(const real_kit& k, dft_node* head, R* x, R* y, void* work) {
  dft_node* second = head->next;
  const i64 n1 = head->length, n2 = second->length;
  const i64 A = head->input_stride, B = second->input_stride;
  const i64 C = Out ? head->output_stride : A, D = Out ? second->output_stride : B;
  const bool ccs = effective_ccs(head), pack = effective_pack(head);
  const bool perm_rows = ccs && Out;
  // Reals per row and positions of the Nyquist column and the first interior column.
  auto nyquist = [&](bool ccs_rows, bool pack_rows) { return ccs_rows ? n1 : (pack_rows ? n1 - 1 : 1); };
  auto first_interior = [&](bool ccs_rows, bool pack_rows) { return ccs_rows ? 2 : (pack_rows ? 1 : (n1 % 2 == 0 ? 2 : 1)); };
  const i64 m = (n1 - 1) / 2;
  if constexpr (W == way::forward) {
    const kernel_1d_fn row = real_fn<R>(head, way::forward);
    if (int32_t s = pass(head, n2, work, [&](i64 f, i64 cnt, void* w) {
          if (Out && x != y)
            for (i64 i = f; i < f + cnt; ++i)
              for (i64 j = 0; j < n1; ++j) y[i * D + j * C] = x[i * B + j * A];
          int32_t st = 0;
          k.packed_rows_f(y + f * D, &C, &D, &cnt, row, head, &st, w);
          return st;
        }))
      return s;
    const kernel_1d_fn col = real_fn<R>(second, way::forward);
    const i64 kept = ccs ? (n2 % 2 == 0 ? n2 + 2 : n2 + 1) : n2;  // the places of the CCS column
    const i64 at[2] = {0, nyquist(ccs, pack)};
    if (int32_t s = pass(head, n1 % 2 == 0 ? 2 : 1, work, [&](i64 f, i64 cnt, void* w) -> int32_t {
          for (i64 t = f; t < f + cnt; ++t) {
            R* c0 = y + at[t] * C;
            if (int32_t st = real_column<R>(second, col, [&](R* z) { for (i64 r = 0; r < n2; ++r) z[r] = c0[r * D]; }, c0, D, kept, w))
              return st;
          }
          return 0;
        }))
      return s;
    const i64 k0 = first_interior(ccs, pack);
    const kernel_1d_fn cf = complex_fn<R>(second, way::forward);
    return pass(head, m, work, [&](i64 f, i64 cnt, void* w) {
      int32_t st = 0;
      k.packed_cols_f(y + (k0 + 2 * f) * C, &C, &D, &cnt, cf, head, &st, w);
      return st;
    });
  } else {
    const i64 k0_in = first_interior(ccs, pack), k0_out = first_interior(ccs && !perm_rows, pack);
    const i64 ny_in = nyquist(ccs, pack), ny_out = perm_rows ? 1 : ny_in;
    const kernel_1d_fn cf = complex_fn<R>(second, way::backward);
    if (int32_t s = pass(head, m, work, [&](i64 f, i64 cnt, void* w) {
          int32_t st = 0;
          if (Out) k.packed_cols_b_out(x + (k0_in + 2 * f) * A, y + (k0_out + 2 * f) * C, &cnt, cf, head, &st, w);
          else k.packed_cols_b(x + (k0_in + 2 * f) * A, &A, &B, &cnt, cf, head, &st, w);
          return st;
        }))
      return s;
    const kernel_1d_fn col = real_fn<R>(second, way::backward);
    const i64 u = ccs ? n2 + 2 : n2;
    const i64 from[2] = {0, ny_in}, to[2] = {0, ny_out};
    if (int32_t s = pass(head, n1 % 2 == 0 ? 2 : 1, work, [&](i64 f, i64 cnt, void* w) -> int32_t {
          for (i64 t = f; t < f + cnt; ++t) {
            const R* src = x + from[t] * A;
            auto load = [&](R* z) {
              for (i64 r = 0; r < u; ++r) z[r] = src[r * B];
              if (perm_rows && n2 >= 2) {
                if (n2 % 2 == 0) z[1] = z[n2];
                else
                  for (i64 p = 1; p < n2; ++p) z[p] = z[p + 1];
              }
            };
            if (int32_t st = real_column<R>(second, col, load, y + to[t] * C, D, n2, w)) return st;
          }
          return 0;
        }))
      return s;
    const kernel_1d_fn row = real_fn<R>(head, way::backward);
    return pass(head, n2, work, [&](i64 f, i64 cnt, void* w) {
      int32_t st = 0;
      k.packed_rows_b(y + f * D, &C, &D, &cnt, row, head, &st, w);
      return st;
    });
  }
}

template <class R, way W, bool Out>
int32_t complex_rank2(const real_kit& k, const std::vector<dft_node*>& chain, unsigned char* x, unsigned char* y, void* work) {
  dft_node* head = chain[0];
  dft_node* second = chain[1];
  const i64 n1 = head->length, n2 = second->length, h = n1 / 2, c = h + 1;
  const i64 A = head->input_stride, B = second->input_stride, C = head->output_stride, D = second->output_stride;
  const i64 rb = sizeof(R), cb = 2 * rb;
  const int32_t e = sizeof(R) == 8 ? 3 : 4;
  if constexpr (W == way::forward) {
    const kernel_1d_fn row = real_fn<R>(head, way::forward);
    const kernel_1d_fn cf = complex_fn<R>(second, way::forward);
    if (Out) {
      if (int32_t s = pass(head, n2, work, [&](i64 f, i64 cnt, void* w) {
            int32_t st = 0;
            k.complex_rows_f(x + f * B * rb, y + f * D * cb, &A, &B, &C, &D, &cnt, row, head, &st, w);
            return st;
          }))
        return s;
      return pass(head, c, work, [&](i64 f, i64 cnt, void* w) { return k.batch(y + f * C * cb, D, cf, second, cnt, C, e, w); });
    }
    // In place: the rows into a staging block, so no row overwrites input still to be read.
    layer_block staging(c * n2 * cb);
    if (!staging.p) return status_memory;
    auto* st_rows = static_cast<unsigned char*>(staging.p);
    const i64 one = 1;
    if (int32_t s = pass(head, n2, work, [&](i64 f, i64 cnt, void* w) {
          int32_t st = 0;
          k.complex_rows_f(x + f * B * rb, st_rows + f * c * cb, &A, &B, &one, &c, &cnt, row, head, &st, w);
          return st;
        }))
      return s;
    return pass(head, c, work, [&](i64 f, i64 cnt, void* w) {
      return k.batch_out(st_rows + f * cb, c, y + f * C * cb, D, cf, second, cnt, 1, C, e, w);
    });
  } else {
    // The work array: the output (in place with C = 1 the layouts coincide; out of place Perm
    // rows), or a zeroed block of CCS rows of 2h + 2 reals.
    const bool in_place = !Out;
    const bool own = in_place && C != 1;
    std::unique_ptr<layer_block> wblock;
    R* wk = reinterpret_cast<R*>(y);
    i64 ws = C, wd = D, wb = 2, wny = 2 * h;
    if (own) {
      wblock.reset(new layer_block(c * n2 * cb));
      if (!wblock->p) return status_memory;
      std::memset(wblock->p, 0, static_cast<size_t>(c * n2 * cb));
      wk = static_cast<R*>(wblock->p), ws = 1, wd = 2 * c;
    } else if (!in_place) {
      wb = n1 % 2 == 0 ? 2 : 1, wny = 1;
    }
    const kernel_1d_fn col = real_fn<R>(second, way::backward);
    const i64 at[2] = {0, h}, to[2] = {0, wny};
    if (int32_t s = pass(head, n1 % 2 == 0 ? 2 : 1, work, [&](i64 f, i64 cnt, void* w) -> int32_t {
          for (i64 t = f; t < f + cnt; ++t) {
            const R* src = reinterpret_cast<const R*>(x + at[t] * A * cb);
            auto load = [&](R* z) {
              if (in_place)
                for (i64 r = 0; r < n2; ++r) z[2 * r] = src[2 * r * B], z[2 * r + 1] = src[2 * r * B + 1];
              else
                perm_of<R>(z, src, B, n2);
            };
            if (int32_t st = real_column<R>(second, col, load, wk + to[t] * ws, wd, n2, w)) return st;
          }
          return 0;
        }))
      return s;
    chain_copy cols(chain, {A, B}, {ws, wd});
    const kernel_1d_fn cf = complex_fn<R>(second, way::backward);
    if (int32_t s = pass(head, (n1 - 1) / 2, work, [&](i64 f, i64 cnt, void* w) {
          int32_t st = 0;
          k.complex_cols_b(x + (1 + f) * A * cb, wk + (wb + 2 * f) * ws, &cnt, cf, cols.head(), &st, w);
          return st;
        }))
      return s;
    const kernel_1d_fn row = real_fn<R>(head, way::backward);
    R* out = reinterpret_cast<R*>(y);
    return pass(head, n2, work, [&](i64 f, i64 cnt, void* w) -> int32_t {
      int32_t st = 0;
      const i64 one = 1;
      k.work_rows(wk + f * wd, own ? &one : &ws, &wd, &cnt, row, head, &st, w);
      if (st == 0 && own)
        for (i64 i = f; i < f + cnt; ++i)
          for (i64 j = 0; j < n1; ++j) out[i * D + j * C] = wk[i * wd + j];
      return st;
    });
  }
}

// Strides of a dense complex temporary: c values along dimension 0, then the lengths.
std::vector<i64> dense_strides(const std::vector<dft_node*>& chain) {
  std::vector<i64> s(chain.size());
  s[0] = 1;
  i64 step = chain[0]->length / 2 + 1;
  for (size_t k = 1; k < chain.size(); ++k) s[k] = step, step *= chain[k]->length;
  return s;
}

template <class R, way W, bool Out>
int32_t complex_rank_many(const real_kit& k, const std::vector<dft_node*>& chain, unsigned char* x, unsigned char* y, void* work) {
  dft_node* head = chain[0];
  const int r = static_cast<int>(chain.size());
  const i64 rb = sizeof(R), cb = 2 * rb;
  dft_node* last = chain[static_cast<size_t>(r - 1)];
  if constexpr (W == way::forward) {
    if (int32_t s = pass(head, last->length, work, [&](i64 f, i64 cnt, void* w) {
          return k.planes_f(x + f * last->input_stride * rb, y + f * last->output_stride * cb, &cnt, nullptr, nullptr, head, w);
        }))
      return s;
    for (i64 d = 2; d < r; ++d) {
      dft_node* qd = chain[static_cast<size_t>(d)];
      if (qd->length == 1) continue;
      dft_node* split = chain[static_cast<size_t>(d == r - 1 ? r - 2 : r - 1)];
      const kernel_1d_fn fd = complex_fn<R>(qd, way::forward);
      if (int32_t s = pass(head, split->length, work, [&](i64 f, i64 cnt, void* w) {
            return k.lines_f(y + f * split->output_stride * cb, &cnt, &d, head, fd, qd, w);
          }))
        return s;
    }
    return 0;
  } else {
    // The whole input into a dense temporary first: the input is never written, and the output
    // may share its array.
    const std::vector<i64> ts = dense_strides(chain);
    const i64 c = head->length / 2 + 1;
    const i64 elements = ts[static_cast<size_t>(r - 1)] * last->length;
    layer_block temp(elements * cb);
    if (!temp.p) return status_memory;
    auto* T = static_cast<R*>(temp.p);
    const R* in = reinterpret_cast<const R*>(x);
    {
      std::vector<i64> idx(static_cast<size_t>(r), 0);
      for (i64 line = 0; line < elements / c; ++line) {
        i64 src = 0, dst = 0;
        for (int d = 1; d < r; ++d) src += idx[static_cast<size_t>(d)] * chain[static_cast<size_t>(d)]->input_stride,
                                    dst += idx[static_cast<size_t>(d)] * ts[static_cast<size_t>(d)];
        for (i64 j = 0; j < c; ++j)
          T[2 * (dst + j)] = in[2 * (src + j * head->input_stride)], T[2 * (dst + j) + 1] = in[2 * (src + j * head->input_stride) + 1];
        for (int d = 1; d < r; ++d) {
          if (++idx[static_cast<size_t>(d)] < chain[static_cast<size_t>(d)]->length) break;
          idx[static_cast<size_t>(d)] = 0;
        }
      }
    }
    chain_copy lines(chain, ts, ts);
    for (i64 d = r - 1; d >= 2; --d) {
      dft_node* qd = chain[static_cast<size_t>(d)];
      if (qd->length == 1) continue;
      dft_node* split = chain[static_cast<size_t>(d == r - 1 ? r - 2 : r - 1)];
      const i64 ss = ts[static_cast<size_t>(d == r - 1 ? r - 2 : r - 1)];
      const kernel_1d_fn fd = complex_fn<R>(qd, way::backward);
      if (int32_t s = pass(head, split->length, work, [&](i64 f, i64 cnt, void* w) {
            unsigned char* p = reinterpret_cast<unsigned char*>(T) + f * ss * cb;
            return k.lines_b(p, p, &cnt, &d, lines.head(), fd, &lines.node[static_cast<size_t>(d)], w);
          }))
        return s;
    }
    std::vector<i64> os(static_cast<size_t>(r));
    for (int d = 0; d < r; ++d) os[static_cast<size_t>(d)] = chain[static_cast<size_t>(d)]->output_stride;
    chain_copy planes(chain, ts, os);
    const i64 tl = ts[static_cast<size_t>(r - 1)];
    return pass(head, last->length, work, [&](i64 f, i64 cnt, void* w) {
      return k.planes_b(reinterpret_cast<unsigned char*>(T) + f * tl * cb, y + f * last->output_stride * rb, &cnt, nullptr,
                        nullptr, planes.head(), w);
    });
  }
}

template <class R, way W, bool Out>
int32_t real_compute_par(dft_node** hp, void* in, void* out, void* work, bool complex_storage) {
  dft_node* head = *hp;
  constexpr int64_t rb = sizeof(R), cb = 2 * rb;
  const kits* table_now = the_kits();
  if (!table_now) return status_internal;
  const real_kit& kit = table_now->real[sizeof(R) == 8];
  if (!kit.ok) return status_internal;
  void* const driver = kit.driver[(complex_storage ? 4 : 0) + (W == way::backward ? 2 : 0) + (Out ? 1 : 0)];
  // Element sizes of the input and output sides.
  const int64_t ib = complex_storage && W == way::backward ? cb : rb;
  const int64_t ob = complex_storage && W == way::forward ? cb : rb;
  const int32_t r = head->committed_rank;
  auto serial = [&](i64 first, i64 count, void* w) -> int32_t {
    void* a = at(in, first * head->input_distance, ib);
    void* b = at(out, first * head->output_distance, ob);
    if (!complex_storage && !Out) return reinterpret_cast<real_driver_in>(driver)(head, a, count, w);
    return reinterpret_cast<real_driver>(driver)(head, a, b, count, w);
  };
  // In place with the complex storage: do the real and the complex layouts coincide?
  bool coincide = in == out && head->input_stride == 1 && head->output_stride == 1;
  {
    const int64_t G = head->input_distance, H = head->output_distance;
    coincide = coincide && (head->howmany <= 1 || (W == way::forward ? G == 2 * H : H == 2 * G));
    int32_t k = 1;
    for (dft_node* q = head->next; q && k < r; q = q->next, ++k)
      coincide = coincide && (W == way::forward ? q->input_stride == 2 * q->output_stride : q->output_stride == 2 * q->input_stride);
  }
  const bool separable = Out || !complex_storage || coincide;
  // A call of few values: the serial driver on the calling thread (see small_call_values).
  if (small_call(head, 1)) return serial(0, head->howmany, work);
  if (r == 1) {
    if (!separable || head->howmany <= 1) return serial(0, head->howmany, work);
    return shares(head, head->howmany, serial, work);
  }
  std::vector<dft_node*> chain;
  for (dft_node* q = head; q && static_cast<int32_t>(chain.size()) < r; q = q->next) chain.push_back(q);
  if (static_cast<int32_t>(chain.size()) != r) return status_internal;
  // Shapes for the serial driver: transforms that could overlap in place, fewer than two rows or
  // columns at rank 2, in place shapes whose work array would overwrite unread input.
  const bool small = r == 2 && (chain[0]->length < 2 || chain[1]->length < 2);
  bool by_bodies = !small && (separable || head->howmany <= 1);
  if (complex_storage && !Out && !coincide) {
    if (W == way::forward && r >= 3) by_bodies = false;
    if (W == way::backward && r == 2 && head->output_stride == 1) by_bodies = false;
  }
  if (!by_bodies) return serial(0, head->howmany, work);
  for (i64 t = 0; t < head->howmany; ++t) {
    auto* a = static_cast<unsigned char*>(at(in, t * head->input_distance, ib));
    auto* b = static_cast<unsigned char*>(at(out, t * head->output_distance, ob));
    int32_t s;
    if (!complex_storage) s = packed_rank2<R, W, Out>(kit, head, reinterpret_cast<R*>(a), reinterpret_cast<R*>(Out ? b : a), work);
    else if (r == 2) s = complex_rank2<R, W, Out>(kit, chain, a, b, work);
    else s = complex_rank_many<R, W, Out>(kit, chain, a, b, work);
    if (s) return s;
  }
  return 0;
}

}  // namespace

namespace vek::core {
bool dft_par_prepare() { return the_kits() != nullptr; }
}  // namespace vek::core

#define VEK_REAL_PAR(dir, W, p, R, cs)                                                                               \
  CORE_API int32_t vek_dft_compute_##dir##_##p##_par(dft_node** h, void* i, void* o, void* w) {                      \
    return real_compute_par<R, way::W, false>(h, i, o, w, cs);                                                       \
  }                                                                                                                  \
  CORE_API int32_t vek_dft_compute_##dir##_##p##_out_par(dft_node** h, void* i, void* o, void* w) {                  \
    return real_compute_par<R, way::W, true>(h, i, o, w, cs);                                                        \
  }
VEK_REAL_PAR(forward, forward, d, double, false)
VEK_REAL_PAR(backward, backward, d, double, false)
VEK_REAL_PAR(forward, forward, s, float, false)
VEK_REAL_PAR(backward, backward, s, float, false)
VEK_REAL_PAR(forward, forward, dz, double, true)
VEK_REAL_PAR(forward, forward, sc, float, true)
VEK_REAL_PAR(backward, backward, zd, double, true)
VEK_REAL_PAR(backward, backward, cs, float, true)
#undef VEK_REAL_PAR

CORE_API int32_t vek_dft_compute_forward_z_par(dft_node** h, void* d, void* w) { return compute_par<true, way::forward, false>(h, d, d, w); }
CORE_API int32_t vek_dft_compute_backward_z_par(dft_node** h, void* d, void* w) { return compute_par<true, way::backward, false>(h, d, d, w); }
CORE_API int32_t vek_dft_compute_forward_z_out_par(dft_node** h, void* i, void* o, void* w) { return compute_par<true, way::forward, true>(h, i, o, w); }
CORE_API int32_t vek_dft_compute_backward_z_out_par(dft_node** h, void* i, void* o, void* w) { return compute_par<true, way::backward, true>(h, i, o, w); }
CORE_API int32_t vek_dft_compute_forward_c_par(dft_node** h, void* d, void* w) { return compute_par<false, way::forward, false>(h, d, d, w); }
CORE_API int32_t vek_dft_compute_backward_c_par(dft_node** h, void* d, void* w) { return compute_par<false, way::backward, false>(h, d, d, w); }
CORE_API int32_t vek_dft_compute_forward_c_out_par(dft_node** h, void* i, void* o, void* w) { return compute_par<false, way::forward, true>(h, i, o, w); }
CORE_API int32_t vek_dft_compute_backward_c_out_par(dft_node** h, void* i, void* o, void* w) { return compute_par<false, way::backward, true>(h, i, o, w); }
