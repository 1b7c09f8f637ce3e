// The small-radix double complex DFT kernels of lengths 2 to 64.
//
// Each kernel (input, output, node, workspace) -> 0 computes X_j = scale·sum_k x_k W_n^(jk) on n
// interleaved complex doubles in natural order, W_n = exp(-2 pi i/n) with the node's forward_scale
// (forward) or exp(+2 pi i/n) with its backward_scale (inverse); it reads only that one field of
// the node and never the workspace. Order of work: the scale is read, then all n inputs are loaded
// (each as two 8-byte halves, so only 8-byte alignment is needed), the form of the length
// (forms.hpp, chosen by members.hpp) runs in registers and the kernel's own stack, and each output
// is multiplied by the scale once, as its last operation, and stored as two halves. Because every
// load precedes the first store, input and output may be the same array or overlap in any way.
// No loop, branch, call or allocation; nothing fails.
//
// Every length's pair of kernels is its own unit (the build writes one per length, each
// instantiating kernel_body.hpp for its length): a length's straight-line code is compiled alone,
// so no unit holds more than one length. The tables unit sees only this declaration.
#pragma once

#include <cstdint>

#include "dft/dft_node.hpp"
#include "dft/kernel/smallradix/members.hpp"

namespace vek::dft::smallradix {

template <int N, direction D> int32_t kernel(void* input, void* output, dft_node* node, void* workspace);

}  // namespace vek::dft::smallradix
