// Conjugate-even column transforms and the real row copies they move columns with.
//
// Row copies (width W = 1 .. 8 double, 1 .. 16 single): complex column j of a row is the pair of
// reals 2j, 2j + 1; n rows lie d reals apart; scratch vector j holds column j's n complex values
// one after another. The forward copy (nothing for n <= 1) moves rows to vectors, the back copy
// (any n) vectors to rows; pairs move as whole words, rows four at a time and then one by one.
//
// Column transforms: m adjacent complex columns of N2 rows (N2 = the second node's length) through
// the second node's complex transform, in place on contiguous scratch vectors.
// - Real input (d, c): column j's pair at reals (a + 2j + p) s_in + r d_in; unit strides (or
//   N1 <= 2) in blocks of W = 8 (single 16) and one block of the remainder, otherwise one column at
//   a time.
// - Complex input (zd, cs): column j at complex (a + j) s_in + r d_in; nothing when N1 <= 2; unit
//   strides in blocks of 8 (16) and then at most one block each of the smaller powers of two,
//   otherwise one column at a time.
// Output (both): pair of column j at reals (b + 2j + p) s_out + r d_out, the one rule of every
// path (a work array of adjacent pairs is s_out = 1, b = 2). Every transform's status is tested:
// the first non-zero one ends the routine and the current block is not written back.
#include <cstring>

#include "dft/kernel/real/facts.hpp"

using namespace vek::dft;
using namespace vek::dft::real;

namespace {

template <class R, int W, row_move M> void pair_rows(void* rows, const int64_t* dp, const int64_t* np, void* scratch) {
  const int64_t d = *dp, n = *np;
  if (M == row_move::gather && n <= 1) return;
  auto* a = static_cast<R*>(rows);
  auto* s = static_cast<R*>(scratch);
  auto move = [&](int64_t r) {
    for (int j = 0; j < W; ++j) {
      R* rp = a + r * d + 2 * j;
      R* sp = s + 2 * (j * n + r);
      if constexpr (M == row_move::gather) std::memcpy(sp, rp, 2 * sizeof(R));
      else std::memcpy(rp, sp, 2 * sizeof(R));
    }
  };
  int64_t r = 0;
  for (; r + 4 <= n; r += 4) move(r), move(r + 1), move(r + 2), move(r + 3);
  for (; r < n; ++r) move(r);
}

using pair_copy_fn = void (*)(void*, const int64_t*, const int64_t*, void*);

template <class R> struct pair_copies;
template <> struct pair_copies<double> {
  static constexpr int widest = 8;
  static constexpr pair_copy_fn forward[] = {nullptr, vek_dft_qj_dft_row_dcopy_1, vek_dft_qj_dft_row_dcopy_2,
                                             vek_dft_qj_dft_row_dcopy_3, vek_dft_qj_dft_row_dcopy_4,
                                             vek_dft_qj_dft_row_dcopy_5, vek_dft_qj_dft_row_dcopy_6,
                                             vek_dft_qj_dft_row_dcopy_7, vek_dft_qj_dft_row_dcopy_8};
  static constexpr pair_copy_fn back[] = {nullptr, vek_dft_qj_dft_row_dcopy_back_1, vek_dft_qj_dft_row_dcopy_back_2,
                                          vek_dft_qj_dft_row_dcopy_back_3, vek_dft_qj_dft_row_dcopy_back_4,
                                          vek_dft_qj_dft_row_dcopy_back_5, vek_dft_qj_dft_row_dcopy_back_6,
                                          vek_dft_qj_dft_row_dcopy_back_7, vek_dft_qj_dft_row_dcopy_back_8};
};
template <> struct pair_copies<float> {
  static constexpr int widest = 16;
  static constexpr pair_copy_fn forward[] = {
      nullptr, vek_dft_qj_dft_row_scopy_1, vek_dft_qj_dft_row_scopy_2, vek_dft_qj_dft_row_scopy_3,
      vek_dft_qj_dft_row_scopy_4, vek_dft_qj_dft_row_scopy_5, vek_dft_qj_dft_row_scopy_6, vek_dft_qj_dft_row_scopy_7,
      vek_dft_qj_dft_row_scopy_8, vek_dft_qj_dft_row_scopy_9, vek_dft_qj_dft_row_scopy_10, vek_dft_qj_dft_row_scopy_11,
      vek_dft_qj_dft_row_scopy_12, vek_dft_qj_dft_row_scopy_13, vek_dft_qj_dft_row_scopy_14,
      vek_dft_qj_dft_row_scopy_15, vek_dft_qj_dft_row_scopy_16};
  static constexpr pair_copy_fn back[] = {
      nullptr, vek_dft_qj_dft_row_scopy_back_1, vek_dft_qj_dft_row_scopy_back_2, vek_dft_qj_dft_row_scopy_back_3,
      vek_dft_qj_dft_row_scopy_back_4, vek_dft_qj_dft_row_scopy_back_5, vek_dft_qj_dft_row_scopy_back_6,
      vek_dft_qj_dft_row_scopy_back_7, vek_dft_qj_dft_row_scopy_back_8, vek_dft_qj_dft_row_scopy_back_9,
      vek_dft_qj_dft_row_scopy_back_10, vek_dft_qj_dft_row_scopy_back_11, vek_dft_qj_dft_row_scopy_back_12,
      vek_dft_qj_dft_row_scopy_back_13, vek_dft_qj_dft_row_scopy_back_14, vek_dft_qj_dft_row_scopy_back_15,
      vek_dft_qj_dft_row_scopy_back_16};
};

// Runs fn on vectors 0 .. k - 1 of n complex values; the first non-zero status.
template <class R> int32_t vectors(kernel_1d_fn fn, dft_node* second, R* z, int64_t k, int64_t n, void* work) {
  for (int64_t i = 0; i < k; ++i)
    if (const int32_t s = fn(z + 2 * i * n, z + 2 * i * n, second, work)) return s;
  return 0;
}

enum class input_kind { real, complex };

template <class R, input_kind K>
int32_t columns(void* in, void* out, const int64_t* s_in_p, const int64_t* d_in_p, const int64_t* s_out_p,
                const int64_t* d_out_p, dft_node* node, kernel_1d_fn fn, void* scratch, void* work, int64_t a, int64_t b,
                int64_t m) {
  using F = facts<R>;
  using P = pair_copies<R>;
  const int64_t s_in = *s_in_p, d_in = *d_in_p, s_out = *s_out_p, d_out = *d_out_p;
  const int64_t n1 = node->length;
  dft_node* second = node->next;
  const int64_t n2 = second->length;
  R* z = static_cast<R*>(scratch);
  auto* x = static_cast<unsigned char*>(in);
  R* y = static_cast<R*>(out);
  constexpr int64_t in_unit = K == input_kind::real ? F::rbytes : F::cbytes;  // bytes per element of s_in
  if (K == input_kind::complex && n1 <= 2) return 0;
  if (m <= 0) return 0;
  const bool unit = (s_in == 1 && s_out == 1) || (K == input_kind::real && n1 <= 2);
  // One block of k columns starting at column q.
  auto block = [&](int64_t q, int64_t k) -> int32_t {
    if constexpr (K == input_kind::real) P::forward[k](x + (a + 2 * q) * in_unit, &d_in, &n2, z);
    else F::gather_c(n2, k, z, n2, x + (a + q) * in_unit, d_in, 1);
    if (const int32_t s = vectors<R>(fn, second, z, k, n2, work)) return s;
    P::back[k](y + b + 2 * q, &d_out, &n2, z);
    return 0;
  };
  if (unit) {
    const int64_t W = P::widest;
    int64_t q = 0;
    for (; q + W <= m; q += W)
      if (const int32_t s = block(q, W)) return s;
    if constexpr (K == input_kind::real) {
      if (m - q > 0 && n1 > 2) return block(q, m - q);
    } else {
      for (int64_t k = W / 2; k >= 1; k /= 2)
        if (m - q >= k) {
          if (const int32_t s = block(q, k)) return s;
          q += k;
        }
    }
    return 0;
  }
  for (int64_t j = 0; j < m; ++j) {
    if constexpr (K == input_kind::real) {
      const R* re = reinterpret_cast<const R*>(x) + (a + 2 * j) * s_in;
      const R* im = reinterpret_cast<const R*>(x) + (a + 2 * j + 1) * s_in;
      for (int64_t r = 0; r < n2; ++r) z[2 * r] = re[r * d_in], z[2 * r + 1] = im[r * d_in];
    } else {
      F::gather_c(n2, 1, z, 0, x + (a + j) * s_in * in_unit, d_in, 0);
    }
    if (const int32_t s = fn(z, z, second, work)) return s;
    R* re = y + (b + 2 * j) * s_out;
    R* im = y + (b + 2 * j + 1) * s_out;
    for (int64_t r = 0; r < n2; ++r) re[r * d_out] = z[2 * r], im[r * d_out] = z[2 * r + 1];
  }
  return 0;
}

}  // namespace

#define VEK_REAL_PAIR_COPY_DEF(p, R, W)                                                                       \
  VEK_API void vek_dft_qj_dft_row_##p##copy_##W(void* rows, const int64_t* d, const int64_t* n, void* s) {     \
    pair_rows<R, W, row_move::gather>(rows, d, n, s);                                                         \
  }                                                                                                           \
  VEK_API void vek_dft_qj_dft_row_##p##copy_back_##W(void* rows, const int64_t* d, const int64_t* n, void* s) { \
    pair_rows<R, W, row_move::scatter>(rows, d, n, s);                                                        \
  }
VEK_REAL_PAIR_COPIES(VEK_REAL_PAIR_COPY_DEF)
#undef VEK_REAL_PAIR_COPY_DEF

#define VEK_REAL_COLUMNS_DEF(name, R, K)                                                                          \
  VEK_API int32_t vek_dft_qj_##name##_complex_for_real_by_row(void* in, void* out, const int64_t* si, const int64_t* di, \
                                                              const int64_t* so, const int64_t* dout, dft_node* q,  \
                                                              kernel_1d_fn fn, void* scratch, void* w, int64_t a,   \
                                                              int64_t b, int64_t m) {                              \
    return columns<R, input_kind::K>(in, out, si, di, so, dout, q, fn, scratch, w, a, b, m);                     \
  }
VEK_REAL_COLUMNS_DEF(d, double, real)
VEK_REAL_COLUMNS_DEF(c, float, real)
VEK_REAL_COLUMNS_DEF(zd, double, complex)
VEK_REAL_COLUMNS_DEF(cs, float, complex)
#undef VEK_REAL_COLUMNS_DEF
