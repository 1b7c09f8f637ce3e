// What the complex engine's drivers, passes and bodies share: the per-precision facts (element
// size, the node's 1-D slots, the gathers and scatters of the precision) and the work-block rule.
//
// Drivers, passes and bodies do no arithmetic: every element a 1-D function sees is moved there
// bit for bit, so every path gives the bits of the node's 1-D function on each row.
#pragma once

#include <cstdint>

#include "common/serv.h"
#include "dft/dft_node.hpp"

namespace vek::dft {

enum class way { forward, backward };

using rows_fn = void (*)(int64_t, int64_t, void*, int64_t, const void*, int64_t, int64_t);
using rows_back_fn = void (*)(int64_t, int64_t, const void*, int64_t, void*, int64_t, int64_t);

template <class R> struct engine;

template <> struct engine<double> {
  static constexpr int64_t bytes = 16;
  static constexpr bool is_double = true;
  template <way W> static kernel_1d_fn fn(const dft_node* n) { return W == way::forward ? n->z1d_forward : n->z1d_backward; }
  static constexpr rows_fn gather = vek_dft_qj_gather_z_z;
  static constexpr rows_back_fn scatter = vek_dft_qj_scatter_z_z;
  static constexpr rows_fn gather_part = vek_dft_qj_gather_d_d;
  static constexpr rows_back_fn scatter_part = vek_dft_qj_scatter_d_d;
};

template <> struct engine<float> {
  static constexpr int64_t bytes = 8;
  static constexpr bool is_double = false;
  template <way W> static kernel_1d_fn fn(const dft_node* n) { return W == way::forward ? n->c1d_forward : n->c1d_backward; }
  static constexpr rows_fn gather = vek_dft_qj_gather_c_c;
  static constexpr rows_back_fn scatter = vek_dft_qj_scatter_c_c;
  static constexpr rows_fn gather_part = vek_dft_qj_gather_s_s;
  static constexpr rows_back_fn scatter_part = vek_dft_qj_scatter_s_s;
};

// Work blocks of the engine: 4096-byte aligned on processor class 4, 256 otherwise.
inline int block_alignment() { return vek_serv_cpu_detect() == 4 ? 4096 : 256; }

inline unsigned char* at(void* p, int64_t elements, int64_t bytes) { return static_cast<unsigned char*>(p) + elements * bytes; }

// The data cache the two-dimensional passes compare a plane with: the core's answer read as a
// signed 32-bit value, widened with its sign and compared without sign (a negative answer is
// larger than any plane).
inline uint64_t cache_bytes_unsigned() {
  return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(vek_serv_get_cache_size(0))));
}

// Batched copy of rows through gathered blocks of 2^e rows (in place and out of place).
template <class R>
int32_t batched_copy(void* in, int64_t is, void* out, int64_t os, kernel_1d_fn fn, dft_node* node, int64_t count,
                     int64_t idist, int64_t odist, int32_t e, void* work);

template <class R>
int32_t pass_2d(void* data, const int64_t* s0, const int64_t* s1, kernel_1d_fn f0, kernel_1d_fn f1, dft_node* node,
                void* work);
template <class R>
int32_t pass_2d_out(void* in, void* out, const int64_t* is0, const int64_t* is1, const int64_t* os0, const int64_t* os1,
                    kernel_1d_fn f0, kernel_1d_fn f1, dft_node* node, void* work);

}  // namespace vek::dft
