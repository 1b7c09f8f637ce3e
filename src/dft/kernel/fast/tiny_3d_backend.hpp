// The record side shared by the tiny cube backends (complex and real): the 4-byte private record
// {n}, the taking of a node whose tests have passed, and detach.
//
// take: the node's uncommit first, always (a node this backend took and then lost its record to a
// failed allocation, or one a general commit took, keeps no chain or buffers under the cube
// computes); owner := the record; the private record from vek_serv_malloc (failure: answer 1, the
// node uncommitted and without private record); the computes installed; nioargs 1 in place, 2 out
// of place. detach: 7 for a node another record owns; otherwise the computes uncommitted and the
// private record freed (a second detach finds none).
#pragma once

#include "common/serv.h"
#include "dft/dft_node.hpp"

namespace vek::dft::fast {

struct tiny_3d_data {
  int32_t n;
};

inline int32_t take_cube_node(const dft_backend* rec, dft_node* node, int64_t n, compute_fn forward, compute_fn backward) {
  node->uncommit(node);
  node->owner = rec;
  auto* data = static_cast<tiny_3d_data*>(vek_serv_malloc(sizeof(tiny_3d_data), 64));
  if (!data) {
    if (node->backend_data) {
      vek_serv_free(node->backend_data);
      node->backend_data = nullptr;
    }
    return status_memory;
  }
  data->n = static_cast<int32_t>(n);
  node->backend_data = data;
  node->compute_forward = forward;
  node->compute_backward = backward;
  node->commit_status = committed;
  node->nioargs = node->placement == inplace ? 1 : 2;
  return status_ok;
}

inline int32_t detach_cube_node(const dft_backend* rec, dft_node* node) {
  if (node->owner != rec) return status_internal;
  node->compute_backward = nullptr;
  node->compute_forward = nullptr;
  node->commit_status = not_committed;
  if (node->backend_data) {
    vek_serv_free(node->backend_data);
    node->backend_data = nullptr;
  }
  return status_ok;
}

inline int cube_side(const dft_node* node) { return static_cast<const tiny_3d_data*>(node->backend_data)->n; }

}  // namespace vek::dft::fast
