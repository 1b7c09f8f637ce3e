// The portable codelet backends vek_dft_qj_bkd2_c (single complex) and vek_dft_qj_bkd2_z (double
// complex): straight-line transforms of lengths 2, 4, 8, 16, 32 and 64 in plain scalar arithmetic
// of the element's precision, from the networks of pow2_network.hpp (2 to 16 the fixed radix-2
// and split-radix networks, 32 and 64 split radix). Both precisions compute the same networks;
// each backward codelet is its forward network with the parts exchanged on input and output.
//
// Each length has its quartet fo<n> (forward, in to out), bo<n> (backward, in to out), fi<n> and
// bi<n> (in place, the out-of-place codelet on one array: the networks read their whole input
// before they write). The codelets read nothing of the node, touch only the n values and their
// stack, and answer 0.
#include "dft/kernel/fast/codelet_backend.hpp"
#include "dft/kernel/fast/pow2_network.hpp"

using namespace vek::dft;
using namespace vek::dft::fast;

namespace {

template <class R, int N, direction D> int32_t out_of_place(dft_node*, void* in, void* out, void*, void*) {
  transform<R, N, D>(static_cast<const R*>(in), static_cast<R*>(out));
  return 0;
}
template <class R, int N>
constexpr codelet_row row = row_of<N, out_of_place<R, N, direction::forward>, out_of_place<R, N, direction::backward>>;

template <class R> constexpr codelet_row tbl[] = {row<R, 2>,  row<R, 4>,  row<R, 8>,          row<R, 16>,
                                                  row<R, 32>, row<R, 64>, {0, {}, {}, {}, {}}};

template <class R> int32_t commit(const dft_backend*, dft_node* node) {
  return commit_codelets(node, sizeof(R) == 4 ? single_precision : double_precision, tbl<R>);
}

}  // namespace

VEK_API const dft_backend vek_dft_qj_bkd2_c = {commit<float>, release_nothing};
VEK_API const dft_backend vek_dft_qj_bkd2_z = {commit<double>, release_nothing};
