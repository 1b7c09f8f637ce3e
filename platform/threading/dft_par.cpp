// The threading layer's parallel compute entries of complex descriptors. Up to the node's
// `threads` real threads each take a share of one pass of the kernel library's engine: rank 1
// splits the batch; rank 2 splits the rows of every transform, then its columns (a pass ends
// before the next begins); higher ranks run the library's serial driver. Every thread but the
// first gets its own work buffer of the chain's size; the answer is the non-zero status of the
// lowest thread. Every share runs exactly the 1-D functions the serial driver runs on the same
// rows, so the results are the serial bits.
#include <algorithm>
#include <thread>
#include <vector>

#include "dft/dft_node.hpp"
#include "vek/core.h"

#define CORE_API extern "C" __attribute__((visibility("default")))

using namespace vek::dft;

namespace {

enum class way { forward, backward };

using driver_in = int32_t (*)(dft_node*, void*, int64_t, void*);
using driver_out = int32_t (*)(dft_node*, void*, void*, int64_t, void*);
using copy_fn = int32_t (*)(void*, int64_t, kernel_1d_fn, dft_node*, int64_t, int64_t, int32_t, void*);
using out_copy_fn = int32_t (*)(void*, int64_t, void*, int64_t, kernel_1d_fn, dft_node*, int64_t, int64_t, int64_t,
                                int32_t, void*);

template <class F> F kernel(const char* name) { return reinterpret_cast<F>(vek_core_kernel(name)); }

struct names {
  const char* in;
  const char* out;
  const char* copy;
  const char* out_copy;
  int64_t bytes;
};
names names_of(bool dbl, way w) {
  if (dbl)
    return {w == way::forward ? "vek_dft_qj_xzforward" : "vek_dft_qj_xzbackward",
            w == way::forward ? "vek_dft_qj_xzforward_out" : "vek_dft_qj_xzbackward_out", "vek_dft_qj_xzdft1d_copy",
            "vek_dft_qj_xzdft1d_out_copy", 16};
  return {w == way::forward ? "vek_dft_qj_xcforward" : "vek_dft_qj_xcbackward",
          w == way::forward ? "vek_dft_qj_xcforward_out" : "vek_dft_qj_xcbackward_out", "vek_dft_qj_xcdft1d_copy",
          "vek_dft_qj_xcdft1d_out_copy", 8};
}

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

template <bool Dbl, way W, bool Out>
int32_t compute_par(dft_node** hp, void* in, void* out, void* work) {
  dft_node* head = *hp;
  const names nm = names_of(Dbl, W);
  const int64_t E = nm.bytes;
  const int32_t r = head->committed_rank;
  if (r == 1) {
    if constexpr (Out) {
      auto drv = kernel<driver_out>(nm.out);
      if (!drv) return status_internal;
      return shares(head, head->howmany, [&](int64_t first, int64_t count, void* w) {
        return drv(head, at(in, first * head->input_distance, E), at(out, first * head->output_distance, E), count, w);
      }, work);
    } else {
      auto drv = kernel<driver_in>(nm.in);
      if (!drv) return status_internal;
      return shares(head, head->howmany, [&](int64_t first, int64_t count, void* w) {
        return drv(head, at(in, first * head->input_distance, E), count, w);
      }, work);
    }
  }
  if (r == 2) {
    auto copy = kernel<copy_fn>(nm.copy);
    auto out_copy = kernel<out_copy_fn>(nm.out_copy);
    if (!copy || !out_copy) return status_internal;
    dft_node* n1 = head->next;
    const kernel_1d_fn k0 = fn_of(head, Dbl, W), k1 = fn_of(n1, Dbl, W);
    const int32_t e = Dbl ? 2 : 3;
    for (int64_t t = 0; t < head->howmany; ++t) {
      void* a = at(in, t * head->input_distance, E);
      void* b = Out ? at(out, t * head->output_distance, E) : a;
      const int64_t is0 = head->input_stride, is1 = n1->input_stride;
      const int64_t os0 = Out ? head->output_stride : is0, os1 = Out ? n1->output_stride : is1;
      // Rows of dimension 0, split over the index of dimension 1.
      int32_t s = shares(head, n1->length, [&](int64_t first, int64_t count, void* w) {
        return out_copy(at(a, first * is1, E), is0, at(b, first * os1, E), os0, k0, head, count, is1, os1, e, w);
      }, work);
      if (s) return s;
      // Columns of dimension 1 in the output, split over the index of dimension 0.
      s = shares(head, head->length, [&](int64_t first, int64_t count, void* w) {
        return copy(at(b, first * os0, E), os1, k1, n1, count, os0, e, w);
      }, work);
      if (s) return s;
    }
    return 0;
  }
  if constexpr (Out) {
    auto drv = kernel<driver_out>(nm.out);
    return drv ? drv(head, in, out, head->howmany, work) : status_internal;
  } else {
    auto drv = kernel<driver_in>(nm.in);
    return drv ? drv(head, in, head->howmany, work) : status_internal;
  }
}

}  // namespace

CORE_API int32_t vek_dft_compute_forward_z_par(dft_node** h, void* d, void* w) { return compute_par<true, way::forward, false>(h, d, d, w); }
CORE_API int32_t vek_dft_compute_backward_z_par(dft_node** h, void* d, void* w) { return compute_par<true, way::backward, false>(h, d, d, w); }
CORE_API int32_t vek_dft_compute_forward_z_out_par(dft_node** h, void* i, void* o, void* w) { return compute_par<true, way::forward, true>(h, i, o, w); }
CORE_API int32_t vek_dft_compute_backward_z_out_par(dft_node** h, void* i, void* o, void* w) { return compute_par<true, way::backward, true>(h, i, o, w); }
CORE_API int32_t vek_dft_compute_forward_c_par(dft_node** h, void* d, void* w) { return compute_par<false, way::forward, false>(h, d, d, w); }
CORE_API int32_t vek_dft_compute_backward_c_par(dft_node** h, void* d, void* w) { return compute_par<false, way::backward, false>(h, d, d, w); }
CORE_API int32_t vek_dft_compute_forward_c_out_par(dft_node** h, void* i, void* o, void* w) { return compute_par<false, way::forward, true>(h, i, o, w); }
CORE_API int32_t vek_dft_compute_backward_c_out_par(dft_node** h, void* i, void* o, void* w) { return compute_par<false, way::backward, true>(h, i, o, w); }
