// The tiny real cube backends vek_dft_qj_tiny_3d_c2s (single precision) and
// vek_dft_qj_tiny_3d_z2d (double precision): one real three-dimensional transform of an
// n x n x n cube, n <= 10, unscaled, in the padded layout of an in-place real transform. With
// h = n/2 + 1 the real side is n*n rows of 2h reals (strides 1, 2h, n*2h; the first n reals of a
// row are its values) and the complex side n*n rows of h complex values (strides 1, h, n*h), so
// a real row and a complex row occupy the same bytes.
//
// Forward: the real codelets along the unit-stride axis into a stack cube of 1000 complex values
// (each row turned at once from the packed real spectrum into h complex values), the half-plane
// transposes, the complex codelets along the middle axis, the cross-plane transposes, the complex
// codelets along the outermost axis, and one gather of the h kept rows into the caller's array.
// Backward runs the same steps in the reverse order with the inverse codelets; its real pass
// writes the caller's array directly. Only the h kept values of the halved axis go through the
// complex passes. The caller's memory is read in the first step and written in the last, so an
// in-place transform reads all of its input before it overwrites any of it; the reals n to 2h - 1
// of the real rows are neither read (forward) nor written (backward).
//
// Commit, in order; every failed test answers 100 and leaves the node as it was: real domain, the
// backend's precision, interleaved complex storage, one transform; both user scales exactly 1.0
// (a NaN differs); committed rank 3; three equal lengths 1 <= n <= 10; item 0 unit strides on both
// sides; items 1 and 2 with the strides (2h, n*2h) on the input side and (h, n*h) on the output
// side, or the reverse; no input offset and no output offset, whatever the placement (the computes
// use the data pointers as they receive them, and in place the complex side still has an offset of
// its own). The conjugate-even storage and packed format settings are not read: the complex side
// is always whole complex values, h to a row. A node that passes is taken, and detached, as the
// complex cubes' nodes are (tiny_3d_backend.hpp).
//
// The computes ignore the node's ordering and give natural order.
#include "common/vek_types.hpp"
#include "dft/dft_node.hpp"
#include "dft/kernel/fast/cube_moves.hpp"
#include "dft/kernel/fast/tiny_3d_backend.hpp"
#include "primitives/codelet_tables.hpp"

extern "C" {
extern const dft_backend vek_dft_qj_tiny_3d_c2s;
extern const dft_backend vek_dft_qj_tiny_3d_z2d;
}

using namespace vek;
using namespace vek::dft;
using namespace vek::dft::fast;

namespace {

template <class R> const dft_backend* record() {
  if constexpr (sizeof(R) == 4) return &vek_dft_qj_tiny_3d_c2s;
  else return &vek_dft_qj_tiny_3d_z2d;
}

// The stack cube: 1000 complex values, position p*n*n + r*n + s (plane p, row r, column s).
template <class R> struct alignas(64) work_cube {
  complex_t<R> v[1000];
};

template <class R, int N, bool Forward> void complex_rows(complex_t<R>* cube) {
  constexpr int h = half<N>;
  const auto K = codelets::dft_tables<R>::CDFT[(Forward ? 0 : 10) + N - 1];
  for (int p = 0; p < N; ++p)
    for (int r = 0; r < h; ++r) K(cube + p * N * N + r * N, cube + p * N * N + r * N);
}

template <class R, int N> void cross_plane_transposes(complex_t<R>* cube) {
  constexpr int B = static_cast<int>(sizeof(complex_t<R>));
  auto* bytes = reinterpret_cast<unsigned char*>(cube);
  for (int k = 0; k < half<N>; ++k) transpose<B, N, N * N>(bytes + static_cast<ptrdiff_t>(k) * N * B);
}

template <class R, int N> void forward_cube(const R* in, complex_t<R>* out) {
  constexpr int B = static_cast<int>(sizeof(complex_t<R>));
  constexpr int row = 2 * half<N>;
  work_cube<R> w;
  complex_t<R>* cube = w.v;
  auto* bytes = reinterpret_cast<unsigned char*>(cube);
  const auto K = codelets::dft_tables<R>::RDFT[N - 1];
  // The packed spectrum of each row becomes h complex values: the real parts of Z0 and, for even
  // n, Z(n/2) take their complex slots with +0 imaginary parts.
  for (int t = 0; t < N * N; ++t) {
    R* z = reinterpret_cast<R*>(cube + t * N);
    if constexpr (N % 2 == 0) {
      K(in + t * row, z);
      z[N] = z[1];
      z[N + 1] = R(0);
      z[1] = R(0);
    } else {
      K(in + t * row, z + 1);
      z[0] = z[1];
      z[1] = R(0);
    }
  }
  for (int a = 0; a < N; ++a) plane_to_rows<B, N>(bytes + static_cast<ptrdiff_t>(a) * N * N * B);
  complex_rows<R, N, true>(cube);
  cross_plane_transposes<R, N>(cube);
  complex_rows<R, N, true>(cube);
  cube_to_packed<B, N>(bytes, reinterpret_cast<unsigned char*>(out));
}

template <class R, int N> void backward_cube(const complex_t<R>* in, R* out) {
  constexpr int B = static_cast<int>(sizeof(complex_t<R>));
  constexpr int row = 2 * half<N>;
  work_cube<R> w;
  complex_t<R>* cube = w.v;
  auto* bytes = reinterpret_cast<unsigned char*>(cube);
  packed_to_cube<B, N>(reinterpret_cast<const unsigned char*>(in), bytes);
  complex_rows<R, N, false>(cube);
  cross_plane_transposes<R, N>(cube);
  complex_rows<R, N, false>(cube);
  for (int a = 0; a < N; ++a) rows_to_plane<B, N>(bytes + static_cast<ptrdiff_t>(a) * N * N * B);
  // Each row of h complex values into the packed spectrum the real codelet reads: for even n the
  // real part of Z(n/2) beside Re Z0, for odd n Re Z0 one real further on. All rows are converted
  // before the first codelet runs, so no codelet's wide load waits on the narrow store just made
  // in its row.
  for (int t = 0; t < N * N; ++t) {
    R* z = reinterpret_cast<R*>(cube + t * N);
    z[1] = N % 2 == 0 ? z[N] : z[0];
  }
  const auto K = codelets::dft_tables<R>::RDFT[10 + N - 1];
  for (int t = 0; t < N * N; ++t) K(reinterpret_cast<const R*>(cube + t * N) + N % 2, out + t * row);
}

template <class R, bool Forward> int32_t compute(dft_node* node, void* a, void* b, void*, void*) {
  const int n = cube_side(node);
  void* dst = node->placement == inplace ? a : b;
  with_side(n, [&](auto N) VEK_INLINE_LAMBDA {
    constexpr int side = decltype(N)::value;
    if constexpr (Forward) forward_cube<R, side>(static_cast<const R*>(a), static_cast<complex_t<R>*>(dst));
    else backward_cube<R, side>(static_cast<const complex_t<R>*>(a), static_cast<R*>(dst));
  });
  return 0;
}

template <class R> int32_t commit(const dft_backend*, dft_node* node) {
  const dft_backend* rec = record<R>();
  const int32_t precision = sizeof(R) == 4 ? single_precision : double_precision;
  if (node->forward_domain != real_domain || node->precision != precision) return status_decline;
  if (node->complex_storage != complex_complex || node->howmany != 1) return status_decline;
  if (!(node->user_forward_scale == 1.0) || !(node->user_backward_scale == 1.0)) return status_decline;
  const Iotensor& d = node->committed_dims;
  if (d.count != 3) return status_decline;
  const int64_t n = d.items[0].length;
  if (d.items[1].length != n || d.items[2].length != n || static_cast<uint64_t>(n) - 1 >= 10) return status_decline;
  if (d.items[0].input_stride != 1 || d.items[0].output_stride != 1) return status_decline;
  const int64_t h = n / 2 + 1;
  const auto arranged = [&](int64_t in_row, int64_t out_row) {
    return d.items[1].input_stride == in_row && d.items[1].output_stride == out_row && d.items[2].input_stride == n * in_row &&
           d.items[2].output_stride == n * out_row;
  };
  if (!arranged(2 * h, h) && !arranged(h, 2 * h)) return status_decline;
  if (node->input_offset != 0 || node->output_offset != 0) return status_decline;
  return take_cube_node(rec, node, n, compute<R, true>, compute<R, false>);
}

template <class R> int32_t detach(const dft_backend*, dft_node* node) { return detach_cube_node(record<R>(), node); }

}  // namespace

VEK_API const dft_backend vek_dft_qj_tiny_3d_c2s = {commit<float>, detach<float>};
VEK_API const dft_backend vek_dft_qj_tiny_3d_z2d = {commit<double>, detach<double>};
