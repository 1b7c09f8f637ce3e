// The threading layer's parallel compute entries of complex and real descriptors (the real ones
// at the end of the file). Up to the node's
// `threads` real threads each run the kernel library's per-thread body on their share of one
// pass: rank 1 splits the batch (_c_ bodies); rank 2 the rows of every transform (_c_), then its
// columns (_r_); higher ranks the planes over the last dimension (2_nd), then every further
// dimension D through the 1_nd bodies split over the last dimension (the one before it when D is
// the last). A pass ends before the next begins. Every thread but the
// first gets its own work buffer of the chain's size; the answer is the non-zero status of the
// lowest thread. Every share runs exactly the 1-D functions the serial driver runs on the same
// rows, so the results are the serial bits.
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "dft/dft_node.hpp"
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
// of the lowest share that failed.
template <class Body>
int32_t shares(const dft_node* head, int64_t items, Body body, void* work) {
  const int64_t T = std::max<int64_t>(1, std::min<int64_t>(head->threads, items));
  std::vector<int32_t> status(static_cast<size_t>(T), 0);
  std::vector<void*> buffers(static_cast<size_t>(T), nullptr);
  buffers[0] = work;
  for (int64_t t = 1; t < T; ++t)
    if (head->workspace_bytes != 0) {
      buffers[static_cast<size_t>(t)] = vek_serv_allocate(static_cast<size_t>(head->workspace_bytes), 4096);
      if (!buffers[static_cast<size_t>(t)]) {
        for (int64_t u = 1; u < t; ++u) vek_serv_deallocate(buffers[static_cast<size_t>(u)]);
        return status_memory;
      }
    }
  auto run = [&](int64_t t) {
    const int64_t first = items * t / T, last = items * (t + 1) / T;
    status[static_cast<size_t>(t)] = body(first, last - first, buffers[static_cast<size_t>(t)]);
  };
  std::vector<std::thread> pool;
  for (int64_t t = 1; t < T; ++t) pool.emplace_back(run, t);
  run(0);
  for (auto& th : pool) th.join();
  for (int64_t t = 1; t < T; ++t)
    if (buffers[static_cast<size_t>(t)]) vek_serv_deallocate(buffers[static_cast<size_t>(t)]);
  for (int32_t s : status)
    if (s != 0) return s;
  return 0;
}

using body_c = void (*)(void*, const i64*, const i64*, const i64*, kernel_1d_fn, dft_node*, int32_t*, void*);
using body_c_out = void (*)(void*, void*, const i64*, const i64*, const i64*, const i64*, const i64*, kernel_1d_fn,
                            dft_node*, int32_t*, void*);
using body_nd1 = int32_t (*)(void*, const i64*, const i64*, dft_node*, kernel_1d_fn, dft_node*, void*);
using body_nd2 = int32_t (*)(void*, const i64*, kernel_1d_fn, kernel_1d_fn, dft_node*, void*);
using body_nd2_out = int32_t (*)(void*, void*, const i64*, kernel_1d_fn, kernel_1d_fn, dft_node*, void*);

template <bool Dbl, way W, bool Out>
int32_t compute_par(dft_node** hp, void* in, void* out, void* work) {
  dft_node* head = *hp;
  const char p = Dbl ? 'z' : 'c';
  auto name = [p](const char* rest) { return std::string("vek_dft_qj_") + p + rest; };
  const int64_t E = Dbl ? 16 : 8;
  const int32_t r = head->committed_rank;
  auto c_in = kernel<body_c>(name("2_c_dft").c_str());
  auto c_out = kernel<body_c_out>(name("2_c_out_dft").c_str());
  auto r_in = kernel<body_c>(name("2_r_dft").c_str());
  auto nd1 = kernel<body_nd1>(name(Out ? "1_nd_out_par" : "1_nd_par").c_str());
  auto nd2 = kernel<body_nd2>(name("2_nd_par").c_str());
  auto nd2_out = kernel<body_nd2_out>(name("2_nd_out_par").c_str());
  if (!c_in || !c_out || !r_in || !nd1 || !nd2 || !nd2_out) return status_internal;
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
// The batch split over the threads, each share through the kernel library's serial real driver of
// the descriptor's storage (packed formats: d, s; complex storage: dz, sc forward, zd, cs
// backward) on its transforms. A share runs exactly the 1-D functions the serial driver runs on
// the same transforms, so the bits are the serial ones. The batch is split only where the
// transforms own their places: out of place, in place with the packed formats, and in place with
// the complex storage when the real and the complex layouts coincide; otherwise (and for a single
// transform) the serial driver runs once on the whole call.
using real_driver_in = int32_t (*)(dft_node*, void*, int64_t, void*);
using real_driver = int32_t (*)(dft_node*, void*, void*, int64_t, void*);

template <way W, bool Out>
int32_t real_compute_par(dft_node** hp, void* in, void* out, void* work, const char* prec, bool complex_storage) {
  dft_node* head = *hp;
  const bool dbl = prec[0] == 'd' || prec[0] == 'z';
  const int64_t rb = dbl ? 8 : 4, cb = 2 * rb;
  std::string name = std::string("vek_dft_qj_x") + prec + (W == way::forward ? "forward" : "backward") + (Out ? "_out" : "");
  void* driver = vek_core_kernel(name.c_str());
  if (!driver) return status_internal;
  // Element sizes of the input and output sides.
  const int64_t ib = complex_storage && W == way::backward ? cb : rb;
  const int64_t ob = complex_storage && W == way::forward ? cb : rb;
  bool separable = Out || !complex_storage;
  if (!separable) {
    bool coincide = in == out && head->input_stride == 1 && head->output_stride == 1;
    const int64_t G = head->input_distance, H = head->output_distance;
    coincide = coincide && (W == way::forward ? G == 2 * H : H == 2 * G);
    int32_t k = 1;
    for (dft_node* q = head->next; q && k < head->committed_rank; q = q->next, ++k)
      coincide = coincide && (W == way::forward ? q->input_stride == 2 * q->output_stride : q->output_stride == 2 * q->input_stride);
    separable = coincide;
  }
  auto run = [&](i64 first, i64 count, void* w) -> int32_t {
    void* a = at(in, first * head->input_distance, ib);
    void* b = at(out, first * head->output_distance, ob);
    if (!complex_storage && !Out) return reinterpret_cast<real_driver_in>(driver)(head, a, count, w);
    return reinterpret_cast<real_driver>(driver)(head, a, b, count, w);
  };
  if (!separable || head->howmany <= 1) return run(0, head->howmany, work);
  return shares(head, head->howmany, run, work);
}

}  // namespace

#define VEK_REAL_PAR(dir, W, p, cs)                                                                                  \
  CORE_API int32_t vek_dft_compute_##dir##_##p##_par(dft_node** h, void* i, void* o, void* w) {                      \
    return real_compute_par<way::W, false>(h, i, o, w, #p, cs);                                                      \
  }                                                                                                                  \
  CORE_API int32_t vek_dft_compute_##dir##_##p##_out_par(dft_node** h, void* i, void* o, void* w) {                  \
    return real_compute_par<way::W, true>(h, i, o, w, #p, cs);                                                       \
  }
VEK_REAL_PAR(forward, forward, d, false)
VEK_REAL_PAR(backward, backward, d, false)
VEK_REAL_PAR(forward, forward, s, false)
VEK_REAL_PAR(backward, backward, s, false)
VEK_REAL_PAR(forward, forward, dz, true)
VEK_REAL_PAR(forward, forward, sc, true)
VEK_REAL_PAR(backward, backward, zd, true)
VEK_REAL_PAR(backward, backward, cs, true)
#undef VEK_REAL_PAR

CORE_API int32_t vek_dft_compute_forward_z_par(dft_node** h, void* d, void* w) { return compute_par<true, way::forward, false>(h, d, d, w); }
CORE_API int32_t vek_dft_compute_backward_z_par(dft_node** h, void* d, void* w) { return compute_par<true, way::backward, false>(h, d, d, w); }
CORE_API int32_t vek_dft_compute_forward_z_out_par(dft_node** h, void* i, void* o, void* w) { return compute_par<true, way::forward, true>(h, i, o, w); }
CORE_API int32_t vek_dft_compute_backward_z_out_par(dft_node** h, void* i, void* o, void* w) { return compute_par<true, way::backward, true>(h, i, o, w); }
CORE_API int32_t vek_dft_compute_forward_c_par(dft_node** h, void* d, void* w) { return compute_par<false, way::forward, false>(h, d, d, w); }
CORE_API int32_t vek_dft_compute_backward_c_par(dft_node** h, void* d, void* w) { return compute_par<false, way::backward, false>(h, d, d, w); }
CORE_API int32_t vek_dft_compute_forward_c_out_par(dft_node** h, void* i, void* o, void* w) { return compute_par<false, way::forward, true>(h, i, o, w); }
CORE_API int32_t vek_dft_compute_backward_c_out_par(dft_node** h, void* i, void* o, void* w) { return compute_par<false, way::backward, true>(h, i, o, w); }
