// The tiny cube backends vek_dft_qj_tiny_3d_c2c (single complex) and vek_dft_qj_tiny_3d_z2z
// (double complex): one complex three-dimensional transform of a dense n x n x n cube, n <= 10,
// strides (1, n, n*n) on both sides, unscaled, by three passes of the length-n kernels of CDFT
// along the unit-stride axis with in-place transposes between them and the digit rotation kij at
// the end; everything after the first pass works in the output array, with no workspace.
//
// Commit, in order; every failed test answers 100 and leaves the node as it was: complex domain,
// the backend's precision, interleaved storage, one transform; both user scales exactly 1.0 (a
// NaN differs); committed rank 3; three equal lengths n <= 10 (as an unsigned number); strides
// (1, n, n*n) in input and output; no input offset and, out of place, no output offset (the
// computes use the data pointers as they receive them). Then the node's uncommit releases whatever
// an earlier commit left (always: a node this backend took and then lost its record to a failed
// allocation, or one a general commit took, keeps no chain or buffers under the cube computes),
// owner := the record, a 4-byte private record {n} from vek_serv_malloc (failure: answer 1, the
// node uncommitted and without private record), the computes installed, nioargs 1 in place, 2 out
// of place. Detach answers 7 for a node another record owns; otherwise it uncommits the computes
// and frees the private record (a second detach finds none).
//
// The computes ignore the node's ordering and give natural order.
#include "common/serv.h"
#include "common/vek_types.hpp"
#include "dft/dft_node.hpp"
#include "dft/kernel/fast/cube_moves.hpp"
#include "dft/kernel/fast/tiny_3d_backend.hpp"
#include "primitives/codelet_tables.hpp"

extern "C" {
extern const dft_backend vek_dft_qj_tiny_3d_c2c;
extern const dft_backend vek_dft_qj_tiny_3d_z2z;
}

using namespace vek;
using namespace vek::dft;
using namespace vek::dft::fast;

namespace {

template <class R> const dft_backend* record() {
  if constexpr (sizeof(R) == 4) return &vek_dft_qj_tiny_3d_c2c;
  else return &vek_dft_qj_tiny_3d_z2z;
}

template <class R, int N> void rearrange_and_transform(typename codelets::fn_of<codelets::kind::c, R, codelets::scaling::plain>::type K,
                                                       const complex_t<R>* in, complex_t<R>* dst) {
  constexpr int B = static_cast<int>(sizeof(complex_t<R>));
  constexpr int plane = N * N;
  auto* bytes = reinterpret_cast<unsigned char*>(dst);
  for (int r = 0; r < plane; ++r) K(in + r * N, dst + r * N);
  for (int k = 0; k < N; ++k) transpose<B, N, N>(bytes + static_cast<ptrdiff_t>(k) * plane * B);
  for (int r = 0; r < plane; ++r) K(dst + r * N, dst + r * N);
  for (int j = 0; j < N; ++j) transpose<B, N, plane>(bytes + static_cast<ptrdiff_t>(j) * N * B);
  for (int r = 0; r < plane; ++r) K(dst + r * N, dst + r * N);
  kij<B, N>(bytes);
}

template <class R, bool Forward> int32_t compute(dft_node* node, void* a, void* b, void*, void*) {
  const int n = cube_side(node);
  const auto K = codelets::dft_tables<R>::CDFT[(Forward ? 0 : 10) + n - 1];
  const auto* in = static_cast<const complex_t<R>*>(a);
  auto* dst = static_cast<complex_t<R>*>(node->placement == inplace ? a : b);
  switch (n) {
    case 1: K(in, dst); break;
    case 2: rearrange_and_transform<R, 2>(K, in, dst); break;
    case 3: rearrange_and_transform<R, 3>(K, in, dst); break;
    case 4: rearrange_and_transform<R, 4>(K, in, dst); break;
    case 5: rearrange_and_transform<R, 5>(K, in, dst); break;
    case 6: rearrange_and_transform<R, 6>(K, in, dst); break;
    case 7: rearrange_and_transform<R, 7>(K, in, dst); break;
    case 8: rearrange_and_transform<R, 8>(K, in, dst); break;
    case 9: rearrange_and_transform<R, 9>(K, in, dst); break;
    case 10: rearrange_and_transform<R, 10>(K, in, dst); break;
    default: break;
  }
  return 0;
}

template <class R> int32_t commit(const dft_backend* rec, dft_node* node) {
  const int32_t precision = sizeof(R) == 4 ? single_precision : double_precision;
  if (node->forward_domain != complex_domain || node->precision != precision) return status_decline;
  if (node->complex_storage != complex_complex || node->howmany != 1) return status_decline;
  if (!(node->user_forward_scale == 1.0) || !(node->user_backward_scale == 1.0)) return status_decline;
  const Iotensor& d = node->committed_dims;
  if (d.count != 3) return status_decline;
  const int64_t n = d.items[0].length;
  if (d.items[1].length != n || d.items[2].length != n || static_cast<uint64_t>(n) > 10) return status_decline;
  const int64_t strides[3] = {1, n, n * n};
  for (int i = 0; i < 3; ++i)
    if (d.items[i].input_stride != strides[i] || d.items[i].output_stride != strides[i]) return status_decline;
  const bool in_place = node->placement == inplace;
  if (node->input_offset != 0 || (!in_place && node->output_offset != 0)) return status_decline;
  return take_cube_node(rec, node, n, compute<R, true>, compute<R, false>);
}

template <class R> int32_t detach(const dft_backend*, dft_node* node) { return detach_cube_node(record<R>(), node); }

}  // namespace

VEK_API const dft_backend vek_dft_qj_tiny_3d_c2c = {commit<float>, detach<float>};
VEK_API const dft_backend vek_dft_qj_tiny_3d_z2z = {commit<double>, detach<double>};
