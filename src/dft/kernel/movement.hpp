// The general row block copies' template (any alignment), shared by their exported names; the
// aligned kernels of the common group sizes are in row_block.hpp.
//
// A group of R adjacent sequences (element k of sequence i at data[k * stride + i]) and a dense
// block of R rows of `count` elements (element (i, k) at block[i * count + k]): a gather copies
// the first into the second, a scatter the reverse. Elements move as whole words (bit patterns);
// positions go four at a time, then one at a time, and nothing outside the copied elements is read
// or written, so a copy never reads past the end of either array.
#pragma once

#include <cstdint>
#include <cstring>

namespace vek::dft {

enum class direction { gather, scatter };

template <int Bytes, int R, direction D>
void general_rows(void* data, const int64_t* stride_p, const int64_t* count_p, void* block) {
  const int64_t stride = *stride_p, count = *count_p;
  auto* d = static_cast<unsigned char*>(data);
  auto* b = static_cast<unsigned char*>(block);
  auto move = [&](int64_t k, int i) {
    unsigned char* dp = d + (k * stride + i) * Bytes;
    unsigned char* bp = b + (i * count + k) * Bytes;
    if constexpr (D == direction::gather) std::memcpy(bp, dp, Bytes);
    else std::memcpy(dp, bp, Bytes);
  };
  int64_t k = 0;
  for (; k + 4 <= count; k += 4)
    for (int i = 0; i < R; ++i) {
      move(k, i);
      move(k + 1, i);
      move(k + 2, i);
      move(k + 3, i);
    }
  for (; k < count; ++k)
    for (int i = 0; i < R; ++i) move(k, i);
}

}  // namespace vek::dft
