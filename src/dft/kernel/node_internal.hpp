// What the node's source files share inside the library and nobody exports.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "dft/dft_node.hpp"

namespace vek::dft {

// Creates a node of the given class and attaches the backend list (the eight create functions).
int32_t create_with_list(dft_node** out, int32_t precision, int32_t domain, int32_t rank, const int64_t* lengths,
                         const dft_backend* const* list);

// Releases the primitives' records a node holds, each with its own release routine.
void release_primitive_specs(dft_node* node);

// Stores the primitives' real forward and inverse routines of the node's layout in its prim
// pair; false for a packed format that has none.
bool real_prims(dft_node* q, bool single);

inline bool is_pow2(uint64_t n) { return (n & (n - 1)) == 0; }

inline int64_t floor_log2(int64_t n) {
  int64_t l = 0;
  while (n > 1) n >>= 1, ++l;
  return l;
}

// An environment value read as a decimal integer: text that is no number reads 0, values beyond
// 32 bits are clamped.
inline int32_t env_integer(const char* text) {
  char* end = nullptr;
  errno = 0;
  long long x = std::strtoll(text, &end, 10);
  if (end == text) return 0;
  if (x > INT_MAX) x = INT_MAX;
  if (x < INT_MIN) x = INT_MIN;
  return static_cast<int32_t>(x);
}

}  // namespace vek::dft
