// The threading layer's side of the BSR kernels (vek/spblas_bsr.h): block-row ranges of the
// matrix-vector bodies on real threads, on one y for the general bodies and with private outputs
// for the symmetric ones, and the adapters of the matrix-matrix kernels (a column loop for the
// one-column kernels, a contiguous copy of a strided single column for the row-major ones).
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/vek_kernel_types.h"
#include "ranges.hpp"
#include "vek/core.h"
#include "vek/spblas_bsr.h"

// Runs BSR kernels that arrive as untyped pointers: the exported calls turn a value letter and an
// index width into template types or an element size, then pass the arguments on by address.
// Matrix-vector calls cut the block rows into ranges with one kernel call each; general kinds use
// separate rows of one shared buffer, while lower and upper kinds reach into each other's rows and
// get private outputs that are summed afterwards. Matrix-matrix calls start no threads here and
// only adapt how B and C are handed over. An unrecognised selector answers -1 before any output is
// written.
#define CORE_API extern "C" __attribute__((visibility("default")))

namespace {

// The arithmetic of the public alpha and beta: products rounded apart, then their sum.
template <class T> T plus(T a, T b) { return a + b; }
template <class T> T times(T a, T b) { return a * b; }
template <> vek_complex8 plus(vek_complex8 a, vek_complex8 b) { return {a.re + b.re, a.im + b.im}; }
template <> vek_complex16 plus(vek_complex16 a, vek_complex16 b) { return {a.re + b.re, a.im + b.im}; }
// The plain four-product formula, with no recovery step for infinities. For example (1+2i)(3+4i)
// gives 3-8 = -5 and 4+6 = 10.
template <> vek_complex8 times(vek_complex8 a, vek_complex8 b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
template <> vek_complex16 times(vek_complex16 a, vek_complex16 b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
// Negative zero counts as zero and NaN does not, so a NaN beta takes the multiplying path and
// reaches y.
template <class T> bool is_zero(T v) { return v == T{}; }
template <> bool is_zero(vek_complex8 v) { return v.re == 0 && v.im == 0; }
template <> bool is_zero(vek_complex16 v) { return v.re == 0 && v.im == 0; }
template <class T> bool is_one(T v) { return v == T{1}; }
template <> bool is_one(vek_complex8 v) { return v.re == 1 && v.im == 0; }
template <> bool is_one(vek_complex16 v) { return v.re == 1 && v.im == 0; }

// The arguments are the first and last block row (one-based), a slot filled with null below, the
// block size, alpha or null, values, columns, row begins, row ends, x and the output. The cast to
// this type relies on the caller's value letter and index width matching the kernel.
template <class T, class I>
using mv_body = void(const I*, const I*, const void*, const I*, const void*, const T*, const I*, const I*, const I*,
                     const T*, T*);

template <class T, class I>
int mv_run(void* kernel, int kind, int threads, const void* m_p, const void* lb_p, const void* alpha_p,
           const void* values, const void* cols, const void* rb, const void* re, const void* x_p, void* y_p,
           const void* beta_p) {
  if (kind < VEK_SPBLAS_BSR_GENERAL || kind > VEK_SPBLAS_BSR_UPPER) return -1;
  auto* body = reinterpret_cast<mv_body<T, I>*>(kernel);
  const I m = *static_cast<const I*>(m_p), lb_i = *static_cast<const I*>(lb_p);
  // Widened before multiplying, so 100000 block rows of size 30000 give 3000000000 even with
  // 32-bit indices. A zero or negative size gives 0, and the call then ends with y untouched, beta
  // included.
  const int64_t lb = lb_i, rows = m > 0 && lb > 0 ? int64_t{m} * lb : 0;
  const T alpha = *static_cast<const T*>(alpha_p), beta = *static_cast<const T*>(beta_p);
  const T* x = static_cast<const T*>(x_p);
  T* y = static_cast<T*>(y_p);
  const auto* v = static_cast<const T*>(values);
  const auto* c = static_cast<const I*>(cols);
  const auto* b = static_cast<const I*>(rb);
  const auto* e = static_cast<const I*>(re);
  if (rows == 0) return 0;
  // The cut is by block rows, so no block is split between ranges. Ten block rows on 4 threads
  // become 1..2, 3..5, 6..7 and 8..10.
  const vek::core::ranges r(m, threads);
  if (kind == VEK_SPBLAS_BSR_GENERAL) {
    // The general kernel gets a null alpha and leaves bare products here. They cannot go straight
    // into y, whose old values are still needed for the beta term.
    std::vector<T> work(static_cast<size_t>(rows));
    auto run = [&](int, int64_t first, int64_t last) {
      const I f = static_cast<I>(first), l = static_cast<I>(last);
      body(&f, &l, nullptr, &lb_i, nullptr, v, c, b, e, x, work.data());
      const bool beta_zero = is_zero(beta);
      // One-based block rows become zero-based scalar rows: range 3..5 with block size 2 covers k
      // = 4..9. With beta zero y is not read, so an old NaN there cannot reach the result.
      for (int64_t k = (first - 1) * lb; k < last * lb; ++k)
        y[k] = beta_zero ? times(alpha, work[k]) : plus(times(alpha, work[k]), times(beta, y[k]));
    };
    vek::core::run_ranges(r, run);
    return 0;
  }
  // Beta has to be applied before the kernels start, because range 0 adds directly into y. A zero
  // beta stores zeros rather than multiplying, since 0 times NaN would stay NaN.
  if (is_zero(beta)) {
    for (int64_t k = 0; k < rows; ++k) y[k] = T{};
  } else if (!is_one(beta)) {
    for (int64_t k = 0; k < rows; ++k) y[k] = times(beta, y[k]);
  }
  const bool upper = kind == VEK_SPBLAS_BSR_UPPER;
  // Range t > 0 writes its private output: block rows 1..last (lower) or first..m (upper).
  std::vector<std::vector<T>> priv(static_cast<size_t>(r.count));
  // Only range 0 may write y itself. With 10 block rows of size 2, range 3..5 needs 5*2 = 10
  // elements for lower and (10-3+1)*2 = 16 for upper. The buffers start at zero because they are
  // added to y later.
  for (int t = 1; t < r.count; ++t) {
    const int64_t len = upper ? (int64_t{m} - r.first(t) + 1) * lb : r.last(t) * lb;
    priv[static_cast<size_t>(t)].assign(static_cast<size_t>(len), T{});
  }
  auto run = [&](int t, int64_t first, int64_t last) {
    const I f = static_cast<I>(first), l = static_cast<I>(last);
    // For the upper kind both x and the output begin at the range's first block row, in step with
    // the shortened buffer. Range 0 begins at block row 1, so y needs no shift.
    const T* xt = upper ? x + (first - 1) * lb : x;
    T* yt = t == 0 ? y : priv[static_cast<size_t>(t)].data();
    body(&f, &l, nullptr, &lb_i, &alpha, v, c, b, e, xt, yt);
  };
  vek::core::run_ranges(r, run);
  // Adding in range order on the calling thread makes the rounding independent of which range
  // finished first, though not of how many there are. For the upper range 3..5 above the offset is
  // (3-1)*2 = 4, and 4+16 ends at the last of the 20 rows.
  for (int t = 1; t < r.count; ++t) {
    const int64_t off = upper ? (r.first(t) - 1) * lb : 0;
    const auto& p = priv[static_cast<size_t>(t)];
    for (size_t k = 0; k < p.size(); ++k) y[off + static_cast<int64_t>(k)] = plus(y[off + static_cast<int64_t>(k)], p[k]);
  }
  return 0;
}

template <class I>
int mv_value(char value, void* kernel, int kind, int threads, const void* m, const void* lb, const void* alpha,
             const void* values, const void* cols, const void* rb, const void* re, const void* x, void* y,
             const void* beta) {
  switch (value) {
    case 's': return mv_run<float, I>(kernel, kind, threads, m, lb, alpha, values, cols, rb, re, x, y, beta);
    case 'd': return mv_run<double, I>(kernel, kind, threads, m, lb, alpha, values, cols, rb, re, x, y, beta);
    case 'c': return mv_run<vek_complex8, I>(kernel, kind, threads, m, lb, alpha, values, cols, rb, re, x, y, beta);
    case 'z': return mv_run<vek_complex16, I>(kernel, kind, threads, m, lb, alpha, values, cols, rb, re, x, y, beta);
    default: return -1;
  }
}

// The matrix-matrix kernels by their number of leading flags: 13, 14 or 15 arguments.
using mm13 = void(const void*, const void*, const void*, const void*, const void*, const void*, const void*,
                  const void*, const void*, const void*, const void*, void*, const void*);
using mm14 = void(const void*, const void*, const void*, const void*, const void*, const void*, const void*,
                  const void*, const void*, const void*, const void*, const void*, void*, const void*);
using mm15 = void(const void*, const void*, const void*, const void*, const void*, const void*, const void*,
                  const void*, const void*, const void*, const void*, const void*, const void*, void*, const void*);

// Holds what stays the same from call to call, as borrowed pointers that must outlive it. B, C and
// their leading dimensions are passed separately so that mm_run can shift or replace them.
struct mm_call {
  void* kernel;
  int flag_count;
  const void* const* flags;
  const void *m, *n, *lb, *alpha, *values, *cols, *rb, *re;
  void operator()(const void* b, const void* ldb, void* c, const void* ldc) const {
    // Twelve common arguments plus 1, 2 or 3 flags select the 13, 14 or 15 argument type. The last
    // branch would take every other count too, so the exported function lets only 1 to 3 through.
    if (flag_count == 1)
      reinterpret_cast<mm13*>(kernel)(flags[0], m, n, lb, alpha, values, cols, rb, re, b, ldb, c, ldc);
    else if (flag_count == 2)
      reinterpret_cast<mm14*>(kernel)(flags[0], flags[1], m, n, lb, alpha, values, cols, rb, re, b, ldb, c, ldc);
    else
      reinterpret_cast<mm15*>(kernel)(flags[0], flags[1], flags[2], m, n, lb, alpha, values, cols, rb, re, b, ldb, c,
                                      ldc);
  }
};

// The matrix-matrix path moves elements as raw bytes and needs only their size. Zero marks an
// unknown letter, which the caller refuses.
size_t value_bytes(char value) {
  switch (value) {
    case 's': return 4;
    case 'd': return 8;
    case 'c': return 8;
    case 'z': return 16;
    default: return 0;
  }
}

template <class I>
int mm_run(const mm_call& call, int layout, size_t bytes, const void* b, const void* ldb_p, int64_t b_rows, void* c,
           const void* ldc_p, int64_t c_rows) {
  const int64_t n = *static_cast<const I*>(call.n);
  if (layout == VEK_SPBLAS_BSR_MM_WHOLE) {
    call(b, ldb_p, c, ldc_p);
    return 0;
  }
  if (layout == VEK_SPBLAS_BSR_MM_ONE_COLUMN) {
    const int64_t ldb = *static_cast<const I*>(ldb_p), ldc = *static_cast<const I*>(ldc_p);
    // Each call gets the same n, and only the B and C pointers move on. For j = 2, ldb = 5 and
    // 8-byte values B moves by 80 bytes. With n zero or negative the kernel is not called.
    for (int64_t j = 0; j < n; ++j)
      call(static_cast<const char*>(b) + j * ldb * static_cast<int64_t>(bytes), ldb_p,
           static_cast<char*>(c) + j * ldc * static_cast<int64_t>(bytes), ldc_p);
    return 0;
  }
  if (layout != VEK_SPBLAS_BSR_MM_ROW_MAJOR) return -1;
  if (n != 1) {
    call(b, ldb_p, c, ldc_p);
    return 0;
  }
  const int64_t ldb = *static_cast<const I*>(ldb_p), ldc = *static_cast<const I*>(ldc_p);
  if (ldb == 1 && ldc == 1) {
    call(b, ldb_p, c, ldc_p);
    return 0;
  }
  // The kernel reads column 0 as contiguous vectors: gather it, call, scatter C's back.
  std::vector<unsigned char> bv(static_cast<size_t>(b_rows > 0 ? b_rows : 0) * bytes + bytes),
      cv(static_cast<size_t>(c_rows > 0 ? c_rows : 0) * bytes + bytes);
  // Each buffer has one element more than its rows need, so it is not empty even for a row count
  // of zero.
  const auto* bs = static_cast<const unsigned char*>(b);
  auto* cs = static_cast<unsigned char*>(c);
  for (int64_t x = 0; x < b_rows; ++x) std::memcpy(&bv[static_cast<size_t>(x) * bytes], bs + x * ldb * int64_t(bytes), bytes);
  // C is gathered as well as B, so the kernel sees its current values and elements it leaves alone
  // are scattered back unchanged. Row 2 with ldc = 3 and 8-byte values lies at byte 48.
  for (int64_t x = 0; x < c_rows; ++x) std::memcpy(&cv[static_cast<size_t>(x) * bytes], cs + x * ldc * int64_t(bytes), bytes);
  // The copies have adjacent elements, so both leading dimensions become 1, held in the index type
  // the kernel reads.
  const I one = 1;
  call(bv.data(), &one, cv.data(), &one);
  for (int64_t x = 0; x < c_rows; ++x) std::memcpy(cs + x * ldc * int64_t(bytes), &cv[static_cast<size_t>(x) * bytes], bytes);
  return 0;
}

}  // namespace

CORE_API int vek_core_spblas_bsr_mv_run(void* kernel, int kind, char value, int index_bits, int thread_count,
                                        const void* m, const void* block_size, const void* alpha,
                                        const void* block_values, const void* block_columns,
                                        const void* block_row_begin, const void* block_row_end, const void* x,
                                        void* y, const void* beta) {
  if (index_bits == 64)
    return mv_value<int64_t>(value, kernel, kind, thread_count, m, block_size, alpha, block_values, block_columns,
                             block_row_begin, block_row_end, x, y, beta);
  if (index_bits == 32)
    return mv_value<int32_t>(value, kernel, kind, thread_count, m, block_size, alpha, block_values, block_columns,
                             block_row_begin, block_row_end, x, y, beta);
  return -1;
}

CORE_API int vek_core_spblas_bsr_mm_run(void* kernel, int layout, char value, int index_bits, int flag_count,
                                        const void* const* flags, const void* m, const void* n,
                                        const void* block_size, const void* alpha, const void* block_values,
                                        const void* block_columns, const void* block_row_begin,
                                        const void* block_row_end, const void* b, const void* ldb, int64_t b_rows,
                                        void* c, const void* ldc, int64_t c_rows) {
  const size_t bytes = value_bytes(value);
  // The flag count is checked here because mm_call indexes flags by it without a test of its own.
  if (bytes == 0 || flag_count < 1 || flag_count > 3) return -1;
  const mm_call call{kernel, flag_count, flags, m, n, block_size, alpha, block_values, block_columns, block_row_begin,
                     block_row_end};
  if (index_bits == 64) return mm_run<int64_t>(call, layout, bytes, b, ldb, b_rows, c, ldc, c_rows);
  if (index_bits == 32) return mm_run<int32_t>(call, layout, bytes, b, ldb, b_rows, c, ldc, c_rows);
  return -1;
}
