// The vector codelet backends vek_dft_qj_bkd3_c (single complex: lengths 16, 32, 64, the
// two-pass split-form transforms of two_pass_network.hpp) and vek_dft_qj_bkd3_z (double complex:
// lengths 8 to 128, the networks of cosine_sine_network.hpp with one complex value a register).
//
// Each length has its quartet fo<n>, bo<n> (out of place), fi<n>, bi<n> (in place: the
// out-of-place codelet on one array). A codelet takes the aligned path (16-byte aligned loads and
// stores) when the low four bits of its addresses are zero ((in | out) & 15, in place data & 15)
// and otherwise the path of loads and stores at any address (double: two 8-byte halves a value);
// both paths compute the same operations in the same order.
//
// The double-precision codelets apply the factor of their direction, read from the node at each
// call (user_forward_scale forward, user_backward_scale backward): the aligned path stores the n
// results and then, when the factor does not compare equal to 1.0 (a NaN does not), multiplies the
// 2n doubles of the output in place by it; the unaligned path multiplies every result by the factor
// just before its store, 1.0 included. Every result is so the finished value times the factor
// once, and the two paths agree bit for bit. The commit admits only factors of exactly 1.0. The
// single-precision codelets read nothing of the node.
//
// Every codelet reads all n values before it writes, touches only the n values of its data and its
// stack, and answers 0.
#include "dft/kernel/fast/codelet_backend.hpp"
#include "dft/kernel/fast/two_pass_network.hpp"

using namespace vek;
using namespace vek::dft;
using namespace vek::dft::fast;

namespace {

template <int N, direction D, bool Aligned> void complex_double(const dft_node* node, const double* in, double* out) {
  zv<D> x[N], X[N];
  static_for<N>([&](auto j) VEK_INLINE_LAMBDA {
    x[j] = {Aligned ? sse::load(in + 2 * j) : sse::load_halves(in + 2 * j)};
  });
  if constexpr (Aligned) {
    vector_network<zv<D>, N>(x, X);
    static_for<N>([&](auto k) VEK_INLINE_LAMBDA { sse::store(out + 2 * k, X[k].v); });
    const double f = D == direction::forward ? node->user_forward_scale : node->user_backward_scale;
    if (!(f == 1.0)) scale_doubles(out, 2 * N, f);
  } else {
    const double f = D == direction::forward ? node->user_forward_scale : node->user_backward_scale;
    vector_network<zv<D>, N>(x, X);
    const sse::d2 fv = sse::splat(f);
    static_for<N>([&](auto k) VEK_INLINE_LAMBDA { sse::store_halves(out + 2 * k, sse::mul(X[k].v, fv)); });
  }
}

template <class R, int N, direction D> int32_t out_of_place(dft_node* node, void* in, void* out, void*, void*) {
  const bool aligned = ((reinterpret_cast<uintptr_t>(in) | reinterpret_cast<uintptr_t>(out)) & 15) == 0;
  if constexpr (sizeof(R) == 8) {
    if (aligned) complex_double<N, D, true>(node, static_cast<const double*>(in), static_cast<double*>(out));
    else complex_double<N, D, false>(node, static_cast<const double*>(in), static_cast<double*>(out));
  } else {
    if (aligned) two_pass<N, D, true>(static_cast<const float*>(in), static_cast<float*>(out));
    else two_pass<N, D, false>(static_cast<const float*>(in), static_cast<float*>(out));
  }
  return 0;
}
template <class R, int N>
constexpr codelet_row row = row_of<N, out_of_place<R, N, direction::forward>, out_of_place<R, N, direction::backward>>;

constexpr codelet_row tbl_c[] = {row<float, 16>, row<float, 32>, row<float, 64>, {0, {}, {}, {}, {}}};
constexpr codelet_row tbl_z[] = {row<double, 8>,  row<double, 16>,  row<double, 32>,
                                 row<double, 64>, row<double, 128>, {0, {}, {}, {}, {}}};

int32_t commit_c(const dft_backend*, dft_node* node) { return commit_codelets(node, single_precision, tbl_c); }
int32_t commit_z(const dft_backend*, dft_node* node) { return commit_codelets(node, double_precision, tbl_z); }

}  // namespace

VEK_API const dft_backend vek_dft_qj_bkd3_c = {commit_c, release_nothing};
VEK_API const dft_backend vek_dft_qj_bkd3_z = {commit_z, release_nothing};
