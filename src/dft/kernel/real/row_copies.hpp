// Transposing row copies of the batched real transforms: K transforms side by side in the user's
// array (place i of transform r at array[i * stride + r]) and K rows of a scratch (place i of row
// r at scratch[r * pitch + i]). The gathering copy moves the first into the second, the scattering
// copy the reverse; elements move as whole words, places four at a time with the K neighbouring
// elements of one place together, then the places left over one at a time. A gathering copy with
// a count below 2 moves nothing; a scattering copy moves whatever count it is given.
#pragma once

#include <cstdint>
#include <cstring>

#include "dft/dft_node.hpp"

namespace vek::dft::real {

enum class row_move { gather, scatter };

template <class E, int K, row_move M>
void row_copy(void* array, const int64_t* stride_p, const int64_t* count_p, int64_t pitch, void* scratch) {
  const int64_t stride = *stride_p, count = *count_p;
  if (M == row_move::gather && count < 2) return;
  auto* a = static_cast<unsigned char*>(array);
  auto* s = static_cast<unsigned char*>(scratch);
  auto move = [&](int64_t i) {
    for (int r = 0; r < K; ++r) {
      unsigned char* ap = a + (i * stride + r) * static_cast<int64_t>(sizeof(E));
      unsigned char* sp = s + (r * pitch + i) * static_cast<int64_t>(sizeof(E));
      if constexpr (M == row_move::gather) std::memcpy(sp, ap, sizeof(E));
      else std::memcpy(ap, sp, sizeof(E));
    }
  };
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    move(i);
    move(i + 1);
    move(i + 2);
    move(i + 3);
  }
  for (; i < count; ++i) move(i);
}

}  // namespace vek::dft::real

// The members: (letter pair, element type, width).
#define VEK_REAL_ROW_COPIES(X)                                                                             \
  X(dd, double, 2) X(dd, double, 3) X(dd, double, 4) X(dd, double, 5) X(dd, double, 6) X(dd, double, 7)    \
  X(dd, double, 8) X(ss, float, 2) X(ss, float, 3) X(ss, float, 4) X(ss, float, 5) X(ss, float, 6)        \
  X(ss, float, 7) X(ss, float, 8) X(ss, float, 9) X(ss, float, 10) X(ss, float, 11) X(ss, float, 12)      \
  X(ss, float, 13) X(ss, float, 14) X(ss, float, 15) X(ss, float, 16)

// The real row copies of the column transforms: (letter, element type, width).
#define VEK_REAL_PAIR_COPIES(X)                                                                                  \
  X(d, double, 1) X(d, double, 2) X(d, double, 3) X(d, double, 4) X(d, double, 5) X(d, double, 6)               \
  X(d, double, 7) X(d, double, 8) X(s, float, 1) X(s, float, 2) X(s, float, 3) X(s, float, 4) X(s, float, 5)    \
  X(s, float, 6) X(s, float, 7) X(s, float, 8) X(s, float, 9) X(s, float, 10) X(s, float, 11) X(s, float, 12)  \
  X(s, float, 13) X(s, float, 14) X(s, float, 15) X(s, float, 16)

extern "C" {
#define VEK_REAL_PAIR_COPY_DECL(p, R, W)                                                                  \
  void vek_dft_qj_dft_row_##p##copy_##W(void* rows, const int64_t* d, const int64_t* n, void* scratch); \
  void vek_dft_qj_dft_row_##p##copy_back_##W(void* rows, const int64_t* d, const int64_t* n, void* scratch);
VEK_REAL_PAIR_COPIES(VEK_REAL_PAIR_COPY_DECL)
#undef VEK_REAL_PAIR_COPY_DECL
#define VEK_REAL_ROW_COPY_DECL(p, E, K)                                                                        \
  void vek_dft_qj_dft_row_##p##copy_##K(void* array, const int64_t* stride, const int64_t* count, int64_t pitch, \
                                        void* scratch);                                                        \
  void vek_dft_qj_dft_row_##p##copy_back_##K(void* array, const int64_t* stride, const int64_t* count,         \
                                             int64_t pitch, void* scratch, dft_node* node);
VEK_REAL_ROW_COPIES(VEK_REAL_ROW_COPY_DECL)
#undef VEK_REAL_ROW_COPY_DECL
}
