// What the node's source files share inside the library and nobody exports.
#pragma once

#include "dft/dft_node.hpp"

namespace vek::dft {

// Creates a node of the given class and attaches the backend list (the eight create functions).
int32_t create_with_list(dft_node** out, int32_t precision, int32_t domain, int32_t rank, const int64_t* lengths,
                         const dft_backend* const* list);

// Releases the primitives' records a node holds, each with its own release routine.
void release_primitive_specs(dft_node* node);

inline bool is_pow2(uint64_t n) { return (n & (n - 1)) == 0; }

inline int64_t floor_log2(int64_t n) {
  int64_t l = 0;
  while (n > 1) n >>= 1, ++l;
  return l;
}

}  // namespace vek::dft
