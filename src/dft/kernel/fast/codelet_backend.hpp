// What the codelet backends share: the row of a length table and the commit that takes a node
// asking for exactly one unscaled transform of a table length (complex, interleaved, unit strides,
// no offsets) and stores two codelets of the row as the node's compute functions.
//
// Commit, in order; every failed test answers 101 and leaves the node as it was:
// precision and complex domain; committed rank 1; interleaved storage; no input offset and no
// inner node; out of place, no output offset; both user scales exactly 1.0 (a NaN differs); no
// howmany item or one of length 1; unit input stride and, out of place, unit output stride; a row
// of the table for the length. Then the node's uncommit releases whatever an earlier commit left,
// the row is found again from the unchanged length, the in-place (nioargs 1) or out-of-place
// (nioargs 2) pair is stored and the node is committed. Owner and backend data stay as they are:
// these backends keep nothing, and their release slot does nothing.
// The codelets ignore the node's ordering and always give natural order, as bkd1 does.
#pragma once

#include "dft/dft_node.hpp"

namespace vek::dft::fast {

struct codelet_row {
  int32_t length;
  compute_fn forward_out, backward_out, forward_in, backward_in;
};

// The in-place codelet of an out-of-place one: the same codelet on one array (the codelets read
// their whole input before they write).
template <compute_fn OutOfPlace> int32_t on_one_array(dft_node* node, void* data, void*, void*, void*) {
  return OutOfPlace(node, data, data, nullptr, nullptr);
}
template <int32_t N, compute_fn Forward, compute_fn Backward>
constexpr codelet_row row_of = {N, Forward, Backward, on_one_array<Forward>, on_one_array<Backward>};

inline const codelet_row* find_row(const codelet_row* table, int64_t n) {
  for (const codelet_row* r = table; r->length != 0; ++r)
    if (static_cast<int64_t>(r->length) == n) return r;
  return nullptr;
}

inline int32_t commit_codelets(dft_node* node, int32_t precision, const codelet_row* table) {
  const Iotensor& d = node->committed_dims;
  const Iotensor& h = node->committed_howmany;
  const bool in_place = node->placement == inplace;
  if (node->precision != precision || node->forward_domain != complex_domain) return status_decline_101;
  if (d.count != 1) return status_decline_101;
  if (node->complex_storage != complex_complex) return status_decline_101;
  if (node->input_offset != 0 || (node->flags & flag_inner_node)) return status_decline_101;
  if (!in_place && node->output_offset != 0) return status_decline_101;
  if (!(node->user_forward_scale == 1.0 && node->user_backward_scale == 1.0)) return status_decline_101;
  if (!(h.count <= 0 || (h.count == 1 && h.items[0].length == 1))) return status_decline_101;
  if (d.items[0].input_stride != 1 || (!in_place && d.items[0].output_stride != 1)) return status_decline_101;
  if (!find_row(table, d.items[0].length)) return status_decline_101;
  node->uncommit(node);
  const codelet_row* row = find_row(table, node->committed_dims.items[0].length);
  if (!row) return status_decline_101;
  node->compute_forward = in_place ? row->forward_in : row->forward_out;
  node->compute_backward = in_place ? row->backward_in : row->backward_out;
  node->nioargs = in_place ? 1 : 2;
  node->commit_status = committed;
  return 0;
}

inline int32_t release_nothing(const dft_backend*, dft_node*) { return 0; }

}  // namespace vek::dft::fast
