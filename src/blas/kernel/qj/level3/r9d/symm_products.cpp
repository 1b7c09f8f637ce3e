// Symmetric matrix product, C := alpha*A*B + beta*C (side left) or alpha*B*A + beta*C (side
// right), A symmetric (complex symmetric for the complex types: nothing is conjugated) and given
// by its uplo triangle, for the four value types from one set of templates:
//   - the entries x?symm ask the core for one work block of nb*nb elements (nb, the diagonal
//     block order, from the type and, for double complex, the side) and run the driver; a refused
//     block is given back and the plain kernel runs instead;
//   - the drivers x?symm_recursive apply beta once (?symm_scal), return when alpha is zero, and
//     otherwise walk chunks of the dimension A does not span (5,000; 1,000 for double, side left,
//     upper) and within each the diagonal blocks of A: the block expanded into alpha*A by
//     ?symm_copyal / ?symm_copyau and multiplied by GEMM with alpha one, the rectangles of the
//     stored triangle before and after it multiplied in place, every product added with beta one;
//   - the plain kernels ?symm_pst run the reference loops: side left, per column, the row's
//     scaled element x = alpha*B(i,j) spread over the rows before it and their sum s gathered in
//     sequence, then C(i,j) = (beta*C + x*A(i,i)) + alpha*s (x*A(i,i) + alpha*s for beta 0);
//     side right, per column, beta*C + (alpha*A(j,j))*B then the other columns of B in increasing
//     k, each scaled by alpha times its element of A.
// Letters: side L (either case) left, every other letter right; uplo U upper, every other lower.
#include <cstdint>

#include "blas/kernel/qj/level3/r9d/syrk_family.h"
#include "common/inline.hpp"
#include "common/options.hpp"
#include "common/scalar.hpp"
#include "common/scratch.hpp"
#include "common/vek_types.hpp"

namespace {

using vek::i64;
namespace opt = vek::opt;
using vek::syrk_family::engine;

template <class T>
struct symm_type;
#define VEK_SYMM_TYPE(T, p)                                                      \
  template <>                                                                    \
  struct symm_type<T> {                                                          \
    static constexpr auto copyal = vek_blas_qj_##p##symm_copyal;                 \
    static constexpr auto copyau = vek_blas_qj_##p##symm_copyau;                 \
    static constexpr auto scal = vek_blas_qj_##p##symm_scal;                     \
    static constexpr auto plain = vek_blas_qj_##p##symm_pst;                     \
    static constexpr auto driver = vek_blas_qj_x##p##symm_recursive;             \
  };
VEK_SYMM_TYPE(float, s)
VEK_SYMM_TYPE(double, d)
VEK_SYMM_TYPE(vek_complex8, c)
VEK_SYMM_TYPE(vek_complex16, z)
#undef VEK_SYMM_TYPE

// The one side decision behind both the work size and the block order: 256 everywhere but for
// double complex with A on the right, 128.
template <class T>
constexpr i64 block_order(opt::side s) {
  return sizeof(T) == 16 && s == opt::side::right ? 128 : 256;
}
template <class T>
constexpr i64 chunk_width(opt::side s, opt::uplo u) {
  return std::is_same_v<T, double> && s == opt::side::left && u == opt::uplo::upper ? 1000 : 5000;
}

const char kN = 'N';
const char kT = 'T';

template <class T>
void scal(const i64* m, const i64* n, const T* beta, T* c, const i64* ldc) {
  if (vek::is_one(*beta)) return;
  engine<T>::mscale(m, n, beta, c, ldc);
}

// E(i, j) = E(j, i) = alpha*A(i, j) over the stored triangle; one product stored twice.
template <class T, opt::uplo U>
void expand(const i64* nb, const T* a, const i64* lda, T* e, const T* alpha) {
  const i64 order = *nb, ld = *lda;
  const T al = *alpha;
  for (i64 j = 0; j < order; ++j)
    for (i64 i = U == opt::uplo::lower ? j : 0; i < (U == opt::uplo::lower ? order : j + 1); ++i) {
      const T t = vek::mul(al, a[i + j * ld]);
      e[i + j * order] = t;
      e[j + i * order] = t;
    }
}

template <class T>
void driver(VEK_SYMM_DRIVER_ARGS(T)) {
  using K = symm_type<T>;
  const opt::side s = opt::decode_side(side);
  const opt::uplo u = opt::decode_uplo(uplo);
  const i64 rows = *m, cols = *n;
  if (rows == 0 || cols == 0) return;
  if (vek::is_zero(*alpha) && vek::is_one(*beta)) return;
  if (!vek::is_one(*beta)) K::scal(m, n, beta, c, ldc);
  // 0*A*B adds nothing: returning keeps an infinity of A or B out of the scaled C.
  if (vek::is_zero(*alpha)) return;
  static const T one = vek::one_of<T>();
  T* const e = static_cast<T*>(work);
  const i64 la = *lda, lb = *ldb, lc = *ldc;
  auto A = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return a + i + j * la; };
  auto B = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return b + i + j * lb; };
  auto C = [&](i64 i, i64 j) VEK_INLINE_LAMBDA { return c + i + j * lc; };
  const bool upper = u == opt::uplo::upper;
  const i64 nb = block_order<T>(s), cw = chunk_width<T>(s, u);
  const i64 ka = s == opt::side::left ? rows : cols, span = s == opt::side::left ? cols : rows;
  for (i64 c0 = 0; c0 < span; c0 += cw) {
    const i64 w = span - c0 < cw ? span - c0 : cw;
    for (i64 off = 0; off < ka; off += nb) {
      const i64 kb = ka - off < nb ? ka - off : nb, after = off + kb, rest = ka - after;
      if (s == opt::side::left) {
        if (off > 0) {
          if (upper)
            engine<T>::gemm(&kN, &kN, &off, &w, &kb, alpha, A(0, off), lda, B(off, c0), ldb, &one, C(0, c0), ldc);
          else
            engine<T>::gemm(&kT, &kN, &off, &w, &kb, alpha, A(off, 0), lda, B(off, c0), ldb, &one, C(0, c0), ldc);
        }
        (upper ? K::copyau : K::copyal)(&kb, A(off, off), lda, e, alpha);
        engine<T>::gemm(&kN, &kN, &kb, &w, &kb, &one, e, &kb, B(off, c0), ldb, &one, C(off, c0), ldc);
        if (rest > 0) {
          if (upper)
            engine<T>::gemm(&kT, &kN, &rest, &w, &kb, alpha, A(off, after), lda, B(off, c0), ldb, &one, C(after, c0), ldc);
          else
            engine<T>::gemm(&kN, &kN, &rest, &w, &kb, alpha, A(after, off), lda, B(off, c0), ldb, &one, C(after, c0), ldc);
        }
      } else {
        if (off > 0) {
          if (upper)
            engine<T>::gemm(&kN, &kT, &w, &off, &kb, alpha, B(c0, off), ldb, A(0, off), lda, &one, C(c0, 0), ldc);
          else
            engine<T>::gemm(&kN, &kN, &w, &off, &kb, alpha, B(c0, off), ldb, A(off, 0), lda, &one, C(c0, 0), ldc);
        }
        (upper ? K::copyau : K::copyal)(&kb, A(off, off), lda, e, alpha);
        engine<T>::gemm(&kN, &kN, &w, &kb, &kb, &one, B(c0, off), ldb, e, &kb, &one, C(c0, off), ldc);
        if (rest > 0) {
          if (upper)
            engine<T>::gemm(&kN, &kN, &w, &rest, &kb, alpha, B(c0, off), ldb, A(off, after), lda, &one, C(c0, after), ldc);
          else
            engine<T>::gemm(&kN, &kT, &w, &rest, &kb, alpha, B(c0, off), ldb, A(after, off), lda, &one, C(c0, after), ldc);
        }
      }
    }
  }
}

template <class T>
void entry(VEK_SYMM_ARGS(T)) {
  const i64 nb = block_order<T>(opt::decode_side(side));
  vek::scratch work(static_cast<std::size_t>(nb * nb) * sizeof(T), 64, "xsymm");
  if (!work) {
    work.release();
    return symm_type<T>::plain(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc);
  }
  symm_type<T>::driver(side, uplo, m, n, alpha, a, lda, work.get(), b, ldb, beta, c, ldc);
}

template <class T>
void plain(VEK_SYMM_ARGS(T)) {
  const bool upper = opt::decode_uplo(uplo) == opt::uplo::upper;
  const i64 rows = *m, cols = *n;
  if (rows == 0 || cols == 0) return;
  const T al = *alpha;
  const i64 la = *lda, lb = *ldb, lc = *ldc;
  if (vek::is_zero(al)) {
    if (vek::is_one(*beta)) return;
    return engine<T>::mscale(m, n, beta, c, ldc);
  }
  const T be = *beta;
  const bool beta0 = vek::is_zero(be);
  using vek::add;
  using vek::mul;
  if (opt::decode_side(side) == opt::side::left) {
    for (i64 j = 0; j < cols; ++j) {
      T* cj = c + j * lc;
      const T* bj = b + j * lb;
      for (i64 step = 0; step < rows; ++step) {
        const i64 i = upper ? step : rows - 1 - step;
        const T x = mul(al, bj[i]);
        T s = vek::zero_of<T>();
        const T* ai = a + i * la;
        for (i64 k = upper ? 0 : i + 1; k < (upper ? i : rows); ++k) {
          cj[k] = add(cj[k], mul(x, ai[k]));
          s = add(s, mul(bj[k], ai[k]));
        }
        cj[i] = beta0 ? add(mul(x, ai[i]), mul(al, s)) : add(add(mul(be, cj[i]), mul(x, ai[i])), mul(al, s));
      }
    }
    return;
  }
  for (i64 j = 0; j < cols; ++j) {
    T* cj = c + j * lc;
    const T x = mul(al, a[j + j * la]);
    const T* bj = b + j * lb;
    for (i64 i = 0; i < rows; ++i) cj[i] = beta0 ? mul(x, bj[i]) : add(mul(be, cj[i]), mul(x, bj[i]));
    for (i64 k = 0; k < cols; ++k) {
      if (k == j) continue;
      // The stored one of A(k, j) and A(j, k).
      const bool above = k < j;
      const T akj = (above == upper) ? a[k + j * la] : a[j + k * la];
      const T t = mul(al, akj);
      const T* bk = b + k * lb;
      for (i64 i = 0; i < rows; ++i) cj[i] = add(cj[i], mul(t, bk[i]));
    }
  }
}

}  // namespace

#define VEK_SYMM(p, T)                                                                                            \
  VEK_API void vek_blas_qj_x##p##symm(VEK_SYMM_ARGS(T)) { entry<T>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc); } \
  VEK_API void vek_blas_qj_x##p##symm_recursive(VEK_SYMM_DRIVER_ARGS(T)) {                                        \
    driver<T>(side, uplo, m, n, alpha, a, lda, work, b, ldb, beta, c, ldc);                                       \
  }                                                                                                               \
  VEK_API void vek_blas_qj_##p##symm_pst(VEK_SYMM_ARGS(T)) { plain<T>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc); } \
  VEK_API void vek_blas_qj_##p##symm_copyal(const int64_t* nb, const T* a, const int64_t* lda, T* e, const T* alpha) { \
    expand<T, opt::uplo::lower>(nb, a, lda, e, alpha);                                                            \
  }                                                                                                               \
  VEK_API void vek_blas_qj_##p##symm_copyau(const int64_t* nb, const T* a, const int64_t* lda, T* e, const T* alpha) { \
    expand<T, opt::uplo::upper>(nb, a, lda, e, alpha);                                                            \
  }                                                                                                               \
  VEK_API void vek_blas_qj_##p##symm_scal(const int64_t* m, const int64_t* n, const T* beta, T* c, const int64_t* ldc) { \
    scal<T>(m, n, beta, c, ldc);                                                                                  \
  }

VEK_SYMM(s, float)
VEK_SYMM(d, double)
VEK_SYMM(c, vek_complex8)
VEK_SYMM(z, vek_complex16)
#undef VEK_SYMM
