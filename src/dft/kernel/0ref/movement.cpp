// Data movement of the DFT engine: strided gathers and scatters of rows (interleaved and split
// storage), strided copies, and scalings by a real factor.
//
// Moves are bit patterns (whole 32/64-bit words through memcpy, so any address works and NaN
// payloads and signed zeros arrive unchanged); nothing is read but the source elements and nothing
// written but the destination elements. Scalings multiply each part once, in the element's
// precision, and never test the factor. Element i of a strided vector lies at the pointer plus
// i * stride elements for either sign of the stride.
#include <cstring>

#include "dft/dft_node.hpp"
#include "dft/kernel/movement.hpp"
#include "dft/kernel/row_block.hpp"

namespace vek::dft {

namespace {

// Gather or scatter in the gather_scatter_rows form. The complex forms hand dense, 16-byte
// aligned groups of the row block kernels' sizes to those kernels; everything else walks the
// mapping directly (the unrolled loop over adjacent sequences and the plain loop produce the same
// memory contents, so one loop serves both).
template <int Bytes, direction D>
void rows_move(int64_t count, int64_t rows, void* block, int64_t step, void* data, int64_t stride, int64_t dist) {
  if (count <= 0 || rows <= 0) return;
  auto* b = static_cast<unsigned char*>(block);
  auto* d = static_cast<unsigned char*>(data);
  if (rows == 1) step = dist = 0;
  for (int64_t i = 0; i < rows; ++i)
    for (int64_t k = 0; k < count; ++k) {
      unsigned char* bp = b + (i * step + k) * Bytes;
      unsigned char* dp = d + (i * dist + k * stride) * Bytes;
      if constexpr (D == direction::gather) std::memcpy(bp, dp, Bytes);
      else std::memcpy(dp, bp, Bytes);
    }
}

template <int Bytes, direction D>
void complex_rows(int64_t count, int64_t rows, void* block, int64_t step, void* data, int64_t stride, int64_t dist) {
  const bool aligned = ((reinterpret_cast<uintptr_t>(block) | reinterpret_cast<uintptr_t>(data)) & 15) == 0;
  if (count > 0 && dist == 1 && step == count && aligned) {
    using kernel = void (*)(void*, const int64_t*, const int64_t*, void*);
    kernel k = nullptr;
    if constexpr (Bytes == 8) {
      if (rows == 16) k = D == direction::gather ? aligned_row_block<8, 16, direction::gather> : aligned_row_block<8, 16, direction::scatter>;
      if (rows == 8) k = D == direction::gather ? aligned_row_block<8, 8, direction::gather> : aligned_row_block<8, 8, direction::scatter>;
    } else {
      if (rows == 8) k = D == direction::gather ? aligned_row_block<16, 8, direction::gather> : aligned_row_block<16, 8, direction::scatter>;
      if (rows == 4) k = D == direction::gather ? aligned_row_block<16, 4, direction::gather> : aligned_row_block<16, 4, direction::scatter>;
    }
    if (k) {
      k(data, &stride, &count, block);
      return;
    }
  }
  rows_move<Bytes, D>(count, rows, block, step, data, stride, dist);
}

template <class R>
void split_rows_move(direction dirn, int64_t count, int64_t rows, R* bre, R* bim, int64_t step, R* dre, R* dim,
                     int64_t stride, int64_t dist) {
  if (dirn == direction::gather) {
    rows_move<sizeof(R), direction::gather>(count, rows, bre, step, dre, stride, dist);
    rows_move<sizeof(R), direction::gather>(count, rows, bim, step, dim, stride, dist);
  } else {
    rows_move<sizeof(R), direction::scatter>(count, rows, bre, step, dre, stride, dist);
    rows_move<sizeof(R), direction::scatter>(count, rows, bim, step, dim, stride, dist);
  }
}

template <int Bytes>
void strided_copy(const int64_t* n, const void* x, const int64_t* incx, void* y, const int64_t* incy) {
  if (*n <= 0 || *incx == 0 || *incy == 0) return;
  auto* s = static_cast<const unsigned char*>(x);
  auto* d = static_cast<unsigned char*>(y);
  for (int64_t i = 0; i < *n; ++i) std::memcpy(d + i * *incy * Bytes, s + i * *incx * Bytes, Bytes);
}

// Each part of element i multiplied by alpha once; Parts counts the reals of an element.
template <class R, int Parts>
void strided_scale(const int64_t* n, R alpha, void* x, const int64_t* incx) {
  auto* p = static_cast<unsigned char*>(x);
  for (int64_t i = 0; i < *n; ++i)
    for (int j = 0; j < Parts; ++j) {
      unsigned char* e = p + (i * *incx * Parts + j) * static_cast<int64_t>(sizeof(R));
      R v;
      std::memcpy(&v, e, sizeof v);
      v = v * alpha;
      std::memcpy(e, &v, sizeof v);
    }
}

}  // namespace

}  // namespace vek::dft

using namespace vek::dft;

#define VEK_DFT_ROWS(suffix, bytes, mover)                                                                           \
  VEK_API void vek_dft_qj_gather_##suffix(int64_t count, int64_t rows, void* block, int64_t step, const void* data,  \
                                          int64_t stride, int64_t dist) {                                           \
    mover<bytes, direction::gather>(count, rows, block, step, const_cast<void*>(data), stride, dist);                \
  }                                                                                                                  \
  VEK_API void vek_dft_qj_scatter_##suffix(int64_t count, int64_t rows, const void* block, int64_t step, void* data, \
                                           int64_t stride, int64_t dist) {                                          \
    mover<bytes, direction::scatter>(count, rows, const_cast<void*>(block), step, data, stride, dist);               \
  }
VEK_DFT_ROWS(z_z, 16, complex_rows)
VEK_DFT_ROWS(c_c, 8, complex_rows)
VEK_DFT_ROWS(d_d, 8, rows_move)
VEK_DFT_ROWS(s_s, 4, rows_move)
#undef VEK_DFT_ROWS

#define VEK_DFT_SPLIT_ROWS(suffix, R)                                                                              \
  VEK_API void vek_dft_qj_gather_##suffix(int64_t count, int64_t rows, R* bre, R* bim, int64_t step, const R* dre, \
                                          const R* dim, int64_t stride, int64_t dist) {                           \
    split_rows_move<R>(direction::gather, count, rows, bre, bim, step, const_cast<R*>(dre), const_cast<R*>(dim),   \
                       stride, dist);                                                                              \
  }                                                                                                                \
  VEK_API void vek_dft_qj_scatter_##suffix(int64_t count, int64_t rows, const R* bre, const R* bim, int64_t step,  \
                                           R* dre, R* dim, int64_t stride, int64_t dist) {                        \
    split_rows_move<R>(direction::scatter, count, rows, const_cast<R*>(bre), const_cast<R*>(bim), step, dre, dim,  \
                       stride, dist);                                                                              \
  }
VEK_DFT_SPLIT_ROWS(dd_dd, double)
VEK_DFT_SPLIT_ROWS(ss_ss, float)
#undef VEK_DFT_SPLIT_ROWS

VEK_API void vek_dft_qj_scal_dd(int64_t count, double* re, double* im, double alpha) {
  const int64_t one = 1;
  if (count <= 0) return;
  strided_scale<double, 1>(&count, alpha, re, &one);
  strided_scale<double, 1>(&count, alpha, im, &one);
}
VEK_API void vek_dft_qj_scal_ss(int64_t count, float* re, float* im, float alpha) {
  const int64_t one = 1;
  if (count <= 0) return;
  strided_scale<float, 1>(&count, alpha, re, &one);
  strided_scale<float, 1>(&count, alpha, im, &one);
}

VEK_API void vek_dft_qj_dft_zcopy(const int64_t* n, const void* x, const int64_t* incx, void* y, const int64_t* incy) {
  strided_copy<16>(n, x, incx, y, incy);
}
VEK_API void vek_dft_qj_dft_ccopy(const int64_t* n, const void* x, const int64_t* incx, void* y, const int64_t* incy) {
  strided_copy<8>(n, x, incx, y, incy);
}
VEK_API void vek_dft_qj_dft_dcopy(const int64_t* n, const void* x, const int64_t* incx, void* y, const int64_t* incy) {
  strided_copy<8>(n, x, incx, y, incy);
}
VEK_API void vek_dft_qj_dft_scopy(const int64_t* n, const void* x, const int64_t* incx, void* y, const int64_t* incy) {
  strided_copy<4>(n, x, incx, y, incy);
}
VEK_API void vek_dft_qj_dft_zdscal(const int64_t* n, const double* alpha, void* x, const int64_t* incx) {
  strided_scale<double, 2>(n, *alpha, x, incx);
}
VEK_API void vek_dft_qj_dft_csscal(const int64_t* n, const float* alpha, void* x, const int64_t* incx) {
  strided_scale<float, 2>(n, *alpha, x, incx);
}
VEK_API void vek_dft_qj_dft_dscal(const int64_t* n, const double* alpha, void* x, const int64_t* incx) {
  strided_scale<double, 1>(n, *alpha, x, incx);
}
VEK_API void vek_dft_qj_dft_sscal(const int64_t* n, const float* alpha, void* x, const int64_t* incx) {
  strided_scale<float, 1>(n, *alpha, x, incx);
}
